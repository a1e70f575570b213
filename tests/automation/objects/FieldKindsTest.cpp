/*
 * Exercises the specialised field objects: calculation, alert, entry/exit system, committee,
 * optimal signal and signal analysis. Most tests build an object from its class id, bind it to the
 * test series as a new field of one kind, then set properties through the client calls. Results
 * are read back through the getters or straight from the edit model behind Edit(), which both
 * routes share. Where a change level is checked, the test first sets it to kChangeNone, so that
 * what is seen afterwards comes from the one call under test. The HRESULT is part of what is
 * checked, since a refusal and an accepted but adjusted value look different to a client.
 */
#include "FieldFixture.h"

#include "automation/objects/fields/AutoVQFieldCalculation.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldInputs.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"
#include "automation/objects/fields/AutoVQFieldSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldSystems.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "foundation/numeric/MissingValue.h"

namespace automationtest {
namespace {

using namespace automation;

class FieldKindsTest : public FieldTest {
protected:
    // Gives back the owner of the definition object. Several callers write Function(id).get(), so
    // there the temporary owner lives just to the end of that statement, long enough for the
    // put_Function call it is passed to.
    std::shared_ptr<CAutoVQFunction> Function(long id)
    {
        auto function = std::make_shared<CAutoVQFunction>(m_host);
        EXPECT_EQ(function->put_ID(id), S_OK);
        return function;
    }
    // The cast ties the class id to the C++ class the factory makes for it. Field id 0 together
    // with a series and a kind asks for a new, unsaved field, so the object returned holds an
    // edit. The checks are EXPECTs because gtest's ASSERT macros need a function returning void.
    template <typename Kind> std::shared_ptr<Kind> NewKind(AutoClassId classId, long kind)
    {
        auto field = std::dynamic_pointer_cast<Kind>(MakeFieldObject(m_host, classId));
        EXPECT_NE(field, nullptr);
        EXPECT_EQ(field->Initialize(0, m_series, 0, kind), S_OK);
        return field;
    }
};

TEST_F(FieldKindsTest, EachKindTakesTheDefinitionTypesItsOutputCarries)
{
    const long entryExit = AddUserDefinition("Breakout", "Breakout", 1);
    const long alert = AddUserDefinition("New High", "NewHigh", CAutoVQFunction::kStoredAlert);
    // Equal ids would make the table contradict itself, since the two definitions have opposite
    // results for the alert and system kinds.
    ASSERT_NE(alert, entryExit);
    struct Case {
        AutoClassId classId;
        long kind;
        long definition;
        HRESULT result;
    };
    // The built-in kAdd is taken by all three kinds, while a user definition goes only to the kind
    // that matches its output: the alert one to the alert field, the entry/exit one to the system
    // field. A mismatch is answered with E_NOTIMPL, not E_INVALIDARG.
    const Case cases[] = {
        {AutoClassId::kCalculationField, CAutoVQField::kKindCalculation, kAdd, S_OK},
        {AutoClassId::kCalculationField, CAutoVQField::kKindCalculation, entryExit, E_NOTIMPL},
        {AutoClassId::kCalculationField, CAutoVQField::kKindCalculation, alert, E_NOTIMPL},
        {AutoClassId::kAlertField, CAutoVQField::kKindAlert, alert, S_OK},
        {AutoClassId::kAlertField, CAutoVQField::kKindAlert, kAdd, S_OK},
        {AutoClassId::kAlertField, CAutoVQField::kKindAlert, entryExit, E_NOTIMPL},
        {AutoClassId::kEntryExitSystemField, CAutoVQField::kKindEntryExit, entryExit, S_OK},
        {AutoClassId::kEntryExitSystemField, CAutoVQField::kKindEntryExit, kAdd, S_OK},
        {AutoClassId::kEntryExitSystemField, CAutoVQField::kKindEntryExit, alert, E_NOTIMPL},
    };
    for (const Case& c : cases) {
        // A new object for each row, so a definition accepted in an earlier row cannot hide a
        // refusal in this one.
        auto field = MakeFieldObject(m_host, c.classId);
        ASSERT_EQ(field->Initialize(0, m_series, 0, c.kind), S_OK);
        const auto function = Function(c.definition);
        // E_FAIL is a result no row expects, so an object that matches neither cast below fails
        // its row instead of passing unnoticed.
        HRESULT result = E_FAIL;
        std::shared_ptr<CAutoVQFunction> now;
        if (auto calculation = std::dynamic_pointer_cast<CAutoVQCalculationField>(field)) {
            EXPECT_EQ(calculation->get_Function(now), E_NOTIMPL) << "no definition yet";
            result = calculation->put_Function(function.get());
            calculation->get_Function(now);
        } else if (auto system = std::dynamic_pointer_cast<CAutoVQEntryExitSystemField>(field)) {
            result = system->put_Function(function.get());
            system->get_Function(now);
        }
        EXPECT_EQ(result, c.result) << static_cast<int>(c.classId) << " takes " << c.definition;
        // After a refusal the content of now is left unchecked; just an accepted definition has to
        // be readable again, under the same id.
        if (c.result == S_OK) {
            ASSERT_NE(now, nullptr);
            EXPECT_EQ(now->BoundId(), c.definition);
        }
    }
}

TEST_F(FieldKindsTest, InputCollectionIsKeptAndFollowsANewDefinition)
{
    const long single = AddUserDefinition("Single", "Single");
    auto field = NewKind<CAutoVQCalculationField>(AutoClassId::kCalculationField, CAutoVQField::kKindCalculation);
    ASSERT_EQ(field->put_Function(Function(kAdd).get()), S_OK);
    std::shared_ptr<CAutoVQCalculationFieldInputCollection> inputs;
    ASSERT_EQ(field->get_Inputs(inputs), S_OK);
    std::shared_ptr<CAutoVQCalculationFieldInputCollection> again;
    ASSERT_EQ(field->get_Inputs(again), S_OK);
    // Compares the pointers, not the contents: a client may keep the collection and ask it again
    // later, as the end of this test does.
    EXPECT_EQ(inputs, again) << "one collection for the object's life";
    long count = 0;
    inputs->get_Count(count);
    EXPECT_EQ(count, 2);

    // A constant input: no field behind it; a whole number on a plain input, and the refusals.
    const auto second = inputs->Items()[1];
    std::shared_ptr<CAutoVQField> source;
    EXPECT_EQ(second->put_Value(3.5), S_OK);
    // Having no source field is a normal answer for a constant input: success with a null pointer,
    // which a caller has to test for.
    EXPECT_EQ(second->get_Field(source), S_OK);
    EXPECT_EQ(source, nullptr);
    // The refused missing value must leave the earlier 3.5 in place, which the next read confirms.
    EXPECT_EQ(second->put_Value(foundation::kMissingValue), E_INVALIDARG);
    double value = 0.0;
    second->get_Value(value);
    EXPECT_EQ(value, 3.5);
    EXPECT_EQ(second->put_Field(nullptr), E_INVALIDARG);
    CAutoVQField unsaved(m_host);
    EXPECT_EQ(second->put_Field(&unsaved), E_INVALIDARG) << "a field never saved has no id";

    CAutoVQField close(m_host, AutoClassId::kRawDataField);
    close.Initialize(m_close, 0, 0, 0);
    // The first input now takes a stored field as its source. What get_Field returns is compared
    // by bound id and class id, so the test does not ask for the same object back.
    ASSERT_EQ(inputs->Items()[0]->put_Field(&close), S_OK);
    ASSERT_EQ(inputs->Items()[0]->get_Field(source), S_OK);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->BoundId(), m_close);
    EXPECT_EQ(source->ClassId(), AutoClassId::kRawDataField);

    // A definition without inputs: the same collection, refreshed, and the old second view is gone.
    ASSERT_EQ(field->put_Function(Function(single).get()), S_OK);
    inputs->get_Count(count);
    EXPECT_EQ(count, 0);
    // The view outlives the input it stood for, and reports that with an error instead of an old
    // value.
    EXPECT_EQ(second->get_Value(value), E_OBJECT_REQUIRED);
}

TEST_F(FieldKindsTest, OptimisationSettingsFollowTheEditRules)
{
    auto system =
        NewKind<CAutoVQEntryExitSystemField>(AutoClassId::kEntryExitSystemField, CAutoVQField::kKindEntryExit);
    ASSERT_EQ(system->put_Function(Function(kAdd).get()), S_OK);
    short percent = 0;
    // Starts from a known 0, so the testing share of 80 is set without a cross-validation share
    // beside it. The 30 asked for next is then cut to 19, because 80 + 19 = 99 and the two shares
    // stay below 100. The call still returns S_OK, so a client learns of the cut just by reading
    // the value back.
    ASSERT_EQ(system->put_CrossValidationPercent(0), S_OK);
    ASSERT_EQ(system->put_TestingPercent(80), S_OK);
    ASSERT_EQ(system->put_CrossValidationPercent(30), S_OK);
    system->get_CrossValidationPercent(percent);
    EXPECT_EQ(percent, 19);
    // Below the range the value is raised to 0, again with S_OK.
    ASSERT_EQ(system->put_CrossValidationPercent(-5), S_OK);
    system->get_CrossValidationPercent(percent);
    EXPECT_EQ(percent, 0);

    // The order shares its word with other flags. Of 0x53 just the low part 3 is kept and 0x50 is
    // dropped, so 0x120 becomes 0x123; writing the argument unmasked would have changed
    // neighbouring bits.
    system->Edit()->m_optimizationFlags = 0x120;
    ASSERT_EQ(system->put_TestSetOrder(0x53), S_OK);
    long order = 0;
    system->get_TestSetOrder(order);
    EXPECT_EQ(order, 3);
    EXPECT_EQ(system->Edit()->m_optimizationFlags, 0x123) << "the other bits of the word stay";

    EXPECT_EQ(system->SetOptimizationEndFromStart(-1, 3), E_NOTIMPL);
    EXPECT_EQ(system->SetOptimizationStartFromEnd(2, 0), E_NOTIMPL);
    // Bars are counted from 0, so the last is kBars - 1. A date beyond it is accepted and pulled
    // back to that bar, not refused.
    ASSERT_EQ(system->put_OptimizationEndDate(Day(kBars + 40).Value()), S_OK);
    double end = 0.0;
    system->get_OptimizationEndDate(end);
    EXPECT_EQ(end, Day(kBars - 1).Value()) << "never after the last bar";

    // Reads the present setting and flips it, so the test does not depend on the default. Below,
    // now starts as the old value, and a getter that wrote nothing would be noticed.
    bool on = true;
    ASSERT_EQ(system->get_GeneticOptimization(on), S_OK);
    ASSERT_EQ(system->put_GeneticOptimization(!on), S_OK);
    bool now = on;
    system->get_GeneticOptimization(now);
    EXPECT_EQ(now, !on);

    // The plain class answers the kind's slots without touching the field.
    CAutoVQOptimizableField plain(m_host);
    plain.Initialize(987654, 0, 0, 0);
    // With no database access, an attempt to look the field up could not give the expected
    // E_NOTIMPL by way of stored data. The checks up to the restoring line are EXPECTs, which go
    // on after a failure, so the pointer is put back either way.
    m_host.m_access = nullptr;
    EXPECT_EQ(plain.get_GeneticOptimization(on), E_NOTIMPL);
    EXPECT_EQ(plain.put_GeneticOptimization(true), E_NOTIMPL);
    EXPECT_EQ(plain.Optimize(), E_NOTIMPL);
    m_host.m_access = &m_access;
}

TEST_F(FieldKindsTest, CommitteeAddsStoredFieldsAsMembers)
{
    auto committee = NewKind<CAutoVQCommitteeField>(AutoClassId::kCommitteeField, CAutoVQField::kKindCommittee);
    CAutoVQField close(m_host, AutoClassId::kRawDataField);
    close.Initialize(m_close, 0, 0, 0);
    std::shared_ptr<CAutoVQCalculationFieldInput> member;
    // Adding a member returns the view for it, through which the source and the votes are then
    // reached. The view has the committee's own class id, not that of a plain calculation input.
    ASSERT_EQ(committee->AddInput(&close, member), S_OK);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->ClassId(), AutoClassId::kCommitteeFieldInput);
    std::shared_ptr<CAutoVQField> source;
    ASSERT_EQ(member->get_Field(source), S_OK);
    EXPECT_EQ(source->BoundId(), m_close);
    ASSERT_EQ(member->put_Votes(3), S_OK);
    short votes = 0;
    member->get_Votes(votes);
    EXPECT_EQ(votes, 3);
    CAutoVQField unsaved(m_host);
    EXPECT_EQ(committee->AddInput(&unsaved, member), E_INVALIDARG);
    // A failed add also clears the out pointer, which still held the first member. The count of 1
    // below shows that nothing was added.
    EXPECT_EQ(member, nullptr);
    std::shared_ptr<CAutoVQCalculationFieldInputCollection> members;
    ASSERT_EQ(committee->get_Inputs(members), S_OK);
    long count = 0;
    members->get_Count(count);
    EXPECT_EQ(count, 1);
    // The same collection is asked for index 0 twice: it still lists the view after the delete,
    // while the edit's own inputs are already empty. The view itself has to know it is detached,
    // hence E_FAIL the second time.
    ASSERT_EQ(members->Items()[0]->Delete(), S_OK);
    EXPECT_EQ(members->Items()[0]->Delete(), E_FAIL) << "a deleted member is detached";
    EXPECT_TRUE(committee->Edit()->GetInputs().empty());
}

TEST_F(FieldKindsTest, OptimalSignalSettingsAndTheirDescription)
{
    auto signal =
        NewKind<CAutoVQOptimalSignalField>(AutoClassId::kOptimalSignalField, CAutoVQField::kKindOptimalSignal);
    // Pairs of type given and type answered. 0, 1, 3 and 4 are kept, while 7 is accepted with S_OK
    // but becomes 0. It follows a 3, so the 0 cannot be a value left from before.
    const std::pair<long, long> types[] = {{3, 3}, {7, 0}, {4, 4}, {1, 1}, {0, 0}};
    for (const auto& [given, answered] : types) {
        ASSERT_EQ(signal->put_SignalType(given), S_OK);
        long type = -1;
        signal->get_SignalType(type);
        EXPECT_EQ(type, answered) << given;
    }
    signal->Edit()->m_changeLevel = kChangeNone;
    ASSERT_EQ(signal->put_LookAheadBars(20), S_OK);
    // The description is rewritten by the setter itself, without a save, and its last word follows
    // the number: 20 samples, but 1 sample.
    const std::string& description = signal->Edit()->GetCurrentOutput()->m_description;
    EXPECT_TRUE(description.ends_with("looking ahead 20 samples.")) << description;
    EXPECT_EQ(signal->Edit()->m_changeLevel, kChangeReprocess);
    ASSERT_EQ(signal->put_LookAheadBars(1), S_OK);
    EXPECT_TRUE(signal->Edit()->GetCurrentOutput()->m_description.ends_with("looking ahead 1 sample."));
    // Starts as false because the expected default is true; the check would otherwise pass without
    // the getter writing anything.
    bool percent = false;
    signal->get_ProfitTargetsInPercent(percent);
    EXPECT_TRUE(percent);
    ASSERT_EQ(signal->put_ProfitTargetsInPercent(false), S_OK);
    signal->get_ProfitTargetsInPercent(percent);
    EXPECT_FALSE(percent);
    // Here the missing value is a legal setting that is stored and read back, unlike the constant
    // input above, which refuses it.
    ASSERT_EQ(signal->put_MaximumDrawdown(foundation::kMissingValue), S_OK);
    double drawdown = 0.0;
    signal->get_MaximumDrawdown(drawdown);
    EXPECT_EQ(drawdown, foundation::kMissingValue) << "no drawdown limit";
    EXPECT_EQ(signal->put_TradingStyle(nullptr), S_OK) << "an object without a style id changes nothing";
}

TEST_F(FieldKindsTest, SignalAnalysisTakesSignalsStylesAndStatisticOutputs)
{
    auto analysis =
        NewKind<CAutoVQSignalAnalysisField>(AutoClassId::kSignalAnalysisField, CAutoVQField::kKindSignalAnalysis);
    // A reference into the object's edit, used to look at change level and outputs without going
    // through the client calls. It stays good while analysis holds that edit.
    CFieldEdit& edit = *analysis->Edit();

    ASSERT_EQ(analysis->put_EndDate(Day(10).Value()), S_OK);
    edit.m_changeLevel = kChangeNone;
    ASSERT_EQ(analysis->put_EndDate(Day(10).Value()), S_OK);
    EXPECT_EQ(edit.m_changeLevel, kChangeNone) << "the same date changes nothing";
    ASSERT_EQ(analysis->put_EndDate(Day(12).Value()), S_OK);
    EXPECT_GE(edit.m_changeLevel, kChangeReprocess);

    CAutoVQField close(m_host, AutoClassId::kRawDataField);
    close.Initialize(m_close, 0, 0, 0);
    EXPECT_EQ(analysis->put_Signal(&close), E_INVALIDARG) << "a value field is no signal";
    EXPECT_EQ(analysis->put_Signal(nullptr), E_INVALIDARG);
    CAutoVQField primary(m_host);
    // A pseudo field is made from its kind code alone, with no series or group. Its id is the
    // negated code, which is what get_Signal has to give back below.
    primary.Initialize(0, 0, 0, CAutoVQField::kKindPrimarySignal);
    ASSERT_EQ(analysis->put_Signal(&primary), S_OK);
    std::shared_ptr<CAutoVQField> signal;
    ASSERT_EQ(analysis->get_Signal(signal), S_OK);
    ASSERT_NE(signal, nullptr);
    EXPECT_EQ(signal->BoundId(), -CAutoVQField::kKindPrimarySignal);

    CAutoVQTradingStyle unstored(m_host);
    EXPECT_EQ(analysis->put_TradingStyle(nullptr), E_INVALIDARG);
    EXPECT_EQ(analysis->put_TradingStyle(&unstored), E_INVALIDARG) << "style id 0";

    std::shared_ptr<CAutoVQSignalAnalysisFieldOutput> output;
    ASSERT_EQ(analysis->AddStatisticOutput(3, 4, 0, true, output), S_OK);
    ASSERT_NE(output, nullptr);
    // The mask keeps bits 8 to 12 of the word. Bits 8, 10 and 12 must be set, giving 0x1500,
    // whatever the rest of the word holds.
    EXPECT_EQ(edit.GetCurrentOutput()->m_definitionProcessingFlags & 0x1F00U, 0x1500U);
    // An unknown trade group is not an error code: the call returns S_OK and clears the pointer,
    // which still held the output added before. A caller has to test the pointer, not just the
    // result.
    ASSERT_EQ(analysis->AddStatisticOutput(3, 9, 0, false, output), S_OK);
    EXPECT_EQ(output, nullptr) << "no such trade group";
    std::shared_ptr<CAutoVQSignalAnalysisFieldOutputCollection> outputs;
    ASSERT_EQ(analysis->get_Outputs(outputs), S_OK);
    long count = 0;
    outputs->get_Count(count);
    EXPECT_EQ(count, static_cast<long>(edit.GetOutputs().size()));

    edit.m_changeLevel = kChangeNone;
    ASSERT_EQ(analysis->put_UseOriginalDataTradingSettings(true), S_OK);
    // Keeps the level raised by the first call, so the level can be reset before the same value is
    // set again. The first call must ask for at least a reprocess, the repeat for nothing.
    const int once = edit.m_changeLevel;
    edit.m_changeLevel = kChangeNone;
    ASSERT_EQ(analysis->put_UseOriginalDataTradingSettings(true), S_OK);
    EXPECT_GE(once, kChangeReprocess);
    EXPECT_EQ(edit.m_changeLevel, kChangeNone) << "changed only once";
}

} // namespace
} // namespace automationtest
