/*
 * Exercises TTypeRegistry from lookup through creation to copying, with the types that
 * RegisterTestTypes puts into a fresh registry before each Registry test. A name leads to a
 * descriptor, and the descriptor or the registry then answers questions about the type and creates
 * or copies instances. The tests hold what they create in unique_ptr, so it is freed when the test
 * ends. The last two tests use objects of their own to check the fixed limits of a modifier's
 * target list and of the registry.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "TestTypes.h"
#include "platform/Text.h"

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestTypes(Reg); }
    TTypeRegistry Reg;
};

TEST_F(Registry, FindsTypesByExactNameInRegistrationOrder) {
    // ASSERT rather than EXPECT: the next lines dereference entries 0 and 1, so the test has to
    // stop here if either is absent.
    ASSERT_EQ(Reg.NodeTypeCount(), 2);
    EXPECT_STREQ(Reg.NodeTypeAt(0)->GetTypeName(), "Lamp");
    EXPECT_STREQ(Reg.NodeTypeAt(1)->GetTypeName(), "Controller");
    EXPECT_EQ(Reg.FindNodeType("Lamp"), Reg.NodeTypeAt(0));
    EXPECT_EQ(Reg.FindNodeType("lamp"), nullptr);  // type names are case-sensitive
    EXPECT_EQ(Reg.FindNodeType("Lam"), nullptr);
    // With two node types the valid indexes are 0 and 1, so 2 is the first one past the end.
    EXPECT_EQ(Reg.NodeTypeAt(2), nullptr);
    EXPECT_EQ(Reg.NodeTypeAt(-1), nullptr);
    EXPECT_EQ(Reg.ModifierTypeAt(-1), nullptr);
    EXPECT_EQ(Reg.ModifierTypeAt(2), nullptr);
    EXPECT_STREQ(Reg.ModifierTypeAt(0)->GetTypeName(), "Spin");
}

TEST_F(Registry, DescriptorAnswersComeFromTheTableRow) {
    TNode_Desc* lamp = Reg.FindNodeType("Lamp");
    EXPECT_TRUE(lamp->CanCopy());
    EXPECT_STREQ(lamp->GetKind(), "GeomObj");
    EXPECT_FALSE(lamp->ShownWhileRunning());
    EXPECT_TRUE(lamp->SavesPosition());
    EXPECT_FALSE(lamp->SavesScale());
    EXPECT_TRUE(lamp->SavesRotation());
    EXPECT_STREQ(lamp->GetPropertyPanel(), "IDD_Lamp");
    EXPECT_STREQ(lamp->GetCategory(), "Lighting");
    EXPECT_NE(lamp->GetPropertyTable(), nullptr);
    EXPECT_EQ(Reg.FindNodeType("Controller")->GetPropertyTable(), nullptr);

    // Saving scale but not rotation is the reverse of Lamp's answers above, so Lamp's cannot be
    // the defaults showing through.
    TNode_Desc base;  // the base descriptor's own answers
    EXPECT_TRUE(base.CanCopy());
    EXPECT_TRUE(base.SavesScale());
    EXPECT_FALSE(base.SavesRotation());
    EXPECT_STREQ(base.GetCategory(), "Geometry");
    EXPECT_EQ(base.Create(nullptr), nullptr);
}

TEST_F(Registry, CreateRunsInitAndUnknownNamesCreateNothing) {
    std::unique_ptr<TNode> node(Reg.CreateNode("Lamp"));
    ASSERT_NE(node, nullptr);
    auto* lamp = static_cast<TNode_TestLamp*>(node.get());
    EXPECT_EQ(lamp->InitCalls, 1);
    EXPECT_EQ(lamp->RenderOrder, 7);
    EXPECT_EQ(node->GetDesc(), Reg.FindNodeType("Lamp"));
    EXPECT_EQ(Reg.CreateNode("Terra"), nullptr);
    EXPECT_EQ(Reg.CreateNode(nullptr), nullptr);
}

TEST_F(Registry, CopyNodeCopiesEveryFieldButModifiers) {
    std::unique_ptr<TNode> node(Reg.CreateNode("Lamp"));
    auto* lamp = static_cast<TNode_TestLamp*>(node.get());
    lamp->SetName("Lamp01");
    lamp->SetPosition(1, 2, 3);
    lamp->Rotate(0, 45, 0);
    lamp->Power = 9;
    CopyText(lamp->Cubemap.File, "sky.dds");
    // Set to 0 so that the 2 expected in the copy cannot simply be a copied value.
    lamp->Dirty = 0;
    lamp->AddModifier(std::unique_ptr<TNode_GFX>(Reg.CreateModifier("Spin")));

    std::unique_ptr<TNode> copy(Reg.CopyNode(node.get()));
    ASSERT_NE(copy, nullptr);
    auto* c = static_cast<TNode_TestLamp*>(copy.get());
    EXPECT_STREQ(c->GetName(), "Lamp01");
    EXPECT_FLOAT_EQ(c->Position.z, 3);
    // A turn about y makes _13 nonzero, while an identity matrix has 0 there, so a copy that lost
    // the rotation would fail.
    EXPECT_FLOAT_EQ(c->Rotation._13, lamp->Rotation._13);
    EXPECT_FLOAT_EQ(c->Power, 9);
    EXPECT_STREQ(c->Cubemap.File, "sky.dds");
    EXPECT_EQ(c->Dirty, 2);
    EXPECT_EQ(c->GetDesc(), lamp->GetDesc());
    EXPECT_TRUE(c->Modifiers.empty());  // modifiers stay with their owner
    EXPECT_EQ(lamp->Modifiers.size(), 1u);

    std::unique_ptr<TNode> ctrl(Reg.CreateNode("Controller"));
    EXPECT_EQ(Reg.CopyNode(ctrl.get()), nullptr);
    EXPECT_EQ(Reg.CopyNode(nullptr), nullptr);
}

TEST_F(Registry, ModifierFitsOnlyListedNodeTypes) {
    // "Model" fits although only Lamp and Controller are registered as node types, so a fit does
    // not depend on the node type being registered.
    struct Case {
        const char* node;
        const char* modifier;
        bool fits;
    } cases[] = {
        {"Lamp", "Spin", true},   {"Model", "Spin", true},     {"Sound", "Spin", false},
        {"lamp", "Spin", false},  {"Lamp", "Nowhere", false},  {"Lamp", "Missing", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Reg.ModifierFits(c.node, c.modifier), c.fits) << c.node << " " << c.modifier;
}

TEST_F(Registry, ModifierCopyAttachesToTheSameOwnerWithItsFields) {
    std::unique_ptr<TNode> owner(Reg.CreateNode("Lamp"));
    std::unique_ptr<TNode_GFX> spin(Reg.CreateModifier("Spin"));
    // The test still owns the modifier after attaching. The owner is declared first and is
    // therefore destroyed last, after both modifiers that point to it.
    spin->AttachTo(owner.get());
    static_cast<TNode_GFX_TestSpin*>(spin.get())->Speed = 4;
    std::unique_ptr<TNode_GFX> copy(spin->GetDesc()->Copy(spin.get()));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Owner, owner.get());
    EXPECT_FLOAT_EQ(static_cast<TNode_GFX_TestSpin*>(copy.get())->Speed, 4);
    EXPECT_EQ(Reg.CreateModifier("Track"), nullptr);
}

TEST(GfxDesc, TargetListHoldsTwentyNames) {
    TNode_GFX_Desc d;
    // Of Type0 to Type24 the first twenty are kept and the last five dropped. Index 19 is then the
    // last name, and index 20 reads as an empty string, not null.
    for (int i = 0; i < 25; ++i) d.AddTargetType(("Type" + std::to_string(i)).c_str());
    EXPECT_EQ(d.GetTargetCount(), 20);
    EXPECT_STREQ(d.GetTargetType(19), "Type19");
    EXPECT_STREQ(d.GetTargetType(20), "");
    EXPECT_FALSE(d.AllowsSeveral());
}

TEST(RegistryCapacity, RefusesPastOneHundredTypes) {
    TTypeRegistry reg;
    // Each descriptor is built from the same table row, so a repeated type name does not stop
    // registration here; only the capacity does.
    for (int i = 0; i < 105; ++i) reg.RegisterNodeType(std::make_unique<TNodeDescOf<TNode_TestLamp>>(kTestLampInfo));
    EXPECT_EQ(reg.NodeTypeCount(), TTypeRegistry::kCapacity);
}

}  // namespace
