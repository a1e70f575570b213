#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBServiceDatesTable.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "database/portfolio/tables/UDBSigAnalSettingsTable.h"
#include "foundation/dao/DaoException.h"

namespace {

using namespace udbtest;

const TableHistory kServiceDates{R"(Data ID INTEGER
Group ID INTEGER
Type SMALLINT
Date Time DATETIME REAL
index Data ID_3 unique (Data ID, Group ID, Type)
)",
                                 {},
                                 {{"Data ID_3", 35}}};
UDB_LAYOUT_CASES(ServiceDates, CUDBServiceDatesTable, kServiceDates);

const TableHistory kUdbSettings{R"(Key VARCHAR(255)
Value VARCHAR(255)
index Key unique (Key)
)",
                                {},
                                {{"Key", 35, true}}};
UDB_LAYOUT_CASES(UdbSettings, CUDBSettingsTable, kUdbSettings);

const TableHistory kSigAnalSettings{R"(Order SMALLINT
Name VARCHAR(255)
Flags INTEGER
index Name unique (Name)
)",
                                    {},
                                    {{"Name", 35}}};
UDB_LAYOUT_CASES(SigAnalSettings, CUDBSigAnalSettingsTable, kSigAnalSettings);

class UDBSettings : public PortfolioTest {};

TEST_F(UDBSettings, ValuesAreStoredReplacedAndRemoved)
{
    Create<CUDBSettingsTable>();
    CUDBSettingsSet set(&m_db);
    EXPECT_EQ(set.GetValue("Version", "none"), "none");
    set.SetValue("Version", "83");
    set.SetValue("Quote\" Key", "a \"quoted\" value");
    EXPECT_EQ(set.GetValue("Version", "none"), "83");
    EXPECT_EQ(set.GetValue("version", "none"), "83") << "keys compare without regard to case";
    EXPECT_EQ(set.GetValue("Quote\" Key", ""), "a \"quoted\" value");
    set.SetValue("Version", "84");
    EXPECT_EQ(set.GetValue("Version", "none"), "84");
    set.SetValue("Version", "");
    EXPECT_EQ(set.GetValue("Version", "none"), "none");
    set.SetValue("Missing", "");
    m_db.Execute("INSERT INTO [UDB Settings] ([Key], [Value]) VALUES (?, ?)", {foundation::DbValue("Empty"), ""});
    EXPECT_EQ(set.GetValue("Empty", "default"), "");

    EXPECT_EQ(m_db.GetSetting("Quote\" Key", "x"), "a \"quoted\" value");
    m_db.SetSetting("Remind Compact Last Date", "1234.5");
    EXPECT_EQ(m_db.GetSetting("Remind Compact Last Date", ""), "1234.5");
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBSettings, WithoutTheTableOrTheFile)
{
    EXPECT_EQ(m_db.GetSetting("Version", "dflt"), "dflt");
    EXPECT_NE(MessageTexts(), "") << "a missing table is reported";
    foundation::App().ClearMessages();
    m_db.Close();
    EXPECT_EQ(m_db.GetSetting("Version", "dflt"), "dflt");
    m_db.SetSetting("Version", "1");
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBSettings, OneRowPerStatisticAndPerServiceDate)
{
    Create<CUDBSigAnalSettingsTable>();
    Create<CUDBServiceDatesTable>();
    CUDBSigAnalSettingsSet sigAnal(&m_db);
    sigAnal.Open();
    sigAnal.AddSetting(0, "Net Profit", 1);
    sigAnal.AddSetting(1, "Trades", 0);
    EXPECT_THROW(sigAnal.AddSetting(2, "Net Profit", 3), CDaoException);
    sigAnal.Close();
    sigAnal.SetSortOrder(CUDBSigAnalSettingsSet::kOrder, true);
    sigAnal.Open();
    ASSERT_FALSE(sigAnal.IsEOF());
    EXPECT_EQ(sigAnal.m_name, "Trades");

    CUDBServiceDatesSet dates(&m_db);
    dates.Open();
    auto add = [&](std::int32_t dataId, short type) {
        dates.AddNew();
        dates.m_dataId = dataId;
        dates.m_type = type;
        dates.m_dateTime = foundation::DateTime(2006, 1, 2);
        dates.Update();
    };
    add(1, 0);
    add(1, 1);
    EXPECT_THROW(add(1, 0), CDaoException);
}

} // namespace
