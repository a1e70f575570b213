// The copies of series and group rows the windows read instead of record sets.

#include "UDBGroupsTestFixture.h"

#include <string>
#include <vector>

namespace {

using groupstest::DbValue;

class PortfolioRowReads : public groupstest::PortfolioFixture {};

TEST_F(PortfolioRowReads, ASeriesRowCarriesEveryStoredColumn)
{
    const long s = AddSeries("KRB", 0x20001, 7);
    m_db.Execute("UPDATE [Data] SET [Name] = 'Krb Inc', [Flags] = ?, [Data Source ID] = 3, [Last File Path] = "
                 "'/tmp/krb.csv', [Last File Type] = 5, [Signal Primary] = 41, [Base Conversion Data ID] = 9 "
                 "WHERE [Data ID] = ?",
                 {DbValue(database::SeriesRow::kFlagUpdateWithGroup | database::SeriesRow::kFlagStreaming), DbValue(s)});

    const auto row = m_db.ReadSeriesRow(s);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->dataId, s);
    EXPECT_EQ(row->name, "Krb Inc");
    EXPECT_EQ(row->ticker, "KRB");
    EXPECT_EQ(row->periodFlags, 0x20001);
    EXPECT_EQ(row->exchangeId, 7);
    EXPECT_EQ(row->dataSourceId, 3);
    EXPECT_EQ(row->flags, 0x11);
    EXPECT_EQ(row->lastFilePath, "/tmp/krb.csv");
    EXPECT_EQ(row->lastFileType, database::SeriesRow::kLastFileEndOfDay);
    EXPECT_EQ(row->signalPrimary, 41);
    EXPECT_EQ(row->baseConversionDataId, 9);

    EXPECT_FALSE(m_db.ReadSeriesRow(s + 100)) << "no such series";
    EXPECT_FALSE(m_db.ReadSeriesRow(0));
}

TEST_F(PortfolioRowReads, GroupRowsAndTheirChildrenInTheirOrder)
{
    const long top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
    const long b = m_db.AddGroup("Bonds", top);
    const long a = m_db.AddGroup("Stocks", top);
    const long c = m_db.AddGroup("FX", top);
    // Two siblings with one place: the id decides.
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Order] = 1 WHERE [Group ID] IN (?, ?)", {DbValue(a), DbValue(c)});
    m_db.Execute("UPDATE [Groups & Portfolios] SET [Order] = 2, [Flags] = ?, [Sort Field ID] = 12 WHERE [Group ID] = ?",
                 {DbValue(static_cast<long>(database::GroupRow::kFlagServiceGroup)), DbValue(b)});

    const auto row = m_db.ReadGroupRow(b);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->groupId, b);
    EXPECT_EQ(row->parentId, top);
    EXPECT_EQ(row->name, "Bonds");
    EXPECT_EQ(row->flags, database::GroupRow::kFlagServiceGroup);
    EXPECT_EQ(row->sortFieldId, 12);
    EXPECT_FALSE(m_db.ReadGroupRow(c + 100));

    std::vector<long> children;
    for (const database::GroupRow& child : m_db.ReadChildGroupRows(top))
        children.push_back(child.groupId);
    EXPECT_EQ(children, (std::vector<long>{a, c, b}));
    EXPECT_TRUE(m_db.ReadChildGroupRows(a).empty());
    ASSERT_EQ(m_db.ReadChildGroupRows(0).size(), 1u) << "the top group alone has no parent";
    EXPECT_EQ(m_db.ReadChildGroupRows(0).front().groupId, top);
}

} // namespace
