// The definition edit as a whole: loading, inputs, levels and saving over a seeded function
// database.

#include "DefinitionTestFixture.h"

#include "definitions/FunctionDefEdit.h"

using namespace definitions_test;

namespace {

// Both helpers go through the editor's public steps, so a test starts from a state the editor
// itself has reached. The edits made in a test body hold a pointer to the fixture's m_db and are
// gone before it is.
class FunctionDefEditTest : public DefinitionTest {
protected:
    // A new function Add (Price, 2.5) with one input Price, built through the editor's steps.
    std::unique_ptr<CFunctionDefEdit> NewAddFunction()
    {
        // The first argument is the id of the definition to load. 0 loads nothing, and the edit
        // gets an id of its own only when Save is called.
        auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
        edit->SetNameInSelection("My Sum");
        edit->SetNameInFormula("MySum");
        EXPECT_TRUE(edit->SetCurrentFunction(kAdd));
        // The order counts: setting the function gives the root its argument slots, this step
        // moves from the root to the first slot, and the input is then made from that slot. The
        // name Price is set afterwards, in place of the one taken from the slot.
        edit->SelectNextNode();
        edit->AddInput(std::make_unique<CFunctionDefInputEdit>(edit->GetCurrentNode()));
        edit->GetInputs()[0]->SetName("Price");
        // No further SelectNextNode is needed: AddInput has already moved on to the second slot,
        // which is why the formula reads Add (Price,2.5).
        EXPECT_TRUE(edit->SetCurrentNumber(2.5));
        return edit;
    }
    static void Select(CFunctionDefEdit& edit, int index)
    {
        // Selection only goes forward here, so reaching a lower index, such as 0 after 1, relies
        // on SelectNextNode going round to the root. The guard ends the search after 100 steps, so
        // that an index the formula does not have fails the check below instead of looping
        // forever.
        for (int guard = 0; edit.GetCurrentIndex() != index && guard < 100; ++guard)
            edit.SelectNextNode();
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(edit.GetCurrentIndex(), index);
    }
    std::vector<std::string> InputNames(const CFunctionDefEdit& edit)
    {
        // Joins name and number, as in "Price#1", so that one comparison covers the names, the
        // numbers and the order of the list.
        std::vector<std::string> names;
        for (const auto& input : edit.GetInputs())
            names.push_back(input->GetName() + "#" + std::to_string(input->GetNumber()));
        return names;
    }
};

TEST_F(FunctionDefEditTest, NewDefinitionIsEmpty)
{
    CFunctionDefEdit edit(0, 7, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(edit.GetRoot()->GetState(), kFormulaNodeUnset);
    EXPECT_TRUE(edit.IsFormulaEmpty());
    EXPECT_FALSE(edit.IsComplete());
    EXPECT_TRUE(edit.GetInputs().empty());
    EXPECT_TRUE(edit.OwnsInputs());
    EXPECT_EQ(edit.GetKind(), 0);
    EXPECT_EQ(edit.GetGroupID(), 7);
    EXPECT_EQ(edit.GetLastDLLStatus(), kExternalDllNeverChecked);
    EXPECT_FALSE(edit.IsModified());

    CFunctionDefInputEditPtrList shared;
    // The rule gets a shared input list and a parent but a null database. It therefore does not
    // own its inputs, takes the database of its parent, and has kind 3 without a call of SetKind.
    CFunctionDefEdit rule(0, 0, true, &shared, &edit, nullptr);
    EXPECT_EQ(rule.GetKind(), 3);
    EXPECT_FALSE(rule.OwnsInputs());
    EXPECT_EQ(rule.GetDatabase(), &m_db);
}

TEST_F(FunctionDefEditTest, BuiltInLoadsAsACallOfItselfOnItsInputs)
{
    CFunctionDefEdit edit(kAdd, 0, false, nullptr, nullptr, &m_db);
    EXPECT_EQ(edit.GetNameInFormula(), "Add");
    ASSERT_EQ(InputNames(edit), (std::vector<std::string>{"Value 1#1", "Value 2#2"}));
    const CFunctionDefFormulaEdit* root = edit.GetRoot();
    EXPECT_EQ(root->GetFunction(), kAdd);
    ASSERT_EQ(root->GetChildren().size(), 2u);
    // Compares pointers, not names: the formula node must refer to the very object in the input
    // list, and the use count of 1 stands for that reference.
    EXPECT_EQ(root->GetChildren()[1]->GetInput(), edit.GetInputs()[1].get());
    EXPECT_EQ(edit.GetInputs()[1]->GetUseCount(), 1);
    EXPECT_EQ(edit.GetFormulaText(), "Add (Value 1,Value 2)");
    EXPECT_TRUE(edit.IsComplete());
}

TEST_F(FunctionDefEditTest, SavedFunctionReadsBackTheSame)
{
    auto edit = NewAddFunction();
    EXPECT_EQ(edit->GetFormulaText(), "Add (Price,2.5)");
    EXPECT_TRUE(edit->IsModified());
    EXPECT_TRUE(edit->IsProcessingChanged());
    // Both characters of the line break are dropped on the way through the database, so "a\r\nb"
    // comes back as "ab".
    edit->SetDescription("a\r\nb");
    edit->Save();
    const int id = edit->GetID();
    ASSERT_GE(id, kFirstUserFunctionDefId);

    // A second edit loaded by id has only the stored rows to go by, so what it shows was really
    // saved.
    CFunctionDefEdit back(id, 0, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(back.GetFormulaText(), "Add (Price,2.5)");
    EXPECT_EQ(back.GetDescription(), "ab");
    EXPECT_EQ(back.GetNameInSelection(), "My Sum");
    ASSERT_EQ(InputNames(back), (std::vector<std::string>{"Price#1"}));
    EXPECT_EQ(back.GetInputs()[0]->GetUseCount(), 1) << "the reference is linked to the input";
    EXPECT_TRUE(back.IsComplete());
    EXPECT_FALSE(back.IsModified());

    // A second save replaces the dependent rows instead of adding to them.
    edit->Save();
    // The id must stay the same, since other definitions refer to a function by it.
    EXPECT_EQ(edit->GetID(), id);
    // The formula has one call, Add, and so one step; Price and 2.5 are arguments, not steps. If
    // the second save only inserted, this would be 2.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Steps] WHERE [Function Def ID] = " + std::to_string(id)), 1);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Def Inputs] WHERE [Function Def ID] = " + std::to_string(id)), 1);
    // The two rows are the arguments of Add: the reference to Price and the number 2.5.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Step Inputs] WHERE [Function Step ID] IN "
                    "(SELECT [Function Step ID] FROM [Function Steps] WHERE [Function Def ID] = " +
                    std::to_string(id) + ")"),
              2);
}

TEST_F(FunctionDefEditTest, SubDefinitionNamesFollowParentAndOrder)
{
    struct Case {
        short kind;
        const char* formulaName;
    };
    // The prefix of the formula name comes from the kind and its digit from the order: order 3
    // gives ~R3 for kind 3 and ~RS3 for kind 2.
    for (const Case& c : {Case{3, "~R3"}, Case{2, "~RS3"}}) {
        CFunctionDefEdit rule(0, 0, true, nullptr, nullptr, &m_db);
        rule.SetKind(c.kind);
        // Parent 10500 and order 3 also make up the selection name "10500-3", which Save puts in
        // place of the name set on the next line.
        rule.SetParent(10500, 3);
        rule.SetNameInSelection("typed by a user");
        rule.Save();
        ASSERT_GE(rule.GetID(), kFirstUserFunctionDefId);
        EXPECT_EQ(rule.GetNameInSelection(), "10500-3");
        EXPECT_EQ(rule.GetNameInFormula(), c.formulaName);
        CFunctionDefEdit back(rule.GetID(), 0, true, nullptr, nullptr, &m_db);
        EXPECT_EQ(back.GetParentID(), 10500);
        EXPECT_EQ(back.GetNameInFormula(), c.formulaName);
    }
}

TEST_F(FunctionDefEditTest, NameWithQuotesIsStoredAndFoundAsItIs)
{
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    // Were the name pasted into an SQL statement as it is, its single quote would end the string
    // literal early. It has to reach the table as a plain value.
    const std::string name = "O'Neil \"x\"; DROP TABLE [Function Defs]";
    edit.SetNameInSelection(name);
    edit.Save();
    ASSERT_GE(edit.GetID(), kFirstUserFunctionDefId);
    CFunctionDefEdit back(edit.GetID(), 0, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(back.GetNameInSelection(), name);
}

TEST_F(FunctionDefEditTest, NewInputNamesSkipTakenNames)
{
    struct Case {
        std::vector<std::string> names;
        std::string expected;
    };
    // The plain name is tried first, whatever numbered names exist, so "Input #2" alone still
    // gives "Input". With both taken the count goes on to "Input #3". The comparison minds the
    // case, so "input" does not take "Input".
    for (const Case& c : {Case{{}, "Input"}, Case{{"Input", "Input #2"}, "Input #3"}, Case{{"input"}, "Input"},
                          Case{{"Input #2"}, "Input"}}) {
        CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
        for (const auto& name : c.names)
            edit.GetInputs().push_back(std::make_unique<CFunctionDefInputEdit>(name, 1));
        EXPECT_EQ(edit.GetNewInputName(), c.expected);
    }
}

TEST_F(FunctionDefEditTest, UnusedInputsAreRemovedAndTheRestRenumbered)
{
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    for (const char* name : {"A", "B", "C"})
        edit.AddInput(std::make_unique<CFunctionDefInputEdit>(name, 0));
    // Each input went into the root in turn, replacing the one before; named inputs keep one use.
    ASSERT_EQ(InputNames(edit), (std::vector<std::string>{"A#1", "B#2", "C#3"}));

    edit.SetInputsFrozen(true);
    // The index counts from 0 while the numbers start at 1, so this is B#2. A frozen list must
    // keep its use count too, not just the entry.
    edit.RemoveInput(1);
    EXPECT_EQ(InputNames(edit), (std::vector<std::string>{"A#1", "B#2", "C#3"})) << "frozen inputs stay";
    EXPECT_EQ(edit.GetInputs()[1]->GetUseCount(), 1);

    edit.SetInputsFrozen(false);
    // B goes and C moves up from number 3 to 2, so the numbers stay without a gap.
    edit.RemoveInput(1);
    EXPECT_EQ(InputNames(edit), (std::vector<std::string>{"A#1", "C#2"}));
    EXPECT_TRUE(edit.IsInputsChanged());
}

TEST_F(FunctionDefEditTest, MoveInputSwapsNeighboursOnly)
{
    CFunctionDefEdit edit(0, 0, true, nullptr, nullptr, &m_db);
    for (const char* name : {"A", "B", "C"})
        edit.GetInputs().push_back(std::make_unique<CFunctionDefInputEdit>(name, 0));
    // The inputs were put straight into the list, so they still have number 0; AddInput would have
    // numbered them.
    for (int i = 0; i < 3; ++i)
        edit.GetInputs()[i]->SetNumber(static_cast<short>(i + 1));
    // True moves towards the front. The first input cannot go up nor the last one down, and a
    // refused move must not mark the edit as modified.
    EXPECT_FALSE(edit.MoveInput(0, true));
    EXPECT_FALSE(edit.MoveInput(2, false));
    EXPECT_FALSE(edit.IsModified());
    // The numbers belong to the places, not to the inputs: C takes number 2 from B, and B gets 3.
    EXPECT_TRUE(edit.MoveInput(2, true));
    EXPECT_EQ(InputNames(edit), (std::vector<std::string>{"A#1", "C#2", "B#3"}));
    EXPECT_TRUE(edit.IsModified());
    EXPECT_TRUE(edit.IsInputsChanged());
}

TEST_F(FunctionDefEditTest, LevelsWrapAndUnwrapTheCurrentNode)
{
    auto edit = NewAddFunction();
    // Nodes are counted from the root: 0 is Add, 1 is Price and 2 is the number 2.5.
    Select(*edit, 2);
    edit->AddLevel();
    EXPECT_EQ(edit->GetFormulaText(), "Add (Price,Identity (2.5))");
    EXPECT_EQ(edit->GetCurrentNode()->GetFunction(), kIdentity);
    // The new Identity node stands in the second slot of Add and takes over its name, while the
    // wrapped number now sits in Identity's own slot, "Value". RemoveLevel has to undo both.
    EXPECT_EQ(edit->GetCurrentNode()->GetSlotName(), "Value 2");
    EXPECT_EQ(edit->GetCurrentNode()->GetChildren()[0]->GetSlotName(), "Value");

    // AddLevel left the Identity node current, so this takes out that node and puts its argument
    // back in its place.
    edit->RemoveLevel();
    EXPECT_EQ(edit->GetFormulaText(), "Add (Price,2.5)");
    EXPECT_EQ(edit->GetCurrentNode()->GetSlotName(), "Value 2");
}

TEST_F(FunctionDefEditTest, RemovingTheRootLevelDropsItsOtherArguments)
{
    auto edit = NewAddFunction();
    ASSERT_EQ(edit->GetInputs().size(), 1u);
    // Make the number the first argument: the input reference then goes with the root.
    Select(*edit, 1);
    EXPECT_TRUE(edit->SetCurrentNumber(4));
    EXPECT_TRUE(edit->GetInputs().empty()) << "the input lost its only use";
    Select(*edit, 0);
    // The first argument, 4, becomes the root, and 2.5 is dropped with Add. The new root must lose
    // its parent and its slot name, or it would still refer to the node that was removed.
    edit->RemoveLevel();
    EXPECT_EQ(edit->GetFormulaText(), "4");
    EXPECT_EQ(edit->GetRoot()->GetParent(), nullptr);
    EXPECT_EQ(edit->GetRoot()->GetSlotName(), "function");
}

TEST_F(FunctionDefEditTest, CallersAreRecordedPerArgumentKind)
{
    AddDefinition(10001, 0, 0, 0, 0, "Callee");
    // Type 0 for the four inputs; the checks below depend only on what the callers pass.
    for (int i = 1; i <= 4; ++i)
        AddInput(10001, i, 0, "In" + std::to_string(i));
    // A function whose integer input 1 is passed on, and a rule of a system that passes numbers.
    AddDefinition(10002, 0, 0, 0, 0, "Caller Function");
    AddInput(10002, 1, 2, "Length");
    // In a step's argument pairs a positive first number is an input of the caller, a negative one
    // an earlier step (-1 is step 1), and 0 means that the second number is the value itself.
    AddStep(10002, 1, kIdentity, {{1, 0}});
    // One argument of each sort: a step's result is counted as kind 1, the whole number 2 as kind
    // 2, 2.5 as kind 3, and the integer input Length as kind 2.
    AddStep(10002, 2, 10001, {{-1, 0}, {0, 2}, {0, 2.5}, {1, 0}});
    AddDefinition(10003, 1, 0, 0, 0, "My System");
    AddDefinition(10004, 2, 0, 10003, 1);
    AddDefinition(10005, 3, 0, 10004, 1);
    AddStep(10005, 1, 10001, {{0, 3}, {0, 3}});

    CFunctionDefEdit edit(10001, 0, true, nullptr, nullptr, &m_db);
    const auto& inputs = edit.GetInputs();
    ASSERT_EQ(inputs.size(), 4u);
    EXPECT_EQ(inputs[0]->GetCallerCount(1), 1);
    EXPECT_EQ(inputs[0]->GetCallerNames(1), "\n\tCaller Function");
    EXPECT_EQ(inputs[0]->GetCallerCount(2), 1);
    // The call stands in rule 10005, but the name reported is that of 10003, two parents up by way
    // of 10004.
    EXPECT_EQ(inputs[0]->GetCallerNames(2), "\n\tMy System");
    // Two calls pass a whole number here: 2 from the function and 3 from the rule.
    EXPECT_EQ(inputs[1]->GetCallerCount(2), 2);
    EXPECT_EQ(inputs[2]->GetCallerCount(3), 1);
    EXPECT_EQ(inputs[3]->GetCallerCount(2), 1) << "the caller's integer input";
}

} // namespace
