/*
 * Drives the field property sheet, the colour palette and the two axis dialogs by working their
 * widgets and calling their methods directly. The field tests put a field into a chart document,
 * open a sheet on it and compare two states: the sheet's working copy, which follows each edit,
 * and the document's field, which takes the edits over in PressOk and keeps its old settings on
 * PressCancel. The axis tests hand over the starting values first and call Initialise afterwards,
 * then edit or accept and read the resulting range back from the dialog.
 */
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "views/charts/SeriesChartDoc.h"
#include "views/viewdialogs/ChartColorWell.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewFieldChartPage.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewFieldValuePage.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace viewmodel;
using foundation::DateTime;
using viewtest::ViewModelTest;

namespace {

class DisplayPropertiesTest : public ViewModelTest {
protected:
    // Adds to the document's own field list, so the returned pointer is used just while doc is
    // alive.
    CViewField* AddField(CSeriesChartDoc& doc, long valueId, ViewFieldFlags flags, long dataId)
    {
        return doc.AddValueField(doc.GetViewFields(), valueId, flags, dataId);
    }
    // Keeps the combo's order, so a comparison with the result checks the order of the entries as
    // well as their texts.
    static std::vector<std::string> Items(const QComboBox* combo)
    {
        std::vector<std::string> items;
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(combo->itemText(i).toStdString());
        return items;
    }
};

TEST_F(DisplayPropertiesTest, PagesDependOnTheDocumentAndTheStyle)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    CViewField* close = AddField(doc, FieldId("AAA.Close"), 0, m_aaa);
    CViewField* candles = doc.AddPriceBarField(doc.GetViewFields(), m_aaa, kStyleCandlestick);
    // A value field has a chart page in a chart but none in a spreadsheet. Price bars have no
    // single value to choose, so they get the chart page alone.
    struct Case {
        CViewField* field;
        short kind;
        bool chartPage, valuePage;
    } cases[] = {
        {close, kKindSpreadsheet, false, true}, {close, kKindChart, true, true}, {candles, kKindChart, true, false}};
    for (const auto& c : cases) {
        CViewFieldSheet sheet(nullptr, *c.field, c.kind, m_db, nullptr, nullptr);
        EXPECT_EQ(sheet.ChartPage() != nullptr, c.chartPage);
        EXPECT_EQ(sheet.ValuePage() != nullptr, c.valuePage);
        // Each bool counts as 0 or 1: the closing price in a chart gives 1 + 1 = 2 pages, the
        // other two cases give 1.
        EXPECT_EQ(sheet.PageCount(), int(c.chartPage) + int(c.valuePage));
        EXPECT_TRUE(sheet.windowTitle().startsWith("Change Display Properties: "));
    }
}

TEST_F(DisplayPropertiesTest, PriceBarsWithoutOpenOfferOnlyTheHighLowCloseCharts)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_bbb, 0);
    CViewField* bars = doc.AddPriceBarField(doc.GetViewFields(), m_bbb, kStyleCandlestick);
    CViewFieldSheet sheet(nullptr, *bars, kKindChart, m_db, nullptr, nullptr);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CViewFieldChartPage* page = sheet.ChartPage();
    EXPECT_EQ(Items(page->DisplayCombo()),
              (std::vector<std::string>{"High/Low/Close Area Chart", "High/Low/Close Bar Chart"}));
    // The field is a candlestick, which this list does not offer, so the combo stands on its first
    // entry. The field's own flags still say candlestick, as the check before OK shows.
    EXPECT_EQ(page->DisplayCombo()->currentIndex(), 0);
    EXPECT_EQ(page->ColorLabel()->text().toStdString(), "Color:") << "a candlestick has one colour";
    page->DisplayCombo()->setCurrentIndex(1);
    EXPECT_EQ(sheet.WorkingCopy().GetSettings().flags & kModeMask, kStyleHlcBars);
    // Another chart style makes the working copy ask for its data to be loaded again.
    EXPECT_TRUE(sheet.WorkingCopy().IsReloadPending());
    // Row 3, column 6 of the palette is white, the colour expected in the field after OK.
    page->ColorWell()->Choose(3, 6);
    EXPECT_EQ(bars->GetSettings().flags & kModeMask, kStyleCandlestick) << "nothing changes before OK";
    ASSERT_TRUE(sheet.PressOk());
    EXPECT_EQ(bars->GetSettings().flags & kModeMask, kStyleHlcBars);
    EXPECT_EQ(bars->GetSettings().chartColor, MakeColor(255, 255, 255));
}

TEST_F(DisplayPropertiesTest, ValuePageNormalisesNumbersAndRetitlesTheSheet)
{
    CSeriesChartDoc doc(m_pool.get());
    doc.OpenSeries(m_aaa, 0);
    CViewField* close = AddField(doc, FieldId("AAA.Close"), 0, m_aaa);
    CViewFieldSheet sheet(nullptr, *close, kKindSpreadsheet, m_db, nullptr, nullptr);
    ASSERT_TRUE(sheet.SetActivePage(0));
    CViewFieldValuePage* page = sheet.ValuePage();
    EXPECT_EQ(Items(page->SubValueCombo()),
              (std::vector<std::string>{"Value", "Change in Value", "Percent Change in Value"}));
    // Held by reference across the later edits, so the enabled state read further down is that of
    // the same entry after the sub-value has changed.
    const auto& offset = page->Edit(CViewFieldValuePage::kChangeOffset);
    EXPECT_FALSE(offset.edit->isEnabled()) << "no change offset for a plain value";
    // A step of 0 just brings the typed number into range, other steps move it first. Smoothing
    // has the lower bound 1 and shift the lower bound 0: "5" with step -1 gives 4, while "1" with
    // step -1 stays at 1. The "x" case has to come last, because its text is what makes the
    // following PressOk fail.
    struct Case {
        CViewFieldValuePage::Which which;
        const char* typed;
        int step;
        const char* shown;
    } cases[] = {{CViewFieldValuePage::kSmoothing, "0", 0, "1"},  {CViewFieldValuePage::kSmoothing, "-4", 0, "1"},
                 {CViewFieldValuePage::kSmoothing, "5", -1, "4"}, {CViewFieldValuePage::kSmoothing, "1", -1, "1"},
                 {CViewFieldValuePage::kShift, "-3", 0, "0"},     {CViewFieldValuePage::kShift, "0", 1, "1"},
                 {CViewFieldValuePage::kShift, "0", -1, "0"},     {CViewFieldValuePage::kSmoothing, "x", 0, "x"}};
    for (const auto& c : cases) {
        page->Edit(c.which).edit->setText(c.typed);
        page->Commit(c.which, c.step);
        EXPECT_EQ(page->Edit(c.which).edit->text().toStdString(), c.shown) << c.typed << " " << c.step;
    }
    // Text that is no number stays for the user to correct: the sheet does not close on it.
    EXPECT_FALSE(sheet.PressOk());
    EXPECT_EQ(close->GetSettings().smoothingSize, 1);
    // Puts a valid number back, so that the refused text plays no part in the checks that follow.
    page->Edit(CViewFieldValuePage::kSmoothing).edit->setText("1");
    // Index 2 is the percent change, which is measured over an offset, so the offset entry becomes
    // available.
    page->SubValueCombo()->setCurrentIndex(2);
    EXPECT_TRUE(offset.edit->isEnabled());
    EXPECT_EQ(sheet.windowTitle().toStdString(), "Change Display Properties: " + sheet.WorkingCopy().GetDisplayName());
    EXPECT_NE(sheet.WorkingCopy().GetDisplayName().find("%change"), std::string::npos);
    offset.edit->setText("3");
    // QLineEdit::setText does not emit editingFinished, so the commit that leaving the entry would
    // bring is made by hand. The name then carries the offset as "@3".
    page->Commit(CViewFieldValuePage::kChangeOffset);
    EXPECT_NE(sheet.windowTitle().toStdString().find("%change @3"), std::string::npos);
    EXPECT_EQ(close->GetMode(), static_cast<int>(kModeValue)) << "the field waits for OK";
    sheet.PressCancel();
    EXPECT_EQ(close->GetMode(), static_cast<int>(kModeValue)) << "Cancel leaves the field untouched";
    EXPECT_EQ(close->GetSettings().smoothingSize, 1);
}

// Rows 0 to 3 give the intensities 63, 127, 191 and 255, that is 64 * (row + 1) - 1. Of the
// columns checked, 0 is red alone, 3 is red with green, 5 is green with blue and 6 is all three.
TEST(ChartColorWellTest, PaletteRowsAreIntensitiesAndColumnsChannels)
{
    EXPECT_EQ(CChartColorWell::PaletteColor(0, 0), MakeColor(63, 0, 0));
    EXPECT_EQ(CChartColorWell::PaletteColor(1, 3), MakeColor(127, 127, 0));
    EXPECT_EQ(CChartColorWell::PaletteColor(2, 5), MakeColor(0, 191, 191));
    EXPECT_EQ(CChartColorWell::PaletteColor(3, 6), MakeColor(255, 255, 255));
}

TEST(SeriesChartYAxisDialogTest, ArrowsStepToWholeNumbersAndTheEndsFollowEachOther)
{
    // A step goes to the next whole number in its direction instead of adding the delta: 2.5 goes
    // up to 3 and down to 2, and -0.5 goes up to 0. The text "abc" gives no number to step from,
    // so the value stays at the 0 set beforehand and does not become 1.
    struct Case {
        const char* from;
        int delta;
        double low;
    } cases[] = {{"2.5", 1, 3}, {"2.5", -1, 2}, {"3", -1, 2}, {"-0.5", 1, 0}, {"abc", 1, 0}};
    // Typed as the user types them: with the decimal point of the user's locale.
    const auto typed = [](const char* text) { return QString(text).replace('.', QLocale().decimalPoint()); };
    for (const auto& c : cases) {
        // A new dialog for each case keeps one step from becoming the starting value of the next.
        CSeriesChartYAxisDialog dialog;
        dialog.lowValue = 0;
        dialog.highValue = 100;
        dialog.autoAdjust = 0;
        dialog.constantRange = 1;
        dialog.Initialise();
        dialog.FromEdit()->setText(typed(c.from));
        // The first argument picks the entry: true is From, false is To.
        dialog.Step(true, c.delta);
        EXPECT_DOUBLE_EQ(dialog.lowValue, c.low) << c.from;
    }
    CSeriesChartYAxisDialog dialog;
    dialog.lowValue = 0.1;
    dialog.highValue = 5;
    // With automatic adjustment on, the ends are locked and the zero option is open. Turning it
    // off swaps the two and sets constantRange.
    dialog.autoAdjust = 1;
    dialog.Initialise();
    // In the user's locale ("0,1" under a decimal comma).
    EXPECT_EQ(dialog.FromEdit()->text(), QLocale().toString(0.1));
    EXPECT_FALSE(dialog.FromEdit()->isEnabled());
    EXPECT_TRUE(dialog.ZeroCheck()->isEnabled());
    dialog.ChooseAutoAdjust(false);
    EXPECT_TRUE(dialog.FromEdit()->isEnabled());
    EXPECT_FALSE(dialog.ZeroCheck()->isEnabled());
    EXPECT_EQ(dialog.constantRange, 1);
    // A text the entry refuses stays as typed and changes nothing ("7.25 units" is not 7.25).
    dialog.FromEdit()->setText(typed("7.25 units"));
    dialog.LeaveEdit(true);
    EXPECT_DOUBLE_EQ(dialog.lowValue, 0.1);
    EXPECT_EQ(dialog.FromEdit()->text(), typed("7.25 units"));
    dialog.FromEdit()->setText(typed("7.25"));
    dialog.LeaveEdit(true);
    // The new low end of 7.25 lies above the high end of 5, so the high end is raised to 7.25 and
    // the range never runs backwards.
    EXPECT_DOUBLE_EQ(dialog.highValue, 7.25) << "a From above To raises To";
    EXPECT_EQ(dialog.ToEdit()->text(), QLocale().toString(7.25));
    dialog.ToEdit()->setText("-1");
    // A delta of 0 takes the typed value over without moving it. The -1 is below the current From
    // of 7.25, so From comes down with it.
    dialog.Step(false, 0);
    EXPECT_DOUBLE_EQ(dialog.lowValue, -1) << "a To below From lowers From";
}

TEST_F(DisplayPropertiesTest, XAxisDialogEditsTheRangeWithinTheData)
{
    // Thirty bars with closes from 10.0 to 39.0 give the dialog data to choose a range in.
    AddBars(m_aaa, {"Close"}, 30, [](const std::string&, int i) { return 10.0 + i; });
    // Declared before the dialog that is given its address, so it is destroyed after it.
    dialogs::test::ScriptedDialogs boxes;
    CSeriesChartXAxisDialog dialog(nullptr, m_aaa, 0, m_db, &boxes);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Specify Range");
    dialog.SetSelectedRange(DateTime(2024, 1, 5), DateTime(2024, 1, 20));
    dialog.Initialise();
    // Called directly instead of through exec, so no event loop runs; the outcome is read from
    // result().
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ResultStart().Value(), DateTime(2024, 1, 5).Value());
    EXPECT_EQ(dialog.ResultEnd().Value(), DateTime(2024, 1, 20).Value());
}

} // namespace
