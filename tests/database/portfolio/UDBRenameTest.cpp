// Dependent fields, renaming a field through the group tree, and deleting series values.

#include "UDBGroupsTestFixture.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <string>

namespace {

using groupstest::DateTime;
using groupstest::DbValue;

class Rename : public groupstest::PortfolioFixture {
protected:
    std::string Name(long fieldId) { return m_db.GetFieldName(fieldId, nullptr, nullptr, true, true); }
    long Column(const std::string& column, long fieldId)
    {
        return ScalarLong("SELECT [" + column + "] FROM [Fields] WHERE [Field ID] = ?", {DbValue(fieldId)});
    }
    void Depends(long field, long required, long type = 1, long reference = 1)
    {
        Insert("Field Dependency", {{"Field ID", DbValue(field)},
                                    {"Required ID", DbValue(required)},
                                    {"Required Data ID", DbValue(0L)},
                                    {"Type", DbValue(type)},
                                    {"Reference", DbValue(reference)}});
    }
    long Bars(long dataId) { return Count("Data Series:" + std::to_string(dataId)); }
    void AddBars(long dataId, int count)
    {
        for (int day = 0; day < count; ++day)
            m_db.Execute("INSERT INTO [Data Series:" + std::to_string(dataId) + "] ([Date], [Close]) VALUES (?, ?)",
                         {DbValue(m_first + day), DbValue(1.0)});
        m_db.UpdateSeriesDateRange(dataId, 0);
    }
    const double m_first = 40000.0;
};

TEST_F(Rename, DependentsThroughRowsAndPlaceholders)
{
    const long group = m_db.AddGroup("G", CUDBGroupsSet::kTopGroupId);
    const long s = AddSeries("S");
    ASSERT_TRUE(m_db.AddSeriesToGroup(s, group));
    const long close = m_db.FindSeriesFieldId(s, "Close", true);
    const long user = AddField(s, 0, "User", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long gone = AddField(s, 0, "Gone", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long traded = AddField(s, 0, "Traded", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    Depends(user, close);
    Depends(gone, close);
    Depends(traded, close, 16, 16);
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = ?", {DbValue(gone)});

    CIDList ids;
    m_db.CollectDependentFields(close, ids, 0x7FFF, 0xF);
    EXPECT_EQ(ids, (CIDList{user})) << "a dependant pending deletion and a type outside the mask are left";
    m_db.CollectDependentFields(close, ids, 0x7FFF, 0xFF);
    EXPECT_EQ(ids, (CIDList{user, traded})) << "nothing is listed twice";

    const long placeholder = m_db.FindGroupFieldId(group, "Close");
    const long groupUser = AddField(0, group, "GroupUser", kOriginFunction | kOriginHasInputs);
    AddInput(groupUser, placeholder);
    ids.clear();
    m_db.CollectDependentFields(placeholder, ids, 0x100, 0xF);
    EXPECT_TRUE(ids.empty()) << "a placeholder stands for its members, not for itself";
    m_db.CollectDependentFields(placeholder, ids, 0x11, 0xF);
    EXPECT_EQ(ids, (CIDList{user, groupUser}));
}

TEST_F(Rename, SeriesFieldColumnAndPlaceholders)
{
    const long group = m_db.AddGroup("G", CUDBGroupsSet::kTopGroupId);
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, group));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, group));
    const long volA = AddField(a, 0, "Vol", kOriginRawData);
    const long volB = AddField(b, 0, "Vol", kOriginRawData);
    const long onlyA = AddField(a, 0, "Mine", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long fixedA = AddField(a, 0, "Fix", kOriginFixed);
    m_db.CreateGroupFieldsFrom(a, 0, group);
    m_db.CreateGroupFieldsFrom(b, 0, group);
    const long volPlaceholder = m_db.FindGroupFieldId(group, "Vol");
    const long minePlaceholder = m_db.FindGroupFieldId(group, "Mine");
    ASSERT_GT(minePlaceholder, 0);

    ASSERT_TRUE(m_db.RenameField(onlyA, "Yours"));
    EXPECT_EQ(Name(onlyA), "Yours");
    EXPECT_EQ(Column("Pending Update Type", onlyA), kPendingRename);
    EXPECT_EQ(Name(minePlaceholder), "Yours") << "the only series of the name takes its placeholder along";
    EXPECT_TRUE(m_db.GetSeriesFlags(a) & 0x1000);

    ASSERT_TRUE(m_db.RenameField(fixedA, "Fixed"));
    EXPECT_EQ(Column("Pending Update Type", fixedA), 0) << "a fixed field has no column to rename";

    ASSERT_TRUE(m_db.RenameField(volA, "Volume"));
    EXPECT_EQ(Name(volPlaceholder), "Vol") << "B still supplies the old name";
    EXPECT_GT(m_db.FindGroupFieldId(group, "Volume"), 0) << "and the new name gets its own placeholder";
    ASSERT_TRUE(m_db.RenameField(volB, "Volume"));
    EXPECT_FALSE(m_db.FieldExists(volPlaceholder, true)) << "the group has a placeholder of the new name already";

    // Renaming a placeholder renames what it stands for.
    ASSERT_TRUE(m_db.RenameField(m_db.FindGroupFieldId(group, "Volume"), "Turnover"));
    EXPECT_EQ(Name(volA), "Turnover");
    EXPECT_EQ(Name(volB), "Turnover");

    EXPECT_FALSE(m_db.RenameField(volA, ""));
    EXPECT_FALSE(m_db.RenameField(volA, "Bad]Name"));
    EXPECT_FALSE(m_db.RenameField(0, "X"));
}

TEST_F(Rename, RefusedWhenDependantsAreUsedInTurn)
{
    const long s = AddSeries("S");
    const long close = m_db.FindSeriesFieldId(s, "Close", true);
    const long middle = AddField(s, 0, "Middle", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    const long top = AddField(s, 0, "Top", kOriginFunction | kOriginHasInputs | kOriginPrimaryOutput);
    Depends(middle, close, 1, 0x100);
    Depends(top, middle, 1, 1);
    EXPECT_FALSE(m_db.RenameField(close, "Last"));
    EXPECT_EQ(Name(close), "Close");
    EXPECT_EQ(Column("Pending Update Type", close), 0);
    EXPECT_TRUE(m_services.m_updates.empty()) << "a refusal changes nothing";
}

TEST_F(Rename, DeletingSeriesValues)
{
    const long group = m_db.AddGroup("G", CUDBGroupsSet::kTopGroupId);
    const long a = AddSeries("A");
    const long b = AddSeries("B");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, group));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, group));
    AddBars(a, 5);
    AddBars(b, 5);

    EXPECT_TRUE(m_db.DeleteSeriesValuesInRange(a, 0, DateTime(m_first + 1), DateTime(m_first + 2)));
    EXPECT_EQ(Bars(a), 3);
    EXPECT_FALSE(m_db.DeleteSeriesValuesInRange(a, 0, DateTime(m_first + 3), DateTime(m_first + 1)))
        << "an inverted range deletes nothing";
    EXPECT_EQ(Bars(a), 3);

    EXPECT_TRUE(m_db.DeleteSeriesValuesInRange(0, group, DateTime(m_first + 4), DateTime(0.0)))
        << "from a date to the last bar, in every series of the group";
    EXPECT_EQ(Bars(a), 2);
    EXPECT_EQ(Bars(b), 4);
    EXPECT_TRUE(m_db.DeleteSeriesValuesInRange(b, 0, DateTime(0.0), DateTime(0.0)));
    EXPECT_EQ(Bars(b), 0);
    DateTime first, last;
    std::int32_t period = 0;
    m_db.MergeSeriesDateRange(b, first, last, period, 18);
    EXPECT_FALSE(last.IsValid() && last.Value() != 0.0) << "the stored dates follow the values";
    EXPECT_TRUE(m_db.DeleteSeriesValuesInRange(0, m_db.AddGroup("Empty", CUDBGroupsSet::kTopGroupId), DateTime(0.0),
                                               DateTime(0.0)));
    EXPECT_FALSE(m_db.DeleteSeriesValuesInRange(0, 0, DateTime(0.0), DateTime(0.0)));
}

} // namespace
