// A prediction as the user makes and trains it: the frame's Add Prediction Field, the wizard's
// pages answered by typing, the training run by the program's own processing, and what the user
// sees of it in the task detail dialog and on the analysis pages.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/setup/ProgramProcessing.h"
#include "app/tasks/TaskDetailDialog.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "dialogs/analysis/AnalysisGrid.h"
#include "dialogs/analysis/prediction/FieldPredictionAnalysisPage.h"
#include "dialogs/analysis/prediction/PreAnalysisOverviewPage.h"
#include "dialogs/analysis/prediction/PreAnalysisTabSheet.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "processing/tasks/Task.h"
#include "processing/tasks/TaskManager.h"

#include <QApplication>
#include <QDate>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

using userpath::PredictionAnswers;

constexpr int kBars = 90;

// Weekday closes from 1/1/2004: a rising wave.
std::string WaveSeries(int bars = kBars)
{
    std::ostringstream text;
    text << "Date,Close\n";
    QDate day(2004, 1, 1);
    for (int bar = 0; bar < bars; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        text << day.toString("MM/dd/yyyy").toStdString() << ',' << 100.0 + 10.0 * std::sin(bar * 0.3) + bar * 0.5
             << '\n';
        ++bar;
    }
    return text.str();
}

int WeekdaysBetween(const QDate& first, const QDate& last)
{
    int count = 0;
    for (QDate day = first; day <= last; day = day.addDays(1))
        count += day.dayOfWeek() <= 5 ? 1 : 0;
    return count;
}

class PredictionAsTheUserMakesIt : public userpath::UserPathTest {
protected:
    // One stored analysis row of the field: the sample count and the dates of the subset
    // (0 training, 1 cross validation, 2 testing) and the passes the training completed.
    struct Analysed {
        long samples = 0;
        std::string start;
        std::string end;
        long passes = 0;
    };
    Analysed Analysis(long field, int subset)
    {
        // The dates are stored as days since 12/30/1899.
        const std::string row = ReadRow(
            "SELECT [Samples:0], date([Start Date] + 2415018.5), date([End Date] + 2415018.5), [Passes Completed] FROM "
            "[Field Analysis] WHERE [Field ID] = ? AND [Subset] = " +
                std::to_string(subset),
            std::to_string(field));
        Analysed analysed;
        if (row.empty())
            return analysed;
        std::vector<std::string> parts;
        std::stringstream in(row);
        for (std::string part; std::getline(in, part, '|');)
            parts.push_back(part);
        analysed.samples = std::stol(parts[0]);
        analysed.start = parts[1];
        analysed.end = parts[2];
        analysed.passes = parts[3] == "NULL" ? 0 : std::stol(parts[3]);
        return analysed;
    }
    long ProcessingType(long field)
    {
        return ReadNumber("SELECT [Processing Type] FROM [Fields] WHERE [Field ID] = ?", std::to_string(field));
    }
};

// The range and the 25 % / 25 % division typed in the range dialog of the wizard are what trains:
// the training rows only, the held-out sets analysed on their own bars, and the analysis pages
// show each set's summary and sample count.
TEST_F(PredictionAsTheUserMakesIt, TheRangeAndDivisionTypedInTheWizardAreWhatTrainsAndIsAnalysed)
{
    const long series = ImportTextSeries("WAVE", WaveSeries());
    ASSERT_NE(series, 0);
    PredictionAnswers answers;
    answers.passes = 2;
    answers.epochs = 20;
    answers.range = PredictionAnswers::Range{QDate(2004, 1, 12), QDate(2004, 3, 19), 25, 25};
    const long field = MakePrediction(series, answers);
    ASSERT_NE(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ProcessingType(field), 0) << "the training ran to its end";

    const int rangeBars = WeekdaysBetween(answers.range->start, answers.range->end);
    const Analysed training = Analysis(field, 0);
    const Analysed validation = Analysis(field, 1);
    const Analysed testing = Analysis(field, 2);
    EXPECT_GT(validation.samples, 0) << "a cross-validation set was held out";
    EXPECT_GT(testing.samples, 0) << "a testing set was held out";
    EXPECT_LE(training.samples + validation.samples + testing.samples, rangeBars) << "only the bars of the typed range";
    EXPECT_NEAR(validation.samples, rangeBars / 4, 2);
    EXPECT_NEAR(testing.samples, rangeBars / 4, 2);
    EXPECT_NEAR(training.samples, rangeBars / 2, 3);
    EXPECT_GE(training.start, "2004-01-12");
    EXPECT_LT(training.end, validation.start) << "the sets follow in their order";
    EXPECT_LT(validation.end, testing.start);
    EXPECT_LE(testing.end, "2004-03-19");

    // Analyze Field on the series, the prediction chosen: the analysis pages of its sheet.
    std::string summary;
    std::vector<std::string> samples;
    const auto choose = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
        QTreeWidgetItem* item = chooser.Tree()->FindItem(answers.name);
        if (!item) {
            ADD_FAILURE() << "the chooser offers no " << answers.name;
            return chooser.reject();
        }
        chooser.Tree()->setCurrentItem(item);
        userpath::Click(userpath::ButtonNamed(chooser, "OK"));
    });
    const auto sheet = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& opened) {
        auto* page = opened.findChild<dialogs::CFieldPredictionAnalysisPage*>();
        if (!page) {
            ADD_FAILURE() << "the sheet shows no prediction analysis";
        } else {
            auto& overview = page->TabSheet().OverviewPage().Grid();
            summary = overview.CellText(1, 2).toStdString();
            // "Overall Samples" of the training, cross-validation and testing rows.
            for (int row = 7; row <= 9; ++row)
                samples.push_back(overview.CellText(row, 4).toStdString());
        }
        opened.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
    EXPECT_TRUE(choose.Ran());
    ASSERT_TRUE(sheet.Ran());
    EXPECT_EQ(summary, "Testing Summary");
    EXPECT_EQ(samples, (std::vector<std::string>{std::to_string(training.samples), std::to_string(validation.samples),
                                                 std::to_string(testing.samples)}));
}

// Retrain Prediction on the analysis overview, answered Yes and the sheet left with OK: the
// prediction is trained again and analysed again, its three analysis rows holding their samples
// as the first training left them, even where the new training moved no value (a fixed seed).
TEST_F(PredictionAsTheUserMakesIt, RetrainPredictionFromTheAnalysisOverviewAnalysesTheNewTraining)
{
    const long series = ImportTextSeries("WAVE", WaveSeries());
    ASSERT_NE(series, 0);
    PredictionAnswers answers;
    answers.passes = 1;
    answers.epochs = 20;
    answers.range = PredictionAnswers::Range{QDate(2004, 1, 12), QDate(2004, 3, 19), 25, 25};
    const long field = MakePrediction(series, answers);
    ASSERT_NE(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<long> first;
    for (int subset = 0; subset <= 2; ++subset)
        first.push_back(Analysis(field, subset).samples);
    ASSERT_GT(first[0], 0) << "the first training was analysed";

    const int asked = Dialogs().CountTitled("Retrain Field?");
    bool pressed = false;
    const auto choose = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& chooser) {
        QTreeWidgetItem* item = chooser.Tree()->FindItem(answers.name);
        if (!item)
            return chooser.reject();
        chooser.Tree()->setCurrentItem(item);
        userpath::Click(userpath::ButtonNamed(chooser, "OK"));
    });
    const auto sheet = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& opened) {
        auto* page = opened.findChild<dialogs::CFieldPredictionAnalysisPage*>();
        if (!page) {
            ADD_FAILURE() << "the sheet shows no prediction analysis";
            return (void)opened.PressCancel();
        }
        Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
        pressed = userpath::Click(userpath::ButtonNamed(page->TabSheet().OverviewPage(), "Retrain Prediction"));
        opened.PressOk();
    });
    ASSERT_TRUE(Trigger(app::kCmdAnalyzeField));
    EXPECT_TRUE(choose.Ran());
    ASSERT_TRUE(sheet.Ran());
    ASSERT_TRUE(pressed) << "the overview offers Retrain Prediction";
    EXPECT_EQ(Dialogs().CountTitled("Retrain Field?"), asked + 1) << "the button asked";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ProcessingType(field), 0) << "the retraining ran to its end";
    for (int subset = 0; subset <= 2; ++subset)
        EXPECT_EQ(Analysis(field, subset).samples, first[static_cast<std::size_t>(subset)])
            << "subset " << subset << " analysed again";
}

// The brief optimisation a new prediction starts with checks its networks on the cross-validation
// set ("Optimize Training Set, Checking Cross Val."): with the division typed in the range dialog,
// every generation of its curve holds the checked fitness of its best network.
TEST_F(PredictionAsTheUserMakesIt, TheBriefOptimisationChecksEachGenerationOnTheCrossValidationSet)
{
    const long series = ImportTextSeries("WAVE", WaveSeries(400));
    ASSERT_NE(series, 0);
    PredictionAnswers answers;
    answers.training = PredictionAnswers::Training::Brief;
    answers.passes = 1;
    answers.epochs = 20;
    answers.range = PredictionAnswers::Range{QDate(2004, 1, 12), QDate(2005, 6, 30), 25, 25};
    const long field = MakePrediction(series, answers);
    ASSERT_NE(field, 0);
    ASSERT_TRUE(WaitUntilIdle(std::chrono::minutes(5)));
    EXPECT_EQ(ProcessingType(field), 0) << "the optimisation ran to its end";

    // The generations below the summary row (-1) and the first population's row (0); a value that
    // was not checked is stored as the missing value.
    const std::string table = "[Field Progress:" + std::to_string(field) + "_T]";
    const std::string counts =
        ReadRow("SELECT count(*), sum([Value 2] IS NOT NULL AND [Value 2] <> ?) FROM " + table + " WHERE [Index] >= 1",
                "2.2250738585072014e-308");
    ASSERT_FALSE(counts.empty());
    const long generations = std::stol(counts.substr(0, counts.find('|')));
    EXPECT_GT(generations, 0) << "the optimisation ran generations";
    EXPECT_EQ(counts, std::to_string(generations) + "|" + std::to_string(generations))
        << "every generation was checked on the cross-validation set";
    EXPECT_GT(Analysis(field, 1).samples, 0) << "the kept network was judged on the cross-validation set too";
}

// What the user sees in the detail dialog of a running training, sampled as it runs: the pass
// named on its second line and the percent of its progress bar.
struct Seen {
    int pass = 0;
    int percent = 0;
};

int PassOf(const std::string& line)
{
    const std::size_t at = line.find("Pass ");
    return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 5);
}

// The percent of a text such as "Training (35%)"; -1 without one.
int PercentIn(const std::string& text)
{
    const std::size_t open = text.rfind('(');
    return open == std::string::npos || text.find("%)", open) == std::string::npos
               ? -1
               : std::atoi(text.c_str() + open + 1);
}

// One figure of progress for a training in the three places the user reads it: its row in Current
// Tasks, its detail dialog (opened by the row's "?") and the general dialog (the "?" of the status
// line): the same percent, inside the share of the training that the dialog's "Pass x of y" names,
// and the same remaining time in both dialogs.
TEST_F(PredictionAsTheUserMakesIt, CurrentTasksAndBothDetailDialogsShowOneFigureOfATrainingsProgress)
{
    constexpr int kPasses = 5;
    // From the second pass on a pass's share of the training differs from the pass's own percent;
    // the passes after it keep the training running while the displays catch up.
    constexpr int kReadFromPass = 2;
    const long series = ImportTextSeries("WAVE", WaveSeries());
    ASSERT_NE(series, 0);
    PredictionAnswers answers;
    answers.passes = kPasses;
    answers.epochs = 10000;
    answers.epochsWithoutImprovement = 10000;
    const long field = MakePrediction(series, answers);
    ASSERT_NE(field, 0);

    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    const auto rowOf = [&] {
        for (int r = 0; r < tasks->Model().Count(); ++r)
            if (tasks->Model().Row(r).fieldId == field)
                return r;
        return -1;
    };
    ASSERT_TRUE(userpath::WaitFor([&] { return rowOf() >= 0; })) << "the training shows in Current Tasks";
    const QModelIndex details = tasks->Model().index(rowOf(), app::TaskListModel::kColumnDetails);
    QTest::mouseClick(tasks->Table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tasks->Table()->visualRect(details).center());
    ASSERT_TRUE(userpath::Click(userpath::ButtonNamed(*tasks, "?"))) << "the status line's \"?\"";
    QPointer<app::TaskDetailDialog> own, general;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<app::TaskDetailDialog*>(window); d && d->isVisible())
                (d->TaskId() != 0 ? own : general) = d;
        return own && general;
    })) << "both dialogs opened";

    // What the three places show, once the training has reached that pass.
    struct Shown {
        int pass = 0;
        int row = -1, own = -1, general = -1;
        std::string ownRemaining, generalRemaining;
    };
    Shown shown;
    const auto read = [&] {
        const int r = rowOf();
        if (!own || !general || r < 0 || PassOf(own->LineText(1)) < kReadFromPass)
            return false;
        shown.pass = PassOf(own->LineText(1));
        shown.row = PercentIn(tasks->Model().Row(r).status);
        shown.own = own->PercentShown();
        shown.general = general->PercentShown();
        shown.ownRemaining = own->RemainingText();
        shown.generalRemaining = general->RemainingText();
        return true;
    };
    const auto inPass = [&](int percent) {
        return percent >= (shown.pass - 1) * 100 / kPasses && percent <= shown.pass * 100 / kPasses + 1;
    };
    // The displays are redrawn as the training reports, at most once a second: wait for a moment
    // when they have all caught up with the same pass.
    const bool agreed = userpath::WaitFor([&] {
        return read() && inPass(shown.row) && inPass(shown.own) && inPass(shown.general) &&
               shown.ownRemaining == shown.generalRemaining;
    });
    EXPECT_TRUE(agreed) << "pass " << shown.pass << " of " << kPasses << ": Current Tasks " << shown.row
                        << "%, its dialog " << shown.own << "% (" << shown.ownRemaining << " remaining), the "
                        << "general dialog " << shown.general << "% (" << shown.generalRemaining << ")";
    // The rest of the training is not waited for: Stop Training ends it.
    if (own) {
        Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
        userpath::Click(userpath::ButtonNamed(*own, "Stop Training"));
    }
    ASSERT_TRUE(WaitUntilIdle());
}

// Stop Training in the detail dialog of the running training (opened by the "?" of its row in
// Current Tasks) asks, and Yes stops it: no later pass runs. Each pass is a share of the training:
// the bar moves on across the passes and never goes back.
TEST_F(PredictionAsTheUserMakesIt, StopTrainingInTheDetailDialogAsksAndStopsAndTheBarMovesOnAcrossPasses)
{
    constexpr int kPasses = 5;
    // Two changes of pass are seen before the press; the passes after it are never run.
    constexpr int kStopInPass = 3;
    const long series = ImportTextSeries("WAVE", WaveSeries());
    ASSERT_NE(series, 0);
    PredictionAnswers answers;
    answers.passes = kPasses;
    // Passes long enough for the bar to be seen moving in each, and no longer.
    answers.epochs = 10000;
    answers.epochsWithoutImprovement = 10000;
    const long field = MakePrediction(series, answers);
    ASSERT_NE(field, 0);

    // The field's row in Current Tasks, and its "?".
    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(tasks, nullptr);
    int row = -1;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (int r = 0; r < tasks->Model().Count(); ++r)
            if (tasks->Model().Row(r).fieldId == field)
                row = r;
        return row >= 0;
    })) << "the training shows in Current Tasks";
    const QModelIndex details = tasks->Model().index(row, app::TaskListModel::kColumnDetails);
    QTest::mouseClick(tasks->Table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tasks->Table()->visualRect(details).center());
    app::TaskDetailDialog* dialog = nullptr;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* d = dynamic_cast<app::TaskDetailDialog*>(window); d && d->isVisible() && d->TaskId() != 0)
                dialog = d;
        return dialog != nullptr;
    })) << "the row's \"?\" opened its detail dialog";

    std::vector<Seen> seen;
    bool pressed = false;
    std::size_t pressedAt = 0; // the samples seen before the press
    int stoppedIn = 0;         // the pass it was pressed in
    const int asked = Dialogs().CountTitled("Stop Training");
    QTimer watch;
    watch.setInterval(2);
    // The dialog goes when its task ends.
    QPointer<app::TaskDetailDialog> shown(dialog);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!shown)
            return;
        const int pass = PassOf(shown->LineText(1));
        if (pass == 0)
            return;
        seen.push_back({pass, shown->PercentShown()});
        const auto first = std::find_if(seen.begin(), seen.end(), [&](const Seen& s) { return s.pass == pass; });
        // From pass 3 on, once the pass shows progress (a busy machine may show a pass late).
        if (!pressed && ((pass == kStopInPass && shown->PercentShown() > first->percent) || pass > kStopInPass)) {
            pressed = true;
            stoppedIn = pass;
            pressedAt = seen.size();
            Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
            userpath::Click(userpath::ButtonNamed(*shown, "Stop Training"));
        }
    });
    watch.start();
    ASSERT_TRUE(WaitUntilIdle());
    watch.stop();

    ASSERT_TRUE(pressed) << "the training never came to pass " << kStopInPass;
    EXPECT_EQ(Dialogs().CountTitled("Stop Training"), asked + 1) << "the button asked";
    // The bar is the field's: its training stage moves it on once per pass, from where the stage
    // starts, and never past 100 %.
    int lastPass = 0;
    std::vector<int> highest(kPasses + 1, 0), lowest(kPasses + 1, 101);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        const Seen& s = seen[i];
        EXPECT_LE(s.percent, 100) << "pass " << s.pass;
        EXPECT_GE(s.pass, lastPass) << "passes follow one another";
        if (i > 0 && i < pressedAt) {
            EXPECT_GE(s.percent, seen[i - 1].percent) << "pass " << s.pass << ": the bar only moves on";
        }
        lastPass = std::max(lastPass, s.pass);
        auto& high = highest[static_cast<std::size_t>(s.pass)];
        auto& low = lowest[static_cast<std::size_t>(s.pass)];
        high = std::max(high, s.percent);
        low = std::min(low, s.percent);
    }
    ASSERT_LT(stoppedIn, kPasses) << "pressed before the last pass";
    EXPECT_EQ(lastPass, stoppedIn) << "no pass ran after Yes";
    // Each pass seen after another starts where the other ended or above, and a pass moves on as
    // it runs.
    int passesSeen = 0;
    for (int pass = 2; pass <= stoppedIn; ++pass) {
        const auto at = static_cast<std::size_t>(pass);
        if (highest[at - 1] == 0 || lowest[at] > 100)
            continue;
        ++passesSeen;
        EXPECT_GE(lowest[at], highest[at - 1]) << "pass " << pass << " takes the bar on from the last";
    }
    EXPECT_GT(passesSeen, 0) << "two passes in a row were seen";
    bool moving = false;
    for (int pass = 1; pass <= stoppedIn; ++pass)
        moving = moving || highest[static_cast<std::size_t>(pass)] > lowest[static_cast<std::size_t>(pass)];
    EXPECT_TRUE(moving) << "a pass shows its progress as it runs";
    EXPECT_EQ(Analysis(field, 0).passes, stoppedIn) << "the stored analysis counts the passes that ran";
}

} // namespace
