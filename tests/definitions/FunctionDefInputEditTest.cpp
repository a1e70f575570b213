/*
 * Checks a single input of a function definition, first as a plain object and then against rows of
 * a seeded database. The plain tests follow its use counts and its record of callers through
 * construction, recording and copying. The row test reads a row into a formula slot and makes an
 * input from that slot; a second input, built from the row directly, is changed, stored as a new
 * row and read back.
 */
#include "DefinitionTestFixture.h"

#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "definitions/FunctionDefFormulaEdit.h"
#include "definitions/FunctionDefInputEdit.h"

using namespace definitions_test;

namespace {

TEST(FunctionDefInputEdit, WithoutNodeIsAValueOfTypeZero)
{
    const CFunctionDefInputEdit input(static_cast<const CFunctionDefFormulaEdit*>(nullptr));
    EXPECT_EQ(input.GetName(), "Value");
    EXPECT_EQ(input.GetType(), 0);
    EXPECT_EQ(input.GetDefaultValue(), 1.0);
    EXPECT_EQ(input.GetNumber(), 0);
    EXPECT_EQ(input.GetUseCount(), 0);
}

TEST(FunctionDefInputEdit, NamedInputCountsOneUse)
{
    const CFunctionDefInputEdit input("Length", 3);
    EXPECT_EQ(input.GetNumber(), 3);
    EXPECT_EQ(input.GetUseCount(), 1);
}

TEST(FunctionDefInputEdit, CallerNamesAreListedOnceAndAtMostFive)
{
    CFunctionDefInputEdit input("x", 1);
    for (const char* name : {"A", "B", "A", "C", "D", "E", "F"})
        input.AddCallerName(2, name);
    // The count takes all 7 calls, but the names end with D, the fifth call: the repeated A adds
    // no name and still uses up one of the five.
    EXPECT_EQ(input.GetCallerCount(2), 7);
    EXPECT_EQ(input.GetCallerNames(2), "\n\tA\n\tB\n\tC\n\tD");
    EXPECT_EQ(input.GetCallerCount(1), 0);
    // A name that is a prefix of a listed one is still listed.
    input.AddCallerName(1, "AB");
    input.AddCallerName(1, "A");
    EXPECT_EQ(input.GetCallerNames(1), "\n\tAB\n\tA");
}

TEST(FunctionDefInputEdit, CopyKeepsTheTargetsCallerRecord)
{
    CFunctionDefInputEdit source("Source", 4);
    source.SetType(3);
    source.SetOptRange(2, 9);
    source.AddUse(3, 2);
    source.AddCallerName(1, "S");
    CFunctionDefInputEdit target("Target", 1);
    target.AddCallerName(2, "T");
    target.CopyFrom(source);
    EXPECT_EQ(target.GetName(), "Source");
    EXPECT_EQ(target.GetNumber(), 4);
    EXPECT_EQ(target.GetType(), 3);
    EXPECT_EQ(target.GetOptMax(), 9);
    // A named input starts with one use, and AddUse(3, 2) adds two more under slot type 3.
    EXPECT_EQ(target.GetUseCount(), 3);
    EXPECT_EQ(target.GetSlotUseCount(3), 2);
    EXPECT_EQ(target.GetCallerNames(2), "\n\tT");
    EXPECT_EQ(target.GetCallerNames(1), "");
}

class FunctionDefInputRows : public DefinitionTest {};

TEST_F(FunctionDefInputRows, SlotOfAnIntegerInputGivesItsTypeAndDefault)
{
    AddDefinition(10001, 0);
    AddInput(10001, 1, 2, "Length", 14);
    CMDBFunctionDefInputsSet row(&m_db);
    row.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, 10001);
    row.Open(kFirstRowReadOnly);
    ASSERT_FALSE(row.IsEOF());
    const CFunctionDefFormulaEdit slot(row, nullptr, false);
    const CFunctionDefInputEdit input(&slot);
    EXPECT_EQ(input.GetName(), "Length");
    EXPECT_EQ(input.GetType(), 2);
    EXPECT_EQ(input.GetDefaultValue(), 14);

    // Stored and read back, the row keeps every value.
    CFunctionDefInputEdit stored(row);
    stored.SetNumber(2);
    stored.SetName("Period 2");
    CMDBFunctionDefInputsSet out(&m_db);
    out.SetFilterId(CMDBFunctionDefInputsTable::kFunctionDefId, 10001);
    out.Open(kFirstRowEditable);
    // Starts a new row, so the one opened above stays as it was.
    out.AddNew();
    stored.StoreInto(out);
    // The owning definition is filled in here, before Update writes the row; the filter below
    // needs both it and the number 2.
    out.m_functionDefId = 10001;
    out.Update();
    CMDBFunctionDefInputsSet back(&m_db);
    back.SetFilterTwoIds(CMDBFunctionDefInputsTable::kFunctionDefId, 10001, CMDBFunctionDefInputsTable::kOrder, 2);
    back.Open(kFirstRowReadOnly);
    ASSERT_FALSE(back.IsEOF());
    EXPECT_EQ(back.m_defaultName, "Period 2");
    EXPECT_EQ(back.m_type, 2);
    EXPECT_EQ(back.m_defaultValue, 14);
}

} // namespace
