/*
 * Checks a single view field apart from row iteration: its name and format, the columns it
 * resolves to, its copies, and what becomes of it when its field is missing or unsuitable. Fields
 * are built directly on a controller for a fixture series and are mostly not added to its list.
 * Changes go through MutableSettings, and the getters are then expected to follow the new
 * settings. The last test turns to the list, which picks chart colours by looking at the fields it
 * holds.
 */
#include "ViewModelFixture.h"

#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/ViewField.h"
#include "views/viewmodel/ViewFieldController.h"

#include <gtest/gtest.h>

using namespace viewmodel;
using foundation::DbValue;
using viewtest::ViewModelTest;

namespace {

class ViewFieldTest : public ViewModelTest {
protected:
    std::unique_ptr<CViewFieldController> Controller(short kind = kKindChart)
    {
        auto c = std::make_unique<CViewFieldController>(m_pool.get(), kind);
        c->SetDataSeries(m_aaa, 0);
        return c;
    }
};

TEST_F(ViewFieldTest, DisplayNamesCarryModeAndOptions)
{
    auto controller = Controller();
    // Options at their neutral value stay out of the name: an offset or smoothing of 1 and a shift
    // of 0 add nothing. The price bar styles replace the field's name altogether.
    struct Case {
        ViewFieldFlags flags;
        short changeOffset, smoothing, indexOffset;
        const char* name;
    } cases[] = {
        {kModeChange, 1, 1, 0, "Close (change)"},
        {kModeChange | kAbsoluteValue, 3, 1, 0, "Close (change @3, abs)"},
        {kModePercentChange, 5, 3, 0, "Close (%change @5, MA 3)"},
        {kModeValue, 1, 1, 2, "Close (shifted 2)"},
        {kModeValue, 1, 1, 0, "Close"},
        {kStyleCandlestick, 1, 1, 0, "Candlestick Chart"},
        {kStyleHlcArea, 1, 1, 0, "High/Low/Close Area"},
    };
    for (const auto& c : cases) {
        CViewField field(controller.get(), FieldId("AAA.Close"), kModeValue, 0);
        auto& s = field.MutableSettings();
        // The field is built as a plain value and switched afterwards, so the name must come from
        // the current settings, not from those at construction.
        s.flags = c.flags;
        s.changeOffset = c.changeOffset;
        s.smoothingSize = c.smoothing;
        s.indexOffset = c.indexOffset;
        EXPECT_EQ(field.GetDisplayName(), c.name) << c.flags;
    }
    CViewField other(controller.get(), FieldId("BBB.Close"), kModeValue, 0);
    other.SetShowSeriesPrefix(true);
    EXPECT_EQ(other.GetDisplayName(), "BBB:Close");
}

TEST_F(ViewFieldTest, PercentChangeIsShownInThePercentageFormat)
{
    auto controller = Controller();
    CViewField field(controller.get(), FieldId("AAA.Close"), kModePercentChange, 0);
    EXPECT_EQ(field.GetDisplayFormat(0), m_db->GetFormatFlagsByName("Percentage"));
    // Back in value mode, the field uses the format of its own column again.
    field.MutableSettings().flags = kModeValue;
    EXPECT_EQ(field.GetDisplayFormat(0), field.GetValue(0).format);
}

TEST_F(ViewFieldTest, UnapplyPostprocessingMapsSignalScalingBack)
{
    // The mapping works from the flags and four numbers alone, so neither a controller nor a real
    // field is needed.
    CViewField field(nullptr, 0, kModeValue, 0);
    field.SetPreprocessingFlags(0x100);
    field.SetPostprocessing({110, 105, 95, 90});
    // 0.5 and -0.5 map to the outer numbers 110 and 90, and 0 to 100, midway between the inner
    // ones. 0.35 gives 107.5, halfway between 105 and 110. Values beyond 0.5 are not clamped but
    // carried on: 0.6 gives 112.
    struct Case {
        double x, expected;
    } cases[] = {{0.35, 107.5}, {0.0, 100}, {0.5, 110}, {-0.5, 90}, {0.6, 112}, {-0.35, 92.5}};
    for (const auto& c : cases)
        EXPECT_NEAR(field.UnapplyPostprocessing(c.x), c.expected, 1e-9) << c.x;
    EXPECT_TRUE(foundation::IsMissing(field.UnapplyPostprocessing(foundation::kMissingValue)));
    field.SetPreprocessingFlags(0x200);
    field.SetPostprocessing({1, 2, 0, 0});
    EXPECT_DOUBLE_EQ(field.UnapplyPostprocessing(10), 4);
}

TEST_F(ViewFieldTest, PriceBarsFindTheirColumnsAndMissOpenWhereThereIsNone)
{
    auto controller = std::make_unique<CViewFieldController>(m_pool.get(), kKindChart);
    controller->SetDataSeries(m_bbb, 0);
    CViewField bars(controller.get(), m_bbb, kStyleCandlestick);
    EXPECT_EQ(bars.GetDataId(), m_bbb);
    EXPECT_EQ(bars.GetValue(0).resolvedId, FieldId("BBB.High"));
    EXPECT_EQ(bars.GetValue(1).resolvedId, FieldId("BBB.Low"));
    // A column that can't be found keeps its place with index -1, so Close stays at index 3 and
    // the field still has four values a row.
    EXPECT_EQ(bars.GetValue(2).columnIndex, -1) << "no Open";
    EXPECT_GE(bars.GetValue(3).columnIndex, 0);
    EXPECT_EQ(bars.ValuesPerRow(), 4);
    EXPECT_EQ(bars.GetDisplay()->GetStyle().graphType, CSeriesChartDisplay::kGraphCandlestick);
}

TEST_F(ViewFieldTest, SmoothedCopyOfCandlesticksIsACloseLineWithItsOwnDisplay)
{
    auto controller = Controller();
    CViewField bars(controller.get(), m_aaa, kStyleCandlestick);
    // A size above 0 asks for an average. One line can't average four prices, so the copy turns
    // into a value field on Close, and the original keeps its style.
    CViewField smoothed(bars, 3);
    EXPECT_EQ(smoothed.GetMode(), 0);
    EXPECT_EQ(smoothed.GetValue(0).resolvedId, FieldId("AAA.Close"));
    EXPECT_EQ(smoothed.GetSettings().smoothingSize, 3);
    EXPECT_TRUE(smoothed.OwnsDisplay());
    EXPECT_NE(smoothed.GetDisplay(), bars.GetDisplay());
    EXPECT_EQ(bars.GetMode(), static_cast<int>(kStyleCandlestick));
    EXPECT_EQ(smoothed.GetDisplayName(), "Close (MA 3)");

    CViewField plain(bars, 0);
    EXPECT_EQ(plain.GetDisplay(), bars.GetDisplay()) << "a plain copy draws through the original's display";
    EXPECT_FALSE(plain.OwnsDisplay());
    // Ownership moves rather than being shared: once the copy has it, the original no longer owns
    // the display.
    plain.TakeDisplayOwnership();
    EXPECT_TRUE(plain.OwnsDisplay());
    EXPECT_FALSE(bars.OwnsDisplay());
}

TEST_F(ViewFieldTest, MissingAndPendingDeleteFieldsMarkTheViewFieldRemoved)
{
    auto controller = Controller();
    // No field in the fixture has this id.
    CViewField gone(controller.get(), 99999, kModeValue, 0);
    EXPECT_TRUE(gone.IsRemoved());
    const long id = FieldId("AAA.Volume");
    // The mark is written before the view field is built, while the row itself stays in the table.
    m_db->Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(id)});
    CViewField deleted(controller.get(), id, kModeValue, 0);
    EXPECT_TRUE(deleted.IsRemoved());
    // The fixture defines no primary signal, and the caption says so.
    CViewField signal(controller.get(), kPrimarySignalId, kModeValue, 0);
    EXPECT_NE(signal.GetValue(0).caption.find(" <Not Defined>"), std::string::npos);
}

TEST_F(ViewFieldTest, PairedFieldWithoutAnalysisFallsBackToItsValue)
{
    auto controller = Controller();
    // The fixture creates the analysis table but puts no row in it, so there is nothing to pair
    // the field with.
    CViewField field(controller.get(), FieldId("AAA.Close"), kModeRawPredictionError, 0);
    EXPECT_EQ(field.GetMode(), 0);
    EXPECT_EQ(field.GetDisplayName(), "Close");
}

TEST_F(ViewFieldTest, UnusedColoursSkipWhiteAndColoursInUse)
{
    EXPECT_EQ(DefaultChartColor(0), MakeColor(191, 0, 0));
    EXPECT_EQ(DefaultChartColor(9), MakeColor(0, 0, 127));
    auto controller = Controller();
    auto& list = controller->GetViewFields();
    // Position 0 is black; from 1 on, the argument counts through the default colours not yet in
    // use.
    EXPECT_EQ(list.PickUnusedColor(0), 0u);
    EXPECT_EQ(list.PickUnusedColor(1), DefaultChartColor(0));
    auto* f = list.Add(std::make_unique<CViewField>(controller.get(), FieldId("AAA.Close"), kModeValue, 0));
    f->MutableSettings().chartColor = DefaultChartColor(0);
    // The second colour counts as used too. With 0 and 1 taken, the first free one is 2 and the
    // fifth is 6; the 19th would be 20, but that is white, so it becomes 21. A position past the
    // end gives 26.
    f->MutableSettings().chartColor2 = DefaultChartColor(1);
    EXPECT_EQ(list.PickUnusedColor(1), DefaultChartColor(2));
    EXPECT_EQ(list.PickUnusedColor(5), DefaultChartColor(6));
    EXPECT_EQ(list.PickUnusedColor(19), DefaultChartColor(21)) << "white (20) is skipped";
    EXPECT_EQ(list.PickUnusedColor(100), DefaultChartColor(26));
}

} // namespace
