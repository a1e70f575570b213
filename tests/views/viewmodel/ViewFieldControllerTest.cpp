/*
 * Checks how a view field controller turns stored bars into rows of field values, works out its
 * load and display ranges, and writes its fields as saved views. A test that needs rows stores
 * bars first, then builds a controller on a series, adds fields to its list and reads the results
 * through row iteration or getters. The saved-view tests look at the written rows in the tables
 * themselves as well as at what the controller reports. Controllers borrow the fixture's pool; as
 * locals of a test body they are destroyed before TearDown resets it.
 */
#include "ViewModelFixture.h"

#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/ViewField.h"
#include "views/viewmodel/ViewFieldController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace viewmodel;
using foundation::DateTime;
using foundation::DbValue;
using viewtest::ViewModelTest;

namespace {

class ControllerTest : public ViewModelTest {
protected:
    // Closes 50, 55, 60, ... on consecutive days.
    void AddCloses(int count)
    {
        // Open equals the close, while high and low lie one above and one below it. Bar 1 has high
        // 56, low 54, open 55, close 55 and volume 1001, so a mix-up of high, low and close shows
        // in the values.
        AddBars(m_aaa, {"High", "Low", "Open", "Close", "Volume"}, count, [](const std::string& c, int i) {
            const double close = 50 + 5 * i;
            return c == "High" ? close + 1 : c == "Low" ? close - 1 : c == "Volume" ? 1000.0 + i : close;
        });
    }
    std::unique_ptr<CViewFieldController> Controller(short kind)
    {
        auto c = std::make_unique<CViewFieldController>(m_pool.get(), kind);
        c->SetDataSeries(m_aaa, 0);
        return c;
    }
    // The list takes the field over, so the returned pointer only borrows it. The defaults of 1
    // mean a change against the previous row and no averaging. A field name the fixture has not
    // registered throws from the map's at().
    CViewField* Add(CViewFieldController& c, const std::string& field, ViewFieldFlags flags, short change = 1,
                    short smoothing = 1)
    {
        auto* f = c.GetViewFields().Add(std::make_unique<CViewField>(&c, FieldId(field), flags, 0));
        f->MutableSettings().changeOffset = change;
        f->MutableSettings().smoothingSize = smoothing;
        return f;
    }
    // Every row's value of the field.
    std::vector<double> Iterate(CViewFieldController& c, const CViewField* f, int valueIndex = 0)
    {
        std::vector<double> values;
        // If the iteration can't start, the result is empty and the caller's size check fails.
        // EndRowIteration is called only after a successful start.
        if (!c.BeginRowIteration(0, c.GetFirstDate(), DateTime::Null()))
            return values;
        while (!c.IsAtEnd()) {
            values.push_back(c.GetFieldValue(f, valueIndex));
            c.MoveNextRow();
        }
        c.EndRowIteration();
        return values;
    }
};

TEST_F(ControllerTest, ColumnLayoutCountsValuesAndMovingAverageColumns)
{
    auto c = Controller(kKindChart);
    Add(*c, "AAA.Close", kModeValue);
    Add(*c, "AAA.Close", kModePercentChange, 5);
    Add(*c, "AAA.Close", kModeValue, 1, 10);
    c->ComputeColumnLayout();
    // The first two fields take one column each, the averaged one takes two: its value and its
    // moving average. A 10-row average needs 9 earlier rows, more than the 5 of the percentage
    // change, so 9 is the look-back of the whole list.
    EXPECT_EQ(c->GetViewFields().m_columnCount, 4);
    EXPECT_EQ(c->GetViewFields().m_maxLookBack, 9);
    // Columns are dealt out in list order from 0, so the third field starts after the two single
    // columns.
    EXPECT_EQ(c->GetViewFields()[2]->GetFirstColumn(), 2);
}

TEST_F(ControllerTest, RowValuesFollowEachMode)
{
    AddCloses(5);
    // The closes are 50, 55, 60, 65, 70. A change over 2 rows first exists at row 2, as 60 - 50 =
    // 10; an average over 3 also starts there, as (50 + 55 + 60) / 3 = 55. The first percentage
    // change is 10 in a chart but 0.1 in a spreadsheet, which keeps the plain fraction.
    struct Case {
        short kind;
        ViewFieldFlags flags;
        short change, smoothing;
        std::vector<double> expected; // DBL_MIN: missing
    } cases[] = {
        {kKindChart, kModeValue, 1, 1, {50, 55, 60, 65, 70}},
        {kKindChart, kModeChange, 2, 1, {DBL_MIN, DBL_MIN, 10, 10, 10}},
        {kKindChart, kModePercentChange, 1, 1, {DBL_MIN, 10, 100.0 * 5 / 55, 100.0 * 5 / 60, 100.0 * 5 / 65}},
        {kKindSpreadsheet, kModePercentChange, 1, 1, {DBL_MIN, 0.1, 5.0 / 55, 5.0 / 60, 5.0 / 65}},
        {kKindChart, kModeValue, 1, 3, {DBL_MIN, DBL_MIN, 55, 60, 65}},
        {kKindChart, kModeChange | kAbsoluteValue, 1, 1, {DBL_MIN, 5, 5, 5, 5}},
    };
    for (const auto& k : cases) {
        // Each case gets its own controller, so the fields of earlier cases can't add columns or
        // look-back to it.
        auto c = Controller(k.kind);
        auto* f = Add(*c, "AAA.Close", k.flags, k.change, k.smoothing);
        const auto values = Iterate(*c, f);
        ASSERT_EQ(values.size(), k.expected.size()) << k.flags;
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], k.expected[i], 1e-9) << "mode " << k.flags << " row " << i;
    }
}

TEST_F(ControllerTest, PriceBarsGiveHighLowOpenCloseAndOtherSeriesFollowTheMainDates)
{
    AddCloses(3);
    // One bar fewer than AAA, so the last main date has no BBB row.
    AddBars(m_bbb, {"High", "Low", "Close"}, 2, [](const std::string&, int i) { return 7.0 + i; });
    auto c = Controller(kKindChart);
    auto* bars = c->GetViewFields().Add(std::make_unique<CViewField>(c.get(), m_aaa, kStyleCandlestick));
    auto* other = Add(*c, "BBB.Close", kModeValue);
    // One set for the main series AAA and one for BBB, although the bars alone read four AAA
    // columns.
    EXPECT_EQ(c->GetSeriesSets().size(), 2u);
    ASSERT_TRUE(c->BeginRowIteration(0, c->GetFirstDate(), DateTime::Null()));
    std::vector<std::vector<double>> rows;
    while (!c->IsAtEnd()) {
        // Value indexes 0 to 3 of a price bar field are high, low, open and close, in that order.
        rows.push_back({c->GetFieldValue(bars, 0), c->GetFieldValue(bars, 1), c->GetFieldValue(bars, 2),
                        c->GetFieldValue(bars, 3), c->GetFieldValue(other, 0)});
        c->MoveNextRow();
    }
    c->EndRowIteration();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1], (std::vector<double>{56, 54, 55, 55, 8}));
    EXPECT_EQ(rows[2][4], 8) << "BBB has no third bar: its last value stands";

    // Once no field shows BBB its set goes; the main set stays even without a field.
    c->GetViewFields().Take(1);
    // Index 1 is the BBB field, as the bars were added first. The test refreshes after each change
    // to the list before it counts the sets again.
    c->RefreshSeriesSets();
    EXPECT_EQ(c->GetSeriesSets().size(), 1u);
    c->GetViewFields().Clear();
    c->RefreshSeriesSets();
    ASSERT_EQ(c->GetSeriesSets().size(), 1u);
    EXPECT_NE(c->GetMainSet(), nullptr);
}

TEST_F(ControllerTest, LoadRangeInMonthsKeepsTheDayWithinTheMonth)
{
    // Stepping back 3 months from 31 May lands in February, which has no 31st, so the day drops to
    // the month's last: 28 in 2023, 29 in the leap year 2024. The time of day, 10:00, is kept. A
    // quarter counts as three months and a week as seven days.
    struct Case {
        DateTime last;
        long size;
        short unit;
        DateTime expected;
    } cases[] = {
        {DateTime(2023, 5, 31, 10, 0, 0), 3, kUnitMonths, DateTime(2023, 2, 28, 10, 0, 0)},
        {DateTime(2024, 5, 31, 10, 0, 0), 3, kUnitMonths, DateTime(2024, 2, 29, 10, 0, 0)},
        {DateTime(2024, 5, 31), 1, kUnitYears, DateTime(2023, 5, 31)},
        {DateTime(2024, 5, 31), 2, kUnitWeeks, DateTime(2024, 5, 17)},
        {DateTime(2024, 5, 31), 1, kUnitQuarters, DateTime(2024, 2, 29)},
    };
    int n = 0;
    for (const auto& k : cases) {
        // A series of its own for each case, with a single bar on the case's last date, which
        // makes that date the end of the range. The expected start lies before this bar, so it
        // isn't cut off at the first stored date.
        const long id = AddPriceSeries("M" + std::to_string(++n), {"Close"});
        AddBars(
            id, {"Close"}, 1, [](const std::string&, int) { return 1.0; }, k.last);
        auto c = std::make_unique<CViewFieldController>(m_pool.get(), kKindChart);
        c->SetDataSeries(id, 0);
        c->SetDisplayRange(true, k.size, k.unit);
        EXPECT_NEAR(c->GetLoadStart().Value(), k.expected.Value(), 1e-9) << k.last.Format() << " " << k.unit;
    }
}

TEST_F(ControllerTest, VisibleRangeIsExpressedInTheUnitInUse)
{
    AddCloses(3);
    // The size is the distance between the two dates, not the number of days touched: 1 to 11
    // January is 10 days, and 1 January to 5 February is 35 days or 5 weeks. Two equal dates have
    // no distance and become one bar.
    struct Case {
        short unitInUse;
        DateTime first, last;
        long size;
        short unit;
    } cases[] = {
        {kUnitDays, DateTime(2024, 1, 1), DateTime(2024, 1, 11), 10, kUnitDays},
        {kUnitWeeks, DateTime(2024, 1, 1), DateTime(2024, 2, 5), 5, kUnitWeeks},
        {kUnitMonths, DateTime(2022, 1, 1), DateTime(2024, 1, 1), 24, kUnitMonths},
        {kUnitYears, DateTime(2022, 1, 1), DateTime(2024, 1, 1), 2, kUnitYears},
        {kUnitDays, DateTime(2024, 1, 1), DateTime(2024, 1, 1), 1, kUnitBars},
    };
    for (const auto& k : cases) {
        auto c = Controller(kKindChart);
        c->SetRangeSettings(0, 0, 1, k.unitInUse);
        c->StoreVisibleRange(k.first, k.last);
        EXPECT_EQ(c->GetDisplaySize(), k.size) << k.first.Format() << "-" << k.last.Format();
        EXPECT_EQ(c->GetDisplayUnit(), k.unit) << k.first.Format() << "-" << k.last.Format();
    }
}

TEST_F(ControllerTest, ResetDisplayStartLoadsTheWholeSeriesAgain)
{
    AddCloses(30);
    auto c = Controller(kKindChart);
    c->SetDisplayRange(true, 5, kUnitDays);
    // Guards the test itself: unless the 5-day range really cuts the 30 bars, the reset below
    // would prove nothing.
    EXPECT_GT(c->GetLoadStart(), c->GetFirstDate());
    c->ResetDisplayStart();
    c->UpdateDateLimits();
    EXPECT_EQ(c->GetLoadStart().Value(), c->GetFirstDate().Value());
}

// Saved views: rows written and found again.
class SaveViewTest : public ControllerTest {
protected:
    struct SavedField {
        long fieldId, flags;
    };
    // Sorted by the saved order, so row i is the i-th field of the view and the tests can check
    // positions.
    std::vector<SavedField> SavedFields(long viewId)
    {
        std::vector<SavedField> rows;
        CUDBDataViewFieldsSet set(m_db);
        set.SetFilterId(CUDBDataViewFieldsSet::kDataViewId, viewId);
        set.SetSortOrder(CUDBDataViewFieldsSet::kOrder);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            rows.push_back({set.m_fieldId, set.m_flags});
        return rows;
    }
    long ViewCount() { return portfoliorows::ScalarLong(*m_db, "SELECT COUNT(*) FROM [Data Views]", {}, {}); }
};

TEST_F(SaveViewTest, SavingAgainUnderTheSameNameReplacesTheFieldRows)
{
    auto c = Controller(kKindChart);
    EXPECT_EQ(c->SaveView("Empty"), 0) << "a view without fields is not saved";
    EXPECT_EQ(ViewCount(), 0);
    c->GetViewFields().Add(std::make_unique<CViewField>(c.get(), m_aaa, kStyleCandlestick));
    // Both kinds of quote are in the name, so saving and finding it again must cope with either.
    const long first = c->SaveView("Mine \"quoted\" 'view'");
    ASSERT_GT(first, 0);
    // The second save has one more field and two subcharts, so rows left over from the first save
    // would show up in the counts below.
    Add(*c, "AAA.Volume", kModeValue | kStartsSubchart);
    c->GetSubcharts() = {{.flags = 0, .height = 600}, {.flags = CSubchartState::kLogScale, .height = 400}};
    const long second = c->SaveView("Mine \"quoted\" 'view'");
    EXPECT_EQ(second, first);
    EXPECT_EQ(ViewCount(), 1);
    const auto rows = SavedFields(first);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].fieldId, m_aaa) << "price bars are saved by their series";
    EXPECT_EQ(rows[1].fieldId, FieldId("AAA.Volume"));
    EXPECT_EQ(portfoliorows::ScalarLong(*m_db, "SELECT COUNT(*) FROM [Data View Subcharts]", "[Data View ID] = ?",
                                        {DbValue(first)}),
              2);
    EXPECT_EQ(c->GetViewName(), "Mine \"quoted\" 'view'");

    // Same name and database, but another kind of controller: the kind is part of what identifies
    // a saved view.
    auto sheet = Controller(kKindSpreadsheet);
    Add(*sheet, "AAA.Close", kModeValue);
    EXPECT_NE(sheet->SaveView("Mine \"quoted\" 'view'"), first) << "a spreadsheet's view is its own";
    EXPECT_EQ(ViewCount(), 2);
}

TEST_F(SaveViewTest, SavedCandlesticksAreRestoredFromTheirSeries)
{
    auto c = Controller(kKindChart);
    auto* bars = c->GetViewFields().Add(std::make_unique<CViewField>(c.get(), m_aaa, kStyleCandlestick));
    bars->MutableSettings().chartColor = 0x123456;
    const long id = c->SaveView(LastViewName);
    const auto rows = m_db->ReadSavedViewFields(id);
    ASSERT_FALSE(rows.empty());
    // Built only from the saved row, which names the series. The High, Low, Open and Close fields
    // have to be looked up again from it.
    CViewField restored(c.get(), rows.front());
    EXPECT_EQ(restored.GetMode(), static_cast<int>(kStyleCandlestick));
    EXPECT_EQ(restored.GetDataId(), m_aaa);
    EXPECT_EQ(restored.GetValue(2).resolvedId, FieldId("AAA.Open"));
    EXPECT_EQ(restored.GetValue(3).resolvedId, FieldId("AAA.Close"));
    EXPECT_EQ(restored.GetSettings().chartColor, 0x123456u);
}

TEST_F(SaveViewTest, AutomaticSavesWithRestoreOrdersLieSideBySide)
{
    auto one = Controller(kKindChart);
    auto two = Controller(kKindChart);
    Add(*one, "AAA.Close", kModeValue);
    Add(*two, "AAA.Volume", kModeValue);
    // Both views are saved under the same name and kind; only the restore order keeps the second
    // from replacing the first.
    one->SetRestoreOrder(1);
    two->SetRestoreOrder(2);
    const long a = one->SaveView(LastViewName);
    const long b = two->SaveView(LastViewName);
    EXPECT_GT(a, 0);
    EXPECT_GT(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(portfoliorows::ScalarLong(*m_db, "SELECT [Restore Order] FROM [Data Views]", "[Data View ID] = ?",
                                        {DbValue(b)}),
              2);
}

} // namespace
