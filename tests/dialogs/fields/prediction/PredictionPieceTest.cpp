// The pieces the prediction pages share: the topology digits and characteristics lists of the
// model page, the "Value to Predict:" list of the outputs pages and the add-input dialog.

#include "ScriptedDialogs.h"
#include "dialogs/fields/prediction/AddPredictionInputDialog.h"
#include "dialogs/fields/prediction/PredictionTopology.h"
#include "dialogs/fields/prediction/PredictionValueList.h"
#include "fieldmodel/FieldModelFixture.h"
#include "support/LocaleText.h"
#include "support/PortfolioBuilder.h"

#include <QComboBox>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

using namespace dialogs;

// A stored code may hold digits that its model and hidden layer count do not offer. Each case
// checks both results of the repair: the digits rewritten in place and the returned position in
// the characteristics list.
TEST(PredictionTopology, RepairSettlesEveryCodeOnAListedEntry)
{
    struct Case {
        // One hex digit per part, from the highest: model, hidden layers, c1, c0. So 0x1230 reads
        // as model 1 with two hidden layers, c1 3 and c0 0.
        short stored;
        short repaired;
        // Zero-based position in the list for the code's model and hidden layer count, so the same
        // c1 and c0 can sit at another position when the layer count differs.
        int entry;
    };
    const Case cases[] = {
        {0x0210, 0x0210, 1},                      // MLP generalized feedforward stays
        {0x0213, 0x0210, 1},                      // an MLP's C0 is cleared
        {0x0230, 0x0200, 0},                      // an MLP C1 without an entry: first entry
        {0x1230, 0x1230, 3},                      // modular "Input And Layer 1 FF" with two layers
        {0x1130, 0x1110, 1},                      // ... with one layer becomes "Input Feedforward"
        {0x1120, 0x1100, 0},                      // "Layer 1 Feedforward" with one layer becomes "Basic Modular"
        {0x2112, 0x2111, 4},                      // Jordan/Elman "Layer 2 -> Context" with one layer: layer 1's
        {0x2212, 0x2212, 6}, {0x2113, 0x2113, 5}, // output -> context is the sixth entry with one layer
        {0x2125, 0x2100, 0},                      // no entry: first
        {0x3200, 0x3211, 0},                      // time-lag without memory: focused TDNN
        {0x3203, 0x3203, 5}, {0x4104, 0x4100, 0}, {0x4213, 0x4213, 7},
    };
    for (const Case& c : cases) {
        TopologyDigits digits = TopologyDigits::FromCode(c.stored);
        // The repair has to run before Code() is read, because it changes the digits it is given:
        // 0x1130 goes in, entry 1 comes back and the digits then read 0x1110.
        EXPECT_EQ(RepairCharacteristics(digits), c.entry) << std::hex << c.stored;
        EXPECT_EQ(digits.Code(), c.repaired) << std::hex << c.stored;
        // The entry chosen reads back as the repaired digits.
        const auto entries = CharacteristicsEntries(digits.model, digits.hidden);
        EXPECT_EQ(entries[static_cast<std::size_t>(c.entry)].c1, digits.c1);
        EXPECT_EQ(entries[static_cast<std::size_t>(c.entry)].c0, digits.c0);
    }
    // Model 5 has no characteristics list, so there is no entry to fall back on. The result is -1,
    // which a caller must check before using it as an index.
    TopologyDigits unknown = TopologyDigits::FromCode(0x5200);
    EXPECT_EQ(RepairCharacteristics(unknown), -1);
    EXPECT_TRUE(CharacteristicsEntries(5, 1).empty());
}

// The lists depend on both model and layer count: model 1 offers two entries with one hidden layer
// and four with two.
TEST(PredictionTopology, ListsFollowTheHiddenLayers)
{
    EXPECT_EQ(CharacteristicsEntries(1, 1).size(), 2u);
    EXPECT_EQ(CharacteristicsEntries(1, 2).size(), 4u);
    const auto one = CharacteristicsEntries(2, 1);
    ASSERT_EQ(one.size(), 6u);
    EXPECT_STREQ(one[2].text, "Output -> Integral Axon");
    EXPECT_EQ(one[2].c0, 3); // the third entry with one layer is the output axon
    const auto lag = CharacteristicsEntries(3, 2);
    ASSERT_EQ(lag.size(), 6u);
    EXPECT_STREQ(lag[3].text, "TDNN Memory");
    EXPECT_EQ(lag[3].c1, 0);
    EXPECT_EQ(lag[3].c0, 1);
    // For models 3 and 4 the answer follows c0: 0x4101 has input memory, while 0x4110, with only
    // c1 set, has none. In 0x2111 c0 is 1 as well, but model 2 does not count.
    EXPECT_TRUE(HasInputMemory(TopologyDigits::FromCode(0x3211)));
    EXPECT_TRUE(HasInputMemory(TopologyDigits::FromCode(0x4101)));
    EXPECT_FALSE(HasInputMemory(TopologyDigits::FromCode(0x4110)));
    EXPECT_FALSE(HasInputMemory(TopologyDigits::FromCode(0x2111)));
}

TEST(PredictionTopology, StatisticTexts)
{
    // The ratio's decimal in the user's locale.
    EXPECT_EQ(RatioText(300, 1000, false), "1 to " + InLocale("3.3").toStdString());
    // The larger number is divided by the smaller and the smaller side becomes 1: 1000 / 300 gives
    // 3.3. A whole ratio such as 1000 / 500 is written without a decimal.
    EXPECT_EQ(RatioText(1000, 300, false), InLocale("3.3").toStdString() + " to 1");
    EXPECT_EQ(RatioText(500, 500, false), "1 to 1");
    EXPECT_EQ(RatioText(1000, 500, false), "2 to 1");
    // A zero count gives "n/a" rather than a ratio, and so does a true last argument, whatever the
    // counts are.
    EXPECT_EQ(RatioText(0, 500, false), "n/a");
    EXPECT_EQ(RatioText(1000, 500, true), "n/a");
    EXPECT_EQ(SamplesText(0), "n/a");
    EXPECT_EQ(SamplesText(250), "250");
    EXPECT_EQ(WeightsText(96, false, true), "96");
    // The asterisk appears when the last argument is false. A true second argument overrides the
    // number altogether.
    EXPECT_EQ(WeightsText(96, false, false), "96*");
    EXPECT_EQ(WeightsText(96, true, true), "n/a");
}

class PredictionValues : public fieldmodeltest::FieldModelTest {};

TEST_F(PredictionValues, FourClassesInNameOrderWithoutOwnOutputs)
{
    testsupport::PortfolioBuilder build(m_db);
    const long acme = build.AddSeries("ACME");
    const long other = build.AddSeries("OTHER");
    build.AddField({.name = "Close", .dataId = acme});
    build.AddField({.name = "Average", .dataId = acme, .origin = kOriginFunction});
    const long own = build.AddField({.name = "Forecast", .dataId = acme, .origin = kOriginPrediction});
    build.AddField({.name = "Best Signal", .dataId = acme, .origin = kOriginOptimalSignal, .type = kFieldTypeSignal});
    build.AddField({.name = "An Older Forecast", .dataId = acme, .origin = kOriginPrediction});
    build.AddField({.name = "Note", .dataId = acme, .type = kFieldTypeText}); // text: never predicted
    build.AddField({.name = "Open", .dataId = other});
    // The row stays in the table and is only marked through its pending update type, so the list
    // has to filter on that column to leave the field out.
    const long gone = build.AddField({.name = "Deleted", .dataId = acme});
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?",
                 {foundation::DbValue(static_cast<std::int32_t>(gone))});

    auto names = [](const std::vector<PredictionValueEntry>& entries) {
        std::vector<std::string> result;
        for (const auto& entry : entries)
            result.push_back(entry.name);
        return result;
    };
    // Names are sorted within a class, not across the list: the optimal signal comes first, then
    // the plain field, the function and the prediction, which is why "Average" follows "Close".
    // The exclusion list drops "Forecast", and "Open" belongs to the other series.
    const auto plain = ReadPredictionValues(m_db, acme, 0, {own}, false);
    EXPECT_EQ(names(plain), (std::vector<std::string>{"Best Signal", "Close", "Average", "An Older Forecast"}));

    // Nothing is excluded here, so "Forecast" joins the four names above, and the two entries that
    // create a field bring the count to seven. Each of those closes its class: the new signal at
    // 1, the new calculation at 4.
    const auto wizard = ReadPredictionValues(m_db, acme, 0, {}, true);
    ASSERT_EQ(wizard.size(), 7u);
    EXPECT_EQ(wizard[1].fieldId, kNewOptimalSignalEntry);
    EXPECT_EQ(wizard[4].fieldId, kNewCalculationEntry);
    EXPECT_EQ(wizard[1].name, "<A New Optimal Signal>     (Press \"Create Field...\")");
    EXPECT_EQ(FindPredictionValue(wizard, own, true), 6);
    // An ID that is not in the list selects the first entry instead of reporting a failure.
    EXPECT_EQ(FindPredictionValue(wizard, 9999, true), 0);

    // Without optimal signals the wizard's list opens on the entry that creates one.
    const auto bare = ReadPredictionValues(m_db, other, 0, {}, true);
    ASSERT_EQ(bare.size(), 3u);
    EXPECT_EQ(bare[0].fieldId, kNewOptimalSignalEntry);
}

TEST_F(PredictionValues, AddInputDialogShowsTheFieldAndReturnsTheChosenPreprocessing)
{
    testsupport::PortfolioBuilder build(m_db);
    const long acme = build.AddSeries("ACME");
    const long close = build.AddField({.name = "Close & Open", .dataId = acme});
    struct Case {
        std::uint32_t given;
        int shown;
        int chosen;
        std::uint32_t result;
    };
    // The list positions 0, 1, 2 and 3 return the flags 4, 2, 0 and 8. The third case shows that
    // the extra high bit given with 8 still selects position 3 but is not carried into the result.
    // In the last, 0x10 matches none of these flags and shows position 2, which returns 0.
    const Case cases[] = {{4, 0, 3, 8}, {2, 1, 0, 4}, {0x1000008, 3, 1, 2}, {0x10, 2, 2, 0}};
    for (const Case& c : cases) {
        CAddPredictionInputDialog dialog(close, c.given, nullptr, &m_db);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), "Add Prediction Input");
        EXPECT_EQ(dialog.GetControls().fieldName->text(), "Close & Open");
        EXPECT_EQ(dialog.GetControls().dataLabel->text(), "Data Series:");
        EXPECT_EQ(dialog.GetControls().preprocessing->currentIndex(), c.shown) << c.given;
        dialog.GetControls().preprocessing->setCurrentIndex(c.chosen);
        // The flags are read after accept(), once the choice made in the combo box has been taken
        // over.
        dialog.accept();
        EXPECT_EQ(dialog.m_processingFlags, c.result) << c.given;
    }
    // A field owned by a group instead of a series switches the label, and the name shown is then
    // the group's.
    const long group = build.AddGroup("Metals", 1);
    const long groupField = build.AddField({.name = "Index", .groupId = group});
    CAddPredictionInputDialog dialog(groupField, 0, nullptr, &m_db);
    dialog.show();
    EXPECT_EQ(dialog.GetControls().dataLabel->text(), "Group:");
    EXPECT_EQ(dialog.GetControls().dataName->text().toStdString(), m_db.GetSeriesOrGroupName(0, group, true, false));

    // Without a database the names cannot be looked up, so the dialog shows fixed texts even
    // though the field ID is a real one.
    CAddPredictionInputDialog none(groupField, 2, nullptr, nullptr);
    none.show();
    EXPECT_EQ(none.GetControls().fieldName->text(), "(selected field)");
    EXPECT_EQ(none.GetControls().dataName->text(), "(selected data)");
}

} // namespace
