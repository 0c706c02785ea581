// The effect text format: blocks, techniques, passes and states, the uniforms found in the GLSL,
// and errors that name the file and the line.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/gfx/GfxTypes.h"
#include "render/EffectFile.h"

namespace {

// Feeds effect texts held in memory to ParseEffectFile and compares the resulting TEffectFile, or
// the error message, with exact expectations. The helper gives the texts one file name, x.fx,
// which is why the expected messages start with it. Several tests share the kGood text and expect
// line numbers counted in it by hand, so a line added or removed there shifts them. The uniform
// scan is also called directly, on GLSL without an effect file around it.
bool Parse(const std::string& text, TEffectFile& out, std::string& error) {
    return ParseEffectFile(text.data(), text.size(), "x.fx", out, error);
}

const char* kGood =
    "// a comment before the header\n"
    "@effect 1\n"
    "@common\n"
    "uniform mat4 matWorldViewProj;\n"
    "uniform vec4 Color; // colour\n"
    "uniform mat4 Bones[55];\n"
    "@vertex vs\n"
    "void main() { eng_position(matWorldViewProj * vec4(in_Position, 1.0)); }\n"
    "@fragment fs\n"
    "uniform sampler2D Stage0;\n"
    "uniform float fA, fB[3];\n"
    "void main() { eng_finish(Color); }\n"
    "@technique T1\n"
    "@pass\n"
    "vertex = vs\n"
    "fragment = fs\n"
    "ZEnable = false;\n"
    "srcblend = srcalpha   // any letter case\n"
    "DestBlend = InvSrcAlpha\n"
    "ColorOp[1] = Modulate2x\n"
    "ColorArg1[0] = Texture | Complement\n"
    "AddressU[3] = Clamp\n"
    "FogStart = 2.5\n"
    "ColorWriteEnable = Red | Green\n"
    "TextureFactor = 0x80FF0000\n"
    "@pass second\n"
    "vertex = vs\n"
    "@technique T2\n"
    "@pass p\n";

TEST(EffectFile, ParsesBlocksTechniquesPassesAndStates) {
    TEffectFile f;
    std::string error;
    ASSERT_TRUE(Parse(kGood, f, error)) << error;
    EXPECT_EQ(f.Version, 1);
    ASSERT_EQ(f.Common.size(), 1u);
    EXPECT_EQ(f.Common[0].Line, 4);
    ASSERT_EQ(f.Vertex.size(), 1u);
    EXPECT_EQ(f.Vertex[0].Name, "vs");
    EXPECT_EQ(f.Vertex[0].Line, 8);
    ASSERT_EQ(f.Techniques.size(), 2u);
    const TEffectTechniqueDesc& t = f.Techniques[0];
    EXPECT_EQ(t.Name, "T1");
    ASSERT_EQ(t.Passes.size(), 2u);
    EXPECT_EQ(t.Passes[0].Name, "p0");  // unnamed passes are numbered
    EXPECT_EQ(t.Passes[1].Name, "second");
    EXPECT_EQ(t.Passes[1].Vertex, "vs");
    // A stage the pass leaves out is named "fixed", the built-in one. That is why a file may not
    // define a stage of that name.
    EXPECT_EQ(t.Passes[1].Fragment, "fixed");
    EXPECT_EQ(f.Techniques[1].Passes[0].Vertex, "fixed");

    const std::vector<TEffectAssignment>& s = t.Passes[0].States;
    // The vertex and fragment lines go to the pass's own fields; the nine other assignments land
    // here in file order, which the indices below rely on.
    ASSERT_EQ(s.size(), 9u);
    // Render states take no index and carry 0 here. For stage and sampler states the index is the
    // number in brackets, so ColorOp[1] gives 1 and AddressU[3] gives 3.
    auto is = [](const TEffectAssignment& a, TEffectStateKind k, uint32_t index, uint32_t state, uint32_t value) {
        return a.Kind == k && a.Index == index && a.State == state && a.Value == value;
    };
    EXPECT_TRUE(is(s[0], TEffectStateKind::Render, 0, RS_ZENABLE, ZB_FALSE));
    EXPECT_TRUE(is(s[1], TEffectStateKind::Render, 0, RS_SRCBLEND, BLEND_SRCALPHA));
    EXPECT_TRUE(is(s[2], TEffectStateKind::Render, 0, RS_DESTBLEND, BLEND_INVSRCALPHA));
    EXPECT_TRUE(is(s[3], TEffectStateKind::Stage, 1, TSS_COLOROP, TOP_MODULATE2X));
    EXPECT_TRUE(is(s[4], TEffectStateKind::Stage, 0, TSS_COLORARG1, TA_TEXTURE | TA_COMPLEMENT));
    EXPECT_TRUE(is(s[5], TEffectStateKind::Sampler, 3, SAMP_ADDRESSU, TADDRESS_CLAMP));
    float fogStart = 0;
    // FogStart is a float state whose bits are kept in the 32-bit Value: 2.5 is stored as
    // 0x40200000. Copying the bytes gets the number back, where a plain conversion to float would
    // turn the bit pattern into a huge number.
    memcpy(&fogStart, &s[6].Value, 4);
    EXPECT_EQ(s[6].State, uint32_t(RS_FOGSTART));
    EXPECT_FLOAT_EQ(fogStart, 2.5f);
    EXPECT_EQ(s[7].Value, uint32_t(COLORWRITE_RED | COLORWRITE_GREEN));
    EXPECT_EQ(s[8].Value, 0x80FF0000u);
    EXPECT_EQ(s[8].Line, 25);
}

TEST(EffectFile, FindsTheUniformsWithTheirShapes) {
    TEffectFile f;
    std::string error;
    ASSERT_TRUE(Parse(kGood, f, error)) << error;
    // Names are compared with their case. The result points into f.Params, so it holds only while
    // that vector is left unchanged.
    auto find = [&](const char* name) -> const TEffectParamDecl* {
        for (const TEffectParamDecl& p : f.Params)
            if (p.Name == name) return &p;
        return nullptr;
    };
    ASSERT_EQ(f.Params.size(), 5u);  // the sampler is no parameter
    // PerElement counts the floats of one element, 16 for a mat4 and 4 for a vec4. Elements counts
    // the array entries and is 1 for a uniform that is no array.
    EXPECT_EQ(find("matWorldViewProj")->PerElement, 16u);
    EXPECT_EQ(find("Color")->PerElement, 4u);
    EXPECT_EQ(find("Bones")->Elements, 55u);
    EXPECT_TRUE(find("Bones")->Array);
    // The single declaration "fA, fB[3]" yields two parameters, and the array size belongs only to
    // the name it follows.
    EXPECT_EQ(find("fA")->Elements, 1u);
    EXPECT_EQ(find("fB")->Elements, 3u);
    EXPECT_EQ(find("Stage0"), nullptr);
}

TEST(EffectFile, UniformScanSkipsCommentsInitialisersAndKeepsMatrixShapes) {
    std::vector<TEffectParamDecl> p;
    // Five names must come out of this text. Those in comments, the one in the #define and the
    // struct-typed s are left out. The commas inside vec3(1.0, 2.0, 3.0) must not end the
    // declarator, or "other" would not come out as the second name.
    ScanEffectUniforms("/* uniform float hidden; */ // uniform vec4 gone;\n"
                       "uniform highp vec3 dir = vec3(1.0, 2.0, 3.0), other;\n"
                       "uniform mat4x3 m43; uniform mat3 m3;\n"
                       "uniform float sized[N];\n"
                       "#define X uniform float fake;\n"
                       "struct S { float a; }; uniform S s;\n",
                       p);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].Name, "dir");
    EXPECT_EQ(p[1].Name, "other");
    EXPECT_EQ(p[2].Name, "m43");
    // GLSL names a matrix by columns, then rows: mat4x3 has 4 columns of 3 floats, 12 in all.
    EXPECT_EQ(p[2].Columns, 4u);
    EXPECT_EQ(p[2].Rows, 3u);
    EXPECT_EQ(p[2].PerElement, 12u);
    EXPECT_EQ(p[3].PerElement, 9u);
    EXPECT_EQ(p[4].Name, "sized");
    EXPECT_EQ(p[4].Elements, 0u);  // size unknown here: the device decides
}

TEST(EffectFile, StageTextCarriesLineDirectivesOfTheFile) {
    TEffectFile f;
    std::string error;
    ASSERT_TRUE(Parse(kGood, f, error)) << error;
    std::string vs = EffectStageText(f, f.Vertex[0]);
    // rfind from position 0 can match only at the very start, so this is a prefix test. The common
    // text comes first and the stage body follows. Each needs its own #line because the numbering
    // jumps from 6, the last common line, to 8.
    EXPECT_EQ(vs.rfind("#line 4\nuniform mat4 matWorldViewProj;", 0), 0u) << vs;
    EXPECT_NE(vs.find("#line 8\nvoid main()"), std::string::npos) << vs;
}

TEST(EffectFile, AcceptsCrLfLoneCrAndAByteOrderMark) {
    std::string text = "\xEF\xBB\xBF@effect 1\r\n@technique T\r@pass\r\nZEnable = true\r\n";
    TEffectFile f;
    std::string error;
    ASSERT_TRUE(Parse(text, f, error)) << error;
    ASSERT_EQ(f.Techniques[0].Passes[0].States.size(), 1u);
    EXPECT_EQ(f.Techniques[0].Passes[0].States[0].Line, 4);
}

// A text that must be refused and the beginning of its message; the message may go on after that.
struct TBadCase {
    const char* Text;
    const char* Error;
};

TEST(EffectFile, ErrorsNameTheFileAndTheLine) {
    const TBadCase cases[] = {
        {"", "x.fx(0): expected \"@effect 1\""},
        {"uniform float a;\n", "x.fx(1): expected \"@effect 1\""},
        {"@effect 2\n", "x.fx(1): format version \"2\" is not supported"},
        {"@effect 1\n", "x.fx(1): the effect defines no technique"},
        {"@effect 1\n@technique T\n", "x.fx(2): technique \"T\" has no pass"},
        {"@effect 1\n@technique T\n@technique U\n@pass\n", "x.fx(2): technique \"T\" has no pass"},
        {"@effect 1\n@technique T\n@pass\n@technique T\n@pass\n", "x.fx(4): technique \"T\" is defined twice"},
        {"@effect 1\n@vertex v\n@vertex v\n", "x.fx(3): vertex stage \"v\" is defined twice"},
        {"@effect 1\n@vertex fixed\n", "x.fx(2): \"fixed\" names the built-in stage"},
        {"@effect 1\n@vertex 9v\n", "x.fx(2): \"9v\" is not a valid stage name"},
        {"@effect 1\n@pass\n", "x.fx(2): @pass outside a technique"},
        {"@effect 1\n@shader x\n", "x.fx(2): unknown directive \"@shader\""},
        {"@effect 1\n@effect 1\n", "x.fx(2): @effect may only open the file"},
        {"@effect 1\nZEnable = true\n", "x.fx(2): text outside a block"},
        {"@effect 1\n@technique T\nZEnable = true\n", "x.fx(3): expected @pass after @technique"},
        {"@effect 1\n@technique T\n@pass\nZEnable true\n", "x.fx(4): expected \"state = value\""},
        {"@effect 1\n@technique T\n@pass\nZEnabled = true\n", "x.fx(4): unknown state \"ZEnabled\""},
        {"@effect 1\n@technique T\n@pass\nSrcBlend = Purple\n", "x.fx(4): SrcBlend: \"Purple\" is not a value"},
        {"@effect 1\n@technique T\n@pass\nZEnable =\n", "x.fx(4): missing value for \"ZEnable\""},
        {"@effect 1\n@technique T\n@pass\nFogStart = far\n", "x.fx(4): FogStart: \"far\" is not a number"},
        {"@effect 1\n@technique T\n@pass\nColorOp = Modulate\n", "x.fx(4): state \"ColorOp\" needs a stage index"},
        {"@effect 1\n@technique T\n@pass\nColorOp[8] = Modulate\n", "x.fx(4): index 8 of \"ColorOp\" is outside 0..7"},
        {"@effect 1\n@technique T\n@pass\nColorOp[-1] = Modulate\n", "x.fx(4): malformed index"},
        {"@effect 1\n@technique T\n@pass\nZEnable[0] = true\n", "x.fx(4): render state \"ZEnable\" takes no index"},
        {"@effect 1\n@technique T\n@pass\n\nvertex = vs\n", "x.fx(5): pass \"p0\" of technique \"T\" names vertex stage \"vs\""},
        {"@effect 1\n@technique T\n@pass q\nfragment = fs\n", "x.fx(4): pass \"q\" of technique \"T\" names fragment stage \"fs\""},
        {"@effect 1\n@technique T\n@pass\nColorArg1[0] = Texture | Bogus\n", "x.fx(4): ColorArg1: \"Bogus\" is not a value"},
    };
    for (const TBadCase& c : cases) {
        TEffectFile f;
        std::string error;
        EXPECT_FALSE(Parse(c.Text, f, error)) << c.Text;
        EXPECT_EQ(error.rfind(c.Error, 0), 0u) << "text: " << c.Text << "\nerror: " << error;
        // A refused text leaves no techniques in the output, even where a complete one came before
        // the error, as when T is defined twice.
        EXPECT_TRUE(f.Techniques.empty());
    }
}

TEST(EffectFile, RefusesBinaryAndOversizedInputAndKeepsToItsLimits) {
    TEffectFile f;
    std::string error;
    // The length is given because the constructor would otherwise stop at the NUL: 10 characters
    // for the first line and 14 for the second, the NUL included.
    std::string nul("@effect 1\n@tech\0nique T\n", 24);
    EXPECT_FALSE(Parse(nul, f, error));
    EXPECT_NE(error.find("x.fx(2): the file holds a NUL byte"), std::string::npos) << error;

    std::string big(kMaxEffectFileBytes + 1, ' ');
    EXPECT_FALSE(Parse(big, f, error));

    std::string many = "@effect 1\n";
    // The loop runs up to and including the limit, so it writes one technique too many, each with
    // a pass to keep it valid by itself.
    for (size_t i = 0; i <= kMaxEffectTechniques; i++) many += "@technique T" + std::to_string(i) + "\n@pass\n";
    EXPECT_FALSE(Parse(many, f, error));
    EXPECT_NE(error.find("too many techniques"), std::string::npos) << error;

    std::string longName = "@effect 1\n@technique " + std::string(kMaxEffectNameLength + 1, 'a') + "\n@pass\n";
    EXPECT_FALSE(Parse(longName, f, error));
    EXPECT_NE(error.find("is not a valid technique name"), std::string::npos);
}

}  // namespace
