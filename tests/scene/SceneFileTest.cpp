/*
 * Checks that scenes survive the way to XML text and back, and that damaged or unfamiliar input is
 * handled predictably. Most input is built by SceneWith and ProbeNode or taken from SaveSceneText,
 * then passed to the scene from memory; other tests go through files in a temporary folder.
 * Results are read from the scene's lists, the load report, the log file and the call record that
 * the probe types share. That record and the probe priority outlive a single test, so SetUp resets
 * both.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "ProbeTypes.h"
#include "TestFiles.h"
#include "TestTypes.h"
#include "platform/Log.h"
#include "platform/Text.h"

namespace {

using Calls = std::vector<std::string>;

// Binary mode keeps line endings as they are on disk, so the result can be compared byte for byte
// with SaveSceneText. A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Scene text around a body of nodes in SceneObjects.
std::string SceneWith(const std::string& objects, const std::string& controllers = "") {
    // There is no camera, counter or folder element here, so each load of this text also relies on
    // those being optional.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Scene>\n<SceneObjects>\n" + objects +
           "</SceneObjects>\n<SceneControllers>\n" + controllers + "</SceneControllers>\n</Scene>\n";
}

// Name and type go in unescaped, so callers must pass text that is valid inside an attribute.
// Modifiers in gfx land after Properties, as its siblings within the Node.
std::string ProbeNode(const char* name, const std::string& properties = "", const std::string& gfx = "",
                      const char* type = "Probe") {
    return std::string("<Node><Name val=\"") + name + "\"/><TreePath val=\"\"/><Type val=\"" + type +
           "\"/><Properties>" + properties + "</Properties>" + gfx + "</Node>\n";
}

class SceneFile : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterProbeTypes(Reg);
        RegisterTestTypes(Reg);
        ProbeCalls().clear();
        TNode_Probe::NextPriority = 1;
    }
    // Returns the loader's own result, which is 0 on success. The report may be left out.
    int Load(const std::string& text, TSceneLoadReport* report = nullptr) {
        return S.LoadSceneText(text.data(), text.size(), report);
    }

    // The registry is declared before the scene built on it, so it is constructed first and
    // destroyed last.
    TTypeRegistry Reg;
    TScene S{Reg};
    TempDir Dir;
};

TEST_F(SceneFile, AnEmptySceneSavesHeaderCameraFoldersAndTwoEmptySections) {
    // The five values are X, Y, Z, yaw and pitch. In the file they become xc, yc, zc, alpha and
    // betta, in that order.
    S.SceneCamera = {1, -2.5f, 12.5f, 90, -24};
    S.FolderCounter = 3;
    // The whole text is compared, so this fixes the format: two spaces per level, six decimals,
    // and a line break between the opening and closing tag of a value element. Empty sections are
    // still written.
    EXPECT_EQ(S.SaveSceneText(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "  <Scene>\n"
              "    <NumofNodes val=\"0\">\n</NumofNodes>\n"
              "    <xc val=\"1.000000\">\n</xc>\n"
              "    <yc val=\"-2.500000\">\n</yc>\n"
              "    <zc val=\"12.500000\">\n</zc>\n"
              "    <alpha val=\"90.000000\">\n</alpha>\n"
              "    <betta val=\"-24.000000\">\n</betta>\n"
              "    <folder_index val=\"3\">\n</folder_index>\n"
              "    <sceneFolders>\n"
              "    </sceneFolders>\n"
              "    <SceneObjects>\n"
              "    </SceneObjects>\n"
              "    <SceneControllers>\n"
              "    </SceneControllers>\n"
              "  </Scene>\n");
    // Loading into a second scene shows that the values come from the text and not from what S
    // already holds.
    TScene other(Reg);
    std::string text = S.SaveSceneText();
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    EXPECT_EQ(other.NodeCount(), 0);
    EXPECT_FLOAT_EQ(other.SceneCamera.Z, 12.5f);
    EXPECT_FLOAT_EQ(other.SceneCamera.Yaw, 90);
    EXPECT_FLOAT_EQ(other.SceneCamera.Pitch, -24);
    EXPECT_EQ(other.FolderCounter, 3);
}

TEST_F(SceneFile, NodeLayoutWithTransformTablePropertiesAndModifiers) {
    TNode* lamp = S.CreateNode("Lamp");  // saves position and rotation, has a table
    lamp->SetName("Lamp \"1\" <&>");
    lamp->SetTreePath("Lights/Warm");
    lamp->SetPosition(1, 2, 3);
    // Switched off so that the saved text shows a 0 here beside the 1 of ShowOnStartUp.
    lamp->ActiveOnStartUp = false;
    TNode* probe = AddProbe(S, "Probe", "P");
    AddProbeGfx(S, probe);
    AddProbeGfx(S, probe);
    AddProbe(S, "ProbeController", "C");
    TSceneFolder folder;
    CopyText(folder.Path, "Lights/Warm");
    folder.State = 1;
    S.Folders.push_back(folder);

    std::string text = S.SaveSceneText();
    EXPECT_NE(text.find("    <NumofNodes val=\"5\">\n"), std::string::npos);  // 3 nodes, 2 modifiers
    EXPECT_NE(text.find("    <sceneFolders>\n      <Folder>\n        <path val=\"Lights/Warm\">\n</path>\n"
                        "        <state val=\"1\">\n</state>\n      </Folder>\n    </sceneFolders>\n"),
              std::string::npos);
    // One unbroken match proves order as well as content: name, tree path, type, then the
    // properties from the two start-up flags through the position to the matrix. Quotes, angle
    // brackets and the ampersand in the name must come out as entities.
    EXPECT_NE(text.find("      <Node>\n        <Name val=\"Lamp &quot;1&quot; &lt;&amp;&gt;\">\n</Name>\n"
                        "        <TreePath val=\"Lights/Warm\">\n</TreePath>\n"
                        "        <Type val=\"Lamp\">\n</Type>\n"
                        "        <Properties>\n"
                        "          <ActiveOnStartUp val=\"0\">\n</ActiveOnStartUp>\n"
                        "          <ShowOnStartUp val=\"1\">\n</ShowOnStartUp>\n"
                        "          <x val=\"1.000000\">\n</x>\n"
                        "          <y val=\"2.000000\">\n</y>\n"
                        "          <z val=\"3.000000\">\n</z>\n"
                        "          <Mat_Rotate>\n"
                        "            <m11 val=\"1.000000\">\n</m11>\n"),
              std::string::npos)
        << text;
    // The first table property follows directly after the matrix, so the type's own fields come
    // after the common ones.
    EXPECT_NE(text.find("          </Mat_Rotate>\n          <Blink val=\"0\">\n</Blink>\n"), std::string::npos);
    EXPECT_EQ(text.find("<sx"), std::string::npos);  // the lamp does not save its scale
    // Each modifier gets its own GFX element after the node's Properties. The probe modifier has
    // nothing to save, yet its Properties element is written all the same.
    EXPECT_NE(text.find("        </Properties>\n        <GFX>\n          <Type val=\"ProbeGfx\">\n</Type>\n"
                        "          <Properties>\n          </Properties>\n        </GFX>\n        <GFX>\n"),
              std::string::npos);
    EXPECT_NE(text.find("    <SceneControllers>\n      <Node>\n        <Name val=\"C\">\n"), std::string::npos);

    // Round trip: the same text again, names with markup characters intact.
    TScene other(Reg);
    ASSERT_EQ(other.LoadSceneText(text.data(), text.size()), 0);
    // Comparing the complete text covers each value the writer puts out, including those not
    // checked one by one below.
    EXPECT_EQ(other.SaveSceneText(), text);
    TNode* back = other.FindNode("Lamp \"1\" <&>");
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->TreePath, "Lights/Warm");
    EXPECT_FALSE(back->ActiveOnStartUp);
    EXPECT_EQ(other.FindNode("P")->Modifiers.size(), 2u);
    ASSERT_EQ(other.Folders.size(), 1u);
    EXPECT_EQ(other.Folders[0].State, 1);
}

TEST_F(SceneFile, LoadingAddsNodesReadsPropertiesThenUpdatesOnceWithZero) {
    ASSERT_EQ(Load(SceneWith(ProbeNode("A", "<x val=\"4\"/><ShowOnStartUp val=\"0\"/>")) + ""), 0);
    ASSERT_EQ(S.Objects.size(), 1u);
    auto* a = static_cast<TNode_Probe*>(S.Objects[0].get());
    EXPECT_FLOAT_EQ(a->Position.x, 4);
    EXPECT_FALSE(a->ShowOnStartUp);
    // The order matters: afterload has to see the properties already read, and the single update
    // follows it.
    EXPECT_EQ(ProbeCalls(), (Calls{"afterload A", "update A"}));
    EXPECT_FLOAT_EQ(a->LastDt, 0);
    EXPECT_EQ(a->Dirty, 1);  // set to 2 by the load, one update since
}

TEST_F(SceneFile, TheSectionDecidesTheList) {
    // A "Probe" normally goes to Objects when the scene creates it. Placed in the SceneControllers
    // section, it must end up in Controllers instead.
    ASSERT_EQ(Load(SceneWith("", ProbeNode("P"))), 0);
    EXPECT_TRUE(S.Objects.empty());
    ASSERT_EQ(S.Controllers.size(), 1u);
    EXPECT_STREQ(S.Controllers[0]->Name, "P");
}

TEST_F(SceneFile, UnknownTypesAndUnfittingModifiersAreSkippedWithALogLine) {
    std::string logPath = Dir.Path("Log.txt");
    Log().Open(logPath.c_str());
    // One modifier that fits Probe and one of an unregistered type. The same pair is given to the
    // unknown node Terra1 and to A, to show that modifiers under an unknown node are neither
    // counted nor reported.
    std::string gfx = "<GFX><Type val=\"ProbeGfx\"/><Properties/></GFX><GFX><Type val=\"Grass\"/></GFX>";
    TSceneLoadReport report;
    ASSERT_EQ(Load(SceneWith(ProbeNode("Terra1", "", gfx, "Terra") + ProbeNode("A", "", gfx) +
                             ProbeNode("L", "", "<GFX><Type val=\"ProbeGfx\"/></GFX>", "Lamp")),
                   &report),
              0);
    // Closed before the file is read below, so that the logged lines are in it.
    Log().Close();
    EXPECT_EQ(S.NodeCount(), 2);
    EXPECT_EQ(S.FindNode("Terra1"), nullptr);
    EXPECT_EQ(S.FindNode("A")->Modifiers.size(), 1u);
    EXPECT_TRUE(S.FindNode("L")->Modifiers.empty());  // the probe modifier fits "Probe" only
    EXPECT_EQ(report.Nodes, 2);
    EXPECT_EQ(report.Modifiers, 1);
    EXPECT_EQ(report.UnknownTypes, (Calls{"Terra"}));
    // Each entry is the node type, a slash and the modifier type. A modifier type that does not
    // exist and one that exists but does not fit end up in the same list.
    EXPECT_EQ(report.UnfittingModifiers, (Calls{"Probe/Grass", "Lamp/ProbeGfx"}));
    std::string log = ReadAll(logPath);
    EXPECT_NE(log.find("GFX type Grass not found. That may lead to crash editor.\n"), std::string::npos);
    EXPECT_NE(log.find("GFX type ProbeGfx not found. That may lead to crash editor.\n"), std::string::npos);
}

// Renames the n-th (from 0) occurrence of a type value in scene text.
std::string Retype(std::string text, const std::string& from, const std::string& to, int n) {
    // The closing quote and bracket belong to the key, so "Probe" does not match "ProbeGfx" or
    // "ProbeController". It matches the form the writer makes, not a self-closed tag.
    std::string key = "<Type val=\"" + from + "\">";
    size_t at = text.find(key);
    while (at != std::string::npos && n-- > 0) at = text.find(key, at + 1);
    // With fewer than n + 1 occurrences the text comes back unchanged.
    if (at == std::string::npos) return text;
    return text.replace(at, key.size(), "<Type val=\"" + to + "\">");
}

TEST_F(SceneFile, UnknownAndEmptyTypesAndUnfittingModifiersAreKeptInPlaceByteForByte) {
    TNode* a = AddProbe(S, "Probe", "A");
    AddProbeGfx(S, a);
    AddProbeGfx(S, a);
    AddProbeGfx(S, AddProbe(S, "Probe", "B"));  // becomes a newer build's type, modifier inside it
    AddProbe(S, "Probe", "C");                   // becomes a node with an empty type
    AddProbe(S, "Probe", "D");
    AddProbe(S, "ProbeController", "E");  // becomes an unknown controller, first in its list
    AddProbe(S, "ProbeController", "F");
    std::string made = S.SaveSceneText();
    made = Retype(made, "ProbeGfx", "FutureGfx", 0);  // A's first modifier
    made = Retype(made, "Probe", "FutureNode", 1);     // B
    made = Retype(made, "Probe", "", 1);               // C (B no longer counts)
    made = Retype(made, "ProbeController", "FutureController", 0);
    // A value with markup characters and an element the writer never makes, inside a kept node.
    size_t props = made.find("<Properties>", made.find("FutureNode"));
    // The offset 13 is the 12 characters of the tag plus its line break, so the insertion starts
    // on a fresh line. The search for the tag began at FutureNode, which makes this B's Properties
    // and not A's.
    made.insert(props + 13, "          <Label val=\"&lt;a &amp; b&gt;\">\n</Label>\n          <Extra>\n"
                            "            <n val=\"1\">\n</n>\n          </Extra>\n");

    TScene other(Reg);
    TSceneLoadReport report;
    ASSERT_EQ(other.LoadSceneText(made.data(), made.size(), &report), 0);
    EXPECT_EQ(other.NodeCount(), 3);  // A, D, F run; the rest only kept
    EXPECT_EQ(other.FindNode("B"), nullptr);
    EXPECT_EQ(other.FindNode("A")->Modifiers.size(), 1u);
    // One modifier and three nodes are kept. The modifier inside the unknown node B is part of B's
    // kept text and is not counted separately.
    EXPECT_EQ(report.Kept, 4);
    ASSERT_EQ(other.Kept.size(), 4u);
    // Entries follow file order: A's modifier, B, C, then the controller E.
    EXPECT_EQ(other.Kept[0].TypeName, "FutureGfx");
    EXPECT_EQ(other.Kept[1].TypeName, "FutureNode");
    EXPECT_EQ(other.Kept[2].TypeName, "");
    EXPECT_EQ(other.Kept[3].TypeName, "FutureController");
    EXPECT_EQ(other.SaveSceneText(), made);  // NumofNodes and every place included

    // A kept node stays when the node it followed is deleted, and the save stays in order.
    other.DeleteNode(other.FindNode("A"));
    std::string after = other.SaveSceneText();
    EXPECT_NE(after.find("FutureNode"), std::string::npos);
    EXPECT_EQ(after.find("FutureGfx"), std::string::npos);  // went with its node
    // If the node with the empty type were gone, find would give npos here, and the next
    // comparison would then fail, since npos is not less than any position.
    EXPECT_LT(after.find("FutureNode"), after.find("<Type val=\"\">"));
    EXPECT_LT(after.find("<Type val=\"\">"), after.find("<Name val=\"D\">"));
    other.Clear();
    EXPECT_TRUE(other.Kept.empty());
}

TEST_F(SceneFile, ValuesAreReadAsWrittenAndMissingOnesKeepTheirDefaults) {
    std::string lamp =
        "<Mat_Rotate><m22 val=\"-1\"/></Mat_Rotate><x val=\"12.500000\"/><y/><z val=\"bogus\"/>"
        "<Count val=\"99999999999999\"/><power val=\"1e999\"/>";
    ASSERT_EQ(Load(SceneWith(ProbeNode("L", lamp, "", "Lamp"))), 0);
    auto* l = static_cast<TNode_TestLamp*>(S.FindNode("L"));
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->Rotation._22, -1);
    // Only m22 is in the file, so the other elements must stay as in an identity matrix instead of
    // becoming 0.
    EXPECT_FLOAT_EQ(l->Rotation._11, 1);
    EXPECT_FLOAT_EQ(l->Rotation._44, 1);
    EXPECT_FLOAT_EQ(l->Position.x, 12.5f);
    EXPECT_FLOAT_EQ(l->Position.y, 0);  // no "val": counts as missing
    EXPECT_FLOAT_EQ(l->Position.z, 0);  // not a number
    // The value in the file does not fit into 32 bits. It ends at the largest int, 2^31 - 1, and
    // does not wrap round.
    EXPECT_EQ(l->Count, 2147483647);
    // 1e999 is beyond the range of float and could turn into infinity. Only finiteness is
    // required, not a particular value.
    EXPECT_TRUE(std::isfinite(l->Power));
    EXPECT_TRUE(l->ActiveOnStartUp);
}

TEST_F(SceneFile, LongTextsAreCutToTheirFields) {
    // Both are longer than their fields. What remains is 255 and 511 characters, which with the
    // terminating zero makes 256 and 512 bytes.
    std::string name(300, 'n'), path(600, 'p');
    std::string text = "<Scene><sceneFolders><Folder><path val=\"" + path + "\"/></Folder></sceneFolders><SceneObjects>" +
                       ProbeNode(name.c_str()) + "</SceneObjects></Scene>";
    ASSERT_EQ(Load(text), 0);
    EXPECT_EQ(strlen(S.Objects[0]->Name), 255u);
    ASSERT_EQ(S.Folders.size(), 1u);
    EXPECT_EQ(strlen(S.Folders[0].Path), 511u);
    // The Folder element has no state, so the default stays.
    EXPECT_EQ(S.Folders[0].State, 0);
}

TEST_F(SceneFile, BadFilesFailCleanlyAndAddNothing) {
    std::string logPath = Dir.Path("Log.txt");
    Log().Open(logPath.c_str());
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        {"empty", ""},
        {"not xml", "this is not a scene at all \x01\x02"},
        {"malformed", "<Scene><SceneObjects><Node><Type val=\"Probe\"/></SceneObjects>"},
        {"no Scene element", "<Stage><SceneObjects/></Stage>"},
        {"unterminated attribute", "<Scene xc=\"1"},
        {"stray brackets", std::string(5000, '<') + "Scene>"},
    };
    // All cases load into the same scene, so a node left behind by one would also show up in the
    // later counts. The malformed case holds a node of a known type, which shows that nothing is
    // added before the document has proved readable.
    for (const Case& c : cases) {
        std::string path = Dir.Write("bad.xml", c.content);
        EXPECT_EQ(S.LoadScene(path.c_str()), E_FAIL) << c.what;
        EXPECT_EQ(S.NodeCount(), 0) << c.what;
    }
    // Two thousand nested elements, none of them closed. The load must report failure however deep
    // the nesting goes.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<a>";
    std::string path = Dir.Write("deep.xml", "<Scene>" + deep);
    EXPECT_EQ(S.LoadScene(path.c_str()), E_FAIL);
    EXPECT_EQ(S.LoadScene(Dir.Path("missing.xml").c_str()), E_FAIL);
    Log().Close();
    std::string log = ReadAll(logPath);
    // Each kind of failure has its own message: file not there, not XML, and XML without the
    // expected root.
    EXPECT_NE(log.find("missing.xml is missing"), std::string::npos) << log;
    EXPECT_NE(log.find("is not a readable XML document"), std::string::npos);
    EXPECT_NE(log.find("has no Scene element"), std::string::npos);
}

TEST_F(SceneFile, SaveAndLoadThroughFilesRememberTheFolderAndName) {
    AddProbe(S, "Probe", "A");
    std::string path = Dir.Path("Scenes/one.xml");
    // SaveScene does not create folders, as the last check of this test shows, so the folder has
    // to exist first.
    std::filesystem::create_directories(Dir.Path("Scenes"));
    ASSERT_EQ(S.SaveScene(path.c_str()), 0);
    EXPECT_STREQ(S.SceneFileName, "one.xml");
    // The remembered folder ends with a slash, so a file name can be appended directly.
    EXPECT_EQ(std::string(S.SceneFolder), Dir.Path("Scenes") + "/");
    EXPECT_EQ(ReadAll(path), S.SaveSceneText());

    TScene other(Reg);
    ASSERT_EQ(other.LoadScene(path.c_str()), 0);
    EXPECT_NE(other.FindNode("A"), nullptr);
    // Loading adds to what is there.
    ASSERT_EQ(other.LoadScene(path.c_str()), 0);
    // The second load adds another "A" beside the first; equal names are neither merged nor
    // refused.
    EXPECT_EQ(other.NodeCount(), 2);
    // A folder that does not exist: a failure, not a silent success.
    EXPECT_EQ(S.SaveScene(Dir.Path("no/such/folder/x.xml").c_str()), E_FAIL);
}

}  // namespace
