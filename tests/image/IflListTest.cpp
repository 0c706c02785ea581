/*
 * Parses frame lists from memory and checks the frames, the warnings and the playback clock. Table
 * cases go through ParseIflList, and Describe flattens the result into one string to compare,
 * while LogCapture collects the warnings. The timing tests skip the parser and build lists from
 * durations alone: Update moves Clock forward and wraps it by the total duration, and CurrentFrame
 * turns Clock into an index.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ImageTestUtil.h"
#include "image/IflList.h"

namespace {

// The frames as "name:duration" joined by "|", durations with up to 3 decimals.
std::string Describe(const TIflList& list) {
    std::string out;
    for (const TIflFrame& f : list.Frames) {
        // The 32 spare bytes hold the separator, the colon and the longest text %g can give.
        char text[kIflNameSize + 32];
        // %g prints six significant digits and drops trailing zeros, so a float 0.05 comes out as
        // 0.05 and not with its rounding error.
        snprintf(text, sizeof text, "%s%s:%g", out.empty() ? "" : "|", f.Name, double(f.Duration));
        out += text;
    }
    return out;
}

TEST(IflList, ParsesLineEndsBlanksAndBadDurationsAsUsersExpect) {
    // At 304 characters the name is cut within the run of n, so the extension is lost too.
    const std::string longName = std::string(300, 'n') + ".jpg";
    struct Case {
        const char* What;
        std::string Text;
        bool Ok;
        std::string Frames;
        int LogLines;  // warnings expected besides start and end
    };
    // A missing, unreadable or negative duration keeps its frame with duration 0 and costs one
    // warning; too long a duration is cut to 3600 silently. Entries that name a list are dropped
    // with a warning, and a list left without frames fails with one more, hence 2 for "only
    // lists". The case with a binary zero passes its length, 11, because a plain literal would end
    // at the zero.
    const std::vector<Case> cases = {
        {"CR LF, last line ended", "CAUST00.jpg 0.05\r\nCAUST01.jpg 0.05\r\n", true, "CAUST00.jpg:0.05|CAUST01.jpg:0.05", 0},
        {"LF only", "a.jpg 0.5\nb.jpg 1\n", true, "a.jpg:0.5|b.jpg:1", 0},
        {"lone CR", "a.jpg 0.5\rb.jpg 1\r", true, "a.jpg:0.5|b.jpg:1", 0},
        {"no end on the last line", "a.jpg 0.5\r\nb.jpg 1", true, "a.jpg:0.5|b.jpg:1", 0},
        {"blank lines and spacing", "\r\n  a.jpg \t 0.25  \r\n\r\n\t\n   \nb.jpg 2\n\n", true, "a.jpg:0.25|b.jpg:2", 0},
        {"byte-order mark", "\xEF\xBB\xBF" "a.jpg 0.5\n", true, "a.jpg:0.5", 0},
        {"number forms", "a.jpg +0.5\nb.jpg .25\nc.jpg 1e-1\nd.jpg 3\n", true, "a.jpg:0.5|b.jpg:0.25|c.jpg:0.1|d.jpg:3", 0},
        {"words after the duration", "a.jpg 0.5 seconds\n", true, "a.jpg:0.5", 0},
        {"text stuck to the duration", "a.jpg 0,75\nb.jpg 2s\n", true, "a.jpg:0|b.jpg:0", 2},
        {"missing duration", "a.jpg\nb.jpg 1\n", true, "a.jpg:0|b.jpg:1", 1},
        {"unreadable duration", "a.jpg fast\n", true, "a.jpg:0", 1},
        {"negative duration", "a.jpg -0.5\nb.jpg 1\n", true, "a.jpg:0|b.jpg:1", 1},
        {"not a number", "a.jpg nan\n", true, "a.jpg:0", 1},
        {"absurdly long duration", "a.jpg 1e30\nb.jpg 1e999\n", true, "a.jpg:3600|b.jpg:3600", 0},
        {"names itself", "anim.ifl 0.5\na.jpg 1\n", true, "a.jpg:1", 1},
        {"names another list in any case", "a.jpg 1\nOTHER.IFL 1\n", true, "a.jpg:1", 1},
        {"overlong name is cut", longName + " 0.5\n", true, std::string(kIflNameSize - 1, 'n') + ":0.5", 0},
        {"empty", "", false, "", 1},
        {"only blank lines", "\r\n\n \t\r\n", false, "", 1},
        {"only lists", "anim.ifl 1\n", false, "", 2},
        {"binary zeros", std::string("a.jpg\0 0.5\n", 11), true, "a.jpg:0.5", 0},
    };
    for (const Case& c : cases) {
        LogCapture log;
        TIflList list;
        // A stale clock shows that parsing resets it, on failure as well as on success.
        list.Clock = 5;
        EXPECT_EQ(ParseIflList(c.Text.data(), c.Text.size(), "Data/Textures/anim.ifl", list), c.Ok) << c.What;
        EXPECT_EQ(Describe(list), c.Frames) << c.What;
        EXPECT_EQ(list.Clock, 0.0f) << c.What;
        const std::string text = log.Text();
        int lines = 0;
        // Counts the log lines by the full path of the list, so the lines for start and end, which
        // don't carry it, stay out of the count.
        for (size_t at = 0; (at = text.find("Data/Textures/anim.ifl", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, c.LogLines) << c.What << ": " << text;
    }
}

TEST(IflList, LimitsFramesAndInputSize) {
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "f" + std::to_string(i) + ".jpg 0.1\n";
    TIflList list;
    // Surplus frames are dropped and the parse still succeeds. Names count from f0, so f4095 is
    // the 4096th and last one kept.
    ASSERT_TRUE(ParseIflList(many.data(), many.size(), "many.ifl", list));
    EXPECT_EQ(list.Frames.size(), kMaxIflFrames);
    EXPECT_STREQ(list.Frames.back().Name, "f4095.jpg");

    std::string huge(kMaxIflBytes + 1, ' ');
    // The ten characters replace ten spaces, so the size stays one byte over the limit. The text
    // begins with a valid entry, which leaves the size as the only reason to refuse it.
    huge.replace(0, 10, "a.jpg 0.5\n");
    EXPECT_FALSE(ParseIflList(huge.data(), huge.size(), "huge.ifl", list));
    // The list still held the frames of the parse before, so a refused input must clear them.
    EXPECT_TRUE(list.Frames.empty());
    EXPECT_FALSE(ParseIflList(nullptr, 0, nullptr, list));
}

// Only durations are set, as the timing doesn't depend on names.
TIflList Frames(std::initializer_list<float> durations) {
    TIflList list;
    for (float d : durations) {
        TIflFrame f;
        f.Duration = d;
        list.Frames.push_back(f);
    }
    return list;
}

TEST(IflList, TimingWrapsAndPicksFrames) {
    // Half, half and one second: 2.6 s in steps wraps once to 0.6, inside the second frame.
    TIflList list = Frames({0.5f, 0.5f, 1.0f});
    EXPECT_EQ(list.CurrentFrame(), 0u);
    for (int i = 0; i < 13; ++i) list.Update(0.2f);
    EXPECT_NEAR(list.Clock, 0.6f, 1e-4);
    EXPECT_EQ(list.CurrentFrame(), 1u);
    list.Clock = 1.0f;  // the running sum must exceed the clock: the third frame
    EXPECT_EQ(list.CurrentFrame(), 2u);

    list.Clock = 0;
    list.Update(2.0f);  // exactly one cycle: stays at the end, showing the last frame
    EXPECT_EQ(list.Clock, 2.0f);
    EXPECT_EQ(list.CurrentFrame(), 2u);
    // From 2 the clock reaches 6, exactly three cycles, and lands on the end of the list again
    // instead of on 0.
    list.Update(4.0f);
    EXPECT_EQ(list.Clock, 2.0f);

    // Durations summing to 0 never wrap and always show the last frame.
    TIflList still = Frames({0, 0, 0});
    still.Update(7.5f);
    EXPECT_EQ(still.Clock, 7.5f);
    EXPECT_EQ(still.CurrentFrame(), 2u);

    // Long pauses and tiny totals wrap at once instead of spinning; bad steps change nothing.
    TIflList tiny = Frames({1e-6f, 1e-6f});
    // This step spans about 5e14 cycles, so taking off one total at a time would practically never
    // finish.
    tiny.Update(1e9f);
    EXPECT_GE(tiny.Clock, 0.0f);
    EXPECT_LE(tiny.Clock, 2e-6f);
    TIflList big = Frames({1.0f, 1.0f});
    big.Clock = 1.5f;
    big.Update(-1.0f);
    big.Update(std::numeric_limits<float>::quiet_NaN());
    big.Update(std::numeric_limits<float>::infinity());
    EXPECT_EQ(big.Clock, 1.5f);
    big.Update(1e8f + 0.25f);
    EXPECT_LE(big.Clock, 2.0f);

    // An empty list also answers 0, so a caller has to check that there are frames before using
    // the index.
    EXPECT_EQ(TIflList().CurrentFrame(), 0u);
    EXPECT_TRUE(IsIflName("x.IfL"));
    EXPECT_FALSE(IsIflName("x.jpg"));
    EXPECT_FALSE(IsIflName(nullptr));
}

TEST(IflList, AClockThatRanTenHoursStillMovesByMilliseconds) {
    TIflList list;
    list.Frames.resize(1);  // a total of 0 never wraps: the clock only grows
    // Near 36000 neighbouring floats are about 0.0039 apart, so adding 0.001 to a float clock
    // would round back to the same value. Clock has to keep double precision for the 60 small
    // steps to add up to 0.060.
    list.Update(36'000.0f);
    const double before = list.Clock;
    for (int i = 0; i < 60; ++i) list.Update(0.001f);
    EXPECT_NEAR(list.Clock - before, 0.060, 1e-6);
}

}  // namespace
