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
        m_nStatus = kKDBOpen;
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
            if (failColumns)
                throw CDaoException(foundation::jet::kDuplicateField, "Cannot define field name more than once.");
        });
    }
    void Upgrade(int storedVersion) override { upgradedFrom = storedVersion; }

    bool failColumns = false;
    int upgradedFrom = -1;
};

class SampleSet : public CUDBRecordSet {
public:
    explicit SampleSet(CKDBDatabase* db) : CUDBRecordSet(db, "Sample") { SetDefaults(); }
    void SetDefaults() override
    {
        m_id = 0;
        m_name = "unnamed";
        m_count = 7;
        m_nFields = 3;
    }
    void DoFieldExchange(CDaoFieldExchange& fx) override
    {
        fx.SetSpare(0);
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
        dir = fs::temp_directory_path() / ("orvanta-kdb-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
        db.OpenFile((dir / "test.mdb").string());
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        db.Close();
        fs::remove_all(dir);
    }
    long count(const std::string& table)
    {
        CDaoRecordset set(&db);
        set.Open(kDaoReadOnly | kDaoCountRecords, "SELECT * FROM [" + table + "]");
        return set.GetRecordCount();
    }
    void addRow(const std::string& name, short n)
    {
        SampleSet set(&db);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_count = n;
        set.Update();
    }

    fs::path dir;
    TestDatabase db;
};

TEST_F(KDBBase, OpenOrCreateMakesAMissingTableInItsLatestLayout)
{
    SampleTable table(&db);
    EXPECT_TRUE(table.OpenOrCreate(true, 12));
    EXPECT_EQ(table.GetState(), CKDBTable::kOpen);
    EXPECT_EQ(table.upgradedFrom, -1) << "a new table is not upgraded";
    EXPECT_TRUE(table.HasField("name"));
    EXPECT_TRUE(table.HasField("when"));
    table.DeleteIndex("Name_When"); // the two-column index carries both bare names
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, AFailureWhileCreatingLeavesNoTable)
{
    SampleTable table(&db);
    table.failColumns = true;
    EXPECT_FALSE(table.OpenOrCreate(true, 0));
    EXPECT_EQ(table.GetState(), CKDBTable::kFailed);
    EXPECT_FALSE(db.TableExists("Sample"));
}

TEST_F(KDBBase, MissingTableWithoutCreateFailsQuietly)
{
    SampleTable table(&db);
    EXPECT_FALSE(table.OpenOrCreate(false, 0));
    EXPECT_EQ(table.GetState(), CKDBTable::kNotFound);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, ExistingTableIsUpgradedOnlyFromAStoredVersion)
{
    {
        SampleTable table(&db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
    }
    SampleTable atZero(&db);
    EXPECT_TRUE(atZero.OpenOrCreate(true, 0));
    EXPECT_EQ(atZero.upgradedFrom, -1);
    atZero.Close();
    SampleTable atFive(&db);
    EXPECT_TRUE(atFive.OpenOrCreate(true, 5));
    EXPECT_EQ(atFive.upgradedFrom, 5);
}

TEST_F(KDBBase, AddNewStartsFromTheDefaultsAndDeleteWhereBindsItsValues)
{
    SampleTable table(&db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    {
        SampleSet set(&db);
        set.Open();
        set.AddNew();
        set.Update();
    }
    addRow("x\" OR 1=1 --", 3);
    addRow("kept", 4);
    {
        SampleSet set(&db);
        set.SetFilterId("[Sample ID]", 1);
        set.Open();
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_name, "unnamed");
        EXPECT_EQ(set.m_count, 7);
    }
    EXPECT_EQ(count("Sample"), 3);
    db.DeleteWhere("Sample", "[Name]", std::string("x\" OR 1=1 --"));
    EXPECT_EQ(count("Sample"), 2) << "the text is a value, not SQL";
    db.DeleteWhere("Sample", "[Name]", std::string("KEPT"), "[Count]", 4);
    EXPECT_EQ(count("Sample"), 1) << "text compares without regard to case";
    db.DeleteWhere("");
    EXPECT_EQ(count("Sample"), 1);
    db.DeleteWhere("Sample");
    EXPECT_EQ(count("Sample"), 0);
    EXPECT_TRUE(foundation::App().Messages().empty());
}

TEST_F(KDBBase, FilterAndSortBuilders)
{
    SampleSet set(&db);
    set.SetSortThreeColumns("[A]", "[B]", "[C]", true);
    EXPECT_EQ(set.m_strSort, "[A] DESC, [B], [C]");
    set.SetSortThreeColumns("[A]", "[B]", "[C]", false);
    EXPECT_EQ(set.m_strSort, "[A], [B], [C]");
    set.SetSortOrder("[A]", true);
    EXPECT_EQ(set.m_strSort, "[A] DESC");
    set.SetFilterTextAndId("[Name]", "a\"b", "[ID]", 4);
    EXPECT_EQ(set.m_strFilter, "[Name] = ? AND [ID] = ?");
    ASSERT_EQ(set.m_filterParams.size(), 2u);
    EXPECT_EQ(set.m_filterParams[0].AsText(), "a\"b");
    EXPECT_EQ(CKDBTable::StripColumnBrackets("[Field ID]"), "Field ID");
    EXPECT_EQ(CKDBTable::StripColumnBrackets("Field ID]"), "Field ID]");
}

TEST_F(KDBBase, SelectMinMaxAndRowsIntoMatrix)
{
    SampleTable table(&db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    SampleSet set(&db);
    EXPECT_FALSE(set.SelectMinMax("[Count]", true).HasValue()) << "no rows";
    addRow("a", 3);
    addRow("b", 9);
    addRow("c", 5);
    EXPECT_EQ(set.SelectMinMax("[Count]", true).AsInt(), 9);
    EXPECT_EQ(set.SelectMinMax("[Count]", false, "[Name] <> ?", {foundation::DbValue("a")}).AsInt(), 5);
    EXPECT_FALSE(set.SelectMinMax("[Nope]", true).HasValue());
    EXPECT_TRUE(foundation::App().Messages().empty()) << "an unknown column is not reported";

    CNumericMatrix matrix;
    SampleSet empty(&db);
    empty.SetFilterId("[Count]", 100);
    empty.Open();
    EXPECT_FALSE(empty.GetRowsIntoMatrix(matrix));
    EXPECT_EQ(matrix.GetRows(), 0);

    SampleSet all(&db);
    all.SetSortOrder("[Count]");
    all.Open();
    ASSERT_TRUE(all.GetRowsIntoMatrix(matrix));
    ASSERT_EQ(matrix.GetRows(), 3);
    EXPECT_DOUBLE_EQ(matrix.At(0, 2), 3.0);
    EXPECT_DOUBLE_EQ(matrix.At(2, 2), 9.0);
}

TEST_F(KDBBase, ChangeFieldTypeWidensAndKeepsValues)
{
    SampleTable table(&db);
    ASSERT_TRUE(table.OpenOrCreate(true, 0));
    table.Close();
    addRow("a", -3);
    addRow("b", 32000);
    SampleTable again(&db);
    ASSERT_TRUE(again.OpenOrCreate(true, 0));
    again.ChangeFieldType("Count");
    again.Close();
    EXPECT_TRUE(foundation::App().Messages().empty());
    CDaoRecordset set(&db);
    set.Open(kDaoReadOnly, "SELECT * FROM [Sample] ORDER BY [Sample ID]");
    CDaoFieldInfo info;
    set.GetFieldInfoByName("Count", info);
    EXPECT_EQ(info.m_nType, kColumnLong);
    EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), -3);
    set.MoveNext();
    EXPECT_EQ(set.GetFieldVariantByName("Count").AsInt(), 32000);
    SampleTable check(&db);
    ASSERT_TRUE(check.OpenOrCreate(false, 0));
    EXPECT_FALSE(check.HasField("Count OLD"));
}

} // namespace
