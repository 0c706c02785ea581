// The editor panels of the model, sky, light, particle, billboard, fade and glow types, headless:
// the real panel files loaded under the editor's node panel, GUI events raised on them, and the
// nodes checked; the billboards' click picking and the manipulator exchanges.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "gui/GuiDescription.h"
#include "gui/GuiManager.h"
#include "gui/PanelControls.h"
#include "model/ModelMeshes.h"
#include "model/ModelRig.h"
#include "nodes/env/TNode_AmbientLight.h"
#include "nodes/env/TNode_BillBoards.h"
#include "nodes/env/TNode_DirectionLight.h"
#include "nodes/env/TNode_Fade.h"
#include "nodes/env/TNode_GFX_PL_Flare.h"
#include "nodes/env/TNode_ParticaleBoxEmmiter.h"
#include "nodes/env/TNode_ParticaleModelBoxEmmiter.h"
#include "nodes/env/TNode_PointLight.h"
#include "nodes/env/TNode_SkyBox.h"
#include "platform/window/Events.h"
#include "render/Input.h"

namespace {

using namespace modeltest;

constexpr const char* kPanelFolder = "Data/Editor/Node GUI/";

class EnvPanels : public ModelRig<CRecordingBackend> {
protected:
    void SetUp() override {
        ModelRig::SetUp();
        if (HasFatalFailure()) return;
        Input.Init(nullptr, false);
        Gui.InitGui(nullptr, nullptr, nullptr);
        Gui.SetInput(&Input);
        CGuiDescription reader(Gui);
        ASSERT_TRUE(reader.LoadWindowFile("Data/Editor/Scene_GUI.txt"));
        for (const char* f : {"Model", "SkyBox", "Sun", "AmbientLight", "DirectionLight", "PointLight",
                              "GFX_PL_Flare", "GFX_PerPixelLight", "ParticaleEmmiter", "ParticaleBoxEmmiter",
                              "ParticaleModelEmmiter", "ParticaleModelBoxEmmiter", "BillBoards", "Fade",
                              "PostEff_Glow"})
            ASSERT_TRUE(reader.LoadPanelFile((std::string(kPanelFolder) + f + "_GUI.txt").c_str(), "IDD_NODEED")) << f;
        Effects.LoadAll();
        Services.Gui = &Gui;
        Scene.SetServices(Services);
    }
    void TearDown() override {
        Gui.CloseModal();
        Gui.SetInput(nullptr);
        Input.Release();
        ModelRig::TearDown();
    }

    template <class T>
    T* Add(const char* type, const char* name = "N") {
        auto* node = dynamic_cast<T*>(Scene.CreateNode(type));
        EXPECT_NE(node, nullptr) << type;
        if (node) node->SetName(name);
        return node;
    }
    TNode_GFX_PL_Flare* AddFlare(TNode* light) {
        TNode_GFX* gfx = Types.CreateModifier("PtL Flare");
        EXPECT_NE(gfx, nullptr);
        gfx->SetScene(&Scene);
        gfx->AttachTo(light);
        light->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        return dynamic_cast<TNode_GFX_PL_Flare*>(gfx);
    }
    // One frame of the editor for a node: this event, then the node reads and refills its panel.
    void Event(TNode* node, const char* name, int32_t code) {
        Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        Gui.Notify(w, code);
        node->OnPanelEvent();
        node->ApplyPanel();
    }
    void Slide(TNode* node, const char* name, int position) {
        Gui.SetValue(name, position);
        Event(node, name, GUI_EV_VALUE);
    }
    void Click(TNode* node, const char* name) { Event(node, name, GUI_EV_LEFT_UP); }
    // The left button goes down (or stays down) in a GUI frame with the pointer at (x, y).
    void MouseFrame(bool down, float x, float y) {
        TWindowEvent e;
        e.Type = down ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        e.Button = 0;
        if (down != Held) Input.HandleEvent(e);
        Held = down;
        Input.ReadKeyboard();
        Input.ReadMouse();
        Gui.Update(x, y, true);
    }

    CInput Input;
    GuiManager Gui;
    bool Held = false;
};

// Every slider of every panel maps its position to its value by the scale and offset of its
// own field, and shows the value back at the same position.
TEST_F(EnvPanels, SlidersSetTheirValuesAndShowThemBack) {
    auto* ambient = Add<TNode_AmbientLight>("AmbientLight", "A");
    auto* direction = Add<TNode_DirectionLight>("DirectionLight", "D");
    auto* point = Add<TNode_PointLight>("PointLight", "P");
    auto* fade = Add<TNode_Fade>("Fade", "F");
    auto* model = Add<TNode_Model>("Model", "M");
    auto* emitter = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter", "E");
    auto* boxEmitter = Add<TNode_ParticaleModelBoxEmmiter>("ParticaleModelBoxEmmiter", "EB");
    auto* boards = Add<TNode_BillBoards>("BillBoards", "BB");
    struct Case {
        TNode* Node;
        const char* Slider;
        int Position;
        std::function<float()> Value;
        float Expected;
    } cases[] = {
        {ambient, "IDAL_G", 40, [&] { return ambient->Color[1]; }, 0.4f},
        {direction, "IDDL_B", 100, [&] { return direction->Color[2]; }, 1.0f},
        {point, "IDPL_R", 0, [&] { return point->Color[0]; }, 0.0f},
        {point, "IDPL_Radius", 30, [&] { return point->Radius; }, 15.0f},
        {fade, "IDFade_R", 25, [&] { return fade->R; }, 0.25f},
        {model, "IDEMD_G", 70, [&] { return model->Color[1]; }, 0.7f},
        {model, "IDEMD_Alpha", 50, [&] { return model->Color[3]; }, 0.5f},
        {model, "IDEMD_AlphaRef", 20, [&] { return model->AlphaRef; }, 0.2f},
        {emitter, "IDPRMD_TMSP_SL", 10, [&] { return emitter->TimeToSpawn; }, 0.6f},
        {emitter, "IDPRMD_SPNM_SL", 4, [&] { return float(emitter->NumPerSpawn); }, 5.0f},
        {emitter, "IDPRMD_ISZ_SL", 2, [&] { return emitter->InitSize; }, 0.6f},
        {emitter, "IDPRMD_FSZ_SL", 0, [&] { return emitter->FinalSize; }, 0.1f},
        {emitter, "IDPRMD_MnSP_SL", 10, [&] { return emitter->MinSpeed; }, 1.6f},
        {emitter, "IDPRMD_MxSP_SL", 30, [&] { return emitter->MaxSpeed; }, 4.6f},
        {emitter, "IDPRMD_MxLf_SL", 29, [&] { return emitter->MaxTimeLife; }, 3.0f},
        {emitter, "IDPRMD_MnLf_SL", 9, [&] { return emitter->MinTimeLife; }, 1.0f},
        {emitter, "IDPRMD_MAXCONE_SL", 90, [&] { return emitter->SpawnMaxConus; }, 90.0f},
        {emitter, "IDPRMD_MINCONE_SL", 45, [&] { return emitter->SpawnMinConus; }, 45.0f},
        {emitter, "IDPRMD_GRAV_SL", 5, [&] { return emitter->Gravity; }, 1.0f},
        {boxEmitter, "IDPRMDB_GRAV_SL", 7, [&] { return boxEmitter->Gravity; }, 1.4f},
        {boxEmitter, "IDPRMDB_SPNM_SL", 40, [&] { return float(boxEmitter->NumPerSpawn); }, 41.0f},
        {boards, "IDBBS_Alpha", 30, [&] { return boards->InitPower; }, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Slider);
        c.Node->ShowPanel(true);
        Slide(c.Node, c.Slider, c.Position);
        EXPECT_NEAR(c.Value(), c.Expected, 1e-5f);
        // Shown back from the node's value: another position first, so the refill must move it.
        Gui.SetValue(c.Slider, c.Position == 0 ? 1 : 0);
        c.Node->ApplyPanel();
        EXPECT_EQ(Gui.GetValue(c.Slider), c.Position);
        c.Node->ShowPanel(false);
    }
    // The billboards' overall power is also the power the editor shows.
    EXPECT_FLOAT_EQ(boards->Power, 0.3f);
}

TEST_F(EnvPanels, ModelEmitterMinimaNeverPassTheirMaxima) {
    auto* e = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter");
    e->ShowPanel(true);
    e->SpawnMinConus = 20;
    e->SpawnMaxConus = 60;
    Slide(e, "IDPRMD_MINCONE_SL", 90);  // above the maximum: stops at it
    EXPECT_FLOAT_EQ(e->SpawnMinConus, 60);
    EXPECT_EQ(Gui.GetValue("IDPRMD_MINCONE_SL"), 60);
    Slide(e, "IDPRMD_MAXCONE_SL", 10);  // below the minimum: stops at it
    EXPECT_FLOAT_EQ(e->SpawnMaxConus, 60);
    e->MinTimeLife = 0.5f;
    e->MaxTimeLife = 1.0f;
    Slide(e, "IDPRMD_MnLf_SL", 50);
    EXPECT_FLOAT_EQ(e->MinTimeLife, 1.0f);
    Slide(e, "IDPRMD_MxLf_SL", 0);
    EXPECT_FLOAT_EQ(e->MaxTimeLife, 1.0f);
    // The range the panel sets on opening holds positions the formula cannot pass.
    Gui.SetValue("IDPRMD_SPNM_SL", 500);
    EXPECT_EQ(Gui.GetValue("IDPRMD_SPNM_SL"), 40);
}

// Each type shows its own dialog on selection and hides it again; the dialogs are the names
// the type's editor panel carries, whatever its file is called.
TEST_F(EnvPanels, EachTypeShowsAndHidesItsDialog) {
    struct Case {
        const char* Type;
        const char* Dialog;
    } cases[] = {
        {"Model", "IDD_EMD"},
        {"SkyBox", "IDD_SkyBox"},
        {"Sun", "IDD_Sun"},
        {"AmbientLight", "IDD_AmbientLight"},
        {"DirectionLight", "IDD_DirectionLight"},
        {"PointLight", "IDD_PointLight"},
        {"ParticaleEmmiter", "IDD_ParticaleEmmiter"},
        {"ParticaleBoxEmmiter", "IDD_ParticaleBoxEmmiter"},
        {"ParticaleModelEmmiter", "IDD_ParticaleModelEmmiter"},
        {"ParticaleModelBoxEmmiter", "IDD_ParticaleModelBoxEmmiter"},
        {"BillBoards", "IDD_BillBoards"},
        {"Fade", "IDD_Fade"},
        {"Glow", "IDD_PostEff_Glow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Type);
        TNode* n = Add<TNode>(c.Type, c.Type);
        ASSERT_NE(n, nullptr);
        n->ShowPanel(true);
        EXPECT_TRUE(Gui.Find(c.Dialog) && Gui.Find(c.Dialog)->IsVisible());
        n->ShowPanel(false);
        EXPECT_FALSE(Gui.Find(c.Dialog)->IsVisible());
    }
    auto* light = Add<TNode_PointLight>("PointLight", "Lamp");
    for (auto [type, dialog] : {std::pair{"PtL Flare", "IDD_PL_Flare"}, std::pair{"DynamicLghting", "IDD_PPLight"}}) {
        TNode_GFX* gfx = Types.CreateModifier(type);
        ASSERT_NE(gfx, nullptr) << type;
        gfx->SetScene(&Scene);
        gfx->ShowPanel(true);
        EXPECT_TRUE(Gui.Find(dialog)->IsVisible()) << type;
        gfx->ShowPanel(false);
        EXPECT_FALSE(Gui.Find(dialog)->IsVisible()) << type;
        delete gfx;
    }
    (void)light;
}

TEST_F(EnvPanels, SwatchesShowTheColourAndOpenThePickerOnTheNodesChannels) {
    auto* fade = Add<TNode_Fade>("Fade");
    fade->R = 1;
    fade->G = 0.5f;
    fade->B = 0;
    fade->ShowPanel(true);
    EXPECT_EQ(Gui.GetColor("IDFade_CLR"), 0xFFFF7F00u);
    EXPECT_EQ(Gui.GetValue("IDFade_G"), 50);
    Event(fade, "IDFade_CLR", GUI_EV_DOUBLE_CLICK);
    EXPECT_EQ(Gui.GetModal(), GuiManager::kColorModal);
    // The picker writes into the node while it is open; the panel follows the node.
    fade->G = 0.25f;
    fade->ApplyPanel();
    EXPECT_EQ(Gui.GetValue("IDFade_G"), 25);
    EXPECT_EQ(Gui.GetColor("IDFade_CLR"), 0xFFFF3F00u);
    Gui.CloseModal();
    for (auto [type, swatch] : {std::pair{"AmbientLight", "IDAL_CLR"}, std::pair{"Model", "IDEMD_CLR"}}) {
        TNode* n = Add<TNode>(type, type);
        n->ShowPanel(true);
        Event(n, swatch, GUI_EV_LEFT_UP);
        EXPECT_EQ(Gui.GetModal(), GuiManager::kColorModal) << type;
        Gui.CloseModal();
    }
}

// File buttons open the data-file dialog in the folder their files load from.
TEST_F(EnvPanels, FileButtonsOpenTheDataFileDialogWhereTheirFilesLive) {
    struct Case {
        const char* Type;
        const char* Button;
        const char* Folder;
    } cases[] = {
        {"Model", "ID_EMD_EMDLoad", "Data/Meshes/"},
        {"Model", "ID_EMD_ESALoad", "Data/Meshes/"},
        {"SkyBox", "IDSB_Load", "Data/Textures/SkyBox/"},
        {"ParticaleEmmiter", "IDPRE_Load", "Data/Textures/"},
        {"ParticaleBoxEmmiter", "IDPRBE_Load", "Data/Textures/"},
        {"BillBoards", "IDBBS_Load", "Data/Textures/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Button);
        TNode* n = Add<TNode>(c.Type, c.Button);
        n->ShowPanel(true);
        Click(n, c.Button);
        EXPECT_EQ(Gui.GetModal(), GuiManager::kFileModal);
        EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), c.Folder);
        Gui.CloseModal();
        n->ShowPanel(false);
    }
}

TEST_F(EnvPanels, SkyBoxSidesListTheirTexturesAndTakeAChosenOne) {
    auto* sky = Add<TNode_SkyBox>("SkyBox");
    sky->SetSideTexture(TNode_SkyBox::Left, "west.png");
    sky->ShowPanel(true);
    ASSERT_EQ(Gui.GetItemCount("IDSB_Sides"), 6);
    EXPECT_STREQ(Gui.GetItemText("IDSB_Sides", 2), "Right Side");
    EXPECT_STREQ(Gui.GetItemText("IDSB_Sides", 5), "Down Side");
    EXPECT_EQ(Gui.GetSelectedIndex("IDSB_Sides"), 0);
    EXPECT_STREQ(Gui.GetText("IDSB_Load"), "Not Loaded");
    Gui.SetSelectedIndex("IDSB_Sides", TNode_SkyBox::Left);
    Event(sky, "IDSB_Sides", GUI_EV_SELECTION);
    EXPECT_EQ(sky->SelectedSide, TNode_SkyBox::Left);
    EXPECT_STREQ(Gui.GetText("IDSB_Load"), "west.png");
    // A file chosen in a subfolder keeps it; one outside the sky box folder is refused.
    EXPECT_TRUE(sky->OnSideTextureChosen("Data/Textures/SkyBox/Night/", "w.png"));
    EXPECT_STREQ(sky->Sides[TNode_SkyBox::Left].FileName, "Night/w.png");
    EXPECT_STREQ(Gui.GetText("IDSB_Load"), "Night/w.png");
    EXPECT_FALSE(sky->OnSideTextureChosen("Data/Textures/", "w.png"));
    EXPECT_STREQ(sky->Sides[TNode_SkyBox::Left].FileName, "Night/w.png");
    EXPECT_STREQ(sky->Sides[TNode_SkyBox::Front].FileName, "Not Loaded");
}

TEST_F(EnvPanels, ModelPanelActions) {
    // A mesh whose raw box runs from (1, 2, 3) to (3, 6, 5): 4 high, centred at (2, 4, 4).
    TEMDMesh mesh;
    TEMDPartBuilder b("Off", 1);
    const Vec3 n{0, 0, -1};
    b.AddTriangle(-1, b.AddVertex({1, 2, 3}, n, {0, 0}), b.AddVertex({3, 6, 5}, n, {1, 0}),
                  b.AddVertex({1, 6, 3}, n, {0, 1}));
    mesh.Parts.push_back(b.Take());
    const std::string folder = WriteMesh("off.emd", mesh);
    auto* m = AddModel("M", folder, "off.emd", 10);
    ASSERT_NE(m->Mesh(), nullptr);
    m->Rotation = MatrixRotationY(0.5f);
    m->ShowPanel(true);
    EXPECT_STREQ(Gui.GetText("ID_EMD_EMD"), "off.emd");
    Click(m, "ID_EMD_OrgSize");
    EXPECT_FLOAT_EQ(m->ScaleXYZ.x, 4);
    Click(m, "ID_EMD_OrgPos");
    EXPECT_FLOAT_EQ(m->Position.x, 2);
    EXPECT_FLOAT_EQ(m->Position.y, 4);
    EXPECT_FLOAT_EQ(m->Position.z, 4);
    Click(m, "ID_EMD_ResetRot");
    EXPECT_EQ(std::memcmp(m->Rotation.Data(), Matrix::Identity().Data(), sizeof(Matrix)), 0);
    // The handles went with the node.
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.y, 4);
    EXPECT_FLOAT_EQ(Scene.Manipulator.ScaleXYZ.x, 4);

    // The effect list holds the mesh effects by base name; choosing one sets the technique.
    const int count = Gui.GetItemCount("ID_EMD_Th");
    ASSERT_GT(count, 0);
    int other = -1;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(std::string(Gui.GetItemText("ID_EMD_Th", i)).find(".fx"), std::string::npos);
        if (!EqualNoCase(Gui.GetItemText("ID_EMD_Th", i), "Single")) other = i;
    }
    EXPECT_GE(Gui.GetSelectedIndex("ID_EMD_Th"), 0);  // "Single", the default, is shown chosen
    if (other >= 0) {
        Gui.SetSelectedIndex("ID_EMD_Th", other);
        Event(m, "ID_EMD_Th", GUI_EV_COMBO);
        EXPECT_STREQ(m->Technique, Gui.GetItemText("ID_EMD_Th", other));
    }

    // A graph outside the meshes' folder could not be found again from the scene file.
    EXPECT_FALSE(m->OnAnimGraphChosen("Data/Textures/", "walk.eap"));
    EXPECT_STREQ(m->AnimGraphName, "");
    EXPECT_TRUE(m->OnAnimGraphChosen("Data/Meshes/People/", "walk.eap"));
    EXPECT_STREQ(m->AnimGraphName, "People/walk.eap");
    m->ApplyPanel();
    EXPECT_STREQ(Gui.GetText("ID_EMD_ESA"), "People/walk.eap");
    // A mesh keeps the folder it was chosen in.
    m->OnMeshChosen(folder, "off.emd");
    EXPECT_STREQ(m->MeshHandle.Folder, folder.c_str());
}

TEST_F(EnvPanels, ModelPanelActionsWithoutAMeshChangeNothing) {
    auto* m = Add<TNode_Model>("Model");
    m->LoadMesh("missing.emd", "Data/Meshes/");
    m->ScaleXYZ = {3, 3, 3};
    m->SetPosition(1, 1, 1);
    m->ShowPanel(true);
    Click(m, "ID_EMD_OrgSize");
    Click(m, "ID_EMD_OrgPos");
    EXPECT_FLOAT_EQ(m->ScaleXYZ.x, 3);
    EXPECT_FLOAT_EQ(m->Position.x, 1);
}

TEST_F(EnvPanels, SpriteEmittersAndFlareTakeTheirTextureAndAlpha) {
    for (auto [type, prefix] : {std::pair{"ParticaleEmmiter", "IDPRE_"}, std::pair{"ParticaleBoxEmmiter", "IDPRBE_"}}) {
        SCOPED_TRACE(type);
        auto* e = Add<TNode_ParticaleEmmiter>(type, type);
        e->ShowPanel(true);
        const std::string alpha = std::string(prefix) + "Alpha", load = std::string(prefix) + "Load";
        EXPECT_STREQ(Gui.GetText(load.c_str()), "particle.jpg");
        // The check box turns over on the press; the node follows it before the refill.
        Gui.SetValue(alpha.c_str(), 1);
        Event(e, alpha.c_str(), GUI_EV_LEFT_DOWN);
        EXPECT_TRUE(e->UseAlpha);
        EXPECT_EQ(Gui.GetValue(alpha.c_str()), 1);
        EXPECT_TRUE(e->OnTextureChosen("Data/Textures/Fire/", "spark.png"));
        EXPECT_STREQ(e->TexName, "Fire/spark.png");
        EXPECT_FALSE(e->OnTextureChosen("Data/Meshes/", "spark.png"));
        EXPECT_STREQ(e->TexName, "Fire/spark.png");
        e->ApplyPanel();
        EXPECT_STREQ(Gui.GetText(load.c_str()), "Fire/spark.png");
    }
    auto* light = Add<TNode_PointLight>("PointLight", "Lamp");
    TNode_GFX_PL_Flare* flare = AddFlare(light);
    ASSERT_NE(flare, nullptr);
    flare->ShowPanel(true);
    EXPECT_EQ(Gui.GetValue("IDPLF_Size"), 19);  // (3 - 0.1) / 0.15 = 19.33
    Gui.SetValue("IDPLF_Size", 10);
    Gui.Notify(Gui.Find("IDPLF_Size"), GUI_EV_VALUE);
    flare->OnPanelEvent();
    EXPECT_FLOAT_EQ(flare->Size, 1.6f);
    EXPECT_TRUE(flare->OnTextureChosen("Data/Textures/", "halo.png"));
    flare->RefreshPanel();
    EXPECT_STREQ(Gui.GetText("IDPLF_Load"), "halo.png");
}

TEST_F(EnvPanels, ModelEmitterListsTheScenesModels) {
    AddModel("Rock", "Data/Editor/Meshes/", "Sphere.EMD");
    AddModel("Tree", "Data/Editor/Meshes/", "Sphere.EMD");
    auto* e = Add<TNode_ParticaleModelEmmiter>("ParticaleModelEmmiter");
    CopyText(e->ModelName, "tree");
    e->ShowPanel(true);
    ASSERT_EQ(Gui.GetItemCount("IDPRMD_MDName"), 3);  // no model, then the two
    EXPECT_STREQ(Gui.GetItemText("IDPRMD_MDName", Gui.GetSelectedIndex("IDPRMD_MDName")), "Tree");
    Gui.SetSelectedIndex("IDPRMD_MDName", 1);
    Event(e, "IDPRMD_MDName", GUI_EV_COMBO);
    EXPECT_STREQ(e->ModelName, "Rock");
    Gui.SetSelectedIndex("IDPRMD_MDName", 0);
    Event(e, "IDPRMD_MDName", GUI_EV_COMBO);
    EXPECT_STREQ(e->ModelName, "");
}

// Box emitters hand their box size to the manipulator on three free axes and take it back;
// every emitter takes the manipulator's turn.
TEST_F(EnvPanels, EmittersExchangeTheirTransformWithTheManipulator) {
    for (auto [type, box] : {std::pair{"ParticaleEmmiter", false}, std::pair{"ParticaleBoxEmmiter", true},
                             std::pair{"ParticaleModelEmmiter", false}, std::pair{"ParticaleModelBoxEmmiter", true}}) {
        SCOPED_TRACE(type);
        TNode* e = Add<TNode>(type, type);
        e->ScaleXYZ = {2, 3, 4};
        e->PushToManipulator();
        TManipulator& m = Scene.Manipulator;
        EXPECT_EQ(m.ScaleAxes, box ? 2 : 0);
        m.ScaleXYZ = {5, 6, 7};
        m.Rotation = MatrixRotationX(0.3f);
        m.Position = {1, 2, 3};
        e->PullFromManipulator();
        EXPECT_FLOAT_EQ(e->ScaleXYZ.y, box ? 6 : 3);
        EXPECT_FLOAT_EQ(e->Rotation._23, MatrixRotationX(0.3f)._23);
        EXPECT_FLOAT_EQ(e->Position.z, 3);
        m.Reset();
    }
    // So do the other types that write their turn among their own keys.
    for (const char* type : {"Model", "Sun", "DirectionLight"}) {
        TNode* n = Add<TNode>(type, type);
        Scene.Manipulator.Rotation = MatrixRotationZ(0.7f);
        n->PullFromManipulator();
        EXPECT_FLOAT_EQ(n->Rotation._12, MatrixRotationZ(0.7f)._12) << type;
    }
}

class BillBoardEditing : public EnvPanels {
protected:
    void SetUp() override {
        EnvPanels::SetUp();
        if (HasFatalFailure()) return;
        Boards = Add<TNode_BillBoards>("BillBoards", "BB");
        // The camera sits at (0, 0, -5) looking along +z. Two boards on the axis, the nearer
        // one at the origin, and one off to the right.
        Boards->Boards = {{0, 0, 3, 1, 1}, {0, 0, 0, 1, 0.5f}, {2, 0, 0, 0.5f, 1}};
        Boards->SetSelected(true);
        Boards->ShowPanel(true);
    }
    // A press (or the button held) at the pixel (x, y) of the 64 x 64 view.
    void Press(int x, int y, bool held = false) {
        if (!held) MouseFrame(false, 0.5f, 0.5f);
        MouseFrame(true, float(x) / float(Width), float(y) / float(Height));
        Boards->OnViewportClick(x, y);
    }
    TNode_BillBoards* Boards = nullptr;
};

TEST_F(BillBoardEditing, AClickPicksTheNearestBoardUnderThePointer) {
    Press(32, 32);
    EXPECT_EQ(Boards->SelectedIndex, 1);  // the one at the origin hides the one behind it
    EXPECT_TRUE(Boards->TypeFlag);        // no other node is picked by this click
    EXPECT_STREQ(Gui.GetText("IDBBS_Power"), "0.500");
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.z, 0);

    // Off every board: the selection stays, the click is the editor's again.
    Press(2, 2);
    EXPECT_EQ(Boards->SelectedIndex, 1);
    EXPECT_FALSE(Boards->TypeFlag);

    // The small board to the right: x = 2 at depth 5 lies right of the centre.
    const int right = int(std::lround((Vec3TransformCoord({2, 0, 0}, Device.Transforms().GetView()).x /
                                       5 * Device.Transforms().GetProjection()._11 + 1) * 0.5f * float(Width)));
    Press(right, 32);
    EXPECT_EQ(Boards->SelectedIndex, 2);
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.x, 2);

    // Not while a handle is being dragged, and not when the board's node is not selected.
    Scene.Manipulator.Grabbed[0] = true;
    Press(32, 32);
    EXPECT_EQ(Boards->SelectedIndex, 2);
    Scene.Manipulator.CancelDrag();
    Boards->SetSelected(false);
    Press(32, 32);
    EXPECT_EQ(Boards->SelectedIndex, 2);
    Boards->SetSelected(true);
    // With the button held (no new press) a board that comes under the pointer is picked.
    Press(32, 32, true);
    EXPECT_EQ(Boards->SelectedIndex, 1);
}

TEST_F(BillBoardEditing, TheManipulatorCarriesTheSelectedBoardOfATurnedNode) {
    Boards->Rotation = MatrixRotationY(1.0f);
    Boards->SetPosition(1, 0, 0);
    Boards->SelectedIndex = 2;
    Boards->PushToManipulator();
    const Vec3 at = Boards->BoardWorldPosition(Boards->Boards[2]);
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.x, at.x);
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.z, at.z);
    // Taking an unchanged place back changes nothing at all.
    const BillBoard before = Boards->Boards[2];
    Boards->PullFromManipulator();
    EXPECT_EQ(std::memcmp(&before, &Boards->Boards[2], sizeof before), 0);
    Scene.Manipulator.Position = {4, 5, 6};
    Boards->PullFromManipulator();
    const Vec3 now = Boards->BoardWorldPosition(Boards->Boards[2]);
    EXPECT_NEAR(now.x, 4, 1e-5f);
    EXPECT_NEAR(now.y, 5, 1e-5f);
    EXPECT_NEAR(now.z, 6, 1e-5f);
    EXPECT_FLOAT_EQ(Boards->Position.x, 1);  // the node stays
    // Without a board the whole node moves.
    Boards->SelectedIndex = -1;
    Boards->PullFromManipulator();
    EXPECT_FLOAT_EQ(Boards->Position.y, 5);
}

TEST_F(BillBoardEditing, PanelButtonsAndTypedValues) {
    Click(Boards, "IDBBS_Next");
    EXPECT_EQ(Boards->SelectedIndex, 0);
    Click(Boards, "IDBBS_Prev");
    EXPECT_EQ(Boards->SelectedIndex, 2);  // wraps round
    EXPECT_STREQ(Gui.GetText("IDBBS_Sz"), "0.500");

    // Only a text the user changed reaches the board, and only when it is a whole number.
    Boards->Boards[2].size = 0.12345f;
    Boards->ApplyPanel();
    EXPECT_FLOAT_EQ(Boards->Boards[2].size, 0.12345f);
    for (const char* half : {"-", "", "2x", "1e"}) {
        Gui.SetText("IDBBS_Sz", half);
        Boards->ApplyPanel();
        EXPECT_FLOAT_EQ(Boards->Boards[2].size, 0.12345f) << half;
    }
    Gui.SetText("IDBBS_Sz", "2.5");
    Gui.SetText("IDBBS_Power", "0.25");
    Boards->ApplyPanel();
    EXPECT_FLOAT_EQ(Boards->Boards[2].size, 2.5f);
    EXPECT_FLOAT_EQ(Boards->Boards[2].power, 0.25f);
    Click(Boards, "IDBBS_Apply");
    for (const BillBoard& b : Boards->Boards) {
        EXPECT_FLOAT_EQ(b.size, 2.5f);
        EXPECT_FLOAT_EQ(b.power, 0.25f);
    }

    Click(Boards, "IDBBS_Del");
    EXPECT_EQ(Boards->Boards.size(), 2u);
    EXPECT_EQ(Boards->SelectedIndex, -1);
    EXPECT_STREQ(Gui.GetText("IDBBS_Sz"), "");

    Scene.SceneCamera = {};
    Click(Boards, "IDBBS_Add");
    ASSERT_EQ(Boards->Boards.size(), 3u);
    EXPECT_EQ(Boards->SelectedIndex, 2);
    EXPECT_STREQ(Gui.GetText("IDBBS_Sz"), "1.000");
    const Vec3 placed = Boards->BoardWorldPosition(Boards->Boards[2]);
    EXPECT_FLOAT_EQ(Scene.Manipulator.Position.x, placed.x);
    EXPECT_NEAR(placed.x, 7, 1e-4f);  // yaw 0, pitch 0: along +x
}

}  // namespace
