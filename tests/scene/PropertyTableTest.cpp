#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "TestTypes.h"
#include "platform/Text.h"
#include "scene/SceneValues.h"

namespace {

// Parses "<Properties>" + body + "</Properties>" and reads the table into the bound node.
void ReadInto(TValueContainer& table, TNode* node, const std::string& body) {
    tinyxml2::XMLDocument doc;
    std::string xml = "<Properties>\n" + body + "</Properties>\n";
    ASSERT_EQ(doc.Parse(xml.c_str()), tinyxml2::XML_SUCCESS) << xml;
    table.SetNode(node);
    table.BindAll();
    table.Read(doc.FirstChildElement("Properties"));
}

std::string WriteFrom(TValueContainer& table, TNode* node) {
    TSceneWriter w;
    table.SetNode(node);
    table.BindAll();
    table.Write(w, 5);
    return w.Str();
}

class PropertyTable : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterTestTypes(Reg);
        Table = Reg.FindNodeType("Lamp")->GetPropertyTable();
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
    EXPECT_EQ(Table->Properties[2].Value, &A->Power);
}

TEST_F(PropertyTable, WritesEveryKindInTheElementFormat) {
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
    EXPECT_EQ(out.find("1.500000"), std::string::npos);
}

TEST_F(PropertyTable, RoundTripThroughTheFileFormat) {
    A->Blink = true;
    A->Count = -12;
    A->Power = 0.125f;
    CopyText(A->CmdName, "Say \"<hi>\" & go");
    A->SunColor = {0.1f, 0.2f, 0.3f, 0.4f};
    CopyText(A->Cubemap.File, "water.dds");
    CopyText(A->Cubemap.Folder, "Data/Water/");
    std::string written = WriteFrom(*Table, A.get());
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
    EXPECT_EQ(std::string(B->CmdName), std::string(31, 'x'));
    EXPECT_STREQ(B->Cubemap.File, "cubemap.dds");
}

TEST_F(PropertyTable, NodeOfAnotherTypeBindsToNothing) {
    std::unique_ptr<TNode> ctrl(Reg.CreateNode("Controller"));
    EXPECT_EQ(WriteFrom(*Table, ctrl.get()), "");
    ReadInto(*Table, ctrl.get(), "<power val=\"3\">\n</power>\n");  // must not write into the wrong object
    Table->SetNode(nullptr);
    Table->BindAll();
    EXPECT_EQ(Table->Properties[0].Value, nullptr);
}

}  // namespace
