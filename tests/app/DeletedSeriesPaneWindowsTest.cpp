// The dialogs the user opens on one series from the pane, the spreadsheet or the chart (the split
// wizard, the spreadsheet's Remove Data... and Insert Dates, Export Data..., the chart's and the
// spreadsheet's own view dialogs, a field's sheet over the chart), each open while an automation
// client deletes the series: the dialog closes by itself as its Cancel, the user is told once, no
// "failed" box comes, no row is left for the deleted series, and the chart or spreadsheet under
// the dialog closes after it (closing it under the dialog destroyed the dialog while it ran). The
// windows given one field, the same way with the field deleted.

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/analysis/signal/FieldSignalAnalysisPage.h"
#include "dialogs/analysis/signal/SigAnalysisChartPage.h"
#include "dialogs/analysis/signal/SigAnalysisTabSheet.h"
#include "dialogs/chart/DialogChart.h"
#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataPredictionsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/SplitAdjustFieldsPage.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "foundation/AppServices.h"
#include "platform/WriteGate.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/info/InfoGridWindow.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDBusMessage>
#include <QDialog>
#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidgetItemIterator>
#include <qcustomplot.h>

#include <gtest/gtest.h>

namespace deletedpanewindows {
namespace {

using Answer = dialogs::DialogServices::Answer;
using Tree = views::CPortfolioTreeWindow;

std::string Bars()
{
    std::string text = "Date,Close,Volume\n";
    for (int day = 1; day <= 20; ++day)
        text += "01/" + std::string(day < 10 ? "0" : "") + std::to_string(day) + "/2024," + std::to_string(50 + day) +
                "," + std::to_string(1000 + day) + "\n";
    return text;
}

enum class Window {
    kSplitFromThePane,
    kSplitFromTheSpreadsheet,
    kRemoveData,
    kInsertDates,
    kExport,
    kSpreadsheetSelectFields,
    kSpreadsheetDisplayProperties,
    kChartSelectDateRange,
    kChartSaveView,
    kChartDisplayProperties,
    kChartSelectFields,
    kFieldSheetOverTheChart,
    kFieldChooserOfAnalyzeCorrelations,
    kCustomRangeOverTheSeriesSheet,
    kViewListOfDisplayInChart,
    kViewListOfDisplayInSpreadsheet,
};

struct Case {
    const char* name;
    Window window;
};

// Titles of the boxes that say an operation failed or found nothing: none may come.
constexpr const char* kFailureTitles[] = {"Split Adjustment Failed", "Nothing To Adjust", "Export Failed", "No Data",
                                          "Error Creating File",     "Invalid Date"};

// Where the user is when the client deletes: in the dialog, or in a box over it.
enum class Over { kTheDialog, kABoxOverIt };

// The windows of the frame and what the user does in them, shared by the tables of a deleted
// series and of a deleted field.
class PaneWindowsTest : public userpath::UserPathTest {
protected:
    // The pane's command for a window of the series, its default view taken, or (fields named)
    // a new view of those fields in that order.
    template <class Window> Window* Open(long series, int command, const std::vector<std::string>& fields = {})
    {
        const userpath::DialogWatch list = WhenOpens<CViewSelectDialog>(
            [&](CViewSelectDialog& dialog) {
                if (!fields.empty()) {
                    if (!dialog.NewRadio()->isChecked())
                        dialog.NewRadio()->click();
                    for (const std::string& name : fields) {
                        if (!ChooseField(*dialog.Tree(), name)) {
                            ADD_FAILURE() << "no " << name << " to choose";
                            return dialog.reject();
                        }
                        userpath::Click(userpath::ButtonNamed(dialog, "Add Selected Fields"));
                    }
                }
                userpath::Click(dialog.OkButton());
            },
            std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(series, 1, command));
        EXPECT_TRUE(WaitUntilIdle());
        return Find<Window>();
    }

    // Selects the field of that name in a field tree as the user's click does.
    static bool ChooseField(dialogs::CSelectionTreeCtrl& tree, const std::string& name)
    {
        tree.CollectAll();
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
            if (const dialogs::SelectionNode* node = tree.NodeOf(*it);
                node && node->data.id > 0 && (*it)->text(0).toStdString() == name) {
                tree.clearSelection();
                tree.setCurrentItem(*it);
                (*it)->setSelected(true);
                return true;
            }
        return false;
    }

    template <class Window> Window* Find()
    {
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<Window*>(sub->widget()))
                return window;
        return nullptr;
    }

    // The dialog the command opens, with the client's deletion while it is open.
    template <class Dialog>
    void Catch(const std::function<void()>& command,
               const std::function<void(QDialog&, const std::function<void()>&)>& deleteAndWait,
               const std::function<void(Dialog&)>& goOn)
    {
        const auto watch = WhenOpens<Dialog>([&](Dialog& dialog) { deleteAndWait(dialog, [&] { goOn(dialog); }); });
        command();
        EXPECT_TRUE(watch.Ran()) << "the dialog did not open";
    }

    // The client's deletion (deleteIt) while the window is up, or while a question of its own is up
    // over it (boxOver): the question ends as its Escape. True once the window closed by itself
    // (finished: whether it has); when it stays, the user goes on in it (goOn: what follows shows
    // the fault).
    bool DeleteWhileUp(QWidget& window, bool boxOver, const std::function<bool()>& finished,
                       const std::function<void()>& deleteIt, const std::function<void()>& goOn)
    {
        bool closedByItself = false;
        const auto deleteAndWait = [&] {
            deleteIt();
            closedByItself = userpath::WaitFor(finished, std::chrono::seconds(20));
        };
        if (boxOver) {
            QMessageBox box(QMessageBox::Question, "Keep Changes?", "Keep the changes?",
                            QMessageBox::Yes | QMessageBox::No, &window);
            QTimer::singleShot(0, &box, [&] {
                deleteAndWait();
                if (box.isVisible()) {
                    ADD_FAILURE() << "the box over the window stays";
                    box.reject();
                }
            });
            const int answer = box.exec();
            EXPECT_NE(answer, QMessageBox::Yes);
        } else {
            deleteAndWait();
        }
        if (!closedByItself && goOn)
            goOn();
        return closedByItself;
    }

    // What the user meets in a dialog open when the client deletes (deleteIt): the handler for
    // Catch. When the dialog stays, the user goes on in it (goOn; a box it asks is answered OK)
    // and at last cancels it. opened and closedByItself say what happened.
    std::function<void(QDialog&, const std::function<void()>&)>
    DeleteAndWait(bool boxOver, bool& opened, bool& closedByItself, std::function<void()> deleteIt)
    {
        return [this, boxOver, &opened, &closedByItself,
                deleteIt = std::move(deleteIt)](QDialog& dialog, const std::function<void()>& goOn) {
            opened = true;
            const auto closed = std::make_shared<bool>(false);
            QObject::connect(&dialog, &QDialog::finished, &dialog, [closed] { *closed = true; });
            closedByItself = DeleteWhileUp(
                dialog, boxOver, [closed] { return *closed; }, deleteIt,
                [&] {
                    Dialogs().QueueAnswer(Answer::Ok);
                    goOn();
                    if (!*closed)
                        dialog.reject();
                });
        };
    }

    static void ClickOk(QDialog& dialog)
    {
        if (QPushButton* ok = userpath::ButtonNamed(dialog, "OK"))
            userpath::Click(ok);
    }

    // The spreadsheet's menu command on its fourth row, as its context menu gives it.
    static bool RunOnARow(app::SpreadsheetWindow& sheet, int command, int column = 0)
    {
        CSeriesGridView& grid = sheet.View();
        if (!userpath::WaitFor([&] { return !grid.IsLoading(); }))
            return false;
        grid.setCurrentIndex(grid.Model().index(3, column));
        grid.BuildContextMenu(3, column);
        grid.RunCommand(command);
        return true;
    }

    long Rows(const std::string& query, long id) const { return ReadNumber(query, std::to_string(id)); }

    // The frame's windows of the series (a chart or a spreadsheet).
    int WindowsOf(long series)
    {
        int count = 0;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList()) {
            if (auto* chart = qobject_cast<app::ChartWindow*>(sub->widget()))
                count += chart->View().GetDoc().GetDataId() == series ? 1 : 0;
            if (auto* grid = qobject_cast<app::SpreadsheetWindow*>(sub->widget()))
                count += grid->View().Document().GetDataId() == series ? 1 : 0;
        }
        return count;
    }
};

class DeletedSeriesPaneWindows : public PaneWindowsTest, public testing::WithParamInterface<std::tuple<Case, Over>> {
protected:
    int Failures()
    {
        int count = 0;
        for (const char* title : kFailureTitles)
            count += Dialogs().CountTitled(title);
        return count;
    }
};

TEST_P(DeletedSeriesPaneWindows, TheDialogClosesAsItsCancelAndNothingIsWrittenForTheSeries)
{
    const Case c = std::get<0>(GetParam());
    const bool boxOver = std::get<1>(GetParam()) == Over::kABoxOverIt;
    const long series = ImportTextSeries("GONE", Bars());
    ASSERT_NE(series, 0);
    ASSERT_GT(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());

    const int told = Dialogs().CountTitled("Data Series Deleted");
    const int failures = Failures();
    bool opened = false;
    bool closedByItself = false;
    // The dialog open when the client deletes; when it stays, the user goes on in it (what
    // follows shows the fault) and at last cancels it.
    const auto deleteAndWait = DeleteAndWait(boxOver, opened, closedByItself, [&] {
        const QDBusMessage reply = bus.Call(seriesPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    });

    app::SpreadsheetWindow* sheet = nullptr;
    app::ChartWindow* chart = nullptr;
    switch (c.window) {
    case Window::kSplitFromTheSpreadsheet:
    case Window::kRemoveData:
    case Window::kInsertDates:
    case Window::kSpreadsheetSelectFields:
    case Window::kSpreadsheetDisplayProperties:
        sheet = Open<app::SpreadsheetWindow>(series, Tree::kCmdDisplaySpreadsheet);
        ASSERT_NE(sheet, nullptr);
        break;
    case Window::kChartSelectDateRange:
    case Window::kChartSaveView:
    case Window::kChartDisplayProperties:
    case Window::kChartSelectFields:
    case Window::kFieldSheetOverTheChart:
        chart = Open<app::ChartWindow>(series, Tree::kCmdDisplayChartDialog);
        ASSERT_NE(chart, nullptr);
        break;
    default:
        break;
    }
    const auto onChart = [&](int command) { return [&chart, command] { chart->View().RunCommand(command); }; };
    const auto onSheet = [&](int command, int column = 0) {
        return [&sheet, command, column, this] { EXPECT_TRUE(RunOnARow(*sheet, command, column)); };
    };
    const auto onPane = [&](int command) {
        return [series, command, this] { EXPECT_TRUE(ChoosePaneMenuItem(series, 1, command)); };
    };
    const auto nextAndFinish = [](dialogs::CSplitAdjustSheet& split) {
        userpath::Click(split.NextButton());
        userpath::Click(split.FinishButton());
    };
    switch (c.window) {
    case Window::kSplitFromThePane:
        Catch<dialogs::CSplitAdjustSheet>(onPane(Tree::kCmdSplitAdjust), deleteAndWait, nextAndFinish);
        break;
    case Window::kSplitFromTheSpreadsheet:
        Catch<dialogs::CSplitAdjustSheet>(onSheet(CSeriesGridView::kCmdSplitAdjust), deleteAndWait, nextAndFinish);
        break;
    case Window::kRemoveData:
        Catch<dialogs::CRemoveDateRangeDialog>(onSheet(CSeriesGridView::kCmdRemoveData), deleteAndWait, ClickOk);
        break;
    case Window::kInsertDates:
        Catch<dialogs::CInsertDateRangeDialog>(onSheet(CSeriesGridView::kCmdInsertDates), deleteAndWait, ClickOk);
        break;
    case Window::kExport:
        Catch<dialogs::CExportDataTreeDialog>(onPane(Tree::kCmdExportData), deleteAndWait, ClickOk);
        break;
    case Window::kSpreadsheetSelectFields:
        Catch<CViewSelectDialog>(onSheet(CSeriesGridView::kCmdSelectFields), deleteAndWait,
                                 [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
        break;
    case Window::kSpreadsheetDisplayProperties:
        Catch<CViewFieldSheet>(onSheet(CSeriesGridView::kCmdDisplayProperties, 1), deleteAndWait,
                               [](CViewFieldSheet& dialog) { dialog.PressOk(); });
        break;
    case Window::kChartSelectDateRange:
        Catch<CSeriesChartXAxisDialog>(onChart(CSeriesChartView::kCmdSelectDateRange), deleteAndWait, ClickOk);
        break;
    case Window::kChartSaveView:
        Catch<CViewSaveDialog>(onChart(CSeriesChartView::kCmdSaveView), deleteAndWait, [](CViewSaveDialog& dialog) {
            userpath::TypeInto(dialog.NameBox(), "Kept");
            ClickOk(dialog);
        });
        break;
    case Window::kChartDisplayProperties:
        Catch<CViewFieldSheet>(onChart(CSeriesChartView::kCmdDisplayProperties), deleteAndWait,
                               [](CViewFieldSheet& dialog) { dialog.PressOk(); });
        break;
    case Window::kChartSelectFields:
        Catch<CViewSelectDialog>(onChart(CSeriesChartView::kCmdAddChangeFields), deleteAndWait,
                                 [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
        break;
    case Window::kFieldChooserOfAnalyzeCorrelations:
        Catch<dialogs::CSelectionDialog>(onPane(Tree::kCmdAnalyzeCorrelations), deleteAndWait,
                                         [](dialogs::CSelectionDialog& dialog) { userpath::Click(dialog.OkButton()); });
        break;
    case Window::kCustomRangeOverTheSeriesSheet: {
        // Properties, Predictions, Custom Range...: the range ends, then the series' sheet under it
        // tells the user (once) and closes.
        bool sheetClosed = false;
        const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            QObject::connect(&dialog, &QDialog::finished, [&] { sheetClosed = true; });
            auto& pages = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet());
            pages.SetActivePage(pages.PredictionsPage());
            QPushButton* custom = userpath::ButtonNamed(*pages.PredictionsPage(), "Custom Range");
            if (!custom) {
                ADD_FAILURE() << "no Custom Range... on the predictions page";
                return dialog.EndWithCancel();
            }
            Catch<dialogs::CCustomDateRangeDialog>([&] { userpath::Click(custom); }, deleteAndWait, ClickOk);
            if (!userpath::WaitFor([&] { return sheetClosed; }, std::chrono::seconds(20))) {
                ADD_FAILURE() << "the series' sheet stayed open under the closed range";
                dialog.EndWithCancel();
            }
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdProperties));
        EXPECT_TRUE(data.Ran());
        break;
    }
    case Window::kFieldSheetOverTheChart:
        Catch<dialogs::CEditFieldSheet>(onChart(CSeriesChartView::kCmdModifyField), deleteAndWait,
                                        [](dialogs::CEditFieldSheet& dialog) { dialog.PressOk(); });
        break;
    case Window::kViewListOfDisplayInChart:
    case Window::kViewListOfDisplayInSpreadsheet:
        // "Select what to display": its OK would open a window on the deleted series.
        Catch<CViewSelectDialog>(onPane(c.window == Window::kViewListOfDisplayInChart ? Tree::kCmdDisplayChartDialog
                                                                                        : Tree::kCmdDisplaySpreadsheet),
                                 deleteAndWait, [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); });
        break;
    }
    ASSERT_TRUE(opened) << "the dialog did not open";
    EXPECT_TRUE(closedByItself) << "the dialog stayed open on a deleted series";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(SeriesId("GONE"), 0) << "the series was deleted";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + 1) << "the user is told once";
    EXPECT_EQ(Failures(), failures) << "a failure or nothing-done box came";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", series), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM sqlite_master WHERE name = 'Data Series:' || ?", series), 0)
        << "the series' bars are left";
    // The chart or spreadsheet of the series went with it, after its dialog.
    if (sheet)
        EXPECT_TRUE(userpath::WaitFor([&] { return Find<app::SpreadsheetWindow>() == nullptr; }))
            << "the spreadsheet of the deleted series stays";
    if (chart)
        EXPECT_TRUE(userpath::WaitFor([&] { return Find<app::ChartWindow>() == nullptr; }))
            << "the chart of the deleted series stays";
    EXPECT_TRUE(userpath::WaitFor([&] { return WindowsOf(series) == 0; })) << "a window of the deleted series is up";
}

INSTANTIATE_TEST_SUITE_P(PaneAndSpreadsheetDialogs, DeletedSeriesPaneWindows,
                         testing::Combine(testing::Values(Case{"SplitWizardFromThePane", Window::kSplitFromThePane},
                                         Case{"SplitWizardFromTheSpreadsheet", Window::kSplitFromTheSpreadsheet},
                                         Case{"RemoveDataInTheSpreadsheet", Window::kRemoveData},
                                         Case{"InsertDatesInTheSpreadsheet", Window::kInsertDates},
                                         Case{"ExportFromThePane", Window::kExport},
                                         Case{"SpreadsheetSelectFields", Window::kSpreadsheetSelectFields},
                                         Case{"SpreadsheetDisplayProperties", Window::kSpreadsheetDisplayProperties},
                                         Case{"ChartSelectDateRange", Window::kChartSelectDateRange},
                                         Case{"ChartSaveView", Window::kChartSaveView},
                                         Case{"ChartDisplayProperties", Window::kChartDisplayProperties},
                                         Case{"ChartSelectFields", Window::kChartSelectFields},
                                         Case{"FieldSheetOverTheChart", Window::kFieldSheetOverTheChart},
                                         Case{"FieldChooserOfAnalyzeCorrelations",
                                              Window::kFieldChooserOfAnalyzeCorrelations},
                                         Case{"CustomRangeOverTheSeriesSheet", Window::kCustomRangeOverTheSeriesSheet},
                                         Case{"ViewListOfDisplayInChart", Window::kViewListOfDisplayInChart},
                                         Case{"ViewListOfDisplayInSpreadsheet",
                                              Window::kViewListOfDisplayInSpreadsheet}),
                         testing::Values(Over::kTheDialog, Over::kABoxOverIt)),
    [](const testing::TestParamInfo<std::tuple<Case, Over>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Over::kABoxOverIt ? "UnderABox" : "");
    });

// The windows given one field of a series, each from the user's command while an automation
// client deletes the field over the bus (and while a question of the window's own is up over it):
// the field's display properties and its sheet over a chart or a spreadsheet of the series'
// average and Close, the correlation wizard of Analyze Field on the series clicked in the pane; a
// chart of the average alone, by itself or under a dialog. The window ends
// once as its Cancel, the user is told once with "Field Deleted" (a chart alone holds nothing of
// the user's and closes without a box), nothing stored names the field, and the series, its other
// fields and a window of them stay.
enum class FieldWindow {
    kChartDisplayProperties,
    kSpreadsheetDisplayProperties,
    kFieldSheetOverTheChart,
    kFieldSheetOverTheSpreadsheet,
    kCorrelationWizardOfAnalyzeField,
    kChartOfTheField,
    kChartOfTheFieldUnderItsDisplayProperties,
    kChartOfTheFieldUnderItsDateRange,
};

struct FieldCase {
    const char* name;
    FieldWindow window;
};

constexpr long kMovingAverage = 200;
constexpr long kCrossover = 300;

class DeletedFieldWindows : public PaneWindowsTest, public testing::WithParamInterface<std::tuple<FieldCase, Over>> {};

TEST_P(DeletedFieldWindows, TheWindowEndsOnceAsItsCancelAndNothingNamesTheField)
{
    const FieldCase c = std::get<0>(GetParam());
    const bool boxOver = std::get<1>(GetParam()) == Over::kABoxOverIt;
    const long series = ImportTextSeries("KEPT", Bars());
    ASSERT_NE(series, 0);
    const std::string others = ReadRow("SELECT GROUP_CONCAT(id) FROM (SELECT [Field ID] AS id FROM [Fields] WHERE "
                                       "[Data ID] = CAST(? AS INTEGER) ORDER BY 1)",
                                       std::to_string(series));
    ASSERT_FALSE(others.empty());
    const std::string average = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    ASSERT_FALSE(average.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const long field = FieldId(average);
    ASSERT_NE(field, 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString fieldPath = bus.FieldPath(bus.SeriesPath("KEPT"), average);
    ASSERT_FALSE(fieldPath.isEmpty());
    const auto deleteIt = [&] { bus.Answered(fieldPath, "Delete"); };

    const bool alone = c.window == FieldWindow::kChartOfTheField ||
                       c.window == FieldWindow::kChartOfTheFieldUnderItsDisplayProperties ||
                       c.window == FieldWindow::kChartOfTheFieldUnderItsDateRange;
    const bool inSheet = c.window == FieldWindow::kSpreadsheetDisplayProperties ||
                         c.window == FieldWindow::kFieldSheetOverTheSpreadsheet;
    const bool noView = c.window == FieldWindow::kCorrelationWizardOfAnalyzeField;
    app::ChartWindow* chart = nullptr;
    app::SpreadsheetWindow* sheet = nullptr;
    // The average first: the commands on the chart's current field and the sheet's first column
    // are given it.
    const std::vector<std::string> shown =
        alone ? std::vector<std::string>{average} : std::vector<std::string>{average, "Close"};
    if (inSheet) {
        sheet = Open<app::SpreadsheetWindow>(series, Tree::kCmdDisplaySpreadsheet, shown);
        ASSERT_NE(sheet, nullptr);
        ASSERT_EQ(sheet->View().Document().GetViewFields().size(), shown.size());
    } else if (!noView) {
        chart = Open<app::ChartWindow>(series, Tree::kCmdDisplayChartDialog, shown);
        ASSERT_NE(chart, nullptr);
        ASSERT_EQ(chart->View().GetDoc().GetViewFields().size(), shown.size());
        ASSERT_EQ(chart->View().GetDoc().GetViewFields()[0]->GetShownFieldId(), field);
    }

    const int told = Dialogs().CountTitled("Field Deleted");
    const int seriesTold = Dialogs().CountTitled("Data Series Deleted");
    bool opened = false;
    bool closedByItself = false;
    const auto deleteAndWait = DeleteAndWait(boxOver, opened, closedByItself, deleteIt);
    // The display properties' OK writes into the view's field, which the view let go of: the user
    // leaves a sheet that stays by its Cancel.
    const auto leave = [](CViewFieldSheet& properties) { properties.PressCancel(); };
    const auto onChart = [&](int command) { return [&chart, command] { chart->View().RunCommand(command); }; };
    const auto onSheet = [&](int command) {
        return [&sheet, command, this] { EXPECT_TRUE(RunOnARow(*sheet, command, 1)); };
    };
    const auto givenTheField = [&](CViewFieldSheet& properties) {
        EXPECT_EQ(properties.EditedField().GetShownFieldId(), field) << "the sheet of another field";
        deleteAndWait(properties, [&] { leave(properties); });
    };
    switch (c.window) {
    case FieldWindow::kChartDisplayProperties:
    case FieldWindow::kChartOfTheFieldUnderItsDisplayProperties: {
        const auto watch = WhenOpens<CViewFieldSheet>(givenTheField);
        onChart(CSeriesChartView::kCmdDisplayProperties)();
        EXPECT_TRUE(watch.Ran());
        break;
    }
    case FieldWindow::kSpreadsheetDisplayProperties: {
        const auto watch = WhenOpens<CViewFieldSheet>(givenTheField);
        onSheet(CSeriesGridView::kCmdDisplayProperties)();
        EXPECT_TRUE(watch.Ran());
        break;
    }
    case FieldWindow::kFieldSheetOverTheChart:
        Catch<dialogs::CEditFieldSheet>(onChart(CSeriesChartView::kCmdModifyField), deleteAndWait,
                                        [](dialogs::CEditFieldSheet& edit) { edit.PressOk(); });
        break;
    case FieldWindow::kFieldSheetOverTheSpreadsheet:
        Catch<dialogs::CEditFieldSheet>(onSheet(CSeriesGridView::kCmdModifyField), deleteAndWait,
                                        [](dialogs::CEditFieldSheet& edit) { edit.PressOk(); });
        break;
    case FieldWindow::kCorrelationWizardOfAnalyzeField: {
        // Analyze Field with the series clicked in the pane: the average chosen, its sheet opens
        // the wizard of its first correlation analysis while it is built.
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            if (!ChooseField(*dialog.Tree(), average)) {
                ADD_FAILURE() << "no " << average << " to choose";
                return dialog.reject();
            }
            userpath::Click(dialog.OkButton());
        });
        Catch<dialogs::CCorrAnalysisSheet>([this] { EXPECT_TRUE(Trigger(app::kCmdAnalyzeField)); }, deleteAndWait,
                                           [](dialogs::CCorrAnalysisSheet& wizard) { wizard.PressOk(); });
        EXPECT_TRUE(chooser.Ran());
        break;
    }
    case FieldWindow::kChartOfTheFieldUnderItsDateRange:
        Catch<CSeriesChartXAxisDialog>(onChart(CSeriesChartView::kCmdSelectDateRange), deleteAndWait, ClickOk);
        break;
    case FieldWindow::kChartOfTheField:
        // Nothing over the chart but the question, if any: the chart is the window that ends.
        opened = true;
        closedByItself = DeleteWhileUp(
            *chart, boxOver,
            [&] { return Find<app::ChartWindow>() == nullptr || (boxOver && !QApplication::activeModalWidget()); },
            deleteIt, {});
        break;
    }
    ASSERT_TRUE(opened) << "the window did not open";
    EXPECT_TRUE(closedByItself) << "the window stayed open on a deleted field";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(FieldId(average), 0) << "the field was deleted";
    const bool quiet = c.window == FieldWindow::kChartOfTheField && !boxOver;
    EXPECT_EQ(Dialogs().CountTitled("Field Deleted"), told + (quiet ? 0 : 1)) << "the user is told once";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), seriesTold);
    EXPECT_EQ(Dialogs().CountTitled("Field Save Failed"), 0) << "no failed save was reported";
    if (alone)
        EXPECT_TRUE(userpath::WaitFor([&] { return Find<app::ChartWindow>() == nullptr; }))
            << "the chart of the deleted field stays";
    else if (!noView)
        EXPECT_EQ(WindowsOf(series), 1) << "the window of the series' other fields closed";
    EXPECT_EQ(SeriesId("KEPT"), series) << "the series stays";
    EXPECT_EQ(ReadRow("SELECT GROUP_CONCAT(id) FROM (SELECT [Field ID] AS id FROM [Fields] WHERE [Data ID] = CAST(? "
                      "AS INTEGER) ORDER BY 1)",
                      std::to_string(series)),
              others)
        << "another field went, or one was added";

    // Closing every window, as the end of the program does, writes the views of what is open.
    if (!Frame().MdiArea()->subWindowList().isEmpty()) {
        ASSERT_TRUE(Trigger(app::kCmdCloseAllWindows));
        ASSERT_TRUE(WaitUntilIdle());
    }
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Data View Fields] WHERE [Field ID] = ?", field), 0)
        << "a view names the deleted field";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Field Inputs] WHERE [Primary Output Field ID] = ?", field), 0);
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Field Display] WHERE [Field ID] = ?", field), 0);
    if (!alone && !noView)
        EXPECT_GT(Rows("SELECT COUNT(*) FROM [Data Views] WHERE [Data ID] = ?", series), 0)
            << "the window of the other fields kept no view";
}

INSTANTIATE_TEST_SUITE_P(
    WindowsGivenAField, DeletedFieldWindows,
    testing::Combine(
        testing::Values(FieldCase{"ChartDisplayProperties", FieldWindow::kChartDisplayProperties},
                        FieldCase{"SpreadsheetDisplayProperties", FieldWindow::kSpreadsheetDisplayProperties},
                        FieldCase{"FieldSheetOverTheChart", FieldWindow::kFieldSheetOverTheChart},
                        FieldCase{"FieldSheetOverTheSpreadsheet", FieldWindow::kFieldSheetOverTheSpreadsheet},
                        FieldCase{"CorrelationWizardOfAnalyzeField", FieldWindow::kCorrelationWizardOfAnalyzeField},
                        FieldCase{"ChartOfTheField", FieldWindow::kChartOfTheField},
                        FieldCase{"ChartOfTheFieldUnderItsDisplayProperties",
                                  FieldWindow::kChartOfTheFieldUnderItsDisplayProperties},
                        FieldCase{"ChartOfTheFieldUnderItsDateRange", FieldWindow::kChartOfTheFieldUnderItsDateRange}),
        testing::Values(Over::kTheDialog, Over::kABoxOverIt)),
    [](const testing::TestParamInfo<std::tuple<FieldCase, Over>>& info) {
        return std::string(std::get<0>(info.param).name) +
               (std::get<1>(info.param) == Over::kABoxOverIt ? "UnderABox" : "");
    });

// The pane's commands on the rows chosen: a client deletes one of the series while the question
// or the group chooser is up, and the pane is rebuilt meanwhile. What the command then does is
// what the user chose: the other chosen series, never the series that took the deleted one's row.
enum class Command { kRemoveSeveral, kCopyToAGroup, kMoveToAGroup };

struct CommandCase {
    const char* name;
    Command command;
};

class DeletedSeriesInformationView : public userpath::UserPathTest {};

class DeletedSeriesPaneCommands : public userpath::UserPathTest, public testing::WithParamInterface<CommandCase> {
protected:
    long Members(long group) const
    {
        return ReadNumber("SELECT COUNT(*) FROM [Data Groups] WHERE [Group ID] = CAST(? AS INTEGER)",
                          std::to_string(group));
    }
};

TEST_P(DeletedSeriesPaneCommands, TheCommandDoesOnlyWhatTheUserChose)
{
    const CommandCase c = GetParam();
    const long first = ImportTextSeries("AAA", Bars());
    const long doomed = ImportTextSeries("GONE", Bars());
    const long after = ImportTextSeries("ZZZ", Bars());
    ASSERT_NE(first, 0);
    ASSERT_NE(doomed, 0);
    ASSERT_NE(after, 0);
    const long tech = AddGroup("Tech");
    ASSERT_NE(tech, 0);
    ASSERT_TRUE(WaitUntilIdle());
    // GONE is the row above ZZZ: once it is gone, its row holds ZZZ.
    ASSERT_EQ(PortfolioRow(after, 1), PortfolioRow(doomed, 1) + 1);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());
    bool deleted = false;
    const auto deleteByTheClient = [&] {
        const QDBusMessage reply = bus.Call(seriesPath, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The pane shows the portfolio without the series, as the user would see it.
        deleted = userpath::WaitFor([&] { return PortfolioRow(doomed, 1) < 0; }, std::chrono::seconds(20));
        EXPECT_TRUE(deleted) << "the pane still shows the deleted series";
    };
    const int told = Dialogs().CountTitled("Data Series Deleted");
    const long techBefore = Members(tech);

    switch (c.command) {
    case Command::kRemoveSeveral: {
        // AAA clicked, GONE Ctrl+clicked: both chosen, ZZZ not.
        ASSERT_TRUE(ClickPortfolioRow(first, 1));
        views::CPortfolioTreeWindow& tree = PortfolioTree();
        const QModelIndex index = tree.Model().index(PortfolioRow(doomed, 1), views::kTreeColumn);
        tree.scrollTo(index);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::ControlModifier, tree.visualRect(index).center());
        Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& shown) {
            if (shown.title == "Remove Multiple Items")
                deleteByTheClient();
        });
        Dialogs().QueueAnswer(Answer::Yes);
        // "Remove All Selected Data" of the pane's menu on the two rows.
        ASSERT_TRUE(tree.RunCommand(Tree::kCmdRemoveData));
        Dialogs().WhileShown({});
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(SeriesId("AAA"), 0) << "the other chosen series stays";
        EXPECT_NE(SeriesId("ZZZ"), 0) << "a series the user did not choose was removed";
        break;
    }
    case Command::kCopyToAGroup:
    case Command::kMoveToAGroup: {
        const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            deleteByTheClient();
            QTreeWidgetItem* item = nullptr;
            for (QTreeWidgetItemIterator it(dialog.Tree()); *it && !item; ++it)
                if ((*it)->text(0) == "Tech")
                    item = *it;
            if (!item) {
                ADD_FAILURE() << "no Tech among the groups";
                return dialog.reject();
            }
            dialog.Tree()->setCurrentItem(item);
            userpath::Click(dialog.OkButton());
        });
        ASSERT_TRUE(ChoosePaneMenuItem(
            doomed, 1, c.command == Command::kCopyToAGroup ? Tree::kCmdCopyToGroup : Tree::kCmdMoveToGroup));
        EXPECT_TRUE(chooser.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(Members(tech), techBefore) << "another series went into the group";
        EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + 1) << "the user is told once";
        EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Data Groups] WHERE [Data ID] = CAST(? AS INTEGER)",
                             std::to_string(after)),
                  1)
            << "ZZZ keeps its one membership";
        break;
    }
    }
    EXPECT_TRUE(deleted);
    EXPECT_EQ(SeriesId("GONE"), 0);
    EXPECT_EQ(
        ReadNumber("SELECT COUNT(*) FROM [Data Groups] WHERE [Data ID] = CAST(? AS INTEGER)", std::to_string(doomed)),
        0)
        << "a membership was written for the deleted series";
}

INSTANTIATE_TEST_SUITE_P(PaneCommands, DeletedSeriesPaneCommands,
                         testing::Values(CommandCase{"RemoveSeveralRows", Command::kRemoveSeveral},
                                         CommandCase{"CopyToAGroup", Command::kCopyToAGroup},
                                         CommandCase{"MoveToAGroup", Command::kMoveToAGroup}),
                         [](const testing::TestParamInfo<CommandCase>& info) { return std::string(info.param.name); });

// The Information View shows the series the pane selects, with a note being typed on it when a
// client deletes the series: the view lets go of the series (it follows the pane's new
// selection), the typed note is written nowhere, and no box comes.
TEST_F(DeletedSeriesInformationView, TheInformationViewLetsGoOfTheSeriesAndItsNoteBeingTyped)
{
    const long kept = ImportTextSeries("AAA", Bars());
    const long doomed = ImportTextSeries("GONE", Bars());
    ASSERT_NE(kept, 0);
    ASSERT_NE(doomed, 0);
    auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
    ASSERT_NE(info, nullptr);
    CInfoGridWindow& grid = info->Grid();
    // A note typed on the series shown, ended by a click into the view's top.
    const auto typeNote = [&](long series, const char* name, const QString& text) {
        if (!ClickPortfolioRow(series, 1))
            return false;
        EXPECT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading() && grid.Name() == name; }))
            << "the Information View shows " << grid.Name();
        grid.AddNote();
        QPlainTextEdit* editor = nullptr;
        for (QPlainTextEdit* candidate : grid.viewport()->findChildren<QPlainTextEdit*>())
            if (candidate->isVisible())
                editor = candidate;
        if (!grid.IsEditingNote() || !editor) {
            ADD_FAILURE() << "no note editor shows";
            return false;
        }
        QTest::keyClicks(editor, text);
        return true;
    };
    ASSERT_TRUE(typeNote(kept, "AAA", "Kept note"));
    grid.setCurrentIndex(grid.model()->index(0, 0));
    ASSERT_TRUE(WaitUntilIdle());
    const std::string keptNote = "SELECT [Text] FROM [Notes] WHERE [Data ID] = CAST(? AS INTEGER)";
    ASSERT_EQ(ReadRow(keptNote, std::to_string(kept)), "Kept note");
    const long notesBefore = ReadNumber("SELECT COUNT(*) FROM [Notes] WHERE [Data ID] > CAST(? AS INTEGER)", "0");
    ASSERT_TRUE(typeNote(doomed, "GONE", "Typed on a series about to go"));
    const size_t boxes = Dialogs().Boxes().size();

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());
    const QDBusMessage reply = bus.Call(seriesPath, "Delete");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(userpath::WaitFor([&] { return grid.Name() != "GONE"; }, std::chrono::seconds(20)))
        << "the Information View still shows the deleted series";
    // The user goes on: a click into the view's top ends any edit left.
    grid.setCurrentIndex(grid.model()->index(0, 0));
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_FALSE(grid.IsEditingNote());
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Notes] WHERE [Data ID] = CAST(? AS INTEGER)", std::to_string(doomed)),
              0)
        << "a note was written for the deleted series";
    EXPECT_LE(ReadNumber("SELECT COUNT(*) FROM [Notes] WHERE [Data ID] > CAST(? AS INTEGER)", "0"), notesBefore);
    EXPECT_EQ(ReadRow(keptNote, std::to_string(kept)), "Kept note") << "the other series' note was overwritten";
    EXPECT_EQ(Dialogs().Boxes().size(), boxes) << "a box came: " << Dialogs().Boxes().back().title;
}

// The questions about one series or group, up when a client deletes it: the question ends as its
// Escape whatever is pressed (Yes is queued), the user is told once, the deletion it asked about is
// not reported as done by it, nothing else is removed, and no window of the series stays.
enum class Question {
    kRemoveSeries,
    kRemoveCopy,
    kRemoveGroup,
    kChangesPendingOfTheSeriesSheet,
    kChangesPendingOfTheGroupSheet
};

struct QuestionCase {
    const char* name;
    Question question;
};

class DeletedSeriesQuestions : public userpath::UserPathTest, public testing::WithParamInterface<QuestionCase> {};

TEST_P(DeletedSeriesQuestions, TheQuestionEndsAsItsEscapeAndTheUserIsToldOnce)
{
    const QuestionCase c = GetParam();
    const long kept = ImportTextSeries("KEPT", Bars());
    const long doomed = ImportTextSeries("GONE", Bars());
    ASSERT_NE(kept, 0);
    ASSERT_NE(doomed, 0);
    const long tech = AddGroup("Tech");
    ASSERT_NE(tech, 0);
    ASSERT_TRUE(WaitUntilIdle());
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const bool group = c.question == Question::kRemoveGroup || c.question == Question::kChangesPendingOfTheGroupSheet;
    if (c.question == Question::kRemoveCopy || group) {
        // A copy of GONE in Tech, as Copy to Group gives it.
        const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            for (QTreeWidgetItemIterator it(dialog.Tree()); *it; ++it)
                if ((*it)->text(0) == "Tech")
                    dialog.Tree()->setCurrentItem(*it);
            userpath::Click(dialog.OkButton());
        });
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, 1, Tree::kCmdCopyToGroup));
        ASSERT_TRUE(chooser.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        ASSERT_GE(PortfolioRow(doomed, tech), 0);
    }
    const QString path = group ? "/com/brelwick/Orvanta/Group/" + QString::number(tech) : bus.SeriesPath("GONE");
    ASSERT_FALSE(path.isEmpty());
    const long keptFields =
        ReadNumber("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = CAST(? AS INTEGER)", std::to_string(kept));
    const int told = Dialogs().CountTitled(group ? "Group Deleted" : "Data Series Deleted");
    const bool sheet = c.question == Question::kChangesPendingOfTheSeriesSheet ||
                       c.question == Question::kChangesPendingOfTheGroupSheet;
    const char* title = sheet ? "Changes Pending" : group ? "Remove Group" : "Remove Data Series";
    bool asked = false;
    Dialogs().WhileShown([&](const app::ScriptedDialogServices::Shown& shown) {
        if (shown.title != title || asked)
            return;
        asked = true;
        const QDBusMessage reply = bus.Call(path, "Delete");
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // The pane shows the portfolio without it, as the user would see it.
        EXPECT_TRUE(userpath::WaitFor([&] { return PortfolioRow(group ? 0 : doomed, group ? tech : 1) < 0; },
                                      std::chrono::seconds(20)));
    });
    foundation::App().ClearMessages();
    Dialogs().QueueAnswer(Answer::Yes);
    switch (c.question) {
    case Question::kRemoveSeries:
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, 1, Tree::kCmdRemoveData));
        break;
    case Question::kRemoveCopy:
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, tech, Tree::kCmdRemoveData));
        break;
    case Question::kRemoveGroup:
        ASSERT_TRUE(ChoosePaneMenuItem(0, tech, Tree::kCmdRemoveGroup));
        break;
    case Question::kChangesPendingOfTheSeriesSheet: {
        // A name typed on the series' sheet, then Close.
        const auto sheet = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
            userpath::TypeInto(dialog.Sheet().NamePage()->NameEdit(), "Typed");
            userpath::Click(dialog.CloseButton());
            if (!userpath::WaitFor([&] { return !dialog.isVisible(); }, std::chrono::seconds(20))) {
                ADD_FAILURE() << "the sheet of the deleted series stays";
                dialog.EndWithCancel();
            }
        });
        ASSERT_TRUE(ChoosePaneMenuItem(doomed, 1, Tree::kCmdProperties));
        EXPECT_TRUE(sheet.Ran());
        break;
    }
    case Question::kChangesPendingOfTheGroupSheet: {
        const auto sheet = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
            auto* page = qobject_cast<dialogs::CGroupNamePage*>(dialog.GetSheet().ActivePage());
            if (!page) {
                ADD_FAILURE() << "no name page";
                return dialog.EndWithCancel();
            }
            userpath::TypeInto(page->NameEdit(), "Typed");
            userpath::Click(dialog.CloseButton());
            if (!userpath::WaitFor([&] { return !dialog.isVisible(); }, std::chrono::seconds(20))) {
                ADD_FAILURE() << "the sheet of the deleted group stays";
                dialog.EndWithCancel();
            }
        });
        ASSERT_TRUE(ChoosePaneMenuItem(0, tech, Tree::kCmdProperties));
        EXPECT_TRUE(sheet.Ran());
        break;
    }
    }
    Dialogs().WhileShown({});
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(asked) << "the question did not come";
    EXPECT_EQ(Dialogs().CountTitled(group ? "Group Deleted" : "Data Series Deleted"), told + 1)
        << "the user is told once";
    for (const foundation::RecordedMessage& m : foundation::App().Messages())
        EXPECT_EQ(m.text.find("\"\""), std::string::npos) << "a deletion that did nothing was reported: " << m.text;
    // The group's deletion leaves its series that belong elsewhere.
    EXPECT_EQ(SeriesId("GONE"), group ? doomed : 0);
    EXPECT_EQ(SeriesId("KEPT"), kept) << "another series was removed";
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Groups & Portfolios] WHERE [Group ID] = CAST(? AS INTEGER)",
                         std::to_string(tech)),
              group ? 0 : 1);
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Fields] WHERE [Data ID] = CAST(? AS INTEGER)", std::to_string(kept)),
              keptFields);
    EXPECT_EQ(ReadNumber("SELECT COUNT(*) FROM [Data] WHERE [Name] = CAST(? AS TEXT)", "Typed"), 0)
        << "the typed name was stored";
    EXPECT_EQ(GroupId("Typed"), 0) << "the typed name was stored";
    EXPECT_EQ(Frame().MdiArea()->subWindowList().size(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    PaneQuestions, DeletedSeriesQuestions,
    testing::Values(QuestionCase{"RemoveDataOfTheSeries", Question::kRemoveSeries},
                    QuestionCase{"RemoveDataOfACopyInAGroup", Question::kRemoveCopy},
                    QuestionCase{"RemoveGroup", Question::kRemoveGroup},
                    QuestionCase{"ChangesPendingOfTheSeriesSheet", Question::kChangesPendingOfTheSeriesSheet},
                    QuestionCase{"ChangesPendingOfTheGroupSheet", Question::kChangesPendingOfTheGroupSheet}),
    [](const testing::TestParamInfo<QuestionCase>& info) { return std::string(info.param.name); });

// A deletion refused as busy (another part of the program reads the series) leaves the Data row:
// the dialog open on the series stays, and the user's Next or OK goes on as it would have.
enum class BusyWindow { kSplitWizard, kChartSelectDateRange };

struct BusyCase {
    const char* name;
    BusyWindow window;
};

class DeletionRefusedAsBusy : public userpath::UserPathTest, public testing::WithParamInterface<BusyCase> {};

TEST_P(DeletionRefusedAsBusy, TheDialogStaysAndGoesOn)
{
    const BusyCase c = GetParam();
    const long series = ImportTextSeries("BUSY", Bars());
    ASSERT_NE(series, 0);
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("BUSY");
    ASSERT_FALSE(seriesPath.isEmpty());
    const int told = Dialogs().CountTitled("Data Series Deleted");
    bool refused = false;
    // The client's deletion while the series is read elsewhere: refused, the row stays. It waits
    // the program's write patience for the reader to go, shortened here (every thread's) so that the
    // refusal comes in half a second instead of ten.
    const auto deleteWhileBusy = [&] {
        struct ProgramPatience {
            ProgramPatience() : before(platform::SetWritePatience(std::chrono::milliseconds(500))) {}
            ~ProgramPatience() { platform::SetWritePatience(before); }
            std::chrono::milliseconds before;
        } patience;
        ASSERT_EQ(foundation::App().LockSeriesForRead(series), 0);
        const QDBusMessage reply = bus.Call(seriesPath, "Delete");
        foundation::App().UnlockSeriesForRead(series);
        refused = reply.type() == QDBusMessage::ErrorMessage;
        EXPECT_TRUE(refused) << "the deletion of a series in use was not refused";
        EXPECT_TRUE(WaitUntilIdle());
    };
    bool wentOn = false;
    switch (c.window) {
    case BusyWindow::kSplitWizard: {
        const auto wizard = WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& split) {
            deleteWhileBusy();
            EXPECT_TRUE(split.isVisible()) << "the wizard closed on a series that stays";
            userpath::Click(split.NextButton());
            wentOn = split.isVisible() && split.ActivePage() == split.FieldsPage();
            split.PressCancel();
        });
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdSplitAdjust));
        EXPECT_TRUE(wizard.Ran());
        break;
    }
    case BusyWindow::kChartSelectDateRange: {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        ASSERT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdDisplayChartDialog));
        ASSERT_TRUE(WaitUntilIdle());
        app::ChartWindow* chart = nullptr;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            if (auto* window = qobject_cast<app::ChartWindow*>(sub->widget()))
                chart = window;
        ASSERT_NE(chart, nullptr);
        const auto range = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            deleteWhileBusy();
            EXPECT_TRUE(dialog.isVisible()) << "the dialog closed on a series that stays";
            bool accepted = false;
            QObject::connect(&dialog, &QDialog::accepted, [&] { accepted = true; });
            if (QPushButton* ok = userpath::ButtonNamed(dialog, "OK"))
                userpath::Click(ok);
            wentOn = accepted;
            if (dialog.isVisible())
                dialog.reject();
        });
        EXPECT_TRUE(chart->View().RunCommand(CSeriesChartView::kCmdSelectDateRange));
        EXPECT_TRUE(range.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        bool stays = false;
        for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
            stays = stays || sub->widget() == chart;
        EXPECT_TRUE(stays) << "the chart of a series that stays closed";
        break;
    }
    }
    EXPECT_TRUE(refused);
    EXPECT_TRUE(wentOn) << "Next or OK did not go on";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told) << "the user was told of a deletion that was refused";
    EXPECT_EQ(SeriesId("BUSY"), series);
}

INSTANTIATE_TEST_SUITE_P(BusySeries, DeletionRefusedAsBusy,
                         testing::Values(BusyCase{"SplitWizard", BusyWindow::kSplitWizard},
                                         BusyCase{"ChartSelectDateRange", BusyWindow::kChartSelectDateRange}),
                         [](const testing::TestParamInfo<BusyCase>& info) { return std::string(info.param.name); });

// The menus of the windows given one series, each up as the user's right click leaves it when an
// automation client deletes the series: the spreadsheet's date header, field header, date cell and
// field cell menus, the chart's menu, the menu of the Export Data tree and of a colour well in the
// chart's display properties. The menu ends unchosen at once, through the watch that ends its
// window; had it stayed, its command (Insert New Dates..., Remove Data...) would open a dialog on
// the deleted series. The window goes too, and the user is told only where a dialog ended.
enum class MenuOf {
    kSheetDateHeader,
    kSheetFieldHeader,
    kSheetDateCell,
    kSheetFieldCell,
    kChart,
    kExportTree,
    kColourWellOfChartDisplayProperties,
    kChartOfTheSignalAnalysis,
    kInformationPane,
    kPortfolioPaneRow,
};

struct MenuCase {
    const char* name;
    MenuOf menu;
};

class DeletedSeriesMenus : public PaneWindowsTest, public testing::WithParamInterface<MenuCase> {
protected:
    // A right click at the point of the widget, as the mouse gives it.
    static void RightClick(QWidget& widget, const QPoint& point)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, point, widget.mapToGlobal(point));
        QCoreApplication::sendEvent(&widget, &event);
    }
};

TEST_P(DeletedSeriesMenus, TheMenuEndsUnchosenWithItsWindow)
{
    const MenuCase c = GetParam();
    const long series = ImportTextSeries("GONE", Bars());
    ASSERT_NE(series, 0);
    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString seriesPath = bus.SeriesPath("GONE");
    ASSERT_FALSE(seriesPath.isEmpty());
    const int told = Dialogs().CountTitled("Data Series Deleted");

    // The client's deletion while the menu is up; when the menu stays the user picks a command of
    // it that opens a dialog (the fault), and the dialog is recorded and cancelled.
    bool menuUp = false;
    bool endedByItself = false;
    std::vector<std::string> openedAfter;
    // Armed once the window is up, just before the right click: the pane's own menu opens it.
    userpath::DialogWatch menuWatch;
    const auto watchTheMenu = [&] {
        menuWatch = userpath::WatchForWindow(
            [](QWidget* candidate) -> QWidget* {
                auto* menu = qobject_cast<QMenu*>(candidate);
                return menu && menu->isVisible() && !menu->actions().isEmpty() ? menu : nullptr;
            },
            [&](QWidget& window) {
                menuUp = true;
                QPointer<QMenu> menu = &static_cast<QMenu&>(window);
                const QDBusMessage reply = bus.Call(seriesPath, "Delete");
                EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
                endedByItself =
                    userpath::WaitFor([&] { return !menu || !menu->isVisible(); }, std::chrono::seconds(20));
                if (endedByItself)
                    return;
                QAction* pick = nullptr;
                for (QAction* action : menu->actions())
                    if (action->isEnabled() && !action->isSeparator() && !action->menu() &&
                        (!pick || action->data().toInt() == CSeriesGridView::kCmdInsertDates ||
                         action->data().toInt() == CSeriesGridView::kCmdRemoveData))
                        pick = action;
                const auto opened = userpath::WatchForWindow(
                    [](QWidget* candidate) -> QWidget* {
                        auto* dialog = qobject_cast<QDialog*>(candidate);
                        return dialog && dialog->isModal() && !qobject_cast<QMessageBox*>(dialog) ? dialog : nullptr;
                    },
                    [&](QWidget& dialog) {
                        openedAfter.push_back(dialog.windowTitle().toStdString());
                        static_cast<QDialog&>(dialog).reject();
                    },
                    std::chrono::seconds(3));
                if (pick) {
                    menu->setActiveAction(pick);
                    QTest::keyClick(menu, Qt::Key_Return);
                } else {
                    menu->close();
                }
                userpath::WaitFor([&] { return opened.Ran(); }, std::chrono::seconds(3));
            },
            std::chrono::seconds(30));
    };

    bool inDialog = false;
    switch (c.menu) {
    case MenuOf::kSheetDateHeader:
    case MenuOf::kSheetFieldHeader:
    case MenuOf::kSheetDateCell:
    case MenuOf::kSheetFieldCell: {
        app::SpreadsheetWindow* sheet = Open<app::SpreadsheetWindow>(series, Tree::kCmdDisplaySpreadsheet);
        ASSERT_NE(sheet, nullptr);
        CSeriesGridView& grid = sheet->View();
        ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
        const int column = c.menu == MenuOf::kSheetDateHeader || c.menu == MenuOf::kSheetDateCell ? 0 : 1;
        watchTheMenu();
        if (c.menu == MenuOf::kSheetDateHeader || c.menu == MenuOf::kSheetFieldHeader) {
            QHeaderView* header = grid.horizontalHeader();
            RightClick(*header->viewport(),
                       QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                              header->height() / 2));
        } else {
            RightClick(*grid.viewport(), grid.visualRect(grid.Model().index(3, column)).center());
        }
        break;
    }
    case MenuOf::kChart: {
        app::ChartWindow* chart = Open<app::ChartWindow>(series, Tree::kCmdDisplayChartDialog);
        ASSERT_NE(chart, nullptr);
        auto* plot = chart->View().findChild<QCustomPlot*>();
        ASSERT_NE(plot, nullptr);
        watchTheMenu();
        RightClick(*plot, plot->rect().center());
        break;
    }
    case MenuOf::kExportTree:
        inDialog = true;
        Catch<dialogs::CExportDataTreeDialog>([&] { EXPECT_TRUE(ChoosePaneMenuItem(series, 1, Tree::kCmdExportData)); },
                                              [&](QDialog& dialog, const std::function<void()>&) {
                                                  auto* tree = dialog.findChild<QTreeWidget*>();
                                                  ASSERT_NE(tree, nullptr);
                                                  ASSERT_GT(tree->topLevelItemCount(), 0);
                                                  watchTheMenu();
                                                  RightClick(*tree->viewport(),
                                                             tree->visualItemRect(tree->topLevelItem(0)).center());
                                                  if (dialog.isVisible())
                                                      dialog.reject();
                                              },
                                              [](dialogs::CExportDataTreeDialog&) {});
        break;
    case MenuOf::kColourWellOfChartDisplayProperties: {
        inDialog = true;
        app::ChartWindow* chart = Open<app::ChartWindow>(series, Tree::kCmdDisplayChartDialog);
        ASSERT_NE(chart, nullptr);
        Catch<CViewFieldSheet>([&] { chart->View().RunCommand(CSeriesChartView::kCmdDisplayProperties); },
                               [&](QDialog& dialog, const std::function<void()>&) {
                                   QToolButton* well = nullptr;
                                   for (auto* button : dialog.findChildren<QToolButton*>())
                                       if (!well && button->menu() && button->isVisible())
                                           well = button;
                                   ASSERT_NE(well, nullptr) << "no colour well on the display properties";
                                   watchTheMenu();
                                   well->showMenu();
                                   if (dialog.isVisible())
                                       dialog.reject();
                               },
                               [](CViewFieldSheet&) {});
        break;
    }
    case MenuOf::kPortfolioPaneRow: {
        const long kept = ImportTextSeries("KEPT", Bars());
        ASSERT_NE(kept, 0);
        ASSERT_TRUE(WaitUntilIdle());
        Tree& tree = PortfolioTree();
        const int row = PortfolioRow(series, 1);
        ASSERT_GE(row, 0);
        watchTheMenu();
        RightClick(*tree.viewport(), tree.visualRect(tree.Model().index(row, views::kTreeColumn)).center());
        EXPECT_EQ(SeriesId("KEPT"), kept) << "the menu's command removed another series";
        break;
    }
    case MenuOf::kInformationPane: {
        // The series selected in the pane: the Information View shows it, and its notes' menu.
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
        ASSERT_NE(info, nullptr);
        CInfoGridWindow& grid = info->Grid();
        ASSERT_TRUE(userpath::WaitFor([&] { return grid.Name() != "<No Selection>"; }));
        watchTheMenu();
        RightClick(*grid.viewport(), grid.viewport()->rect().center());
        break;
    }
    case MenuOf::kChartOfTheSignalAnalysis: {
        // An entry/exit system's sheet opened by Analyze Field: the chart of its signal analysis.
        inDialog = true;
        const std::string system = AddEntryExitSystem(series, kCrossover);
        ASSERT_FALSE(system.empty());
        ASSERT_TRUE(WaitUntilIdle());
        const auto chooser = WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& dialog) {
            QTreeWidgetItem* item = dialog.Tree()->FindItem(system);
            if (!item) {
                ADD_FAILURE() << "the chooser offers no " << system;
                return dialog.reject();
            }
            dialog.Tree()->setCurrentItem(item);
            userpath::Click(userpath::ButtonNamed(dialog, "OK"));
        });
        ASSERT_TRUE(ClickPortfolioRow(series, 1));
        Catch<dialogs::CEditFieldSheet>([&] { EXPECT_TRUE(Trigger(app::kCmdAnalyzeField)); },
                                        [&](QDialog& dialog, const std::function<void()>&) {
                                            auto& sheet = static_cast<dialogs::CEditFieldSheet&>(dialog);
                                            dialogs::CFieldSignalAnalysisPage* page = sheet.SignalAnalysisPage();
                                            ASSERT_NE(page, nullptr) << "no signal analysis on the sheet";
                                            sheet.SetActivePage(page);
                                            dialogs::CSigAnalysisTabSheet& tabs = page->TabSheet();
                                            tabs.SetActivePage(&tabs.ChartPage());
                                            CDialogChart& chart = tabs.ChartPage().Chart();
                                            ASSERT_TRUE(userpath::WaitFor([&] { return chart.isVisible(); }));
                                            watchTheMenu();
                                            RightClick(chart, chart.rect().center());
                                            if (dialog.isVisible())
                                                dialog.reject();
                                        },
                                        [](dialogs::CEditFieldSheet&) {});
        EXPECT_TRUE(chooser.Ran());
        break;
    }
    }
    EXPECT_TRUE(userpath::WaitFor([&] { return menuWatch.Ran(); }, std::chrono::seconds(20)));
    ASSERT_TRUE(menuUp) << "no menu opened";
    EXPECT_TRUE(endedByItself) << "the menu stayed over the deleted series";
    EXPECT_TRUE(openedAfter.empty()) << "a command of the menu opened \"" << (openedAfter.empty() ? "" : openedAfter[0])
                                     << "\" on the deleted series";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(SeriesId("GONE"), 0);
    EXPECT_TRUE(userpath::WaitFor([&] { return WindowsOf(series) == 0; })) << "a window of the deleted series is up";
    EXPECT_EQ(Dialogs().CountTitled("Data Series Deleted"), told + (inDialog ? 1 : 0))
        << "told where a dialog ended, and only there";
}

INSTANTIATE_TEST_SUITE_P(
    MenusOfASeriesWindow, DeletedSeriesMenus,
    testing::Values(MenuCase{"SpreadsheetDateHeader", MenuOf::kSheetDateHeader},
                    MenuCase{"SpreadsheetFieldHeader", MenuOf::kSheetFieldHeader},
                    MenuCase{"SpreadsheetDateCell", MenuOf::kSheetDateCell},
                    MenuCase{"SpreadsheetFieldCell", MenuOf::kSheetFieldCell}, MenuCase{"Chart", MenuOf::kChart},
                    MenuCase{"ExportDataTree", MenuOf::kExportTree},
                    MenuCase{"ColourWellOfChartDisplayProperties", MenuOf::kColourWellOfChartDisplayProperties},
                    MenuCase{"ChartOfTheSignalAnalysis", MenuOf::kChartOfTheSignalAnalysis},
                    MenuCase{"InformationPane", MenuOf::kInformationPane},
                    MenuCase{"PortfolioPaneRow", MenuOf::kPortfolioPaneRow}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// A field shown as a column of the Portfolio View (the group's Modify Display Fields), deleted by
// an automation client: the pane drops the column at once (it showed n/a, and Remove Display Field
// found no field there), no display row names the field, and the group's other columns stay.
class DeletedDisplayField : public PaneWindowsTest {
protected:
    // The captions of the columns of the group's row, in order.
    std::vector<std::string> Captions()
    {
        std::vector<std::string> captions;
        views::PortfolioTreeModel& model = PortfolioTree().Model();
        const int row = PortfolioRow(0, 1);
        for (int column = 1; row >= 0 && column < model.columnCount(); ++column)
            if (const views::TreeCell* cell = model.Cell(row, column); cell && !cell->text.empty())
                captions.push_back(cell->text);
        return captions;
    }
};

TEST_F(DeletedDisplayField, ThePaneDropsItsColumn)
{
    const long series = ImportTextSeries("KEPT", Bars());
    ASSERT_NE(series, 0);
    const std::string average = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {"3"});
    ASSERT_FALSE(average.empty());
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<std::string> before = Captions();

    // The user adds the average to the group's columns.
    ASSERT_TRUE(ClickPortfolioRow(0, 1));
    const auto sheet = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
        auto& pages = dynamic_cast<dialogs::CGroupSheet&>(dialog.GetSheet());
        dialogs::CGroupDisplayPage* page = pages.DisplayPage();
        pages.SetActivePage(page);
        if (!ChooseField(*page->Tree(), average)) {
            ADD_FAILURE() << "no " << average << " to add";
            return dialog.EndWithCancel();
        }
        userpath::Click(page->AddButton());
        userpath::Click(dialog.CloseButton());
        if (dialog.isVisible())
            dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyDisplayFields));
    ASSERT_TRUE(sheet.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    std::vector<std::string> shown = before;
    shown.push_back(average);
    ASSERT_EQ(Captions(), shown) << "the average is no column of the group";
    const long column = ReadNumber("SELECT [Field ID] FROM [Field Display] WHERE [Group ID] = 1 AND [Field ID] IN "
                                   "(SELECT [Field ID] FROM [Fields] WHERE [Name] = ?)",
                                   average);
    ASSERT_GT(column, 0);

    userpath::BusClient bus(App());
    ASSERT_TRUE(bus.Ready());
    const QString fieldPath = bus.FieldPath(bus.SeriesPath("KEPT"), average);
    ASSERT_FALSE(fieldPath.isEmpty());
    const QDBusMessage reply = bus.Call(fieldPath, "Delete");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Captions(), before) << "the column of the deleted field stays, or another went with it";
    EXPECT_EQ(Rows("SELECT COUNT(*) FROM [Field Display] WHERE [Field ID] = ?", column), 0);
    EXPECT_EQ(SeriesId("KEPT"), series);
}

} // namespace
} // namespace deletedpanewindows
