/*
 * Checks the notice that SplitNoticeText() gives when the price jumps at the seam between two runs
 * of bars. bars() builds the seam from the close before it and the open after it; the tests vary
 * the prices, the gap in days, the periodicity word and the date of the other end. An empty
 * optional means no notice.
 */
#include "import/merge/SplitNotice.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using foundation::DateTime;

// The second bar closes one above its open and has volume, so by default it does not count as
// flat.
SeamBars bars(double closeA, double openB, double gapDays = 1, bool hasOpen = true)
{
    SeamBars s;
    s.a = DateTime(2003, 1, 2);
    s.closeA = closeA;
    s.b = DateTime(s.a.Value() + gapDays);
    s.openB = openB;
    s.closeB = openB + 1;
    s.volumeB = 1000;
    s.hasOpen = hasOpen;
    return s;
}

TEST(SplitNoticeTest, JumpsGiveTheirSplitFigures)
{
    struct Case {
        double open;
        const char* figures; // empty: no notice
    };
    // The close before the seam is 100, so an open of 80 gives 100 / 80 = 1.25, a 5-for-4 split.
    // The match is not exact: 66 gives about 1.515 and still counts as 3-for-2, while 86 and 3.9
    // fit no figures.
    const Case cases[] = {
        {50, "A 2-for-1 stock split"},
        {200, "A 1-for-2 reverse split"},
        {80, "A 5-for-4 stock split"},
        {125, ""},
        {86, ""},
        {5, "A 20-for-1 stock split"},
        {3.9, ""},
        {40, "A 5-for-2 stock split"},
        {66, "A 3-for-2 stock split"},
        {300, "A 1-for-3 reverse split"},
    };
    for (const Case& c : cases) {
        const auto text = SplitNoticeText(bars(100, c.open), 0x20001, DateTime(0.0));
        if (std::string(c.figures).empty()) {
            EXPECT_FALSE(text.has_value()) << c.open << ": " << text.value_or("");
        } else {
            ASSERT_TRUE(text.has_value()) << c.open;
            EXPECT_EQ(text->rfind(std::string("Split: ") + c.figures, 0), 0u) << *text;
        }
    }
}

TEST(SplitNoticeTest, WholeTextNamesTheSeamOrTheRange)
{
    const SeamBars s = bars(100, 50);
    EXPECT_EQ(SplitNoticeText(s, 0x20001, DateTime(0.0)).value(),
              "Split: A 2-for-1 stock split may have occurred after " + s.a.Format("%m/%d/%Y") +
                  ". Double-click on this message for more information.");
    const DateTime other(2003, 2, 3);
    EXPECT_EQ(SplitNoticeText(s, 0x20001, other).value(), "Split: A 2-for-1 stock split may have occurred between " +
                                                              s.a.Format("%m/%d/%Y") + " and 02/03/2003" +
                                                              ". Double-click on this message for more information.");
    // An other date equal to the seam's first date also gives the "after" wording. It starts at
    // 47: 7 characters for "Split: ", 21 for the figures and 19 for " may have occurred ".
    EXPECT_EQ(SplitNoticeText(s, 0x20001, s.a).value().find("after "), 47u);
}

TEST(SplitNoticeTest, GapsPeriodicitiesAndFlatBars)
{
    // The gap limit belongs to the periodicity word: 7 days pass and 8 do not for 0x20001, 30 pass
    // and 32 do not for 0x2001E.
    EXPECT_FALSE(SplitNoticeText(bars(100, 50, 8), 0x20001, DateTime(0.0)));
    EXPECT_TRUE(SplitNoticeText(bars(100, 50, 7), 0x20001, DateTime(0.0)));
    EXPECT_FALSE(SplitNoticeText(bars(100, 50, 7, false), 0x20007, DateTime(0.0)));
    EXPECT_TRUE(SplitNoticeText(bars(100, 50, 30), 0x2001E, DateTime(0.0)));
    EXPECT_FALSE(SplitNoticeText(bars(100, 50, 32), 0x2001E, DateTime(0.0)));
    EXPECT_TRUE(SplitNoticeText(bars(100, 50, 60), 0x40001, DateTime(0.0))) << "other words have no limit";
    // The price still halves here, but a bar with open equal to close and no volume gives no
    // notice.
    SeamBars flat = bars(100, 50);
    flat.closeB = 50;
    flat.volumeB = 0;
    EXPECT_FALSE(SplitNoticeText(flat, 0x20001, DateTime(0.0)));
    SeamBars none = bars(100, 50);
    none.b = DateTime(0.0);
    EXPECT_FALSE(SplitNoticeText(none, 0x20001, DateTime(0.0)));
}

} // namespace
