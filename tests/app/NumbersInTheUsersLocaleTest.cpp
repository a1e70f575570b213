// Numbers as the user types and reads them, in the real program, under the user's locale (the
// comma-locale leg runs this binary again under de_DE.UTF-8): the same text typed into the
// spreadsheet's cell editor, the chart's value range, the chart's date range size and the load
// amount of Add/Change Fields is read the same way, or refused with the field's message; and the
// numbers and dates the windows show are in the user's locale.

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrame.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataFieldsPage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "dialogs/fields/EditFieldSheet.h"
#include "dialogs/fields/prediction/FieldPredictionModelPage.h"
#include "dialogs/trading/TradeFitnessGrid.h"
#include "dialogs/trading/TradeFitnessGridDialog.h"
#include "dialogs/trading/TradeFitnessModel.h"
#include "dialogs/trading/TradeFitnessPage.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "dialogs/trading/TradeSettingsPage.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/info/InfoGridWindow.h"
#include "views/panes/portfolio/PortfolioTreeModel.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridDoc.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Answer = dialogs::DialogServices::Answer;

constexpr int kLocaleTestBars = 40;

// Bars from 01/02/2024 on, weekdays, closes above a thousand so that thousands show.
std::string Bars()
{
    std::string text = "Date,Close\n";
    QDate date(2024, 1, 2);
    for (int i = 0; i < kLocaleTestBars; ++i, date = date.addDays(1)) {
        while (date.dayOfWeek() > 5)
            date = date.addDays(1);
        text += date.toString("MM/dd/yyyy").toStdString() + "," + std::to_string(3854.88 + i) + "\n";
    }
    return text;
}

class NumbersInTheUsersLocale : public userpath::UserPathTest {
protected:
    // Whether the user's locale writes a decimal comma (the de_DE leg).
    static bool Comma() { return QLocale().decimalPoint() == QStringLiteral(","); }

    template <class Window> Window* Open(long series, int command)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(series, 1, command));
        Window* window = nullptr;
        EXPECT_TRUE(userpath::WaitFor([&] {
            for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
                if (auto* found = qobject_cast<Window*>(sub->widget()))
                    window = found;
            return window != nullptr;
        }));
        EXPECT_TRUE(WaitUntilIdle());
        return window;
    }

    // The action of a chart command in the menu a right click at the point opens.
    static bool RunChartCommand(CSeriesChartView& view, const QPoint& at, int command)
    {
        const std::unique_ptr<QMenu> menu = view.BuildContextMenu(at);
        for (QAction* action : menu->actions())
            if (action->data().toInt() == command) {
                action->trigger();
                return true;
            }
        ADD_FAILURE() << "no command " << command;
        return false;
    }

    static QPoint PlotPoint(CSeriesChartView& view) { return view.GetPlot()->axisRect(0)->rect().center(); }

    static QPoint DateAxisPoint(CSeriesChartView& view)
    {
        const QRect rect = view.GetPlot()->axisRect(view.GetPlot()->axisRectCount() - 1)->rect();
        return {rect.center().x(), rect.bottom() + 5};
    }

    static QPoint ValueAxisPoint(CSeriesChartView& view)
    {
        QCPAxisRect* rect = view.GetPlot()->axisRect(0);
        return {view.IsAxisRight() ? rect->rect().right() + 5 : rect->rect().left() - 5, rect->rect().center().y()};
    }

    // The newest box since count, as "title: text", or "" when none was shown.
    std::string BoxSince(size_t count)
    {
        if (Dialogs().Boxes().size() <= count)
            return {};
        return Dialogs().Boxes().back().title + ": " + Dialogs().Boxes().back().text;
    }
};

// One row per text: what each place stores of it, or the box that refuses it ("" none).
struct Typed {
    QString text;
    std::string grid;       // the Close the file holds after the cell editor, or the box
    std::string valueRange; // the axis' upper end after "To:", or the box
    std::string barsSize;   // the bars the chart shows after "Size:" in bars, or the box
    std::string loadLast;   // the load size after "Load data for last:", or the box
};

std::string Number(double value)
{
    return QString::number(value, 'g', 12).toStdString();
}

TEST_F(NumbersInTheUsersLocale, ATypedNumberIsReadTheSameWayOrRefusedByItsFieldEverywhere)
{
    const QLocale locale;
    const long id = ImportTextSeries("IDX", Bars());
    ASSERT_GT(id, 0);
    const QString thousands = "10" + locale.groupSeparator() + "000";
    const QString fraction = "23" + locale.decimalPoint() + "5";
    const std::string notValid = "Orvanta: The value of the \"Close\" is not valid.\n\nPlease modify it or press the "
                                 "Escape key to return to the previous value.";
    const std::string toRefused = "Specify Value Range: To must be a number.";
    const std::string sizeRefused = "Size: Size must be a whole number from 1 to 2147483647.";
    const std::string loadRefused = "Load data for last must be a whole number from 1 to 1000000.";
    const std::string clamped = "Size: The data hold " + std::to_string(kLocaleTestBars) +
                                " bars, not 10000: the range shows all " + std::to_string(kLocaleTestBars) + ".";
    const Typed table[] = {
        // "10.000" under a decimal comma (ten thousand to its user), "10,000" under a decimal point.
        {thousands, notValid, toRefused, sizeRefused, loadRefused},
        {fraction, "23.5", "23.5", sizeRefused, loadRefused},
        {"10000", "10000", "10000", clamped, "10000"},
    };

    app::SpreadsheetWindow* sheet =
        Open<app::SpreadsheetWindow>(id, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet);
    ASSERT_NE(sheet, nullptr);
    CSeriesGridView& grid = sheet->View();
    int close = -1;
    for (int column = 1; column <= grid.Model().FieldColumns(); ++column)
        if (grid.Model().ColumnAt(column).header == "Close")
            close = column;
    ASSERT_GT(close, 0);
    // The row of the last bar, whichever way the grid sorts and however much it loads.
    const auto lastRow = [&] {
        int last = 0;
        for (int row = 1; row < grid.Model().DataRows(); ++row)
            if (grid.Model().RowDate(row) > grid.Model().RowDate(last))
                last = row;
        return last;
    };
    bool asked = false;

    app::ChartWindow* chartWindow = Open<app::ChartWindow>(id, views::CPortfolioTreeWindow::kCmdDisplayChartDialog);
    ASSERT_NE(chartWindow, nullptr);
    CSeriesChartView& chart = chartWindow->View();

    for (const Typed& row : table) {
        SCOPED_TRACE(row.text.toStdString());
        // The spreadsheet: F2 on the last close, the text, Enter.
        {
            if (!asked)
                Dialogs().QueueAnswer(Answer::Yes);
            asked = true;
            QLineEdit* editor = nullptr;
            int last = 0;
            double lastClose = 0;
            ASSERT_TRUE(userpath::WaitFor([&] {
                if (grid.IsLoading())
                    return false;
                QApplication::setActiveWindow(grid.window());
                last = lastRow();
                lastClose = grid.Model().Value(last, close);
                grid.setFocus();
                grid.setCurrentIndex(grid.Model().index(last, close));
                QTest::keyClick(&grid, Qt::Key_F2);
                editor = grid.viewport()->findChild<QLineEdit*>();
                return editor && editor->isVisible();
            }));
            const size_t boxes = Dialogs().Boxes().size();
            editor->selectAll();
            userpath::TypeInto(editor, row.text);
            QTest::keyClick(editor, Qt::Key_Return);
            ASSERT_TRUE(WaitUntilIdle());
            std::string told = BoxSince(boxes);
            if (told.rfind("Confirm Modify", 0) == 0)
                told.clear();
            if (told.empty()) {
                EXPECT_EQ(Number(grid.Model().Value(last, close)), row.grid);
            } else {
                EXPECT_EQ(told, row.grid);
                EXPECT_EQ(grid.Model().Value(last, close), lastClose) << "a refused text stores nothing";
                QTest::keyClick(grid.viewport()->findChild<QLineEdit*>(), Qt::Key_Escape);
            }
        }
        // The chart's value range: "Maintain constant value range:", "To:" typed, OK.
        {
            std::string told;
            bool stayedOpen = false;
            const userpath::DialogWatch range =
                WhenOpens<CSeriesChartYAxisDialog>([&](CSeriesChartYAxisDialog& dialog) {
                    userpath::Click(dialog.ConstantRadio());
                    userpath::TypeInto(dialog.FromEdit(), "1");
                    userpath::TypeInto(dialog.ToEdit(), row.text);
                    const size_t boxes = Dialogs().Boxes().size();
                    userpath::Click(userpath::ButtonNamed(dialog, "OK"));
                    told = BoxSince(boxes);
                    stayedOpen = dialog.isVisible();
                    if (stayedOpen)
                        dialog.reject();
                });
            ASSERT_TRUE(RunChartCommand(chart, ValueAxisPoint(chart), CSeriesChartView::kCmdSelectValueRange));
            ASSERT_TRUE(range.Ran());
            if (told.empty())
                EXPECT_EQ(Number(chart.GetValueRange(0).second), row.valueRange);
            else
                EXPECT_EQ(told, row.valueRange);
            EXPECT_EQ(stayedOpen, !told.empty()) << "a refused number keeps the dialog open";
        }
        // The chart's date range: "Size:" in bars typed, OK.
        {
            std::string told;
            const auto [firstBefore, lastBefore] = chart.GetVisibleBars();
            const userpath::DialogWatch dates =
                WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
                    const auto& c = dialog.GetControls();
                    ASSERT_NE(c.sizeEdit, nullptr);
                    userpath::ChooseItem(c.unitCombo, "Bars");
                    const size_t boxes = Dialogs().Boxes().size();
                    userpath::TypeInto(c.sizeEdit, row.text);
                    userpath::Click(userpath::ButtonNamed(dialog, "OK"));
                    ASSERT_TRUE(WaitUntilIdle());
                    told = BoxSince(boxes);
                    if (dialog.isVisible())
                        dialog.reject();
                });
            ASSERT_TRUE(RunChartCommand(chart, DateAxisPoint(chart), CSeriesChartView::kCmdSelectDateRange));
            ASSERT_TRUE(dates.Ran());
            const auto [first, lastBar] = chart.GetVisibleBars();
            if (told == row.barsSize && told.rfind("Size: Size must", 0) == 0) {
                EXPECT_EQ(first, firstBefore);
                EXPECT_EQ(lastBar, lastBefore) << "a refused size changes no range";
            } else {
                EXPECT_EQ(told, row.barsSize);
            }
        }
        // Add/Change Fields: "Load data for last:" typed, OK.
        {
            std::string told;
            const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>([&](CViewSelectDialog& dialog) {
                for (QRadioButton* radio : dialog.findChildren<QRadioButton*>())
                    if (radio->text() == "Load data for last:")
                        userpath::Click(radio);
                const size_t boxes = Dialogs().Boxes().size();
                userpath::TypeInto(dialog.LoadSize()->findChild<QLineEdit*>(), row.text);
                userpath::Click(dialog.OkButton());
                if (Dialogs().Boxes().size() > boxes)
                    told = Dialogs().Boxes().back().text;
                if (dialog.isVisible())
                    dialog.reject();
            });
            // "Add/Change Fields in Spreadsheet..." from the grid's menu.
            grid.RunCommand(CSeriesGridView::kCmdSelectFields);
            ASSERT_TRUE(fields.Ran());
            ASSERT_TRUE(WaitUntilIdle());
            if (told.empty())
                EXPECT_EQ(std::to_string(grid.Document().GetLoadSize()), row.loadLast);
            else
                EXPECT_EQ(told, row.loadLast);
        }
    }
}

// The numbers and dates the windows show, read from them: the last close (3893.88, shown with
// thousands where its format has them) and the last date, in the user's locale.
TEST_F(NumbersInTheUsersLocale, TheWindowsShowNumbersAndDatesInTheUsersLocale)
{
    const QLocale locale;
    const long id = ImportTextSeries("IDX", Bars());
    ASSERT_GT(id, 0);
    QDate lastDay(2024, 1, 2);
    for (int i = 1; i < kLocaleTestBars; ++i) {
        lastDay = lastDay.addDays(1);
        while (lastDay.dayOfWeek() > 5)
            lastDay = lastDay.addDays(1);
    }
    // German dates under de_DE; under C.UTF-8 the program's own form of the C library's dates,
    // which the spreadsheet shows: the other places show the same.
    QString day = Comma() ? lastDay.toString("dd.MM.yyyy") : QString();
    const QString close = Comma() ? "3893,88" : "3893.88";
    // A shown number with the locale's thousands separators taken out; the other mark never shows.
    const auto plain = [&](QString text) {
        EXPECT_FALSE(text.contains(Comma() ? QChar('.') : QChar(',')) && !text.contains(locale.groupSeparator()))
            << text.toStdString();
        return text.remove(locale.groupSeparator());
    };
    struct Shown {
        std::string place;
        QString text;
        QString expected; // the text starts with it (the formats add decimals)
    };
    std::vector<Shown> shown;

    app::SpreadsheetWindow* sheet =
        Open<app::SpreadsheetWindow>(id, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet);
    ASSERT_NE(sheet, nullptr);
    CSeriesGridView& grid = sheet->View();
    ASSERT_TRUE(userpath::WaitFor([&] { return !grid.IsLoading(); }));
    int closeColumn = -1;
    for (int column = 1; column <= grid.Model().FieldColumns(); ++column)
        if (grid.Model().ColumnAt(column).header == "Close")
            closeColumn = column;
    ASSERT_GT(closeColumn, 0);
    int last = 0;
    for (int row = 1; row < grid.Model().DataRows(); ++row)
        if (grid.Model().RowDate(row) > grid.Model().RowDate(last))
            last = row;
    const QString gridClose = grid.Model().index(last, closeColumn).data().toString();
    shown.push_back({"spreadsheet close", plain(gridClose), close});
    const QString gridDay = grid.Model().index(last, 0).data().toString();
    if (day.isEmpty()) {
        day = gridDay;
        EXPECT_TRUE(day == lastDay.toString("dd/MM/yyyy") || day == lastDay.toString("MM/dd/yyyy"))
            << day.toStdString();
    }
    shown.push_back({"spreadsheet date", gridDay, day});
    // The editor starts with the shown number, which Enter takes back as the same number.
    shown.push_back({"spreadsheet editor", grid.Model().index(last, closeColumn).data(Qt::EditRole).toString(), close});

    // The Portfolio View's row of the series: its close among its cells.
    views::CPortfolioTreeWindow& tree = PortfolioTree();
    ASSERT_TRUE(WaitUntilIdle());
    QString paneClose;
    int paneColumn = -1;
    ASSERT_TRUE(userpath::WaitFor([&] {
        for (int row = 0; row < tree.Model().RowCount(); ++row)
            if (tree.GetRowSeriesId(row) == id)
                for (int column = views::kTreeColumn + 1; column < tree.Model().ColumnCount(); ++column)
                    if (const views::TreeCell* cell = tree.Model().Cell(row, column);
                        cell && cell->number && std::abs(std::atof(cell->text.c_str()) - 3893.88) < 1e-6) {
                        paneClose = tree.Model().ShownText(row, column);
                        paneColumn = column;
                    }
        return !paneClose.isEmpty();
    })) << "no close in the pane";
    shown.push_back({"Portfolio View close", plain(paneClose), close});
    // At its default width the column shows the value whole, not cut to "3,854.88...".
    ASSERT_TRUE(WaitUntilIdle());
    const int needed = tree.fontMetrics().horizontalAdvance(paneClose);
    EXPECT_GE(tree.columnWidth(paneColumn), needed) << paneClose.toStdString();

    // The Information View of the selected series.
    ASSERT_TRUE(ClickPortfolioRow(id, 1));
    auto* info = dynamic_cast<app::InfoPane*>(Frame().PaneContent(app::kPaneInformation));
    ASSERT_NE(info, nullptr);
    CInfoGridWindow& infoGrid = info->Grid();
    ASSERT_TRUE(userpath::WaitFor([&] { return !infoGrid.IsLoading() && !infoGrid.CellText(3, 2).isEmpty(); }));
    shown.push_back({"Information View last", plain(infoGrid.CellText(3, 2)), close});

    // The chart's "Select Date Range..." pickers, and the split wizard's last date to adjust.
    app::ChartWindow* chartWindow = Open<app::ChartWindow>(id, views::CPortfolioTreeWindow::kCmdDisplayChartDialog);
    ASSERT_NE(chartWindow, nullptr);
    CSeriesChartView& chart = chartWindow->View();
    const userpath::DialogWatch dates = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
        shown.push_back({"Select Date Range end", dialog.GetControls().endDate->text(), day});
        dialog.reject();
    });
    ASSERT_TRUE(RunChartCommand(chart, DateAxisPoint(chart), CSeriesChartView::kCmdSelectDateRange));
    ASSERT_TRUE(dates.Ran());
    const userpath::DialogWatch split = WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& wizard) {
        shown.push_back({"split wizard last date", wizard.ValuePage()->LastDateEdit()->text(), ""});
        static_cast<QDialog&>(wizard).reject();
    });
    grid.setCurrentIndex(grid.Model().index(last, closeColumn));
    ASSERT_TRUE(grid.RunCommand(CSeriesGridView::kCmdSplitAdjust));
    ASSERT_TRUE(split.Ran());

    for (const Shown& s : shown) {
        if (s.place == "split wizard last date") {
            // The date of its own (the split's), in the same form as the other dates.
            const QString form = Comma()                                  ? "dd.MM.yyyy"
                                 : day.startsWith(lastDay.toString("dd")) ? "dd/MM/yyyy"
                                                                          : "MM/dd/yyyy";
            const QDate read = QDate::fromString(s.text, form);
            EXPECT_TRUE(read.isValid()) << s.place << ": " << s.text.toStdString();
            continue;
        }
        EXPECT_TRUE(s.text.startsWith(s.expected))
            << s.place << ": " << s.text.toStdString() << ", not " << s.expected.toStdString() << "...";
    }
}

// The texts the windows build with a decimal number, read from them: the data ratio on a
// prediction's Model page (the sample portfolio's Close Prediction, from the series' fields page),
// and the target of a fitness criterion typed into the trading style's fitness grid, shown back
// in the grid and in its editor and stored as typed; the other decimal mark is refused there with
// the grid's word, the target kept.
TEST_F(NumbersInTheUsersLocale, TheTextsBuiltWithADecimalNumberAreInTheUsersForm)
{
    const QLocale locale;
    const QString point = locale.decimalPoint();
    // One decimal, a trailing zero dropped, no thousands: the ratio's form.
    const auto oneDecimal = [&](double value) {
        QString text = locale.toString(value, 'f', 1);
        text.remove(locale.groupSeparator());
        if (text.endsWith(point + "0"))
            text.chop(point.size() + 1);
        return text;
    };

    // The Model page of the sample's prediction.
    const long prediction = FieldId("Close Prediction");
    ASSERT_GT(prediction, 0);
    const long predicted =
        ReadNumber("SELECT [Data ID] FROM [Fields] WHERE [Field ID] = ?", std::to_string(prediction));
    const long group =
        ReadNumber("SELECT [Group ID] FROM [Data Groups] WHERE [Data ID] = ?", std::to_string(predicted));
    QString samples, weights, ratio;
    const userpath::DialogWatch properties = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        EXPECT_TRUE(dialog.Sheet().SetActivePage(dialogs::CDataSheet::kFieldsPage));
        dialogs::CDataFieldsPage* fields = dialog.Sheet().FieldsPage();
        if (!userpath::ChooseTreeItem(fields->Tree(), "Close Prediction"))
            return dialog.EndWithCancel();
        const userpath::DialogWatch sheet = WhenOpens<dialogs::CEditFieldSheet>([&](dialogs::CEditFieldSheet& edit) {
            for (int at = 0; at < edit.PageCount(); ++at)
                if (auto* model = qobject_cast<dialogs::CFieldPredictionModelPage*>(edit.Page(at))) {
                    EXPECT_TRUE(edit.SetActivePage(at));
                    samples = model->GetControls().samples->text();
                    weights = model->GetControls().weights->text();
                    ratio = model->GetControls().ratio->text();
                }
            edit.done(QDialog::Rejected);
        });
        userpath::Click(fields->ModifyButton());
        EXPECT_TRUE(sheet.Ran());
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(predicted, group, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(properties.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    // Whole numbers, written as the page writes counts ("*": the weights of a modular network's
    // layers past their limit).
    const double s = samples.toDouble();
    const double w = QString(weights).remove('*').toDouble();
    ASSERT_TRUE(s > 0 && w > 0) << samples.toStdString() << " samples, " << weights.toStdString() << " weights";
    EXPECT_EQ(ratio.toStdString(), (s > w ? oneDecimal(s / w) + " to 1" : "1 to " + oneDecimal(w / s)).toStdString());
    EXPECT_NE(std::fmod(s > w ? s / w : w / s, 1.0), 0.0) << "a ratio that shows no decimal mark";

    // The fitness grid of a new trading style: "Profit Factor"'s row (5) made High, its target
    // typed with the user's decimal mark and then with the other one.
    const QString other = point == "," ? "." : ",";
    struct Cell {
        QString shown;  // what the grid shows after the entry
        QString editor; // what its editor starts with
    };
    Cell taken, afterOther;
    std::string refusal;
    // The grid's open editor (an editor closed before may not have gone yet).
    const auto editorOf = [](dialogs::CTradeFitnessGrid& grid) -> QLineEdit* {
        for (QLineEdit* editor : grid.viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    };
    // The target typed into its cell's editor and left by Tab, as the user moves on.
    const auto typeTarget = [&](dialogs::CTradeFitnessGrid& grid, const QString& text) {
        const QModelIndex target = grid.Model()->index(5, dialogs::TradeFitnessModel::kTarget);
        grid.setCurrentIndex(target);
        if (!editorOf(grid))
            grid.edit(target);
        QLineEdit* editor = editorOf(grid);
        if (!editor) {
            ADD_FAILURE() << "no editor of the target";
            return Cell{};
        }
        userpath::TypeInto(editor, text);
        QTest::keyClick(editor, Qt::Key_Tab);
        QCoreApplication::processEvents();
        Cell cell{target.data(Qt::DisplayRole).toString(), {}};
        grid.setCurrentIndex(target);
        if (!editorOf(grid))
            grid.edit(target);
        if (QLineEdit* again = editorOf(grid))
            cell.editor = again->text();
        return cell;
    };
    const userpath::DialogWatch styles =
        WhenOpens<dialogs::CTradeSelectionDialog>([&](dialogs::CTradeSelectionDialog& list) {
            const userpath::DialogWatch sheet =
                WhenOpens<dialogs::CTradePropertiesDialog>([&](dialogs::CTradePropertiesDialog& style) {
                    userpath::TypeInto(style.SettingsPage()->GetControls().name, "Fitted");
                    dialogs::CTradeFitnessPage& fitness = *style.FitnessPage();
                    EXPECT_TRUE(style.SetActivePage(&fitness));
                    userpath::ChooseItem(fitness.Mode(), "Orvanta v2.1 fitness settings");
                    const userpath::DialogWatch criteria =
                        WhenOpens<dialogs::CTradeFitnessGridDialog>([&](dialogs::CTradeFitnessGridDialog& dialog) {
                            dialogs::CTradeFitnessGrid& grid = *dialog.Grid();
                            const QModelIndex importance =
                                grid.Model()->index(5, dialogs::TradeFitnessModel::kImportance);
                            // The current cell opens its editor, as a click on it does.
                            grid.setCurrentIndex(importance);
                            if (auto* combo = grid.viewport()->findChild<QComboBox*>()) {
                                userpath::ChooseItem(combo, "High");
                                QTest::keyClick(combo, Qt::Key_Tab);
                            }
                            QCoreApplication::processEvents();
                            taken = typeTarget(grid, "12" + point + "5");
                            const size_t boxes = Dialogs().Boxes().size();
                            afterOther = typeTarget(grid, "7" + other + "5");
                            if (Dialogs().Boxes().size() > boxes)
                                refusal = Dialogs().Boxes().back().text;
                            userpath::Click(userpath::ButtonNamed(dialog, "OK"));
                            if (dialog.isVisible())
                                dialog.reject();
                        });
                    userpath::Click(fitness.FitnessSettings());
                    EXPECT_TRUE(criteria.Ran());
                    userpath::Click(style.OkButton());
                    if (style.isVisible()) {
                        ADD_FAILURE() << "the style was not stored";
                        style.PressCancel();
                    }
                });
            userpath::Click(list.AddButton());
            EXPECT_TRUE(sheet.Ran());
            userpath::Click(userpath::ButtonNamed(list, "Done"));
        });
    ASSERT_TRUE(Trigger(app::kCmdDefineTradingStyles));
    ASSERT_TRUE(styles.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    const QString target = "12" + point + "5%";
    EXPECT_EQ(taken.shown.toStdString(), target.toStdString());
    EXPECT_EQ(taken.editor.toStdString(), target.toStdString()) << "the editor starts with the shown number";
    EXPECT_EQ(afterOther.shown.toStdString(), target.toStdString()) << "the other mark is no decimal mark here";
    EXPECT_EQ(refusal, "The target value must be a positive number of 100 or less.");
    EXPECT_EQ(ReadRow("SELECT [Threshold] FROM [Trading Fitness] WHERE [Type] = 5 AND [Trading Style ID] = (SELECT "
                      "[Trading Style ID] FROM [Trading Styles] WHERE [Name] = ?)",
                      "Fitted"),
              "0.125");
}

} // namespace
