// The field edit in memory: defaults, change level, kinds, lists, names and the range setters.

#include "FieldModelFixture.h"

#include "database/portfolio/DefaultOptimizationRanges.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/text/KStringPtrList.h"

#include <fstream>

namespace {

using fieldmodeltest::FieldModelTest;
using foundation::DateTime;

// Gives the same answer to every question and keeps the title and text of yes/no questions, joined
// by "|". Confirmations of a foreign library are answered but not recorded, so the size of m_asked
// counts yes/no questions alone. The answer is no unless a test changes it.
class RecordedYesNoQuestions : public fieldmodel::FieldModelQuestions {
public:
    bool AskYesNo(const std::string& title, const std::string& text) override
    {
        m_asked.push_back(title + "|" + text);
        return m_answer;
    }
    bool ConfirmForeignLibrary(const std::string&) override { return m_answer; }
    std::vector<std::string> m_asked;
    bool m_answer = false;
};

TEST(FieldEdit, AFreshEditHoldsTheDefaults)
{
    CFieldEdit edit;
    // A new edit already owns one output, so the current output can be used at once, as the tests
    // here do. It points at the object in the list and is not a copy of it.
    ASSERT_EQ(edit.GetOutputs().size(), 1u);
    EXPECT_EQ(edit.GetCurrentOutput(), edit.GetOutputs().front().get());
    EXPECT_TRUE(edit.GetInputs().empty());
    EXPECT_EQ(edit.m_changeLevel, 0);
    EXPECT_EQ(edit.m_crossValidationPercent, 20);
    EXPECT_EQ(edit.m_testingPercent, 20);
    EXPECT_EQ(edit.m_epochs, 500);
    EXPECT_EQ(edit.m_passes, 5);
    EXPECT_EQ(edit.m_improvementEpochs, 50);
    EXPECT_EQ(edit.m_memoryDepth, 5);
    EXPECT_EQ(edit.m_seedTraining, 1);
    EXPECT_EQ(edit.GetPredictionDllName(), "?");
    EXPECT_EQ(edit.GetCurrentOutput()->m_name, "~Not Set~");
    // The value 0x32 belongs to a calculation, the kind a new edit starts as: the conversion test
    // shows that ConvertToCalculation leaves a new edit alone.
    EXPECT_EQ(edit.GetCurrentOutput()->m_originFlags, 0x32u);
    // An unset date is recognised by its status, not by a special date value.
    EXPECT_EQ(edit.m_optimizationStart.GetStatus(), DateTime::Status::Null);
}

TEST(FieldEdit, ChangeLevelRisesAndFixedFieldsStayAtDisplay)
{
    struct Case {
        std::vector<int> requests;
        bool fixed;
        int level;
    };
    // Requests are applied from left to right. {6, 4} stays at 6 because a lower request does not
    // bring the level down, while {6, 2} on a fixed output ends at 1 because the cap holds against
    // both. {0} leaves the edit unchanged.
    const Case cases[] = {
        {{4, 6}, false, 6}, {{6, 4}, false, 6}, {{1, 3}, false, 3}, {{4}, true, 1}, {{6, 2}, true, 1}, {{0}, false, 0},
    };
    for (const auto& c : cases) {
        CFieldEdit edit;
        if (c.fixed)
            edit.SetFixedOutput();
        for (int request : c.requests)
            edit.SetChangeLevel(request);
        EXPECT_EQ(edit.m_changeLevel, c.level);
    }
    CFieldEdit edit;
    // Assigned directly so that no level change comes with it. Level 3 must leave this source of
    // weights alone, and level 6 must clear it.
    edit.m_weightSourceFieldID = 9;
    edit.SetChangeLevel(3);
    EXPECT_TRUE(edit.m_settingsChanged);
    EXPECT_EQ(edit.m_weightSourceFieldID, 9);
    edit.SetChangeLevel(6);
    EXPECT_EQ(edit.m_weightSourceFieldID, 0) << "a retrained network takes over no weights";
}

TEST(FieldEdit, KindConversionsSetFlagsAndLevels)
{
    struct Case {
        // A pointer to a member function lets one loop drive the four conversions. The brackets in
        // the call are needed because a function call binds more tightly than the .* operator.
        void (CFieldEdit::*convert)();
        int kind;
        std::uint32_t origin;
        short type;
    };
    const Case cases[] = {
        {&CFieldEdit::ConvertToRawData, 1, 0x31, 30},
        {&CFieldEdit::ConvertToEntryExitSystem, 5, 0x232, 40},
        {&CFieldEdit::ConvertToAlert, 8, 0x10032, 30},
        {&CFieldEdit::ConvertToSignalAnalysis, 7, 0x830, 30},
    };
    for (const auto& c : cases) {
        CFieldEdit edit;
        // The edit starts at the level of a retrain so that the conversion has something to lower.
        // From 0, the check for at most 4 would say nothing about a level left over from before.
        edit.SetChangeLevel(6);
        (edit.*c.convert)();
        EXPECT_EQ(edit.GetKindCode(), c.kind);
        EXPECT_EQ(edit.GetCurrentOutput()->m_originFlags, c.origin);
        EXPECT_EQ(edit.GetCurrentOutput()->m_type, c.type);
        EXPECT_LE(edit.m_changeLevel, 4) << "only predictions keep a retrain";
    }
    CFieldEdit committee;
    committee.ConvertToCommittee();
    EXPECT_EQ(committee.GetCurrentFunctionName(), "Committee");
    CFieldEdit calculation;
    // Level 2 is neither the default nor the 4 that a real change of calculation brings, so any
    // effect of the conversion would show.
    calculation.SetChangeLevel(2);
    calculation.ConvertToCalculation();
    EXPECT_EQ(calculation.m_changeLevel, 2) << "converting to its own kind changes nothing";
}

TEST_F(FieldModelTest, ListOperationsRenumberAndChooseTheCurrentItem)
{
    const long series = AddSeries("S");
    const long close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, series);
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    // The last argument runs through 0, -1 and -2, so the three inputs differ although they share
    // one source field. The one added last becomes current, hence index 2.
    for (int i = 0; i < 3; ++i)
        edit.AddInput(close, "Close", 0, 0, 1, static_cast<short>(-i));
    ASSERT_EQ(edit.GetCurrentInputIndex(), 2);
    // Indexes count from 0 and m_order from 1. Removing index 2 moves the current index back to 1,
    // whose order is 2. Removing index 0 then moves that input to the front, and its order has to
    // drop from 2 to 1.
    edit.RemoveInput(2);
    EXPECT_EQ(edit.GetCurrentInputIndex(), 1) << "the last one gone: the one before it";
    EXPECT_EQ(edit.GetInputs()[1]->m_order, 2);
    edit.RemoveInput(0);
    EXPECT_EQ(edit.GetInputs()[0]->m_order, 1);

    CFieldEdit outputs;
    outputs.ConvertToSignalAnalysis();
    outputs.GetCurrentOutput()->m_definitionProcessingFlags = 5;
    // The list of outputs must not become empty here, since the current output has to point at
    // something. Removing the only one resets its statistic, 5 in this case, instead.
    outputs.RemoveOutput(0);
    EXPECT_EQ(outputs.GetOutputs().size(), 1u) << "the single output of an analysis stays";
    EXPECT_EQ(outputs.GetCurrentOutput()->m_definitionProcessingFlags, 0u) << "only its statistic is reset";

    CFieldEdit three;
    three.AddOutput();
    three.AddOutput();
    three.SetCurrentOutput(2);
    // The plain pointer stays valid after the removal because the list holds owning pointers:
    // erasing an entry moves those pointers and not the outputs. The output moves from index 2 to
    // index 1 and is renumbered to order 2.
    CFieldOutputEdit* last = three.GetOutputs()[2].get();
    three.RemoveOutput(1);
    EXPECT_EQ(three.GetCurrentOutput(), last) << "the output now at the removed place is current";
    EXPECT_EQ(last->m_outputOrder, 2);
    EXPECT_TRUE(three.GetOutputs()[0]->m_originFlags & kOriginPrimaryOutput);
}

TEST_F(FieldModelTest, NumericInputsAreOptimisedOnlyForOptimisableKinds)
{
    const long definition = AddDefinition("Average", "Avg", {{"Periods", 2, 14, 1, 5, 30}});
    const long series = AddSeries("S");
    CFieldEdit calculation;
    calculation.SetDataIDAndGroupID(series, 0, &m_db);
    calculation.SetFunctionDefID(definition, true);
    ASSERT_EQ(calculation.GetInputs().size(), 1u);
    calculation.OptimizeAllNumericInputs();
    EXPECT_FALSE(calculation.GetInputs()[0]->IsOptimized()) << "calculations are not optimisable";
    CFieldEdit system;
    system.SetDataIDAndGroupID(series, 0, &m_db);
    // The conversion comes before the definition, so the inputs are created for a kind that can be
    // optimised and take up the definition's default. In the other edit the same definition gives
    // an input that is not optimised.
    system.ConvertToEntryExitSystem();
    system.SetFunctionDefID(definition, true);
    ASSERT_EQ(system.GetInputs().size(), 1u);
    EXPECT_TRUE(system.GetInputs()[0]->IsOptimized()) << "the definition optimises it by default";
    // The default has already switched optimisation on, so it is cleared first. Otherwise the next
    // check would pass even if OptimizeAllNumericInputs did nothing.
    system.GetInputs()[0]->m_processingFlags = 0;
    system.OptimizeAllNumericInputs();
    EXPECT_TRUE(system.GetInputs()[0]->IsOptimized());
    EXPECT_EQ(system.CountOptimizedInputs(), 1);
}

TEST_F(FieldModelTest, DefinitionInputsBindByNameSignalOrClose)
{
    const long series = AddSeries("S");
    const long close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, series);
    const long volume = AddField("Volume", kOriginRawData | kOriginPrimaryOutput, series);
    // Each input shows one way of binding: "Volume" finds the field of that name, "Entry Signal"
    // becomes the primary signal, "Price" has no field of its own and falls back to Close, and
    // "Periods" stays a constant.
    const long definition = AddDefinition("Mix", "Mix", {{"Volume"}, {"Entry Signal"}, {"Price"}, {"Periods", 2, 14}});
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    edit.SetFunctionDefID(definition, true);
    const auto& inputs = edit.GetInputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0]->m_sourceFieldId, volume);
    // The negative id stands for the primary signal and not for a row of the series. A constant
    // has source id 0 and keeps its value as text, so code that reads the source must tell the
    // three cases apart.
    EXPECT_EQ(inputs[1]->m_sourceFieldId, -10);
    EXPECT_EQ(inputs[1]->m_sourceText, "Primary Signal");
    EXPECT_EQ(inputs[2]->m_sourceFieldId, close);
    EXPECT_EQ(inputs[3]->m_sourceFieldId, 0);
    EXPECT_EQ(inputs[3]->m_sourceText, "14");
    // Fields appear in the name by a short form, V and C, while the signal and the constant are
    // written out. The order is that of the definition's inputs.
    EXPECT_EQ(edit.GetDefaultName(false, nullptr), "Mix (V, Primary Signal, C, 14)");
    EXPECT_EQ(edit.m_changeLevel, 4);
}

TEST_F(FieldModelTest, PredictionNamesAndShortening)
{
    const long series = AddSeries("S");
    AddField("Close", kOriginRawData | kOriginPrimaryOutput, series);
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    edit.ConvertToPrediction();
    edit.SetOutputDefinitionFieldID(m_db.FindSeriesFieldId(series, "Close", true));
    struct Case {
        short samples;
        std::vector<std::string> names;
    };
    // The fuller name comes before the one without the unit, and a single sample takes the
    // singular. With 0 samples the target is modelled rather than predicted ahead, so a "Model:"
    // name is put in front of the usual two.
    const Case cases[] = {
        {5, {"Predict: Close in 5 samples", "Predict: Close in 5"}},
        {1, {"Predict: Close in 1 sample", "Predict: Close in 1"}},
        {0, {"Model: Close", "Predict: Close in 0 samples", "Predict: Close in 0"}},
    };
    for (const auto& c : cases) {
        edit.SetSamplesInAdvance(c.samples);
        CKStringPtrList names;
        edit.GetDefaultNames(names, false, false, nullptr);
        EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), c.names);
    }
    AddField("Predict: Close in 5 samples", kOriginPrediction | kOriginPrimaryOutput, series);
    // The loop ended with 0 samples, so 5 is set again to meet the name just stored. The true
    // passed next asks for a name that is free in the series, which adds the number 2.
    edit.SetSamplesInAdvance(5);
    EXPECT_EQ(edit.GetDefaultName(true, nullptr), "Predict: Close in 5 samples #2");

    // This name has 76 characters against a limit of 60. Shortening turns "Committee" into "Comm"
    // and "Predict" into "P" and drops the unit. The search with rfind from position 0 tests that
    // the result begins this way, without fixing how it ends.
    const std::string longName = "Committee of Predict: Close in 5 samples, Predict: Close in 10 samples, Open";
    const std::string shortened = CFieldEdit::ShortenName(nullptr, longName, 60);
    EXPECT_LE(shortened.size(), 60u);
    EXPECT_EQ(shortened.rfind("Comm of P: Close in 5", 0), 0u) << shortened;
    // This one has 71 characters and no prediction in it, so the limit has to be reached by other
    // means than the words shortened above.
    const std::string nested = "Average (Average (Close, 14), Average (Close, 28), Average (Close, 56))";
    EXPECT_LE(CFieldEdit::ShortenName(nullptr, nested, 60).size(), 60u);
}

TEST_F(FieldModelTest, OptimalSignalAndCommitteeNames)
{
    CFieldEdit optimal;
    optimal.ConvertToOptimalSignal();
    optimal.GetCurrentOutput()->SetOptimalSignalType(1);
    CKStringPtrList names;
    optimal.GetDefaultNames(names, false, false, nullptr);
    // The names show one more setting at a time, and the plain name closes the list. The 5%, 1%
    // and 10 are defaults of the edit, as the test sets nothing but the signal type.
    const std::vector<std::string> expected = {"Optimal Signal (Thresholded)", "Optimal Signal (Th, 5%)",
                                               "Optimal Signal (Th, 5%, 1%)", "Optimal Signal (Th, 5%, 1%, 10)",
                                               "Optimal Signal"};
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end()), expected);

    const long series = AddSeries("S");
    const long signal = AddField("Sig", kOriginFunction | kOriginPrimaryOutput, series, 0, kFieldTypeSignal);
    CFieldEdit committee;
    committee.SetDataIDAndGroupID(series, 0, &m_db);
    committee.ConvertToCommittee();
    committee.AddInput(signal, "Sig", kInputFlagDefaults, 0, 0, 0);
    // The request for defaults is replaced by the flags that suit a committee and is not stored as
    // such. Adding a signal also changes the committee itself, whose output type and
    // post-processing are checked next.
    EXPECT_EQ(committee.GetInputs()[0]->m_processingFlags, kInputFlagSampling);
    EXPECT_EQ(committee.GetCurrentOutput()->m_type, 40) << "a committee of signals is a signal";
    EXPECT_TRUE(committee.m_postProcessingOn);
    // The list still holds the optimal signal names, so the call has to replace its content. If it
    // appended, the first entry would still be "Optimal Signal (Thresholded)".
    committee.GetDefaultNames(names, false, false, nullptr);
    EXPECT_EQ(names.back(), "Committee of 1 Signal");
    EXPECT_EQ(names.front(), "Committee (Sig)");
}

TEST_F(FieldModelTest, StatisticNames)
{
    CFieldEdit edit;
    edit.ConvertToSignalAnalysis();
    edit.SetOutputDefinitionFieldID(-11);
    edit.GetCurrentOutput()->m_definitionProcessingFlags = 1;
    // Unit 5 counts months, as the cases for AddUnits show, so three units back appear in the name
    // as "3MTD".
    edit.m_tradingUsageDates.m_startOffset = -3;
    edit.m_tradingUsageDates.m_startOffsetUnits = 5;
    EXPECT_EQ(edit.GetStatisticName(&m_db), "Equity (Sec, 3MTD)");
    // The offset itself stays at -3, so it is the unit of 0 that makes the fixed dates count. They
    // run from the first day of 2005 to the last day of 2007, which lets the name give just the
    // years.
    edit.m_tradingUsageDates.m_startOffsetUnits = 0;
    edit.m_tradingUsageDates.m_startDate = DateTime(2005, 1, 1);
    edit.m_tradingUsageDates.m_endDate = DateTime(2007, 12, 31);
    edit.GetCurrentOutput()->m_definitionProcessingFlags = 2 | 0x100000;
    EXPECT_EQ(edit.GetStatisticName(&m_db), "%Trades (Sec, 2005 - 2007)");
}

TEST_F(FieldModelTest, CopiesOntoAnotherSeriesAreNamedAndLevelled)
{
    const long first = AddSeries("A");
    const long second = AddSeries("B");
    AddField("Close", kOriginRawData | kOriginPrimaryOutput, first);
    AddField("Close", kOriginRawData | kOriginPrimaryOutput, second);
    // Plain "Calc" is free in series B, but a numbered one exists, so the copy continues the count
    // and becomes "Calc #3".
    AddField("Calc #2", kOriginFunction | kOriginPrimaryOutput, second);
    CFieldEdit source;
    source.SetDataIDAndGroupID(first, 0, &m_db);
    source.ConvertToCalculation();
    source.GetCurrentOutput()->m_name = "Calc";
    source.AddInput(m_db.FindSeriesFieldId(first, "Close", true), "Close", 0, 0, 1, 0);
    // The copy is bound to the second series by the constructor. Its input must not keep pointing
    // at Close of the first series, and level 4 makes sure that the copied calculation is
    // processed for its new data.
    CFieldEdit copy(source, second, 0, 0);
    EXPECT_EQ(copy.GetCurrentOutput()->m_name, "Calc #3");
    EXPECT_EQ(copy.m_changeLevel, 4);
    EXPECT_EQ(copy.GetInputs()[0]->m_sourceFieldId, m_db.FindSeriesFieldId(second, "Close", true))
        << "the input follows to the same-named field";

    // The long name is cut to make room for the number: 58 characters, two dots and the three
    // characters of " #2" make 63. Without the cut, the part that makes the name unique could be
    // lost.
    source.GetCurrentOutput()->m_name = std::string(70, 'x');
    CFieldEdit longCopy(source, second, 0, 0);
    EXPECT_EQ(longCopy.GetCurrentOutput()->m_name, std::string(58, 'x') + ".. #2");
}

TEST_F(FieldModelTest, RangeSettersKeepTheirBounds)
{
    CFieldEdit edit;
    // With 60 percent for testing, 50 for cross validation would exceed the whole. It is cut to
    // 39, so that 1 percent remains: 60 + 39 = 99.
    edit.SetTestingPercent(60);
    edit.SetCrossValidationPercent(50);
    EXPECT_EQ(edit.m_crossValidationPercent, 39);
    // Setting the member directly goes past the setter's bounds. Now there is no room for cross
    // validation at all, so it gets its minimum of 1 and testing gives way from 99 to 98, which
    // again leaves 1 percent.
    edit.m_testingPercent = 99;
    edit.SetCrossValidationPercent(50);
    EXPECT_EQ(edit.m_crossValidationPercent, 1);
    EXPECT_EQ(edit.m_testingPercent, 98);

    struct Case {
        DateTime from;
        int count;
        int unit;
        DateTime to;
    };
    // Units 4 to 7 are weeks, months, quarters and years. A day that the target month lacks
    // becomes its last day, so 31 January 2003 plus a month is 28 February. From 29 February 2096,
    // four years on is 28 February 2100, because 2100 is no leap year.
    const Case cases[] = {
        {DateTime(2003, 1, 31), 1, 5, DateTime(2003, 2, 28)},  {DateTime(2004, 1, 31), 1, 5, DateTime(2004, 2, 29)},
        {DateTime(2004, 2, 29), 1, 7, DateTime(2005, 2, 28)},  {DateTime(2004, 2, 29), 4, 7, DateTime(2008, 2, 29)},
        {DateTime(2096, 2, 29), 4, 7, DateTime(2100, 2, 28)},  {DateTime(2003, 3, 31), 1, 6, DateTime(2003, 6, 30)},
        {DateTime(2003, 11, 30), 3, 5, DateTime(2004, 2, 29)}, {DateTime(2003, 1, 1), 2, 4, DateTime(2003, 1, 15)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFieldEdit::AddUnits(c.from, c.count, c.unit, true).Value(), c.to.Value())
            << c.from.Format("%Y-%m-%d") << " + " << c.count << " unit " << c.unit;
    // With false as the last argument the step goes backwards, under the same rule for short
    // months.
    EXPECT_EQ(CFieldEdit::AddUnits(DateTime(2004, 3, 31), 1, 5, false).Value(), DateTime(2004, 2, 29).Value());
}

TEST_F(FieldModelTest, DefaultRangesByPeriodicity)
{
    struct Case {
        std::int32_t period;
        int length;
    };
    const Case cases[] = {{0x20001, 5}, {0x20007, 10}, {0x2001E, 25}, {0x10005, 5}, {0x18005, 60}};
    for (const auto& c : cases) {
        CFieldEdit edit;
        edit.m_dataPeriodicity = c.period;
        EXPECT_EQ(edit.GetDefaultRangeLength(), c.length) << std::hex << c.period;
    }
    CFieldEdit daily;
    daily.m_dataPeriodicity = 0x20001;
    // The length of 5 for this periodicity counts years. Five years before 29 February 2008 there
    // is no such day, so the start falls on 28 February 2003. With inputs from June 2005 on, the
    // later of the two dates wins.
    daily.m_dataLastDate = DateTime(2008, 2, 29);
    daily.m_firstCommonInputDate = DateTime(1990, 1, 1);
    EXPECT_EQ(daily.GetDefaultOptimizationStart(&m_db).Value(), DateTime(2003, 2, 28).Value());
    daily.m_firstCommonInputDate = DateTime(2005, 6, 1);
    EXPECT_EQ(daily.GetDefaultOptimizationStart(&m_db).Value(), DateTime(2005, 6, 1).Value())
        << "not before the inputs start";
}

TEST_F(FieldModelTest, StoredDefaultRangesAreReadUnderTheFieldsOwnPeriodicity)
{
    using Ranges = database::DefaultOptimizationRanges;
    // A different stored range per periodicity, each ending at the anchor; the field's range must
    // come from its own periodicity's row, moved to end at its last data date.
    struct Case {
        std::int32_t period;
        double days; // length of the stored range
        short crossVal;
    };
    const Case cases[] = {
        {0x20001, 400, 11}, {0x20007, 900, 12}, {0x2001E, 2000, 13}, {0x10005, 30, 14}, {0x18005, 70, 15}};
    // All rows are stored before the first one is loaded. As no two share a length or a
    // percentage, a load that read the row of another periodicity would give visibly wrong
    // numbers.
    for (const auto& c : cases) {
        database::DefaultOptimizationRange range;
        range.end = Ranges::Anchor();
        range.start = Ranges::Anchor() - c.days;
        range.crossValPercent = c.crossVal;
        range.testingPercent = 10;
        range.flags = 3;
        Ranges::Store(m_db, database::kDefaultRangeSignal, c.period, range);
    }
    // Training defaults are separate: a row of the other mode is not read.
    database::DefaultOptimizationRange other;
    // If the mode were ignored, this row could be taken for periodicity 0x20007 and its 40 would
    // appear where 12 is expected.
    other.crossValPercent = 40;
    Ranges::Store(m_db, database::kDefaultRangeTraining, 0x20007, other);

    for (const auto& c : cases) {
        CFieldEdit edit;
        edit.m_dataPeriodicity = c.period;
        edit.m_dataLastDate = DateTime(2010, 6, 30);
        // The inputs start long before the longest stored range, 2000 days or about five and a
        // half years, so none of the starts is moved by the rule that a range cannot begin before
        // its inputs.
        edit.m_firstCommonInputDate = DateTime(1990, 1, 1);
        edit.LoadOptimizationDefaults(&m_db);
        EXPECT_EQ(edit.m_crossValidationPercent, c.crossVal) << std::hex << c.period;
        EXPECT_EQ(edit.m_testingPercent, 10);
        // Just the lowest four bits are compared, since the flag word may hold others that do not
        // come from the stored range.
        EXPECT_EQ(edit.m_optimizationFlags & 0xF, 3);
        EXPECT_DOUBLE_EQ(edit.m_optimizationEnd.Value(), DateTime(2010, 6, 30).Value());
        // The length in days is kept while the end moves from the anchor to the last data date.
        // For 400 days the start becomes 26 May 2009.
        EXPECT_DOUBLE_EQ(edit.m_optimizationStart.Value(), DateTime(2010, 6, 30).Value() - c.days)
            << std::hex << c.period;
    }

    // Deleting one mode's rows leaves the other mode's.
    Ranges::DeleteMode(m_db, database::kDefaultRangeSignal);
    EXPECT_FALSE(Ranges::Load(m_db, database::kDefaultRangeSignal, 0x20001));
    ASSERT_TRUE(Ranges::Load(m_db, database::kDefaultRangeTraining, 0x20007));
}

TEST_F(FieldModelTest, NetworkSizingGrowsHiddenLayersToTheRatio)
{
    // Inputs -> synapse -> hidden layer -> synapse -> output layer -> criterion.
    AddTopology(0x0100, {{1, 0x1000},
                         {2, 0x2000, 0, {1}},
                         {3, 0x1100, 1, {2}},
                         {4, 0x2000, 0, {3}},
                         {5, 0x1000, 0, {4}},
                         {6, 0x1300, 0, {5}}});
    const long series = AddSeries("S");
    const long close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, series);
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    edit.ConvertToPrediction();
    edit.m_autosetComponents = 1;
    // The 4 passed here is the number of inputs in the weight count further down.
    edit.AddInput(close, "Close", 0, 1, 4, 0);
    edit.SetTopology(0x0100);
    edit.m_targetRatio = 10;
    edit.m_rangeSampleCount = 1000;
    // Both shares are set to 0 so that all 1000 samples count for training, as the sum below
    // assumes. The defaults are 20 percent each.
    edit.m_crossValidationPercent = 0;
    edit.m_testingPercent = 0;
    edit.AdjustHiddenLayerSizes(false);
    // The component with id 3, the hidden layer, is at index 2. Its size is copied because the
    // second adjustment below changes it.
    const short hidden = edit.GetComponents()[2]->m_pes;
    // Weights: 4 inputs x h + h biases + h x 1 output = 6h; 1000 / 6h - 10 first drops below 0 at
    // h = 17 (9.8 - 10 = -0.2), which is closer than h = 16 (10.4 - 10 = 0.4): 17 elements.
    EXPECT_EQ(hidden, 17);
    // At this sample count the ratio of 10 would need more than 1600 elements, since 100000 / 6h
    // reaches 10 near h = 1667. The upper bound therefore decides the size.
    edit.m_rangeSampleCount = 100000;
    edit.AdjustHiddenLayerSizes(false);
    EXPECT_EQ(edit.GetComponents()[2]->m_pes, 30) << "a layer stops growing at 30 elements";
}

TEST_F(FieldModelTest, RetrainingIsAskedOnlyAboutAnalysedPredictions)
{
    RecordedYesNoQuestions questions;
    auto* previous = fieldmodel::InstallQuestions(&questions);
    const long series = AddSeries("S");
    CFieldEdit edit;
    edit.SetDataIDAndGroupID(series, 0, &m_db);
    edit.ConvertToPrediction();
    // Converting raised the level, and SetChangeLevel cannot lower it, so the member is set
    // directly to make the edit look unchanged.
    edit.m_changeLevel = 0;
    edit.GetCurrentOutput()->m_fieldId = 55;
    // The temporary stream closes the file at the end of the statement, so the weights for id 55
    // exist before the next call looks for them.
    std::ofstream(CUDBDatabase::GetNetworkFileName(55, false)) << "#PQWeightFileVersion 215\n";
    EXPECT_TRUE(edit.ConfirmRetraining(true)) << "never analysed: nothing asked";
    EXPECT_TRUE(questions.m_asked.empty());
    m_db.Execute("INSERT INTO [Field Analysis] ([Field ID], [Subset], [State Flags]) VALUES (55, 0, 1)");
    // The row was inserted without the edit's knowledge. Dropping the analysis data it holds makes
    // the next call see the new row, which turns the prediction into an analysed one.
    edit.GetCurrentOutput()->FreeAnalysisData();
    EXPECT_FALSE(edit.ConfirmRetraining(true));
    ASSERT_EQ(questions.m_asked.size(), 1u);
    // The first 26 characters are the title, which is recorded in front of the "|".
    EXPECT_EQ(questions.m_asked[0].substr(0, 26), "Change Requires Retraining");
    edit.m_trainingPending = true;
    // The prepared answer is still no, so a true result here and in the check without a window
    // proves that the question was not put.
    EXPECT_TRUE(edit.ConfirmRetraining(true)) << "already waiting for training";
    edit.m_trainingPending = false;
    EXPECT_TRUE(edit.ConfirmRetraining(false)) << "no window, no question";
    // Besides testing the missing weights, this removes the file that the test created.
    std::filesystem::remove(CUDBDatabase::GetNetworkFileName(55, false));
    EXPECT_TRUE(edit.NeedsTraining()) << "a missing weight file needs training";
    fieldmodel::InstallQuestions(previous);
}

TEST_F(FieldModelTest, AddingInputsAndAnalysisOutputs)
{
    const long series = AddSeries("S");
    const long close = AddField("Close", kOriginRawData | kOriginPrimaryOutput, series);
    CFieldEdit prediction;
    prediction.SetDataIDAndGroupID(series, 0, &m_db);
    prediction.ConvertToPrediction();
    CFieldInputEdit* input = prediction.AddInput(close, "Close", kInputFlagDefaults, 0, 0, 0);
    ASSERT_NE(input, nullptr);
    // The call passes zeros for size and samples, and both are raised to 1. A new input changes
    // the shape of the network, so the level goes to that of a retrain.
    EXPECT_EQ(input->m_processingSize, 1);
    EXPECT_EQ(input->m_samples, 1);
    EXPECT_EQ(prediction.m_changeLevel, 6);
    // With neither an id nor a text there is nothing to read from. The result is a null pointer,
    // so callers must check it before use.
    EXPECT_EQ(prediction.AddInput(0, "", 0, 0, 1, 0), nullptr) << "no source, no input";

    CFieldEdit analysis;
    analysis.SetDataIDAndGroupID(series, 0, &m_db);
    analysis.ConvertToSignalAnalysis();
    CFieldOutputEdit* first = analysis.AddSignalAnalysisOutput(1);
    EXPECT_EQ(first, analysis.GetOutputs().front().get()) << "the single output without statistic is reused";
    EXPECT_EQ(first->m_formatId, m_db.FindFormatId("Currency"));
    // The low part, 7, names the statistic and the high part is a sub-code that takes part in
    // choosing the format. The first output now has a statistic, so a second one is appended, and
    // it must not be marked as primary.
    CFieldOutputEdit* second = analysis.AddSignalAnalysisOutput(7 | 0xA0000);
    ASSERT_EQ(analysis.GetOutputs().size(), 2u);
    EXPECT_EQ(second->m_originFlags & kOriginPrimaryOutput, 0u);
    EXPECT_EQ(second->m_formatId, m_db.FindFormatId("Signal"));
    EXPECT_EQ(second->m_type, 40);
    // The id is copied at once, and the output made by the next call is checked on its own. That
    // output keeps a format of 0, so the Integer format of this one must not carry over to it.
    const long formatBefore = analysis.AddSignalAnalysisOutput(4)->m_formatId;
    CFieldOutputEdit* kept = analysis.AddSignalAnalysisOutput(7 | 0xD0000);
    EXPECT_EQ(kept->m_formatId, 0) << "sub-code 0xD0000 leaves the format as it was";
    EXPECT_EQ(formatBefore, m_db.FindFormatId("Integer"));
}

} // namespace
