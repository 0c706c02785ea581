/*
 * Checks how property tables carry node and modifier fields to and from the scene's XML text. A
 * table belongs to a type, not to an object: it is pointed at one object, BindAll turns its
 * records into pointers to that object's fields, and Read or Write then works through them.
 * Binding must therefore be repeated whenever the object changes. The first group drives one table
 * directly with two lamps; the second declares its own types with computed references, matrices,
 * sections and modifiers, and takes them through whole scenes.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <vector>

#include "TestTypes.h"
#include "platform/Text.h"
#include "render/Math.h"
#include "scene/SceneValues.h"
#include "scene/TScene.h"

namespace {

// Parses "<Properties>" + body + "</Properties>" and reads the table into the bound node.
void ReadInto(TValueContainer& table, TNode* node, const std::string& body) {
    tinyxml2::XMLDocument doc;
    std::string xml = "<Properties>\n" + body + "</Properties>\n";
    // An ASSERT leaves only this helper, not the calling test, which then goes on with an
    // unchanged node.
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    table.SetNode(node);
    // Must come after SetNode and before Read, since Read stores through the pointers set here.
    table.BindAll();
    table.Read(doc.FirstChildElement("Properties"));
}

std::string WriteFrom(TValueContainer& table, TNode* node) {
    TSceneWriter w;
    table.SetNode(node);
    table.BindAll();
    // Level 5 matches the ten leading spaces in the expected texts, two for each level.
    table.Write(w, 5);
    return w.Str();
}

// Two lamps share the one table of their type, so the tests can show that moving the table from A
// to B leaves nothing of A behind. A and B are declared after Reg and are therefore destroyed
// before it.
class PropertyTable : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes(Reg);
        Table = Reg.FindNodeType("Lamp")->GetPropertyTable();
        // CreateNode hands over a raw pointer, which the unique_ptr takes into ownership.
        A.reset(static_cast<TNode_TestLamp*>(Reg.CreateNode("Lamp")));
        B.reset(static_cast<TNode_TestLamp*>(Reg.CreateNode("Lamp")));
    }
    TTypeRegistry Reg;
    TValueContainer* Table = nullptr;
    std::unique_ptr<TNode_TestLamp> A, B;
};

TEST_F(PropertyTable, DeclaresRecordsInOrderWithKindsAndGroups) {
    Table->SetNode(A.get());
    Table->Declare();  // a second Declare adds nothing
    ASSERT_EQ(Table->Properties.size(), 6u);
    const int kinds[] = {PROP_BOOL, PROP_INT, PROP_FLOAT, PROP_TEXT, PROP_COLOR, PROP_TEXTURE};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(Table->Properties[i].Kind, kinds[i]);
    EXPECT_STREQ(Table->Properties[2].Name, "power");
    EXPECT_STREQ(Table->Properties[3].Group, "Command 1");
    Table->BindAll();
    // The record holds the address of the field, not a copy, so later changes to A->Power are seen
    // without binding again.
    EXPECT_EQ(Table->Properties[2].Value, &A->Power);
}

TEST_F(PropertyTable, WritesEveryKindInTheElementFormat) {
    // Six records give ten elements: the colour is split into four channels and the texture into
    // file name and path. Floats have six decimals and a bool is 0 or 1. The line break inside
    // each element is part of the expected format.
    EXPECT_EQ(WriteFrom(*Table, A.get()),
              "          <Blink val=\"0\">\n</Blink>\n"
              "          <Count val=\"3\">\n</Count>\n"
              "          <power val=\"1.500000\">\n</power>\n"
              "          <cmd1_name val=\"Show\">\n</cmd1_name>\n"
              "          <sun_color_R val=\"1.000000\">\n</sun_color_R>\n"
              "          <sun_color_G val=\"0.500000\">\n</sun_color_G>\n"
              "          <sun_color_B val=\"0.250000\">\n</sun_color_B>\n"
              "          <sun_color_A val=\"1.000000\">\n</sun_color_A>\n"
              "          <Cubemap_filname val=\"cubemap.dds\">\n</Cubemap_filname>\n"
              "          <Cubemap_path val=\"Data\\Textures\\\">\n</Cubemap_path>\n");
}

TEST_F(PropertyTable, BoundToAThenBWritesB) {
    WriteFrom(*Table, A.get());
    B->Power = 42;
    std::string out = WriteFrom(*Table, B.get());
    EXPECT_NE(out.find("<power val=\"42.000000\">"), std::string::npos);
    // A still has its power of 1.5, so finding that number here would mean that the table was
    // still bound to A.
    EXPECT_EQ(out.find("1.500000"), std::string::npos);
}

TEST_F(PropertyTable, RoundTripThroughTheFileFormat) {
    A->Blink = true;
    A->Count = -12;
    A->Power = 0.125f;
    // Quotes, angle brackets and the ampersand have to be escaped in an attribute and come back
    // unchanged.
    CopyText(A->CmdName, "Say \"<hi>\" & go");
    A->SunColor = {0.1f, 0.2f, 0.3f, 0.4f};
    CopyText(A->Cubemap.File, "water.dds");
    CopyText(A->Cubemap.Folder, "Data/Water/");
    std::string written = WriteFrom(*Table, A.get());
    // B still has its default values at this point, so the matches below can only come from the
    // text.
    ReadInto(*Table, B.get(), written);
    EXPECT_TRUE(B->Blink);
    EXPECT_EQ(B->Count, -12);
    EXPECT_FLOAT_EQ(B->Power, 0.125f);
    EXPECT_STREQ(B->CmdName, "Say \"<hi>\" & go");
    EXPECT_FLOAT_EQ(B->SunColor.g, 0.2f);
    EXPECT_FLOAT_EQ(B->SunColor.a, 0.4f);
    EXPECT_STREQ(B->Cubemap.File, "water.dds");
    EXPECT_STREQ(B->Cubemap.Folder, "Data/Water/");
}

TEST_F(PropertyTable, MissingOrBrokenElementsKeepValuesAndTextsAreCut) {
    std::string longText(100, 'x');
    ReadInto(*Table, B.get(),
             "<power>\n</power>\n"                          // no val: keeps 1.5
             "<Count val=\"oops\">\n</Count>\n"             // not a number: atoi gives 0
             "<sun_color_G val=\"0.75\">\n</sun_color_G>\n"  // only one channel given
             "<cmd1_name val=\"" + longText + "\">\n</cmd1_name>\n");
    EXPECT_FLOAT_EQ(B->Power, 1.5f);
    EXPECT_EQ(B->Count, 0);
    EXPECT_FLOAT_EQ(B->SunColor.r, 1);
    EXPECT_FLOAT_EQ(B->SunColor.g, 0.75f);
    // 100 characters are cut to 31.
    EXPECT_EQ(std::string(B->CmdName), std::string(31, 'x'));
    // The text has no Cubemap elements at all, and the default stays.
    EXPECT_STREQ(B->Cubemap.File, "cubemap.dds");
}

TEST_F(PropertyTable, NodeOfAnotherTypeBindsToNothing) {
    std::unique_ptr<TNode> ctrl(Reg.CreateNode("Controller"));
    EXPECT_EQ(WriteFrom(*Table, ctrl.get()), "");
    ReadInto(*Table, ctrl.get(), "<power val=\"3\">\n</power>\n");  // must not write into the wrong object
    Table->SetNode(nullptr);
    Table->BindAll();
    // Binding without a node clears the pointers, so none is left pointing at the node bound
    // before.
    EXPECT_EQ(Table->Properties[0].Value, nullptr);
}

// ---- keys beyond plain values, and modifiers ---------------------------------------------------

// A value reached through a function, a matrix, and a list written by the type itself between
// two plain keys.
class TNode_TestRoute : public TNode {
public:
    // The order of these calls is the order in the saved text, so moving a line changes the file.
    static void DeclareProperties(TPropertyTable<TNode_TestRoute>& t) {
        // The function must return a reference to storage inside the node, because the table keeps
        // its address for reading and writing.
        t.Float("second", "", [](TNode_TestRoute& n) -> float& { return n.Pair[1]; });
        t.Matrix("Frame", "", &TNode_TestRoute::Frame);
        t.Section(
            "Stop",
            [](TNode_TestRoute& n, TSceneWriter& w, int level) {
                for (int stop : n.Stops) {
                    w.Line(level, "<Stop>\n");
                    // One level deeper than the Stop element around it.
                    w.Int(level + 1, "at", stop);
                    w.Line(level, "</Stop>\n");
                }
            },
            [](TNode_TestRoute& n, const tinyxml2::XMLElement* e) {
                // Reading replaces the list. Without the clear, a node that already has stops
                // would get the loaded ones added behind them.
                n.Stops.clear();
                // Visits only the Stop children and passes over the other keys. Each one adds a
                // new entry of 0, which ReadInt then fills in place.
                for (const tinyxml2::XMLElement* c = e->FirstChildElement("Stop"); c; c = c->NextSiblingElement("Stop"))
                    ReadInt(c, "at", n.Stops.emplace_back());
            });
        t.Bool("closed", "Route", &TNode_TestRoute::Closed);
    }
    // Only the second element is declared as a property, so the first is not saved and has its
    // default of 1 after a load.
    float Pair[2] = {1, 2};
    Matrix Frame;
    std::vector<int> Stops;
    bool Closed = false;
};

class TNode_GFX_TestTag : public TNode_GFX {
public:
    static void DeclareProperties(TPropertyTable<TNode_GFX_TestTag>& t) {
        t.Text("tag", "", &TNode_GFX_TestTag::Tag);
        t.Int("weight", "", &TNode_GFX_TestTag::Weight);
    }
    // Room for seven characters and the terminator.
    char Tag[8] = "none";
    int Weight = 1;
};

// Adds a node type and a modifier type to the common test types, each with a table of its own. The
// modifier Tag is registered as fitting Route.
class OwnTables : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes(Reg);
        Reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_TestRoute>>(
            TNodeTypeInfo{"Route", "GeomObj", "Geometry", "Route", "", "", true, true, false, false, false}));
        Reg.RegisterModifierType(
            std::make_unique<TModifierDescOf<TNode_GFX_TestTag>>(TModifierTypeInfo{"Tag", "", {"Route"}}));
    }

    // The caller does not own the result: nodes made through the scene are not deleted by these
    // tests, unlike those from Reg.CreateNode, which go into a unique_ptr.
    TNode_TestRoute* Route(TScene& scene, const char* name) {
        auto* route = static_cast<TNode_TestRoute*>(scene.CreateNode("Route"));
        route->SetName(name);
        return route;
    }

    TTypeRegistry Reg;
};

TEST_F(OwnTables, ANodeWritesItsTableInDeclarationOrderWithSectionsInPlace) {
    TScene scene(Reg);
    TNode_TestRoute* route = Route(scene, "R");
    route->Pair[1] = 0.5f;
    // Becomes the 7 under m42 in the expected text. Only three columns of each row are written, so
    // the matrix gives 12 elements and not 16.
    route->Frame._42 = 7;
    route->Stops = {4, -2};
    route->Closed = true;
    TSceneWriter w;
    route->WriteProperties(w);
    std::string frame = "          <Frame>\n";
    const char* keys[] = {"m11", "m12", "m13", "m21", "m22", "m23", "m31", "m32", "m33", "m41", "m42", "m43"};
    const char* values[] = {"1", "0", "0", "0", "1", "0", "0", "0", "1", "0", "7", "0"};
    for (int i = 0; i < 12; ++i)
        frame += std::string("            <") + keys[i] + " val=\"" + values[i] + ".000000\">\n</" + keys[i] + ">\n";
    frame += "          </Frame>\n";
    EXPECT_EQ(w.Str(), "          <second val=\"0.500000\">\n</second>\n" + frame +
                           "          <Stop>\n            <at val=\"4\">\n</at>\n          </Stop>\n"
                           "          <Stop>\n            <at val=\"-2\">\n</at>\n          </Stop>\n"
                           "          <closed val=\"1\">\n</closed>\n");

    // The route's table finds nothing in a node of another type, its section included.
    std::unique_ptr<TNode> lamp(Reg.CreateNode("Lamp"));
    TSceneWriter none;
    // The target is a pair of node and modifier; the second is null because a node's table is
    // used. The section function casts nothing itself, so the table must not call it for a lamp.
    Reg.FindNodeType("Route")->GetPropertyTable()->Write({lamp.get(), nullptr}, none, 5);
    EXPECT_EQ(none.Str(), "");
}

TEST_F(OwnTables, ASceneWithNodeAndModifierTablesReadsBackAndSavesTheSameText) {
    TScene a(Reg);
    TNode_TestRoute* route = Route(a, "R");
    route->Pair[1] = -3;
    // The translation lies in the fourth row, so z = 3 is checked as _43 after loading.
    route->Frame = MatrixTranslation(1, 2, 3);
    route->Stops = {9, 8, 7};
    auto* tag = static_cast<TNode_GFX_TestTag*>(Reg.CreateModifier("Tag"));
    tag->SetScene(&a);
    tag->AttachTo(route);
    CopyText(tag->Tag, "a&b<c>");
    tag->Weight = 12;
    // Ownership passes to the route here. The raw pointer tag is not used after this line.
    route->AddModifier(std::unique_ptr<TNode_GFX>(tag));
    const std::string text = a.SaveSceneText();
    // A modifier's properties are one level deeper than a node's, which gives twelve spaces
    // instead of ten.
    EXPECT_NE(text.find("        <GFX>\n          <Type val=\"Tag\">\n</Type>\n          <Properties>\n"
                        "            <tag val=\"a&amp;b&lt;c&gt;\">\n</tag>\n            <weight val=\"12\">\n</weight>\n"
                        "          </Properties>\n"),
              std::string::npos)
        << text;

    TScene b(Reg);
    ASSERT_EQ(b.LoadSceneText(text.data(), text.size()), 0);
    auto* back = dynamic_cast<TNode_TestRoute*>(b.FindNode("R"));
    ASSERT_NE(back, nullptr);
    // Not part of the table, so this is the default of a new node and not a loaded value.
    EXPECT_FLOAT_EQ(back->Pair[0], 1);
    EXPECT_FLOAT_EQ(back->Pair[1], -3);
    EXPECT_FLOAT_EQ(back->Frame._43, 3);
    EXPECT_EQ(back->Stops, (std::vector<int>{9, 8, 7}));
    ASSERT_EQ(back->Modifiers.size(), 1u);
    auto* backTag = dynamic_cast<TNode_GFX_TestTag*>(back->Modifiers[0].get());
    ASSERT_NE(backTag, nullptr);
    EXPECT_STREQ(backTag->Tag, "a&b<c>");
    EXPECT_EQ(backTag->Weight, 12);
    // Saving the loaded scene again must give the same text to the letter, which also covers
    // values that are not checked one by one above.
    EXPECT_EQ(b.SaveSceneText(), text);
}

TEST_F(OwnTables, AModifierTableBindsToItsOwnTypeOnly) {
    TValueContainer* table = Reg.FindModifierType("Tag")->GetPropertyTable();
    ASSERT_NE(table, nullptr);
    // A modifier type that declares no properties has no table, so callers must be ready for null.
    EXPECT_EQ(Reg.FindModifierType("Spin")->GetPropertyTable(), nullptr);
    std::unique_ptr<TNode_GFX> tag(Reg.CreateModifier("Tag"));
    std::unique_ptr<TNode_GFX> spin(Reg.CreateModifier("Spin"));
    table->SetModifier(tag.get());
    table->BindAll();
    // weight is the second property declared, hence index 1.
    EXPECT_EQ(table->Properties[1].Value, &static_cast<TNode_GFX_TestTag*>(tag.get())->Weight);
    table->SetModifier(spin.get());
    table->BindAll();
    // Binding to a modifier of another type must clear the pointers; otherwise a read would still
    // write into the Tag bound before.
    EXPECT_EQ(table->Properties[0].Value, nullptr);
    TSceneWriter w;
    spin->WriteProperties(w);  // no table of its own
    EXPECT_EQ(w.Str(), "");
}

}  // namespace
