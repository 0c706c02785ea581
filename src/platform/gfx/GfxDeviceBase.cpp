/*
 * Keeps the memory copy of the device's state and filters out calls that change nothing. The
 * setters share one path: reject a bad index or null pointer, compare with the stored value, store
 * the new one, then call the matching On... hook, so a back end can read the new value from inside
 * its hook. ResetStates writes the arrays directly and calls no hook, so after a reset the back
 * end has to bring its own side into line itself. The matrix helpers at the end work on plain
 * row-major float[16] and touch no device state.
 */
#include "platform/gfx/GfxDeviceBase.h"

#include <cmath>
#include <cstring>

namespace {

uint32_t FloatBits(float f) {
    uint32_t u;
    memcpy(&u, &f, 4);
    return u;
}

}  // namespace

// The state arrays and Transforms have no initialisers in the class. Without this call the first
// Set would compare against indeterminate memory.
CGfxDeviceBase::CGfxDeviceBase() { ResetStates(); }

// Answers for every number, since ResetStates asks for each one below RS_COUNT: a state not listed
// here starts at 0. A new state with another default needs a case.
uint32_t CGfxDeviceBase::DefaultRenderState(uint32_t state) {
    switch (state) {
    case RS_ZENABLE: return ZB_TRUE;
    case RS_FILLMODE: return FILL_SOLID;
    case RS_SHADEMODE: return SHADE_GOURAUD;
    case RS_ZWRITEENABLE: return 1;
    case RS_LASTPIXEL: return 1;
    case RS_SRCBLEND: return BLEND_ONE;
    case RS_DESTBLEND: return BLEND_ZERO;
    case RS_CULLMODE: return CULL_CCW;
    case RS_ZFUNC: return CMP_LESSEQUAL;
    case RS_ALPHAFUNC: return CMP_ALWAYS;
    // Must go through FloatBits: a plain integer 1 would read back as a float of about 1.4e-45.
    case RS_FOGEND: return FloatBits(1.0f);
    case RS_FOGDENSITY: return FloatBits(1.0f);
    case RS_STENCILFAIL:
    case RS_STENCILZFAIL:
    case RS_STENCILPASS:
    case RS_CCW_STENCILFAIL:
    case RS_CCW_STENCILZFAIL:
    case RS_CCW_STENCILPASS: return STENCILOP_KEEP;
    case RS_STENCILFUNC:
    case RS_CCW_STENCILFUNC: return CMP_ALWAYS;
    case RS_STENCILMASK:
    case RS_STENCILWRITEMASK: return 0xFFFFFFFFu;
    case RS_TEXTUREFACTOR: return 0xFFFFFFFFu;
    case RS_CLIPPING: return 1;
    case RS_LIGHTING: return 1;
    case RS_COLORVERTEX: return 1;
    case RS_LOCALVIEWER: return 1;
    case RS_DIFFUSEMATERIALSOURCE: return MCS_COLOR1;
    case RS_SPECULARMATERIALSOURCE: return MCS_COLOR2;
    case RS_POINTSIZE: return FloatBits(1.0f);
    case RS_POINTSIZE_MIN: return FloatBits(1.0f);
    case RS_POINTSCALE_A: return FloatBits(1.0f);
    case RS_MULTISAMPLEANTIALIAS: return 1;
    case RS_MULTISAMPLEMASK: return 0xFFFFFFFFu;
    case RS_POINTSIZE_MAX: return FloatBits(64.0f);
    case RS_COLORWRITEENABLE:
    case RS_COLORWRITEENABLE1:
    case RS_COLORWRITEENABLE2:
    case RS_COLORWRITEENABLE3: return 0xF;
    case RS_BLENDOP:
    case RS_BLENDOPALPHA: return BLENDOP_ADD;
    case RS_BLENDFACTOR: return 0xFFFFFFFFu;
    case RS_SRCBLENDALPHA: return BLEND_ONE;
    case RS_DESTBLENDALPHA: return BLEND_ZERO;
    default: return 0;
    }
}

uint32_t CGfxDeviceBase::DefaultStageState(uint32_t stage, uint32_t type) {
    switch (type) {
    // A new device draws stage 0 only. Colour is texture times current, and current starts as the
    // vertex diffuse in the built-in combiner; alpha is argument 1 alone, the texture's. Stage 1
    // and up are off until their colour operation is set.
    case TSS_COLOROP: return stage == 0 ? TOP_MODULATE : TOP_DISABLE;
    case TSS_ALPHAOP: return stage == 0 ? TOP_SELECTARG1 : TOP_DISABLE;
    case TSS_COLORARG1:
    case TSS_ALPHAARG1: return TA_TEXTURE;
    case TSS_COLORARG2:
    case TSS_ALPHAARG2:
    case TSS_COLORARG0:
    case TSS_ALPHAARG0:
    case TSS_RESULTARG: return TA_CURRENT;
    // Each stage starts on the coordinate set of its own number, so stage 1 reads set 1.
    case TSS_TEXCOORDINDEX: return stage;
    default: return 0;
    }
}

uint32_t CGfxDeviceBase::DefaultSamplerState(uint32_t type) {
    switch (type) {
    case SAMP_ADDRESSU:
    case SAMP_ADDRESSV:
    case SAMP_ADDRESSW: return TADDRESS_WRAP;
    case SAMP_MAGFILTER:
    case SAMP_MINFILTER: return TEXF_POINT;
    case SAMP_MAXANISOTROPY: return 1;
    default: return 0;
    }
}

// Neither hooks nor counters see these writes. Texture and program ids are only forgotten here,
// not released, so the resources outlive a reset.
void CGfxDeviceBase::ResetStates() {
    for (uint32_t s = 0; s < RS_COUNT; s++) RenderStates[s] = DefaultRenderState(s);
    for (uint32_t t = 0; t < kGfxStages; t++)
        for (uint32_t s = 0; s < TSS_COUNT; s++) StageStates[t][s] = DefaultStageState(t, s);
    for (uint32_t t = 0; t < kGfxSamplers; t++)
        for (uint32_t s = 0; s < SAMP_COUNT; s++) SamplerStates[t][s] = DefaultSamplerState(s);
    for (auto& m : Transforms) GfxMatrixIdentity(m);
    // An all-zero plane gives distance 0 for every vertex, and GL cuts only negative distances, so
    // nothing is clipped.
    memset(ClipPlane0, 0, sizeof ClipPlane0);
    ClipPlaneWorld = false;
    memset(Textures, 0, sizeof Textures);
    Program = 0;
}

// An unknown state is dropped without being counted. Right after a reset, setting RS_ZFUNC to
// CMP_LESSEQUAL counts as skipped; setting it to CMP_ALWAYS then stores the value, counts as
// applied and calls the hook once.
void CGfxDeviceBase::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= RS_COUNT) return;
    if (RenderStates[state] == value) {
        Stats.StatesSkipped++;
        return;
    }
    RenderStates[state] = value;
    Stats.StatesApplied++;
    OnRenderState(state, value);
}

// An unknown state reads as 0, which a caller cannot tell from a stored 0.
uint32_t CGfxDeviceBase::GetRenderState(uint32_t state) const {
    return state < RS_COUNT ? RenderStates[state] : 0;
}

void CGfxDeviceBase::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= kGfxStages || type >= TSS_COUNT) return;
    if (StageStates[stage][type] == value) {
        Stats.StatesSkipped++;
        return;
    }
    StageStates[stage][type] = value;
    Stats.StatesApplied++;
    OnStageState(stage, type, value);
}

uint32_t CGfxDeviceBase::GetTextureStageState(uint32_t stage, uint32_t type) const {
    return stage < kGfxStages && type < TSS_COUNT ? StageStates[stage][type] : 0;
}

// Bounded by kGfxSamplers, the size of SamplerStates, and not by kGfxStages as the stage states
// are.
void CGfxDeviceBase::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    if (sampler >= kGfxSamplers || type >= SAMP_COUNT) return;
    if (SamplerStates[sampler][type] == value) {
        Stats.StatesSkipped++;
        return;
    }
    SamplerStates[sampler][type] = value;
    Stats.StatesApplied++;
    OnSamplerState(sampler, type, value);
}

uint32_t CGfxDeviceBase::GetSamplerState(uint32_t sampler, uint32_t type) const {
    return sampler < kGfxSamplers && type < SAMP_COUNT ? SamplerStates[sampler][type] : 0;
}

// Compares bits, not numbers: 0.0 against -0.0 counts as a change, while a NaN with the same bits
// counts as a repeat. Transform calls leave the counters alone.
void CGfxDeviceBase::SetTransform(GfxTransform which, const float m[16]) {
    int i = static_cast<int>(which);
    if (i < 0 || i > 2 || !m) return;
    if (memcmp(Transforms[i], m, sizeof Transforms[i]) == 0) return;
    memcpy(Transforms[i], m, sizeof Transforms[i]);
    OnTransform(which);
}

void CGfxDeviceBase::GetTransform(GfxTransform which, float m[16]) const {
    int i = static_cast<int>(which);
    if (i < 0 || i > 2 || !m) return;
    memcpy(m, Transforms[i], sizeof Transforms[i]);
}

void CGfxDeviceBase::SetClipPlane(uint32_t index, const float plane[4]) {
    if (index != 0 || !plane) return;
    // The same four numbers mean another plane after SetWorldClipPlane, so a repeat is skipped
    // only when the space matches too.
    if (!ClipPlaneWorld && memcmp(ClipPlane0, plane, sizeof ClipPlane0) == 0) return;
    ClipPlaneWorld = false;
    memcpy(ClipPlane0, plane, sizeof ClipPlane0);
    OnClipPlane();
}

void CGfxDeviceBase::SetWorldClipPlane(const float plane[4]) {
    if (!plane) return;
    if (ClipPlaneWorld && memcmp(ClipPlane0, plane, sizeof ClipPlane0) == 0) return;
    ClipPlaneWorld = true;
    memcpy(ClipPlane0, plane, sizeof ClipPlane0);
    OnClipPlane();
}

// Gives back the plane as it was set, in whichever space that was; IsClipPlaneWorld tells which.
// Planes other than 0 read as zeros.
void CGfxDeviceBase::GetClipPlane(uint32_t index, float plane[4]) const {
    if (!plane) return;
    if (index == 0) memcpy(plane, ClipPlane0, sizeof ClipPlane0);
    else memset(plane, 0, 4 * sizeof(float));
}

// This class has no SetTexture of its own, so the derived class must store the bound id in
// Textures for this to report it.
GfxId CGfxDeviceBase::GetTexture(uint32_t stage) const {
    return stage < kGfxSamplers ? Textures[stage] : 0;
}

void GfxMatrixIdentity(float out[16]) {
    // Elements 0, 5, 10 and 15 are the diagonal.
    for (int i = 0; i < 16; i++) out[i] = (i % 5 == 0) ? 1.0f : 0.0f;
}

// With points as row vectors the product applies a first, then b. The sum is built in a local
// array, so out may be the same matrix as a or b.
void GfxMatrixMultiply(float out[16], const float a[16], const float b[16]) {
    float r[16];
    for (int i = 0; i < 4; i++)
        for (int j = 0; j < 4; j++) {
            float s = 0;
            for (int k = 0; k < 4; k++) s += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = s;
        }
    memcpy(out, r, sizeof r);
}

// Divides the transposed cofactors by the determinant. out is written only after all reads of m,
// so both may be the same array. On false, out holds identity and can still be used.
bool GfxMatrixInverse(float out[16], const float m[16]) {
    // Cofactor expansion in double precision; a singular matrix leaves identity.
    double inv[16];
    const float* a = m;
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] +
             a[9] * a[7] * a[14] + a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] -
             a[8] * a[7] * a[14] - a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] +
             a[8] * a[7] * a[13] + a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] -
              a[8] * a[6] * a[13] - a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] -
             a[9] * a[3] * a[14] - a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] +
             a[8] * a[3] * a[14] + a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] -
             a[8] * a[3] * a[13] - a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] +
              a[8] * a[2] * a[13] + a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] +
             a[5] * a[3] * a[14] + a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] -
             a[4] * a[3] * a[14] - a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] +
              a[4] * a[3] * a[13] + a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] -
              a[4] * a[2] * a[13] - a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] -
             a[5] * a[3] * a[10] - a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] +
             a[4] * a[3] * a[10] + a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] -
              a[4] * a[3] * a[9] - a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] +
              a[4] * a[2] * a[9] + a[8] * a[1] * a[6] - a[8] * a[2] * a[5];
    // Expands along the first row, reusing cofactors already computed. For a diagonal of 2, 2, 2,
    // 1: inv[0] is 4, det is 2 * 4 = 8, and out[0] becomes 4 / 8 = 0.5.
    double det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    // Only an exact zero counts as singular, so a nearly singular matrix passes with very large
    // elements. The finite test catches infinite or NaN input.
    if (det == 0.0 || !std::isfinite(det)) {
        GfxMatrixIdentity(out);
        return false;
    }
    for (int i = 0; i < 16; i++) out[i] = static_cast<float>(inv[i] / det);
    return true;
}
