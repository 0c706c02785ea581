// The ocean's 32 x 32 inverse transform, fast form. The one-dimensional radix-2 transform in
// OceanWaves.cpp is the reference; this one computes the same butterflies with the same
// twiddles, but on whole rows of 32 doubles (4- or 2-lane vectors) at a time and with the five
// radix-2 stages folded into three passes over memory:
//   1. bit-reversed rows in, stages 1 and 2 (twiddles 1 and i: additions only), out to scratch;
//   2. stages 3 and 4 in registers, in place;
//   3. stage 5, written back transposed through square register blocks, so the second dimension
//      is again a transform of whole rows and no separate transposition or reversal pass runs.
// Two dimensions are two such transforms. The kernel is compiled twice, chosen once at run time:
// with two lanes for the baseline instruction set, and with four for AVX2 with fused
// multiply-add (contracted here only: the standard mode keeps a * b + c in two roundings).
#include "nodes/water/OceanWaves.h"

namespace {

constexpr int kN = TOceanWaves::kN;

// Unaligned and aliasing: the rows live in plain double arrays. Four lanes for AVX2, two for
// the baseline (wider generic vectors split badly there). Declared inside the specialisations:
// passed as a template argument the type would lose its attributes and be loaded as aligned.
template <int W>
struct TLanes;
template <>
struct TLanes<4> {
    typedef double V __attribute__((vector_size(32), aligned(8), may_alias));
};
template <>
struct TLanes<2> {
    typedef double V __attribute__((vector_size(16), aligned(8), may_alias));
};

// Twiddles of the radix-2 stages as the half-angle recurrence of the reference produces them
// (stage with half-length l1 at l1 - 1 + j), and the 5-bit reversal.
struct TTables {
    double Re[kN] = {}, Im[kN] = {};
    int Reverse[kN] = {};
    TTables() {
        double c1 = -1, c2 = 0;
        for (int l1 = 1; l1 < kN; l1 <<= 1) {
            double u1 = 1, u2 = 0;
            for (int j = 0; j < l1; ++j) {
                Re[l1 - 1 + j] = u1;
                Im[l1 - 1 + j] = u2;
                const double z = u1 * c1 - u2 * c2;
                u2 = u1 * c2 + u2 * c1;
                u1 = z;
            }
            c2 = __builtin_sqrt((1 - c1) / 2);
            c1 = __builtin_sqrt((1 + c1) / 2);
        }
        for (int i = 0; i < kN; ++i) {
            int r = 0;
            for (int b = 0; b < TOceanWaves::kLog2N; ++b) r |= ((i >> b) & 1) << (TOceanWaves::kLog2N - 1 - b);
            Reverse[i] = r;
        }
    }
};
const TTables kTables;

#define ROW(p, r, v) (*reinterpret_cast<V*>((p) + (r) * kN + (v) * W))

// a, b <- a + w b, a - w b
#define BUTTERFLY(ar, ai, br, bi, wr, wi)         \
    do {                                          \
        const V t1_ = (wr) * (br) - (wi) * (bi);  \
        const V t2_ = (wr) * (bi) + (wi) * (br);  \
        (br) = (ar) - t1_;                        \
        (bi) = (ai) - t2_;                        \
        (ar) = (ar) + t1_;                        \
        (ai) = (ai) + t2_;                        \
    } while (0)

// W x W blocks of rows r[0..W) (columns 4v..) stored at rows Wv.., columns col.. of d.
template <int W>
[[gnu::always_inline]] inline void TransposeStore(double* d, int col, int v, const typename TLanes<W>::V* r) {
    using V = typename TLanes<W>::V;
    if constexpr (W == 4) {
        const V t0 = __builtin_shufflevector(r[0], r[1], 0, 4, 2, 6);
        const V t1 = __builtin_shufflevector(r[0], r[1], 1, 5, 3, 7);
        const V t2 = __builtin_shufflevector(r[2], r[3], 0, 4, 2, 6);
        const V t3 = __builtin_shufflevector(r[2], r[3], 1, 5, 3, 7);
        *reinterpret_cast<V*>(d + (4 * v + 0) * kN + col) = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
        *reinterpret_cast<V*>(d + (4 * v + 1) * kN + col) = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
        *reinterpret_cast<V*>(d + (4 * v + 2) * kN + col) = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
        *reinterpret_cast<V*>(d + (4 * v + 3) * kN + col) = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
    } else {
        *reinterpret_cast<V*>(d + (2 * v + 0) * kN + col) = __builtin_shufflevector(r[0], r[1], 0, 2);
        *reinterpret_cast<V*>(d + (2 * v + 1) * kN + col) = __builtin_shufflevector(r[0], r[1], 1, 3);
    }
}

// The transform along the row index of src, whole rows at a time, into dst (transposed when
// asked); t is scratch, so dst may be src.
template <int W, bool kTransposeOut>
[[gnu::always_inline]] inline void TransformRows(double* sRe, double* sIm, double* tRe, double* tIm, double* dRe,
                                                 double* dIm) {
    using V = typename TLanes<W>::V;
    constexpr int kVecs = kN / W;  // vectors per row
    // Pass 1: groups of four rows; stage 1 pairs (0,1), (2,3) with twiddle 1, stage 2 pairs
    // (0,2) with 1 and (1,3) with +i.
    for (int g = 0; g < kN; g += 4) {
        const int r0 = kTables.Reverse[g], r1 = kTables.Reverse[g + 1];
        const int r2 = kTables.Reverse[g + 2], r3 = kTables.Reverse[g + 3];
        for (int v = 0; v < kVecs; ++v) {
            const V a0 = ROW(sRe, r0, v), b0 = ROW(sIm, r0, v);
            const V a1 = ROW(sRe, r1, v), b1 = ROW(sIm, r1, v);
            const V a2 = ROW(sRe, r2, v), b2 = ROW(sIm, r2, v);
            const V a3 = ROW(sRe, r3, v), b3 = ROW(sIm, r3, v);
            const V p0 = a0 + a1, q0 = b0 + b1, p1 = a0 - a1, q1 = b0 - b1;
            const V p2 = a2 + a3, q2 = b2 + b3, p3 = a2 - a3, q3 = b2 - b3;
            ROW(tRe, g, v) = p0 + p2;
            ROW(tIm, g, v) = q0 + q2;
            ROW(tRe, g + 2, v) = p0 - p2;
            ROW(tIm, g + 2, v) = q0 - q2;
            // i * (p3, q3) = (-q3, p3)
            ROW(tRe, g + 1, v) = p1 - q3;
            ROW(tIm, g + 1, v) = q1 + p3;
            ROW(tRe, g + 3, v) = p1 + q3;
            ROW(tIm, g + 3, v) = q1 - p3;
        }
    }
    // Pass 2: stages 3 (half-length 4) and 4 (half-length 8) on rows b + j + {0, 4, 8, 12}.
    for (int b = 0; b < kN; b += 16) {
        for (int j = 0; j < 4; ++j) {
            const double w3r = kTables.Re[3 + j], w3i = kTables.Im[3 + j];
            const double w4r = kTables.Re[7 + j], w4i = kTables.Im[7 + j];
            const double w5r = kTables.Re[11 + j], w5i = kTables.Im[11 + j];
            const int r = b + j;
            for (int v = 0; v < kVecs; ++v) {
                V a0 = ROW(tRe, r, v), b0 = ROW(tIm, r, v);
                V a1 = ROW(tRe, r + 4, v), b1 = ROW(tIm, r + 4, v);
                V a2 = ROW(tRe, r + 8, v), b2 = ROW(tIm, r + 8, v);
                V a3 = ROW(tRe, r + 12, v), b3 = ROW(tIm, r + 12, v);
                BUTTERFLY(a0, b0, a1, b1, w3r, w3i);
                BUTTERFLY(a2, b2, a3, b3, w3r, w3i);
                BUTTERFLY(a0, b0, a2, b2, w4r, w4i);
                BUTTERFLY(a1, b1, a3, b3, w5r, w5i);
                ROW(tRe, r, v) = a0;
                ROW(tIm, r, v) = b0;
                ROW(tRe, r + 4, v) = a1;
                ROW(tIm, r + 4, v) = b1;
                ROW(tRe, r + 8, v) = a2;
                ROW(tIm, r + 8, v) = b2;
                ROW(tRe, r + 12, v) = a3;
                ROW(tIm, r + 12, v) = b3;
            }
        }
    }
    // Pass 3: stage 5 (half-length 16) on rows j0 + q and j0 + q + 16, q < W; the W x W blocks
    // (rows j0.., columns Wv..) land at rows Wv.., columns j0.. of the output.
    for (int j0 = 0; j0 < kN / 2; j0 += W) {
        for (int v = 0; v < kVecs; ++v) {
            V lr[W], li[W], hr[W], hi[W];
            for (int q = 0; q < W; ++q) {
                const double wr = kTables.Re[15 + j0 + q], wi = kTables.Im[15 + j0 + q];
                lr[q] = ROW(tRe, j0 + q, v);
                li[q] = ROW(tIm, j0 + q, v);
                hr[q] = ROW(tRe, j0 + q + 16, v);
                hi[q] = ROW(tIm, j0 + q + 16, v);
                BUTTERFLY(lr[q], li[q], hr[q], hi[q], wr, wi);
            }
            if constexpr (kTransposeOut) {
                TransposeStore<W>(dRe, j0, v, lr);
                TransposeStore<W>(dIm, j0, v, li);
                TransposeStore<W>(dRe, j0 + 16, v, hr);
                TransposeStore<W>(dIm, j0 + 16, v, hi);
            } else {
                for (int q = 0; q < W; ++q) {
                    ROW(dRe, j0 + q, v) = lr[q];
                    ROW(dIm, j0 + q, v) = li[q];
                    ROW(dRe, j0 + q + 16, v) = hr[q];
                    ROW(dIm, j0 + q + 16, v) = hi[q];
                }
            }
        }
    }
}

#undef BUTTERFLY
#undef ROW

// The first transform runs along the spectrum's columns (rows of its transposed storage) and
// writes transposed, so the second runs along its rows and writes the normal layout.
template <int W>
[[gnu::always_inline]] inline void Transform2D(double* re, double* im) {
    alignas(32) double tRe[kN * kN], tIm[kN * kN];
    TransformRows<W, true>(re, im, tRe, tIm, re, im);
    TransformRows<W, false>(re, im, tRe, tIm, re, im);
}

void Transform2DBaseline(double* re, double* im) { Transform2D<2>(re, im); }

#if defined(__x86_64__) || defined(__i386__)
// Clang contracts within each expression by default and has no per-function switch.
#if defined(__clang__)
#define TAVIK_AVX2_FMA gnu::target("avx2,fma")
#else
#define TAVIK_AVX2_FMA gnu::target("avx2,fma"), gnu::optimize("fp-contract=fast")
#endif
[[TAVIK_AVX2_FMA]] void Transform2DAvx2(double* re, double* im) {
    Transform2D<4>(re, im);
}
#endif

bool HasAvx2Fma() {
#if defined(__x86_64__) || defined(__i386__)
    static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return has;
#else
    return false;
#endif
}

}  // namespace

void TOceanWaves::InverseFFT2DTransposedIn(double* re, double* im, bool wideVectors) {
#if defined(__x86_64__) || defined(__i386__)
    if (wideVectors && HasAvx2Fma()) {
        Transform2DAvx2(re, im);
        return;
    }
#endif
    Transform2DBaseline(re, im);
}
