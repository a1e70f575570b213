// The date-range dialogs driven offscreen: edits, focus-outs, sizes, the remove questions, and Bars
// sizing on a portfolio series.

#include "dialogs/common/daterange/DateRangeDialogs.h"
#include "ScriptedDialogs.h"
#include "database/UDBSeriesTestFixture.h"
#include "dialogs/common/daterange/DateRangeStorage.h"
#include "dialogs/common/daterange/PortfolioDateRangeStorage.h"
#include "support/LocaleText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using dialogs::DateRangeServices;
using dialogs::test::ScriptedDialogs;
using foundation::DateTime;

// Shows each dialog, changes its controls as a user would and compares the selected range, the
// result and the message boxes. Questions and warnings go to a ScriptedDialogs passed in
// DateRangeServices, which records them and hands back queued answers, so no test waits for input.
// A typed date or size takes effect on a focus-out, an emitted editingFinished or accept(). Dates
// are compared as day text from this helper, with "null" for an open end and the time of day left
// out.
std::string DayText(const DateTime& date)
{
    if (date.GetStatus() == DateTime::Status::Null)
        return "null";
    return date.Format("%Y-%m-%d");
}

// Sends the event straight to the widget, so it works without an active window, and sendEvent runs
// the handlers before it returns.
void Focus(QWidget* widget, bool in)
{
    QFocusEvent event(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(widget, &event);
}

// Storage answering the dependent-field question from a fixed list.
class FieldListStorage : public dialogs::DateRangeStorage {
public:
    std::unique_ptr<dialogs::DateRangeSeriesRows> OpenSeries(long, long, const std::string&) override
    {
        return nullptr;
    }
    bool ReadDateLimits(long, long, DateTime&, DateTime&) override { return false; }
    // Keeps the question for the test to inspect and answers with the canned values. It returns
    // true even for zero fields: having no dependants is told by count, not by the return value.
    bool DescribeFieldsUsingRange(long seriesId, const DateTime& start, const DateTime& end, int& count,
                                  std::string& list) override
    {
        asked = {seriesId, start, end};
        count = m_count;
        list = m_list;
        return true;
    }
    // The id starts at 0, so a question that was not asked cannot pass for one about series 9.
    struct Asked {
        long seriesId = 0;
        DateTime start, end;
    } asked;
    int m_count = 0;
    // The list follows the colon of the question directly, so an entry brings its own line break
    // and tab.
    std::string m_list;
};

// A host with size controls, as the chart axis and correlation pages have (0x1D0).
class SizedRangeDialog : public dialogs::DateRangeDialog {
public:
    // The id is stored after the base constructor has run. A virtual call made from that
    // constructor would not reach InitialSeriesId below, so the id counts only from then on.
    SizedRangeDialog(long seriesId, const DateRangeServices& services)
        : DateRangeDialog(dialogs::kDateRangeSizeControls | dialogs::kDateRangeArrowButtons |
                              dialogs::kDateRangeCopyButton | dialogs::kDateRangeTimePickers,
                          "Sized", "Range", services, nullptr),
          m_hostSeriesId(seriesId)
    {
    }

protected:
    long InitialSeriesId() const override { return m_hostSeriesId; }

private:
    long m_hostSeriesId;
};

TEST(DateRangeDialogs, AFocusOutValidatesTheTypedDateAndShowsTheClampedOne)
{
    ScriptedDialogs boxes;
    dialogs::CExportDateRangeDialog dialog(nullptr, DateRangeServices{&boxes});
    dialog.SetAvailableRange(DateTime(2004, 3, 10), DateTime(2004, 12, 20));
    dialog.SetSelectedRange(DateTime(2004, 4, 1), DateTime(2004, 5, 3));
    dialog.show();
    QDateEdit* start = dialog.GetControls().startDate;
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(start->date(), QDate(2004, 4, 1));

    // The focus goes in before the date changes, which makes the edit count as typing: 2004-02-01
    // only becomes pending and the selected start stays at 2004-04-01.
    Focus(start, true);
    start->setDate(QDate(2004, 2, 1));
    EXPECT_TRUE(dialog.IsPickerPending(dialogs::kPickerStartDate)) << "typing waits for the focus to go";
    EXPECT_EQ(DayText(dialog.m_selectedStart), "2004-04-01");
    EXPECT_TRUE(boxes.Boxes().empty());

    Focus(start, false);
    // The ASSERT keeps Boxes()[0] from being read when there is no box. February 1 lies before the
    // first date, March 10, so both the picker and the selected start move to March 10.
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"Date Before Start"});
    EXPECT_EQ(boxes.Boxes()[0].text, "02/01/2004 is before the first available date of 03/10/2004.");
    EXPECT_EQ(start->date(), QDate(2004, 3, 10));
    EXPECT_EQ(DayText(dialog.m_selectedStart), "2004-03-10");

    // A pending edit still focused is taken on OK.
    QDateEdit* end = dialog.GetControls().endDate;
    Focus(end, true);
    end->setDate(QDate(2004, 6, 30));
    EXPECT_EQ(DayText(dialog.m_selectedEnd), "2004-05-03");
    // accept() commits the pending edit first. June 30 lies inside the available range, so it is
    // taken as it is and the dialog closes.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(DayText(dialog.ResultEnd()), "2004-06-30");
    EXPECT_EQ(DayText(dialog.ResultStart()), "2004-03-10");
}

TEST(DateRangeDialogs, ArrowsAndSizeControls)
{
    ScriptedDialogs boxes;
    SizedRangeDialog dialog(0, DateRangeServices{&boxes});
    dialog.SetAvailableRange(DateTime(2003, 1, 2), DateTime(2004, 12, 31));
    dialog.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 2, 1));
    dialog.show();
    const auto& c = dialog.GetControls();
    EXPECT_FALSE(dialog.m_rangeChanged) << "opening is no change";
    EXPECT_EQ(c.unitCombo->currentText(), "Days");

    // 2 typed into the size edit, then the unit changed: the number counts in the new unit.
    c.sizeEdit->setText("2");
    // setText() clears Qt's modified flag, so it has to be set afterwards, and editingFinished is
    // emitted by hand because no key is pressed.
    c.sizeEdit->setModified(true); // as typed
    emit c.sizeEdit->editingFinished();
    // Both ends count: two days from January 15 end on January 16, and two months end on March 14,
    // the day before March 15.
    EXPECT_EQ(c.endDate->date(), QDate(2004, 1, 16));
    c.unitCombo->setCurrentIndex(c.unitCombo->findText("Months"));
    EXPECT_EQ(c.endDate->date(), QDate(2004, 3, 14));
    EXPECT_EQ(c.sizeEdit->text(), "2");
    EXPECT_TRUE(dialog.m_rangeChanged);

    // The spin steps from the edit's number; a non-number stays as typed and changes nothing,
    // and OK refuses it by the field's name.
    c.sizeUp->click();
    EXPECT_EQ(c.sizeEdit->text(), "3");
    EXPECT_EQ(c.endDate->date(), QDate(2004, 4, 14));
    c.sizeEdit->setText("soon");
    c.sizeEdit->setModified(true);
    emit c.sizeEdit->editingFinished();
    EXPECT_EQ(c.sizeEdit->text(), "soon");
    EXPECT_EQ(c.endDate->date(), QDate(2004, 4, 14));
    const size_t told = boxes.Boxes().size();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_EQ(boxes.Boxes().size(), told + 1);
    EXPECT_EQ(boxes.Boxes().back().text, "Size must be a number of " + InLocale("0.01").toStdString() + " or more.");

    // Only the end moves, so January 15 through December 31 is 352 days with both ends counted;
    // 352 / 30.4375 is about 11.565, shown as 11.56.
    c.lastButton->click();
    EXPECT_EQ(c.endDate->date(), QDate(2004, 12, 31));
    EXPECT_EQ(c.sizeEdit->text(), InLocale("11.56")) << "352 days in months";
}

TEST(DateRangeDialogs, FromTheBeginningGivesAnOpenStart)
{
    ScriptedDialogs boxes;
    dialogs::CCustomDateRangeDialog dialog(nullptr, 0, 0, DateRangeServices{&boxes});
    dialog.SetAvailableRange(DateTime(2003, 1, 2), DateTime(2004, 12, 31));
    dialog.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 2, 1));
    dialog.show();
    const auto& c = dialog.GetControls();
    EXPECT_TRUE(c.startDateRadio->isChecked());
    // Choosing the beginning switches off the start picker and the first-date button, and the
    // result then has a null start instead of 2003-01-02, the first available date. The end is
    // untouched.
    c.startBeginningRadio->setChecked(true);
    EXPECT_FALSE(c.startDate->isEnabled());
    EXPECT_FALSE(c.firstButton->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(DayText(dialog.ResultStart()), "null");
    EXPECT_EQ(DayText(dialog.ResultEnd()), "2004-02-01");
}

TEST(DateRangeDialogs, CopyRangeTakesOpenEndsAsRadioStates)
{
    ScriptedDialogs boxes;
    dialogs::CCustomDateRangeDialog dialog(nullptr, 0, 0, DateRangeServices{&boxes});
    dialog.SetAvailableRange(DateTime(2003, 1, 2), DateTime(2004, 12, 31));
    dialog.SetSelectedRange(DateTime(2004, 1, 15), DateTime(2004, 2, 1));
    int asked = 0;
    // Takes the place of the range chooser: it counts its calls and returns a start with
    // DateTime(0.0) as the end, which the dialog reads as an open end.
    dialog.SetCopyRangeChooser([&](dialogs::CDateRangeHandler&) {
        ++asked;
        return std::optional<dialogs::CDateRangeHandler::CopiedRange>({DateTime(2003, 6, 2), DateTime(0.0)});
    });
    dialog.show();
    dialog.GetControls().copyButton->click();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(dialog.GetControls().endLastRadio->isChecked()) << "an empty end is the last available data";
    // The picker still shows a date and takes the copied start, while ResultEnd() follows the
    // radio button and gives null.
    EXPECT_EQ(dialog.GetControls().endDate->date(), QDate(2003, 6, 2));
    EXPECT_EQ(DayText(dialog.ResultStart()), "2003-06-02");
    EXPECT_EQ(DayText(dialog.ResultEnd()), "null");
}

TEST(DateRangeDialogs, DisplayDateEditsOnlyAnEndWithTheIntradayCheck)
{
    ScriptedDialogs boxes;
    dialogs::CDisplayDateDialog dialog(nullptr, DateRangeServices{&boxes});
    dialog.m_dataPeriodicity = foundation::kPeriodOneMinute;
    dialog.SetAvailableRange(DateTime(2004, 1, 2, 9, 30), DateTime(2004, 3, 5, 16, 0));
    dialog.SetSelectedRange(DateTime::Null(), DateTime(2004, 2, 10, 11, 15));
    dialog.show();
    const auto& c = dialog.GetControls();
    EXPECT_EQ(c.startDate, nullptr);
    EXPECT_EQ(c.endLastRadio->text(), "Display most recent data.");
    EXPECT_EQ(c.endDateRadio->text(), "Display data through:");
    EXPECT_TRUE(c.intradayCheck->isVisibleTo(&dialog));
    EXPECT_TRUE(c.intradayCheck->isChecked()) << "the end has a time of day";
    EXPECT_EQ(c.endTime->time(), QTime(11, 15));

    // Unticking drops the time from the result, so 11:15 becomes 00:00 of the same day, February
    // 10.
    c.intradayCheck->setChecked(false);
    EXPECT_FALSE(c.endTime->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.ResultEnd().Format("%Y-%m-%d %H:%M"), "2004-02-10 00:00") << "the time counts only when ticked";

    dialogs::CDisplayDateDialog recent(nullptr, DateRangeServices{&boxes});
    recent.SetAvailableRange(DateTime(2004, 1, 2), DateTime(2004, 3, 5));
    recent.show();
    recent.GetControls().endLastRadio->setChecked(true);
    recent.accept();
    EXPECT_EQ(DayText(recent.ResultEnd()), "null");
}

TEST(DateRangeDialogs, RemoveAsksBeforeEveryRemovalThatNeedsIt)
{
    struct Case {
        const char* name;
        DateTime start, end;
        int dependants;
        dialogs::DialogServices::Answer answer;
        const char* title; // "" no question
        const char* text;
        bool closes;
    };
    const DateTime first(2004, 1, 2), last(2004, 12, 31);
    using A = dialogs::DialogServices::Answer;
    // The dates choose the question: first through last is the entire range, both dates inside it
    // is the middle, and a range touching one end asks only if fields depend on it. The case
    // without dependants queues No and still has to close, so an unexpected question would show up
    // there.
    const Case cases[] = {
        {"entire, No", first, last, 0, A::No, "Remove Entire Date Range?",
         "You have selected to remove the entire date range.\n\nAre you sure that you want to remove all of the data "
         "for this symbol?",
         false},
        {"middle, Yes", DateTime(2004, 3, 1), DateTime(2004, 4, 1), 0, A::Yes, "Remove Data From Middle?",
         "You have selected to remove data from the middle of the date range.\n\nThis will leave a gap in your "
         "data.\n\nAre you sure that you want to do this?",
         true},
        {"one end, no dependants", first, DateTime(2004, 4, 1), 0, A::No, "", "", true},
        {"one field", first, DateTime(2004, 4, 1), 1, A::Yes, "Adjust Field Date Ranges?",
         "The date ranges associated with the following field will be adjusted:\n\tA\n\nAre you sure that you want "
         "to remove this date range?",
         true},
        {"two fields, No", DateTime(2004, 4, 1), last, 2, A::No, "Adjust Field Date Ranges?",
         "The date ranges associated with the following fields will be adjusted:\n\tA\n\nAre you sure that you want "
         "to remove this date range?",
         false},
    };
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        boxes.QueueAnswer(c.answer);
        FieldListStorage storage;
        storage.m_count = c.dependants;
        storage.m_list = "\n\tA";
        dialogs::CRemoveDateRangeDialog dialog(nullptr, DateRangeServices{&boxes, &storage});
        dialog.SetSeriesId(9);
        dialog.SetAvailableRange(first, last);
        dialog.SetSelectedRange(c.start, c.end);
        dialog.show();
        dialog.accept();
        // An empty list stands for no question and is compared as "", which also keeps [0] from
        // being read. Only the first box is compared.
        EXPECT_EQ(boxes.Boxes().empty() ? "" : boxes.Boxes()[0].title, std::string(c.title)) << c.name;
        EXPECT_EQ(boxes.Boxes().empty() ? "" : boxes.Boxes()[0].text, std::string(c.text)) << c.name;
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.closes) << c.name;
        EXPECT_EQ(dialog.isVisible(), !c.closes) << c.name;
        if (c.dependants > 0) {
            EXPECT_EQ(storage.asked.seriesId, 9) << c.name;
            EXPECT_EQ(DayText(storage.asked.start), DayText(c.start)) << c.name;
        }
    }
}

// Bars sizing on a portfolio series of 20 weekdays.
class DateRangeBars : public seriestest::SeriesTest {};

TEST_F(DateRangeBars, BarsSizeMovesTheEndFirstThenTheStart)
{
    const long id = AddSeries(foundation::kPeriodDaily);
    // January 5, 2004 is a Monday, so the 20 rows cover four full weeks, and an index into days is
    // also a bar number counted from 0.
    const auto days = Weekdays(DateTime(2004, 1, 5), 20);
    AddRows(id, days);
    dialogs::PortfolioDateRangeStorage storage(nullptr, &m_db);
    ScriptedDialogs boxes;
    SizedRangeDialog dialog(id, DateRangeServices{&boxes, &storage});
    dialog.SetRetryWait([](int) {});
    dialog.SetAvailableRange(days.front(), days.back());
    dialog.SetSelectedRange(days[5], days[10]);
    dialog.show();
    const auto& c = dialog.GetControls();
    ASSERT_EQ(c.unitCombo->currentText(), "Bars");
    EXPECT_EQ(c.sizeEdit->text(), "6");

    // Bars count both ends, so indices 5 through 10 were 6. Ten bars from index 5 end at 5 + 10 -
    // 1 = 14, which the data still hold, so the start can stay.
    c.sizeEdit->setText("10");
    c.sizeEdit->setModified(true); // as typed
    emit c.sizeEdit->editingFinished();
    EXPECT_EQ(DayText(dialog.m_selectedStart), DayText(days[5]));
    EXPECT_EQ(DayText(dialog.m_selectedEnd), DayText(days[14])) << "the end moves forward first";
    EXPECT_EQ(c.sizeEdit->text(), "10");

    // With the end on index 19 the range is 5 through 19, or 15 bars. Eight bars are then counted
    // back from the end, so the start becomes 19 - 8 + 1 = 12.
    c.lastButton->click();
    EXPECT_EQ(c.sizeEdit->text(), "15");
    c.sizeEdit->setText("8");
    c.sizeEdit->setModified(true); // as typed
    emit c.sizeEdit->editingFinished();
    EXPECT_EQ(DayText(dialog.m_selectedStart), DayText(days[12])) << "at the last date the start moves";
    EXPECT_EQ(DayText(dialog.m_selectedEnd), DayText(days[19]));
    EXPECT_EQ(c.sizeEdit->text(), "8");

    // More bars than the data hold stop at the first row.
    c.sizeEdit->setText("40");
    c.sizeEdit->setModified(true); // as typed
    emit c.sizeEdit->editingFinished();
    EXPECT_EQ(DayText(dialog.m_selectedStart), DayText(days[0]));
    EXPECT_EQ(c.sizeEdit->text(), "20");
}

} // namespace

namespace {

// A host in preset mode, as the analysis-range choices of the field dialogs are.
class PresetDialog : public dialogs::DateRangeDialog {
public:
    explicit PresetDialog(const DateRangeServices& services)
        : DateRangeDialog(dialogs::kDateRangePresetMode, "Presets", "Range", services, nullptr)
    {
    }
};

TEST(DateRangeDialogs, PresetChoicesSetTheRangeAndTheCustomEntryRestoresIt)
{
    ScriptedDialogs boxes;
    PresetDialog dialog(DateRangeServices{&boxes});
    const DateTime last(2004, 12, 31);
    dialog.SetAvailableRange(DateTime(1990, 1, 1), last);
    dialog.SetSelectedRange(DateTime(2004, 2, 3), DateTime(2004, 11, 1));
    dialog.show();
    QComboBox* presets = dialog.GetControls().presetCombo;
    ASSERT_NE(presets, nullptr);
    // The saved range matches no preset, so it gets an entry of its own, shown by its dates and
    // reported as -1.
    EXPECT_EQ(presets->currentText(), "02/03/2004 through 11/01/2004");
    EXPECT_EQ(dialog.ChosenPreset(), -1);
    EXPECT_FALSE(dialog.m_rangeChanged);

    // The entry goes 730 days back from the last date: 2004-12-31 minus 730 days is 2003-01-01, as
    // 2004 is a leap year.
    presets->setCurrentIndex(presets->findText("Last 2 Years of Data"));
    EXPECT_TRUE(dialog.m_rangeChanged);
    EXPECT_EQ(dialog.ChosenPreset(), 730);
    EXPECT_EQ(DayText(dialog.m_selectedStart), "2003-01-01");
    EXPECT_EQ(DayText(dialog.m_selectedEnd), "2004-12-31");

    // Entry 0 is the custom one; it brings back the range set before the dialog was shown,
    // although the preset has overwritten the selected dates since.
    presets->setCurrentIndex(0);
    EXPECT_EQ(DayText(dialog.m_selectedStart), "2004-02-03");
    EXPECT_EQ(DayText(dialog.m_selectedEnd), "2004-11-01");
}

TEST(DateRangeDialogs, AGivenSizeBoundsTheDataFirstAndAStartIsClampedOnRequest)
{
    ScriptedDialogs boxes;
    SizedRangeDialog dialog(0, DateRangeServices{&boxes});
    dialog.SetAvailableRange(DateTime(2000, 1, 3), DateTime(2004, 12, 31));
    dialog.SetSelectedRange(DateTime(2004, 1, 1), DateTime(2004, 12, 31));
    dialog.show();
    // Three months of data out of a limit of one year back from the last date.
    dialog.SetRangeFromSpec(3, dialogs::kSizeMonths, 1, dialogs::kSizeYears);
    // The limit is applied first: a year ending on 2004-12-31 begins on 2004-01-01, which replaces
    // 2000-01-03 as the first available date. Three months with the same end begin on 2004-10-01,
    // inside that limit.
    EXPECT_EQ(DayText(dialog.m_firstAvailable), "2004-01-01");
    EXPECT_EQ(DayText(dialog.m_selectedStart), "2004-10-01");
    EXPECT_EQ(dialog.GetControls().unitCombo->currentText(), "Months");

    // Writing the field directly passes by the checks of the pickers, so the start lies before the
    // data until ClampStartToAvailable() moves it to the first date and updates the picker.
    dialog.m_selectedStart = DateTime(2003, 6, 1);
    dialog.ClampStartToAvailable();
    EXPECT_EQ(dialog.GetControls().startDate->date(), QDate(2004, 1, 1));
}

} // namespace
