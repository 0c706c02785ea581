// The water types' editor panels on the real description files, clicked through a GUI without a
// device, and the projected texture's manipulator override.
#include <cmath>
#include <functional>
#include <memory>

#include "../gui/GuiRig.h"
#include "app/TypeTable.h"
#include "editor/C_App.h"
#include "gui/GuiDescription.h"
#include "nodes/water/TNode_GFX_OceanProj.h"
#include "nodes/water/TNode_Ocean.h"
#include "platform/Random.h"
#include "render/Math.h"
#include "scene/TScene.h"
#include "scene/TTypeRegistry.h"

namespace {

// Fixture for the panel tests: a scene that gets nothing but the GUI as a service, holding one
// ocean with a ProjTexture modifier. Ocean and Proj are plain pointers that own nothing. The
// modifier belongs to the ocean's Modifiers list, so Proj dangles as soon as it is erased there.
class WaterPanels : public guitest::GuiRig {
protected:
    void SetUp() override {
        GuiRig::SetUp();
        CGuiDescription reader(Gui);
        // A failed ASSERT leaves SetUp at once. GoogleTest then skips the test body but still runs
        // TearDown, which therefore must not rely on Ocean or Proj being set.
        ASSERT_TRUE(reader.LoadWindowFile(C_App::kLayoutFile));
        for (const char* f : {"Ocean_GUI.txt", "FlatOcean_GUI.txt", "GFX_OceanProj_GUI.txt", "GFX_Reflection_GUI.txt"})
            ASSERT_TRUE(reader.LoadPanelFile((std::string("Data/Editor/Node GUI/") + f).c_str(), "IDD_NODEED")) << f;
        Gui.Show("IDD_NODEED", true);
        TSceneServices services;
        services.Gui = &Gui;
        // The services go in before the first node is created, because AddModifier hands a
        // modifier only the scene and no GUI of its own.
        Scene.SetServices(services);
        // A fixed seed before the ocean is created keeps anything random in it the same from run
        // to run.
        SeedRandom(4);
        Ocean = dynamic_cast<TNode_Ocean*>(Scene.CreateNode("Ocean"));
        ASSERT_NE(Ocean, nullptr);
        // The cast is unchecked, unlike the ocean's, so the type name must match the class. A null
        // result stays null through it and is caught by the next line.
        Proj = static_cast<TNode_GFX_OceanProj*>(AddModifier(Ocean, "ProjTexture"));
        ASSERT_NE(Proj, nullptr);
    }
    void TearDown() override {
        // The nodes go first, while the GUI still exists. Then the scene forgets its pointer to
        // the GUI, and only then is the rig taken down.
        Scene.Clear();
        Scene.SetServices({});
        GuiRig::TearDown();
    }
    TNode_GFX* AddModifier(TNode* node, const char* type) {
        std::unique_ptr<TNode_GFX> m(AllTypes().CreateModifier(type));
        if (!m) return nullptr;
        // Taken before the move below empties m. The pointer stays good while the node keeps the
        // modifier.
        TNode_GFX* raw = m.get();
        m->SetScene(&Scene);
        m->AttachTo(node);
        node->AddModifier(std::move(m));
        return raw;
    }
    // A click on a panel control, then the modifier's per-frame panel calls as the editor makes
    // them.
    void ClickPanel(const char* name) {
        // A failed ASSERT in this helper returns from the helper only, so the calling test carries
        // on without the click.
        const Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        ASSERT_TRUE(w->IsVisible()) << name;
        float x, y;
        Centre(w, x, y);
        if (std::string(w->GetTypeName()) == "CheckBox") x = w->GetAbsoluteRect().x + 8 * kGuiPixelX;  // on the box
        // Press and release each need their own Frame call, since Button only sets the state that
        // the next frame sees.
        Button(0, true);
        Frame(x, y);
        Proj->OnPanelEvent();
        Proj->RefreshPanel();  // between press and release, as a slow click gets
        Button(0, false);
        Frame(x, y);
        Proj->OnPanelEvent();
        Proj->RefreshPanel();
        // Moves the rig's clock on so that one click and the next are well apart in time.
        Now += 1000;
    }
    // Types a file name into the open data-file window and presses its OK.
    void ChooseFile(const char* file) {
        // Works without Proj, which one test has set to null by now. The chosen name therefore has
        // to reach the layer through the dialog alone, with no OnPanelEvent or RefreshPanel call
        // to help.
        ASSERT_EQ(Gui.GetModal(), GuiManager::kFileModal);
        Gui.SetText("IDD_DFW_NAME", file);
        float x, y;
        Centre(Gui.Find("IDD_DFW_OK"), x, y);
        Click(x, y);
        Now += 1000;
    }

    TScene Scene{AllTypes()};
    TNode_Ocean* Ocean = nullptr;
    TNode_GFX_OceanProj* Proj = nullptr;
};

TEST_F(WaterPanels, EachTypeShowsAndHidesItsOwnDialog) {
    TNode* flat = Scene.CreateNode("FlatOcean");
    TNode* target = Scene.CreateNode("BillBoards");
    ASSERT_TRUE(flat && target);
    TNode_GFX* reflection = AddModifier(target, "Reflection");
    ASSERT_NE(reflection, nullptr);
    struct Case {
        const char* Dialog;
        std::function<void(bool)> Show;
    };
    // The function wrapper lets one loop drive nodes and modifiers alike. The lambdas capture
    // locals by reference, so the table must not outlive this test body.
    const Case cases[] = {
        {"IDD_Ocean", [&](bool s) { Ocean->ShowPanel(s); }},
        {"IDD_FlatOcean", [&](bool s) { flat->ShowPanel(s); }},
        {"IDD_OceanProj", [&](bool s) { Proj->ShowPanel(s); }},
        {"IDD_Reflection", [&](bool s) { reflection->ShowPanel(s); }},
    };
    for (const Case& c : cases) {
        ASSERT_NE(Gui.Find(c.Dialog), nullptr) << c.Dialog;
        // Checked before showing, this also proves that no earlier case opened this dialog along
        // with its own.
        EXPECT_FALSE(Gui.IsVisible(c.Dialog)) << c.Dialog;
        c.Show(true);
        EXPECT_TRUE(Gui.IsVisible(c.Dialog)) << c.Dialog;
        c.Show(false);
        EXPECT_FALSE(Gui.IsVisible(c.Dialog)) << c.Dialog;
    }
}

TEST_F(WaterPanels, LayerButtonsChooseFilesThroughTheDataFileDialog) {
    Proj->ShowPanel(true);
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTex"), "cannon_plat.tga");
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTex2"), "water.ifl");

    ClickPanel("IDD_OcPrjTex");
    EXPECT_STREQ(Gui.GetText(GuiManager::kFileDialogName), "First layer");
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/Textures/Decals/");  // starts at the layer's folder
    ChooseFile("scorch.png");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_STREQ(Proj->FirstName, "scorch.png");
    EXPECT_STREQ(Proj->FirstPath, "Data/Textures/Decals/");
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTex"), "scorch.png");
    // Choosing for one layer must leave the other alone; the second button is checked the same way
    // below.
    EXPECT_STREQ(Proj->SecondName, "water.ifl");

    ClickPanel("IDD_OcPrjTex2");
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), "Data/Textures/Water2/");
    ChooseFile("foam_1.png");
    EXPECT_STREQ(Proj->SecondName, "foam_1.png");
    EXPECT_STREQ(Proj->SecondPath, "Data/Textures/Water2/");
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTex2"), "foam_1.png");
    EXPECT_STREQ(Proj->FirstName, "scorch.png");
    // The choice is a key of the scene file.
    EXPECT_NE(Scene.SaveSceneText().find("foam_1.png"), std::string::npos);

    // Cancel keeps the layer.
    ClickPanel("IDD_OcPrjTex");
    float x, y;
    Centre(Gui.Find("IDD_DFW_CANCEL"), x, y);
    Click(x, y);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_STREQ(Proj->FirstName, "scorch.png");
}

TEST_F(WaterPanels, AChoiceArrivingAfterTheModifierWasRemovedIsDropped) {
    Proj->ShowPanel(true);
    ClickPanel("IDD_OcPrjTex");
    Proj->ShowPanel(false);
    // The order matters: the panel is hidden and the modifier detached while it is still alive,
    // and erasing it from the list then destroys it. The file dialog opened above stays open
    // throughout.
    Proj->Detach();
    TNode_GFX* gone = Proj;
    std::erase_if(Ocean->Modifiers, [gone](const auto& m) { return m.get() == gone; });
    // Cleared so that nothing in the fixture can reach the destroyed modifier; ClickPanel must not
    // be used after this.
    Proj = nullptr;
    ChooseFile("scorch.png");  // would write into freed memory
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_TRUE(Ocean->Modifiers.empty());
}

TEST_F(WaterPanels, SecondLayerSwitchAndTiling) {
    Proj->ShowPanel(true);
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTile"), "1.00");
    EXPECT_EQ(Gui.GetValue("IDD_OcPrjU2"), 0);
    ClickPanel("IDD_OcPrjU2");
    EXPECT_TRUE(Proj->UseSecondLayer);
    EXPECT_EQ(Gui.GetValue("IDD_OcPrjU2"), 1);
    ClickPanel("IDD_OcPrjU2");
    EXPECT_FALSE(Proj->UseSecondLayer);
    EXPECT_EQ(Gui.GetValue("IDD_OcPrjU2"), 0);

    struct Case {
        const char* Typed;
        float Tile;
        const char* Shown;
    };
    // A leading space is skipped and trailing text ignored, so "3x" gives 3, while text without a
    // usable number, "nan" included, gives 1. The field shows two decimals but the value keeps its
    // precision: 0.125 is stored and 0.12 shown.
    for (const Case& c : {Case{"2.5", 2.5f, "2.50"}, Case{" 0.125", 0.125f, "0.12"}, Case{"3x", 3.0f, "3.00"},
                          Case{"abc", 1.0f, "1.00"}, Case{"", 1.0f, "1.00"}, Case{"nan", 1.0f, "1.00"}}) {
        // 7 is neither the fallback nor any typed value, so a result of 1 proves the tile was
        // reset rather than left as it was.
        Proj->SecondLayerTile = 7;
        Gui.SetText("IDD_OcPrjTile", c.Typed);
        Gui.Notify(Gui.Find("IDD_OcPrjTile"), GUI_EV_ENTER);
        Proj->OnPanelEvent();
        EXPECT_FLOAT_EQ(Proj->SecondLayerTile, c.Tile) << '"' << c.Typed << '"';
        EXPECT_STREQ(Gui.GetText("IDD_OcPrjTile"), c.Shown) << '"' << c.Typed << '"';
    }
    // The refresh every frame leaves a field being typed into alone.
    Gui.SetFocus("IDD_OcPrjTile");
    // No Enter follows, so the tile is still 1 from the last case, and a refresh that ignored the
    // focus would turn this text into 1.00.
    Gui.SetText("IDD_OcPrjTile", "4.");
    Proj->RefreshPanel();
    EXPECT_STREQ(Gui.GetText("IDD_OcPrjTile"), "4.");
}

TEST_F(WaterPanels, ManipulatorCarriesPlaceSizeAndAngleBothWays) {
    Ocean->OffsetY = -2;
    TManipulator& m = Scene.Manipulator;
    const float q = float(M_PI / 2);
    // Zero and then one angle inside each quadrant, about 0.5, 2.07, 3.64 and 5.21, so an angle
    // read back in the wrong quadrant shows up.
    for (float angle : {0.0f, 0.5f, q + 0.5f, 2 * q + 0.5f, 3 * q + 0.5f}) {
        Proj->X = 10;
        Proj->Z = -20;
        Proj->Size = 6;
        Proj->Angle = angle;
        // Switched off in each round so that the push itself has to enable it.
        m.Enabled = false;
        Proj->PushToManipulator();
        EXPECT_TRUE(m.Enabled);
        EXPECT_FLOAT_EQ(m.Position.x, 10);
        EXPECT_FLOAT_EQ(m.Position.y, -1.5f);  // half a unit above the water
        EXPECT_FLOAT_EQ(m.Position.z, -20);
        EXPECT_FLOAT_EQ(m.ScaleXYZ.x, 6);
        EXPECT_EQ(m.ScaleAxes, 0);
        // A wrong value on purpose: the pull has to recover the angle from the manipulator's
        // rotation.
        Proj->Angle = 99;
        Proj->PullFromManipulator();
        EXPECT_NEAR(Proj->Angle, angle, 1e-5) << angle;
    }
    // The editor's tools change the manipulator: a turn of a quarter about y (rotated x axis
    // along -z, so the angle reads 270 degrees), a move and a scale.
    m.Rotation = MatrixRotationY(q);
    m.Position = {3, 7, 4};
    // All three factors are equal, so the test does not settle which of them Size is taken from.
    m.ScaleXYZ = {2.5f, 2.5f, 2.5f};
    Proj->PullFromManipulator();
    EXPECT_FLOAT_EQ(Proj->X, 3);
    EXPECT_FLOAT_EQ(Proj->Z, 4);
    EXPECT_FLOAT_EQ(Proj->Size, 2.5f);
    // Three quarter turns are about 4.712 radians; the angle comes back in the range from 0 up,
    // not as minus a quarter turn.
    EXPECT_NEAR(Proj->Angle, 3 * q, 1e-5);
}

}  // namespace
