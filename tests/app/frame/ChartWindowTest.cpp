// Charts in the running program: opened by the frame's command, closed into the most recent
// view, and reopened with the workspace.

#include "app/frame/ChartWindow.h"
#include "AppTestFixture.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/welcome/WelcomeDialog.h"
#include "database/PortfolioRows.h"
#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "foundation/AppServices.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/info/InfoGridWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>

namespace apptest {
namespace {

// Starts the whole program over a portfolio "TEST" that gains one daily series, "AAA", and checks
// the chart and spreadsheet windows the frame opens for it. The tests open windows through the
// frame and look them up by walking the MDI area, so a lookup shows what is open at that moment.
// Modal dialogs are answered by a callback queued before the step that opens them. Restart tests
// set the restore option, close the frame, stop the program and build a new one on the same
// scratch and work directories, after which pointers into the old program are dead.
class ChartWindows : public StartedProgram {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the next line already needs the program it leaves in
        // m_program.
        StartedProgram::SetUp();
        CDatabaseManager& pool = *m_program->App().Pool();
        CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
        ASSERT_NE(db, nullptr);
        std::vector<double> closes;
        // Bar i closes at 10 + i, so the values run from 10 to 39. With the first bar on 2 January
        // 2024 and one bar per calendar day, row i falls on January 2 + i and the last bar on
        // January 31. Later tests compute pixels and dates from this rule.
        for (int i = 0; i < 30; ++i)
            closes.push_back(10.0 + i);
        // The Close alone, whose line and column the charts and sheets are checked for: the
        // editor's series would bring every price field.
        m_series = portfoliorows::AddSeries(*db, "AAA", foundation::kPeriodDaily);
        AddDailyCloses(*db, m_series, foundation::DateTime(2024, 1, 2), closes);
        pool.ReleaseDatabase("TEST", db);
    }
    // Finds the open charts in the order their subwindows were created. The pointers are not owned
    // and die with their windows, so call this again after a close or a restart instead of keeping
    // an old result.
    std::vector<app::ChartWindow*> Charts()
    {
        std::vector<app::ChartWindow*> charts;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget()))
                charts.push_back(chart);
        return charts;
    }

    // Works as Charts() does, for spreadsheets. A chart's subwindow fails the cast and is left
    // out, so the two counts never overlap.
    std::vector<app::SpreadsheetWindow*> Sheets()
    {
        std::vector<app::SpreadsheetWindow*> sheets;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* sheet = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                sheets.push_back(sheet);
        return sheets;
    }
    // Answers the modal dialog that the next step opens, when it is of that class.
    template <typename Dialog> static void OnNextDialog(std::function<void(Dialog&)> work)
    {
        // The zero timer fires in the next event loop to run, which is the dialog's own when the
        // step goes straight to it. Queue it before that step, and let the callback close the
        // dialog, or the step does not return. Locals captured by reference stay valid because the
        // step blocks meanwhile.
        QTimer::singleShot(0, [work = std::move(work)] {
            // The cast gives null both when no modal dialog is up and when another class is, so
            // the check below catches either case. Unlike qobject_cast, it does not need the class
            // to declare Q_OBJECT.
            auto* dialog = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            work(*dialog);
        });
    }
    // Answers the view select dialog that the next step opens.
    static void OnNextSelectDialog(std::function<void(CViewSelectDialog&)> work)
    {
        QTimer::singleShot(0, [work = std::move(work)] {
            auto* dialog = qobject_cast<CViewSelectDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            work(*dialog);
        });
    }

    long m_series = 0;
};

TEST_F(ChartWindows, FrameOpensTheDefaultChartAndTheWorkspaceReopensIt)
{
    // The default view id opens straight away, with no select dialog to answer.
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    ASSERT_EQ(Charts().size(), 1u);
    CSeriesChartView& view = Charts()[0]->View();
    EXPECT_EQ(view.GetLegendNames(), (std::vector<std::string>{"Close"}));
    EXPECT_EQ(view.GetDoc().GetBarCount(), 30);
    app::CCurrentSelection selection;
    Charts()[0]->GetSelectionInfo(selection);
    EXPECT_EQ(selection.dataId, m_series);
    EXPECT_EQ(selection.viewKind, app::CCurrentSelection::kChart);

    // Views are recorded at close and reopened by the next start.
    m_program->App().Pool()->SetSetting("Restore Option", "Always");
    // The setting has to be stored before this call, since the close is what records the open
    // views.
    Frame().CloseApplication();
    // The old program must be stopped explicitly: make_unique builds its successor before the
    // assignment destroys it, so otherwise two running programs would overlap.
    m_program->Stop();
    m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()});
    ASSERT_TRUE(m_program->App().InitInstance());
    // This run has opened nothing itself, so the one chart can have come only from the workspace.
    ASSERT_EQ(Charts().size(), 1u);
    EXPECT_EQ(Charts()[0]->View().GetDoc().GetDataId(), m_series);
    EXPECT_EQ(Charts()[0]->View().GetLegendNames(), (std::vector<std::string>{"Close"}));
}

// The width the user gives the Portfolio View is saved in the workspace at close and is the
// width the next start shows.
TEST_F(ChartWindows, ThePortfolioViewKeepsItsWidthFromOneStartToTheNext)
{
    // Climbs from the pane's content to the dock widget around it, and gives null when there is no
    // content or no dock above it. It asks the frame on each call because the restart below
    // replaces the frame.
    const auto pane = [&]() -> QDockWidget* {
        QWidget* widget = Frame().PaneContent(app::kPanePortfolio);
        while (widget && !qobject_cast<QDockWidget*>(widget))
            widget = widget->parentWidget();
        return qobject_cast<QDockWidget*>(widget);
    };
    // Handling one layout event can post others, so a single pass may leave the docks at an
    // interim size. Three rounds let such follow-up events run before a width is read.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    // The user starts working (the welcome screen disables the frame, and the program does not
    // close a portfolio while it is up), then drags the pane's edge to 595 pixels.
    settle();
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* welcome = qobject_cast<CWelcomeDialog*>(window); welcome && welcome->isVisible())
            welcome->SelectResult(CWelcomeDialog::kStartWorkingEntry);
    settle();
    ASSERT_TRUE(Frame().isEnabled()) << "the welcome screen stays";
    // The frame is made wide enough for a pane of 595 pixels to fit beside the rest.
    Frame().resize(1400, 900);
    settle();
    ASSERT_NE(pane(), nullptr);
    Frame().resizeDocks({pane()}, {595}, Qt::Horizontal);
    settle();
    // The layout may miss 595 by a few pixels, so the width really reached is kept and the second
    // start is compared with that, exactly. If the dock settled at 590, the restarted pane would
    // have to be 590 too.
    const int width = pane()->width();
    ASSERT_NEAR(width, 595, 10);

    Frame().CloseApplication();
    m_program->Stop();
    m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()});
    ASSERT_TRUE(m_program->App().InitInstance());
    settle();
    ASSERT_NE(pane(), nullptr);
    EXPECT_EQ(pane()->width(), width);
}

// The information pane's Chart button opens the series' default chart in the frame.
TEST_F(ChartWindows, TheInformationPanesChartButtonOpensTheSeriesChart)
{
    auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
    ASSERT_NE(info, nullptr);
    CInfoGridWindow& grid = info->Grid();
    grid.OnSelectionMessage({CUDBGroupsSet::kTopGroupId, m_series, 0}, true);
    // Steps the loading by hand instead of waiting for a timer. The limit of 1000 steps keeps a
    // load that never finishes from hanging the test.
    for (int i = 0; i < 1000 && grid.IsLoading(); ++i)
        grid.OnLoadTimer();
    grid.OpenChart();
    ASSERT_EQ(Charts().size(), 1u);
    EXPECT_EQ(Charts()[0]->View().GetDoc().GetDataId(), m_series);
}

TEST_F(ChartWindows, ChartsFollowTheDisplaySettingsAndCloseWhenTheirSeriesIsDeleted)
{
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    ASSERT_EQ(Charts().size(), 1u);
    app::ChartWindow* chart = Charts()[0];
    EXPECT_EQ(chart->windowTitle().toStdString(), "Chart of AAA Data History");
    // Fixes the starting side, so that the change seen further down must come from the setting.
    EXPECT_FALSE(chart->View().IsAxisRight());

    // The options' display change reaches every open chart.
    m_program->App().Pool()->SetSetting("Chart Axis Right", "True");
    // Storing the setting is one step and announcing it is another: this state change is what
    // tells the open charts to read it again.
    foundation::App().SetProcessingState(foundation::kProcessingDisplaySettingsChanged);
    QApplication::processEvents();
    EXPECT_TRUE(chart->View().IsAxisRight());

    CUDBDatabase* db = m_program->App().Pool()->AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    ASSERT_TRUE(db->DeleteSeries(m_series, 0, false));
    m_program->App().Pool()->ReleaseDatabase("TEST", db);
    // Hands the deletion on to the open views. The chart pointer must not be used from here on,
    // because the window it points to closes.
    Frame().ApplyPendingUpdates();
    QApplication::processEvents();
    EXPECT_TRUE(Charts().empty()) << "a chart whose fields are all gone closes";
}

TEST_F(ChartWindows, TheChartsFieldMenuOpensTheFieldSheetOfTheProgram)
{
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    ASSERT_EQ(Charts().size(), 1u);
    CSeriesChartView& view = Charts()[0]->View();
    // The axes can turn coordinates into pixels only once the plot has a size and has been laid
    // out, hence the resize and the replot before any point is computed.
    view.resize(800, 500);
    view.GetPlot()->replot();
    // A point on the close line: the field under it is the one the menu acts on.
    QCPAxisRect* rect = view.GetPlot()->axisRect(0);
    const double bar = 20;
    // Bar 20 closes at 10 + 20 = 30, so the point (20, 30) lies on the line. Changing the closes
    // in SetUp moves the line away from it.
    const QPoint onClose(static_cast<int>(rect->axis(QCPAxis::atBottom)->coordToPixel(bar)),
                         static_cast<int>(rect->axis(QCPAxis::atLeft)->coordToPixel(10.0 + bar)));
    // The frame's status bar reads out the field and its value under the mouse.
    QMouseEvent move(QEvent::MouseMove, onClose, view.GetPlot()->mapToGlobal(onClose), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // sendEvent delivers the move before it returns, so the status panes can be read at once.
    QApplication::sendEvent(view.GetPlot(), &move);
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusField), "Close");
    EXPECT_FALSE(Frame().StatusPaneText(app::kStatusSpare).empty());
    EXPECT_FALSE(Frame().StatusPaneText(app::kStatusDate).empty());

    // Building the menu at this point also picks the field for the commands. The enabled checks
    // and RunCommand below depend on that, so the order matters.
    const std::unique_ptr<QMenu> menu = view.BuildContextMenu(onClose);
    EXPECT_TRUE(view.IsCommandEnabled(CSeriesChartView::kCmdModifyField));
    EXPECT_FALSE(view.IsCommandEnabled(CSeriesChartView::kCmdFunctionInfo)) << "a raw field has no function";
    std::string title;
    OnNextDialog<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
        title = sheet.windowTitle().toStdString();
        // Calling through QDialog sidesteps the access level the sheet class gives its own reject,
        // while the virtual call still reaches an override there.
        static_cast<QDialog&>(sheet).reject();
    });
    // Returns after the sheet has closed, so the title is filled by now. The result is true even
    // though the sheet was rejected.
    ASSERT_TRUE(view.RunCommand(CSeriesChartView::kCmdModifyField));
    EXPECT_NE(title.find("Close"), std::string::npos) << title;
}

TEST(ViewWindowPlacement, ANewWindowWithoutPlacementIsNeverNarrowerThanTall)
{
    struct Case {
        QSize area;
        QSize expected;
    };
    // Three quarters of 1200x800 is 900x600. Three quarters of 500x1000 would be 375x750, so there
    // the height stays 750 and the expected width grows to 500, the full width of the area.
    for (const Case& c : {Case{{1200, 800}, {900, 600}}, Case{{500, 1000}, {500, 750}}}) {
        QMdiArea area;
        // Scroll bars and a frame would take pixels from the viewport, and the expected sizes
        // count on the whole area being usable.
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setFrameShape(QFrame::NoFrame);
        area.resize(c.area);
        area.show();
        // The area owns the subwindow and the subwindow owns the widget, so both go when the local
        // area leaves scope at the end of the pass.
        QMdiSubWindow* sub = area.addSubWindow(new QWidget);
        app::PlaceViewWindow(sub, &area, {});
        EXPECT_EQ(sub->size(), c.expected) << c.area.width() << "x" << c.area.height();
    }
}

TEST_F(ChartWindows, TheChartMenuOffersTheActiveChartsCommands)
{
    auto* menu = Frame().findChild<QMenu*>("ChartMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->menuAction()->isVisible()) << "no chart, no Chart menu";
    Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId);
    ASSERT_EQ(Charts().size(), 1u);
    // The menu belongs to the active chart, so the chart is activated explicitly instead of
    // relying on the window system to do it.
    Frame().MdiArea()->setActiveSubWindow(Frame().MdiArea()->subWindowList().front());
    EXPECT_TRUE(menu->menuAction()->isVisible());
    // The menu is never popped up here, so the signal that normally precedes showing it is sent by
    // hand before its entries are read.
    emit menu->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* action : menu->actions())
        if (!action->isSeparator())
            texts.push_back(action->text().toStdString());
    // The comparison is exact, including order and the & mnemonics, so adding, renaming or moving
    // an entry of the chart menu means changing this list.
    EXPECT_EQ(texts, (std::vector<std::string>{"&Add/Change Fields in Chart...", "Display Value Axis on &Right",
                                               "Display &Horizontal (Value) Line under Mouse",
                                               "Display Vertical (&Date) Line under Mouse", "&Undo Last Scaling",
                                               "Select &Date Range...", "Display Fields in Spreadsheet...",
                                               "&Export Chart as Graphic File", "Save Chart View...",
                                               "Chart View &Help...", "Chart View Vide&o Help..."}));
    Frame().MdiArea()->closeAllSubWindows();
    // Closed subwindows are deleted through deferred events, which processEvents leaves pending
    // when no event loop is running. Without this line the chart would still exist at the check
    // below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    EXPECT_FALSE(menu->menuAction()->isVisible());
}

TEST_F(ChartWindows, NothingOpensForASeriesWithoutData)
{
    // Neither call may stop to ask for a view, since no answer to a select dialog is queued.
    Frame().OpenChartView(0, 0, 0, viewmodel::kDefaultViewId);
    Frame().OpenChartView(0, 9999, 0, viewmodel::kDefaultViewId);
    EXPECT_TRUE(Charts().empty());
}

TEST_F(ChartWindows, SpreadsheetsOpenThroughTheViewSelectionAndTheWorkspaceReopensThem)
{
    Frame().UpdateCommandStates();
    ASSERT_TRUE(Frame().OpenSpreadsheetView(0, m_series, 0, viewmodel::kDefaultViewId));
    ASSERT_EQ(Sheets().size(), 1u);
    // The reference belongs to the first sheet, which stays open until the restart at the end of
    // this test. It must not be used after that.
    CSeriesGridDoc& doc = Sheets()[0]->View().Document();
    ASSERT_FALSE(doc.GetViewFields().empty());
    EXPECT_EQ(doc.GetViewFields()[0]->GetDisplayName(), "Close");
    EXPECT_EQ(Sheets()[0]->windowTitle().toStdString(), doc.GetTitle());

    // Cancelling the dialog opens nothing.
    OnNextSelectDialog([](CViewSelectDialog& dialog) { dialog.reject(); });
    // View id 0 brings up the select dialog where the default id did not, and the rejected dialog
    // comes back as false.
    EXPECT_FALSE(Frame().OpenSpreadsheetView(0, m_series, 0, 0));
    EXPECT_EQ(Sheets().size(), 1u);

    // The spreadsheet's context menu offers the view dialogs and the chart the frame installs.
    {
        CSeriesGridView& grid = Sheets()[0]->View();
        std::vector<int> ids;
        // The menu owns its actions: it must outlive the loop.
        const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(-1, 1);
        for (QAction* action : menu->actions())
            ids.push_back(action->data().toInt());
        for (int id : {CSeriesGridView::kCmdSelectFields, CSeriesGridView::kCmdDisplayProperties,
                       CSeriesGridView::kCmdDisplayInChart})
            EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
        std::vector<std::string> shown;
        bool manageOffered = false, createOffered = false;
        // The callback reads all it needs before it rejects the dialog, and the checks run after
        // RunCommand has returned.
        OnNextSelectDialog([&](CViewSelectDialog& dialog) {
            for (const auto& f : dialog.SelectedFields())
                shown.push_back(f->GetDisplayName());
            // The frame gives the dialog the series' views page and the new-field wizard.
            for (QPushButton* button : dialog.findChildren<QPushButton*>())
                if (button->text() == "Manage Views")
                    manageOffered = button->isVisibleTo(&dialog);
            createOffered = dialog.CreateFieldButton()->isVisibleTo(&dialog);
            dialog.reject();
        });
        grid.RunCommand(CSeriesGridView::kCmdSelectFields);
        EXPECT_EQ(shown, (std::vector<std::string>{"Close"}));
        EXPECT_TRUE(manageOffered);
        EXPECT_TRUE(createOffered);
        // Rejecting the dialog has left the sheet's fields as they were.
        EXPECT_EQ(doc.GetViewFields()[0]->GetDisplayName(), "Close");

        // Accepting without touching the selection passes the sheet's own field on to the new
        // chart.
        OnNextSelectDialog([](CViewSelectDialog& dialog) { dialog.accept(); });
        grid.RunCommand(CSeriesGridView::kCmdDisplayInChart);
        ASSERT_EQ(Charts().size(), 1u);
        EXPECT_EQ(Charts()[0]->View().GetDoc().GetViewFields()[0]->GetDisplayName(), "Close");
        // The chart widget sits inside a QMdiSubWindow, and it is that parent that has to close.
        // The deferred delete is then sent so that Charts() no longer finds it.
        Charts()[0]->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(Charts().empty());
    }

    // A chart shows its fields in a spreadsheet through its most recent view.
    ASSERT_TRUE(Frame().OpenChartView(0, m_series, 0, viewmodel::kDefaultViewId));
    // Stays null if the text is not in the menu, which the assertion catches before the action is
    // used.
    QAction* show = nullptr;
    for (QAction* action : Charts()[0]->View().CommandMenu()->actions())
        if (action->text() == "Display Fields in Spreadsheet...")
            show = action;
    ASSERT_NE(show, nullptr);
    EXPECT_TRUE(show->isVisible());
    std::vector<std::string> offered;
    OnNextSelectDialog([&](CViewSelectDialog& dialog) {
        for (const auto& f : dialog.SelectedFields())
            offered.push_back(f->GetDisplayName());
        dialog.accept();
    });
    show->trigger();
    EXPECT_EQ(offered, (std::vector<std::string>{"Close"}));
    // One sheet was opened at the start and one has now come from the chart.
    ASSERT_EQ(Sheets().size(), 2u);

    m_program->App().Pool()->SetSetting("Restore Option", "Always");
    Frame().CloseApplication();
    m_program->Stop();
    m_program = std::make_unique<TestProgram>(m_scratch, std::vector<std::string>{"--work-dir", m_work.string()});
    ASSERT_TRUE(m_program->App().InitInstance());
    // Three windows were open at the close: two sheets and the second chart. The chart closed
    // earlier must not come back.
    EXPECT_EQ(Sheets().size(), 2u);
    EXPECT_EQ(Charts().size(), 1u);
    for (auto* sheet : Sheets())
        EXPECT_EQ(sheet->View().Document().GetDataId(), m_series);
}

TEST_F(ChartWindows, ASpreadsheetSkipsTheNoticesOfItsOwnEdits)
{
    ASSERT_TRUE(Frame().OpenSpreadsheetView(0, m_series, 0, viewmodel::kDefaultViewId));
    ASSERT_EQ(Sheets().size(), 1u);
    app::SpreadsheetWindow& window = *Sheets()[0];
    CSeriesGridView& grid = window.View();
    // Reads the sheet to its end first. Loading is then false, so a later true can only mean that
    // a notice started a new read.
    while (grid.FillNextBlock()) {
    }
    const long close = grid.Document().GetViewFields()[0]->GetValue(0).id;
    const foundation::DateTime date(2024, 1, 10);
    // The notice names this view as its sender: nothing reloads.
    window.OnFieldDataChanged({.fieldId = close,
                               .flags = database::kChangeFieldValues,
                               .first = date,
                               .sender = CSeriesGridDoc::SenderTag(&grid)});
    // Notices are collected and take effect here, so checking before this call would prove
    // nothing.
    window.ApplyPendingUpdates();
    EXPECT_FALSE(grid.IsLoading());
    // Made elsewhere: the rows from that date are read again.
    window.OnFieldDataChanged({.fieldId = close, .flags = database::kChangeFieldValues, .first = date});
    window.ApplyPendingUpdates();
    EXPECT_TRUE(grid.IsLoading());
}

TEST_F(ChartWindows, ASpreadsheetFollowsItsSeriesRenamedAndClosesWhenItIsDeleted)
{
    ASSERT_TRUE(Frame().OpenSpreadsheetView(0, m_series, 0, viewmodel::kDefaultViewId));
    ASSERT_EQ(Sheets().size(), 1u);
    app::SpreadsheetWindow& window = *Sheets()[0];
    CDatabaseManager& pool = *m_program->App().Pool();
    CUDBDatabase* db = pool.AcquirePortfolioDatabase("TEST", kAcquireNoMessageBox);
    ASSERT_NE(db, nullptr);
    // The name is changed by plain SQL, and the test then hands the window the notice itself.
    db->Execute("UPDATE [Data] SET [Name] = 'Renamed' WHERE [Data ID] = ?", {foundation::DbValue(m_series)});
    window.OnSeriesChanged({.dataId = m_series, .flags = kChangeRenamed});
    window.ApplyPendingUpdates();
    EXPECT_NE(window.windowTitle().toStdString().find("Renamed"), std::string::npos);
    EXPECT_EQ(Frame().MdiArea()->subWindowList()[0]->windowTitle(), window.windowTitle());

    db->Execute("DELETE FROM [Data] WHERE [Data ID] = ?", {foundation::DbValue(m_series)});
    pool.ReleaseDatabase("TEST", db);
    window.OnSeriesChanged({.dataId = m_series, .flags = kChangeRemoved});
    window.ApplyPendingUpdates();
    // Carries out the deferred deletion of the closed window, after which the reference named
    // window is dangling.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Sheets().empty());
}

TEST_F(ChartWindows, SpreadsheetMenusOpenTheFieldSplitAndDateDialogsOfTheProgram)
{
    ASSERT_TRUE(Frame().OpenSpreadsheetView(0, m_series, 0, viewmodel::kDefaultViewId));
    ASSERT_EQ(Sheets().size(), 1u);
    CSeriesGridView& grid = Sheets()[0]->View();
    // The steps below use row 5 and expect 30 rows, so the sheet is read to its end first.
    while (grid.FillNextBlock()) {
    }
    // Each command of a cell's menu: "on", "grey" or "absent".
    const auto menuState = [&](int row, int column, int id) {
        const std::unique_ptr<QMenu> menu = grid.BuildContextMenu(row, column);
        for (QAction* action : menu->actions())
            if (!action->isSeparator() && action->data().toInt() == id)
                return std::string(action->isEnabled() ? "on" : "grey");
        return std::string("absent");
    };
    using G = CSeriesGridView;
    // The raw Close column's header: its field's sheet; analysis stays grey for raw data.
    EXPECT_EQ(menuState(-1, 1, G::kCmdModifyField), "on");
    EXPECT_EQ(menuState(-1, 1, G::kCmdAnalyzeField), "grey");
    // No help file and no videos are installed: the help items stand grey.
    EXPECT_EQ(menuState(-1, 1, G::kCmdHelp), "grey");
    EXPECT_EQ(menuState(-1, 1, G::kCmdVideoHelp), "grey");
    for (int id : {G::kCmdInsertDates, G::kCmdSplitAdjust, G::kCmdRemoveData})
        EXPECT_EQ(menuState(5, 0, id), "on") << id;

    std::string title;
    OnNextDialog<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& sheet) {
        title = sheet.windowTitle().toStdString();
        static_cast<QDialog&>(sheet).reject();
    });
    // The menu is dropped at once: the call is made to point the grid back at the Close header,
    // since the checks above last built a menu for cell (5, 0).
    grid.BuildContextMenu(-1, 1);
    ASSERT_TRUE(grid.RunCommand(G::kCmdModifyField));
    EXPECT_NE(title.find("Close"), std::string::npos) << title;

    // Split adjustment from the first selected row's date, for this series.
    grid.BuildContextMenu(5, 0);
    long splitSeries = 0;
    foundation::DateTime splitDate;
    OnNextDialog<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& sheet) {
        splitSeries = sheet.DataId();
        splitDate = sheet.SplitDate();
        static_cast<QDialog&>(sheet).reject();
    });
    ASSERT_TRUE(grid.RunCommand(G::kCmdSplitAdjust));
    EXPECT_EQ(splitSeries, m_series);
    // Row 5 is five days after the first bar: January 2 + 5 = January 7.
    EXPECT_EQ(splitDate, foundation::DateTime(2024, 1, 7));

    // Remove Data proposes the selected rows' dates; Cancel removes nothing.
    grid.BuildContextMenu(5, 0);
    foundation::DateTime proposed;
    OnNextDialog<dialogs::CRemoveDateRangeDialog>([&](dialogs::CRemoveDateRangeDialog& dialog) {
        proposed = dialog.m_selectedStart;
        dialog.reject();
    });
    // A cancelled date dialog comes back as false, whereas the two sheets above returned true
    // although they were rejected.
    EXPECT_FALSE(grid.RunCommand(G::kCmdRemoveData));
    EXPECT_EQ(proposed, foundation::DateTime(2024, 1, 7));
    EXPECT_EQ(grid.Model().DataRows(), 30);

    // The status bar follows the cell under the mouse: series, field, date and value.
    grid.OnMouseOverCell(2, 1);
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusSeries), "AAA");
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusField), "Close");
    EXPECT_FALSE(Frame().StatusPaneText(app::kStatusDate).empty());
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusSpare), grid.Model().CellText(2, 1));
    // Blanks the pane as other code might. The next move stays within the same series, so the pane
    // refills only if the grid does not skip it as unchanged.
    Frame().SetStatusPaneText(app::kStatusSeries, "");
    grid.OnMouseOverCell(3, 1);
    EXPECT_EQ(Frame().StatusPaneText(app::kStatusSeries), "AAA") << "rewritten panes are filled again";

    // Insert New Dates proposes the day after the last bar.
    foundation::DateTime insertProposal;
    OnNextDialog<dialogs::CInsertDateRangeDialog>([&](dialogs::CInsertDateRangeDialog& dialog) {
        insertProposal = dialog.m_selectedStart;
        dialog.reject();
    });
    EXPECT_FALSE(grid.RunCommand(G::kCmdInsertDates));
    // Thirty daily bars from January 2 end on January 31, so the proposal has to be later than
    // that.
    EXPECT_GT(insertProposal, foundation::DateTime(2024, 1, 31));
}

} // namespace
} // namespace apptest
