/*
 * Checks the text helpers at their size and null limits, and the random generator over a long
 * seeded run. The draws share one generator state, so the order of seeding and drawing matters.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Random.h"
#include "platform/Text.h"

namespace {

TEST(Text, CopyCutsToCapacity) {
    // Room for three letters and the terminating zero.
    char small[4];
    CopyText(small, "abcdef");
    EXPECT_STREQ(small, "abc");
    CopyText(small, nullptr);
    EXPECT_STREQ(small, "");
    char exact[4];
    CopyText(exact, "abc");
    EXPECT_STREQ(exact, "abc");
}

TEST(Text, CompareIgnoresAsciiCaseOnly) {
    EXPECT_TRUE(EqualNoCase("Show", "sHOW"));
    EXPECT_FALSE(EqualNoCase("Show", "Shows"));
    EXPECT_TRUE(EqualNoCase(nullptr, ""));
    EXPECT_LT(CompareNoCase("abc", "ABD"), 0);
    EXPECT_FALSE(EqualNoCase("\xc3\xa9", "\xc3\x89"));  // non-ASCII letters are compared as bytes
}

TEST(Random, StaysInRangeAndRepeatsForASeed) {
    SeedRandom(1234);
    int first[8];
    // Each starts at the opposite end of the range, so the draws pull them apart.
    int lo = kRandomMax, hi = 0;
    for (int& v : first) v = Random();
    for (int i = 0; i < 100000; ++i) {
        int v = Random();
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_GE(lo, 0);
    EXPECT_LE(hi, kRandomMax);
    EXPECT_GT(hi, kRandomMax - 100);  // the whole range is reached
    EXPECT_LT(lo, 100);
    SeedRandom(1234);
    // The same seed must replay the first eight values although 100000 draws came in between.
    for (int v : first) EXPECT_EQ(Random(), v);
    float u = RandomUnit();
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 1.0f);
}

}  // namespace
