/*
 * Turns the words of a state assignment in an effect file into the numbers a device state takes.
 * The work goes in two calls: FindEffectState looks a state name up in one table and fills a
 * TEffectStateName with its kind, its number and a code for how its values are written, and
 * ParseEffectStateValue takes that record to choose between a real number, a boolean, an integer
 * or a word from a per-kind table. The tables are constant and nothing is kept between calls, so
 * the record is the only link between the two steps. Names and words match without regard to case,
 * and both functions leave their result untouched when they return false.
 */
#include "render/EffectStates.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/Text.h"
#include "platform/gfx/GfxTypes.h"

namespace {

// What words a state's value may be written with.
enum : uint8_t {
    // The first four codes have no word table, so WordTable refuses them and their text must be a
    // number, apart from true and false for V_BOOL. The remaining codes each pair with one table
    // there.
    V_NUMBER,     // an integer
    V_FLOAT,      // a real number, stored as its bits
    V_BOOL,       // true/false (or a number)
    // Goes through ParseInteger like a plain number, so 0xFF000000 is accepted: the range check
    // there is on unsigned 32 bits, which leaves room for the top alpha bit.
    V_COLOR,      // an A,R,G,B word (a number)
    V_ZBUFFER,    // false/true/UseW
    V_FILL,
    V_SHADE,
    V_CULL,
    V_BLEND,
    V_BLENDOP,
    V_CMP,
    V_STENCILOP,
    V_FOG,
    V_MATERIAL,
    V_COLORWRITE, // flags
    V_WRAP,       // flags
    V_TEXOP,
    V_TEXARG,     // argument word with Complement / AlphaReplicate flags
    V_ADDRESS,
    V_FILTER,
};

// One word and the number it stands for. Each value kind has its own table because the same word
// recurs with different constants: "None" is a cull mode, a fog mode and a filter, and "Add" is
// both a blend operation and a texture operation.
struct TName {
    const char* Name;
    uint32_t Value;
};

// A table of its own instead of V_BOOL, since this state has a third word besides true and false.
const TName kZBuffer[] = {{"false", ZB_FALSE}, {"true", ZB_TRUE}, {"UseW", ZB_USEW}};
const TName kFill[] = {{"Point", FILL_POINT}, {"Wireframe", FILL_WIREFRAME}, {"Solid", FILL_SOLID}};
const TName kShade[] = {{"Flat", SHADE_FLAT}, {"Gouraud", SHADE_GOURAUD}};
const TName kCull[] = {{"None", CULL_NONE}, {"CW", CULL_CW}, {"CCW", CULL_CCW}};
const TName kBlend[] = {{"Zero", BLEND_ZERO},
                        {"One", BLEND_ONE},
                        {"SrcColor", BLEND_SRCCOLOR},
                        {"InvSrcColor", BLEND_INVSRCCOLOR},
                        {"SrcAlpha", BLEND_SRCALPHA},
                        {"InvSrcAlpha", BLEND_INVSRCALPHA},
                        {"DestAlpha", BLEND_DESTALPHA},
                        {"InvDestAlpha", BLEND_INVDESTALPHA},
                        {"DestColor", BLEND_DESTCOLOR},
                        {"InvDestColor", BLEND_INVDESTCOLOR},
                        {"SrcAlphaSat", BLEND_SRCALPHASAT},
                        {"BothSrcAlpha", BLEND_BOTHSRCALPHA},
                        {"BothInvSrcAlpha", BLEND_BOTHINVSRCALPHA},
                        {"BlendFactor", BLEND_BLENDFACTOR},
                        {"InvBlendFactor", BLEND_INVBLENDFACTOR}};
const TName kBlendOp[] = {{"Add", BLENDOP_ADD},
                          {"Subtract", BLENDOP_SUBTRACT},
                          {"RevSubtract", BLENDOP_REVSUBTRACT},
                          {"Min", BLENDOP_MIN},
                          {"Max", BLENDOP_MAX}};
const TName kCmp[] = {{"Never", CMP_NEVER},       {"Less", CMP_LESS},         {"Equal", CMP_EQUAL},
                      {"LessEqual", CMP_LESSEQUAL}, {"Greater", CMP_GREATER}, {"NotEqual", CMP_NOTEQUAL},
                      {"GreaterEqual", CMP_GREATEREQUAL}, {"Always", CMP_ALWAYS}};
const TName kStencilOp[] = {{"Keep", STENCILOP_KEEP},       {"Zero", STENCILOP_ZERO},
                            {"Replace", STENCILOP_REPLACE}, {"IncrSat", STENCILOP_INCRSAT},
                            {"DecrSat", STENCILOP_DECRSAT}, {"Invert", STENCILOP_INVERT},
                            {"Incr", STENCILOP_INCR},       {"Decr", STENCILOP_DECR}};
const TName kFog[] = {{"None", FOG_NONE}, {"Exp", FOG_EXP}, {"Exp2", FOG_EXP2}, {"Linear", FOG_LINEAR}};
const TName kMaterial[] = {{"Material", MCS_MATERIAL}, {"Color1", MCS_COLOR1}, {"Color2", MCS_COLOR2}};
// The words are joined with "|", so "Red|Alpha" gives COLORWRITE_RED | COLORWRITE_ALPHA. The same
// table serves ColorWriteEnable and its variants numbered 1 to 3.
const TName kColorWrite[] = {{"Red", COLORWRITE_RED}, {"Green", COLORWRITE_GREEN}, {"Blue", COLORWRITE_BLUE},
                             {"Alpha", COLORWRITE_ALPHA}};
// Each word is a separate bit, so "U|W" gives 1 | 4 = 5.
const TName kWrap[] = {{"U", 1}, {"V", 2}, {"W", 4}};
const TName kTexOp[] = {{"Disable", TOP_DISABLE},
                        {"SelectArg1", TOP_SELECTARG1},
                        {"SelectArg2", TOP_SELECTARG2},
                        {"Modulate", TOP_MODULATE},
                        {"Modulate2x", TOP_MODULATE2X},
                        {"Modulate4x", TOP_MODULATE4X},
                        {"Add", TOP_ADD},
                        {"AddSigned", TOP_ADDSIGNED},
                        {"AddSigned2x", TOP_ADDSIGNED2X},
                        {"Subtract", TOP_SUBTRACT},
                        {"AddSmooth", TOP_ADDSMOOTH},
                        {"BlendDiffuseAlpha", TOP_BLENDDIFFUSEALPHA},
                        {"BlendTextureAlpha", TOP_BLENDTEXTUREALPHA},
                        {"BlendFactorAlpha", TOP_BLENDFACTORALPHA},
                        {"BlendTextureAlphaPM", TOP_BLENDTEXTUREALPHAPM},
                        {"BlendCurrentAlpha", TOP_BLENDCURRENTALPHA},
                        {"PreModulate", TOP_PREMODULATE},
                        {"ModulateAlpha_AddColor", TOP_MODULATEALPHA_ADDCOLOR},
                        {"ModulateColor_AddAlpha", TOP_MODULATECOLOR_ADDALPHA},
                        {"ModulateInvAlpha_AddColor", TOP_MODULATEINVALPHA_ADDCOLOR},
                        {"ModulateInvColor_AddAlpha", TOP_MODULATEINVCOLOR_ADDALPHA},
                        {"BumpEnvMap", TOP_BUMPENVMAP},
                        {"BumpEnvMapLuminance", TOP_BUMPENVMAPLUMINANCE},
                        {"DotProduct3", TOP_DOTPRODUCT3},
                        {"MultiplyAdd", TOP_MULTIPLYADD},
                        {"Lerp", TOP_LERP}};
// Holds argument sources and the two modifiers Complement and AlphaReplicate side by side, because
// ParseEffectStateValue looks up each word between bars in one table. "Texture|Complement"
// therefore becomes TA_TEXTURE | TA_COMPLEMENT.
const TName kTexArg[] = {{"Diffuse", TA_DIFFUSE},     {"Current", TA_CURRENT},   {"Texture", TA_TEXTURE},
                         {"TFactor", TA_TFACTOR},     {"Specular", TA_SPECULAR}, {"Temp", TA_TEMP},
                         {"Constant", TA_CONSTANT},   {"Complement", TA_COMPLEMENT},
                         {"AlphaReplicate", TA_ALPHAREPLICATE}};
const TName kAddress[] = {{"Wrap", TADDRESS_WRAP},
                          {"Mirror", TADDRESS_MIRROR},
                          {"Clamp", TADDRESS_CLAMP},
                          {"Border", TADDRESS_BORDER},
                          {"MirrorOnce", TADDRESS_MIRRORONCE}};
const TName kFilter[] = {{"None", TEXF_NONE}, {"Point", TEXF_POINT}, {"Linear", TEXF_LINEAR},
                         {"Anisotropic", TEXF_ANISOTROPIC}};

// Describes one state that an effect file can name. State is a number from the RS_, TSS_ or SAMP_
// family, and Kind says which, so the two must agree in every row. Values holds one of the V_
// codes and decides how the text after the name is read.
struct TStateRow {
    const char* Name;
    TEffectStateKind Kind;
    uint32_t State;
    uint8_t Values;
};

// T marks texture stage rows and S marks sampler rows. Mixing up the two still compiles, so check
// the letter against the TSS_ or SAMP_ prefix when adding a row.
constexpr TEffectStateKind R = TEffectStateKind::Render;
constexpr TEffectStateKind T = TEffectStateKind::Stage;
constexpr TEffectStateKind S = TEffectStateKind::Sampler;

// Row order carries no meaning, but a name must be unique across all three kinds: the lookup
// compares names only and stops at the first match, so a second row with the same name would never
// be reached.
const TStateRow kStates[] = {
    {"ZEnable", R, RS_ZENABLE, V_ZBUFFER},
    {"FillMode", R, RS_FILLMODE, V_FILL},
    {"ShadeMode", R, RS_SHADEMODE, V_SHADE},
    {"ZWriteEnable", R, RS_ZWRITEENABLE, V_BOOL},
    {"AlphaTestEnable", R, RS_ALPHATESTENABLE, V_BOOL},
    {"LastPixel", R, RS_LASTPIXEL, V_BOOL},
    {"SrcBlend", R, RS_SRCBLEND, V_BLEND},
    {"DestBlend", R, RS_DESTBLEND, V_BLEND},
    {"CullMode", R, RS_CULLMODE, V_CULL},
    {"ZFunc", R, RS_ZFUNC, V_CMP},
    {"AlphaRef", R, RS_ALPHAREF, V_NUMBER},
    {"AlphaFunc", R, RS_ALPHAFUNC, V_CMP},
    {"DitherEnable", R, RS_DITHERENABLE, V_BOOL},
    {"AlphaBlendEnable", R, RS_ALPHABLENDENABLE, V_BOOL},
    {"FogEnable", R, RS_FOGENABLE, V_BOOL},
    {"SpecularEnable", R, RS_SPECULARENABLE, V_BOOL},
    {"FogColor", R, RS_FOGCOLOR, V_COLOR},
    {"FogTableMode", R, RS_FOGTABLEMODE, V_FOG},
    {"FogStart", R, RS_FOGSTART, V_FLOAT},
    {"FogEnd", R, RS_FOGEND, V_FLOAT},
    {"FogDensity", R, RS_FOGDENSITY, V_FLOAT},
    {"RangeFogEnable", R, RS_RANGEFOGENABLE, V_BOOL},
    {"StencilEnable", R, RS_STENCILENABLE, V_BOOL},
    {"StencilFail", R, RS_STENCILFAIL, V_STENCILOP},
    {"StencilZFail", R, RS_STENCILZFAIL, V_STENCILOP},
    {"StencilPass", R, RS_STENCILPASS, V_STENCILOP},
    {"StencilFunc", R, RS_STENCILFUNC, V_CMP},
    {"StencilRef", R, RS_STENCILREF, V_NUMBER},
    {"StencilMask", R, RS_STENCILMASK, V_NUMBER},
    {"StencilWriteMask", R, RS_STENCILWRITEMASK, V_NUMBER},
    {"TextureFactor", R, RS_TEXTUREFACTOR, V_COLOR},
    {"Wrap0", R, RS_WRAP0, V_WRAP},
    {"Clipping", R, RS_CLIPPING, V_BOOL},
    {"Lighting", R, RS_LIGHTING, V_BOOL},
    {"Ambient", R, RS_AMBIENT, V_COLOR},
    {"FogVertexMode", R, RS_FOGVERTEXMODE, V_FOG},
    {"ColorVertex", R, RS_COLORVERTEX, V_BOOL},
    {"LocalViewer", R, RS_LOCALVIEWER, V_BOOL},
    {"NormalizeNormals", R, RS_NORMALIZENORMALS, V_BOOL},
    {"DiffuseMaterialSource", R, RS_DIFFUSEMATERIALSOURCE, V_MATERIAL},
    {"SpecularMaterialSource", R, RS_SPECULARMATERIALSOURCE, V_MATERIAL},
    {"AmbientMaterialSource", R, RS_AMBIENTMATERIALSOURCE, V_MATERIAL},
    {"EmissiveMaterialSource", R, RS_EMISSIVEMATERIALSOURCE, V_MATERIAL},
    {"VertexBlend", R, RS_VERTEXBLEND, V_NUMBER},
    {"ClipPlaneEnable", R, RS_CLIPPLANEENABLE, V_NUMBER},
    {"PointSize", R, RS_POINTSIZE, V_FLOAT},
    {"PointSize_Min", R, RS_POINTSIZE_MIN, V_FLOAT},
    {"PointSpriteEnable", R, RS_POINTSPRITEENABLE, V_BOOL},
    {"PointScaleEnable", R, RS_POINTSCALEENABLE, V_BOOL},
    {"PointScale_A", R, RS_POINTSCALE_A, V_FLOAT},
    {"PointScale_B", R, RS_POINTSCALE_B, V_FLOAT},
    {"PointScale_C", R, RS_POINTSCALE_C, V_FLOAT},
    {"MultiSampleAntialias", R, RS_MULTISAMPLEANTIALIAS, V_BOOL},
    {"MultiSampleMask", R, RS_MULTISAMPLEMASK, V_NUMBER},
    {"PointSize_Max", R, RS_POINTSIZE_MAX, V_FLOAT},
    {"IndexedVertexBlendEnable", R, RS_INDEXEDVERTEXBLENDENABLE, V_BOOL},
    {"ColorWriteEnable", R, RS_COLORWRITEENABLE, V_COLORWRITE},
    {"TweenFactor", R, RS_TWEENFACTOR, V_FLOAT},
    {"BlendOp", R, RS_BLENDOP, V_BLENDOP},
    {"ScissorTestEnable", R, RS_SCISSORTESTENABLE, V_BOOL},
    {"SlopeScaleDepthBias", R, RS_SLOPESCALEDEPTHBIAS, V_FLOAT},
    {"AntialiasedLineEnable", R, RS_ANTIALIASEDLINEENABLE, V_BOOL},
    {"TwoSidedStencilMode", R, RS_TWOSIDEDSTENCILMODE, V_BOOL},
    {"CCW_StencilFail", R, RS_CCW_STENCILFAIL, V_STENCILOP},
    {"CCW_StencilZFail", R, RS_CCW_STENCILZFAIL, V_STENCILOP},
    {"CCW_StencilPass", R, RS_CCW_STENCILPASS, V_STENCILOP},
    {"CCW_StencilFunc", R, RS_CCW_STENCILFUNC, V_CMP},
    {"ColorWriteEnable1", R, RS_COLORWRITEENABLE1, V_COLORWRITE},
    {"ColorWriteEnable2", R, RS_COLORWRITEENABLE2, V_COLORWRITE},
    {"ColorWriteEnable3", R, RS_COLORWRITEENABLE3, V_COLORWRITE},
    {"BlendFactor", R, RS_BLENDFACTOR, V_COLOR},
    {"SRGBWriteEnable", R, RS_SRGBWRITEENABLE, V_BOOL},
    {"DepthBias", R, RS_DEPTHBIAS, V_FLOAT},
    {"SeparateAlphaBlendEnable", R, RS_SEPARATEALPHABLENDENABLE, V_BOOL},
    {"SrcBlendAlpha", R, RS_SRCBLENDALPHA, V_BLEND},
    {"DestBlendAlpha", R, RS_DESTBLENDALPHA, V_BLEND},
    {"BlendOpAlpha", R, RS_BLENDOPALPHA, V_BLENDOP},

    {"ColorOp", T, TSS_COLOROP, V_TEXOP},
    {"ColorArg0", T, TSS_COLORARG0, V_TEXARG},
    {"ColorArg1", T, TSS_COLORARG1, V_TEXARG},
    {"ColorArg2", T, TSS_COLORARG2, V_TEXARG},
    {"AlphaOp", T, TSS_ALPHAOP, V_TEXOP},
    {"AlphaArg0", T, TSS_ALPHAARG0, V_TEXARG},
    {"AlphaArg1", T, TSS_ALPHAARG1, V_TEXARG},
    {"AlphaArg2", T, TSS_ALPHAARG2, V_TEXARG},
    {"ResultArg", T, TSS_RESULTARG, V_TEXARG},
    {"BumpEnvMat00", T, TSS_BUMPENVMAT00, V_FLOAT},
    {"BumpEnvMat01", T, TSS_BUMPENVMAT01, V_FLOAT},
    {"BumpEnvMat10", T, TSS_BUMPENVMAT10, V_FLOAT},
    {"BumpEnvMat11", T, TSS_BUMPENVMAT11, V_FLOAT},
    {"BumpEnvLScale", T, TSS_BUMPENVLSCALE, V_FLOAT},
    {"BumpEnvLOffset", T, TSS_BUMPENVLOFFSET, V_FLOAT},
    {"TexCoordIndex", T, TSS_TEXCOORDINDEX, V_NUMBER},
    {"TextureTransformFlags", T, TSS_TEXTURETRANSFORMFLAGS, V_NUMBER},
    {"Constant", T, TSS_CONSTANT, V_COLOR},

    {"AddressU", S, SAMP_ADDRESSU, V_ADDRESS},
    {"AddressV", S, SAMP_ADDRESSV, V_ADDRESS},
    {"AddressW", S, SAMP_ADDRESSW, V_ADDRESS},
    {"BorderColor", S, SAMP_BORDERCOLOR, V_COLOR},
    {"MagFilter", S, SAMP_MAGFILTER, V_FILTER},
    {"MinFilter", S, SAMP_MINFILTER, V_FILTER},
    {"MipFilter", S, SAMP_MIPFILTER, V_FILTER},
    {"MipMapLodBias", S, SAMP_MIPMAPLODBIAS, V_FLOAT},
    {"MaxMipLevel", S, SAMP_MAXMIPLEVEL, V_NUMBER},
    {"MaxAnisotropy", S, SAMP_MAXANISOTROPY, V_NUMBER},
    {"SRGBTexture", S, SAMP_SRGBTEXTURE, V_BOOL},
};

// Gives the word table and its length for a value kind. On false, table and count are left as they
// were, so the caller must not use them.
bool WordTable(uint8_t values, const TName*& table, size_t& count) {
    switch (values) {
// The length comes from sizeof on the array itself, which works only while the argument is a real
// array and not a pointer. Each case returns, so none runs into the next.
#define TABLE(code, array)                           \
    case code:                                       \
        table = array;                               \
        count = sizeof array / sizeof array[0];      \
        return true;
        TABLE(V_ZBUFFER, kZBuffer)
        TABLE(V_FILL, kFill)
        TABLE(V_SHADE, kShade)
        TABLE(V_CULL, kCull)
        TABLE(V_BLEND, kBlend)
        TABLE(V_BLENDOP, kBlendOp)
        TABLE(V_CMP, kCmp)
        TABLE(V_STENCILOP, kStencilOp)
        TABLE(V_FOG, kFog)
        TABLE(V_MATERIAL, kMaterial)
        TABLE(V_COLORWRITE, kColorWrite)
        TABLE(V_WRAP, kWrap)
        TABLE(V_TEXOP, kTexOp)
        TABLE(V_TEXARG, kTexArg)
        TABLE(V_ADDRESS, kAddress)
        TABLE(V_FILTER, kFilter)
#undef TABLE
    default: return false;
    }
}

// Reads a whole string as a 32-bit number and writes out only on success. Base 0 lets strtoull
// pick the base from the prefix: "0x10" is 16, "10" is 10, and "010" is octal, so 8.
bool ParseInteger(const std::string& text, uint32_t& out) {
    if (text.empty()) return false;
    const char* s = text.c_str();
    bool negative = *s == '-';
    if (negative) s++;
    // With no digits strtoull would stop at once with end on the terminator, and a lone "-" would
    // pass as 0. The empty check above guards the same case.
    if (!*s) return false;
    // strtoull sets errno on overflow but doesn't clear it on success, so a value left by an
    // earlier call would make a good number fail.
    errno = 0;
    char* end = nullptr;
    unsigned long long v = strtoull(s, &end, 0);
    // The end test refuses trailing text, so "12abc" fails, and so does "1|2", which stops at the
    // bar. The last test keeps the magnitude within 32 bits, which also makes the cast to int64_t
    // below lossless. "-1" then ends up as 0xFFFFFFFF.
    if (errno != 0 || !end || *end != '\0' || v > 0xFFFFFFFFull) return false;
    // A leading sign stays allowed for the signed quantities (depth bias words, references).
    out = negative ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
    return true;
}

// Reads a real number with strtof and, like ParseInteger, writes out only on success.
bool ParseReal(const std::string& text, float& out) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    float v = strtof(text.c_str(), &end);
    // One trailing f or F is allowed, so "0.5f" reads as in GLSL or C++. end[1] is read only after
    // *end proved to be a letter, so it can't go past the terminator.
    if (errno != 0 || !end || (*end != '\0' && !((*end == 'f' || *end == 'F') && end[1] == '\0'))) return false;
    // strtof accepts words such as "inf" and "nan" without setting errno, so they have to be
    // turned away here.
    if (!std::isfinite(v)) return false;
    out = v;
    return true;
}

// Strips spaces and tabs from both ends. Text that is blank throughout has no first character to
// keep and gives an empty string, which callers treat as a missing value or an unknown word.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Kinds whose words may be joined with "|". A new flag kind has to be added here as well as in
// WordTable; otherwise the bar is taken as part of the word and the lookup fails.
bool IsFlagKind(uint8_t v) { return v == V_COLORWRITE || v == V_WRAP || v == V_TEXARG; }

}  // namespace

// Scans the rows in order, which needs no sorting of the table. A null or unknown name returns
// false.
bool FindEffectState(const char* name, TEffectStateName& out) {
    if (!name) return false;
    for (const TStateRow& r : kStates)
        if (EqualNoCase(r.Name, name)) {
            out.Kind = r.Kind;
            out.State = r.State;
            out.Values = r.Values;
            return true;
        }
    return false;
}

// Turns the text of one value into the 32-bit word to store for the state. The state must come
// from a successful FindEffectState, since its Values code selects the parsing. error is set only
// on failure and holds just the reason, with no file or line.
bool ParseEffectStateValue(const TEffectStateName& state, const char* text, uint32_t& out, std::string& error) {
    std::string value = Trim(text ? text : "");
    if (value.empty()) {
        error = "missing value";
        return false;
    }
    uint8_t kind = state.Values;
    // Has to come before the integer attempt: "1" for a float state must be stored as the bits of
    // 1.0f, 0x3F800000, and ParseInteger would store 1.
    if (kind == V_FLOAT) {
        float f = 0;
        if (!ParseReal(value, f)) {
            error = "\"" + value + "\" is not a number";
            return false;
        }
        // Copies the bits and does not convert the value; a cast would cut 0.5 down to 0.
        memcpy(&out, &f, sizeof out);
        return true;
    }
    // Only the two words are handled here. Anything else falls through to ParseInteger, so a
    // number is kept as written and not reduced to 0 or 1, while a word such as "yes" ends in the
    // WordTable error.
    if (kind == V_BOOL) {
        if (EqualNoCase(value.c_str(), "true")) {
            out = 1;
            return true;
        }
        if (EqualNoCase(value.c_str(), "false")) {
            out = 0;
            return true;
        }
    }
    // Kinds with named words take a raw number too, and it is stored without being compared to the
    // table. A number can't be mixed with words: "1|V" fails here, and then "1" is not found as a
    // word.
    if (ParseInteger(value, out)) return true;
    const TName* table = nullptr;
    size_t count = 0;
    if (!WordTable(kind, table, count)) {
        error = "\"" + value + "\" is not a value of this state";
        return false;
    }
    // Flag kinds join words with "|"; the others take one word.
    uint32_t result = 0;
    size_t start = 0;
    bool flags = IsFlagKind(kind);
    // For a V_WRAP value "U | V", the first round takes "U" and makes result 1, start moves past
    // the bar, and the second round takes "V", makes result 3 and ends as no bar is left.
    for (;;) {
        // Without flags the bar is never searched for, so the whole value is one word and
        // "Zero|One" for a blend state is refused as unknown.
        size_t bar = flags ? value.find('|', start) : std::string::npos;
        std::string word = Trim(value.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        uint32_t v = 0;
        bool found = false;
        for (size_t i = 0; i < count && !found; i++)
            if (EqualNoCase(table[i].Name, word.c_str())) {
                v = table[i].Value;
                found = true;
            }
        // Also catches an empty word, as in "U|" or "U||V". After a final bar, start equals the
        // length of value, which substr accepts and answers with an empty string.
        if (!found) {
            error = "\"" + word + "\" is not a value of this state";
            return false;
        }
        result |= v;
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    // Written only after every word has matched, so a bad second word doesn't leave half of the
    // flags in out.
    out = result;
    return true;
}
