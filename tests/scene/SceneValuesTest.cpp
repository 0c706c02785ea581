/*
 * Checks how scene values are written as XML text and read back. A TSceneWriter collects elements
 * in a string, which is compared whole or searched for single elements. The Read functions take
 * values out of a tree parsed by tinyxml2, and the matrix test wraps the writer's own output in a
 * root element so that both directions are held against each other. The readers tell by their
 * result whether they found a value, and a target whose element is missing must keep what it held.
 */
#include <gtest/gtest.h>
#include <tinyxml2.h>

#include "scene/SceneValues.h"

namespace {

TEST(SceneValues, WritesTheFourValueFormatsWithIndentedOpeningLine) {
    TSceneWriter w;
    w.Real(2, "zc", 12.5f);
    w.Int(2, "folder_index", -3);
    w.Bool(1, "ShowOnStartUp", true);
    w.Text(0, "Name", "a<b>&\"c\"");
    EXPECT_EQ(w.Str(),
              "    <zc val=\"12.500000\">\n</zc>\n"
              "    <folder_index val=\"-3\">\n</folder_index>\n"
              "  <ShowOnStartUp val=\"1\">\n</ShowOnStartUp>\n"
              "<Name val=\"a&lt;b&gt;&amp;&quot;c&quot;\">\n</Name>\n");
}

TEST(SceneValues, MatrixElementWritesTwelveValuesAndReadsPartially) {
    Matrix m;
    m._11 = 2;
    m._42 = -7.25f;
    TSceneWriter w;
    w.MatrixElement(5, "Mat_Rotate", m);
    const std::string& s = w.Str();
    // rfind from position 0 can match only at the very start. Depth 5 gives ten spaces here, and
    // the matrix values inside sit one level deeper with twelve.
    EXPECT_EQ(s.rfind("          <Mat_Rotate>\n", 0), 0u);
    EXPECT_NE(s.find("            <m42 val=\"-7.250000\">\n</m42>\n"), std::string::npos);
    EXPECT_EQ(s.find("m14"), std::string::npos);
    EXPECT_EQ(s.find("m44"), std::string::npos);

    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(("<P>" + s + "</P>").c_str()), tinyxml2::XML_SUCCESS);
    Matrix back;
    back._33 = 99;  // must be reset to identity first
    ASSERT_TRUE(ReadMatrix(doc.FirstChildElement("P"), "Mat_Rotate", back));
    EXPECT_FLOAT_EQ(back._11, 2);
    EXPECT_FLOAT_EQ(back._42, -7.25f);
    EXPECT_FLOAT_EQ(back._33, 1);

    tinyxml2::XMLDocument partial;
    partial.Parse("<P><Mat_Rotate><m22 val=\"5\"></m22></Mat_Rotate></P>");
    Matrix only;
    ReadMatrix(partial.FirstChildElement("P"), "Mat_Rotate", only);
    // A new Matrix is the identity, so the fifteen values that the text leaves out must come back
    // as identity values.
    Matrix expected;
    expected._22 = 5;
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(only.Data()[i], expected.Data()[i]);

    Matrix untouched;
    untouched._11 = 3;
    EXPECT_FALSE(ReadMatrix(partial.FirstChildElement("P"), "Other", untouched));
    EXPECT_FLOAT_EQ(untouched._11, 3);
}

TEST(SceneValues, ReadersFollowAtofAndAtoi) {
    // Too large numbers stop at the limits of the type, and reading ends at the first character
    // that does not fit: "1e999" is the largest float as a real but 1 as an integer.
    struct Case {
        const char* text;
        float real;
        int integer;
    } cases[] = {
        {"12.500000", 12.5f, 12}, {"  -3.25", -3.25f, -3}, {"+7", 7, 7}, {"abc", 0, 0},
        {"", 0, 0},               {"1e3x", 1000, 1},       {"99999999999", 1e11f, 2147483647},
        {"-99999999999", -1e11f, -2147483647 - 1},
        {"1e999", 3.402823466e+38f, 1}, {"-1e999", -3.402823466e+38f, -1}, {"1e-999", 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(ParseReal(c.text), c.real) << c.text;
        EXPECT_EQ(ParseInt(c.text), c.integer) << c.text;
    }
}

TEST(SceneValues, ReadTextCutsAndMissingChildLeavesTarget) {
    tinyxml2::XMLDocument doc;
    doc.Parse("<N><Name val=\"abcdefgh\"/><Flag val=\"2\"/><Empty/></N>");
    const tinyxml2::XMLElement* n = doc.FirstChildElement("N");
    // Four bytes hold three characters and the terminator, so "abcdefgh" becomes "abc".
    char small[4] = "zz";
    EXPECT_TRUE(ReadText(n, "Name", small));
    EXPECT_STREQ(small, "abc");
    bool flag = false;
    EXPECT_TRUE(ReadBool(n, "Flag", flag));
    EXPECT_TRUE(flag);
    int value = 5;
    EXPECT_FALSE(ReadInt(n, "Empty", value));
    EXPECT_FALSE(ReadInt(n, "Missing", value));
    EXPECT_FALSE(ReadInt(nullptr, "Missing", value));
    EXPECT_EQ(value, 5);
}

}  // namespace
