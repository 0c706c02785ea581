// Costs of the math that runs per object per frame: matrix products and inverses, box
// transforms and the frustum test.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/Random.h"
#include "render/Math.h"
#include "render/TransformState.h"

namespace {

Matrix SomeMatrix() {
    return MatrixScaling(1.5f, 2, 0.5f) * MatrixRotationYawPitchRoll(0.3f, 0.2f, 0.1f) *
           MatrixTranslation(4, 5, 6);
}

void BM_MatrixMultiply(benchmark::State& state) {
    Matrix a = SomeMatrix(), b = MatrixLookAtLH({1, 2, 3}, {0, 0, 0}, {0, 1, 0}), out;
    for (auto _ : state) {
        MatrixMultiply(out, a, b);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_MatrixInverse(benchmark::State& state) {
    Matrix a = SomeMatrix(), out;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MatrixInverse(out, a));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_TransformBox(benchmark::State& state) {
    Matrix m = SomeMatrix();
    TBox box;
    for (auto _ : state) {
        TBox r = TransformBox(box, m);
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_TransformBox);

// A camera over a field of boxes, about half of them in view, tested the way models are.
void BM_IsBoxVisible(benchmark::State& state) {
    TTransformState s;
    s.SetView(MatrixLookAtLH({0, 10, -50}, {0, 0, 0}, {0, 1, 0}));
    s.SetProjection(MatrixPerspectiveFovLH(0.8f, 1.333f, 0.05f, 300));
    SeedRandom(7);
    std::vector<TBox> boxes(static_cast<size_t>(state.range(0)));
    for (TBox& b : boxes) {
        float x = RandomUnit() * 400 - 200, y = RandomUnit() * 20, z = RandomUnit() * 400 - 200;
        b.minX = x - 1, b.maxX = x + 1, b.minY = y - 1, b.maxY = y + 1, b.minZ = z - 1,
        b.maxZ = z + 1;
    }
    for (auto _ : state) {
        int visible = 0;
        for (const TBox& b : boxes) visible += s.IsBoxVisible(b);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IsBoxVisible)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
