// New alert and entry/exit system definitions through their wizards, with their rules written in
// the rule formula dialog.

#include "DefinitionDialogFixture.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/AlertEdit.h"
#include "definitions/EntryExitSystemEdit.h"
#include "definitions/FunctionDefEdit.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/definitions/formula/FormulaDialog.h"
#include "dialogs/definitions/rules/FunctionDefMessagePage.h"
#include "dialogs/definitions/rules/FunctionDefRulesPage.h"
#include "dialogs/definitions/rules/FunctionDefSystemPage.h"
#include "dialogs/definitions/rules/RulesSelectionPage.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/definitions/sheets/AlertSheet.h"
#include "dialogs/definitions/sheets/EntryExitSystemSheet.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

class RuleSheetsTest : public DefinitionDialogTest {
protected:
    // Works only while the name page is the active one, so it has to come before the first
    // PressNext. A failed ASSERT returns from this helper alone: the calling test runs on and
    // fails at its next step.
    void Name(dialogs::PropertySheet& sheet, const char* name)
    {
        auto* page = dynamic_cast<CFunctionDefNewNamePage*>(sheet.ActivePage());
        ASSERT_NE(page, nullptr);
        page->DisplayNameEdit()->setText(name);
    }
};

// A rule dialog step that writes Add (1, 0) into the rule and closes.
int WriteRule(QDialog& dialog, CFunctionDefEdit*& rule)
{
    // The cast to a reference throws std::bad_cast when another kind of dialog has opened, so a
    // wrong dialog cannot pass for a rule being written.
    auto& rules = dynamic_cast<CFormulaDialog&>(dialog);
    (void)rules;
    // A null rule means that the rule set had no current rule when the dialog opened; the step
    // then gives up before it touches the pointer.
    if (!rule)
        return QDialog::Rejected;
    // The order matters: the function is set first, and each SelectNextNode moves on to the
    // argument that the following SetCurrentNumber fills, 1 and then 0.
    rule->SetCurrentFunction(2);
    rule->SelectNextNode();
    rule->SetCurrentNumber(1);
    rule->SelectNextNode();
    rule->SetCurrentNumber(0);
    // Close can refuse, and the step then reports Rejected, as for a cancelled dialog.
    return rules.Close() ? QDialog::Accepted : QDialog::Rejected;
}

// Walks one sheet from the name page to Finish and goes on using it afterwards. The steps build on
// each other: the rule added in the middle is what lets Next pass, and it is the one removed at
// the end.
TEST_F(RuleSheetsTest, NewEntryExitSystemThroughItsWizard)
{
    auto sheet = CreateDefinitionSheet(kFunctionDefSystem, nullptr, 0, 0, false, false, m_context);
    ASSERT_NE(sheet, nullptr);
    auto& system = dynamic_cast<CEntryExitSystemSheet&>(*sheet);
    Name(system, "Crossing");
    ASSERT_TRUE(system.PressNext());
    ASSERT_EQ(system.ActivePage(), system.SystemPage());
    auto* edit = static_cast<CEntryExitSystemEdit*>(system.Edit());

    // Without rules Next is refused.
    EXPECT_FALSE(system.PressNext());
    EXPECT_EQ(m_dialogs.Titles().back(), "Entry/Exit System Error");

    // A rule left empty is not kept.
    QueueDialog([](QDialog& dialog) { return dynamic_cast<CFormulaDialog&>(dialog).Close() ? 1 : 0; });
    // The dialog step has to be queued before this call, because the rule dialog runs inside it.
    system.SystemPage()->RulesPage(0)->OnAddRule();
    EXPECT_TRUE(edit->GetRuleSet(0).GetRules().empty());

    // Lives outside the step because WriteRule takes the pointer by reference. It is filled while
    // the dialog is open, when the rule being added is the set's current one.
    CFunctionDefEdit* rule = nullptr;
    QueueDialog([&](QDialog& dialog) {
        rule = edit->GetRuleSet(0).GetCurrentRule();
        return WriteRule(dialog, rule);
    });
    system.SystemPage()->RulesPage(0)->OnAddRule();
    // One rule, not two: the empty one from the round before left nothing behind.
    ASSERT_EQ(edit->GetRuleSet(0).GetRules().size(), 1u);
    // The first rule switches "never." to "when all of these rules are true.".
    EXPECT_EQ(edit->GetRuleSet(0).GetCombinationMode(), kRuleCombinationAll);
    EXPECT_EQ(system.SystemPage()->RulesPage(0)->Combination()->currentText().toStdString(),
              "when all of these rules are true.");

    // An entry without an exit asks; Yes goes on.
    m_dialogs.QueueAnswer(Answer::Yes);
    ASSERT_TRUE(system.PressNext());
    EXPECT_EQ(m_dialogs.Titles().back(), "Entry/Exit System Warning");
    // An answer serves one question. The Yes queued for Next is used up, so Finish needs its own.
    m_dialogs.QueueAnswer(Answer::Yes); // still the unexited entry at Finish
    ASSERT_TRUE(system.PressFinish());
    ASSERT_NE(system.GetDefinitionId(), 0);
    EXPECT_EQ(Value("SELECT [Type] FROM [Function Defs] WHERE [Function Def ID] = ?", {system.GetDefinitionId()}),
              kFunctionDefSystem);
    // Four definitions name the system as their primary one, although a rule was added to just one
    // rule set.
    EXPECT_EQ(
        Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Primary Function Def ID] = ?", {system.GetDefinitionId()}),
        4);

    // Removing the last rule goes back to "never.".
    m_dialogs.QueueAnswer(Answer::Yes);
    // The definition is already stored here; the check that follows reads the edit in memory, not
    // the database. The queued Yes is for the question about the removal.
    system.SystemPage()->RulesPage(0)->OnRemoveRule();
    EXPECT_EQ(edit->GetRuleSet(0).GetCombinationMode(), kRuleCombinationNever);
}

// The same path for an alert, which has a single rule set (GetRuleSet takes no index) and a
// message page after the rules. Next is refused once on the rules page and twice on the message
// page before the alert can be finished.
TEST_F(RuleSheetsTest, NewAlertThroughItsWizard)
{
    auto sheet = CreateDefinitionSheet(kFunctionDefAlert, nullptr, 0, 0, false, false, m_context);
    ASSERT_NE(sheet, nullptr);
    auto& alert = dynamic_cast<CAlertSheet&>(*sheet);
    Name(alert, "Crossed");
    ASSERT_TRUE(alert.PressNext());
    auto* edit = static_cast<CAlertEdit*>(alert.Edit());
    EXPECT_FALSE(alert.PressNext());
    EXPECT_EQ(m_dialogs.Boxes().back().text,
              "This alert requires at least one rule to indicate when it should be triggered.");
    CFunctionDefEdit* rule = nullptr;
    QueueDialog([&](QDialog& dialog) {
        rule = edit->GetRuleSet().GetCurrentRule();
        return WriteRule(dialog, rule);
    });
    alert.RulesPage()->Rules()->OnAddRule();
    ASSERT_TRUE(alert.PressNext());
    ASSERT_EQ(alert.ActivePage(), alert.MessagePage());

    // An empty message is refused; a reference to no input asks.
    EXPECT_FALSE(alert.PressNext());
    EXPECT_EQ(m_dialogs.Boxes().back().text, "Alerts require some message text to be defined.");
    alert.MessagePage()->MessageEdit()->setPlainText("Crossed at [Price of input: Close]");
    // No declines to go on with the unknown reference, so the page stays and its text can be
    // replaced.
    m_dialogs.QueueAnswer(Answer::No);
    EXPECT_FALSE(alert.PressNext());
    EXPECT_EQ(m_dialogs.Titles().back(), "Incorrect Alert Input References");
    alert.MessagePage()->MessageEdit()->setPlainText("Crossed");
    ASSERT_TRUE(alert.PressNext());
    ASSERT_TRUE(alert.PressFinish());
    ASSERT_NE(alert.GetDefinitionId(), 0);
    EXPECT_EQ(Value("SELECT [Type] FROM [Function Defs] WHERE [Function Def ID] = ?", {alert.GetDefinitionId()}),
              kFunctionDefAlert);
    // The message text is looked up in the Notes column; a count of 1 also rules out a second
    // stored copy.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Defs] WHERE [Notes] = 'Crossed' AND [Type] = 2"), 1);
}

} // namespace
