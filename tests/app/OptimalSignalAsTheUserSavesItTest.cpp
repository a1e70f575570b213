// An optimal signal saved from the frame's new-field wizard is analysed by the program's own
// processing, which goes on running and processes what changes next.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/setup/AutomationSetup.h"
#include "app/setup/ProgramProcessing.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"
#include "automation/objects/fields/AutoVQFieldOwners.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/signal/FieldOptimalPage.h"
#include "processing/tasks/TaskManager.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>

#include <cmath>
#include <sstream>

namespace {

class OptimalSignalAsTheUserSavesIt : public userpath::UserPathTest {
protected:
    // The frame's Add Optimal Signal Field on the series: the profit and look-ahead typed, the
    // name typed on the last page (a question about missing trading settings answered Yes).
    long MakeOptimalSignal(long series, const std::string& name)
    {
        if (!ClickPortfolioRow(series, 1))
            return 0;
        bool finished = false;
        const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
            for (int step = 0; step < 4 && !finished; ++step) {
                if (auto* optimal = dynamic_cast<dialogs::CFieldOptimalPage*>(sheet.ActivePage())) {
                    userpath::TypeInto(optimal->ProfitEdit(), "2");
                    userpath::TypeInto(optimal->BarsEdit(), "10");
                } else if (auto* names = dynamic_cast<dialogs::CNewFieldNamePage*>(sheet.ActivePage())) {
                    userpath::TypeInto(names->NameBox(), QString::fromStdString(name));
                    finished = userpath::Click(sheet.FinishButton());
                    break;
                }
                if (!userpath::Click(sheet.NextButton()))
                    break;
            }
            if (!finished)
                sheet.PressCancel();
        });
        const int asked = Dialogs().CountTitled("Data Missing Trading Settings");
        Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
        if (!Trigger(app::kCmdAddOptimalSignalField))
            return 0;
        if (Dialogs().CountTitled("Data Missing Trading Settings") == asked)
            Dialogs().DropQueuedAnswer();
        if (!wizard.Ran() || !finished) {
            ADD_FAILURE() << "the optimal signal wizard " << (wizard.Ran() ? "was not finished" : "did not open");
            return 0;
        }
        return FieldId(name);
    }
    long Number(const std::string& select, long field) { return ReadNumber(select, std::to_string(field)); }
};

using automation::S_OK;

// Swings, then from bar calmFrom on a close that no longer moves.
std::string SwingSeries(int bars = 120, int calmFrom = 120)
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2004, 1, 1);
    for (int bar = 0; bar < bars; day = day.addDays(1))
        if (day.dayOfWeek() <= 5) {
            const int at = std::min(bar++, calmFrom);
            text << day.toString("MM/dd/yyyy").toStdString() << ',' << 50.0 + 8.0 * std::sin(at * 0.25) << '\n';
        }
    return text.str();
}

TEST_F(OptimalSignalAsTheUserSavesIt, ItIsAnalysedAndProcessingGoesOnWithTheNextChange)
{
    const long series = ImportTextSeries("SWING", SwingSeries());
    ASSERT_NE(series, 0);
    processing::CTaskManager& tasks = Processing().TaskManager();

    const long signal = MakeOptimalSignal(series, "Best Swings");
    ASSERT_NE(signal, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", signal), 0)
        << "nothing is left pending (576 is the analysis still waiting)";
    EXPECT_EQ(Number("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] = ?", signal), 1)
        << "the signal was analysed";
    EXPECT_FALSE(tasks.IsStopped()) << "processing goes on";
    EXPECT_EQ(tasks.GetConsecutiveRequeues(), 0);
    EXPECT_EQ(tasks.GetRequeueFailures(), 0);

    // The next change is processed too.
    const long next = MakeOptimalSignal(series, "More Swings");
    ASSERT_NE(next, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", next), 0);
    EXPECT_EQ(Number("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] = ?", next), 1);
    EXPECT_FALSE(tasks.IsStopped());
    EXPECT_EQ(tasks.GetConsecutiveRequeues(), 0);
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%consecutive requeue%"), 0);
}

// A signal with trades stays without the warning that it has none when a new bar comes in: only
// the last bars are computed again, and in a calm close they hold no entry.
TEST_F(OptimalSignalAsTheUserSavesIt, ANewBarPostsNoWarningAboutMissingEntrySignals)
{
    constexpr int kCalm = 80;
    const long series = ImportTextSeries("SWING", SwingSeries(120, kCalm));
    ASSERT_NE(series, 0);
    const long signal = MakeOptimalSignal(series, "Best Swings");
    ASSERT_NE(signal, 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string warning = "%No entry signals were generated%";
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", warning), 0);
    EXPECT_GT(Number("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] = ?", signal), 0);

    for (int bars : {121, 122}) {
        ASSERT_EQ(ImportTextSeries("SWING", SwingSeries(bars, kCalm)), series) << "the bars join the series";
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", warning), 0) << bars << " bars";
    }
}

// Each bar's signal is its own decision with the look-ahead bars after it, from the series' first
// bar on: the reads ahead of the first window - 1 bars fill the window before the first row is
// stored. So a series that starts nine bars later holds, on every date the two share, the same
// values; its first nine bars are those of the longer series from its tenth bar on, and only the
// last bars, which have no future, stay without a value.
TEST_F(OptimalSignalAsTheUserSavesIt, TheFirstBarsHoldTheSignalOfTheirOwnDecision)
{
    constexpr int kLater = 9; // the look-ahead typed (10) less one
    const std::string whole = SwingSeries();
    std::string later = "Date,Close\n";
    {
        std::istringstream lines(whole);
        std::string line;
        for (int n = 0; std::getline(lines, line); ++n)
            if (n > kLater)
                later += line + "\n";
    }
    const long first = ImportTextSeries("SWING", whole);
    const long second = ImportTextSeries("LATER", later);
    ASSERT_NE(first, 0);
    ASSERT_NE(second, 0);
    ASSERT_NE(MakeOptimalSignal(first, "Swings"), 0);
    ASSERT_NE(MakeOptimalSignal(second, "Later Swings"), 0);
    ASSERT_TRUE(WaitUntilIdle());
    const std::string a = "[Data Series:" + std::to_string(first) + "]";
    const std::string b = "[Data Series:" + std::to_string(second) + "]";
    const auto valuesOfFirstBars = [&](const std::string& table, const std::string& column) {
        return ReadNumber("SELECT count(v) FROM (SELECT " + column + " AS v FROM " + table +
                              " ORDER BY [Date] LIMIT ? + 0)",
                          std::to_string(kLater));
    };
    EXPECT_EQ(valuesOfFirstBars(a, "[Swings]"), kLater);
    EXPECT_EQ(valuesOfFirstBars(b, "[Later Swings]"), kLater);
    const std::string shared = " FROM " + a + " AS a JOIN " + b + " AS b ON a.[Date] = b.[Date]";
    EXPECT_EQ(ReadNumber("SELECT count(*)" + shared + " WHERE ? = ''", ""), 120 - kLater);
    EXPECT_EQ(ReadNumber("SELECT count(*)" + shared + " WHERE a.[Swings] IS NOT b.[Later Swings] AND ? = ''", ""), 0)
        << ReadRow("SELECT group_concat(quote(a.[Swings]) || '/' || quote(b.[Later Swings]), ' ')" + shared +
                       " WHERE a.[Swings] IS NOT b.[Later Swings] AND ? = ''",
                   "");
    EXPECT_GT(ReadNumber("SELECT count(*) FROM " + b + " WHERE [Later Swings] IS NULL AND ? = ''", ""), 0)
        << "the last bars have no future to look at";
}

// The same field saved as an automation client saves it (a new optimal signal on the series, its
// profit, look-ahead and name set, Save), through the program's side of the object model.
TEST_F(OptimalSignalAsTheUserSavesIt, SavedByAnAutomationClientItIsAnalysedAndProcessingGoesOn)
{
    const long series = ImportTextSeries("SWING", SwingSeries());
    ASSERT_NE(series, 0);
    processing::CTaskManager& tasks = Processing().TaskManager();
    app::AutomationSetup automation(App()); // the object model, without the session bus
    const auto save = [&](const std::string& name) {
        std::shared_ptr<automation::CAutoVQField> field;
        EXPECT_EQ(automation::NewOwnerField(automation.Host(), series, 0, automation::CAutoVQField::kKindOptimalSignal,
                                            field),
                  S_OK);
        auto* signal = dynamic_cast<automation::CAutoVQOptimalSignalField*>(field.get());
        if (!signal) {
            ADD_FAILURE() << "no optimal signal object";
            return 0L;
        }
        EXPECT_EQ(signal->put_MinimumProfit(2.0), S_OK);
        EXPECT_EQ(signal->put_LookAheadBars(10), S_OK);
        EXPECT_EQ(signal->put_Name(name), S_OK);
        EXPECT_EQ(signal->Save(), S_OK);
        return FieldId(name);
    };

    const long signal = save("Bus Swings");
    ASSERT_NE(signal, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", signal), 0);
    EXPECT_EQ(Number("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] = ?", signal), 1);
    EXPECT_FALSE(tasks.IsStopped());
    EXPECT_EQ(tasks.GetConsecutiveRequeues(), 0);

    const long next = save("More Bus Swings");
    ASSERT_NE(next, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Number("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", next), 0);
    EXPECT_EQ(Number("SELECT count(*) FROM [Field Signal Analysis] WHERE [Field ID] = ?", next), 1);
    EXPECT_FALSE(tasks.IsStopped());
    EXPECT_EQ(tasks.GetConsecutiveRequeues(), 0);
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Messages] WHERE [Text] LIKE ?", "%consecutive requeue%"), 0);
}

} // namespace
