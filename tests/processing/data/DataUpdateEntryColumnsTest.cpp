// The data manager's column changes report a failure the user can do nothing about waiting for,
// and leave one that waiting mends (another program's hold) untold: the entry is applied again
// once the portfolio is free. Either way the change answers false and the column stays as it was.

#include "ProcessingPortfolio.h"

#include "database/portfolio/tables/UDBSeriesTable.h"
#include "processing/data/DataUpdateEntry.h"
#include "support/OutsideWriteHold.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace {

class DataUpdateEntryColumns : public proctest::PortfolioFixture {
protected:
    // The texts the services were told since the last call.
    static std::vector<std::string> TakeMessages()
    {
        std::vector<std::string> texts;
        for (const auto& message : foundation::App().Messages())
            texts.push_back(message.text);
        foundation::App().ClearMessages();
        return texts;
    }
};

TEST_F(DataUpdateEntryColumns, AFailureIsToldUnlessAnotherProgramsHoldCausedIt)
{
    const long series = AddSeries("ABC");
    Exec("CREATE TABLE [" + CUDBSeriesTable::TableNameFor(series, 0) + "] ([Date] REAL PRIMARY KEY, [Close] REAL)");
    CUDBSeriesTable table(m_db, series, 0);
    ASSERT_TRUE(CDataUpdateEntry::AddColumn(table, "Avg"));
    ASSERT_TRUE(table.HasField("Avg"));
    // A series table as the program makes it (no key column), whose columns go in steps.
    const long other = AddSeries("DEF");
    CUDBSeriesTable stepped(m_db, other, 0);
    ASSERT_TRUE(stepped.OpenOrCreate(true, 0));
    stepped.Close();
    ASSERT_TRUE(CDataUpdateEntry::AddColumn(stepped, "Avg"));
    TakeMessages();

    // A name no column may have: a fault no wait mends, reported.
    EXPECT_FALSE(CDataUpdateEntry::RenameColumn(m_db, series, table, "Bad]Name", "Avg"));
    const std::vector<std::string> told = TakeMessages();
    ASSERT_EQ(told.size(), 1u) << ::testing::PrintToString(told);
    EXPECT_EQ(told.front().rfind("Database Exception 3125", 0), 0u) << told.front();
    EXPECT_TRUE(table.HasField("Avg"));

    // Another program holds the portfolio's write lock past the patience: untold.
    std::optional<testsupport::OutsideWriteHold> hold(std::in_place, m_db->GetName(), std::chrono::milliseconds(50));
    const struct {
        const char* what;
        std::function<bool()> change;
    } held[] = {
        {"rename", [&] { return CDataUpdateEntry::RenameColumn(m_db, series, table, "Renamed", "Avg"); }},
        {"remove", [&] { return CDataUpdateEntry::RemoveColumn(table, "Avg", ""); }},
        {"add", [&] { return CDataUpdateEntry::AddColumn(table, "Added"); }},
        {"remove in steps", [&] { return CDataUpdateEntry::RemoveColumn(stepped, "Avg", ""); }},
    };
    for (const auto& c : held) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(c.change());
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
    }
    hold.reset();
    EXPECT_TRUE(table.HasField("Avg"));
    EXPECT_FALSE(table.HasField("Renamed"));
    EXPECT_FALSE(table.HasField("Added"));
    EXPECT_TRUE(stepped.HasField("Avg"));
    EXPECT_EQ(Scalar("SELECT count(*) FROM sqlite_master WHERE name LIKE '%column drop%'"), 0)
        << "a refused first step leaves nothing of a drop";
}

} // namespace
