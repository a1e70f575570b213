// Dates and times as the user types them into the program's pickers (Ctrl+A, the text, Tab), in a
// day-first English locale and in German: a whole date in the user's order is taken as typed, one
// before the first or after the last bar is taken with its warning naming it, one that does not
// exist is refused with a word and changes nothing; a typed time is stored as typed, with or
// without its colons. A refused text stays in its picker, selected, after one box, whichever way
// the picker is left (Return, Tab, a click on OK, Next, Finish or on another control), and the
// window neither closes nor moves on; Escape lets it go with the window.

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/SpreadsheetWindow.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/options/OptionsSignalPage.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/data/series/SplitAdjustFieldsPage.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/data/series/SplitAdjustValuePage.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridModel.h"
#include "views/spreadsheet/SeriesGridView.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <QWindow>

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace typeddates {

// Weekday bars from Monday 2 January to Friday 31 March 2023.
std::string FirstQuarterBars()
{
    std::string text = "Date,Close\n";
    for (QDate date(2023, 1, 2); date <= QDate(2023, 3, 31); date = date.addDays(1))
        if (date.dayOfWeek() <= 5)
            text += date.toString("MM/dd/yyyy").toStdString() + ",100\n";
    return text;
}

// The program started in the locale of the parameter.
class TypedInTheUsersLocale : public userpath::UserPathTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        m_previous = QLocale();
        QLocale::setDefault(QLocale(QString::fromLatin1(GetParam())));
        userpath::UserPathTest::SetUp();
    }
    void TearDown() override
    {
        userpath::UserPathTest::TearDown();
        QLocale::setDefault(m_previous);
    }

    // The training range the prediction keeps, as the dates' day numbers "start|end".
    std::string StoredTrainingRange(long field) const
    {
        return ReadRow("SELECT CAST([Start Date] AS INTEGER), CAST([End Date] AS INTEGER) FROM [Field Optimization] "
                       "WHERE [Field ID] = ?",
                       std::to_string(field));
    }
    // The same form for two dates.
    static std::string DayRange(const QDate& start, const QDate& end)
    {
        const QDate zero(1899, 12, 30);
        return std::to_string(zero.daysTo(start)) + "|" + std::to_string(zero.daysTo(end));
    }

    // The newest box since count, as "title: text"; "" when none.
    std::string BoxSince(size_t count)
    {
        if (Dialogs().Boxes().size() <= count)
            return {};
        return Dialogs().Boxes().back().title + ": " + Dialogs().Boxes().back().text;
    }

    // Clicked into, all selected, typed, and left by Tab, as the user types a value.
    static void TypeAndTab(QWidget* picker, const QString& text)
    {
        Type(picker, text);
        QTest::keyClick(picker, Qt::Key_Tab);
        Settle();
    }
    // Clicked into, all selected and typed; the picker not left.
    static void Type(QWidget* picker, const QString& text)
    {
        picker->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, text);
    }
    // What the last key or click set going is done: a refusal is told once the focus has come
    // where the user sent it.
    static void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // A way of leaving a picker.
    struct Way {
        std::string name;
        std::function<void()> leave;
    };
    static std::vector<Way> WaysOut(QWidget* picker, const std::vector<QAbstractButton*>& buttons, QWidget* other)
    {
        std::vector<Way> ways{{"Return", [picker] { QTest::keyClick(picker, Qt::Key_Return); }},
                              {"Tab", [picker] { QTest::keyClick(picker, Qt::Key_Tab); }}};
        for (QAbstractButton* button : buttons)
            ways.push_back({"a click on " + button->text().toStdString(), [button] { userpath::Click(button); }});
        // Into a picker's text, where a click lands that neither steps it nor opens its calendar.
        QWidget* target = qobject_cast<QAbstractSpinBox*>(other) ? other->findChild<QLineEdit*>() : other;
        ways.push_back(
            {"a click on " + other->objectName().toStdString() + " " + other->metaObject()->className(),
             [target] { QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center()); }});
        return ways;
    }
    // Every way out of the picker with a text it refuses: the box once, the text still there,
    // selected and with the focus, the value as it was, and the window open where it was.
    void ExpectEveryWayKeepsTheText(QWidget& window, QDateTimeEdit* picker, const QString& typed,
                                    const std::string& box, const std::vector<Way>& ways,
                                    const std::function<bool()>& where)
    {
        for (const Way& way : ways) {
            SCOPED_TRACE(typed.toStdString() + " left by " + way.name);
            const size_t boxes = Dialogs().Boxes().size();
            const QDateTime value = picker->dateTime();
            Type(picker, typed);
            way.leave();
            Settle();
            EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1);
            EXPECT_EQ(BoxSince(boxes), box);
            EXPECT_EQ(picker->text(), typed);
            EXPECT_EQ(picker->findChild<QLineEdit*>()->selectedText(), typed);
            EXPECT_TRUE(picker->hasFocus());
            EXPECT_EQ(picker->dateTime(), value);
            EXPECT_TRUE(window.isVisible());
            EXPECT_TRUE(where());
        }
    }
    // Escape on the refused text: no box, and the window goes without storing.
    void ExpectEscapeLetsItGo(QWidget& window, QDateTimeEdit* picker, const QString& typed)
    {
        SCOPED_TRACE(typed.toStdString() + " left by Escape");
        const size_t boxes = Dialogs().Boxes().size();
        Type(picker, typed);
        QTest::keyClick(picker, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(Dialogs().Boxes().size(), boxes);
        EXPECT_FALSE(window.isVisible());
    }

    // Data > Define Exchanges > Add New..., answered by the function; Done closes the list after.
    void AddExchange(const std::function<void(dialogs::CExchangePropertiesDialog&)>& answer)
    {
        const userpath::DialogWatch list =
            WhenOpens<dialogs::CExchangeSelectionDialog>([&](dialogs::CExchangeSelectionDialog& exchanges) {
                const userpath::DialogWatch properties = WhenOpens<dialogs::CExchangePropertiesDialog>(answer);
                userpath::Click(userpath::ButtonNamed(exchanges, "Add New"));
                EXPECT_TRUE(properties.Ran());
                userpath::Click(userpath::ButtonNamed(exchanges, "Done"));
            });
        EXPECT_TRUE(Trigger(app::kCmdDefineExchanges));
        EXPECT_TRUE(list.Ran());
        EXPECT_TRUE(WaitUntilIdle());
    }
    static QAbstractButton* OkOf(QDialog& dialog)
    {
        return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    }

    app::ChartWindow* OpenChart(long series)
    {
        return Open<app::ChartWindow>(series, views::CPortfolioTreeWindow::kCmdDisplayChartDialog);
    }
    // The series' spreadsheet opened from the pane, its grid loaded; null (with a test failure) when
    // it did not open or load.
    CSeriesGridView* OpenLoadedSpreadsheet(long series)
    {
        auto* sheet = Open<app::SpreadsheetWindow>(series, views::CPortfolioTreeWindow::kCmdDisplaySpreadsheet);
        if (!sheet) {
            ADD_FAILURE() << "no spreadsheet of the series opened";
            return nullptr;
        }
        CSeriesGridView& grid = sheet->View();
        if (!userpath::WaitFor([&] { return !grid.IsLoading(); })) {
            ADD_FAILURE() << "the spreadsheet did not load";
            return nullptr;
        }
        return &grid;
    }
    // Remove Data... from the cell menu of the grid's row, as the user's right click chooses it;
    // whether the command ran.
    static bool RemoveDataAtRow(CSeriesGridView& grid, int row)
    {
        grid.setCurrentIndex(grid.Model().index(row, 0));
        grid.BuildContextMenu(row, 0);
        return grid.RunCommand(CSeriesGridView::kCmdRemoveData);
    }
    // The pane's command for a window of the series, its fields as the view offers them.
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

    // Chart > Select Date Range... from the date axis' menu, answered by the function.
    static void SelectDateRange(CSeriesChartView& chart, const userpath::DialogWatch& watch)
    {
        const QRect rect = chart.GetPlot()->axisRect(chart.GetPlot()->axisRectCount() - 1)->rect();
        const std::unique_ptr<QMenu> menu = chart.BuildContextMenu({rect.center().x(), rect.bottom() + 5});
        for (QAction* action : menu->actions())
            if (action->data().toInt() == CSeriesChartView::kCmdSelectDateRange)
                action->trigger();
        EXPECT_TRUE(watch.Ran());
    }

    void TypeDateRows(QDateEdit* start, QDateEdit* end);

    QLocale m_previous;
};

// The date in the picker's own form ("dd/MM/yyyy", "dd.MM.yyyy").
QString InPickerForm(const QString& format, int day, int month, int year)
{
    QString text = format;
    text.replace("dd", QString("%1").arg(day, 2, 10, QChar('0')));
    text.replace("MM", QString("%1").arg(month, 2, 10, QChar('0')));
    text.replace("yyyy", QString::number(year));
    return text;
}

// One typed date and what comes of it: the date the picker then shows and the box ("" none).
struct DateRow {
    const char* what;
    int day, month, year; // typed in the picker's form, unless `literal` is given
    const char* literal;
    QDate shown;
    const char* box; // "before", "after", "refused" or ""
};

const QDate kFirstBar(2023, 1, 2);
const QDate kLastBar(2023, 3, 31);

const DateRow kStartRows[] = {
    {"a valid date", 15, 3, 2023, nullptr, QDate(2023, 3, 15), ""},
    {"the first bar's year, before it", 1, 1, 2023, nullptr, kFirstBar, "before"},
    {"years before the data", 1, 1, 2019, nullptr, kFirstBar, "before"},
    {"after the last bar", 30, 6, 2023, nullptr, kLastBar, "after"},
    {"a day February has not", 31, 2, 2023, nullptr, QDate(2023, 2, 1), "refused"},
    {"slashes in the user's order", 0, 0, 0, "07/01/2023", QDate(2023, 1, 7), ""},
    {"digits alone", 0, 0, 0, "15032023", QDate(2023, 3, 15), ""},
    {"a two-digit year", 0, 0, 0, "15/03/23", QDate(2023, 2, 1), "refused"},
};
const DateRow kEndRows[] = {
    {"a valid date", 15, 2, 2023, nullptr, QDate(2023, 2, 15), ""},
    {"a year after the data", 15, 1, 2024, nullptr, kLastBar, "after"},
    {"before the first bar", 1, 1, 2019, nullptr, kFirstBar, "before"},
    {"a day April has not", 31, 4, 2023, nullptr, QDate(2023, 3, 1), "refused"},
};

// The rows typed into a host's From and To pickers (each after a valid date typed first), and
// what each picker then shows and which box came.
void TypedInTheUsersLocale::TypeDateRows(QDateEdit* start, QDateEdit* end)
{
    ASSERT_NE(start, nullptr);
    ASSERT_NE(end, nullptr);
    const QString format = start->displayFormat();
    const QString form = dialogs::PickerFormText(format);
    const QString firstText = InPickerForm(format, kFirstBar.day(), kFirstBar.month(), kFirstBar.year());
    const QString lastText = InPickerForm(format, kLastBar.day(), kLastBar.month(), kLastBar.year());
    const auto run = [&](QDateEdit* picker, const DateRow& row, const QDate& base) {
        SCOPED_TRACE(std::string(picker == start ? "From: " : "To: ") + row.what);
        TypeAndTab(picker, InPickerForm(format, base.day(), base.month(), base.year()));
        ASSERT_EQ(picker->date(), base);
        const size_t boxes = Dialogs().Boxes().size();
        const QString typed =
            row.literal ? QString::fromLatin1(row.literal) : InPickerForm(format, row.day, row.month, row.year);
        TypeAndTab(picker, typed);
        const std::string box = row.box;
        const QString expected =
            box == "before"
                ? "Date Before Start: " + typed + " is before the first available date of " + firstText + "."
            : box == "after"   ? "Date After End: " + typed + " is after the last available date of " + lastText + "."
            : box == "refused" ? "Invalid Date: " + typed + " is not a date. Type a date as " + form + "."
                               : QString();
        EXPECT_EQ(BoxSince(boxes), expected.toStdString());
        EXPECT_EQ(Dialogs().Boxes().size(), boxes + (box.empty() ? 0 : 1));
        EXPECT_EQ(picker->date(), row.shown) << picker->text().toStdString();
        // A refused text stays to be corrected; a taken one shows the date taken.
        EXPECT_EQ(picker->text(), box == "refused"
                                      ? typed
                                      : InPickerForm(format, row.shown.day(), row.shown.month(), row.shown.year()));
    };
    for (const DateRow& row : kStartRows)
        run(start, row, QDate(2023, 2, 1));
    // The last row's refused text is corrected before the other picker is clicked into.
    TypeAndTab(start, InPickerForm(format, 1, 2, 2023));
    for (const DateRow& row : kEndRows)
        run(end, row, QDate(2023, 3, 1));
    TypeAndTab(end, InPickerForm(format, 1, 3, 2023));
}

// Chart > Select Date Range...: the rows, then a range typed and OK, which the chart shows.
TEST_P(TypedInTheUsersLocale, ADateTypedWholeIsTakenWarnedOfOrRefusedInTheChartsRange)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    app::ChartWindow* window = OpenChart(id);
    ASSERT_NE(window, nullptr);
    CSeriesChartView& chart = window->View();
    const userpath::DialogWatch watch = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
        const auto& c = dialog.GetControls();
        TypeDateRows(c.startDate, c.endDate);
        const QString format = c.startDate->displayFormat();
        // Return on a date that does not exist: told, and the dialog stays with the text to correct.
        const size_t boxes = Dialogs().Boxes().size();
        const QString wrong = InPickerForm(format, 30, 2, 2023);
        c.startDate->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(c.startDate, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(c.startDate, wrong);
        QTest::keyClick(c.startDate, Qt::Key_Return);
        EXPECT_EQ(BoxSince(boxes),
                  ("Invalid Date: " + wrong + " is not a date. Type a date as " + dialogs::PickerFormText(format) + ".")
                      .toStdString());
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(c.startDate->text(), wrong);
        TypeAndTab(c.startDate, InPickerForm(format, 6, 2, 2023));
        TypeAndTab(c.endDate, InPickerForm(format, 10, 3, 2023));
        userpath::Click(userpath::ButtonNamed(dialog, "OK"));
    });
    SelectDateRange(chart, watch);
    ASSERT_TRUE(WaitUntilIdle());
    QDate shownStart, shownEnd;
    const userpath::DialogWatch again = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
        shownStart = dialog.GetControls().startDate->date();
        shownEnd = dialog.GetControls().endDate->date();
        dialog.reject();
    });
    SelectDateRange(chart, again);
    EXPECT_EQ(shownStart, QDate(2023, 2, 6));
    // The chart's range reaches to the bar after its last one shown (Monday 13 March).
    EXPECT_GE(shownEnd, QDate(2023, 3, 10));
    EXPECT_LE(shownEnd, QDate(2023, 3, 13));
}

// The new-prediction wizard's Training Range... (the optimisation range dialog): the same rows,
// then a range typed and Done, which is the range the prediction keeps.
TEST_P(TypedInTheUsersLocale, ADateTypedWholeIsTakenWarnedOfOrRefusedInTheTrainingRange)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    userpath::PredictionAnswers answers;
    userpath::PredictionAnswers::Range range;
    range.more = [&](dialogs::COptimizationRangeDialog& dialog) {
        const auto& c = dialog.GetControls();
        TypeDateRows(c.startDate, c.endDate);
        const QString format = c.startDate->displayFormat();
        TypeAndTab(c.startDate, InPickerForm(format, 9, 1, 2023));
        TypeAndTab(c.endDate, InPickerForm(format, 24, 3, 2023));
    };
    answers.range = range;
    const long field = MakePrediction(id, answers);
    ASSERT_NE(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StoredTrainingRange(field), DayRange(QDate(2023, 1, 9), QDate(2023, 3, 24)));
}

// The weekday bar `bars` - 1 weekdays before the day (the first of a range of that many bars).
QDate BarsBack(QDate day, int bars)
{
    for (int n = 1; n < bars;)
        if ((day = day.addDays(-1)).dayOfWeek() <= 5)
            ++n;
    return day;
}

// After a refusal's box (a window of its own), what the user types next is heard as in a window
// the box never covered, with keys and clicks as the window system delivers them: the hosts with
// a size (Select Date Range, the training range) and one of dates only (Remove Data).
TEST_P(TypedInTheUsersLocale, AfterARefusalInABoxTheRangeFollowsWhatIsTypedNextInEveryHostWithASize)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    userpath::ShowBoxesAsWindows(Dialogs());
    // Each host with a size: "abc" refused by its OK, then a size typed and left by Tab moves the
    // start, and a start typed moves the size; the host's range is the one shown.
    const auto follows = [&](QDialog& dialog, const dialogs::CDateRangeHandler& handler, QAbstractButton* ok) {
        const auto& c = handler.GetControls();
        auto& boxes = Dialogs();
        const auto day = [](const foundation::DateTime& d) { return QDate(d.GetYear(), d.GetMonth(), d.GetDay()); };
        const auto refuse = [&] {
            const size_t before = boxes.Boxes().size();
            userpath::TypeInto(c.sizeEdit, "abc");
            EXPECT_TRUE(userpath::Click(ok));
            Settle();
            ASSERT_EQ(boxes.Boxes().size(), before + 1);
            EXPECT_EQ(boxes.Boxes().back().text, "Size must be a whole number from 1 to 2147483647.");
            EXPECT_TRUE(dialog.isVisible());
        };
        ASSERT_TRUE(userpath::ChooseItem(c.unitCombo, "Bars"));
        {
            SCOPED_TRACE("a size typed after the box, left by Tab");
            refuse();
            userpath::KeysThroughWindow(&dialog, "20");
            userpath::KeyThroughWindow(&dialog, Qt::Key_Tab);
            Settle();
            EXPECT_EQ(c.sizeEdit->text(), "20");
            EXPECT_EQ(c.startDate->date(), BarsBack(c.endDate->date(), 20));
            EXPECT_EQ(day(handler.ResultStart()), c.startDate->date());
        }
        {
            SCOPED_TRACE("a start typed after the box, left by Tab");
            refuse();
            const QDate start = BarsBack(c.endDate->date(), 12);
            userpath::ClickThroughWindow(c.startDate->findChild<QLineEdit*>());
            Settle();
            QTest::keyClick(dialog.windowHandle(), Qt::Key_A, Qt::ControlModifier);
            userpath::KeysThroughWindow(&dialog, start.toString(c.startDate->displayFormat()));
            userpath::KeyThroughWindow(&dialog, Qt::Key_Tab);
            Settle();
            EXPECT_EQ(c.startDate->date(), start);
            EXPECT_EQ(c.sizeEdit->text(), "12");
            EXPECT_EQ(day(handler.ResultStart()), start);
        }
    };
    {
        SCOPED_TRACE("Training Range... of a new prediction");
        userpath::PredictionAnswers answers;
        userpath::PredictionAnswers::Range range;
        QDate keptStart, keptEnd;
        range.more = [&](dialogs::COptimizationRangeDialog& dialog) {
            follows(dialog, dialog, userpath::ButtonNamed(dialog, "Done"));
            // Enough bars to train on, as the wizard asks on its Next.
            TypeAndTab(dialog.GetControls().sizeEdit, "60");
            keptStart = dialog.GetControls().startDate->date();
            keptEnd = dialog.GetControls().endDate->date();
        };
        answers.range = range;
        const long field = MakePrediction(id, answers);
        ASSERT_NE(field, 0);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(StoredTrainingRange(field), DayRange(keptStart, keptEnd));
    }
    {
        SCOPED_TRACE("Chart > Select Date Range...");
        app::ChartWindow* window = OpenChart(id);
        ASSERT_NE(window, nullptr);
        QDate kept;
        const userpath::DialogWatch watch = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            follows(dialog, dialog, userpath::ButtonNamed(dialog, "OK"));
            kept = dialog.GetControls().startDate->date();
            userpath::Click(userpath::ButtonNamed(dialog, "OK"));
        });
        SelectDateRange(window->View(), watch);
        ASSERT_TRUE(WaitUntilIdle());
        QDate shown;
        const userpath::DialogWatch again = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            shown = dialog.GetControls().startDate->date();
            dialog.reject();
        });
        SelectDateRange(window->View(), again);
        EXPECT_EQ(shown, kept);
    }
    {
        // A host of dates only: the date typed after the box is taken on leaving, not left as
        // text for OK to read.
        SCOPED_TRACE("Remove Data... of the spreadsheet");
        CSeriesGridView* loaded = OpenLoadedSpreadsheet(id);
        ASSERT_NE(loaded, nullptr);
        CSeriesGridView& grid = *loaded;
        const userpath::DialogWatch remove =
            WhenOpens<dialogs::CRemoveDateRangeDialog>([&](dialogs::CRemoveDateRangeDialog& dialog) {
                const auto& c = dialog.GetControls();
                const QString format = c.startDate->displayFormat();
                const size_t boxes = Dialogs().Boxes().size();
                Type(c.startDate, InPickerForm(format, 31, 2, 2023));
                EXPECT_TRUE(userpath::Click(userpath::ButtonNamed(dialog, "OK")));
                Settle();
                ASSERT_EQ(Dialogs().Boxes().size(), boxes + 1);
                EXPECT_TRUE(dialog.isVisible());
                // The refused text is selected: typing replaces it.
                userpath::KeysThroughWindow(&dialog, InPickerForm(format, 15, 2, 2023));
                userpath::KeyThroughWindow(&dialog, Qt::Key_Tab);
                Settle();
                EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1);
                EXPECT_EQ(c.startDate->date(), QDate(2023, 2, 15));
                const foundation::DateTime held = dialog.ResultStart();
                EXPECT_EQ(QDate(held.GetYear(), held.GetMonth(), held.GetDay()), QDate(2023, 2, 15));
                dialog.reject();
            });
        RemoveDataAtRow(grid, 3);
        EXPECT_TRUE(remove.Ran());
        ASSERT_TRUE(WaitUntilIdle());
    }
}

// Data > Define Exchanges > Add New...: Monday's open time typed over 09:30:00, OK, and the time
// read back from the stored exchange row (seconds of the day), or the box that refuses it.
TEST_P(TypedInTheUsersLocale, AnExchangeTimeTypedWithOrWithoutColonsIsStoredAsTyped)
{
    struct Row {
        const char* typed;
        int seconds;     // stored
        const char* box; // the refusal, "" none
    };
    const Row rows[] = {
        {"10:05:07", 10 * 3600 + 5 * 60 + 7, ""},
        {"100507", 10 * 3600 + 5 * 60 + 7, ""},
        {"00:00:00", 0, ""},
        {"9:45:00", 9 * 3600 + 45 * 60, ""},
        {"16:00", 16 * 3600, ""},
        {"2359", 23 * 3600 + 59 * 60, ""},
        {"25:00:00", 9 * 3600 + 30 * 60, "Invalid Time: 25:00:00 is not a time. Type a time as hh:mm:ss."},
        {"10:61:00", 9 * 3600 + 30 * 60, "Invalid Time: 10:61:00 is not a time. Type a time as hh:mm:ss."},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        const std::string name = "Typed " + std::to_string(++n);
        std::string told;
        bool stayedOpen = false;
        QString shown;
        AddExchange([&](dialogs::CExchangePropertiesDialog& dialog) {
            userpath::TypeInto(dialog.NameEdit(), QString::fromStdString(name));
            ASSERT_EQ(dialog.OpenEdit(1)->time(), QTime(9, 30, 0));
            // Nothing copied to the other days.
            if (!*row.box)
                Dialogs().QueueAnswer(dialogs::DialogServices::Answer::No);
            const size_t boxes = Dialogs().Boxes().size();
            TypeAndTab(dialog.OpenEdit(1), QString::fromLatin1(row.typed));
            for (size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
                if (Dialogs().Boxes()[i].title == "Invalid Time")
                    told = Dialogs().Boxes()[i].title + ": " + Dialogs().Boxes()[i].text;
            userpath::Click(OkOf(dialog));
            Settle();
            stayedOpen = dialog.isVisible();
            shown = dialog.OpenEdit(1)->text();
            if (stayedOpen)
                dialog.reject();
        });
        EXPECT_EQ(told, row.box);
        // A refused time keeps the dialog open with the text to correct; Cancel then stores nothing.
        const bool refused = *row.box != 0;
        EXPECT_EQ(stayedOpen, refused);
        if (refused)
            EXPECT_EQ(shown, QString::fromLatin1(row.typed));
        EXPECT_EQ(ReadNumber("SELECT count(*) FROM Exchanges WHERE Name = ?", name), refused ? 0 : 1);
        if (!refused)
            EXPECT_EQ(
                ReadNumber("SELECT CAST(ROUND([Open Time:1] * 86400) AS INTEGER) FROM Exchanges WHERE Name = ?", name),
                row.seconds);
    }
}

// The hosts of the pickers, each opened as the user opens it, with a date or time that does not
// exist typed and the picker left every way: the text stays, one box, the window stays; Escape
// lets it go and nothing is stored.
TEST_P(TypedInTheUsersLocale, ARefusedDateStaysInEveryHostWhicheverWayItIsLeft)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    const auto impossibleDate = [](const QDateTimeEdit* picker) {
        return InPickerForm(picker->displayFormat(), 31, 2, 2023);
    };
    const auto refusal = [](const QDateTimeEdit* picker, const QString& typed) {
        return ("Invalid Date: " + typed + " is not a date. Type a date as " +
                dialogs::PickerFormText(picker->displayFormat()) + ".")
            .toStdString();
    };
    const std::string bars = "SELECT count(*), sum([Close]) FROM \"Data Series:" + std::to_string(id) + "\"";
    const std::string barsBefore = ReadRow(bars, "");
    std::vector<std::string> hosts;

    // Chart > Select Date Range...: OK, or a click into the size.
    app::ChartWindow* window = OpenChart(id);
    ASSERT_NE(window, nullptr);
    QDate startBefore, startAfter;
    const userpath::DialogWatch range = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
        const auto& c = dialog.GetControls();
        startBefore = c.startDate->date();
        const QString typed = impossibleDate(c.startDate);
        ExpectEveryWayKeepsTheText(dialog, c.startDate, typed, refusal(c.startDate, typed),
                                   WaysOut(c.startDate, {userpath::ButtonNamed(dialog, "OK")}, c.sizeEdit),
                                   [] { return true; });
        // Corrected (as typed whole again) before the user goes on to the other date.
        TypeAndTab(c.startDate, InPickerForm(c.startDate->displayFormat(), 1, 2, 2023));
        const QString wrongEnd = InPickerForm(c.endDate->displayFormat(), 31, 4, 2023);
        ExpectEveryWayKeepsTheText(dialog, c.endDate, wrongEnd, refusal(c.endDate, wrongEnd),
                                   WaysOut(c.endDate, {userpath::ButtonNamed(dialog, "OK")}, c.startDate),
                                   [] { return true; });
        TypeAndTab(c.endDate, InPickerForm(c.endDate->displayFormat(), 1, 3, 2023));
        ExpectEscapeLetsItGo(dialog, c.startDate, typed);
        hosts.push_back("Select Date Range");
    });
    SelectDateRange(window->View(), range);
    const userpath::DialogWatch reopened = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
        startAfter = dialog.GetControls().startDate->date();
        dialog.reject();
    });
    SelectDateRange(window->View(), reopened);
    EXPECT_EQ(startAfter, startBefore);

    // Data > Define Exchanges > Add New...: OK, or a click into the name.
    AddExchange([&](dialogs::CExchangePropertiesDialog& dialog) {
        userpath::TypeInto(dialog.NameEdit(), "Refused");
        QTimeEdit* open = dialog.OpenEdit(1);
        ExpectEveryWayKeepsTheText(dialog, open, "25:00:00",
                                   "Invalid Time: 25:00:00 is not a time. Type a time as hh:mm:ss.",
                                   WaysOut(open, {OkOf(dialog)}, dialog.NameEdit()), [] { return true; });
        ExpectEscapeLetsItGo(dialog, open, "25:00:00");
        hosts.push_back("Exchange Properties");
    });
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM Exchanges WHERE Name = ?", "Refused"), 0);

    // Adjust For Stock Split...: Next, or a click into the new shares; the page stays the first.
    const userpath::DialogWatch split = WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& wizard) {
        dialogs::CSplitAdjustValuePage* page = wizard.ValuePage();
        ASSERT_TRUE(page->ManualRadio()->isChecked());
        QDateTimeEdit* last = page->LastDateEdit();
        const QString typed = impossibleDate(last);
        ExpectEveryWayKeepsTheText(wizard, last, typed, refusal(last, typed),
                                   WaysOut(last, {wizard.NextButton()}, page->NewSharesEdit()),
                                   [&] { return wizard.ActivePage() == page; });
        ExpectEscapeLetsItGo(wizard, last, typed);
        hosts.push_back("Stock Split Adjustment");
    });
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdSplitAdjust));
    EXPECT_TRUE(split.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadRow(bars, ""), barsBefore);

    // The spreadsheet's Remove Data...: OK, or a click into the other picker.
    CSeriesGridView* loaded = OpenLoadedSpreadsheet(id);
    ASSERT_NE(loaded, nullptr);
    CSeriesGridView& grid = *loaded;
    const userpath::DialogWatch remove =
        WhenOpens<dialogs::CRemoveDateRangeDialog>([&](dialogs::CRemoveDateRangeDialog& dialog) {
            const auto& c = dialog.GetControls();
            const QString typed = impossibleDate(c.startDate);
            ExpectEveryWayKeepsTheText(dialog, c.startDate, typed, refusal(c.startDate, typed),
                                       WaysOut(c.startDate, {userpath::ButtonNamed(dialog, "OK")}, c.endDate),
                                       [] { return true; });
            ExpectEscapeLetsItGo(dialog, c.startDate, typed);
            hosts.push_back("Remove Data");
        });
    EXPECT_FALSE(RemoveDataAtRow(grid, 3));
    EXPECT_TRUE(remove.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(ReadRow(bars, ""), barsBefore);

    // The new-prediction wizard's Training Range...: Done, or a click into the end; the text
    // corrected at last, and the range kept is the corrected one.
    userpath::PredictionAnswers answers;
    userpath::PredictionAnswers::Range training;
    training.more = [&](dialogs::COptimizationRangeDialog& dialog) {
        const auto& c = dialog.GetControls();
        const QString typed = impossibleDate(c.startDate);
        ExpectEveryWayKeepsTheText(dialog, c.startDate, typed, refusal(c.startDate, typed),
                                   WaysOut(c.startDate, {userpath::ButtonNamed(dialog, "Done")}, c.endDate),
                                   [] { return true; });
        TypeAndTab(c.startDate, InPickerForm(c.startDate->displayFormat(), 9, 1, 2023));
        TypeAndTab(c.endDate, InPickerForm(c.endDate->displayFormat(), 24, 3, 2023));
        hosts.push_back("Training Range");
    };
    answers.range = training;
    const long field = MakePrediction(id, answers);
    ASSERT_NE(field, 0);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(StoredTrainingRange(field), DayRange(QDate(2023, 1, 9), QDate(2023, 3, 24)));

    // Options... > Analysis Range (the program's own sheet): OK, or a click on the end's radio.
    const userpath::DialogWatch options = WhenOpens<dialogs::COptionsSheet>([&](dialogs::COptionsSheet& sheet) {
        dialogs::COptionsSignalPage* page = sheet.SignalPage();
        ASSERT_TRUE(sheet.SetActivePage(page));
        const auto& c = page->GetControls();
        ASSERT_NE(c.startDateRadio, nullptr);
        ASSERT_NE(c.endDateRadio, nullptr);
        userpath::Click(c.startDateRadio);
        userpath::Click(c.endDateRadio);
        ASSERT_TRUE(c.startDate->isEnabled());
        const QString typed = impossibleDate(c.startDate);
        // The other control: the end's radio, already on (a click only takes the focus).
        ExpectEveryWayKeepsTheText(sheet, c.startDate, typed, refusal(c.startDate, typed),
                                   WaysOut(c.startDate, {sheet.OkButton()}, c.endDateRadio),
                                   [&] { return sheet.ActivePage() == page; });
        ExpectEscapeLetsItGo(sheet, c.startDate, typed);
        hosts.push_back("Analysis Range options");
    });
    ASSERT_TRUE(Frame().RunCommand(app::kCmdOptions));
    EXPECT_TRUE(options.Ran());

    EXPECT_EQ(hosts, (std::vector<std::string>{"Select Date Range", "Exchange Properties", "Stock Split Adjustment",
                                               "Remove Data", "Training Range", "Analysis Range options"}));
}

// Chart > Select Date Range...: a date typed and OK clicked at once, without leaving the picker
// first: a valid one is taken, one before the first or after the last bar is told and taken at
// that bar, and the dialog closes with it; the chart's range read back by opening it again.
TEST_P(TypedInTheUsersLocale, ADateTypedAndOkClickedAtOnceIsTakenOrWarnedOfInTheChartsRange)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    app::ChartWindow* window = OpenChart(id);
    ASSERT_NE(window, nullptr);
    struct Row {
        const char* what;
        QDate typed;
        const char* box; // "before", "after" or ""
        QDate start;     // the start the chart then has
    };
    const Row rows[] = {
        {"a valid date", QDate(2023, 2, 6), "", QDate(2023, 2, 6)},
        {"before the first bar", QDate(2019, 1, 1), "before", kFirstBar},
        {"a valid date again", QDate(2023, 1, 16), "", QDate(2023, 1, 16)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string told;
        bool closed = false;
        QString format;
        const userpath::DialogWatch watch = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            QDateEdit* start = dialog.GetControls().startDate;
            format = start->displayFormat();
            const size_t boxes = Dialogs().Boxes().size();
            Type(start, InPickerForm(format, row.typed.day(), row.typed.month(), row.typed.year()));
            userpath::Click(userpath::ButtonNamed(dialog, "OK"));
            Settle();
            EXPECT_EQ(Dialogs().Boxes().size(), boxes + (*row.box ? 1 : 0));
            told = BoxSince(boxes);
            closed = !dialog.isVisible();
            if (!closed)
                dialog.reject();
        });
        SelectDateRange(window->View(), watch);
        ASSERT_TRUE(WaitUntilIdle());
        const QString typed = InPickerForm(format, row.typed.day(), row.typed.month(), row.typed.year());
        const QString first = InPickerForm(format, kFirstBar.day(), kFirstBar.month(), kFirstBar.year());
        EXPECT_EQ(told, *row.box
                            ? ("Date Before Start: " + typed + " is before the first available date of " + first + ".")
                                  .toStdString()
                            : std::string());
        EXPECT_TRUE(closed);
        QDate shown;
        const userpath::DialogWatch again = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            shown = dialog.GetControls().startDate->date();
            dialog.reject();
        });
        SelectDateRange(window->View(), again);
        EXPECT_EQ(shown, row.start);
    }
}

// Adjust For Stock Split...: the last date to adjust lies within the series' first and last bar.
// One before the first or after the last is told and comes to that bar, whether the picker is
// left by Tab or by Next; Finish then halves the closes of the bars through it, and its message
// names the date that was used. The stored bars are read before and after.
TEST_P(TypedInTheUsersLocale, TheSplitWizardsLastDateIsTheSeriesRangeAndFinishTellsWhatItAdjusted)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    const std::string closesQuery = "SELECT group_concat(printf('%.4f', [Close]), ' ') FROM (SELECT [Close] FROM "
                                    "\"Data Series:" +
                                    std::to_string(id) + "\" ORDER BY [Date])";
    std::vector<QDate> days;
    std::vector<double> closes;
    for (QDate date = kFirstBar; date <= kLastBar; date = date.addDays(1))
        if (date.dayOfWeek() <= 5) {
            days.push_back(date);
            closes.push_back(100);
        }
    const auto expected = [&] {
        std::string text;
        for (double close : closes)
            text += (text.empty() ? "" : " ") + QString::number(close, 'f', 4).toStdString();
        return text;
    };
    ASSERT_EQ(ReadRow(closesQuery, ""), expected());

    struct Row {
        const char* what;
        QDate typed;
        const char* box; // "before", "after" or ""
        QDate taken;
        bool byNext; // left by a click on Next (else Tab, then Next)
    };
    const Row rows[] = {
        {"years before the first bar", QDate(2019, 1, 1), "before", kFirstBar, false},
        {"before the first bar, Next at once", QDate(2022, 12, 1), "before", kFirstBar, true},
        {"a valid date", QDate(2023, 2, 15), "", QDate(2023, 2, 15), false},
        {"after the last bar", QDate(2025, 1, 1), "after", kLastBar, false},
        {"after the last bar, Next at once", QDate(2023, 6, 30), "after", kLastBar, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::string told, finished;
        QDate shown;
        QString format;
        bool onFields = false;
        const userpath::DialogWatch split =
            WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& wizard) {
                dialogs::CSplitAdjustValuePage* page = wizard.ValuePage();
                QDateTimeEdit* last = page->LastDateEdit();
                format = last->displayFormat();
                const QString typed = InPickerForm(format, row.typed.day(), row.typed.month(), row.typed.year());
                const size_t boxes = Dialogs().Boxes().size();
                if (row.byNext) {
                    Type(last, typed);
                } else {
                    TypeAndTab(last, typed);
                    EXPECT_EQ(last->text(), InPickerForm(format, row.taken.day(), row.taken.month(), row.taken.year()));
                }
                userpath::Click(wizard.NextButton());
                Settle();
                EXPECT_EQ(Dialogs().Boxes().size(), boxes + (*row.box ? 1 : 0));
                told = BoxSince(boxes);
                const std::string box = row.box;
                const QString first = InPickerForm(format, kFirstBar.day(), kFirstBar.month(), kFirstBar.year());
                const QString lastText = InPickerForm(format, kLastBar.day(), kLastBar.month(), kLastBar.year());
                EXPECT_EQ(told, box == "before" ? ("Date Before Start: " + typed +
                                                   " is before the first available date of " + first + ".")
                                                      .toStdString()
                                : box == "after" ? ("Date After End: " + typed +
                                                    " is after the last available date of " + lastText + ".")
                                                       .toStdString()
                                                 : std::string());
                shown = last->date();
                onFields = wizard.ActivePage() == static_cast<dialogs::PropertyPage*>(wizard.FieldsPage());
                const size_t before = Dialogs().Boxes().size();
                userpath::Click(wizard.FinishButton());
                Settle();
                finished = BoxSince(before);
            });
        ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdSplitAdjust));
        EXPECT_TRUE(split.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(shown, row.taken);
        EXPECT_TRUE(onFields);
        // The date used, in the same form as the picker's.
        const QString takenText = InPickerForm(format, row.taken.day(), row.taken.month(), row.taken.year());
        EXPECT_EQ(finished, ("Split Adjustment Complete: The data through " + takenText +
                             " was adjusted for the 2-for-1 split (1 price field, 0 volume fields).")
                                .toStdString());
        for (size_t i = 0; i < days.size(); ++i)
            if (days[i] <= row.taken)
                closes[i] /= 2;
        EXPECT_EQ(ReadRow(closesQuery, ""), expected());
    }
}

// A warning that moves a date, or the question about a typed time, raised by the click on OK or
// Next that left the field: the box is told once, as a window of its own, and the click goes on
// with the moved date (or the answer) without a second click. Every host of "Date Before Start",
// "Date After End", "Copy Open Time?" and "Copy Close Time?" in the program, each left by a click
// through its window; what it then holds is read back from the chart, the wizard or the stored row.
TEST_P(TypedInTheUsersLocale, AWarningRaisedByTheClickOnOkOrNextLetsTheClickGoOn)
{
    const long id = ImportTextSeries("DAYS", FirstQuarterBars());
    ASSERT_NE(id, 0);
    app::ChartWindow* window = OpenChart(id);
    ASSERT_NE(window, nullptr);
    userpath::ShowBoxesAsWindows(Dialogs());
    const auto inForm = [](const QDateTimeEdit* picker, const QDate& date) {
        return InPickerForm(picker->displayFormat(), date.day(), date.month(), date.year());
    };
    // What a row leaves: the box's title, whether the window went on, and what it then holds.
    struct Outcome {
        std::string box;
        bool wentOn = false;
        std::string holds;
        bool operator==(const Outcome&) const = default;
    };
    const auto since = [&](size_t boxes) {
        return Dialogs().Boxes().size() == boxes + 1 ? Dialogs().Boxes().back().title
                                                     : std::to_string(Dialogs().Boxes().size() - boxes) + " boxes";
    };

    // Chart > Select Date Range...: a date typed into a picker and OK clicked at once; the range
    // the chart then has, read by opening the dialog again.
    const auto chartRange = [&](bool endPicker, const QDate& typed) {
        Outcome outcome;
        const userpath::DialogWatch watch = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            QDateEdit* picker = endPicker ? dialog.GetControls().endDate : dialog.GetControls().startDate;
            const size_t boxes = Dialogs().Boxes().size();
            Type(picker, inForm(picker, typed));
            userpath::ClickThroughWindow(userpath::ButtonNamed(dialog, "OK"));
            userpath::WaitFor([&] { return !dialog.isVisible(); }, std::chrono::seconds(2));
            outcome.box = since(boxes);
            outcome.wentOn = !dialog.isVisible();
            if (!outcome.wentOn)
                dialog.reject();
        });
        SelectDateRange(window->View(), watch);
        const userpath::DialogWatch again = WhenOpens<CSeriesChartXAxisDialog>([&](CSeriesChartXAxisDialog& dialog) {
            const auto& c = dialog.GetControls();
            outcome.holds = (endPicker ? c.endDate : c.startDate)->date().toString(Qt::ISODate).toStdString();
            dialog.reject();
        });
        SelectDateRange(window->View(), again);
        return outcome;
    };
    // Adjust For Stock Split...: the last date to adjust typed and Next clicked at once; the page
    // the wizard is then on and the date it took.
    const auto splitDate = [&](const QDate& typed) {
        Outcome outcome;
        const userpath::DialogWatch split =
            WhenOpens<dialogs::CSplitAdjustSheet>([&](dialogs::CSplitAdjustSheet& wizard) {
                QDateTimeEdit* last = wizard.ValuePage()->LastDateEdit();
                const size_t boxes = Dialogs().Boxes().size();
                Type(last, inForm(last, typed));
                userpath::ClickThroughWindow(wizard.NextButton());
                const auto onFields = [&] {
                    return wizard.ActivePage() == static_cast<dialogs::PropertyPage*>(wizard.FieldsPage());
                };
                userpath::WaitFor(onFields, std::chrono::seconds(2));
                outcome.box = since(boxes);
                outcome.wentOn = onFields();
                outcome.holds = last->date().toString(Qt::ISODate).toStdString();
                userpath::Click(wizard.CancelButton());
            });
        EXPECT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdSplitAdjust));
        EXPECT_TRUE(split.Ran());
        return outcome;
    };
    // Data > Define Exchanges > Add New...: Wednesday's open or close typed and OK clicked at once,
    // the copy question answered Yes; the times the stored exchange has, Monday to Friday.
    const auto exchangeTime = [&](const std::string& name, bool close, const char* typed) {
        Outcome outcome;
        AddExchange([&](dialogs::CExchangePropertiesDialog& dialog) {
            userpath::TypeInto(dialog.NameEdit(), QString::fromStdString(name));
            Dialogs().QueueAnswer(dialogs::DialogServices::Answer::Yes);
            const size_t boxes = Dialogs().Boxes().size();
            Type(close ? dialog.CloseEdit(3) : dialog.OpenEdit(3), QString::fromLatin1(typed));
            userpath::ClickThroughWindow(OkOf(dialog));
            userpath::WaitFor([&] { return !dialog.isVisible(); }, std::chrono::seconds(2));
            outcome.box = since(boxes);
            outcome.wentOn = !dialog.isVisible();
            if (!outcome.wentOn)
                dialog.reject();
        });
        const std::string column = close ? "Close Time:" : "Open Time:";
        for (int day = 1; day <= 5; ++day)
            outcome.holds +=
                (day > 1 ? " " : "") + ReadRow("SELECT time(ROUND([" + column + std::to_string(day) +
                                                   "] * 86400), 'unixepoch') FROM Exchanges WHERE Name = ?",
                                               name);
        return outcome;
    };

    struct Row {
        const char* host;
        std::function<Outcome()> run;
        Outcome expected;
    };
    const Row rows[] = {
        {"Select Date Range, From before the first bar",
         [&] { return chartRange(false, QDate(2019, 1, 1)); },
         {"Date Before Start", true, "2023-01-02"}},
        {"Select Date Range, To after the last bar",
         [&] { return chartRange(true, QDate(2024, 6, 30)); },
         {"Date After End", true, "2023-03-31"}},
        {"Last Date To Adjust after the last bar",
         [&] { return splitDate(QDate(2024, 6, 30)); },
         {"Date After End", true, "2023-03-31"}},
        {"Last Date To Adjust before the first bar",
         [&] { return splitDate(QDate(2019, 1, 1)); },
         {"Date Before Start", true, "2023-01-02"}},
        {"Wednesday's open",
         [&] { return exchangeTime("Opens", false, "08:15:00"); },
         {"Copy Open Time?", true, "08:15:00 08:15:00 08:15:00 08:15:00 08:15:00"}},
        {"Wednesday's close",
         [&] { return exchangeTime("Closes", true, "17:45:00"); },
         {"Copy Close Time?", true, "17:45:00 17:45:00 17:45:00 17:45:00 17:45:00"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        const Outcome outcome = row.run();
        EXPECT_EQ(outcome.box, row.expected.box);
        EXPECT_EQ(outcome.wentOn, row.expected.wentOn);
        EXPECT_EQ(outcome.holds, row.expected.holds);
        ASSERT_TRUE(WaitUntilIdle());
    }
}

// Data > Define Exchanges > Add New...: Return in a time field ends the entry only, as leaving
// it does: the copy question is asked (answered Yes) and the dialog stays. Every time field that
// the new exchange's trading days enable, one after the other; OK then stores the last times.
TEST_P(TypedInTheUsersLocale, ReturnInAnExchangeTimeFieldEndsTheEntryAndAsksTheCopyQuestion)
{
    struct Field {
        int day;
        bool close;
        const char* typed;
    };
    std::vector<Field> fields;
    for (int day = 1; day <= 5; ++day) {
        fields.push_back({day, false, day % 2 ? "00:00:00" : "0815"});
        fields.push_back({day, true, day % 2 ? "17:30:00" : "1945"});
    }
    const auto shownAs = [](const char* typed) {
        const QString text = QString::fromLatin1(typed);
        return text.contains(':') ? text : text.left(2) + ":" + text.mid(2, 2) + ":00";
    };
    std::string last;
    AddExchange([&](dialogs::CExchangePropertiesDialog& dialog) {
        userpath::TypeInto(dialog.NameEdit(), "Returned");
        for (const Field& field : fields) {
            QTimeEdit* edit = field.close ? dialog.CloseEdit(field.day) : dialog.OpenEdit(field.day);
            SCOPED_TRACE(std::string(field.close ? "close " : "open ") + std::to_string(field.day) + " " + field.typed);
            ASSERT_TRUE(edit->isEnabled());
            Dialogs().QueueAnswer(dialogs::DialogServices::Answer::Yes);
            const size_t boxes = Dialogs().Boxes().size();
            Type(edit, QString::fromLatin1(field.typed));
            QTest::keyClick(edit, Qt::Key_Return);
            Settle();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(BoxSince(boxes), field.close ? "Copy Close Time?: Would you like to use this close "
                                                     "time for all days the market closes?"
                                                   : "Copy Open Time?: Would you like to use this open "
                                                     "time for all days the market opens?");
            EXPECT_EQ(Dialogs().Boxes().size(), boxes + 1);
            // Copied to every other day the market opens or closes.
            for (int day = 1; day <= 5; ++day)
                EXPECT_EQ((field.close ? dialog.CloseEdit(day) : dialog.OpenEdit(day))->text(), shownAs(field.typed))
                    << day;
        }
        userpath::Click(OkOf(dialog));
        Settle();
        EXPECT_FALSE(dialog.isVisible());
    });
    EXPECT_EQ(ReadRow("SELECT time(ROUND([Open Time:3] * 86400), 'unixepoch'), time(ROUND([Close Time:3] * 86400), "
                      "'unixepoch') FROM Exchanges WHERE Name = ?",
                      "Returned"),
              "00:00:00|17:30:00");
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedInTheUsersLocale, testing::Values("en_GB", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace typeddates
