// The formula editor driven as a user drives it: choosing functions and inputs on its pages,
// typing numbers and clicking into the formula.

#include "DefinitionDialogFixture.h"
#include "support/LocaleText.h"

#include "definitions/EntryExitSystemEdit.h"
#include "definitions/FunctionDefEdit.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/formula/FormulaDialog.h"
#include "dialogs/definitions/formula/FormulaFunctionPage.h"
#include "dialogs/definitions/formula/FormulaHandler.h"
#include "dialogs/definitions/formula/FormulaInputPage.h"
#include "dialogs/definitions/formula/FormulaNumberPage.h"
#include "dialogs/definitions/formula/FormulaSpecialPage.h"
#include "dialogs/definitions/formula/FormulaTabSheet.h"
#include "dialogs/definitions/formula/FormulaTextEdit.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/sheets/FunctionDefInputDialog.h"

#include "EntryWalk.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace definitions_dialogs_test;
using Answer = dialogs::DialogServices::Answer;

namespace {

// Drives the formula editor through the widgets a user touches and checks the definition behind
// it, the displayed text and the recorded message boxes. The fixture pairs an edited definition
// with a handler that works on it, and its helpers act on the slot that is current, so the order
// of steps in a test decides where a function, input or number lands. Filling a slot moves the
// editor on to the next one, which the tests follow by slot name and highlighted text. Nested
// dialogs and answers are queued before the click that needs them.
bool SelectByText(QTreeWidget* list, const std::string& text)
{
    // Looks at top-level rows and their first column only, with an exact match. When nothing
    // matches, the current row stays as it was and the caller learns it from the result.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0).toStdString() == text) {
            list->setCurrentItem(list->topLevelItem(i));
            return true;
        }
    return false;
}

// Owns the definition and the editor on it for one test. Nothing exists until Open is called, so a
// test can also do without the pair, as the closing test for rules does.
class FormulaEditorTest : public DefinitionDialogTest {
protected:
    // An id of 0 starts a new, empty definition, while 2 loads the built-in Add. The definition is
    // handed over before the handler is shown and its editor created.
    void Open(std::int32_t id = 0)
    {
        m_edit = std::make_unique<CFunctionDefEdit>(id, 0, true, nullptr, nullptr, m_db);
        m_handler = std::make_unique<CFormulaHandler>(m_context);
        m_handler->resize(900, 500);
        // The handler receives a bare pointer and the fixture keeps ownership, so the definition
        // has to outlive the handler.
        m_handler->SetDefinition(m_edit.get());
        m_handler->show();
        m_handler->CreateEditor();
    }
    void TearDown() override
    {
        // The handler goes first because it still points at the definition. The base class is torn
        // down last, since both objects were built on its database and context.
        m_handler.reset();
        m_edit.reset();
        DefinitionDialogTest::TearDown();
    }
    // The user clicks the tab of a page.
    void ShowPage(QWidget* page)
    {
        // indexOf gives -1 for a page that the current slot does not offer. A failed ASSERT leaves
        // only this helper, not the test that called it, so later failures in the same test may be
        // mere consequences.
        ASSERT_GE(m_handler->Sheet()->indexOf(page), 0) << "page not offered";
        m_handler->Sheet()->setCurrentWidget(page);
    }
    // Puts the function into the current slot. The group is chosen first, because the definition
    // list is searched under the group that is then current.
    void ChooseFunction(const std::string& group, const std::string& name)
    {
        ShowPage(m_handler->FunctionPage());
        auto* chooser = m_handler->FunctionPage()->Chooser();
        ASSERT_TRUE(SelectByText(chooser->GroupList(), group)) << group;
        ASSERT_TRUE(SelectByText(chooser->DefinitionList(), name)) << name;
        m_handler->FunctionPage()->InsertButton()->click();
    }
    // "Create New Input..." with the name typed into the input dialog.
    void CreateInput(const std::string& name)
    {
        ShowPage(m_handler->InputPage());
        // The answer is queued ahead of the click, as the dialog is served while the click is
        // still running. The name is captured by value, and the cast to a reference throws if some
        // other dialog turns up.
        QueueDialog([name](QDialog& dialog) {
            auto& input = dynamic_cast<CFunctionDefInputDialog&>(dialog);
            input.NameEdit()->setText(QString::fromStdString(name));
            input.accept();
            return input.result();
        });
        m_handler->InputPage()->CreateButton()->click();
    }
    // Leaves the number pending on its page. It enters the formula when Insert is clicked or when
    // the caret is moved elsewhere.
    void TypeNumber(const std::string& text)
    {
        ShowPage(m_handler->NumberPage());
        m_handler->NumberPage()->ValueEdit()->setText(QString::fromStdString(text));
    }
    // Places the caret at the first, case-sensitive match. In "Sum ( Series , Period ) " the piece
    // "Period" is found at offset 15; if a name occurs twice, the leftmost one is hit.
    void ClickFormulaAt(const std::string& piece)
    {
        const int at = m_handler->Display()->toPlainText().indexOf(QString::fromStdString(piece));
        ASSERT_GE(at, 0) << piece;
        m_handler->Display()->PlaceCaret(at);
    }
    // Gives the name of the parameter being filled, whatever the slot currently displays.
    std::string CurrentSlot() const { return m_edit->GetCurrentNode()->GetSlotName(); }
    std::string DisplayText() const { return m_handler->Display()->toPlainText().toStdString(); }
    // The highlight takes in the blank that follows each token, hence expected values such as
    // "Dividend " with a trailing space.
    std::string Selected() const { return m_handler->Display()->textCursor().selectedText().toStdString(); }

    // Declared ahead of the handler so that, members being destroyed in reverse order, the handler
    // would go first even without TearDown.
    std::unique_ptr<CFunctionDefEdit> m_edit;
    std::unique_ptr<CFormulaHandler> m_handler;
};

// Builds a nested formula from the outside in. The current slot runs from Dividend into Sum's
// Series and Period, then out again to Divisor and finally back to the root.
TEST_F(FormulaEditorTest, MyAvgIsBuiltByChoosingFunctionsAndInputs)
{
    Open();
    EXPECT_EQ(m_handler->Guidance()->text().toStdString(), "Select a main function for this function definition.");
    // The root offers functions and the special page only.
    EXPECT_EQ(m_handler->Sheet()->ShownSet(), kFormulaPageFunction);

    ChooseFunction("Arithmetic", "Divide");
    // A two-argument function at the root makes its first argument current.
    EXPECT_EQ(m_edit->GetCurrentIndex(), 1);
    EXPECT_EQ(CurrentSlot(), "Dividend");
    EXPECT_EQ(Selected(), "Dividend ");

    ChooseFunction("Moving Windows", "Sum");
    EXPECT_EQ(CurrentSlot(), "Series");
    // A series slot opens on the input page.
    EXPECT_EQ(m_handler->Sheet()->ActivePage(), m_handler->InputPage());
    CreateInput("Close");
    EXPECT_EQ(CurrentSlot(), "Period");
    CreateInput("Period");
    EXPECT_EQ(CurrentSlot(), "Divisor");
    ShowPage(m_handler->InputPage());
    // The divisor reuses the input made for Sum instead of creating another. Three argument places
    // are therefore filled from two inputs, which is why the count below is 2.
    ASSERT_TRUE(SelectByText(m_handler->InputPage()->InputList(), "Period"));
    m_handler->InputPage()->InsertButton()->click();

    // The last slot filled wraps back to the root.
    EXPECT_EQ(m_edit->GetCurrentIndex(), 0);
    EXPECT_TRUE(m_edit->IsComplete());
    EXPECT_EQ(m_edit->GetFormulaText(), "Divide (Sum (Close,Period),Period)");
    EXPECT_EQ(DisplayText(), "Divide ( Sum ( Close , Period ) , Period ) ");
    ASSERT_EQ(m_edit->GetInputs().size(), 2u);
    EXPECT_EQ(m_edit->GetInputs()[0]->GetType(), 1); // the series slot's type
    EXPECT_EQ(m_edit->GetInputs()[1]->GetType(), 2); // the integer slot's
    // The test typed only a name, so the 10 comes from the input dialog's own preset for this
    // type.
    EXPECT_EQ(m_edit->GetInputs()[1]->GetDefaultValue(), 10);

    m_edit->SetNameInSelection("My Average");
    m_edit->SetNameInFormula("MyAvg");
    ASSERT_TRUE(m_edit->Store());
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Def Inputs] WHERE [Function Def ID] = ?", {m_edit->GetID()}), 2);
    // One step is stored for each function in the formula, Divide and Sum; inputs are counted in
    // their own table.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Steps] WHERE [Function Def ID] = ?", {m_edit->GetID()}), 2);
}

// The expected texts fit an arrow that drops the fraction and then moves by one: 2.7 up is 2 + 1 =
// 3, two steps down from there give 1, 0.5 down is 0 - 1 = -1, and 4 up is 5.
TEST_F(FormulaEditorTest, TheInputDialogsArrowsStepItsNumbersByWholeUnits)
{
    Open();
    ChooseFunction("Arithmetic", "Divide"); // "Dividend" takes a series or a number
    ShowPage(m_handler->InputPage());
    std::vector<std::string> seen;
    bool seriesArrowsOff = false;
    QueueDialog([&](QDialog& dialog) {
        auto& input = dynamic_cast<CFunctionDefInputDialog&>(dialog);
        input.NameEdit()->setText("Span");
        input.TypeCombo()->setCurrentIndex(input.TypeCombo()->findText("Constant (any number)"));
        // Selecting the old text makes the keystrokes replace it. Real key events also pass
        // through the field's key handling, which setText would skip.
        input.DefaultEdit()->selectAll();
        QTest::keyClicks(input.DefaultEdit(), InLocale("2.7"));
        input.DefaultEntry()->Up()->click();
        seen.push_back(input.DefaultEdit()->text().toStdString());
        input.DefaultEntry()->Down()->click();
        input.DefaultEntry()->Down()->click();
        seen.push_back(input.DefaultEdit()->text().toStdString());
        input.OptimiseBox()->click();
        input.MinimumEdit()->setText("0.5");
        input.MinimumEntry()->Down()->click();
        input.MaximumEdit()->setText("4");
        input.MaximumEntry()->Up()->click();
        seen.push_back(input.MinimumEdit()->text().toStdString() + ".." + input.MaximumEdit()->text().toStdString());
        // A data series has no number: its arrows are off with the edits.
        input.TypeCombo()->setCurrentIndex(input.TypeCombo()->findText("Data Series"));
        seriesArrowsOff = !input.DefaultEntry()->Up()->isEnabled() && !input.MinimumEntry()->Down()->isEnabled();
        // Clicking a disabled button does nothing in Qt, so the field must still read "n/a"
        // afterwards.
        input.DefaultEntry()->Up()->click();
        seen.push_back(input.DefaultEdit()->text().toStdString());
        input.TypeCombo()->setCurrentIndex(input.TypeCombo()->findText("Constant (any number)"));
        input.OptimiseBox()->setChecked(true);
        input.accept();
        return input.result();
    });
    m_handler->InputPage()->CreateButton()->click();
    EXPECT_EQ(seen, (std::vector<std::string>{"3", "1", "-1..5", "n/a"}));
    EXPECT_TRUE(seriesArrowsOff);
}

// The numbers of a new input of the definition, walked as the input dialog shows them for an
// optimised constant: what a finite double cannot hold is refused by name at OK, and neither the
// definition nor the function database takes anything.
TEST_F(FormulaEditorTest, TheInputDialogRefusesWhatItsNumbersCannotHold)
{
    Open();
    ChooseFunction("Arithmetic", "Divide");
    ShowPage(m_handler->InputPage());
    // Counted before the dialog opens, to show at the end that the refused input left no trace in
    // the definition.
    const std::size_t inputs = m_edit->GetInputs().size();
    std::vector<std::string> walked;
    QueueDialog([&](QDialog& dialog) {
        auto& input = dynamic_cast<CFunctionDefInputDialog&>(dialog);
        input.NameEdit()->setText("Span");
        input.TypeCombo()->setCurrentIndex(input.TypeCombo()->findText("Constant (any number)"));
        // A click toggles, so it is made only when the box is off; otherwise it would switch
        // optimisation off and take the range out of the walk.
        if (!input.OptimiseBox()->isChecked())
            input.OptimiseBox()->click();
        // The dialog has to be visible before the walk, because the callback below takes a hidden
        // dialog as a sign that OK went through. One never shown would seem to accept every value.
        input.show();
        // Keyboard focus belongs to the active window, so the dialog is made active before its
        // fields are walked.
        QApplication::setActiveWindow(&input);
        walked = entrywalk::ExpectRefusals(
            &input, m_dialogs,
            [&input] {
                input.accept();
                // True means the dialog closed, that is, the value was accepted.
                return !input.isVisible();
            },
            [this] { return entrywalk::Snapshot(*m_db); });
        // Leaves by Cancel, so the walk ends without a new input even though the last values may
        // be valid.
        input.reject();
        return input.result();
    });
    m_handler->InputPage()->CreateButton()->click();
    EXPECT_EQ(walked,
              (std::vector<std::string>{"Default Numeric Value", "Optimization range from", "Optimization range to"}));
    EXPECT_EQ(m_edit->GetInputs().size(), inputs);
}

// Fills Dividend with Sum and Series with Close, so the picture shows filled and empty slots
// together with a highlighted one.
TEST_F(FormulaEditorTest, PictureOfTheEditorIsSaved)
{
    Open();
    ChooseFunction("Arithmetic", "Divide");
    ChooseFunction("Moving Windows", "Sum");
    CreateInput("Close");
    m_handler->setWindowTitle("Formula");
    m_handler->resize(900, 560);
    const QImage picture = m_handler->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    const fs::path folder = testsupport::BuildDir() / "test-artifacts";
    fs::create_directories(folder);
    // A later run overwrites the same file. save reports failure by its result, while
    // create_directories throws on an error and accepts a folder that already exists.
    EXPECT_TRUE(picture.save(QString::fromStdString((folder / "formula-editor.png").string())));
    // The current slot is the highlighted text.
    EXPECT_EQ(Selected(), "Period ");
}

// What counts is how the number is written: "1.0" is refused although its value is whole, while
// "1e3" is taken as 1000.
TEST_F(FormulaEditorTest, IntegerSlotTakesWholeNumbersOnly)
{
    Open();
    ChooseFunction("Moving Windows", "Sum");
    ClickFormulaAt("Period");
    ASSERT_EQ(CurrentSlot(), "Period");
    struct Case {
        const char* shown; // what the slot shows before
        const char* typed;
        bool accepted;
        double value;
    };
    // The order matters. Three refusals leave the slot showing "Period", the fourth case fills it,
    // and the last one therefore has to find it under "1000" before replacing that with 42.
    for (const Case& c :
         {Case{"Period", "1.0", false, 0}, Case{"Period", "abc", false, 0}, Case{"Period", "", false, 0},
          Case{"Period", "1e3", true, 1000}, Case{"1000", " 42 ", true, 42}}) {
        ClickFormulaAt(c.shown);
        // Sum is node 0, Series 1 and Period 2. Checking the index proves that the click reached
        // the same slot whether it shows its name or a number.
        ASSERT_EQ(m_edit->GetCurrentIndex(), 2);
        m_dialogs = {}; // the click inserted what the number page still held
        TypeNumber(c.typed);
        EXPECT_EQ(m_handler->NumberPage()->PromptText()->text().toStdString(), "Enter an integer:");
        m_handler->NumberPage()->InsertButton()->click();
        if (c.accepted) {
            EXPECT_TRUE(m_dialogs.Boxes().empty()) << c.typed;
            EXPECT_EQ(m_edit->GetRoot()->GetNodeAt(2)->GetValue(), c.value) << c.typed;
            EXPECT_EQ(m_edit->GetRoot()->GetNodeAt(2)->GetState(), kFormulaNodeFilled);
        } else {
            ASSERT_EQ(m_dialogs.Boxes().size(), 1u) << c.typed;
            EXPECT_EQ(m_dialogs.Boxes()[0].title, "Numeric Value Error");
            // An empty text has a terminating zero as its first character, so it selects the
            // message about a missing value; "1.0" and "abc" get the one about an invalid integer.
            EXPECT_EQ(m_dialogs.Boxes()[0].text, *c.typed
                                                     ? "Please specify a valid integer to insert into the function."
                                                     : "Please specify a numeric value to insert into the function.");
            EXPECT_EQ(CurrentSlot(), "Period") << "a refused number stays on its slot";
        }
    }
}

// Add's arguments take fractions, so the prompt differs from the integer one. Surrounding blanks
// are ignored: "  2.5  " is stored as 2.5 and the next slot becomes current.
TEST_F(FormulaEditorTest, AnyNumberSlotTakesDecimalsWithBlanks)
{
    Open();
    ChooseFunction("Arithmetic", "Add");
    TypeNumber("  2.5  ");
    EXPECT_EQ(m_handler->NumberPage()->PromptText()->text().toStdString(), "Enter a numeric value:");
    m_handler->NumberPage()->InsertButton()->click();
    EXPECT_EQ(m_edit->GetRoot()->GetNodeAt(1)->GetValue(), 2.5);
    EXPECT_EQ(CurrentSlot(), "Value 2");
}

TEST_F(FormulaEditorTest, ClickingAwayInsertsTheTypedNumberFirst)
{
    Open();
    ChooseFunction("Arithmetic", "Add");
    TypeNumber("7");
    // The offset is taken before the 7 goes in: 16 in "Add ( Value 1 , Value 2 ) ". Afterwards the
    // second slot starts at 10, yet it must still be the one selected.
    ClickFormulaAt("Value 2");
    EXPECT_EQ(m_edit->GetRoot()->GetNodeAt(1)->GetValue(), 7);
    EXPECT_EQ(CurrentSlot(), "Value 2");
    EXPECT_EQ(Selected(), "Value 2 ");
}

TEST_F(FormulaEditorTest, InputTypesAreCheckedAgainstTheSlot)
{
    Open();
    ChooseFunction("Moving Windows", "Sum");
    CreateInput("Close"); // a series input; Period is current now
    ShowPage(m_handler->InputPage());
    ASSERT_TRUE(SelectByText(m_handler->InputPage()->InputList(), "Close"));
    m_handler->InputPage()->InsertButton()->click();
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Incorrect Input Type");
    EXPECT_EQ(m_dialogs.Boxes()[0].text, "You have selected a Data Series input for a Constant (integer only) "
                                         "field.  This type of input is not allowed here.");
    // The refusal comes before any change, so the slot is left empty and not half filled.
    EXPECT_EQ(m_edit->GetRoot()->GetNodeAt(2)->GetState(), kFormulaNodeEmpty);
}

TEST_F(FormulaEditorTest, ProtectedDefinitionShowsOnlyTheReadOnlyPage)
{
    Open(2); // the built-in Add
    EXPECT_EQ(m_handler->Sheet()->count(), 1);
    EXPECT_EQ(m_handler->Sheet()->ActivePage(), reinterpret_cast<CFormulaPage*>(m_handler->ReadOnlyPage()));
    ClickFormulaAt("Value 2");
    EXPECT_EQ(m_handler->Sheet()->count(), 1);
    // rfind with position 0 can match only at the very start, which makes this a test for a
    // prefix.
    EXPECT_EQ(m_handler->Guidance()->text().toStdString().rfind("Highlighting ", 0), 0u);
}

TEST_F(FormulaEditorTest, LevelsAreAddedAndRemovedOnTheSpecialPage)
{
    Open();
    ChooseFunction("Arithmetic", "Add");
    // "Add" stands at offset 0, so this click makes the root function current, and the new level
    // is wrapped around the whole formula.
    ClickFormulaAt("Add");
    ShowPage(m_handler->SpecialPage());
    m_handler->SpecialPage()->AddButton()->click();
    EXPECT_EQ(m_edit->GetFormulaText(), "Identity (Add (Value 1,Value 2))");
    ShowPage(m_handler->SpecialPage());
    // Queued first, since removing a level asks its question during the click. The wrapped
    // function survives the removal, so the text returns to what it was.
    m_dialogs.QueueAnswer(Answer::Yes);
    m_handler->SpecialPage()->RemoveButton()->click();
    EXPECT_EQ(m_dialogs.Boxes().back().text, "Remove the level containing the \"Identity\" function?");
    EXPECT_EQ(m_edit->GetFormulaText(), "Add (Value 1,Value 2)");
}

// Works on a rule inside a system instead of the fixture's pair. The system is declared first
// because the rule is a reference into it and the dialog uses that rule, so both must end before
// it does.
TEST_F(FormulaEditorTest, ClosingAPartlyFilledRuleAsks)
{
    CEntryExitSystemEdit system(0, 0, m_db);
    system.SetNameInSelection("S");
    CFunctionDefEdit& rule = system.GetRuleSet(3).AddRule();
    CFormulaDialog dialog(rule, m_context);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Modify Exit Short Rule for S");
    // Empty: closes without a question.
    EXPECT_TRUE(dialog.Close());
    EXPECT_TRUE(m_dialogs.Boxes().empty());

    ASSERT_TRUE(rule.SetCurrentFunction(2)); // Add, its arguments still empty
    EXPECT_FALSE(dialog.Close());            // No keeps it open
    ASSERT_EQ(m_dialogs.Boxes().size(), 1u);
    EXPECT_EQ(m_dialogs.Boxes()[0].title, "Leave Rule Incomplete?");
    EXPECT_EQ(m_dialogs.Boxes()[0].buttons, dialogs::DialogServices::Buttons::YesNo);
    // Yes lets the incomplete rule stand, and the dialog still ends as accepted, not cancelled.
    m_dialogs.QueueAnswer(Answer::Yes);
    EXPECT_TRUE(dialog.Close());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
