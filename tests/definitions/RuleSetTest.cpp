// Rule sets, alerts and entry/exit systems: their parts, the generated formulas and saving.

#include "DefinitionTestFixture.h"

#include "definitions/AlertEdit.h"
#include "definitions/EntryExitSystemEdit.h"
#include "engine/formula/FunctionDefinition.h"

using namespace definitions_test;

namespace {

// Builds alerts and entry/exit systems from rules, saves them and checks the formula text, the
// rows written and the values the engine computes. Each rule is stored as a definition of its own,
// the rule set's formula combines calls to its rules, and the alert or system calls its rule sets
// in turn. AlertWithTwoRules supplies the usual starting point, with the combination mode as its
// one variable. Saving comes before the checks on generated names and ids, since those belong to
// the stored parts.
class RuleSetTest : public DefinitionTest {
protected:
    // An alert on one input Price whose rule set holds rules Identity (Price) and Add (Price, n).
    std::unique_ptr<CAlertEdit> AlertWithTwoRules(short mode)
    {
        auto alert = std::make_unique<CAlertEdit>(0, 0, &m_db);
        alert->SetNameInSelection("Price Alert");
        alert->GetInputs().push_back(std::make_unique<CFunctionDefInputEdit>("Price", 1));
        // Both rules refer to this one input object, which the alert owns; the plain pointer only
        // lends it to them.
        CFunctionDefInputEdit* price = alert->GetInputs()[0].get();
        CRuleSetEdit& set = alert->GetRuleSet();
        set.SetCombinationMode(mode);
        CFunctionDefEdit& first = set.AddRule();
        first.SetCurrentFunction(kIdentity);
        // Choosing a function opens its argument slots and this step moves to the first, so the
        // order is function, next node, value. Add needs a second step for its number and becomes
        // Add (Price,2).
        first.SelectNextNode();
        first.SetCurrentInput(price);
        CFunctionDefEdit& second = set.AddRule();
        second.SetCurrentFunction(kAdd);
        second.SelectNextNode();
        second.SetCurrentInput(price);
        second.SelectNextNode();
        second.SetCurrentNumber(2);
        return alert;
    }
};

TEST_F(RuleSetTest, NewAlertAndSystemStartEmpty)
{
    CAlertEdit alert(0, 0, &m_db);
    EXPECT_EQ(alert.GetRuleSet().GetCombinationMode(), kRuleCombinationAll);
    EXPECT_TRUE(alert.GetRuleSet().GetRules().empty());
    EXPECT_TRUE(alert.IsAlert());
    // An alert without rules already counts as complete, whereas a system without any rule does
    // not.
    EXPECT_TRUE(alert.IsComplete());

    CEntryExitSystemEdit system(0, 0, &m_db);
    for (int order = 0; order < kSystemRuleSetCount; ++order)
        EXPECT_EQ(system.GetRuleSet(order).GetCombinationMode(), kRuleCombinationNever);
    EXPECT_FALSE(system.IsComplete()) << "no rule set has a rule";
    system.SetNameInSelection("Never");
    system.Save();
    ASSERT_GE(system.GetID(), kFirstUserFunctionDefId);
    CFunctionDefEdit stored(system.GetID(), 0, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(stored.GetFormulaText(), "Identity (0)") << "a bare number is stored as a call";
    // One row for each of the system's rule sets, written even though none of them has a rule.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Primary Function Def ID] = " +
                    std::to_string(system.GetID())),
              4);
}

TEST_F(RuleSetTest, UnexitedEntryNeedsAnExitOrTheOtherEntry)
{
    CEntryExitSystemEdit system(0, 0, &m_db);
    system.GetRuleSet(kSystemEnterLong).AddRule();
    EXPECT_TRUE(system.HasEntryRules());
    EXPECT_TRUE(system.HasUnexitedEntry());
    // An opposite entry also ends the open position, so two entries without an exit rule leave
    // nothing unexited.
    system.GetRuleSet(kSystemEnterShort).AddRule();
    EXPECT_FALSE(system.HasUnexitedEntry());
}

TEST_F(RuleSetTest, NegatedModeSavesAConditionalOverTheRules)
{
    auto alert = AlertWithTwoRules(kRuleCombinationNone);
    alert->GetRuleSet().SetNotes("Price crossed");
    alert->Save();
    ASSERT_GE(alert->GetID(), kFirstUserFunctionDefId);
    const CRuleSetEdit& set = alert->GetRuleSet();
    // Kept as text now because the second save below replaces the rule set's id, and the old one
    // is needed to look for leftovers.
    const std::string setId = std::to_string(set.GetID());
    const std::string r0 = set.GetRules()[0]->GetNameInFormula();
    const std::string r1 = set.GetRules()[1]->GetNameInFormula();
    EXPECT_EQ(r0, "~R0");
    // The negation swaps the results: with rules 1 and 0, Or gives 1 and the set gives 0; with 0
    // and 0 the set gives 1.
    EXPECT_EQ(set.GetFormulaText(), "IfThenElse (Or (~R0 (Price),~R1 (Price)),0,1)");
    EXPECT_EQ(alert->GetFormulaText(), "IfThenElse (~RS0 (Price),1,0)");
    EXPECT_EQ(set.GetDescription(), "-1");

    // Read back: the same parts, the message and the rules' formulas on the alert's input.
    CAlertEdit back(alert->GetID(), 0, &m_db);
    EXPECT_EQ(back.GetRuleSet().GetCombinationMode(), kRuleCombinationNone);
    // The alert's message is the text that was set as the rule set's notes.
    EXPECT_EQ(back.GetAlertMessage(), "Price crossed");
    ASSERT_EQ(back.GetRuleSet().GetRules().size(), 2u);
    EXPECT_EQ(back.GetRuleSet().GetRules()[1]->GetFormulaText(), "Add (Price,2)");
    EXPECT_EQ(back.GetInputs()[0]->GetUseCount(), 2) << "one use per rule";
    EXPECT_TRUE(back.IsComplete());

    // Saving again rewrites the parts under new ids and leaves no old rows behind.
    back.Save();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Function Def ID] = " + setId), 0);
    // Exactly two rows: the rules were written for the new rule set and not added to an earlier
    // pair.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Primary Function Def ID] = " +
                    std::to_string(back.GetRuleSet().GetID())),
              2);
}

TEST_F(RuleSetTest, ModesCombineRulesAsTheyName)
{
    struct Case {
        short mode;
        const char* formula;
    };
    // All and Any map straight to And and Or. AnyNot reverses And: with rules 1 and 0, And gives 0
    // and the set gives 1. Never ignores the rules and yields a bare 0.
    for (const Case& c : {Case{kRuleCombinationAll, "And (~R0 (Price),~R1 (Price))"},
                          Case{kRuleCombinationAny, "Or (~R0 (Price),~R1 (Price))"},
                          Case{kRuleCombinationAnyNot, "IfThenElse (And (~R0 (Price),~R1 (Price)),0,1)"},
                          Case{kRuleCombinationNever, "0"}}) {
        auto alert = AlertWithTwoRules(c.mode);
        alert->Save();
        EXPECT_EQ(alert->GetRuleSet().GetFormulaText(), c.formula);
    }
}

// What the formula engine makes of a stored definition on one input value.
double EvaluateStored(CMDBDatabase& database, std::int32_t id, double input)
{
    CFunctionDefinition definition;
    // Lags are computed only if loading succeeded, and the state is cleared before the single
    // evaluation, so the result does not depend on earlier bars.
    EXPECT_TRUE(definition.Load(&database, id) && definition.ComputeLags(CNumericVector(2))) << id;
    definition.ClearState();
    return definition.Evaluate(&input, 1);
}

TEST_F(RuleSetTest, ARuleSetThatNeverFiresIsStoredAsANumberTheEngineEvaluates)
{
    // An alert whose rules are combined "never." does not fire: 0, not missing.
    auto alert = AlertWithTwoRules(kRuleCombinationNever);
    alert->Save();
    ASSERT_GE(alert->GetID(), kFirstUserFunctionDefId);
    // With an input of 5 the rules themselves would give 5 and 7, so the 0 comes from the mode and
    // not from the rules.
    EXPECT_EQ(EvaluateStored(m_db, alert->GetRuleSet().GetID(), 5.0), 0.0);
    EXPECT_EQ(EvaluateStored(m_db, alert->GetID(), 5.0), 0.0);
    CFunctionDefEdit stored(alert->GetRuleSet().GetID(), 0, true, nullptr, nullptr, &m_db);
    // The edit's own formula for this mode is a bare 0; the stored form wraps it in a call, which
    // is what the engine loads.
    EXPECT_EQ(stored.GetFormulaText(), "Identity (0)");

    // A system whose four rule sets never signal holds its position: 0.
    CEntryExitSystemEdit system(0, 0, &m_db);
    system.SetNameInSelection("Idle");
    system.Save();
    ASSERT_GE(system.GetID(), kFirstUserFunctionDefId);
    EXPECT_EQ(EvaluateStored(m_db, system.GetID(), 5.0), 0.0);
}

TEST_F(RuleSetTest, DeletingTheCurrentRuleMovesBackFromTheEnd)
{
    CAlertEdit alert(0, 0, &m_db);
    CRuleSetEdit& set = alert.GetRuleSet();
    for (int i = 0; i < 3; ++i)
        set.AddRule();
    // Adding a rule makes it the current one, so the index is 2 after three additions.
    ASSERT_EQ(set.GetCurrentRuleIndex(), 2);
    set.DeleteCurrentRule();
    EXPECT_EQ(set.GetCurrentRuleIndex(), 1);
    EXPECT_EQ(set.GetRules().size(), 2u);
    set.SetCurrentRuleIndex(0);
    set.DeleteCurrentRule();
    set.DeleteCurrentRule();
    // The index also rests at 0 when no rule is left, so 0 does not prove that a current rule
    // exists.
    EXPECT_EQ(set.GetCurrentRuleIndex(), 0);
    EXPECT_TRUE(set.GetRules().empty());
    EXPECT_TRUE(set.IsModified());
}

TEST_F(RuleSetTest, MovingAnInputRenumbersTheMessage)
{
    CAlertEdit alert(0, 0, &m_db);
    for (const char* name : {"A", "B", "C"})
        alert.GetInputs().push_back(std::make_unique<CFunctionDefInputEdit>(name, 0));
    // The inputs were created with number 0 and get the numbers 1 to 3 here, in list order.
    for (int i = 0; i < 3; ++i)
        alert.GetInputs()[i]->SetNumber(static_cast<short>(i + 1));
    alert.GetRuleSet().SetNotes("x [2:0] y [2:1] [1:2] [x] [:1] [3:9]");
    EXPECT_TRUE(alert.MoveInput(0, false));
    // The part after the colon is a zero-based input index. A and B trade places, so 0 and 1 are
    // swapped while 2 stays. [x] and [:1] lack one of the numbers and are left as they are, and
    // [3:9], which matches no input, comes out as [3:1].
    EXPECT_EQ(alert.GetAlertMessage(), "x [2:1] y [2:0] [1:2] [x] [:1] [3:1]");
    // The last input has no place further down, so the move is refused.
    EXPECT_FALSE(alert.MoveInput(2, false));
}

TEST_F(RuleSetTest, ClickInTheRulesDisplaySelectsThatRule)
{
    auto alert = AlertWithTwoRules(kRuleCombinationAll);
    CRuleSetEdit& set = alert->GetRuleSet();
    RecordingDisplay display;
    // Positions passed to SelectRuleAtPosition are offsets into the rendered text, so rendering
    // has to come first.
    set.RenderRules(display);
    EXPECT_EQ(display.m_text, "1. Identity ( Price ) \n2. Add ( Price , 2 ) ");
    // The rule added last is the current one: its number is shown in bold and the selection covers
    // its formula without the number.
    EXPECT_EQ(display.EffectsOf("2. "), definitions::kFormulaTextBold);
    EXPECT_EQ(display.m_text.substr(display.m_selStart, display.m_selEnd - display.m_selStart), "Add ( Price , 2 ) ");
    EXPECT_EQ(set.SelectRuleAtPosition(static_cast<int>(display.m_text.find("Add"))), 1);
    // Offset 3 is the "I" of Identity, just after "1. ".
    EXPECT_EQ(set.SelectRuleAtPosition(3), 0);
    // A position beyond the text gives -1 and leaves the current rule alone, which is why the
    // index is still 0 afterwards.
    EXPECT_EQ(set.SelectRuleAtPosition(1000), -1);
    EXPECT_EQ(set.GetCurrentRuleIndex(), 0);
}

} // namespace
