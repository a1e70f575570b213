// "Copy another ...": the copy dialog of each kind and the copy itself from the name page.

#include "DefinitionDialogFixture.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "definitions/AlertEdit.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/FunctionDefEdit.h"
#include "definitions/RuleSetEdit.h"
#include "dialogs/definitions/quantiset/QuantisetSheet.h"
#include "dialogs/definitions/selection/FunctionDefCopyDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/AlertSheet.h"
#include "dialogs/definitions/sheets/FunctionDefNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefNewNamePage.h"
#include "dialogs/definitions/sheets/FunctionDefSheet.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

// Drives the copy dialog directly and through the copy button of the name page, against the
// fixture's fresh copy of the seed database. Each copying test first stores its source definition,
// then opens a sheet, queues a script for the chooser and clicks the button. The click runs that
// script through the context's runModal, so scripts and box answers have to be queued beforehand.
// What was copied is then read from the sheet's edit object, and the questions asked are read from
// m_dialogs.
class DefinitionCopyTest : public DefinitionDialogTest {
protected:
    // A function Add (a, b) with a description, in the group; answers its id.
    std::int32_t MakeFunction(const std::string& name, std::int32_t group, double a, double b,
                              const std::string& description)
    {
        CFunctionDefEdit edit(0, group, true, nullptr, nullptr, m_db);
        edit.SetNameInSelection(name);
        edit.SetNameInFormula(name);
        edit.SetDescription(description);
        // Function 2 is Add and leaves two arguments open. Each SelectNextNode moves on to the
        // next one, so the order of these calls decides where a number lands: a = 1 and b = 2 give
        // "Add (1,2)".
        edit.SetCurrentFunction(2);
        edit.SelectNextNode();
        edit.SetCurrentNumber(a);
        edit.SelectNextNode();
        edit.SetCurrentNumber(b);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(edit.Store());
        return edit.GetID();
    }
};

TEST_F(DefinitionCopyTest, TheDialogOffersTheElementsOfItsKind)
{
    struct Case {
        short kind;
        const char* caption;
        const char* box;
        const char* groups;
        const char* formula;
        bool message;
    };
    for (const Case& c : {
             Case{kFunctionDefFunction, "Copy Function", "Select a function to copy.", "Function Groups:", "Formula",
                  false},
             Case{kFunctionDefSystem, "Copy Entry/Exit System", "Select an entry/exit system to copy.",
                  "System Groups:", "Rule Sets", false},
             Case{kFunctionDefAlert, "Copy Alert Definition", "Select an alert definition to copy.",
                  "Alert Groups:", "Rules", true},
         }) {
        CFunctionDefCopyDialog dialog(c.kind, m_context);
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.caption);
        EXPECT_EQ(dialog.Box()->title().toStdString(), c.box);
        EXPECT_EQ(dialog.GroupsLabel()->text().toStdString(), c.groups);
        EXPECT_EQ(dialog.FormulaBox()->text().toStdString(), c.formula);
        EXPECT_TRUE(dialog.FormulaBox()->isChecked());
        EXPECT_TRUE(dialog.NotesBox()->isChecked());
        // The dialog is not shown here, so isVisible would be false for each kind. isVisibleTo
        // tells whether the box would appear together with the dialog.
        EXPECT_EQ(dialog.MessageBox()->isVisibleTo(&dialog), c.message) << c.caption;
        // The copy flags are checked after accept(), as a caller would read them once the dialog
        // has closed.
        dialog.accept();
        EXPECT_EQ(dialog.CopyMessage(), c.message) << "a message only for alerts";
    }
}

TEST_F(DefinitionCopyTest, TheNamePageCopiesFormulaAndTextAfterOneQuestion)
{
    const int group = definitions::DefinitionCatalog(*m_db).SaveGroup(0, kFunctionDefFunction, "Mine", "", false);
    const std::int32_t alpha = MakeFunction("Alpha", group, 1, 2, "first");
    const std::int32_t beta = MakeFunction("Beta", group, 3, 4, "second");

    // Opened on Beta, which is already stored with a formula and a text, so a copy has something
    // to replace and must ask.
    CFunctionDefSheet sheet(nullptr, beta, group, false, false, m_context);
    ASSERT_EQ(sheet.ActivePage(), sheet.NamePage());
    QPushButton* copy = sheet.NamePage()->CopyButton();
    EXPECT_FALSE(copy->isHidden());
    EXPECT_EQ(copy->text().toStdString(), "Copy another function...");

    std::vector<std::string> listed;
    // Runs inside copy->click() below. It captures by reference, which holds because listed and
    // alpha outlive that click.
    QueueDialog([&](QDialog& dialog) {
        // The cast to a reference throws when some other dialog opens, so a wrong dialog cannot
        // pass unnoticed.
        auto& chooser = dynamic_cast<CFunctionDefCopyDialog&>(dialog);
        chooser.Handler()->SelectDefinition(alpha);
        QTreeWidget* list = chooser.Handler()->DefinitionList();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            listed.push_back(list->topLevelItem(i)->text(0).toStdString());
        chooser.accept();
        return chooser.result();
    });
    m_dialogs.QueueAnswer(Answer::Yes);
    copy->click();
    // Finding Alpha shows that the list was filled; without it, the missing Beta could simply mean
    // an empty list.
    EXPECT_NE(std::find(listed.begin(), listed.end(), "Alpha"), listed.end());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), "Beta"), listed.end()) << "never the definition being edited";
    ASSERT_FALSE(m_dialogs.Boxes().empty());
    EXPECT_EQ(m_dialogs.Boxes().back().title, "Replace Existing Values?");
    EXPECT_EQ(m_dialogs.Boxes().back().text, "Replace existing formula and descriptive text?");
    // Beta was stored as Add (3,4) with the text "second", so these values can come from nowhere
    // but Alpha.
    EXPECT_EQ(sheet.Edit()->GetFormulaText(), "Add (1,2)");
    EXPECT_EQ(sheet.NamePage()->DescriptionEdit()->text().toStdString(), "first");
    EXPECT_TRUE(sheet.Edit()->IsModified());

    // Refused, nothing changes.
    sheet.Edit()->SetDescription("kept");
    QueueDialog([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<CFunctionDefCopyDialog&>(dialog);
        chooser.Handler()->SelectDefinition(alpha);
        // Both boxes start ticked, so one click takes the formula out of the copy and the question
        // then names the descriptive text alone.
        chooser.FormulaBox()->click(); // notes only
        chooser.accept();
        return chooser.result();
    });
    m_dialogs.QueueAnswer(Answer::No);
    copy->click();
    EXPECT_EQ(m_dialogs.Boxes().back().text, "Replace existing descriptive text?");
    // "kept" differs from Alpha's "first", so a copy made in spite of the No would show here.
    EXPECT_EQ(sheet.Edit()->GetDescription(), "kept");

    // Quantisets copy nothing.
    CQuantisetSheet quantiset(nullptr, 0, 0, false, false, m_context);
    auto* page = dynamic_cast<CFunctionDefNamePage*>(quantiset.ActivePage());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CopyButton()->isHidden());
}

TEST_F(DefinitionCopyTest, ANewAlertTakesRulesAndMessageOfAnotherWithoutAQuestion)
{
    const int group = definitions::DefinitionCatalog(*m_db).SaveGroup(0, kFunctionDefAlert, "Mine", "", false);
    std::int32_t source = 0;
    {
        // The source alert lives in its own block: it is stored and gone before the sheet opens,
        // and its id alone is carried on.
        CAlertEdit alert(0, group, m_db);
        alert.SetNameInSelection("Crossed");
        alert.SetNameInFormula("Crossed");
        // The rule is a formula of its own and is filled like the functions of MakeFunction:
        // function 2, then its two arguments, 1 and 0.
        CFunctionDefEdit& rule = alert.GetRuleSet().AddRule();
        rule.SetCurrentFunction(2);
        rule.SelectNextNode();
        rule.SetCurrentNumber(1);
        rule.SelectNextNode();
        rule.SetCurrentNumber(0);
        // The notes of the rule set are what the copy hands over as the alert message, checked at
        // the end.
        alert.GetRuleSet().SetNotes("It crossed.");
        ASSERT_TRUE(alert.Store());
        source = alert.GetID();
    }
    // Id 0 opens a new alert, whose first page is the new-name page and not the name page of a
    // stored definition.
    CAlertSheet sheet(nullptr, 0, group, false, false, m_context);
    auto& first = dynamic_cast<CFunctionDefNewNamePage&>(*sheet.ActivePage());
    EXPECT_EQ(first.CopyButton()->text().toStdString(), "Copy another alert definition...");
    QueueDialog([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<CFunctionDefCopyDialog&>(dialog);
        chooser.Handler()->SelectDefinition(source);
        chooser.accept();
        return chooser.result();
    });
    first.CopyButton()->click();
    // No answer was queued for this click, since no box is expected at all.
    EXPECT_TRUE(m_dialogs.Boxes().empty()) << "nothing to replace in a new alert";
    auto* edit = static_cast<CAlertEdit*>(sheet.Edit());
    // One rule, as in the source: the copy neither loses it nor adds it to an empty one.
    EXPECT_EQ(edit->GetRuleSet().GetRules().size(), 1u);
    EXPECT_EQ(edit->GetAlertMessage(), "It crossed.");
}

} // namespace
