// The editor halves of the terrain and its modifiers, headless: brush strokes through the
// pointer, the panels' events against the real panel files, grass painting, decal picking and
// the decal manipulator, and what the scene file keeps of an edit.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "gui/GuiDescription.h"
#include "gui/GuiRect.h"
#include "gui/GuiManager.h"
#include "model/ModelRig.h"
#include "nodes/terrain/TNode_GFX_TerraDecal.h"
#include "nodes/terrain/TNode_GFX_TerraGrass.h"
#include "nodes/terrain/TNode_Terra.h"
#include "nodes/terrain/TerraEditing.h"
#include "platform/Clock.h"
#include "platform/window/Events.h"
#include "render/Input.h"
#include "render/Math.h"
#include "scene/TNode_Desc.h"

namespace {

using namespace modeltest;

// A 9 x 9 grid of unit cells centred on the origin, seen from straight above: vertex (j, i)
// lies at x = j - 4, z = 4 - i. Two user materials (1 and 2).
const char* const kSmallTerrain =
    "<Material><TexName val=\"a.png\"/></Material><Material><TexName val=\"b.png\"/></Material>"
    "<sizeX val=\"8\"/><sizeZ val=\"8\"/><NumX val=\"9\"/><NumZ val=\"9\"/>";

// Fixture for the editor side: ModelRig supplies the scene, device and type registry, and this
// class adds a real input object and a GUI loaded from the editor's panel files. Tests reach a
// node either with a TTerraPointer built by hand or through GuiFrame and Event, which go by way of
// Input and Gui.
class TerrainEditing : public ModelRig<CRecordingBackend> {
protected:
    // The frame size is assigned before the base SetUp so that the base runs with 640 x 640
    // already in place. The camera follows it, because the device exists by then.
    void SetUp() override {
        // Fine enough that a pixel of the pointer stays inside the cell it aims at.
        Width = Height = 640;
        ModelRig<CRecordingBackend>::SetUp();
        Device.Transforms().SetView(View());
        Device.Transforms().SetProjection(Projection());
        // Time comes from Now instead of the system clock, so double-click timing depends on what
        // a test does and not on how fast it runs. The lambda captures this, which is why TearDown
        // has to replace it.
        SetClockSource([this] { return Now; });
        Input.Init(nullptr, false);
        Gui.InitGui(nullptr, nullptr, nullptr);
        Gui.SetInput(&Input);
        CGuiDescription reader(Gui);
        ASSERT_TRUE(reader.LoadWindowFile("Data/Editor/Scene_GUI.txt"));
        for (const char* file : {"Terra_GUI.txt", "GFX_TerraGrass_GUI.txt", "GFX_TerraDecals_GUI.txt"})
            ASSERT_TRUE(reader.LoadPanelFile((std::string("Data/Editor/Node GUI/") + file).c_str(), "IDD_NODEED"))
                << file;
        // Both pointers are filled in before the services go to the scene, so nodes created by a
        // later Load find a GUI and an input to work with.
        Services.Gui = &Gui;
        Services.Input = &Input;
        Scene.SetServices(Services);
    }
    // Teardown runs from user to used: the scene goes first, while the Gui and Input its services
    // point to still exist, and the GUI lets go of the input before that is released.
    void TearDown() override {
        Scene.Clear();
        Gui.SetInput(nullptr);
        Input.Release();
        // An empty function displaces the lambda from SetUp; left in place it would hold a pointer
        // to a destroyed fixture.
        SetClockSource({});
        ModelRig<CRecordingBackend>::TearDown();
    }

    // The up vector is +z because the camera looks along -y, and an up vector parallel to the view
    // direction gives no valid matrix. On screen +x points right and +z points up.
    static Matrix View() { return MatrixLookAtLH({0, 100, 0}, {0, 0, 0}, {0, 0, 1}); }
    // At height 100 a field of 0.2 radians shows 100 tan 0.1, about 10 units, to either side. The
    // terrain's 4 units fit well inside, and one unit covers about 32 of the 640 pixels.
    static Matrix Projection() { return MatrixPerspectiveFovLH(0.2f, 1.0f, 1.0f, 500.0f); }

    // Builds a one-node scene as text and loads it through the scene's own reader, so the node is
    // set up as from a file. The scene owns the result, and the pointer is good until the next
    // Load or Clear. Null means the node was missing or of another type.
    TNode_Terra* Load(const std::string& properties = kSmallTerrain, const std::string& modifiers = "") {
        const std::string text = "<Scene><SceneObjects><Node><Name val=\"Ground\"/><TreePath val=\"\"/>"
                                 "<Type val=\"Terrain\"/><Properties>" + properties + "</Properties>" + modifiers +
                                 "</Node></SceneObjects></Scene>";
        // The selections are dropped before Clear destroys the nodes they may point to; a loop
        // that calls Load per case would otherwise carry over a stale pointer.
        Scene.Selected = nullptr;
        Scene.SelectedModifier = nullptr;
        Scene.Clear();
        EXPECT_EQ(Scene.LoadSceneText(text.data(), text.size()), 0);
        auto* t = dynamic_cast<TNode_Terra*>(Scene.FindNode("Ground"));
        if (t) Scene.Selected = t;
        return t;
    }
    // Creates a modifier by its registered type name and makes it the scene's selected one. The
    // pointer is raw until AddModifier receives it in a unique_ptr; from then on the owner node
    // holds it and the returned pointer merely observes. Null is returned, with a test failure, if
    // the type is not a T.
    template <class T>
    T* Attach(TNode* owner, const char* type) {
        auto* gfx = dynamic_cast<T*>(Types.CreateModifier(type));
        EXPECT_NE(gfx, nullptr) << type;
        if (!gfx) return nullptr;
        // The scene and the owner are set before the modifier joins the owner's list, so it is
        // already complete when the node starts to use it.
        gfx->SetScene(&Scene);
        gfx->AttachTo(owner);
        owner->AddModifier(std::unique_ptr<TNode_GFX>(gfx));
        Scene.SelectedModifier = gfx;
        return gfx;
    }

    // The pointer over world point (x, 0, z) with the given buttons.
    static TTerraPointer At(float x, float z, bool pressed, bool held, bool overGui = false) {
        TTerraPointer p;
        // The transform divides by w and yields -1 to 1 with y upward, while the pointer uses 0 to
        // 1 with y downward, hence the flip below. World (0, 4) gives s.y of about 0.4 and so Y of
        // about 0.3.
        const Vec3 s = Vec3TransformCoord({x, 0, z}, View() * Projection());
        p.X = (s.x + 1) / 2;
        p.Y = (1 - s.y) / 2;
        p.LeftPressed = pressed;
        p.LeftHeld = held;
        p.OverGui = overGui;
        p.View = View();
        p.Projection = Projection();
        return p;
    }
    // Inside the cell whose first corner is vertex (j, i).
    static TTerraPointer AtCell(int j, int i, bool pressed, bool held, bool overGui = false) {
        // Half a cell is added to get off the grid lines, where rounding could choose either
        // neighbour. Cell (2, 2) becomes x = -1.5, z = 1.5, to the right of and below its first
        // vertex at (-2, 2).
        return At(float(j) - 4 + 0.5f, 4 - float(i) - 0.5f, pressed, held, overGui);
    }
    // Posts a notification as if the widget had sent it. It carries no value, so a test sets the
    // widget's text, value or index first and calls OnPanelEvent afterwards to let the node react.
    void Event(const char* name, int32_t code) {
        Base_Widget* w = Gui.Find(name);
        ASSERT_NE(w, nullptr) << name;
        Gui.Notify(w, code);
    }
    // One GUI frame with the left button as given, the pointer at (x, y) of the view.
    void GuiFrame(bool leftDown, float x, float y) {
        // The position is in fractions of the view, the same units that At produces and that
        // widget rectangles use.
        TWindowEvent e;
        e.Type = leftDown ? WindowEventType::MouseDown : WindowEventType::MouseUp;
        e.Button = 0;
        // An event is sent only when the state changes, so repeated calls with the button down
        // read as one press that is then held, not as a series of presses.
        if (leftDown != Input.MouseButton(0)) Input.HandleEvent(e);
        // Input is read before the GUI updates, so that Gui.Update works with this frame's button
        // and not the previous one's.
        Input.ReadKeyboard();
        Input.ReadMouse();
        Gui.Update(x, y, true);
    }

    // Types a name into the open data-file dialog and presses its OK button with the mouse.
    void ChooseInDialog(const char* name) {
        // The name has to be in the field before OK is pressed, since the press is what makes the
        // dialog read it.
        Gui.SetText("IDD_DFW_NAME", name);
        Base_Widget* ok = Gui.Find("IDD_DFW_OK");
        ASSERT_NE(ok, nullptr);
        const TGuiRect r = ok->GetAbsoluteRect();
        // A click takes two frames, down and then up at the same spot in the centre of the button.
        GuiFrame(true, r.x + r.width / 2, r.y + r.height / 2);
        GuiFrame(false, r.x + r.width / 2, r.y + r.height / 2);
        Now += 1000;  // the next press is not the second of a double click
    }

    // The time that SetClockSource hands out, in milliseconds. It stands still unless a test moves
    // it.
    uint32_t Now = 100000;
    CInput Input;
    GuiManager Gui;
};

// ---- strokes -------------------------------------------------------------------------------------

TEST_F(TerrainEditing, AStrokeChangesTheGroundAsItsModeSays) {
    // One edit mode with its expected outcome. The pointer path is the same for all three modes,
    // so the differences in the result come from the mode alone.
    struct Case {
        int mode;
        float centre;         // height change at the first pick's vertex
        bool followsPointer;  // the stroke reaches the second pick
    };
    const float step = TNode_Terra::kRaiseRate * 0.1f;  // one update of 0.1 s at weight 1
    // Raising and lowering keep the brush where the stroke began: both updates with the button
    // held act on (2, 2), giving 2 * step although the pointer has left by the second. Painting
    // moves with the pointer and leaves heights alone.
    for (const Case c : {Case{TNode_Terra::EditRaise, 2 * step, false}, Case{TNode_Terra::EditLower, -2 * step, false},
                         Case{TNode_Terra::EditPaint, 0, true}}) {
        SCOPED_TRACE(c.mode);
        // A fresh terrain per case, so heights and materials from the previous mode cannot leak
        // into this one.
        TNode_Terra* t = Load();
        ASSERT_NE(t, nullptr);
        t->SetBrush(1);  // 3 x 3: 1.0 at the centre, 0.7 at the sides
        t->CurrentMaterial = 2;
        t->ToggleEditMode(c.mode);
        EXPECT_TRUE(t->TypeFlag);
        // Hovering shows the brush and edits nothing.
        t->EditAt(AtCell(2, 2, false, false));
        // Hovering fills the brush cells, which makes the following checks meaningful: cells are
        // present, yet an update must not apply them without the button.
        EXPECT_EQ(t->BrushCells.size(), 9u);
        Scene.Update(0.1f);
        EXPECT_EQ(t->Grid.At(2, 2).y, 0.0f);
        // The scene text holds no vertex data, so every vertex starts with material 1 at height 0.
        EXPECT_EQ(t->Grid.At(2, 2).MaterialIndex, 1);
        // Press at (2, 2), drag to (6, 6), release there.
        t->EditAt(AtCell(2, 2, true, true));
        EXPECT_TRUE(t->MouseHeld);
        Scene.Update(0.1f);
        t->EditAt(AtCell(6, 6, false, true));
        Scene.Update(0.1f);
        t->EditAt(AtCell(6, 6, false, false));
        // The release comes before the third update, so that update must add nothing; otherwise
        // the centre would show three steps instead of two.
        EXPECT_FALSE(t->MouseHeld);
        Scene.Update(0.1f);

        EXPECT_NEAR(t->Grid.At(2, 2).y, c.centre, 1e-5);
        // Vertex (3, 2) is a side neighbour of the centre, so it gets 0.7 of the change.
        EXPECT_NEAR(t->Grid.At(3, 2).y, c.centre * 0.7f, 1e-5);
        // The first brush covers columns and rows 1 to 3 and the second 5 to 7, which leaves 4
        // between them.
        EXPECT_EQ(t->Grid.At(4, 4).y, 0.0f) << "outside both brushes";
        const int painted = c.mode == TNode_Terra::EditPaint ? 2 : 1;
        EXPECT_EQ(t->Grid.At(2, 2).MaterialIndex, painted);
        // A corner of the 3 x 3 takes the new material completely, because an index cannot be
        // blended by the brush weight as a height can.
        EXPECT_EQ(t->Grid.At(1, 3).MaterialIndex, painted);
        EXPECT_EQ(t->Grid.At(6, 6).MaterialIndex, c.followsPointer ? 2 : 1);
        EXPECT_EQ(t->Grid.At(6, 6).y, 0.0f);
        EXPECT_EQ(t->Grid.At(4, 4).MaterialIndex, 1);
        // Pressing the active mode again turns brushing off.
        t->ToggleEditMode(c.mode);
        // Leaving the mode also has to empty the brush cells, as they would otherwise remain as
        // the target of a later stroke.
        EXPECT_EQ(t->Mode, TNode_Terra::EditNone);
        EXPECT_FALSE(t->TypeFlag);
        EXPECT_TRUE(t->BrushCells.empty());
    }
}

TEST_F(TerrainEditing, NoStrokeStartsOverAPanelOrWithoutABrushMode) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    // The press is over the ground with the button down, so the missing mode is the one thing that
    // stops it.
    t->EditAt(AtCell(4, 4, true, true));
    EXPECT_FALSE(t->MouseHeld);
    t->ToggleEditMode(TNode_Terra::EditRaise);
    // Now the mode is set and the pointer is the same, but it counts as being over the GUI.
    t->EditAt(AtCell(4, 4, true, true, true));
    EXPECT_FALSE(t->MouseHeld);
    Scene.Update(0.5f);
    EXPECT_EQ(t->Grid.At(4, 4).y, 0.0f);
    // A stroke in progress ends when the terrain is left (deselected) or the scene starts.
    t->EditAt(AtCell(4, 4, true, true));
    // This stroke has to be running, or the check that hiding the panel ends it would prove
    // nothing.
    ASSERT_TRUE(t->MouseHeld);
    t->ShowPanel(false);
    EXPECT_FALSE(t->MouseHeld);
    EXPECT_EQ(t->Mode, TNode_Terra::EditNone);
    // The height is taken after the panel has been hidden, so the comparison below isolates what
    // the later update does.
    const float h = t->Grid.At(4, 4).y;
    Scene.Update(0.5f);
    EXPECT_EQ(t->Grid.At(4, 4).y, h);
}

// Through OnViewportClick, as the editor calls it: the GUI's button machine, the device's
// viewport and transforms; the scene file then holds the stroke.
TEST_F(TerrainEditing, AStrokeByTheEditorsPointerIsWhatTheSceneFileSaves) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    // The smallest brush touches a single vertex, which is why (4, 5) next to it must stay at 0.
    t->SetBrush(0);
    t->ToggleEditMode(TNode_Terra::EditRaise);
    // Just the position of this pointer is used; the button flags come from the GUI in this test.
    const TTerraPointer p = AtCell(3, 5, false, false);
    // OnViewportClick takes pixels and not fractions. Cell (3, 5) has its centre at (-0.5, -1.5),
    // which lands near pixel (304, 367).
    const int px = int(p.X * float(Width)), py = int(p.Y * float(Height));
    // Three frames with the button down and one with it up. The last frame ends the stroke before
    // its update runs, so three updates of 0.2 s count.
    for (bool down : {true, true, true, false}) {
        // The order within a frame matters: the GUI first learns the button state, the terrain
        // then reads it in OnViewportClick, and the scene update applies the stroke.
        GuiFrame(down, p.X, p.Y);
        t->OnViewportClick(px, py);
        Scene.Update(0.2f);
    }
    EXPECT_FALSE(t->MouseHeld);
    const float raised = t->Grid.At(3, 5).y;
    EXPECT_NEAR(raised, 3 * 0.2f * TNode_Terra::kRaiseRate, 1e-4);
    EXPECT_EQ(t->Grid.At(4, 5).y, 0.0f);

    const std::string saved = Scene.SaveSceneText();
    // Clearing destroys the terrain behind t, so the height was copied into raised beforehand and
    // the node is looked up again by name.
    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(saved.data(), saved.size()), 0);
    auto* back = dynamic_cast<TNode_Terra*>(Scene.FindNode("Ground"));
    ASSERT_NE(back, nullptr);
    EXPECT_NEAR(back->Grid.At(3, 5).y, raised, 1e-5);
}

// ---- the terrain panel ---------------------------------------------------------------------------

TEST_F(TerrainEditing, PanelEventsChangeTheTerrain) {
    // A panel action in three parts: setup puts a value into a widget, code is the notification
    // sent for it, and check looks at the terrain afterwards.
    struct Case {
        const char* name;
        std::function<void()> setup;
        int32_t code;
        std::function<void(TNode_Terra&)> check;
    };
    // List positions count from 0 but material 0 is the base, which the list leaves out, so index
    // 1 stands for material 2. The fog sliders run in percent, so 25 becomes 0.25.
    const Case cases[] = {
        {"IDTR_Up", [] {}, GUI_EV_LEFT_UP,
         [](TNode_Terra& t) {
             EXPECT_EQ(t.Mode, TNode_Terra::EditRaise);
             EXPECT_TRUE(t.TypeFlag);
         }},
        {"IDTR_Paint", [] {}, GUI_EV_LEFT_UP, [](TNode_Terra& t) { EXPECT_EQ(t.Mode, TNode_Terra::EditPaint); }},
        {"IDTR_BrushSz", [this] { Gui.SetSelectedIndex("IDTR_BrushSz", 2); }, GUI_EV_COMBO,
         [](TNode_Terra& t) { EXPECT_EQ(t.CurrentBrush, 2); }},
        {"IDTR_TexList", [this] { Gui.SetSelectedIndex("IDTR_TexList", 1); }, GUI_EV_SELECTION,
         [](TNode_Terra& t) { EXPECT_EQ(t.CurrentMaterial, 2); }},
        {"IDTR_Del", [] {}, GUI_EV_LEFT_UP,
         [](TNode_Terra& t) {
             // The count includes the base: 3 before and 2 after. Material 1 was current and is
             // the one deleted, so "b.png" moves down into slot 1.
             EXPECT_EQ(t.MaterialCount(), 2);
             EXPECT_STREQ(t.Materials[1].FileName, "b.png");
         }},
        {"IDTR_FGG", [this] { Gui.SetValue("IDTR_FGG", 25); }, GUI_EV_VALUE,
         [](TNode_Terra& t) { EXPECT_FLOAT_EQ(t.FogG, 0.25f); }},
        {"IDTR_fgEnable", [] {}, GUI_EV_LEFT_UP, [](TNode_Terra& t) { EXPECT_FALSE(t.IsFogged); }},
        {"IDTR_fgDist", [this] { Gui.SetText("IDTR_fgDist", "123.5"); }, GUI_EV_ENTER,
         [](TNode_Terra& t) { EXPECT_FLOAT_EQ(t.FogDistance, 123.5f); }},
        {"IDTR_fgDist", [this] { Gui.SetText("IDTR_fgDist", "12x"); }, GUI_EV_ENTER,
         [this](TNode_Terra& t) {
             // "12x" starts with a number but does not parse as a whole, so the distance the
             // terrain had before is kept.
             EXPECT_FLOAT_EQ(t.FogDistance, 300.0f);
             EXPECT_STREQ(Gui.GetText("IDTR_fgDist"), "300.000") << "the kept value is shown again";
         }},
        {"IDTR_ReBuild",
         [this] {
             // The four fields are filled in before one press of the button. ClX and ClZ become
             // vertex counts, SzX and SzZ world sizes.
             Gui.SetText("IDNE_ClX", "10");
             Gui.SetText("IDNE_ClZ", "30");
             Gui.SetText("IDNE_SzX", "50");
             Gui.SetText("IDNE_SzZ", "60.5");
         },
         GUI_EV_LEFT_UP,
         [](TNode_Terra& t) {
             EXPECT_EQ(t.Grid.NumX, 10);
             EXPECT_EQ(t.Grid.NumZ, 30);
             EXPECT_FLOAT_EQ(t.Grid.SizeZ, 60.5f);
         }},
        // A zero, a half-typed or an out-of-range field resizes nothing.
        {"IDTR_ReBuild", [this] { Gui.SetText("IDNE_ClX", "0"); }, GUI_EV_LEFT_UP,
         [](TNode_Terra& t) { EXPECT_EQ(t.Grid.NumX, 9); }},
        {"IDTR_ReBuild", [this] { Gui.SetText("IDNE_SzX", "-"); }, GUI_EV_LEFT_UP,
         [](TNode_Terra& t) { EXPECT_FLOAT_EQ(t.Grid.SizeX, 8.0f); }},
        {"IDTR_ReBuild", [this] { Gui.SetText("IDNE_ClZ", "5000"); }, GUI_EV_LEFT_UP,
         [this](TNode_Terra& t) {
             // A refused count leaves the grid alone, and the field goes back to the real value so
             // that the panel does not show a size the terrain lacks.
             EXPECT_EQ(t.Grid.NumZ, 9);
             EXPECT_STREQ(Gui.GetText("IDNE_ClZ"), "9");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNode_Terra* t = Load();
        ASSERT_NE(t, nullptr);
        // Showing the panel copies the terrain into its fields. The resize cases that change one
        // field depend on this: the other three then hold valid values, so the bad one is the sole
        // reason for refusal.
        t->ShowPanel(true);
        EXPECT_STREQ(Gui.GetText("IDNE_ClX"), "9");
        EXPECT_STREQ(Gui.GetText("IDNE_SzX"), "8.00");
        EXPECT_EQ(Gui.GetItemCount("IDTR_TexList"), 2);
        c.setup();
        Event(c.name, c.code);
        // OnPanelEvent handles the notification just posted, and ApplyPanel then does the regular
        // synchronising of the panel. Running both shows that the second does not undo the first.
        t->OnPanelEvent();
        t->ApplyPanel();
        c.check(*t);
    }
}

TEST_F(TerrainEditing, ThePanelShowsTheTerrain) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    t->FogR = 0.5f, t->FogG = 0.25f, t->FogB = 1;
    // The mode is chosen before the panel is shown, so the buttons must take their state from the
    // terrain and not from a click.
    t->ToggleEditMode(TNode_Terra::EditLower);
    t->ShowPanel(true);
    EXPECT_STREQ(Gui.GetText("IDTR_Load"), "a.png");
    // Material 1 is current after loading, and it is the first entry because the base is not
    // listed.
    EXPECT_EQ(Gui.GetSelectedIndex("IDTR_TexList"), 0);
    EXPECT_EQ(Gui.GetItemCount("IDTR_BrushSz"), 4);
    EXPECT_EQ(Gui.GetValue("IDTR_Up"), 0);
    EXPECT_EQ(Gui.GetValue("IDTR_Dn"), 1);
    EXPECT_EQ(Gui.GetValue("IDTR_FGG"), 25);
    // The colour is packed as alpha, red, green, blue: 0.5 rounds to 0x80, 0.25 to 0x40 and 1
    // gives 0xFF, with full alpha in front.
    EXPECT_EQ(Gui.GetColor("IDTR_FGCLR"), 0xFF8040FFu);
    // The colour picker writes the channels; the sliders follow on the next frame.
    t->FogG = 0.75f;
    t->ApplyPanel();
    EXPECT_EQ(Gui.GetValue("IDTR_FGG"), 75);
    // The same index is deleted twice because "b.png" moves into slot 1 after the first call. The
    // base alone remains, and the texts below are those of a terrain without user materials.
    t->DeleteMaterial(1);
    t->DeleteMaterial(1);
    t->FillPanel();
    EXPECT_STREQ(Gui.GetText("IDTR_Load"), "Not Loaded");
    EXPECT_STREQ(Gui.GetText("IDTR_Tex"), "none");
}

TEST_F(TerrainEditing, TexturesComeFromTheDataFileDialogAndStayInTheirFolder) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    t->ShowPanel(true);
    // Pressing the button just opens the dialog; the material is added once a file has been
    // chosen.
    Event("IDTR_Add", GUI_EV_LEFT_UP);
    t->OnPanelEvent();
    // Asserted because the following clicks would go to no dialog if it were not open.
    ASSERT_EQ(Gui.GetModal(), GuiManager::kFileModal);
    EXPECT_STREQ(Gui.GetText("IDD_DFW_FOLDER"), TNode_Terra::kMaterialFolder);
    ChooseInDialog("grass.jpg");
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    // The base, the two loaded materials and the new one make four, so the new one is index 3, and
    // it becomes current.
    ASSERT_EQ(t->MaterialCount(), 4);
    EXPECT_STREQ(t->Materials[3].FileName, "grass.jpg");
    EXPECT_EQ(t->CurrentMaterial, 3);
    EXPECT_STREQ(Gui.GetText("IDTR_Load"), "grass.jpg");
    // A file of another folder, reached by going up, is not taken as a terrain texture.
    Gui.Update(0, 0, true);
    Event("IDTR_Load", GUI_EV_LEFT_UP);
    t->OnPanelEvent();
    ASSERT_EQ(Gui.GetModal(), GuiManager::kFileModal);
    // The first two entries move the dialog up and into a sibling folder, and the third chooses a
    // file there.
    ChooseInDialog("../");
    ChooseInDialog("Decals");
    ChooseInDialog("scorch.png");
    // The dialog closes as it does after a good choice, so the unchanged file name on the next
    // line is what proves the refusal.
    EXPECT_EQ(Gui.GetModal(), GuiManager::kNoModal);
    EXPECT_STREQ(t->Materials[3].FileName, "grass.jpg");
}

// ---- grass -----------------------------------------------------------------------------------------

TEST_F(TerrainEditing, GrassIsPaintedWhereThePointerPresses) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    auto* g = Attach<TNode_GFX_TerraGrass>(t, "Grass");
    ASSERT_NE(g, nullptr);
    // Painting needs at least one type, since the clump counts are stored per type.
    g->AddType("blades.png");
    g->ShowPanel(true);
    Event("IDTG_ED", GUI_EV_LEFT_UP);
    g->OnPanelEvent();
    ASSERT_TRUE(g->Editing);
    EXPECT_TRUE(g->Running) << "clicks belong to the grass while painting";
    // The slider gets its value before the event, because the handler reads the brush strength
    // from the widget.
    Gui.SetValue("IDTG_Brush", 7);
    Event("IDTG_Brush", GUI_EV_VALUE);
    g->OnPanelEvent();
    ASSERT_EQ(g->BrushValue, 7);

    // Intensities are stored row by row, column + row * NumX. With 9 columns, vertex (3, 5) is
    // entry 48.
    const size_t at = 3 + 5 * 9;
    g->PaintAt(AtCell(3, 5, false, false));  // hovering marks the vertex only
    EXPECT_EQ(g->PickedCol, 3);
    EXPECT_EQ(g->Types[0].Intensity[at], 0);
    // The last argument places the pointer over a panel, so a press that would otherwise paint
    // must be ignored.
    g->PaintAt(AtCell(3, 5, true, true, true));  // over a panel
    EXPECT_EQ(g->Types[0].Intensity[at], 0);
    g->PaintAt(AtCell(3, 5, true, true));
    EXPECT_EQ(g->Types[0].Intensity[at], 7);
    // A clump is built from 4 triangles, so an intensity of 7 gives 28.
    EXPECT_EQ(g->Types[0].Triangles, 7 * 4);
    // Painting 0 takes the clumps away again.
    g->BrushValue = 0;
    g->PaintAt(AtCell(3, 5, true, true));
    EXPECT_EQ(g->Types[0].Intensity[at], 0);
    // The triangle count is checked as well as the intensity, to show that the geometry was
    // rebuilt and not just the number cleared.
    EXPECT_EQ(g->Types[0].Triangles, 0);

    // The saved scene keeps a painted vertex.
    g->BrushValue = 3;
    g->PaintAt(AtCell(1, 1, true, true));
    const std::string saved = Scene.SaveSceneText();
    // t and g are gone after this, so the grass is reached again through the reloaded node's
    // modifier list.
    Scene.Clear();
    ASSERT_EQ(Scene.LoadSceneText(saved.data(), saved.size()), 0);
    TNode* back = Scene.FindNode("Ground");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->Modifiers.size(), 1u);
    auto* backGrass = dynamic_cast<TNode_GFX_TerraGrass*>(back->Modifiers[0].get());
    ASSERT_NE(backGrass, nullptr);
    // Column 1 of row 1 is entry 10, computed with the reloaded grid's 9 columns.
    EXPECT_EQ(backGrass->Types[0].Intensity[1 + 1 * 9], 3);
}

TEST_F(TerrainEditing, GrassPanelFieldsApplyOnlyWhatParses) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    auto* g = Attach<TNode_GFX_TerraGrass>(t, "Grass");
    ASSERT_NE(g, nullptr);
    g->AddType("blades.png");
    // The type added last becomes the current one, so the field edits below go to Types[1].
    g->AddType("tall.png");
    g->ShowPanel(true);
    EXPECT_EQ(Gui.GetItemCount("IDTG_TexList"), 2);
    EXPECT_STREQ(Gui.GetText("IDTG_MaxWd"), "1.00");
    Gui.SetText("IDTG_MaxHgt", "2.5");
    Event("IDTG_MaxHgt", GUI_EV_ENTER);
    g->OnPanelEvent();
    EXPECT_FLOAT_EQ(g->Types[1].MaxHgt, 2.5f);
    // The other type keeps its default height, which shows that an edit reaches the current type
    // alone.
    EXPECT_FLOAT_EQ(g->Types[0].MaxHgt, 1.5f);
    // An exponent without digits is not a number, so the old width is kept and written back into
    // the field.
    Gui.SetText("IDTG_MinWd", "1e");
    Event("IDTG_MinWd", GUI_EV_ENTER);
    g->OnPanelEvent();
    EXPECT_FLOAT_EQ(g->Types[1].MinWd, 1.0f);
    EXPECT_STREQ(Gui.GetText("IDTG_MinWd"), "1.00");
    Gui.SetSelectedIndex("IDTG_TexList", 0);
    Event("IDTG_TexList", GUI_EV_SELECTION);
    // Selecting a type also refills the fields, which is why the height shown returns to the 1.50
    // of type 0.
    g->OnPanelEvent();
    EXPECT_EQ(g->CurrentType, 0);
    EXPECT_STREQ(Gui.GetText("IDTG_MaxHgt"), "1.50");
    Event("IDTG_Del", GUI_EV_LEFT_UP);
    g->OnPanelEvent();
    ASSERT_EQ(g->Types.size(), 1u);
    // Type 0 was deleted and the one behind it moved to the front.
    EXPECT_STREQ(g->Types[0].TexName, "tall.png");
}

// ---- decals ----------------------------------------------------------------------------------------

TEST_F(TerrainEditing, DecalPanelAddsCopiesAndDeletes) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    auto* d = Attach<TNode_GFX_TerraDecal>(t, "Decals");
    ASSERT_NE(d, nullptr);
    d->ShowPanel(true);
    EXPECT_TRUE(Gui.IsVisible("IDD_TerraDecals"));
    // "none" stands for no decal at all; after the addition below, "Not Loaded" stands for a decal
    // without a texture.
    EXPECT_STREQ(Gui.GetText("IDTDC_Tex"), "none");
    Event("IDTDC_Add", GUI_EV_LEFT_UP);
    d->OnPanelEvent();
    ASSERT_EQ(d->Decals.size(), 1u);
    EXPECT_EQ(d->SelectedDecal, 0);
    EXPECT_TRUE(d->Editing);
    EXPECT_STREQ(Gui.GetText("IDTDC_Tex"), "Not Loaded");
    // The manipulator went to it, half a unit above the ground.
    EXPECT_TRUE(Scene.Manipulator.Enabled);
    EXPECT_NEAR(Scene.Manipulator.Position.y, 0.5f, 1e-5);
    Gui.SetValue("IDTDC_Alpha", 40);
    Event("IDTDC_Alpha", GUI_EV_VALUE);
    d->OnPanelEvent();
    // The slider is in percent and the decal stores a fraction, so 40 becomes 0.4.
    EXPECT_FLOAT_EQ(d->Decals[0].alpha, 0.4f);
    // Moved off the default position so that the copy can be told from a newly added decal.
    d->Decals[0].x = 2;
    Event("IDTDC_Copy", GUI_EV_LEFT_UP);
    d->OnPanelEvent();
    ASSERT_EQ(d->Decals.size(), 2u);
    // The copy is appended and becomes the selected one, so further edits do not touch the
    // original.
    EXPECT_EQ(d->SelectedDecal, 1);
    EXPECT_FLOAT_EQ(d->Decals[1].x, 2.0f);
    EXPECT_EQ(Gui.GetItemCount("IDTDC_TexList"), 2);
    Gui.SetSelectedIndex("IDTDC_TexList", 0);
    Event("IDTDC_TexList", GUI_EV_SELECTION);
    d->OnPanelEvent();
    EXPECT_EQ(d->SelectedDecal, 0);
    Event("IDTDC_Del", GUI_EV_LEFT_UP);
    d->OnPanelEvent();
    ASSERT_EQ(d->Decals.size(), 1u);
    // One decal is left, but deletion selects nothing instead of passing the selection on to it.
    EXPECT_EQ(d->SelectedDecal, -1);
    EXPECT_FALSE(Scene.Manipulator.Enabled) << "no decal, no handles";
    d->ShowPanel(false);
    EXPECT_FALSE(Gui.IsVisible("IDD_TerraDecals"));
}

TEST_F(TerrainEditing, DecalsArePickedUnderTheHeldButton) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    auto* d = Attach<TNode_GFX_TerraDecal>(t, "Decals");
    ASSERT_NE(d, nullptr);
    // Both decals start out alike, so they are moved to opposite corners to keep their rectangles
    // apart.
    d->AddDecal();
    d->AddDecal();
    d->Decals[0].x = -2, d->Decals[0].z = 2;
    d->Decals[1].x = 2, d->Decals[1].z = -2;
    d->SetEditing(true);
    d->PickAt(At(-2, 2, true, true));
    EXPECT_EQ(d->SelectedDecal, 0);
    EXPECT_NEAR(Scene.Manipulator.Position.x, -2, 1e-4);
    d->PickAt(At(2, -2, false, false));  // no button: nothing changes
    EXPECT_EQ(d->SelectedDecal, 0);
    // The button is held here without a fresh press, and that is enough to move the selection.
    d->PickAt(At(2, -2, false, true));
    EXPECT_EQ(d->SelectedDecal, 1);
    d->PickAt(At(0, 3.5f, false, true));  // a click on no decal
    EXPECT_EQ(d->SelectedDecal, -1);
    // The selection is set directly so that the next call has something to lose: decal 0 lies
    // under that pointer, and only the panel flag keeps it from being picked.
    d->SelectedDecal = 1;
    d->PickAt(At(-2, 2, true, true, true));  // over a panel
    EXPECT_EQ(d->SelectedDecal, 1);
}

TEST_F(TerrainEditing, TheManipulatorPlacesTheSelectedDecal) {
    TNode_Terra* t = Load();
    ASSERT_NE(t, nullptr);
    auto* d = Attach<TNode_GFX_TerraDecal>(t, "Decals");
    ASSERT_NE(d, nullptr);
    // AddDecal returns the index of the new decal, which Select takes.
    d->Select(d->AddDecal());
    d->Decals[0].dx = 2, d->Decals[0].dz = 1, d->Decals[0].angle = 30;
    // The size and angle changed after Select had already gone to the manipulator, so they are
    // pushed again before anything is read back.
    d->PushToManipulator();
    TManipulator& m = Scene.Manipulator;
    // Pulling what was pushed changes nothing (a selection alone must not square a decal).
    d->PullFromManipulator();
    // The manipulator's scale is uniform and the decal is 2 x 1. Taking the scale for both sides
    // would turn dz into 2.
    EXPECT_FLOAT_EQ(d->Decals[0].dz, 1.0f);
    EXPECT_NEAR(d->Decals[0].angle, 30, 1e-3);
    // Beyond the terrain's edge the centre stays on the edge.
    m.Position = {25, 3, -1};
    d->PullFromManipulator();
    // The terrain spans -4 to 4, so x = 25 is clamped to 4 while z = -1 is within range and passes
    // unchanged.
    EXPECT_FLOAT_EQ(d->Decals[0].x, 4.0f);
    EXPECT_NEAR(d->Decals[0].z, -1, 1e-5);
    // Turned to 135 degrees and scaled to 3: the proportions stay.
    m.Rotation = MatrixRotationY(-DegToRad(135));
    // The scale sets dx, and dz follows in the old ratio: 2 x 1 becomes 3 x 1.5.
    m.ScaleXYZ = {3, 3, 3};
    d->PullFromManipulator();
    // The rotation above is negated because a decal's angle runs from +x towards +z, while a
    // positive rotation about y turns +x towards -z.
    EXPECT_NEAR(d->Decals[0].angle, 135, 1e-3);
    EXPECT_FLOAT_EQ(d->Decals[0].dx, 3.0f);
    EXPECT_FLOAT_EQ(d->Decals[0].dz, 1.5f);
}

}  // namespace
