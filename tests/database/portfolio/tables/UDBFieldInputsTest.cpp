/*
 * Checks the tables that link fields: the inputs of a field, the fields it depends on, and the
 * fields shown in a group. The first tests cover layouts, upgrades, default values and key rules.
 * The last one writes inputs as text lines, where an input is either a constant or another field
 * referred to by name, with its series added when needed. Those lines are then read one by one
 * into a new set and an InputText, which receives the field name because the text holds no field
 * ID.
 */
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "foundation/dao/DaoException.h"

#include "PortfolioRows.h"
#include "UDBFieldTestFixture.h"

namespace {

class FieldLinkTables : public fieldtest::PortfolioTest {};

const char* const kInputsLayout = R"(Primary Output Field ID INTEGER
Order SMALLINT
Input Field ID INTEGER
Numeric Value DOUBLE
Optimization Minimum DOUBLE
Optimization Maximum DOUBLE
Lead Size SMALLINT
Processing INTEGER
Processing Size SMALLINT
Samples SMALLINT
index Primary Output Field ID_Order unique (Primary Output Field ID, Order)
)";

// None of the three indexes is unique, so a field may have many dependencies and may itself be
// required by many others.
const char* const kDependencyLayout = R"(Field ID INTEGER
Required ID INTEGER
Type SMALLINT
Reference SMALLINT
Required Data ID INTEGER
index Field ID (Field ID)
index Required Data ID (Required Data ID)
index Required ID_Type (Required ID, Type)
)";

const char* const kDisplayLayout = R"(Group ID INTEGER
Order SMALLINT
Field ID INTEGER
Width SMALLINT
index Group ID_Order (Group ID, Order)
)";

TEST_F(FieldLinkTables, LayoutsAndUpgrades)
{
    ExpectNewLayout<CUDBFieldInputsTable>("Field Inputs", kInputsLayout);
    ExpectNewLayout<CUDBFieldDependencyTable>("Field Dependency", kDependencyLayout);
    ExpectNewLayout<CUDBFieldDisplayTable>("Field Display", kDisplayLayout);
    ExpectUpgrades<CUDBFieldInputsTable>(
        "Field Inputs", kInputsLayout,
        {
            {35, {}, {{"index Primary Output Field ID_Order unique", "index Primary Output Field ID_Order"}}},
            {58, {"Optimization Minimum ", "Optimization Maximum "}},
        });
    // At 47 the Required Data ID column arrives together with its index, so both lines are missing
    // from older layouts. The index on Field ID follows one version later.
    ExpectUpgrades<CUDBFieldDependencyTable>("Field Dependency", kDependencyLayout,
                                             {
                                                 {35, {"index Required ID_Type "}},
                                                 {47, {"Required Data ID ", "index Required Data ID "}},
                                                 {48, {"index Field ID "}},
                                             });
}

TEST_F(FieldLinkTables, RowsAndTheirDefaults)
{
    portfoliorows::AddFieldsWithIds(m_db, {5});
    CUDBFieldDisplayTable display(&m_db);
    ASSERT_TRUE(display.OpenOrCreate(true, 0));
    CUDBFieldDependencyTable dependency(&m_db);
    ASSERT_TRUE(dependency.OpenOrCreate(true, 0));
    CUDBFieldInputsTable inputs(&m_db);
    ASSERT_TRUE(inputs.OpenOrCreate(true, 0));
    {
        CUDBFieldDisplaySet set(&m_db);
        set.Open();
        set.AddNew();
        // Only the group is assigned, so the width of -1 read below is the default.
        set.m_groupID = 3;
        set.Update();
    }
    CUDBFieldDisplaySet shown(&m_db);
    shown.Open(kDaoReadOnly);
    EXPECT_EQ(shown.m_groupID, 3);
    EXPECT_EQ(shown.m_width, -1);

    {
        CUDBFieldDependencySet set(&m_db);
        set.Open();
        // The arguments are the field, the required field, the type, the reference and the
        // required data ID, as the checks on the second row show: 5, 8, 1, 256 and 2.
        set.AddDependency(5, 7, 16, 16, 0);
        set.AddDependency(5, 8, 1, 256, 2);
    }
    CUDBFieldDependencySet dep(&m_db);
    // Both conditions apply together. The first row requires field 7 with type 16, so only the
    // second row fits.
    dep.SetFilterTwoIds(CUDBFieldDependencyTable::kRequiredID, 8, CUDBFieldDependencyTable::kType, 1);
    dep.Open(kDaoReadOnly);
    ASSERT_FALSE(dep.IsEOF());
    EXPECT_EQ(dep.m_fieldID, 5);
    EXPECT_EQ(dep.m_reference, 256);
    EXPECT_EQ(dep.m_requiredDataID, 2);

    CUDBFieldInputsSet set(&m_db);
    set.Open();
    set.AddNew();
    set.m_primaryOutputFieldID = 5;
    set.m_order = 1;
    set.m_numericValue = 2.5;
    set.m_processing = 0x2000000;
    set.Update();
    CUDBFieldInputsSet copy(&m_db);
    // The copy takes the values straight from the members of the other set and is never opened
    // itself.
    copy.CopyValues(set);
    EXPECT_EQ(copy.m_numericValue, 2.5);
    EXPECT_EQ(copy.m_processing, 0x2000000);
    set.AddNew();
    set.m_primaryOutputFieldID = 5;
    // Owner 5 and order 1 repeat the row just stored, which the unique index refuses.
    set.m_order = 1;
    EXPECT_THROW(set.Update(), CDaoException) << "one input per position";
    // The refused addition is still pending and has to be dropped.
    set.CancelUpdate();
    foundation::App().ClearMessages();
}

TEST_F(FieldLinkTables, InputTextLines)
{
    AddSeriesRow(1, "MSFT");
    AddSeriesRow(2, "ES", 65541);
    const long owner = AddFieldRow("Avg", 0x32, 30, 1);
    const long close = AddFieldRow("Close", 0x21, 30, 1);
    // This field has the same name as the one before but belongs to series 2, so the name alone
    // would not tell them apart. The next field has series 0 and belongs to group 4 instead.
    const long other = AddFieldRow("Close", 0x21, 30, 2);
    const long groupOnly = AddFieldRow("Grp", 0x32, 30, 0, 4);

    // The members from always to orderBase are passed to WriteText: whether the series is written
    // even for the owner's own series, the series used for a field that has none, the IDs of the
    // exported fields, and an offset added to the order. The member complete is the expected
    // result.
    struct Case {
        const char* what;
        long inputField;
        double value, minimum, maximum;
        short order, lead, procSize, samples;
        std::int32_t processing;
        bool always;
        long fallback;
        std::vector<long> exported;
        int orderBase;
        bool complete;
        const char* text;
    };
    // Zero settings are mostly left out, but order -1 writes I_PROCESSING even when it is 0.
    // Optimization limits appear only if they differ, so 3 and 3 give no lines while 1 and 20 do.
    // The constant's order 2 with base 10 is written as 12. An input field missing from the
    // exported list makes the result false, yet its lines are still written. A field reference is
    // split by tabs, as in ES, 65541 and Close.
    const Case cases[] = {
        {"constant", 0, 14.5, 3, 3, 2, 0, 0, 0, 0, false, 0, {}, 10, true, " INPUT: 12\n I_VALUE: 14.5\n\n"},
        {"optimised constant",
         0,
         -0.25,
         1,
         20,
         0,
         0,
         0,
         0,
         0x2000000,
         false,
         0,
         {},
         0,
         true,
         " INPUT: 0\n I_VALUE: -0.25\n I_PROCESSING: 33554432\n I_OPTMIN: 1\n I_OPTMAX: 20\n\n"},
        {"own series",
         close,
         0,
         0,
         0,
         1,
         2,
         5,
         3,
         4,
         false,
         0,
         {close},
         0,
         true,
         " INPUT: 1\n I_FIELD: Close\n I_LEAD: 2\n I_PROCESSING: 4\n I_PROCSIZE: 5\n I_SAMPLES: 3\n\n"},
        {"another series",
         other,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         false,
         0,
         {other},
         0,
         true,
         " INPUT: 1\n I_FIELD: ES\t65541\tClose\n\n"},
        {"series always written",
         close,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         true,
         0,
         {close},
         0,
         true,
         " INPUT: 1\n I_FIELD: MSFT\tClose\n\n"},
        {"output selector",
         close,
         0,
         0,
         0,
         -1,
         0,
         0,
         0,
         0,
         false,
         0,
         {close},
         0,
         true,
         " INPUT: -1\n I_FIELD: Close\n I_PROCESSING: 0\n\n"},
        {"not exported", close, 0, 0, 0, 1, 0, 0, 0, 0, false, 0, {other}, 0, false, " INPUT: 1\n I_FIELD: Close\n\n"},
        {"group field, fallback series",
         groupOnly,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         true,
         2,
         {},
         0,
         false,
         " INPUT: 1\n I_FIELD: ES\t65541\tGrp\n\n"},
        {"group field, no series",
         groupOnly,
         0,
         0,
         0,
         1,
         0,
         0,
         0,
         0,
         true,
         0,
         {},
         0,
         false,
         " INPUT: 1\n I_FIELD: Grp\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUDBFieldInputsSet set(&m_db);
        set.m_primaryOutputFieldID = owner;
        set.m_inputFieldID = c.inputField;
        set.m_numericValue = c.value;
        set.m_optimizationMinimum = c.minimum;
        set.m_optimizationMaximum = c.maximum;
        set.m_order = c.order;
        set.m_leadSize = c.lead;
        set.m_processingSize = c.procSize;
        set.m_samples = c.samples;
        set.m_processing = c.processing;
        std::ostringstream out;
        EXPECT_EQ(set.WriteText(out, c.always, c.fallback, c.exported, c.orderBase), c.complete);
        EXPECT_EQ(out.str(), c.text);

        // A new set is used for every case, so a setting whose line was left out has to come back
        // as 0 from the set's own starting values.
        CUDBFieldInputsSet read(&m_db);
        CUDBFieldInputsSet::InputText input;
        for (const auto& line : Lines(c.text)) {
            // The text ends with a blank line, which is skipped because ReadTextLine is meant to
            // get lines with a key.
            if (!line.empty()) {
                EXPECT_TRUE(read.ReadTextLine(line, input)) << line;
            }
        }
        // The base is not taken off again on reading: the constant comes back with order 12, not
        // 2.
        EXPECT_EQ(read.m_order, c.order + c.orderBase);
        EXPECT_EQ(read.m_leadSize, c.lead);
        EXPECT_EQ(read.m_processingSize, c.procSize);
        EXPECT_EQ(read.m_samples, c.samples);
        EXPECT_EQ(read.m_processing, c.processing);
        if (c.inputField == 0) {
            EXPECT_EQ(read.m_numericValue, c.value);
            // Equal limits were never written, so the 3 of the first case returns as 0.
            EXPECT_EQ(read.m_optimizationMinimum, c.minimum == c.maximum ? 0.0 : c.minimum);
        } else {
            // Only the bare field name is expected here, even when the line also carried a series
            // symbol and number.
            EXPECT_EQ(input.fieldName, m_db.GetFieldName(c.inputField));
        }
    }
    CUDBFieldInputsSet read(&m_db);
    CUDBFieldInputsSet::InputText input;
    // A comma is not accepted as a decimal sign, and an unknown key is reported as false instead
    // of being skipped.
    EXPECT_FALSE(read.ReadTextLine(" I_VALUE: 1,5", input));
    EXPECT_FALSE(read.ReadTextLine(" I_UNKNOWN: 1", input));
    ExpectNoMessages();
}

} // namespace
