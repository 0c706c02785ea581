/*
 * Checks the application's entry point and the shared engine object without opening a window. A
 * mode outside 0 to 3 must return 0, and the type registries are walked by index to find duplicate
 * names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "app/AppMode.h"
#include "app/Engine.h"

namespace {

TEST(Engine, ModeOutsideTheFourApplicationsStartsNothingAndReturnsZero) {
    char name[] = "tavik";
    char* argv[] = {name, nullptr};
    for (int mode : {-1, 4, 99}) EXPECT_EQ(RunApplication(mode, 1, argv), 0);
}

TEST(Engine, RegistriesHoldEveryTypeOnceWithUniqueNames) {
    TTypeRegistry& types = Engine().Types;
    std::set<std::string> nodeNames, modifierNames;
    for (int i = 0; i < types.NodeTypeCount(); ++i) {
        TNode_Desc* d = types.NodeTypeAt(i);
        // insert reports false in second when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(nodeNames.insert(d->GetTypeName()).second) << d->GetTypeName();
        EXPECT_TRUE(strcmp(d->GetKind(), "GeomObj") == 0 || strcmp(d->GetKind(), "SceneController") == 0);
    }
    for (int i = 0; i < types.ModifierTypeCount(); ++i)
        EXPECT_TRUE(modifierNames.insert(types.ModifierTypeAt(i)->GetTypeName()).second);
    // These are upper limits, so a smaller registry passes too.
    EXPECT_LE(types.NodeTypeCount(), 24);
    EXPECT_LE(types.ModifierTypeCount(), 9);
    EXPECT_STREQ(Engine().CursorImages[0], "none");
    EXPECT_STREQ(Engine().CursorImages[1], "none");
}

}  // namespace
