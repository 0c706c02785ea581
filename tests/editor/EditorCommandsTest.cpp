// The scene editor's commands on a scene without a window: naming, copying, modifiers,
// folders, scene files and undo/redo of each.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/Engine.h"
#include "editor/CEditorCommands.h"
#include "scene/TNode.h"
#include "scene/TNode_Desc.h"
#include "platform/Text.h"
#include "scene/TScene.h"

namespace fs = std::filesystem;

namespace {

// Gives each test an empty scene and its commands, with a temporary folder as the root of the data
// tree.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        Root = fs::temp_directory_path() / ("tavik_editor_" + std::to_string(::getpid()));
        // Sub exists from the start, so saving to Sub/One.xml does not depend on folders being
        // created.
        fs::create_directories(Root / "Data" / "Scenes" / "Sub");
        Cmd.Root = Root.string();
    }
    void TearDown() override {
        Scene.Clear();
        std::error_code ec;
        fs::remove_all(Root, ec);
    }
    // Lists controllers before objects, each in scene order, so expected lists must follow that
    // order.
    std::vector<std::string> Names() const {
        std::vector<std::string> out;
        for (const auto* list : {&Scene.Controllers, &Scene.Objects})
            for (const auto& n : *list) out.push_back(n->Name);
        return out;
    }

    fs::path Root;
    TScene Scene{Engine().Types};
    // Declared after Scene because it keeps working on it. Cmd is therefore destroyed first.
    CEditorCommands Cmd{Scene};
};

TEST_F(Commands, CreatedNodesAreNamedByTypeAndCountUniqueAcrossBothLists) {
    Cmd.CreateNode("Model", {});
    Cmd.CreateNode("Model", {});
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model_0", "Model_1"}));
    // A controller holding the next name keeps an object from taking it too.
    TNode* c = Cmd.CreateNode("SaverController", {});
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(Cmd.Rename(c, "Model_2"));
    // Two models exist, so the count suggests Model_2. The renamed controller has it, and the
    // search moves on to Model_3.
    EXPECT_STREQ(Cmd.CreateNode("Model", {1, 2, 3})->Name, "Model_3");
    // A new node goes to the end of its list and becomes the selection, which the other tests use
    // without selecting it again.
    EXPECT_EQ(Scene.Selected, Scene.Objects.back().get());
    EXPECT_FLOAT_EQ(Scene.Selected->Position.z, 3.0f);
    EXPECT_EQ(Cmd.CreateNode("NoSuchType", {}), nullptr);
}

TEST_F(Commands, RenameRefusesTakenEmptyAndOverlongNames) {
    TNode* a = Cmd.CreateNode("Model", {});
    Cmd.CreateNode("SaverController", {});
    const std::string tooLong(300, 'x');
    // Names are compared without regard to case and across both lists, so an object cannot take a
    // controller's name in capitals.
    for (const char* bad : {"SAVERCONTROLLER_0", "", tooLong.c_str()}) EXPECT_FALSE(Cmd.Rename(a, bad)) << bad;
    EXPECT_STREQ(a->Name, "Model_0");
    EXPECT_TRUE(Cmd.Rename(a, "MODEL_0"));  // its own name in another case is its own
}

TEST_F(Commands, CopyTakesTheModifiersAndRefusesControllers) {
    Cmd.CreateNode("Model", {});
    ASSERT_NE(Cmd.AddModifier("Attach"), nullptr);
    // Selects the object with no modifier, so the copy is made of the node itself.
    Cmd.Select(Scene.Objects[0].get(), nullptr);
    TNode* copy = Cmd.CopySelected();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->Name, "Model_1");
    ASSERT_EQ(copy->Modifiers.size(), 1u);
    // The copied modifier must belong to the copy. If it still pointed at the original, it would
    // act on the wrong node.
    EXPECT_EQ(copy->Modifiers[0]->Owner, copy);
    EXPECT_STREQ(copy->Modifiers[0]->GetDesc()->GetTypeName(), "Attach");
    Cmd.CreateNode("SaverController", {});
    // The controller just created is now the selection, and the refusal must add nothing to the
    // list.
    EXPECT_EQ(Cmd.CopySelected(), nullptr);
    EXPECT_EQ(Scene.Controllers.size(), 1u);
}

TEST_F(Commands, ModifiersAreAddedOncePerTypeAndOnlyWhereTheyFit) {
    Cmd.CreateNode("Model", {});
    EXPECT_NE(Cmd.AddModifier("Attach"), nullptr);
    Cmd.Select(Scene.Objects[0].get(), nullptr);
    // A second modifier of the same type is refused, as is one that does not fit the node. The
    // count below confirms that neither was attached.
    EXPECT_EQ(Cmd.AddModifier("Attach"), nullptr);
    EXPECT_EQ(Cmd.AddModifier("PtL Flare"), nullptr);  // point lights only
    EXPECT_EQ(Scene.Objects[0]->Modifiers.size(), 1u);
    Cmd.Select(Scene.Objects[0].get(), Scene.Objects[0]->Modifiers[0].get());
    EXPECT_TRUE(Cmd.RemoveSelectedModifier());
    EXPECT_TRUE(Scene.Objects[0]->Modifiers.empty());
    EXPECT_EQ(Scene.SelectedModifier, nullptr);
    // Removing a modifier clears only that part of the selection and leaves its node selected.
    EXPECT_EQ(Scene.Selected, Scene.Objects[0].get());
}

TEST_F(Commands, EveryKindOfEditIsUndoneAndRedoneAsOneStep) {
    struct Edit {
        const char* What;
        std::function<void()> Do;
    };
    // The edits build on each other, each working on the selection the one before it left. The
    // move changes the node directly and not through Cmd, so only Checkpoint can notice it.
    const std::vector<Edit> edits = {
        {"create", [&] { Cmd.CreateNode("Model", {}); }},
        {"copy", [&] { Cmd.CopySelected(); }},
        {"rename", [&] { Cmd.Rename(Scene.Selected, "Renamed"); }},
        {"modifier", [&] { Cmd.AddModifier("Attach"); }},
        {"move", [&] { Scene.Selected->SetPosition(4, 5, 6); }},
        {"folder", [&] { Cmd.MoveToFolder(Scene.Selected, Cmd.NewFolder("").c_str()); }},
        {"delete", [&] { Cmd.DeleteSelected(); }},
    };
    // states[0] is the scene before any edit and states[i + 1] the scene after edit i, so seven
    // edits give eight texts.
    std::vector<std::string> states = {Scene.SaveSceneText()};
    for (const Edit& e : edits) {
        e.Do();
        // Checkpoint compares with the last recorded state and returns true when there is a new
        // step to undo.
        EXPECT_TRUE(Cmd.Checkpoint()) << e.What;
        states.push_back(Scene.SaveSceneText());
    }
    // The index is unsigned and drops before the body runs, so the body sees 6 down to 0. Undoing
    // edit i must bring back states[i].
    for (size_t i = edits.size(); i-- > 0;) {
        ASSERT_TRUE(Cmd.Undo()) << edits[i].What;
        EXPECT_EQ(Scene.SaveSceneText(), states[i]) << "undo " << edits[i].What;
    }
    EXPECT_FALSE(Cmd.Undo());
    for (size_t i = 0; i < edits.size(); i++) {
        ASSERT_TRUE(Cmd.Redo());
        EXPECT_EQ(Scene.SaveSceneText(), states[i + 1]) << "redo " << edits[i].What;
    }
    EXPECT_FALSE(Cmd.Redo());
}

TEST_F(Commands, UndoKeepsTheSelectionByNameAndANewEditEndsRedo) {
    Cmd.CreateNode("Model", {});
    Cmd.Checkpoint();
    Scene.Selected->SetPosition(9, 0, 0);
    Cmd.Checkpoint();
    ASSERT_TRUE(Cmd.Undo());
    ASSERT_NE(Scene.Selected, nullptr);
    EXPECT_STREQ(Scene.Selected->Name, "Model_0");
    // Undo goes back to the checkpoint after the creation, where x was still 0, and not to the
    // empty scene before it.
    EXPECT_FLOAT_EQ(Scene.Selected->Position.x, 0.0f);
    Cmd.CreateNode("Model", {});
    // No checkpoint follows the new node, yet Redo must already refuse. Otherwise it would replace
    // the scene and lose that node.
    EXPECT_FALSE(Cmd.Redo());
    EXPECT_EQ(Scene.Objects.size(), 2u);
}

TEST_F(Commands, DeletingAFolderDeletesTheNodesOfItsSubfoldersToo) {
    const std::string top = Cmd.NewFolder("");
    const std::string sub = Cmd.NewFolder(top.c_str());
    EXPECT_EQ(sub, top + "/folder1");
    Cmd.MoveToFolder(Cmd.CreateNode("Model", {}), top.c_str());
    Cmd.MoveToFolder(Cmd.CreateNode("Model", {}), sub.c_str());
    Cmd.CreateNode("Model", {});
    // A folder whose name only starts like the deleted one stays.
    Scene.Folders.push_back({});
    // Comparing paths by prefix alone would match this one too. Only the path itself or one that
    // goes on with a slash is inside the folder.
    CopyText(Scene.Folders.back().Path, (top + "x").c_str());
    // The result counts deleted nodes, not folders: Model_0 in the folder and Model_1 in its
    // subfolder.
    EXPECT_EQ(Cmd.DeleteFolder(top.c_str()), 2);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Model_2"}));
    ASSERT_EQ(Scene.Folders.size(), 1u);
    EXPECT_EQ(std::string(Scene.Folders[0].Path), top + "x");
}

TEST_F(Commands, FoldersNestedPastTheFieldAreRefusedNotCut) {
    std::string path;
    int made = 0;
    // Nests one folder in the last until NewFolder returns an empty string. The limit of 100 only
    // stops the loop if it never refuses.
    for (; made < 100; made++) {
        std::string next = Cmd.NewFolder(path.c_str());
        if (next.empty()) break;
        path = next;
    }
    EXPECT_LT(made, 100);
    // Strictly less, because the field also needs room for the closing zero.
    EXPECT_LT(path.size(), sizeof(TNode::TreePath));
    for (const TSceneFolder& f : Scene.Folders) EXPECT_EQ(std::string(f.Path).find("folder"), 0u);
    // Moving a node obeys the same limit: a path that is too long is refused, not shortened to
    // another folder's name.
    EXPECT_FALSE(Cmd.MoveToFolder(Cmd.CreateNode("Model", {}), (path + "/" + std::string(300, 'y')).c_str()));
}

TEST_F(Commands, ScenePathsStayInsideTheDataTree) {
    // A plain name is taken from Data/Scenes and one that starts with Data from the root, and
    // backslashes become slashes. Paths that leave the tree, other extensions and an empty name
    // are refused.
    struct Case {
        const char* Chosen;
        const char* Relative;  // null: refused
    };
    const Case cases[] = {
        {"My.xml", "Data/Scenes/My.xml"},
        {"Sub/My.xml", "Data/Scenes/Sub/My.xml"},
        {"Data/Other/A.xml", "Data/Other/A.xml"},
        {"Data\\Scenes\\B.xml", "Data/Scenes/B.xml"},
        {"../../../etc/x.xml", nullptr},
        {"/tmp/x.xml", nullptr},
        {"Data/../x.xml", nullptr},
        {"My.txt", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        std::string rel;
        const bool ok = Cmd.ResolveScenePath(c.Chosen, rel);
        EXPECT_EQ(ok, c.Relative != nullptr) << c.Chosen;
        if (ok && c.Relative) {
            EXPECT_EQ(rel, c.Relative) << c.Chosen;
        }
    }
    std::string rel;
    // An absolute path is accepted when it lies under Root, and comes back relative to it.
    EXPECT_TRUE(Cmd.ResolveScenePath((Root / "Data" / "Scenes" / "Abs.xml").string(), rel));
    EXPECT_EQ(rel, "Data/Scenes/Abs.xml");
}

TEST_F(Commands, SaveGoesBackWhereTheSceneCameFromAndClearsTheMark) {
    Cmd.CreateNode("Model", {});
    std::string error;
    ASSERT_TRUE(Cmd.SaveSceneAs("Sub/One.xml", error)) << error;
    EXPECT_FALSE(Cmd.IsDirty());
    // Empties the scene, so the node found later must have come from the file.
    Cmd.NewScene();
    ASSERT_TRUE(Cmd.LoadScene("Data/Scenes/Sub/One.xml", error)) << error;
    EXPECT_EQ(Cmd.DocumentName(), "One.xml");
    Cmd.CreateNode("Model", {});
    Cmd.Checkpoint();
    EXPECT_TRUE(Cmd.IsDirty());
    ASSERT_TRUE(Cmd.SaveScene(error)) << error;
    EXPECT_FALSE(Cmd.IsDirty());
    // A save that kept only the file name would have put One.xml here, beside the Sub folder.
    EXPECT_FALSE(fs::exists(Root / "Data" / "Scenes" / "One.xml"));
    TScene reread{Engine().Types};
    // This loader returns 0 for success. The two objects are the one from the file and the one
    // added after loading.
    ASSERT_EQ(reread.LoadScene((Root / "Data/Scenes/Sub/One.xml").string().c_str()), 0);
    EXPECT_EQ(reread.Objects.size(), 2u);
    reread.Clear();
}

TEST_F(Commands, FailuresAreReportedAndLeaveTheSceneAsItWas) {
    std::string error;
    EXPECT_FALSE(Cmd.SaveScene(error));  // no file yet
    EXPECT_FALSE(error.empty());
    Cmd.CreateNode("Model", {});
    Cmd.Checkpoint();
    const std::string before = Scene.SaveSceneText();
    // A folder where the file should be cannot be written over.
    fs::create_directories(Root / "Data" / "Scenes" / "Taken.xml");
    error.clear();
    EXPECT_FALSE(Cmd.SaveSceneAs("Taken.xml", error));
    EXPECT_FALSE(error.empty());
    // A failed save must keep the scene marked as changed and must not take on the new path, or a
    // later save would go to a place that never worked.
    EXPECT_TRUE(Cmd.IsDirty());
    EXPECT_EQ(Cmd.DocumentPath(), "");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // LoadScene reads it.
    std::ofstream(Root / "Data" / "Scenes" / "Bad.xml") << "<Scene><unclosed";
    error.clear();
    EXPECT_FALSE(Cmd.LoadScene("Bad.xml", error));
    EXPECT_FALSE(Cmd.LoadScene("../outside.xml", error));
    // Neither failed load may touch the scene, so its text is still the one taken before them.
    EXPECT_EQ(Scene.SaveSceneText(), before);
    EXPECT_EQ(Cmd.DocumentPath(), "");
}

}  // namespace
