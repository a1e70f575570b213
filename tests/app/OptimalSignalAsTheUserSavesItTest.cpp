// An optimal signal saved from the frame's new-field wizard is analysed by the program's own
// processing, which goes on running and processes what changes next.

#include "userpath/UserPath.h"

#include "app/ProgramProcessing.h"
#include "app/frame/FrameCommands.h"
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

TEST_F(OptimalSignalAsTheUserSavesIt, ItIsAnalysedAndProcessingGoesOnWithTheNextChange)
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2004, 1, 1);
    for (int bar = 0; bar < 120; day = day.addDays(1))
        if (day.dayOfWeek() <= 5)
            text << day.toString("MM/dd/yyyy").toStdString() << ',' << 50.0 + 8.0 * std::sin(bar++ * 0.25) << '\n';
    const long series = ImportTextSeries("SWING", text.str());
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

} // namespace
