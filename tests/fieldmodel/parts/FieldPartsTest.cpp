// The component, input and output edits on their own.

#include "FieldModelFixture.h"

#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/parts/FieldComponentEdit.h"
#include "fieldmodel/parts/FieldInputEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/text/KStringPtrList.h"

namespace {

using fieldmodeltest::FieldModelTest;

// Builds a component in memory from its type code. The picture index is derived from the type, so
// it is set along with it; the tap and element counts keep their defaults, which the validity test
// below relies on.
CFieldComponentEdit component(std::uint16_t type, short hiddenLayer = 0)
{
    CFieldComponentEdit c;
    c.m_typeCode = type;
    c.m_hiddenLayer = hiddenLayer;
    c.m_pictureIndex = CFieldComponentEdit::PictureIndexFor(type);
    return c;
}

TEST(FieldComponentEdit, MemoryTapsFollowTheDepthByKindAndLayer)
{
    // One row per rule: type code and hidden layer go in, and depth must turn into taps.
    struct Case {
        std::uint16_t type;
        short hiddenLayer;
        short depth;
        short taps;
    };
    // Worked through: gamma with depth 5 gives 5 * 2 / 3 = 3.33, kept as 3. The delay line in
    // layer 2 gives 5 / (2 * 2) = 1.25, kept as 1. With depth 1 the same division gives 0.25, and
    // the lower limit lifts it to 1.
    const Case cases[] = {
        {0x1220, 0, 5, 3}, // gamma: two thirds
        {0x1230, 0, 5, 3}, // Laguerre likewise
        {0x1210, 0, 5, 5}, // delay line: the depth
        {0x1210, 2, 5, 1}, // divided by twice the layer count
        {0x1210, 2, 1, 1}, // never below one
        {0x1220, 0, 1, 1},
    };
    for (const auto& c : cases) {
        // A fresh component per case, because SetMemoryTaps returns true only for a change. Three
        // cases expect one tap, so the default count must differ from 1 for their first call to
        // report true.
        CFieldComponentEdit memory = component(c.type, c.hiddenLayer);
        EXPECT_TRUE(memory.SetMemoryTaps(c.depth)) << std::hex << c.type;
        EXPECT_EQ(memory.m_memoryTaps, c.taps) << std::hex << c.type << " depth " << c.depth;
        // The same depth gives the same taps, so the second call must return false. A caller can
        // use the result to tell whether anything needs updating.
        EXPECT_FALSE(memory.SetMemoryTaps(c.depth)) << "unchanged taps report no change";
    }
}

TEST(FieldComponentEdit, PicturesAndValidityByTypeCode)
{
    EXPECT_EQ(CFieldComponentEdit::PictureIndexFor(0x1210), 7);
    EXPECT_EQ(CFieldComponentEdit::PictureIndexFor(0x2100), 9);
    EXPECT_EQ(CFieldComponentEdit::PictureIndexFor(0x1800), -1) << "not drawn";
    EXPECT_TRUE(component(0x1800).IsValid()) << "outside the known kinds: always valid";

    CFieldComponentEdit learning = component(0x2000);
    learning.m_stepSize = 0.5;
    // The upper limit of the momentum is inclusive: 1.0 still passes, and 1.01 is the first value
    // tried beyond it.
    learning.m_momentum = 1.0;
    EXPECT_TRUE(learning.IsValid());
    learning.m_momentum = 1.01;
    EXPECT_FALSE(learning.IsValid());

    CFieldComponentEdit layer = component(0x1100, 0);
    EXPECT_TRUE(layer.IsValid()) << "no hidden layer: no PEs needed";
    // The same component turns invalid through its layer number alone: with a non-zero hidden
    // layer the element count is checked, and it is still at its default.
    layer.m_hiddenLayer = 1;
    EXPECT_FALSE(layer.IsValid());
    CFieldComponentEdit memory = component(0x1210);
    EXPECT_FALSE(memory.IsValid()) << "a memory needs a tap";
}

TEST_F(FieldModelTest, ComponentsKeepTheirDefaultsWhereNoRowIsStored)
{
    // The 0.2 given for the first component comes back as its step size below. The momentum of 0.7
    // is not given here, so it is a default.
    AddTopology(0x0100, {{1, 0x1100, 1, {}, 0.2}, {2, 0x1210, 0, {1}}});
    CFieldEdit edit;
    edit.ConvertToPrediction();
    edit.SetTopology(0x0100);
    ASSERT_EQ(edit.GetComponents().size(), 2u);
    EXPECT_EQ(edit.GetComponents()[0]->m_pes, 2) << "a hidden layer starts with two elements";
    EXPECT_DOUBLE_EQ(edit.GetComponents()[0]->m_stepSize, 0.2);
    EXPECT_DOUBLE_EQ(edit.GetComponents()[0]->m_momentum, 0.7);

    edit.GetComponents()[0]->m_pes = 9;
    // Only the first component gets a row under field 77. The second has none, which is what sets
    // up the two outcomes of Load compared below.
    edit.GetComponents()[0]->Save(m_db, 77);
    CFieldComponentEdit first = *edit.GetComponents()[0];
    CFieldComponentEdit second = *edit.GetComponents()[1];
    // Cleared on a copy, so that the 9 expected afterwards can come from nowhere but the stored
    // row.
    first.m_pes = 0;
    first.Load(m_db, 77);
    // 4 marks the value as set by hand. If Load reset the component before looking for its row,
    // the 4 would be lost.
    second.m_memoryTaps = 4;
    second.Load(m_db, 77);
    EXPECT_EQ(first.m_pes, 9);
    EXPECT_EQ(second.m_memoryTaps, 4) << "no stored row: the value stays";
}

TEST(FieldInputEdit, DisplayTextsOfFieldSources)
{
    struct Case {
        short lead;
        short samples;
        std::uint32_t flags;
        const char* text;
    };
    // The range runs from the lead back over the samples: lead -2 with 3 samples starts at n-2 and
    // ends at n-2-(3-1) = n-4. A single current sample has no range, and with the sampling flags
    // the sample count stands in front of the name instead.
    const Case cases[] = {
        {-1, 1, 0, "Close (n-1)"},
        {0, 5, 0, "Close (n..n-4)"},
        {0, 5, kInputFlagPercentChange, "%Change in Close (n..n-4)"},
        {-2, 3, 0, "Close (n-2..n-4)"},
        {0, 1, kInputFlagChange, "Change in Close"},
        {0, 1, kInputFlagCondition, "Only when Close"},
        {0, 4, kInputFlagSampling | kInputFlagSampleAt, "(4, @0%) Close"},
    };
    for (const auto& c : cases) {
        CFieldInputEdit input(nullptr, 1, 12, "Close", c.flags, 0, c.samples, c.lead);
        // Set by hand because there is no database to look the source up in, and an input not
        // marked valid would show the "invalid: " prefix tested below.
        input.m_valid = true;
        EXPECT_EQ(input.GetDisplayText(), c.text);
    }
    CFieldInputEdit invalid(nullptr, 1, 12, "Close", 0, 0, 1, 0);
    invalid.m_valid = false;
    EXPECT_EQ(invalid.GetDisplayText(), "invalid: Close");
    // Source field 0 makes the input a constant, with its value as the source text. With the
    // optimize flag the text also gives the parameter's name and the limits of its search.
    CFieldInputEdit parameter(nullptr, 1, 0, "14", kInputFlagOptimize, 0, 1, 0);
    parameter.m_parameterName = "Periods";
    parameter.m_optimizationMinimum = 5;
    parameter.m_optimizationMaximum = 30;
    EXPECT_EQ(parameter.GetDisplayText(), "Periods = 14  (Opt: 5 .. 30)");
}

TEST(FieldInputEdit, NameLabelsInShortAndLongForm)
{
    CFieldInputEdit close(nullptr, 1, 12, "Close", 0, 0, 1, 0);
    // The second argument asks for the short form: "Close" becomes "C" with it and stays whole
    // without it.
    EXPECT_EQ(close.GetNameLabel(true, true, false), "C");
    EXPECT_EQ(close.GetNameLabel(true, false, false), "Close");
    // The owner's name is put in front, with a colon, when the first argument is false.
    close.m_ownerText = "IBM";
    EXPECT_EQ(close.GetNameLabel(false, false, false), "IBM:Close");

    CFieldInputEdit constant(nullptr, 1, 0, "", 0, 0, 1, 0);
    constant.SetConstantValue(14.25);
    EXPECT_EQ(constant.GetNameLabel(true, true, false), "14.25") << "no shortening, no mark";
    // Shortening a constant keeps two decimals, and the underscore shows that digits were dropped.
    // 14.25 above loses nothing and so gets no mark.
    constant.SetConstantValue(0.123456);
    EXPECT_EQ(constant.GetNameLabel(true, true, false), "0.12_");
    constant.m_inputType = kInputTypeInteger;
    // With the last argument true, an optimized constant shows as a star instead of its number;
    // the value set above is still in place.
    constant.m_processingFlags = kInputFlagOptimize;
    EXPECT_EQ(constant.GetNameLabel(true, true, true), "*");
}

TEST(FieldInputEdit, ConstantsChangeBeyondTheirTolerance)
{
    CFieldInputEdit input(nullptr, 1, 0, "", 0, 0, 1, 0);
    // Assigned directly, so that the comparison starts from exactly 1.0. A difference of
    // 0.000000005 counts as equal and one of 0.00000002 as a change, so near 1 the tolerance lies
    // between the two.
    input.m_value = 1.0;
    EXPECT_FALSE(input.SetConstantValue(1.000000005));
    EXPECT_TRUE(input.SetConstantValue(1.00000002));
    // An accepted change also rewrites the source text, with enough digits to show the small
    // difference.
    EXPECT_EQ(input.m_sourceText, "1.00000002");
}

TEST_F(FieldModelTest, SourcesNameBuiltInColumnsAndMissingFields)
{
    const long series = AddSeries("S");
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    ASSERT_NE(edit.AddInput(-2, "Start", 0, 0, 1, 0), nullptr);
    // The new input is the last in the edit's list. It belongs to the edit, so a change of its
    // source can raise the edit's change level, which is checked below.
    CFieldInputEdit& input = *edit.m_inputs.back();
    input.SetSourceFieldID(&m_db, -1, series, 0, {});
    EXPECT_EQ(input.m_sourceText, "Display Date");
    // -22 lies just past the built-in sources. It is accepted as a source but has no name, so the
    // text from the previous call must be cleared.
    input.SetSourceFieldID(&m_db, -22, series, 0, {});
    EXPECT_EQ(input.m_sourceText, "") << "below -21 no built-in source";
    // The calls above may have raised the level. Starting again from 0 makes sure that a repeated
    // source, and nothing earlier, is what is measured.
    edit.m_changeLevel = 0;
    input.SetSourceFieldID(&m_db, -22, series, 0, {});
    EXPECT_EQ(edit.m_changeLevel, 0) << "the same source again changes nothing";
    // A positive id names a stored field, and 999 does not exist. Setting it interactively marks
    // the input invalid, unlike the load of a stored row further down.
    input.SetSourceFieldID(&m_db, 999, series, 0, {});
    EXPECT_FALSE(input.m_valid);
    // rfind with position 0 can match only at the start of the text, so this is a prefix test.
    EXPECT_EQ(input.GetDisplayText().rfind("invalid: ", 0), 0u);

    // The record is filled in memory and never written. CreateFromStored reads its members, so
    // those it may use are given values first.
    CUDBFieldInputsSet row(&m_db);
    row.m_order = 1;
    row.m_inputFieldID = 999;
    row.m_numericValue = 0;
    row.m_optimizationMinimum = row.m_optimizationMaximum = 0;
    row.m_leadSize = 0;
    row.m_processing = 0;
    row.m_processingSize = 0;
    row.m_samples = 1;
    // The same missing field 999 as above, but by way of loading: the input stays valid and has an
    // empty source text.
    auto stored = CFieldInputEdit::CreateFromStored(&edit, row, &m_db, series, 0, true);
    EXPECT_TRUE(stored->m_valid) << "a stored input whose source is gone still loads as valid";
    EXPECT_EQ(stored->m_sourceText, "");
}

TEST(FieldOutputEdit, SameAsIgnoresBookkeepingBits)
{
    CFieldOutputEdit a;
    CFieldOutputEdit b;
    // Equal function definitions leave the origin flags as the difference under test.
    a.m_functionDefId = b.m_functionDefId = 5;
    for (std::uint32_t bit : {0x10u, 0x40u, 0x8000u, 0x200000u}) {
        // The exclusive or flips the bit whatever the default flags are, so the two outputs surely
        // differ in it.
        b.m_originFlags = a.m_originFlags ^ bit;
        EXPECT_TRUE(a.IsSameAs(b, false, false)) << std::hex << bit;
    }
    b.m_originFlags = a.m_originFlags | 0x1000000;
    EXPECT_TRUE(a.IsSameAs(b, false, false));
    EXPECT_FALSE(a.IsSameAs(b, true, false)) << "the quantiset mark counts when asked";
    // Counterpart to the loop: 0x100 is not a bookkeeping bit, so a difference in it makes the
    // outputs unequal even with both options off.
    b.m_originFlags = a.m_originFlags ^ 0x100;
    EXPECT_FALSE(a.IsSameAs(b, false, false));
}

TEST(FieldOutputEdit, DefinitionFieldSwitchesValueAndSignal)
{
    CFieldOutputEdit output;
    output.InitPrediction(true);
    // Negative ids stand for built-in choices and resolve without a database, hence the null
    // pointer. The choice also sets the processing flags and the samples in advance: a signal is
    // for the current sample, a value for one ahead.
    EXPECT_TRUE(output.SetDefinitionFieldID(nullptr, -2, false));
    EXPECT_EQ(output.m_definitionFieldName, "~New Signal~");
    EXPECT_EQ(output.m_type, 40);
    EXPECT_EQ(output.m_definitionProcessingFlags, 0x7100u);
    EXPECT_EQ(output.m_samplesInAdvance, 0);
    EXPECT_TRUE(output.SetDefinitionFieldID(nullptr, -5, false));
    EXPECT_EQ(output.m_definitionFieldName, "~New Field~");
    EXPECT_EQ(output.m_definitionProcessingFlags, 4u);
    EXPECT_EQ(output.m_samplesInAdvance, 1);
    // Choosing the field already set reports no change.
    EXPECT_FALSE(output.SetDefinitionFieldID(nullptr, -5, false));
    EXPECT_TRUE(output.SetDefinitionFieldID(nullptr, -12, false));
    EXPECT_EQ(output.m_definitionFieldName, "Service Signal");
}

TEST(FieldOutputEdit, OptimalSignalTextsAndKinds)
{
    CFieldOutputEdit output;
    output.InitOptimalSignal(false);
    EXPECT_EQ(output.m_originFlags, 0x130u);
    EXPECT_EQ(output.m_description, "Generate optimal entry/exit signal by looking ahead 10 samples.");
    // The description is rebuilt from the lead, and a lead of 1 takes the singular.
    output.SetOptimalSignalLead(1);
    EXPECT_EQ(output.m_description, "Generate optimal entry/exit signal by looking ahead 1 sample.");
    output.InitOptimalSignal(true);
    EXPECT_DOUBLE_EQ(output.m_optimalMinimumProfit, 0.5);
    output.InitSignalAnalysis(true);
    // Turning the optimal signal into an analysis replaces 0x100 by 0x800 and keeps 0x30: 0x130
    // becomes 0x830.
    EXPECT_EQ(output.m_originFlags, 0x830u);
    // The extra bit serves as a marker. A second initialization that rebuilt the flags would drop
    // it; 0x830 with 0x40 gives 0x870, which must survive.
    output.m_originFlags |= 0x40;
    output.InitSignalAnalysis(false);
    EXPECT_EQ(output.m_originFlags, 0x870u) << "already an analysis: unchanged";
}

TEST_F(FieldModelTest, DefinitionFieldOfAGoneFieldEndsWithAReport)
{
    CFieldOutputEdit output;
    output.InitPrediction(true);
    // The id differs from the earlier one, so the call reports a change even though no field 4242
    // is found. The name is then left empty.
    EXPECT_TRUE(output.SetDefinitionFieldID(&m_db, 4242, false));
    EXPECT_EQ(output.m_definitionFieldName, "");
    ASSERT_FALSE(foundation::App().Messages().empty()) << "a bounded wait, then a report";
    foundation::App().ClearMessages();
}

TEST_F(FieldModelTest, CorrelationSettingsAndTradingStyles)
{
    CFieldOutputEdit output;
    output.m_fieldId = 31;
    // Nothing is stored for field 31 yet, so these are the default settings.
    output.LoadCorrelation(&m_db);
    EXPECT_EQ(output.m_correlation.flags, 0x1002);
    EXPECT_EQ(output.m_correlation.lead, 4);
    EXPECT_EQ(output.m_correlation.percentOfRange, 80);
    EXPECT_TRUE(output.m_correlationFields.empty());

    // A result row for the analysis, present so that its removal by SaveCorrelation can be seen.
    m_db.Execute("INSERT INTO [Field Correlation Data] ([Def Field ID], [Field ID], [Corr Field ID], [Lead], "
                 "[Count], [Correlation], [Flags]) VALUES (31, 31, 7, 1, 10, 0.5, 0)");
    // The analysed and the compared field are rows of the portfolio: a row naming a field with
    // none is refused.
    for (const long id : {31L, 7L})
        if (!m_db.FieldExists(id, false))
            m_db.Execute("INSERT INTO [Fields] ([Field ID], [Name]) VALUES (?, ?)",
                         {foundation::DbValue(id), foundation::DbValue("Field " + std::to_string(id))});
    // 9 differs from the default of 4, so reading it back proves that it was stored.
    output.m_correlation.lead = 9;
    output.m_correlationFields.push_back({7, 1});
    output.SaveCorrelation(&m_db);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [Field Correlation Data] WHERE [Def Field ID] = 31"), 0)
        << "results do not survive a change of settings";
    // A new object holds none of the values set above; what it shows after loading comes from the
    // database.
    CFieldOutputEdit loaded;
    loaded.m_fieldId = 31;
    loaded.LoadCorrelation(&m_db);
    EXPECT_EQ(loaded.m_correlation.lead, 9);
    ASSERT_EQ(loaded.m_correlationFields.size(), 1u);
    EXPECT_EQ(loaded.m_correlationFields[0].fieldId, 7);

    CFieldOutputEdit signal;
    signal.InitEntryExitSystem();
    EXPECT_FALSE(signal.SetCustomTradingStyle(false)) << "no style yet";
    // The pointer is kept through the following calls. The checks on it therefore also require
    // that switching between custom and shared changes this style object in place.
    CUDBTradingStyleData* style = signal.GetTradingStyle();
    style->m_tradingStyleId = 5;
    EXPECT_FALSE(signal.SetCustomTradingStyle(false)) << "shared already";
    EXPECT_TRUE(signal.SetCustomTradingStyle(true));
    EXPECT_EQ(style->m_parentFieldId, -1) << "private to a field that has no id yet";
    EXPECT_TRUE(signal.HasCustomTradingStyle());
    // Set to show that going back to the shared style clears this bit of the genetic settings as
    // well.
    signal.m_genetic.m_flags = 0x100;
    EXPECT_TRUE(signal.SetCustomTradingStyle(false));
    EXPECT_EQ(style->m_parentFieldId, 0);
    EXPECT_EQ(style->m_tradingStyleId, 5) << "back to its base style";
    EXPECT_EQ(signal.m_genetic.m_flags & 0x100, 0u);
}

} // namespace
