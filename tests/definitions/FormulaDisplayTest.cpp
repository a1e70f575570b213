// Formula text, its rendering with effects and ranges, selection by position and guidance.

#include "DefinitionTestFixture.h"

#include "definitions/FunctionDefEdit.h"

using namespace definitions_test;
using namespace definitions;

namespace {

// Renders small formulas into a recording display and checks the text, its effects, the node found
// at a position and the guidance sentences. Most tests start from a new definition and fill its
// slots through the current node, as AddPrice does. Since the edits act on whichever node is
// current, the order of selecting and setting decides where a value lands.
class FormulaDisplayTest : public DefinitionTest {
protected:
    // Add (Price, 2.5) with the number current.
    std::unique_ptr<CFunctionDefEdit> AddPrice()
    {
        auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
        edit->SetCurrentFunction(kAdd);
        edit->SelectNextNode();
        // Adding the input fills the current slot and moves on to the next one, which is why the
        // number below lands in the second slot without another SelectNextNode.
        edit->AddInput(std::make_unique<CFunctionDefInputEdit>("Price", 0));
        edit->SetCurrentNumber(2.5);
        return edit;
    }
};

TEST_F(FormulaDisplayTest, RenderMarksCallInputAndCurrentArgument)
{
    auto edit = AddPrice();
    RecordingDisplay display;
    display.AppendText("Formula:\n", kFormulaTextPlain);
    edit->RenderFormula(display);
    EXPECT_EQ(display.m_text, "Formula:\nAdd ( Price , 2.5 ) ");
    // The display already held the 9 characters of "Formula:\n", and the recorded range counts
    // from the start of the display, not of the formula.
    EXPECT_EQ(edit->GetDisplayStart(), 9);
    EXPECT_EQ(edit->GetDisplayEnd(), display.GetTextLength());
    // The number is current, so the call around it is shown in bold, both its opening and its
    // closing piece.
    EXPECT_EQ(display.EffectsOf("Add ("), kFormulaTextBold);
    EXPECT_EQ(display.EffectsOf(")"), kFormulaTextBold);
    EXPECT_EQ(display.EffectsOf("Price"), kFormulaTextUnderline);
    EXPECT_EQ(display.EffectsOf("2.5"), kFormulaTextPlain);

    // With the root current nothing is bold.
    edit->SelectNextNode();
    // The number was the last node, so moving on wraps around to the root.
    ASSERT_EQ(edit->GetCurrentIndex(), 0);
    RecordingDisplay again;
    edit->RenderFormula(again);
    EXPECT_EQ(again.EffectsOf("Add ("), kFormulaTextPlain);
}

TEST_F(FormulaDisplayTest, FreshRootShowsItsSlotInItalics)
{
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    RecordingDisplay display;
    edit.RenderFormula(display);
    EXPECT_EQ(display.m_text, "function ");
    EXPECT_EQ(display.EffectsOf("function"), kFormulaTextItalic);
    EXPECT_EQ(edit.GetGuidanceText(), "Select a main function for this function definition.");
    CFunctionDefInputEditPtrList shared;
    // Given a shared input list and an owning definition, the object counts as a rule and words
    // its guidance accordingly. It is declared after both, so it is destroyed before them.
    CFunctionDefEdit rule(0, 0, true, &shared, &edit, nullptr);
    EXPECT_EQ(rule.GetGuidanceText(), "Select a main function for this rule.");
}

TEST_F(FormulaDisplayTest, NumbersDropTrailingZeros)
{
    for (const auto& [value, text] : {std::pair{3.0, "3"}, std::pair{0.1, "0.1"}, std::pair{-2.25, "-2.25"}}) {
        CFunctionDefFormulaEdit node;
        node.SetNumber(value);
        EXPECT_EQ(node.GetText(), text);
    }
}

TEST_F(FormulaDisplayTest, PositionSelectsTheNodeUnderIt)
{
    auto edit = AddPrice();
    RecordingDisplay display;
    edit->RenderFormula(display); // "Add ( Price , 2.5 ) "
    const std::string& text = display.m_text;
    struct Case {
        int position;
        int index;
    };
    // The comma at position 12 belongs to the argument after it, so it selects the number. The
    // parentheses select the call, and so does position 25, past the end of the 20 characters.
    for (const Case& c :
         {Case{0, 0}, Case{static_cast<int>(text.find("Price")), 1}, Case{static_cast<int>(text.find(',')), 2},
          Case{static_cast<int>(text.find('(')), 0}, Case{static_cast<int>(text.find("2.5")), 2},
          Case{static_cast<int>(text.find(')')), 0}, Case{static_cast<int>(text.size()) + 5, 0}}) {
        edit->SelectNodeAtPosition(c.position);
        EXPECT_EQ(edit->GetCurrentIndex(), c.index) << c.position;
    }
    // Highlighting selects the current node's range.
    edit->SelectNodeAtPosition(static_cast<int>(text.find("Price")));
    edit->GetRoot()->Highlight(display, edit->GetCurrentIndex());
    // A node's range includes the blank after it, so the selection runs from 6 to 12.
    EXPECT_EQ(text.substr(display.m_selStart, display.m_selEnd - display.m_selStart), "Price ");
}

TEST_F(FormulaDisplayTest, GuidanceNamesTheSlotAndItsCall)
{
    auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
    edit->SetCurrentFunction(kAdd);
    edit->SelectNextNode();
    EXPECT_EQ(edit->GetGuidanceText(), "Select a value for the \"Value 1\" input to the Add function.");
    edit->SetCurrentNumber(1);
    EXPECT_EQ(edit->GetGuidanceText(), "Modify the value for the \"Value 1\" input to the Add function.");
    // Locking turns the request to change a value into a plain description of what is highlighted.
    edit->SetLocked(true);
    EXPECT_EQ(edit->GetGuidanceText(), "Highlighting the Value 1 input to the Add function.");
    // The first move goes to the second argument and the next one wraps around to the root call.
    edit->SelectNextNode();
    edit->SelectNextNode();
    EXPECT_EQ(edit->GetGuidanceText(), "Highlighting the Add function.");
}

TEST_F(FormulaDisplayTest, ExternalLibraryIsDescribedBySentence)
{
    AddDefinition(10001, 0, kFunctionDefExternalDll, 0, 0, "Lib");
    m_db.Execute("INSERT INTO [Function DLLs] ([Function Def ID], [Flags], [Function Prefix], [DLL Name], "
                 "[DLL Path], [Project Path]) VALUES (10001, 128, 'MyFn', 'mylib', '/l/', '/p/')");
    AddInput(10001, 1, 0, "X");
    CFunctionDefEdit edit(10001, 0, true, nullptr, nullptr, &m_db);
    // The sentence names the function by its prefix and the library by its file name, with the
    // extension added to the stored "mylib".
    EXPECT_EQ(edit.GetFormulaText(), "Function \"MyFn\" in external DLL \"mylib.so\".");
    EXPECT_EQ(edit.GetDLLFileName(), "/l/mylib.so");
    // The code file is named after the prefix, not after the library.
    EXPECT_EQ(edit.GetCodeFileName(), "/p/MyFn.cpp");
    // The library uses its inputs: none is dropped as unused.
    edit.RemoveUnusedInputs();
    EXPECT_EQ(edit.GetInputs().size(), 1u);
    // Removing an input explicitly still works, unlike the clean-up of unused ones above.
    edit.RemoveInput(0);
    EXPECT_TRUE(edit.GetInputs().empty());
}

} // namespace
