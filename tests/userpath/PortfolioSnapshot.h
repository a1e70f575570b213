#pragma once

// Every table of a portfolio file, row by row, read through a connection of its own: what a
// command left on disk, to compare with what was there before ("Cancel writes nothing", "a refused
// save changes nothing").

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace userpath {

class PortfolioSnapshot {
public:
    // Reads every table of the file (committed rows, also while the program holds it open); the
    // named tables are left out. A file that cannot be read gives an empty snapshot with an error.
    static PortfolioSnapshot Take(const std::filesystem::path& file, const std::set<std::string>& ignoredTables = {});

    // Table name: its rows, each as "value|value|..." in rowid order ("NULL" for a null).
    const std::map<std::string, std::vector<std::string>>& Tables() const { return m_tables; }
    const std::vector<std::string>& Rows(const std::string& table) const;
    const std::string& Error() const { return m_error; }

    // What changed from before to after: tables added or removed and, per table, the rows only
    // in before ("- ") and only in after ("+ "); empty when both hold the same.
    static std::string Diff(const PortfolioSnapshot& before, const PortfolioSnapshot& after);

private:
    std::map<std::string, std::vector<std::string>> m_tables;
    std::string m_error;
};

// For EXPECT_TRUE / ASSERT_TRUE: the two snapshots hold the same tables and rows, else the diff.
testing::AssertionResult SameTables(const PortfolioSnapshot& before, const PortfolioSnapshot& after);

} // namespace userpath
