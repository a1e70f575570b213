// The formula tree: preorder addressing, the step rows it writes and reads, slot types and the
// checks the sheets ask of it.

#include "DefinitionTestFixture.h"

#include "definitions/FunctionDefEdit.h"

using namespace definitions_test;

namespace {

// Builds formula trees through the edit object and checks node numbering, stored step rows and the
// rules for what a slot accepts. A tree is edited through its current node, saved as a flat list
// of steps and rebuilt from those rows on loading. Several tests save with one object and load
// with another, so the result can come only from the database. The base fixture's helpers add the
// user functions whose slots and flags matter.
class FormulaTreeTest : public DefinitionTest {
protected:
    // Add (Price, Identity (3)) in a new function.
    std::unique_ptr<CFunctionDefEdit> NestedFormula()
    {
        auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
        edit->SetNameInSelection("Nested");
        edit->SetCurrentFunction(kAdd);
        edit->SelectNextNode();
        // This also moves the current node on, so Identity goes into the second slot of Add.
        edit->AddInput(std::make_unique<CFunctionDefInputEdit>("Price", 0));
        edit->SetCurrentFunction(kIdentity);
        edit->SelectNextNode();
        edit->SetCurrentNumber(3);
        return edit;
    }
};

TEST_F(FormulaTreeTest, NodesAreAddressedInPreorder)
{
    auto edit = NestedFormula();
    CFunctionDefFormulaEdit* root = edit->GetRoot();
    // A node comes before its arguments: Add is 0, Price 1, Identity 2 and the number 3 inside it
    // is node 3.
    EXPECT_EQ(root->GetNodeCount(), 4);
    EXPECT_EQ(root->GetNodeAt(0), root);
    EXPECT_EQ(root->GetNodeAt(1)->GetContentKind(), kFormulaContentInput);
    EXPECT_EQ(root->GetNodeAt(2)->GetFunction(), kIdentity);
    EXPECT_EQ(root->GetNodeAt(3)->GetContentKind(), kFormulaContentNumber);
    EXPECT_EQ(root->GetNodeAt(4), nullptr);
    EXPECT_EQ(root->GetNodeAt(-1), nullptr);
    EXPECT_EQ(root->GetFirstIncompleteIndex(), -1);
    // A node with nothing chosen is itself the first incomplete one, so the answer is 0 and not
    // the -1 of a complete tree.
    EXPECT_EQ(CFunctionDefFormulaEdit().GetFirstIncompleteIndex(), 0);
}

TEST_F(FormulaTreeTest, SavingWritesInnerStepsFirst)
{
    auto edit = NestedFormula();
    edit->Save();
    const std::string id = std::to_string(edit->GetID());
    // A call that serves as an argument must come earlier, because the outer step refers to its
    // result by step order.
    EXPECT_EQ(Value("SELECT [Perform Function Def ID] FROM [Function Steps] WHERE [Order] = 1 AND "
                    "[Function Def ID] = " +
                    id),
              kIdentity);
    EXPECT_EQ(Value("SELECT [Perform Function Def ID] FROM [Function Steps] WHERE [Order] = 2 AND "
                    "[Function Def ID] = " +
                    id),
              kAdd);
    const std::string rootArgs = "SELECT [Input Column] FROM [Function Step Inputs] WHERE [Function Step ID] = "
                                 "(SELECT [Function Step ID] FROM [Function Steps] WHERE [Order] = 2 AND "
                                 "[Function Def ID] = " +
                                 id + ") AND [Order] = ";
    EXPECT_EQ(Value(rootArgs + "1"), 1) << "the input Price";
    // A positive input column is the one-based number of an input, and a negative one is the order
    // of the step whose result is used, so -1 means step 1.
    EXPECT_EQ(Value(rootArgs + "2"), -1) << "the result of step 1";

    CFunctionDefEdit back(edit->GetID(), 0, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(back.GetFormulaText(), "Add (Price,Identity (3))");
    // Slot names are not among the values read from the steps above; the loaded tree has them
    // again from the called function's inputs.
    EXPECT_EQ(back.GetRoot()->GetNodeAt(2)->GetSlotName(), "Value 2");
}

TEST_F(FormulaTreeTest, IncompleteSlotIsFoundByIndex)
{
    auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
    edit->SetCurrentFunction(kAdd);
    edit->SelectNextNode();
    edit->SetCurrentFunction(kAdd); // index 1, its arguments 2 and 3
    edit->SelectNextNode();
    edit->SetCurrentNumber(1);
    // Nodes 3 and 4 are both empty, the second arguments of the inner and the outer Add. Preorder
    // reaches the inner one first.
    EXPECT_EQ(edit->GetRoot()->GetFirstIncompleteIndex(), 3);
    edit->SelectFirstIncompleteNode();
    EXPECT_EQ(edit->GetCurrentIndex(), 3);
    // Both empty slots have this name, so only the index above tells them apart.
    EXPECT_EQ(edit->GetCurrentNode()->GetSlotName(), "Value 2");
}

TEST_F(FormulaTreeTest, SlotTypeChangeDropsWhatTheSlotRefuses)
{
    // A user function F (X) whose input becomes an integer: a call in its slot is emptied, a
    // number stays.
    AddDefinition(10001, 0);
    AddInput(10001, 1, 0, "X");
    for (bool withCall : {true, false}) {
        CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
        edit.SetCurrentFunction(10001);
        edit.SelectNextNode();
        if (withCall)
            edit.SetCurrentFunction(kAdd);
        else
            edit.SetCurrentNumber(5);
        m_db.Execute("UPDATE [Function Def Inputs] SET [Type] = 2 WHERE [Function Def ID] = 10001");
        // The tree reads the called function again while the changed type is in the table, which
        // is what makes the slot check its content.
        edit.GetRoot()->LoadFunction(m_db, false);
        // The type is put back so that the second pass also fills its slot while the input still
        // has type 0.
        m_db.Execute("UPDATE [Function Def Inputs] SET [Type] = 0 WHERE [Function Def ID] = 10001");
        const CFunctionDefFormulaEdit* slot = edit.GetRoot()->GetNodeAt(1);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->GetSlotType(), 2);
        if (withCall) {
            EXPECT_EQ(slot->GetState(), kFormulaNodeEmpty);
            EXPECT_TRUE(slot->GetChildren().empty());
            // An emptied slot is shown by the name of its input.
            EXPECT_EQ(edit.GetFormulaText(), "D10001 (X)");
        } else {
            EXPECT_EQ(edit.GetFormulaText(), "D10001 (5)");
        }
    }
}

TEST_F(FormulaTreeTest, AllowedPagesFollowTheSlotType)
{
    AddDefinition(10001, 0);
    // The input order is the type plus one, so the node at index type + 1 is the slot of that
    // type.
    for (int type = 0; type < 5; ++type)
        AddInput(10001, type + 1, static_cast<short>(type), "T" + std::to_string(type));
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    edit.SetCurrentFunction(10001);
    // The pages are bits: type 1 gives 3 and lacks bit 4, while types 2 and 3 give 6 and lack bit
    // 1.
    const int expected[5] = {7, 3, 6, 6, 7};
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(edit.GetRoot()->GetNodeAt(type + 1)->GetAllowedPages(), expected[type]) << type;
    EXPECT_EQ(edit.GetRoot()->GetAllowedPages(), kFormulaPageFunction);
}

TEST_F(FormulaTreeTest, CurrentValueIsOfferedUnderBuiltInArrayFunctionsOnly)
{
    // Two array functions with one input: a user one and a built-in one.
    AddDefinition(10001, 0, kFunctionDefHasBuffer);
    AddInput(10001, 1, 0, "V");
    AddDefinition(900, 0, kFunctionDefHasBuffer);
    AddInput(900, 1, 0, "V");
    // The two functions have the same flags and input and differ in their ids, so the id is what
    // makes one count as built-in.
    for (const auto& [arrayFunction, expected] : {std::pair{10001, false}, std::pair{900, true}}) {
        CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
        edit.SetCurrentFunction(arrayFunction);
        edit.SelectNextNode();
        edit.SetCurrentFunction(kIdentity);
        EXPECT_EQ(edit.GetCurrentNode()->CanUseCurrentValue() != 0, expected) << arrayFunction;
        EXPECT_TRUE(edit.UsesBufferedFunction());
        EXPECT_FALSE(edit.GetRoot()->CanUseCurrentValue()) << "a root has no array around it";
    }
}

TEST_F(FormulaTreeTest, CurrentValueOutsideAnArrayFunctionIsMisplaced)
{
    auto edit = NestedFormula();
    EXPECT_FALSE(edit->HasMisplacedArrayProcessing());
    // Node 2 is the Identity call, whose only surrounding call is Add, and Add is not an array
    // function.
    edit->GetRoot()->GetNodeAt(2)->SetCurrentValue(true);
    EXPECT_TRUE(edit->HasMisplacedArrayProcessing());
    EXPECT_EQ(edit->GetFormulaText(), "Add (Price,Current: Identity (3))");
    // The misplaced mark does not stop the save; it is written and loaded like any other.
    edit->Save();
    // The mark is stored as flag 1 on the step of the marked call, which is step 1 because inner
    // calls come first.
    EXPECT_EQ(Value("SELECT [Flags] FROM [Function Steps] WHERE [Order] = 1 AND [Function Def ID] = " +
                    std::to_string(edit->GetID())),
              1);
    CFunctionDefEdit back(edit->GetID(), 0, true, nullptr, nullptr, &m_db);
    EXPECT_TRUE(back.GetRoot()->GetNodeAt(2)->GetCurrentValue());
}

TEST_F(FormulaTreeTest, RuleTakesItsSlotsFromTheTopOfAParentCycle)
{
    // Damaged rows whose parents point at each other must not hang the load.
    AddDefinition(10010, 3, 0, 10011, 1);
    // Going up from 10010 leads to 10011 and back to 10010, so a walk that waits for parent 0
    // would never end.
    AddDefinition(10011, 2, 0, 10010, 1);
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    EXPECT_TRUE(edit.SetCurrentFunction(10010));
    // The function is still accepted under its own name, which AddDefinition made from the id.
    EXPECT_EQ(edit.GetRoot()->GetNameInFormula(), "D10010");
}

} // namespace
