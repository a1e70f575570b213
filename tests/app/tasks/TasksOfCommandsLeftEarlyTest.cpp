// The user's commands that show a task in Current Tasks, each left early by a refused write or by
// a file that is not what it should be: the task manager holds no task of them afterwards, and
// the command's task was completed as failed.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/setup/ProgramProcessing.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "platform/WriteScopeMark.h"
#include "processing/tasks/TaskManager.h"
#include "userpath/ScriptedDialogServices.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QDialog>
#include <QPushButton>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace {

class TasksOfCommandsLeftEarly : public userpath::UserPathTest {
protected:
    void TearDown() override
    {
        // The fault is kept outside the fixture, so it is cleared here for a test that ends before
        // its own reset, and before the base class tears down under it.
        platform::SetWriteScopeFault({});
        UserPathTest::TearDown();
    }
    processing::CTaskManager& Tasks() { return Processing().TaskManager(); }
};

// One command to leave early. An ASSERT inside run returns from that function alone, so the loop's
// checks after it still take place.
struct LeftEarly {
    const char* command;
    std::function<void()> run;
};

TEST_F(TasksOfCommandsLeftEarly, NoTaskIsLeftRunningAndTheCommandsTaskEndsFailed)
{
    const long abc = ImportTextSeries("ABC", "Date,Close\n" + userpath::WaveBars(20));
    ASSERT_GT(abc, 0);
    const std::filesystem::path notAQuantiset = Scratch() / "not-a-quantiset.vqs";
    // The temporary stream closes at the end of this statement, so the text is written out before
    // the import opens the file.
    std::ofstream(notAQuantiset) << "These lines are no quantiset.\n";
    std::string stopped;
    const LeftEarly rows[] = {
        {"the series' Properties, Remove Some Data on its Name page, under another program's hold",
         [&] {
             // The handler must be in place before the menu item is chosen below, since it works
             // on the dialog while that is shown.
             auto dialog = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& shown) {
                 dialogs::CDataNamePage& page = *shown.Sheet().NamePage();
                 // Accepts the nested date range dialog at once, leaving its range as it was set
                 // up.
                 page.SetRemoveDialogRunner([](dialogs::CRemoveDateRangeDialog&) { return int(QDialog::Accepted); });
                 {
                     // The hold ends with this block, so the removal meets it and the Close click
                     // does not.
                     userpath::OutsideWriteHold hold(PortfolioFile());
                     userpath::Click(page.RemoveButton());
                 }
                 userpath::Click(shown.CloseButton());
             });
             ASSERT_TRUE(ChoosePaneMenuItem(abc, 1, views::CPortfolioTreeWindow::kCmdProperties));
             EXPECT_TRUE(dialog.Ran());
             EXPECT_EQ(Dialogs().CountTitled("Remove Failed"), 1);
         }},
        {"Import Data of a new series, its write refused",
         [&] {
             // Refuses this one scope and lets the others through, so the failure falls on the
             // write of the new series.
             platform::SetWriteScopeFault([](std::string_view scope) {
                 return scope == "import_new_series" ? platform::InjectedRefusal::kBusy
                                                     : platform::InjectedRefusal::kNone;
             });
             (void)ImportTextFile("NEWONE", "Date,Close\n" + userpath::WaveBars(20), 0, &stopped);
             platform::SetWriteScopeFault({});
             EXPECT_EQ(SeriesId("NEWONE"), 0);
         }},
        {"Import Quantiset of a file that is not one",
         [&] {
             // Queued before the trigger, because the command needs its answer while it runs.
             Dialogs().QueueChoice(notAQuantiset.string());
             ASSERT_TRUE(Trigger(app::kCmdImportQuantiset));
             EXPECT_EQ(Dialogs().CountTitled("Import Failed"), 1);
         }},
    };
    for (const LeftEarly& row : rows) {
        SCOPED_TRACE(row.command);
        ASSERT_TRUE(WaitUntilIdle());
        Dialogs().Clear();
        // The failed count runs on from row to row, so each row compares with its own start. The
        // wait above keeps tasks of the set-up or the previous row from finishing inside this
        // row's count.
        const long failedBefore = Tasks().GetFailedTaskCount();
        row.run();
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(Tasks().GetProgressTaskCount(), 0) << "no task of the command is left running";
        EXPECT_EQ(Tasks().GetChildTaskCount(), 0) << "nor one of its steps";
        EXPECT_GT(Tasks().GetFailedTaskCount(), failedBefore) << "the command's task ended as failed";
    }
}

} // namespace
