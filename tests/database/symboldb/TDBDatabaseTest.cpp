/*
 * Runs the symbol database and its record sets against a real data file, covering open and close,
 * failures, table bindings and name filters. The database finds its file through the installation
 * directory, which the fixture sets before each test, so a test can make the open fail by pointing
 * that directory at an empty folder. Reading tests open the database first and then hand its
 * address to the sets, whereas the filter terms are built and compared with no database at all.
 * Many expected values are facts of the data file and have to follow when its rows change.
 */
#include "TDBTestSupport.h"

#include "database/symboldb/TDBDatabase.h"
#include "database/symboldb/TDBForexSet.h"
#include "database/symboldb/TDBFuturesSet.h"
#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"
#include "database/symboldb/TDBSymbolSourceGroupsSet.h"
#include "database/symboldb/TDBSymbolSourcesSet.h"
#include "database/symboldb/TDBSymbolsSet.h"
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <tuple>

namespace {

namespace fs = std::filesystem;
using foundation::DbValue;

// The application object is shared by the whole process, so the fixture sets its directory and
// messages before each test and resets the directory afterwards.
class SymbolDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        foundation::App().SetInstallDirectory(tdbtest::BuildDataFolder());
        // Messages left by an earlier test would break the check for an empty list in this one.
        foundation::App().ClearMessages();
    }
    void TearDown() override
    {
        // The directory is reset before the scratch folder goes, so the application never points
        // at a deleted folder. The emptiness check matters because tests that keep the normal data
        // folder create no scratch folder.
        foundation::App().SetInstallDirectory({});
        if (!m_scratch.empty())
            fs::remove_all(m_scratch);
    }
    // Points the installation at an empty folder of this test's own.
    fs::path UseEmptyInstallation()
    {
        m_scratch = tdbtest::UniqueTempFolder("orvanta-tdb-");
        foundation::App().SetInstallDirectory(m_scratch.string());
        return m_scratch;
    }
    // Opens the set with whatever filter it holds and closes it again, so the caller can set
    // another filter and reuse it. Sorting makes the result independent of the row order; it goes
    // by bytes, with capitals before small letters.
    std::vector<std::string> ReadNames(CTDBSymbolsSet& set)
    {
        std::vector<std::string> names;
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext())
            names.push_back(set.m_name);
        set.Close();
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path m_scratch;
};

TEST_F(SymbolDatabase, OpensTheGeneratedFileReadOnly)
{
    CTDBDatabase db;
    EXPECT_EQ(db.GetDatabaseKind(), kSymbolDatabase);
    db.Open();
    ASSERT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason();
    EXPECT_TRUE(db.IsOpen());
    EXPECT_NE(db.GetConnect().find("Jet OLEDB:Database Password="), std::string::npos);
    try {
        // A write has to throw CDaoException. ADD_FAILURE is reached only when Execute returns
        // normally, and an exception of another type would leave the test and fail it as well.
        db.Execute("DELETE FROM [Forex]");
        ADD_FAILURE() << "the symbol database accepted a write";
    } catch (const CDaoException&) {
    }
    db.Close();
    EXPECT_EQ(db.GetStatus(), kKDBClosed);
    EXPECT_FALSE(db.IsOpen());
}

TEST_F(SymbolDatabase, AFileThatCannotBeOpenedFailsWithTheReason)
{
    const fs::path folder = UseEmptyInstallation();
    {
        CTDBDatabase db;
        // The folder is still empty, so the file is missing. Open does not throw in this case; the
        // caller learns of it from the status and the failure reason.
        db.Open();
        EXPECT_EQ(db.GetStatus(), kKDBFailed);
        EXPECT_FALSE(db.IsOpen());
        // Searching backwards from position 0 makes this a test of the beginning alone. What
        // follows the tab is the text of the underlying error and is not compared.
        EXPECT_EQ(db.GetFailureReason().rfind("The symbol database could not be opened.\n\nError:\t", 0), 0u)
            << db.GetFailureReason();
    }
    // The stream is a temporary that closes at the end of this statement, so the complete text is
    // on disk before the database tries to open it. This time the file exists but has the wrong
    // content.
    std::ofstream(folder / CTDBDatabase::kFileName) << "not a database, only some text that is long enough";
    CTDBDatabase db;
    db.Open();
    EXPECT_EQ(db.GetStatus(), kKDBFailed);
    EXPECT_NE(db.GetFailureReason().find("\nError:\t"), std::string::npos);
}

TEST_F(SymbolDatabase, AnErrorWithoutDescriptionLeavesTheBareReason)
{
    // Overriding one Open hides the others of that name, so the using line is needed for the call
    // without arguments. That call ends in the override through virtual dispatch, and the
    // exception it meets has no description.
    class Failing : public CTDBDatabase {
    public:
        using CTDBDatabase::Open;
        void Open(const std::string&, bool, bool, const std::string&) override { throw CDaoException(); }
    };
    Failing db;
    db.Open();
    EXPECT_EQ(db.GetStatus(), kKDBFailed);
    // With no description the reason stops after its first line, without the blank line and the
    // "Error:" part that the previous test finds.
    EXPECT_EQ(db.GetFailureReason(), "The symbol database could not be opened.\n");
}

TEST_F(SymbolDatabase, SymbolSourceGroupsComeInTheirOrderThenByName)
{
    CTDBDatabase db;
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    // Every row, sorted here, is what the list must answer.
    std::vector<std::tuple<std::int32_t, std::string, long>> expected;
    {
        CTDBSymbolSourceGroupsSet set(&db);
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext())
            expected.emplace_back(set.m_order, set.m_name, set.m_symbolSourceGroupId);
    }
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(expected.empty());
    // The order number decides and the name breaks ties, so a group with order 1 comes before one
    // with order 2 whatever their names are.
    std::sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) < std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
    });
    std::vector<std::pair<long, std::string>> want, got;
    // The order number has done its work in the sort; ID and name are what the returned groups are
    // compared by.
    for (const auto& [order, name, id] : expected)
        want.emplace_back(id, name);
    for (const CTDBDatabase::SymbolSourceGroup& group : db.ReadSymbolSourceGroups())
        got.emplace_back(group.id, group.name);
    EXPECT_EQ(got, want);
}

TEST_F(SymbolDatabase, EveryTableReadsWithItsBindings)
{
    CTDBDatabase db;
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    {
        CTDBForexSet set(&db);
        // The filter is in small letters and the stored symbol in capitals: equality in the
        // database ignores case, and the row comes back in its stored spelling.
        set.SetFilterEquals(CTDBForexSet::kSymbol, DbValue("eur"));
        set.Open(kDaoReadOnly | kDaoForwardOnly | kDaoFirstRowOnly);
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_symbol, "EUR");
        EXPECT_EQ(set.m_name, "Euro");
        EXPECT_TRUE(set.m_asUsd);
    }
    {
        CTDBFuturesSet set(&db);
        set.SetFilterEquals(CTDBFuturesSet::kSymbol, DbValue("ZN"));
        set.Open(kDaoReadOnly | kDaoForwardOnly | kDaoFirstRowOnly);
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_exchange, "CBOT");
        // A tick of 1/64 is 0.015625, and it is worth 15.625, so a full point is worth 1000.
        // Swapped or shifted column bindings would break this pair.
        EXPECT_DOUBLE_EQ(set.m_tickMinimum, 1.0 / 64.0);
        EXPECT_DOUBLE_EQ(set.m_tickEquivalent, 15.625);
        // The margins are checked for sign and order rather than for fixed figures, so new amounts
        // in the data do not break the test.
        EXPECT_GT(set.m_initialMargin, 0);
        EXPECT_LE(set.m_maintenanceMargin, set.m_initialMargin);
    }
    {
        CTDBSymbolSourcesSet set(&db);
        set.SetFilterEquals(CTDBSymbolSourcesSet::kDataSource, DbValue(7L));
        set.Open(kDaoReadOnly | kDaoForwardOnly | kDaoFirstRowOnly);
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_symbolSourceId, 201);
    }
    {
        CTDBSymbolsSet set(&db);
        set.SetFilterEquals(CTDBSymbolsSet::kSymbol, DbValue("VFIAX"));
        set.Open(kDaoReadOnly | kDaoForwardOnly);
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.m_type, 2);
        EXPECT_EQ(set.m_symbolSourceId, 202);
    }
    EXPECT_TRUE(foundation::App().Messages().empty());
}

// The groups that the default exchanges of a new portfolio name, and the sources they hold.
TEST_F(SymbolDatabase, EveryDefaultExchangeGroupExistsAndHoldsSources)
{
    const std::set<long> exchangeGroups = {64, 86, 89, 52,  3,  77, 83, 58, 59, 55, 57, 73, 63,  60, 62, 65, 66, 67,
                                           72, 91, 61, 105, 70, 1,  2,  93, 68, 95, 71, 74, 106, 97, 99, 56, 69};
    CTDBDatabase db;
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    std::map<long, std::string> groups;
    CTDBSymbolSourceGroupsSet groupSet(&db);
    groupSet.Open(kDaoReadOnly | kDaoForwardOnly);
    for (; !groupSet.IsEOF(); groupSet.MoveNext())
        groups[groupSet.m_symbolSourceGroupId] = groupSet.m_name;
    // A missing default group would come back from the map as an empty name, so the comparison
    // fails instead of throwing.
    EXPECT_EQ(groups[CTDBDatabase::kDefaultSymbolSourceGroup], "All United States Exchanges");

    // Maps each source ID to its data source. It serves the range check from 0 to 9 first and then
    // tells whether the members of a group refer to sources that exist.
    std::map<long, long> sourceDataSource;
    CTDBSymbolSourcesSet sources(&db);
    sources.Open(kDaoReadOnly | kDaoForwardOnly);
    for (; !sources.IsEOF(); sources.MoveNext())
        sourceDataSource[sources.m_symbolSourceId] = sources.m_dataSource;
    for (const auto& [id, dataSource] : sourceDataSource)
        EXPECT_TRUE(dataSource >= 0 && dataSource <= 9) << "source " << id << " names no portfolio data source";

    for (long group : exchangeGroups) {
        EXPECT_TRUE(groups.count(group)) << "group " << group;
        CTDBSymbolSourceGroupDefinitionsSet members(&db);
        members.SetFilterEquals(CTDBSymbolSourceGroupDefinitionsSet::kSymbolSourceGroupId, DbValue(group));
        members.Open(kDaoReadOnly | kDaoForwardOnly);
        int count = 0;
        for (; !members.IsEOF(); members.MoveNext(), ++count)
            EXPECT_TRUE(sourceDataSource.count(members.m_symbolSourceId)) << "group " << group;
        // A group without members never enters the loop above, so only the count can show that it
        // is empty.
        EXPECT_GT(count, 0) << "group " << group << " holds no source";
    }
}

struct FilterCase {
    short kind;
    // Zero stands for no letter, and '#' for names that sort outside A to Z.
    char letter;
    const char* filter;
    // The values stand in the order of the question marks in the filter.
    std::vector<DbValue> params;
};

TEST_F(SymbolDatabase, TypeLetterFilterTerms)
{
    // A letter becomes a capital and spans the names up to the next letter: 'b' gives from "B" to
    // below "C". 'Z' has no next letter, so its range stays open at the top. '#' takes the names
    // on either side of the alphabet, and its OR needs brackets to stay under the type condition.
    const std::vector<FilterCase> cases = {
        {5, 0, "[Type] = ?", {DbValue(5L)}},
        {0, 'Z', "[Type] = ? AND [Name] >= ?", {DbValue(0L), DbValue("Z")}},
        {0, 'z', "[Type] = ? AND [Name] >= ?", {DbValue(0L), DbValue("Z")}},
        {0, 'B', "[Type] = ? AND [Name] >= ? AND [Name] < ?", {DbValue(0L), DbValue("B"), DbValue("C")}},
        {0, 'b', "[Type] = ? AND [Name] >= ? AND [Name] < ?", {DbValue(0L), DbValue("B"), DbValue("C")}},
        {2, '#', "[Type] = ? AND ([Name] < ? OR [Name] > ?)", {DbValue(2L), DbValue("A"), DbValue("ZZZZZZZZZ")}},
    };
    for (const FilterCase& c : cases) {
        // Building a filter touches no database, so a null pointer is enough here.
        CTDBSymbolsSet set(nullptr);
        set.SetTypeLetterFilter(c.kind, c.letter);
        EXPECT_EQ(set.m_filter, c.filter) << c.kind << " " << c.letter;
        ASSERT_EQ(set.m_filterParams.size(), c.params.size()) << c.filter;
        for (size_t i = 0; i < c.params.size(); ++i)
            EXPECT_EQ(set.m_filterParams[i].AsText(), c.params[i].AsText()) << c.filter << " #" << i;
    }

    CTDBSymbolsSet set(nullptr);
    set.SetBrowseFilter(0, 'B', {});
    EXPECT_EQ(set.m_filter, "[Type] = ? AND [Name] >= ? AND [Name] < ?");
    // Two sources add a bracketed OR and two parameters after type, "B" and "C", which makes five,
    // with 3 and 7 at positions 3 and 4. The empty list above adds no term.
    set.SetBrowseFilter(0, 'B', {3, 7});
    EXPECT_EQ(set.m_filter,
              "[Type] = ? AND [Name] >= ? AND [Name] < ? AND ([SymbolSourceID] = ? OR [SymbolSourceID] = ?)");
    ASSERT_EQ(set.m_filterParams.size(), 5u);
    EXPECT_EQ(set.m_filterParams[3].AsInt(), 3);
    EXPECT_EQ(set.m_filterParams[4].AsInt(), 7);
}

TEST_F(SymbolDatabase, LetterFiltersSelectNamesWithoutRegardToCase)
{
    CTDBDatabase db;
    db.Open();
    ASSERT_TRUE(db.IsOpen());
    using Names = std::vector<std::string>;
    CTDBSymbolsSet set(&db);
    // The range runs from "E" to below "F", yet it finds "eBay Inc.", since the database compares
    // names without regard to case.
    set.SetTypeLetterFilter(0, 'E');
    EXPECT_EQ(ReadNames(set), (Names{"eBay Inc."}));
    set.SetTypeLetterFilter(0, 'e');
    EXPECT_EQ(ReadNames(set), (Names{"eBay Inc."}));
    set.SetTypeLetterFilter(0, '#');
    EXPECT_EQ(ReadNames(set), (Names{"3M Company"}));
    set.SetTypeLetterFilter(0, 'Z');
    EXPECT_EQ(ReadNames(set), (Names{"Zoom Video Communications, Inc."}));
    // The type numbers in this table are not the market types of the look-ups: this index has type
    // 5 here, while a name look-up reports it as market type 3.
    set.SetTypeLetterFilter(5, 'd');
    EXPECT_EQ(ReadNames(set), (Names{"Dow Jones Industrial Average"}));
    set.SetTypeLetterFilter(2, 0);
    EXPECT_EQ(ReadNames(set), (Names{"Vanguard 500 Index Fund Admiral Shares"}));
    set.SetBrowseFilter(0, 's', {});
    EXPECT_EQ(ReadNames(set), (Names{"SAP SE", "SAP SE ADR", "SPDR S&P 500 ETF Trust"}));
    // Restricting the sources to 3 and 64 drops "SAP SE ADR", which the same letter found without
    // a source list.
    set.SetBrowseFilter(0, 's', {3, 64});
    EXPECT_EQ(ReadNames(set), (Names{"SAP SE", "SPDR S&P 500 ETF Trust"}));
}

} // namespace
