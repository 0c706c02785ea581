// The editor's cube-map capture on the GL back end: the file it writes, read back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "EditorAppRig.h"
#include "image/Dds.h"
#include "platform/Paths.h"
#include "platform/gfx/GLDevice.h"
#include "platform/window/KeyCodes.h"
#include "scene/TNode.h"

namespace fs = std::filesystem;

namespace {

class EditorAppGL : public EditorRig<CGLBackend> {};

TEST_F(EditorAppGL, CtrlJWritesACubeOfSixClearFacesWithNoEditorIcons) {
    const fs::path out = fs::temp_directory_path() / ("tavik-cubemap-" + std::to_string(getpid()) + ".dds");
    App.CubeMapPath = out.string();
    // A selected light with icons shown draws its marker everywhere but in the capture.
    ASSERT_NE(App.Commands.CreateNode("PointLight", {App.Scene.SceneCamera.X + 3, App.Scene.SceneCamera.Y, 0}), nullptr);
    App.Scene.ShowEditorIcons = true;
    TWindowEvent down{WindowEventType::KeyDown, 0, DIK_LCONTROL}, j{WindowEventType::KeyDown, 0, DIK_J};
    ASSERT_TRUE(App.Input.Init(nullptr, false));
    App.Input.HandleEvent(down);
    App.Input.HandleEvent(j);
    App.Input.ReadKeyboard();
    App.ProcessKeys();
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadFileBytes(out.string().c_str(), bytes, 64u << 20)) << App.Gui.GetText("IDST_Text");
    fs::remove(out);
    TImage image;
    ASSERT_TRUE(ReadDds(bytes.data(), bytes.size(), "cubemap.dds", image, false));
    EXPECT_EQ(image.Kind, ImageKind::Cube);
    EXPECT_EQ(image.Faces, 6u);
    EXPECT_EQ(image.Width, 256u);
    EXPECT_EQ(image.Height, 256u);
    // Every pixel of every face is the clear colour (A 0, R 0, G 0, B 255).
    size_t other = 0;
    for (uint32_t f = 0; f < 6; f++) {
        const uint8_t* p = image.LevelData(f, 0);
        for (size_t i = 0; i < size_t(256) * 256; i++, p += 4) other += !(p[0] == 0 && p[1] == 0 && p[2] == 255 && p[3] == 0);
    }
    EXPECT_EQ(other, 0u);

    App.CubeMapPath = (fs::temp_directory_path() / "tavik-no-such-folder" / "cube.dds").string();
    EXPECT_FALSE(App.CaptureCubeMap());
    EXPECT_NE(std::string(App.Gui.GetText("IDST_Text")).find("Cannot write"), std::string::npos);
}

}  // namespace
