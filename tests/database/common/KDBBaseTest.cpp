/*
 * Exercises the shared table, record set and database base classes against a real database file.
 * SampleTable supplies the columns and indexes that OpenOrCreate asks for, and SampleSet maps the
 * same columns to members. The fixture makes a new file for each test and clears the application's
 * messages, so tests can end by checking that nothing was reported. Most tests first create the
 * table through SampleTable, since a record set needs it to exist, then add rows and check the
 * result through a second object.
 */
#include "database/common/DatabaseBases.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/numeric/NumericMatrix.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

namespace {

namespace fs = std::filesystem;

class TestDatabase : public CKDBDatabase {
public:
    void OpenFile(const std::string& path)
    {
        if (fs::exists(path))
            Open(path);
        else
            Create(path);
        // Reached only if Open or Create returned; an exception from either skips it.
        m_status = kKDBOpen;
    }
};

// A small table class: key, a text column, a date and two indexes; it records its upgrades and
// can be told to fail while creating its columns.
class SampleTable : public CUDBTable {
public:
    SampleTable(CKDBDatabase* db, const std::string& name = "Sample") : CUDBTable(db, name) {}

    void CreateKeyFields() override
    {
        Guarded([&] { CreateField("[Sample ID]", kColumnLong, 0, kColumnAutoIncrement); });
    }
    void CreateFields() override
    {
        Guarded([&] {
            AddField("Name", kColumnText, 255, kColumnVariableLength | kColumnAllowZeroLength);
            AddShortField("[Count]");
            AddDateField("[When]");
            CreateSingleColumnIndex("[Sample ID]", true, false);
            CreateTwoColumnIndex("[Name]", "[When]", false);
            // Thrown last, when the columns and indexes have already been asked for, so the test
            // covers the removal of a table that is partly built.
            if (m_failColumns)
                throw CDaoException(foundation::jet::kDuplicateField, "Cannot define field name more than once.");
        });
    }
    void Upgrade(int storedVersion) override { m_upgradedFrom = storedVersion; }

    bool m_failColumns = false;
    // Stays -1 until Upgrade is called, which keeps "not upgraded" apart from an upgrade from
    // version 0.
    int m_upgradedFrom = -1;
};

class SampleSet : public CUDBRecordSet {
public:
    // The members have no initialisers, so the constructor fills them. The virtual call runs this
    // class's own SetDefaults, as a derived part does not exist yet.
    explicit SampleSet(CKDBDatabase* db) : CUDBRecordSet(db, "Sample") { SetDefaults(); }
    void SetDefaults() override
    {
        m_id = 0;
        m_name = "unnamed";
        m_count = 7;
        // Has to match the number of columns exchanged below; a new column changes both.
        m_fields = 3;
    }
    void DoFieldExchange(CDaoFieldExchange& fx) override
    {
        fx.SetSpare(0);
        // The key is an auto-increment column, so it is read but not written: a new row has m_id 0
        // here and still gets its own id in the table.
        ExchangeLongNoStore(fx, "[Sample ID]", m_id);
        ExchangeText(fx, "[Name]", m_name);
        ExchangeShort(fx, "[Count]", m_count);
    }
    std::int32_t m_id;
    std::string m_name;
    short m_count;
};

class KDBBase : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        // Two random numbers keep the directories of test runs going on at the same time apart.
        m_dir = fs::temp_directory_path() / ("orvanta-kdb-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_dir);
        m_db.OpenFile((m_dir / "test.mdb").string());
        // The message list belongs to the application object, which outlives a single test, so
        // messages of an earlier test would spoil the later checks for an empty list.
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        m_db.Close();
        fs::remove_all(m_dir);
    }
    long count(const std::string& table)
    {
        CDaoRecordset set(&m_db);
        set.Open(kDaoReadOnly | kDaoCountRecords, "SELECT * FROM [" + table + "]");
        return set.GetRecordCount();
    }
    void addRow(const std::string& name, short n)
    {
        SampleSet set(&m_db);
        set.Open();
        // Has to come before the assignments, because it puts the defaults back into the members
        // and would overwrite them.
        set.AddNew();
        set.m_name = name;
        set.m_count = n;
        set.Update();
    }

    fs::path m_dir;
    TestDatabase m_db;
};

TEST_F(KDBBase, OpenOrCreateMakesAMissingTableInItsLatestLayout)
{
    SampleTable table(&m_db);
    // Version 12 is passed, yet no upgrade may run, because the table is made in its latest
    // layout.
    EXPECT_TRUE(table.OpenOrCreate(true, 12));
    EXPECT_EQ(table.GetState(), CKDBTable::kOpen);
    EXPECT_EQ(table.m_upgradedFrom, -1) << "a new table is not upgraded";
    EXPECT_TRUE(table.HasField("name"));
    EXPECT_TRUE(table.HasField("when"));
    table.DeleteIndex("Name_When"); // the two-column index carries both bare names
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, AFailureWhileCreatingLeavesNoTable)
{
    SampleTable table(&m_db);
    table.m_failColumns = true;
    EXPECT_FALSE(table.OpenOrCreate(true, 0));
    EXPECT_EQ(table.GetState(), CKDBTable::kFailed);
    EXPECT_FALSE(m_db.TableExists("Sample"));
}

TEST_F(KDBBase, MissingTableWithoutCreateFailsQuietly)
{
    SampleTable table(&m_db);
    EXPECT_FALSE(table.OpenOrCreate(false, 0));
    // A table that is merely absent gives kNotFound and no message, unlike kFailed after a
    // creation that broke off.
    EXPECT_EQ(table.GetState(), CKDBTable::kNotFound);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, ExistingTableIsUpgradedOnlyFromAStoredVersion)
{
    {
        SampleTable table(&m_db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
    }
    SampleTable atZero(&m_db);
    // Stored version 0 means there is nothing to upgrade from, so Upgrade is not called even
    // though the table exists; with 5 below it is called and receives 5.
    EXPECT_TRUE(atZero.OpenOrCreate(true, 0));
    EXPECT_EQ(atZero.m_upgradedFrom, -1);
    atZero.Close();
    SampleTable atFive(&m_db);
    EXPECT_TRUE(atFive.OpenOrCreate(true, 5));
    EXPECT_EQ(atFive.m_upgradedFrom, 5);
}

TEST_F(KDBBase, AddNewStartsFromTheDefaultsAndDeleteWhereBindsItsValues)
{
    SampleTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    {
        SampleSet set(&m_db);
        set.Open();
        set.AddNew();
        set.Update();
    }
    addRow("x\" OR 1=1 --", 3);
    addRow("kept", 4);
    {
        SampleSet set(&m_db);
        set.SetFilterId("[Sample ID]", 1);
        set.Open();
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_name, "unnamed");
        EXPECT_EQ(set.m_count, 7);
    }
    EXPECT_EQ(count("Sample"), 3);
    // Leaves 2 of 3 rows. Were the text made part of the statement, its OR 1=1 would match each
    // row and leave 0.
    m_db.DeleteWhere("Sample", "[Name]", std::string("x\" OR 1=1 --"));
    EXPECT_EQ(count("Sample"), 2) << "the text is a value, not SQL";
    m_db.DeleteWhere("Sample", "[Name]", std::string("KEPT"), "[Count]", 4);
    EXPECT_EQ(count("Sample"), 1) << "text compares without regard to case";
    // An empty table name deletes nothing, while a table name without a column, as below, empties
    // the table.
    m_db.DeleteWhere("");
    EXPECT_EQ(count("Sample"), 1);
    m_db.DeleteWhere("Sample");
    EXPECT_EQ(count("Sample"), 0);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, FilterAndSortBuilders)
{
    SampleSet set(&m_db);
    // The descending flag applies to the first column alone. No table is needed here, as the
    // builders only fill the sort and filter members.
    set.SetSortThreeColumns("[A]", "[B]", "[C]", true);
    EXPECT_EQ(set.m_sort, "[A] DESC, [B], [C]");
    set.SetSortThreeColumns("[A]", "[B]", "[C]", false);
    EXPECT_EQ(set.m_sort, "[A], [B], [C]");
    set.SetSortOrder("[A]", true);
    EXPECT_EQ(set.m_sort, "[A] DESC");
    set.SetFilterTextAndId("[Name]", "a\"b", "[ID]", 4);
    EXPECT_EQ(set.m_filter, "[Name] = ? AND [ID] = ?");
    ASSERT_EQ(set.m_filterParams.size(), 2u);
    EXPECT_EQ(set.m_filterParams[0].AsText(), "a\"b");
    EXPECT_EQ(CKDBTable::StripColumnBrackets("[Field ID]"), "Field ID");
    // Brackets are removed only as a pair; a lone closing one stays part of the name.
    EXPECT_EQ(CKDBTable::StripColumnBrackets("Field ID]"), "Field ID]");
}

TEST_F(KDBBase, SelectMinMaxAndRowsIntoMatrix)
{
    SampleTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    SampleSet set(&m_db);
    EXPECT_FALSE(set.SelectMinMax("[Count]", true).HasValue()) << "no rows";
    addRow("a", 3);
    addRow("b", 9);
    addRow("c", 5);
    EXPECT_EQ(set.SelectMinMax("[Count]", true).AsInt(), 9);
    // The filter leaves out "a" with 3, so the minimum is taken from 9 and 5. The flag selects the
    // maximum when true and the minimum when false.
    EXPECT_EQ(set.SelectMinMax("[Count]", false, "[Name] <> ?", {foundation::DbValue("a")}).AsInt(), 5);
    EXPECT_FALSE(set.SelectMinMax("[Nope]", true).HasValue());
    EXPECT_TRUE(foundation::App().Messages().empty()) << "an unknown column is not reported";

    CNumericMatrix matrix;
    SampleSet empty(&m_db);
    empty.SetFilterId("[Count]", 100);
    empty.Open();
    EXPECT_FALSE(empty.GetRowsIntoMatrix(matrix));
    EXPECT_EQ(matrix.GetRows(), 0);

    SampleSet all(&m_db);
    all.SetSortOrder("[Count]");
    all.Open();
    ASSERT_TRUE(all.GetRowsIntoMatrix(matrix));
    ASSERT_EQ(matrix.GetRows(), 3);
    // Sorted by count, the rows are 3, 5, 9; column 2 is the count, after the key and the name.
    EXPECT_DOUBLE_EQ(matrix.At(0, 2), 3.0);
    EXPECT_DOUBLE_EQ(matrix.At(2, 2), 9.0);
}

TEST_F(KDBBase, ChangeFieldTypeWidensAndKeepsValues)
{
    SampleTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    addRow("a", -3);
    addRow("b", 32000);
    SampleTable again(&m_db);
    ASSERT_TRUE(again.OpenOrCreate(true, 0));
    // The column starts as a short. One negative value and one near the upper limit of a short,
    // 32767, show that sign and size survive the change.
    again.ChangeFieldType("Count");
    again.Close();
    EXPECT_TRUE(foundation::App().Messages().empty());
    CDaoRecordset set(&m_db);
    set.Open(kDaoReadOnly, "SELECT * FROM [Sample] ORDER BY [Sample ID]");
    CDaoFieldInfo info;
    set.GetFieldInfoByName("Count", info);
    EXPECT_EQ(info.type, kColumnLong);
    EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), -3);
    set.MoveNext();
    EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), 32000);
    SampleTable check(&m_db);
    ASSERT_TRUE(check.OpenOrCreate(false, 0));
    EXPECT_FALSE(check.HasField("Count OLD"));
}

// A widening killed after its rename, or after adding the new column, is finished by the next
// call with every value, instead of failing on the rename and leaving them in the old column.
TEST_F(KDBBase, ChangeFieldTypeFinishesAnInterruptedWidening)
{
    // Both passes start with the values in "Count OLD"; in the second, an empty new "Count" stands
    // beside it, so finding that column must not be taken for a finished copy.
    for (const bool newColumnAdded : {false, true}) {
        SCOPED_TRACE(newColumnAdded ? "killed after the new column was added" : "killed after the rename");
        {
            SampleTable table(&m_db);
            ASSERT_TRUE(table.OpenOrCreate(true, 0));
            table.Close();
        }
        addRow("a", -3);
        addRow("b", 32000);
        m_db.Execute("ALTER TABLE [Sample] RENAME COLUMN [Count] TO [Count OLD]");
        if (newColumnAdded)
            m_db.Execute("ALTER TABLE [Sample] ADD COLUMN [Count] INTEGER");
        // The statements above changed the columns directly, so the table definitions are read
        // again before a table object relies on them.
        m_db.RefreshTableDefs();

        SampleTable again(&m_db);
        ASSERT_TRUE(again.OpenOrCreate(false, 0));
        again.ChangeFieldType("Count");
        EXPECT_FALSE(again.HasField("Count OLD"));
        again.Close();
        EXPECT_TRUE(foundation::App().Messages().empty());
        CDaoRecordset set(&m_db);
        set.Open(kDaoReadOnly, "SELECT [Count] FROM [Sample] ORDER BY [Sample ID]");
        EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), -3);
        set.MoveNext();
        EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), 32000);
        set.Close();
        // Without the drop, the second pass would find this table and add its rows to the two
        // already there. The record set on it is closed first.
        m_db.Execute("DROP TABLE [Sample]");
        m_db.RefreshTableDefs();
    }
}

} // namespace
