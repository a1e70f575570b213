/*
 * Checks the tables for field correlation settings, the fields they are compared with, and the
 * saved state of a field function. The fixture creates the state table before each test, and tests
 * that need the other two create them themselves. State is a numbered run of doubles per field: a
 * set opened for one field is read or overwritten row by row from its first row, so calls must
 * follow the index order. Results are checked through a newly opened set, so they come from the
 * database and not from members left in memory.
 */
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "foundation/dao/DaoException.h"
#include "foundation/numeric/MissingValue.h"

#include "UDBFieldTestFixture.h"

namespace {

class FieldStateTables : public fieldtest::PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        CUDBFieldFunctionStateTable table(&m_db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
    }
    // Collects the values of one field until ReadValue clears the flag. The loop tests the flag
    // and not the value, because kMissingValue can itself be a stored value.
    std::vector<double> StoredValues(long fieldId)
    {
        std::vector<double> values;
        CUDBFieldFunctionStateSet set(&m_db);
        set.OpenForField(fieldId);
        bool ok = true;
        for (double v = set.ReadValue(ok); ok; v = set.ReadValue(ok))
            values.push_back(v);
        return values;
    }
};

const char* const kCorrelationLayout = R"(Field ID INTEGER
Start Date DATETIME REAL
End Date DATETIME REAL
Flags SMALLINT
Minimum Lead SMALLINT
Lead SMALLINT
Samples In Advance SMALLINT
Percent Of Range SMALLINT
index Field ID unique (Field ID)
)";

const char* const kCorrelationFieldsLayout = R"(Def Field ID INTEGER
Corr Field ID INTEGER
Flags SMALLINT
index Def Field ID_Corr Field ID (Def Field ID, Corr Field ID)
)";

const char* const kFunctionStateLayout = R"(Field ID INTEGER
Index INTEGER
Value DOUBLE
index Field ID_Index unique (Field ID, Index)
)";

TEST_F(FieldStateTables, LayoutsAndUpgrades)
{
    // SetUp has already created this table, so it is dropped to let the new layout be tested from
    // nothing.
    m_db.DeleteTableDef("Field Function State");
    ExpectNewLayout<CUDBFieldCorrelationTable>("Field Correlation", kCorrelationLayout);
    ExpectNewLayout<CUDBFieldCorrelationFieldsTable>("Field Correlation Fields", kCorrelationFieldsLayout);
    ExpectNewLayout<CUDBFieldFunctionStateTable>("Field Function State", kFunctionStateLayout);
    // Each step names a version, the starts of the lines that arrived with it, and pairs of
    // current and older text. The index is thus present before 35, but without the word unique.
    ExpectUpgrades<CUDBFieldCorrelationTable>(
        "Field Correlation", kCorrelationLayout,
        {
            {9, {"Minimum Lead "}},
            {20, {"Samples In Advance ", "Percent Of Range "}},
            {35, {}, {{"index Field ID unique (Field ID)", "index Field ID (Field ID)"}}},
        });
    ExpectUpgrades<CUDBFieldCorrelationFieldsTable>("Field Correlation Fields", kCorrelationFieldsLayout,
                                                    {{20, {"Flags "}}, {35, {"index "}}});
    ExpectUpgrades<CUDBFieldFunctionStateTable>("Field Function State", kFunctionStateLayout, {{35, {"index "}}});
}

TEST_F(FieldStateTables, NewCorrelationRowsHoldTheDefaults)
{
    CUDBFieldCorrelationTable correlation(&m_db);
    ASSERT_TRUE(correlation.OpenOrCreate(true, 0));
    CUDBFieldCorrelationFieldsTable fields(&m_db);
    ASSERT_TRUE(fields.OpenOrCreate(true, 0));
    {
        CUDBFieldCorrelationSet set(&m_db);
        set.Open();
        // No member is assigned between AddNew and Update, so the values read back below are the
        // defaults given to a new row.
        set.AddNew();
        set.Update();
        CUDBFieldCorrelationFieldsSet compared(&m_db);
        compared.Open();
        compared.AddNew();
        compared.Update();
    }
    CUDBFieldCorrelationSet set(&m_db);
    set.Open();
    EXPECT_EQ(set.m_flags, 0x1002);
    EXPECT_EQ(set.m_lead, 4);
    EXPECT_EQ(set.m_minimumLead, 0);
    EXPECT_EQ(set.m_samplesInAdvance, 1);
    EXPECT_EQ(set.m_percentOfRange, 80);
    EXPECT_EQ(set.m_start, foundation::DateTime(0.0));
    CUDBFieldCorrelationFieldsSet compared(&m_db);
    compared.Open();
    EXPECT_EQ(compared.m_flags, 2);
}

TEST_F(FieldStateTables, StateIsWrittenAndReadInOrder)
{
    {
        CUDBFieldFunctionStateSet set(&m_db);
        set.OpenForField(7);
        const double values[] = {1.5, foundation::kMissingValue, -3};
        for (long i = 0; i < 3; ++i)
            EXPECT_TRUE(set.WriteValue(7, i, values[i], false));
        // A row for field 8 sits in the same table, so reading field 7 must stop after its own
        // three rows.
        CUDBFieldFunctionStateSet other(&m_db);
        other.OpenForField(8);
        EXPECT_TRUE(other.WriteValue(8, 0, 99, false));
    }
    EXPECT_EQ(StoredValues(7), (std::vector<double>{1.5, foundation::kMissingValue, -3}));

    CUDBFieldFunctionStateSet set(&m_db);
    set.OpenForField(7);
    bool ok = true;
    EXPECT_EQ(set.ReadValue(ok), 1.5);
    EXPECT_EQ(set.ReadValue(ok), foundation::kMissingValue);
    EXPECT_TRUE(ok) << "the missing value is a value like any other";
    EXPECT_EQ(set.ReadValue(ok), -3);
    EXPECT_TRUE(ok);
    // Past the last row the result is kMissingValue again, the same number as the valid second
    // entry. Only the flag tells the two apart.
    EXPECT_EQ(set.ReadValue(ok), foundation::kMissingValue);
    EXPECT_FALSE(ok);
}

TEST_F(FieldStateTables, OverwriteFollowsTheStoredRows)
{
    {
        CUDBFieldFunctionStateSet set(&m_db);
        set.OpenForField(7);
        set.WriteValue(7, 0, 1, false);
        set.WriteValue(7, 1, 2, false);
    }
    {
        CUDBFieldFunctionStateSet set(&m_db);
        set.OpenForField(7);
        // Overwriting needs the current row to carry the given index. A mismatch returns false and
        // leaves the position alone, which is why index 0 can still be written next.
        EXPECT_FALSE(set.WriteValue(7, 1, 20, true)) << "the current row is index 0";
        EXPECT_TRUE(set.WriteValue(7, 0, 10, true));
        // The successful write to index 0 has moved the set on to index 1, so the call that failed
        // before now works.
        EXPECT_TRUE(set.WriteValue(7, 1, 20, true));
        EXPECT_FALSE(set.WriteValue(7, 2, 30, true)) << "no row is added at the end";
    }
    EXPECT_EQ(StoredValues(7), (std::vector<double>{10, 20}));

    CUDBFieldFunctionStateSet set(&m_db);
    set.OpenForField(7);
    // Without overwrite the call adds a row, and the pair of field 7 and index 1 is already taken.
    EXPECT_THROW(set.WriteValue(7, 1, 5, false), CDaoException) << "one row per field and index";
    // The refused row is still pending as an addition, so it is dropped before the set goes out of
    // scope.
    set.CancelUpdate();
    foundation::App().ClearMessages();
}

} // namespace
