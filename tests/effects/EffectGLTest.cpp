// Effects on the GL device: every effect of the data tree builds, GLSL errors name the file and
// its line.
#include <gtest/gtest.h>

#include "gfx/GfxTestUtil.h"
#include "render/CEffectManager.h"
#include "sound/LogCapture.h"

namespace {

using namespace gfxtest;

// Builds effects on the GL device along two paths: from the data tree through CEffectManager, and
// from a text through ParseEffectFile and CEffect::Create. The first is judged by the captured
// log, so the capture must exist before LoadAll runs.
class EffectGL : public GLTest {};

TEST_F(EffectGL, EveryEffectOfTheDataTreeBuilds) {
    LogCapture log;
    CEffectManager manager;
    manager.SetDevice(Device.get());
    manager.LoadAll();
    EXPECT_FALSE(log.Has("does not build")) << log.Text();
    EXPECT_FALSE(log.Has(".fx(")) << log.Text();
    EXPECT_GE(manager.Find("SkyBox").Index, 0);
    EXPECT_GE(manager.Find("Glow").Index, 0);
}

TEST_F(EffectGL, GlslErrorsNameTheFileAndItsLine) {
    const char* text =
        "@effect 1\n"            // 1
        "@common\n"              // 2
        "uniform vec4 Color;\n"  // 3
        "@vertex vs\n"           // 4
        "void main() {\n"        // 5
        "  eng_position(vec4(in_Position, 1.0));\n"  // 6
        "  undefined_call();\n"  // 7
        "}\n"
        "@technique T\n@pass\nvertex = vs\n";
    TEffectFile file;
    std::string error;
    ASSERT_TRUE(ParseEffectFile(text, strlen(text), "Data/Shaders/Bad.fx", file, error)) << error;
    CEffect effect(*Device);
    EXPECT_FALSE(effect.Create(file, "Data/Shaders/Bad.fx", error));
    EXPECT_NE(error.find("Data/Shaders/Bad.fx(7)"), std::string::npos) << error;
    EXPECT_NE(error.find("technique \"T\", pass \"p0\""), std::string::npos) << error;
    EXPECT_EQ(effect.TechniqueCount(), 0u);
}

}  // namespace
