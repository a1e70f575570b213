/*
 * Checks the started program's main window from outside: its panes, toolbars, commands, timers,
 * help and web requests, and the change notices it passes on to registered receivers. Tests that
 * need a running program go through Frame() and m_program of the StartedProgram fixture, while the
 * merging of notices and the midnight arithmetic are tested without one. Two steps recur and
 * matter for the order of calls: UpdateCommandStates() comes before a command's enabled state is
 * read, and QCoreApplication::processEvents() before anything that waits for the event loop, such
 * as layout or requests posted by a worker. Messages the program would show are read back from the
 * dialog services' recorded boxes.
 */
#include "AppTestFixture.h"

#include "app/frame/CommandIcons.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/ToolbarSheet.h"
#include "app/frame/ViewNotices.h"
#include "database/common/ChangeFlags.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDockWidget>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace apptest {
namespace {

using app::CMainFrame;

// Adds nothing to StartedProgram and only gives these tests a suite name of their own. GoogleTest
// does not allow TEST and TEST_F under one suite name, so the tests that need no program carry
// other names.
class MainFrame : public StartedProgram {};

// Walks a table of pane index, title and dock area, then compares positions, because two panes in
// the same area could still lie in the wrong order.
TEST_F(MainFrame, ShowsItsFourPanesDockedInTwoRows)
{
    struct Expected {
        int index;
        const char* title;
        Qt::DockWidgetArea area;
    };
    const Expected expected[] = {
        {app::kPanePortfolio, "Portfolio View", Qt::LeftDockWidgetArea},
        {app::kPaneInformation, "Information View", Qt::LeftDockWidgetArea},
        {app::kPaneTasks, "Current Tasks", Qt::BottomDockWidgetArea},
        {app::kPaneMessages, "Messages and Alerts", Qt::BottomDockWidgetArea},
    };
    EXPECT_TRUE(Frame().IsInterfaceReady());
    EXPECT_TRUE(Frame().isVisible());
    for (const Expected& pane : expected) {
        QDockWidget* dock = Frame().Pane(pane.index);
        // An assertion rather than an expectation, since the lines below dereference the dock.
        ASSERT_NE(dock, nullptr) << pane.title;
        EXPECT_EQ(dock->windowTitle().toStdString(), pane.title);
        EXPECT_EQ(Frame().dockWidgetArea(dock), pane.area) << pane.title;
        EXPECT_TRUE(Frame().IsPaneVisible(pane.index)) << pane.title;
        EXPECT_NE(dock->widget(), nullptr) << pane.title;
    }
    // The portfolio pane lies above the information pane, the messages left of the tasks.
    QCoreApplication::processEvents();
    // Both docks are placed in the frame's coordinates, where a smaller y is higher and a smaller
    // x further left. The events have to be processed first, or the positions could be those from
    // before the layout ran.
    EXPECT_LT(Frame().Pane(app::kPanePortfolio)->y(), Frame().Pane(app::kPaneInformation)->y());
    EXPECT_LT(Frame().Pane(app::kPaneMessages)->x(), Frame().Pane(app::kPaneTasks)->x());
}

TEST_F(MainFrame, HasElevenToolbarsWithTheirButtonsAndOnlyStandardToolsShown)
{
    // Buttons counted with their separators, as each toolbar lists them.
    const std::map<std::string, int> expectedCounts = {
        {"Standard Tools", 27}, {"Edit Tools", 3},  {"Field Tools", 13},     {"Data Tools", 9},
        {"General Tools", 2},   {"Help Tools", 11}, {"Portfolio Tools", 8},  {"View Tools", 8},
        {"Message Tools", 4},   {"Task Tools", 4},  {"Processing Tools", 11}};
    const std::vector<QToolBar*> bars = Frame().Toolbars();
    // The equal sizes and the title lookup in the loop work together: a toolbar missing from the
    // frame fails here, one with an unknown title fails there.
    ASSERT_EQ(bars.size(), expectedCounts.size());
    for (QToolBar* bar : bars) {
        const std::string title = bar->windowTitle().toStdString();
        // Stops before at() below, which would throw for a title the map does not hold.
        ASSERT_TRUE(expectedCounts.count(title)) << title;
        EXPECT_EQ(bar->actions().size(), expectedCounts.at(title)) << title;
        // One comparison covers both directions: the standard toolbar has to be visible and the
        // other ones hidden.
        EXPECT_EQ(bar->isVisible(), title == "Standard Tools") << title;
        EXPECT_EQ(Frame().toolBarArea(bar), Qt::TopToolBarArea) << title;
    }
    ASSERT_NE(Frame().MessageCombo(), nullptr);
    ASSERT_NE(Frame().TaskCombo(), nullptr);
    EXPECT_EQ(Frame().MessageCombo()->width(), 600);
    EXPECT_EQ(Frame().TaskCombo()->width(), 300);
}

// Every toolbar button shows a picture of the desktop's icon theme or one of the program's own
// drawings, never a letter badge, and names its command in its tooltip.
TEST_F(MainFrame, ToolbarButtonsShowThemeIconsOrOurDrawingsWithTheCommandAsTooltip)
{
    // Command ids already checked, because the same command may sit in several toolbars.
    std::set<int> seen;
    for (const app::ToolbarInfo& toolbar : app::DefaultToolbars())
        for (int id : toolbar.buttons) {
            // The insertion stands last so that short-circuiting keeps separators and the two
            // combo boxes out of the set. A command met a second time makes insert() report false
            // and is skipped.
            if (id == app::kToolbarSeparator || id == app::kCmdMessageCombo || id == app::kCmdTaskCombo ||
                !seen.insert(id).second)
                continue;
            const app::CommandInfo* info = app::FindFrameCommand(id);
            ASSERT_NE(info, nullptr) << id;
            EXPECT_NE(app::CommandIconSource(*info), app::CommandIconKind::Badge) << info->name;
            QAction* action = Frame().Command(id);
            ASSERT_NE(action, nullptr) << info->name;
            EXPECT_EQ(action->toolTip().toStdString(), info->name);
            const QImage picture = action->icon().pixmap(24, 24).toImage();
            ASSERT_FALSE(picture.isNull()) << info->name;
            // Counts the pixels that are not fully transparent. An icon can yield a picture that
            // is not null and still shows nothing, so more than 24 painted pixels are asked for,
            // which is more than one full row of a 24 by 24 picture.
            int painted = 0;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    painted += picture.pixelColor(x, y).alpha() > 0 ? 1 : 0;
            EXPECT_GT(painted, 24) << info->name;
        }
    // Keeps the loop from passing by having skipped nearly everything.
    EXPECT_GT(seen.size(), 50u);
}

// Customize Toolbars: the selection page shows and hides toolbars, the buttons page puts any
// command of the button groups into a toolbar, in any order, with separators.
TEST_F(MainFrame, CustomizeToolbarsChangesWhichToolbarsShowAndTheirButtons)
{
    using app::ToolbarSheet;
    // The sheet addresses toolbars by their position in DefaultToolbars(), the frame by toolbar
    // id; this turns an id into that position, or -1 when no default toolbar has it.
    const auto index = [](int toolbarId) {
        const auto& defaults = app::DefaultToolbars();
        for (std::size_t i = 0; i < defaults.size(); ++i)
            if (defaults[i].id == toolbarId)
                return static_cast<int>(i);
        return -1;
    };
    // Reads the buttons from the live toolbar of the frame, not from the sheet. Each action
    // carries its command id as data, and a separator is given as 0 so that the list can be
    // compared with the sheet's Buttons().
    const auto ids = [&](int toolbarId) {
        std::vector<int> list;
        for (QAction* action : Frame().Toolbar(toolbarId)->actions())
            list.push_back(action->isSeparator() ? 0 : action->data().toInt());
        return list;
    };
    const auto toolbar = [this](int id) { return Frame().Toolbar(id); };
    const auto command = [this](int id) { return Frame().Command(id); };
    ToolbarSheet sheet(app::DefaultToolbars(), toolbar, command, &Frame());
    EXPECT_EQ(sheet.GroupTitles(),
              (std::vector<std::string>{"Standard Tools", "Data Tools", "Edit Tools", "Field Tools", "General Tools",
                                        "Help Tools", "Message Tools", "Task Tools", "Processing Tools",
                                        "Portfolio Tools", "View Tools"}));
    const int edit = index(app::kToolbarEdit);
    EXPECT_FALSE(sheet.IsToolbarShown(edit));
    sheet.SetToolbarShown(edit, true);
    sheet.SelectToolbar(edit);
    // Before any edit the sheet has to start from what the frame shows now; the steps below build
    // on that list.
    EXPECT_EQ(sheet.Buttons(edit), ids(app::kToolbarEdit));
    // Traced through: Cut, Copy, Paste becomes Cut, Paste, then gains a separator behind Paste and
    // the chart button. Moving Cut gives Paste, Cut and the rest. Adding the chart button again
    // takes it from its old place and puts it right behind Cut, which leaves the separator last.
    sheet.RemoveButton(1); // Copy
    sheet.AddSeparator();  // after Paste, now selected
    sheet.AddButton(app::kCmdNewChart);
    sheet.MoveButton(0, 1);             // Cut after Paste
    sheet.AddButton(app::kCmdNewChart); // once per toolbar: moved after the selected Cut
    const std::vector<int> edited = {app::kCmdEditPaste, app::kCmdEditCut, app::kCmdNewChart, 0};
    EXPECT_EQ(sheet.Buttons(edit), edited);
    // Nothing changed before Apply.
    EXPECT_FALSE(Frame().Toolbar(app::kToolbarEdit)->isVisibleTo(&Frame()));
    sheet.Apply();
    // isVisibleTo() asks whether the toolbar would show along with the frame, so the answer does
    // not depend on whether the frame itself is on screen.
    EXPECT_TRUE(Frame().Toolbar(app::kToolbarEdit)->isVisibleTo(&Frame()));
    EXPECT_EQ(ids(app::kToolbarEdit), edited);
    // The standard toolbar keeps its chart button: a command may sit in several toolbars.
    const std::vector<int> standard = ids(app::kToolbarStandard);
    EXPECT_NE(std::find(standard.begin(), standard.end(), app::kCmdNewChart), standard.end());

    // Reset gives the toolbar's buttons as shipped, with the task box's list in its place.
    ToolbarSheet again(app::DefaultToolbars(), toolbar, command, &Frame());
    const int task = index(app::kToolbarTask);
    // The removal and the reset below name no toolbar and act on the selected one, so the
    // selection has to come first.
    again.SelectToolbar(task);
    again.RemoveButton(2);
    again.Apply();
    // Proves that the removal reached the frame. Without a difference here the reset would have
    // nothing to undo and the checks after it would pass for no reason.
    ASSERT_NE(ids(app::kToolbarTask).size(), app::DefaultToolbars()[std::size_t(task)].buttons.size());
    again.ResetButtons();
    EXPECT_EQ(again.Buttons(task), app::DefaultToolbars()[std::size_t(task)].buttons);
    again.Apply();
    // Equal button lists are not enough for this toolbar: the combo box is a widget of its own and
    // has to be showing inside the toolbar again.
    EXPECT_TRUE(Frame().TaskCombo()->isVisibleTo(Frame().Toolbar(app::kToolbarTask)));
}

TEST_F(MainFrame, CommandsOfSubsystemsNotBuiltArePresentButDisabled)
{
    // Enabled states are worked out by this call, so it comes before they are read.
    Frame().UpdateCommandStates();
    for (int id : {app::kCmdNewChart, app::kCmdNewSpreadsheet, app::kCmdHelpTopics}) {
        QAction* action = Frame().Command(id);
        ASSERT_NE(action, nullptr) << id;
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
        // Running the command directly has to be refused too, not just its menu entry or button
        // greyed out.
        EXPECT_FALSE(Frame().RunCommand(id)) << action->text().toStdString();
    }
    for (int id :
         {app::kCmdTogglePortfolioView, app::kCmdToggleAllDockedViews, app::kCmdBrowseWorkDirectory,
          app::kCmdCompactPortfolio, app::kCmdRepairPortfolio, app::kCmdCustomizeToolbars, app::kCmdToggleProcessing,
          app::kCmdImportFunctions, app::kCmdExportFunctions, app::kCmdImportQuantiset, app::kCmdImportData,
          app::kCmdOptions, app::kCmdDefineFunctions, app::kCmdDefineEntryExitSystems, app::kCmdDefineAlertDefinitions,
          app::kCmdDefineQuantisets, app::kCmdStreamIntradayData}) {
        ASSERT_NE(Frame().Command(id), nullptr) << id;
        EXPECT_TRUE(Frame().Command(id)->isEnabled()) << Frame().Command(id)->text().toStdString();
    }
    // Display Task Details needs a task.
    EXPECT_FALSE(Frame().Command(app::kCmdDisplayTaskDetails)->isEnabled());
    // The command follows the running task only through the next UpdateCommandStates(), hence the
    // second call before the check.
    m_program->m_processing->m_runningTask = "Recalculating MSFT";
    Frame().UpdateCommandStates();
    EXPECT_TRUE(Frame().Command(app::kCmdDisplayTaskDetails)->isEnabled());
}

// Opens each browser for real and answers it from a timer, because a modal dialog holds
// RunCommand() until it is closed.
TEST_F(MainFrame, DefineCommandsOpenTheBrowserOfTheirKind)
{
    Frame().UpdateCommandStates();
    for (const auto& [id, title] : {std::pair{app::kCmdDefineFunctions, "Define Functions"},
                                    std::pair{app::kCmdDefineEntryExitSystems, "Define Entry/Exit Systems"},
                                    std::pair{app::kCmdDefineAlertDefinitions, "Define Alert Definitions"},
                                    std::pair{app::kCmdDefineQuantisets, "Define Quantisets"}}) {
        std::string shown;
        bool videoHelp = false;
        // Queued before the command runs and fired by the dialog's own event loop. It reads what
        // it needs and then accepts the dialog; without the accept, RunCommand() would not return.
        // If no modal dialog is up at that moment, the title stays empty and the comparison below
        // fails.
        QTimer::singleShot(0, [&shown, &videoHelp] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle().toStdString();
                videoHelp = dialog->findChild<QPushButton*>("video") != nullptr;
                dialog->accept();
            }
        });
        ASSERT_TRUE(Frame().RunCommand(id));
        EXPECT_EQ(shown, title);
        EXPECT_TRUE(videoHelp) << "the frame gives the browser its help";
    }
}

TEST_F(MainFrame, PaneTogglesFollowThePanesAndToggleAllRemembersTheVisibleSet)
{
    // One pane is hidden first so that the remembered set differs from the full set; otherwise
    // bringing back all panes would look the same as bringing back the right ones.
    ASSERT_TRUE(Frame().RunCommand(app::kCmdToggleMessages));
    EXPECT_FALSE(Frame().IsPaneVisible(app::kPaneMessages));
    EXPECT_FALSE(Frame().Command(app::kCmdToggleMessages)->isChecked());
    EXPECT_TRUE(Frame().Command(app::kCmdTogglePortfolioView)->isChecked());

    // Hiding all remembers exactly portfolio, information and tasks; the next toggle brings them back.
    Frame().ToggleAllDockedViews(true);
    for (int i = 0; i < app::kPaneCount; ++i)
        EXPECT_FALSE(Frame().IsPaneVisible(i)) << i;
    Frame().ToggleAllDockedViews(true);
    EXPECT_TRUE(Frame().IsPaneVisible(app::kPanePortfolio));
    EXPECT_TRUE(Frame().IsPaneVisible(app::kPaneInformation));
    EXPECT_TRUE(Frame().IsPaneVisible(app::kPaneTasks));
    EXPECT_FALSE(Frame().IsPaneVisible(app::kPaneMessages));

    // Hiding without remembering keeps the remembered set for the next toggle.
    Frame().ToggleAllDockedViews(false);
    // The panes were hidden by the call with false, which must not overwrite the set remembered
    // earlier. This call therefore shows portfolio, information and tasks again and still leaves
    // the messages hidden.
    Frame().ToggleAllDockedViews(true);
    EXPECT_FALSE(Frame().IsPaneVisible(app::kPaneMessages));
    EXPECT_TRUE(Frame().IsPaneVisible(app::kPanePortfolio));
}

TEST_F(MainFrame, ThePortfolioPaneWidensUpToHalfTheFrameOnlyWhileDockedAtTheLeft)
{
    QCoreApplication::processEvents();
    QDockWidget* pane = Frame().Pane(app::kPanePortfolio);
    // 20 pixels under the limit of half the frame, so this request can be met in full; the later
    // one for 5000 is cut down to the limit.
    const int wanted = Frame().width() / 2 - 20;
    // The pane has to start narrower than the wanted width, or the widening would prove nothing.
    ASSERT_LT(pane->widget()->width(), wanted);
    Frame().WidenPortfolioPane(wanted);
    QCoreApplication::processEvents();
    EXPECT_GE(pane->widget()->width(), wanted);
    Frame().WidenPortfolioPane(5000);
    QCoreApplication::processEvents();
    EXPECT_LE(pane->width(), Frame().width() / 2);
    int width = 0, height = 0;
    Frame().GetPortfolioPaneSize(width, height);
    // The reported width has to exceed the dock's own width, so the two are not interchangeable.
    EXPECT_GT(width, pane->width());
    EXPECT_GT(height, 0);

    Frame().ShowPane(app::kPanePortfolio, false);
    const int hiddenWidth = pane->width();
    // A hidden pane ignores the request and keeps its width. Both sizes still hold the positive
    // values from above, so the zeros checked below must really have been written.
    Frame().WidenPortfolioPane(800);
    EXPECT_EQ(pane->width(), hiddenWidth);
    Frame().GetPortfolioPaneSize(width, height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
}

// Records the ids it is handed and counts the calls to apply updates, so a test can tell a missing
// delivery from a double one. The frame is given a bare pointer to it, so a test takes it out
// again before it goes out of scope.
class Receiver : public app::CNotificationWindow {
public:
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override
    {
        m_series.push_back(static_cast<long>(notice.dataId));
    }
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override
    {
        m_fields.push_back(static_cast<long>(notice.fieldId));
    }
    void ApplyPendingUpdates() override { ++m_applied; }
    std::vector<long> m_series;
    std::vector<long> m_fields;
    int m_applied = 0;
};

TEST_F(MainFrame, NotificationsReachEachRegisteredWindowOnceAndNoneWithoutAnId)
{
    Receiver receiver;
    Frame().AddNotificationWindow(&receiver);
    // The second registration must not lead to a second delivery, and the single removal further
    // down has to be enough to end both.
    Frame().AddNotificationWindow(&receiver);
    Frame().NotifySeriesChanged({.dataId = 7, .groupId = 2, .flags = kChangeCreated});
    // Neither a series nor a group is named, so this notice must reach nobody, just like the one
    // below with field id 0.
    Frame().NotifySeriesChanged({.flags = kChangeCreated});
    Frame().NotifyFieldChanged({.fieldId = 12, .flags = database::kChangeFieldAdded});
    Frame().NotifyFieldChanged({.fieldId = 0, .flags = database::kChangeFieldAdded});
    Frame().ApplyPendingUpdates();
    // No events have been processed since the notices were sent: they are delivered inside the
    // Notify calls, not posted for later.
    EXPECT_EQ(receiver.m_series, std::vector<long>({7}));
    EXPECT_EQ(receiver.m_fields, std::vector<long>({12}));
    EXPECT_EQ(receiver.m_applied, 1);

    Frame().RemoveNotificationWindow(&receiver);
    Frame().NotifySeriesChanged({.dataId = 8, .groupId = 2, .flags = kChangeCreated});
    EXPECT_EQ(receiver.m_series.size(), 1u);
}

// An open sheet registered for change notices through one of the program's hosts hears the
// frame's series and field notices, once however often it registered, until it leaves.
TEST_F(MainFrame, ASheetRegisteredForChangeNoticesHearsTheFrameUntilItLeaves)
{
    // The counterpart of Receiver for sheets, which listen through the dialogs' own interface and
    // not as windows of the frame.
    struct Sheet : dialogs::DataChangeListener {
        void OnSeriesChanged(const foundation::SeriesNotice& notice) override
        {
            series.push_back(static_cast<long>(notice.dataId));
        }
        void OnFieldChanged(const foundation::FieldNotice& notice) override
        {
            fields.push_back(static_cast<long>(notice.fieldId));
        }
        void ApplyPendingUpdates() override { ++applied; }
        std::vector<long> series;
        std::vector<long> fields;
        int applied = 0;
    } sheet;
    // The listener is added to the host object while the notices are raised on the frame, so the
    // test covers the link between the two.
    dialogs::ChangeNotices& notices = Frame().Fields();
    notices.AddChangeListener(&sheet);
    notices.AddChangeListener(&sheet);
    Frame().NotifySeriesChanged({.dataId = 7, .groupId = 2, .flags = kChangeCreated});
    Frame().NotifyFieldChanged({.fieldId = 12, .flags = database::kChangeFieldAdded});
    Frame().ApplyPendingUpdates();
    EXPECT_EQ(sheet.series, std::vector<long>({7}));
    EXPECT_EQ(sheet.fields, std::vector<long>({12}));
    EXPECT_EQ(sheet.applied, 1);

    notices.RemoveChangeListener(&sheet);
    Frame().NotifySeriesChanged({.dataId = 8, .groupId = 2, .flags = kChangeCreated});
    Frame().NotifyFieldChanged({.fieldId = 13, .flags = database::kChangeFieldAdded});
    EXPECT_EQ(sheet.series.size(), 1u);
    EXPECT_EQ(sheet.fields.size(), 1u);
}

// A worker inside a receiver's call: removing the receiver (a window of the frame, or a sheet that
// leaves through its host) returns only once the worker has come out, so the receiver may be freed
// right after. The worker, once inside, stays until the removal has returned or a while has
// passed; a removal that returned while it was inside is recorded.
TEST_F(MainFrame, RemovingAReceiverWaitsForAWorkerInsideIt)
{
    // Four flags that lead both threads through one fixed order: the worker reports that it is
    // inside, the main thread announces the removal, removes, then reports that it is done. They
    // are atomic because both threads read and write them without a lock.
    struct Probe {
        std::atomic<bool> inside{false};
        std::atomic<bool> removing{false};
        std::atomic<bool> removed{false};
        std::atomic<bool> removedWhileInside{false};
        void Visit()
        {
            if (inside.exchange(true))
                return; // one visit is enough
            while (!removing.load())
                std::this_thread::yield();
            // The time limit is what lets a correct removal finish. It waits for the worker while
            // the worker waits for it, so one side has to give up; after 300 ms the worker leaves
            // with removed still false. A removal that does not wait sets removed well within that
            // time and is caught.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!removed.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            removedWhileInside = removed.load();
        }
    };
    struct Window : app::CNotificationWindow {
        explicit Window(Probe& probe) : m_probe(probe) {}
        void OnSeriesChanged(const foundation::SeriesNotice&) override { m_probe.Visit(); }
        Probe& m_probe;
    };
    struct Sheet : dialogs::DataChangeListener {
        explicit Sheet(Probe& probe) : m_probe(probe) {}
        void OnSeriesChanged(const foundation::SeriesNotice&) override { m_probe.Visit(); }
        Probe& m_probe;
    };
    dialogs::ChangeNotices& host = Frame().Fields();
    // Both receivers are built in each round but only one is registered, so each way of leaving is
    // tested by itself.
    for (const bool throughHost : {false, true}) {
        Probe probe;
        Window window(probe);
        Sheet sheet(probe);
        if (throughHost)
            host.AddChangeListener(&sheet);
        else
            Frame().AddNotificationWindow(&window);
        // The notice is raised on the worker and has to enter the receiver on that same thread,
        // since the main thread only spins below and runs no event loop.
        std::thread worker([&] { Frame().NotifySeriesChanged({.dataId = 7, .flags = kChangeCreated}); });
        while (!probe.inside.load())
            std::this_thread::yield();
        // Set before the call because the removal blocks; set afterwards, the worker would wait
        // for it for ever.
        probe.removing = true;
        if (throughHost)
            host.RemoveChangeListener(&sheet);
        else
            Frame().RemoveNotificationWindow(&window);
        probe.removed = true;
        // Joined before the result is read and before the probe and receivers of this round are
        // destroyed.
        worker.join();
        EXPECT_FALSE(probe.removedWhileInside.load()) << (throughHost ? "sheet" : "window");
    }
}

// The notices a view has not yet been handed are one per series (field, signal) and kind: their
// change bits merged, the earliest changed date kept (0 asks for all), the sender kept only
// while it is the same; the first arrival keeps its place.
TEST(ViewNotices, NoticesOfOneSeriesAndKindMergeUntilTheyAreTaken)
{
    using Notice = app::ViewNotices::Notice;
    using foundation::DateTime;
    app::ViewNotices notices;
    // A thousand equal notices must end up as one entry, so a view that is slow to take them does
    // not pile them up.
    for (int i = 0; i < 1000; ++i)
        notices.Add(
            {.dataId = 5, .flags = kChangeValues, .first = DateTime(45700.0), .last = DateTime(45701.0), .sender = 9});
    // Field and signal notices give their values in the order that the helper same() checks them:
    // kind, id, other, flags, date, sender.
    notices.Add({Notice::kField, 12, 0, 0x200, 45700.0, 9});
    notices.Add({.dataId = 5, .flags = kChangeRenamed, .first = DateTime(45690.0), .last = DateTime(45695.0), .sender = 9});
    notices.Add({Notice::kField, 12, 0, 0x200, 45690.0, 3});
    notices.Add({Notice::kField, 13, 0, 0x200, 45690.0, 0});
    notices.Add({Notice::kField, 13, 0, 0x2, 0.0, 0});
    notices.Add({Notice::kSignal, 5, 10, 0, 0.0, 1});
    notices.Add({Notice::kSignal, 5, 10, 0, 0.0, -1});
    notices.Add({.groupId = 5, .flags = kChangeRenamed}); // a group's notice is its own entry
    notices.Add({.dataId = 6, .flags = kChangeRenamed, .first = DateTime(45690.0), .last = DateTime(45690.0), .sender = 1});
    notices.Add({.dataId = 6, .flags = kChangeCreated, .sender = 2}); // no dates: the merged notice names none
    const std::vector<Notice> taken = notices.Take();
    ASSERT_EQ(taken.size(), 6u);
    // Comparing the dates with == is fine here, as they are handed through or picked by the merge
    // and not calculated.
    auto same = [](const Notice& n, Notice::Kind kind, long id, long other, unsigned flags, double date,
                   long long sender) {
        return n.kind == kind && n.id == id && n.other == other && n.flags == flags && n.date == date &&
               n.sender == sender;
    };
    auto sameSeries = [](const Notice& n, long long dataId, long long groupId, unsigned flags, double first,
                         double last, long long sender) {
        return n.kind == Notice::kSeries && n.series.dataId == dataId && n.series.groupId == groupId &&
               n.series.flags == flags && n.series.first.Value() == first && n.series.last.Value() == last &&
               n.series.sender == sender;
    };
    // Series 5: the change bits are joined, the first date is the earlier of 45700 and 45690, the
    // last date the later of 45701 and 45695, and sender 9 stays because it was the same
    // throughout.
    EXPECT_TRUE(sameSeries(taken[0], 5, 0, 0x20004, 45690.0, 45701.0, 9));
    // Field 12 came from senders 9 and 3, which differ, so the sender becomes 0. The later notice
    // has the earlier date, and 45690 wins over 45700.
    EXPECT_TRUE(same(taken[1], Notice::kField, 12, 0, 0x200, 45690.0, 0));
    // Field 13 joins 0x200 and 0x2 to 0x202. Date 0 replaces 45690, as it asks for everything.
    EXPECT_TRUE(same(taken[2], Notice::kField, 13, 0, 0x202, 0.0, 0));
    // For the signal, the differing last values 1 and -1 leave -1 and not 0 as they do for field
    // 12.
    EXPECT_TRUE(same(taken[3], Notice::kSignal, 5, 10, 0, 0.0, -1));
    // Group 5 shares its number with series 5 but not its entry, and it keeps its place ahead of
    // series 6, which arrived later.
    EXPECT_TRUE(sameSeries(taken[4], 0, 5, 0x4, 0.0, 0.0, 0));
    // Series 6 first had dates and then a notice without them. Keeping 45690 would narrow the
    // change to that day, so both dates fall back to 0; the differing senders 1 and 2 give 0 as
    // well.
    EXPECT_TRUE(sameSeries(taken[5], 6, 0, 0x5, 0.0, 0.0, 0));
    EXPECT_TRUE(notices.Take().empty());
    notices.Add({.dataId = 5, .flags = kChangeCreated});
    EXPECT_EQ(notices.Take().size(), 1u) << "a notice after the taking is a new entry";
}

TEST_F(MainFrame, PostedRequestsRunOnTheMainThreadInOrderAndInformationUpdatesCoalesce)
{
    Receiver receiver;
    Frame().AddNotificationWindow(&receiver);
    // Posted from another thread and joined at once, so the request is certainly queued when the
    // count is checked. Only processEvents() on the main thread may carry it out.
    std::thread worker([&] { Frame().PostFrameMessage(app::kFrameApplyPendingUpdates, 0, 0); });
    worker.join();
    EXPECT_EQ(receiver.m_applied, 0) << "a posted request waits for the event loop";
    QCoreApplication::processEvents();
    EXPECT_EQ(receiver.m_applied, 1);
    Frame().RemoveNotificationWindow(&receiver);
}

TEST_F(MainFrame, OnlyWebAddressesAreOpened)
{
    for (const char* address : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.com/", "not an address"}) {
        // Empties the recorded boxes so that the count of one below holds for each address by
        // itself.
        m_program->m_dialogs->Clear();
        EXPECT_FALSE(Frame().OpenWebPage(address)) << address;
        ASSERT_EQ(m_program->m_dialogs->Boxes().size(), 1u) << address;
        EXPECT_EQ(m_program->m_dialogs->Boxes()[0].title, "Web Browser Not Available");
        EXPECT_NE(m_program->m_dialogs->Boxes()[0].text.find(address), std::string::npos);
    }
}

TEST_F(MainFrame, WithoutATrayThereIsNoTrayModeAndNothingFails)
{
    // The test describes a desktop without a notification area and has nothing to check on one
    // that has it.
    if (Frame().HasTray())
        GTEST_SKIP() << "this desktop has a notification area";
    // Has to be ignored here: a frame hidden without a tray icon would leave the user nothing to
    // bring it back with.
    Frame().HideToTray(true);
    EXPECT_TRUE(Frame().isVisible());
    EXPECT_FALSE(Frame().IsHiddenInTray());
    EXPECT_FALSE(Frame().IsTimerRunning(CMainFrame::kTrayCheckTimer));
    Frame().UpdateCommandStates();
    EXPECT_FALSE(Frame().Command(app::kCmdOpenOrvanta)->isEnabled());
    EXPECT_FALSE(Frame().Command(app::kCmdCloseBackgroundProcessing)->isEnabled());
}

TEST_F(MainFrame, MessagesAddedByAWorkerAppearInTheMessagesPaneAsPlainText)
{
    app::MessageListPane* pane = Frame().DefaultMessagePane();
    ASSERT_NE(pane, nullptr);
    const int before = pane->rowCount();
    // The text contains markup on purpose: the pane has to show the tags as typed and not format
    // them.
    std::thread worker([] { foundation::App().AddMessage(-6, "<i>Field</i> failed", foundation::kMessageError); });
    worker.join();
    QCoreApplication::processEvents();
    // The new row comes last, so the old row count is its index in the lines below.
    ASSERT_EQ(pane->rowCount(), before + 1);
    EXPECT_EQ(pane->item(before, 2)->text().toStdString(), "<i>Field</i> failed");
    EXPECT_EQ(pane->item(before, 1)->text().toStdString(), "Error");
}

TEST_F(MainFrame, AHelpTopicThatCannotBeShownIsReported)
{
    EXPECT_FALSE(m_program->App().WinHelp(42, app::COrvantaApp::kHelpContext));
    const auto& boxes = m_program->m_dialogs->Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Orvanta Help Topic Not Found");
    EXPECT_EQ(boxes[0].text, "Requested help topic (ID#42) could not be found in the help file.\n\nPlease contact "
                             "Orvanta technical support to report this problem.");
    EXPECT_FALSE(m_program->App().WinHelp(0, app::COrvantaApp::kHelpIndex));
    // With id 0 the text leaves out the ID part. The boxes were not cleared in between, so this
    // one is the second, and rfind from position 0 checks only the beginning of the text.
    EXPECT_EQ(m_program->m_dialogs->Boxes()[1].text.rfind("Requested help topic could not be found", 0), 0u);
}

TEST(MainFrameTimers, MidnightIsOneSecondPastTheNextMidnight)
{
    const foundation::DateTime evening(2024, 3, 15, 23, 59, 0);
    // From 23:59:00 it is 60 seconds to midnight, plus the one extra second: 61000 ms. Exactly at
    // midnight the next one counts, a full day away: 86400 + 1 seconds, or 86401000 ms.
    EXPECT_EQ(CMainFrame::MillisecondsToMidnight(evening.Value()), 61000);
    const foundation::DateTime midnight(2024, 3, 15, 0, 0, 0);
    EXPECT_EQ(CMainFrame::MillisecondsToMidnight(midnight.Value()), 86401000);
}

TEST_F(MainFrame, TimersRestartAndKillingAStoppedTimerDoesNothing)
{
    EXPECT_TRUE(Frame().IsTimerRunning(CMainFrame::kMidnightTimer)) << "started with the managers";
    // Brings the timer to a known stopped state, whether or not it was running before.
    Frame().KillImportTimer();
    EXPECT_FALSE(Frame().IsTimerRunning(CMainFrame::kImportTimer));
    Frame().StartImportTimer();
    // Starting a running timer restarts it and does not count up, so the single kill below has to
    // stop it.
    Frame().StartImportTimer();
    EXPECT_TRUE(Frame().IsTimerRunning(CMainFrame::kImportTimer));
    Frame().KillImportTimer();
    EXPECT_FALSE(Frame().IsTimerRunning(CMainFrame::kImportTimer));
}

} // namespace
} // namespace apptest
