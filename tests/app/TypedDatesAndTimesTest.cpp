// Dates and times as the user types them into the program's pickers (Ctrl+A, the text, Tab), in a
// day-first English locale and in German: a whole date in the user's order is taken as typed, one
// before the first or after the last bar is taken with its warning naming it, one that does not
// exist is refused with a word and changes nothing; a typed time is stored as typed, with or
// without its colons.

#include "app/frame/ChartWindow.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/MainFrame.h"
#include "dialogs/common/widgets/TypedPicker.h"
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "userpath/UserPath.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QAction>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>

#include <qcustomplot.h>

#include <gtest/gtest.h>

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
        picker->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(picker, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(picker, text);
        QTest::keyClick(picker, Qt::Key_Tab);
    }

    app::ChartWindow* OpenChart(long series)
    {
        const userpath::DialogWatch fields = WhenOpens<CViewSelectDialog>(
            [](CViewSelectDialog& dialog) { userpath::Click(dialog.OkButton()); }, std::chrono::seconds(5));
        EXPECT_TRUE(ChoosePaneMenuItem(series, 1, views::CPortfolioTreeWindow::kCmdDisplayChartDialog));
        app::ChartWindow* window = nullptr;
        EXPECT_TRUE(userpath::WaitFor([&] {
            for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
                if (auto* found = qobject_cast<app::ChartWindow*>(sub->widget()))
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
        EXPECT_EQ(picker->text(), InPickerForm(format, row.shown.day(), row.shown.month(), row.shown.year()));
    };
    for (const DateRow& row : kStartRows)
        run(start, row, QDate(2023, 2, 1));
    for (const DateRow& row : kEndRows)
        run(end, row, QDate(2023, 3, 1));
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
    const QDate zero(1899, 12, 30);
    EXPECT_EQ(ReadRow("SELECT CAST([Start Date] AS INTEGER), CAST([End Date] AS INTEGER) FROM [Field Optimization] "
                      "WHERE [Field ID] = ?",
                      std::to_string(field)),
              std::to_string(zero.daysTo(QDate(2023, 1, 9))) + "|" + std::to_string(zero.daysTo(QDate(2023, 3, 24))));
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
        const userpath::DialogWatch list =
            WhenOpens<dialogs::CExchangeSelectionDialog>([&](dialogs::CExchangeSelectionDialog& exchanges) {
                const userpath::DialogWatch properties =
                    WhenOpens<dialogs::CExchangePropertiesDialog>([&](dialogs::CExchangePropertiesDialog& dialog) {
                        userpath::TypeInto(dialog.NameEdit(), QString::fromStdString(name));
                        ASSERT_EQ(dialog.OpenEdit(1)->time(), QTime(9, 30, 0));
                        // Nothing copied to the other days.
                        Dialogs().QueueAnswer(dialogs::DialogServices::Answer::No);
                        const size_t boxes = Dialogs().Boxes().size();
                        TypeAndTab(dialog.OpenEdit(1), QString::fromLatin1(row.typed));
                        for (size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
                            if (Dialogs().Boxes()[i].title == "Invalid Time")
                                told = Dialogs().Boxes()[i].title + ": " + Dialogs().Boxes()[i].text;
                        userpath::Click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                        stayedOpen = dialog.isVisible();
                        if (stayedOpen)
                            dialog.reject();
                    });
                userpath::Click(userpath::ButtonNamed(exchanges, "Add New"));
                EXPECT_TRUE(properties.Ran());
                userpath::Click(userpath::ButtonNamed(exchanges, "Done"));
            });
        ASSERT_TRUE(Trigger(app::kCmdDefineExchanges));
        EXPECT_TRUE(list.Ran());
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_EQ(told, row.box);
        EXPECT_FALSE(stayedOpen);
        EXPECT_EQ(
            ReadNumber("SELECT CAST(ROUND([Open Time:1] * 86400) AS INTEGER) FROM Exchanges WHERE Name = ?", name),
            row.seconds);
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, TypedInTheUsersLocale, testing::Values("en_GB", "de_DE"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace typeddates
