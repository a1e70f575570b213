// The portfolio tree's rebuild and full value pass over 2,000 series in 100 groups with 10 display
// columns, against reading the same display values straight from the series column cache in the
// same run (both with the cache warm), in the CPU time of the thread. Target: the tree within 2x
// of the plain reads.

#include "BenchQt.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DbValue.h"
#include "foundation/time/DateTime.h"
#include "platform/SqliteConnection.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "BenchPortfolio.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

using foundation::DateTime;
using foundation::DbValue;

// The sizes multiply out to 100 x 20 = 2,000 series, 2,000 x 60 = 120,000 bar rows and 2,000 x 10
// = 20,000 displayed values. The row check at the end of the benchmark is computed from the same
// constants, so they can be changed here alone.
constexpr int kGroups = 100;
constexpr int kSeriesPerGroup = 20;
constexpr int kColumns = 10;
constexpr int kBars = 60;
// A day number: the bars fall on the consecutive days 45000 to 45059, one a day with no gaps.
constexpr double kFirstDay = 45000.0;

// Stands in for the program around the tree: it hands out the one open database and answers every
// question with a refusal or an empty string, so no pass can stop to wait for a user.
class BenchHost : public views::PortfolioPaneHost {
public:
    explicit BenchHost(CUDBDatabase& db) : m_db(db) {}
    // Whatever name is asked for, the caller gets the same database. It stays owned by Portfolio,
    // which is why the release below does nothing.
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return &m_db; }
    void ReleasePortfolio(const std::string&, CUDBDatabase*) override {}
    dialogs::DialogServices& Dialogs() override { return m_dialogs; }
    // Nothing is queued here, so loading does not go on by itself; RebuildTree below drives it by
    // calling LoadNextRows until the tree is done.
    void PostLoadingStep() override {}
    void PostViewToday() override {}
    void AddMessage(int, const std::string&, int, int) override {}
    std::string FormatDateWithMonthName(const DateTime& date, int, bool, unsigned) const override
    {
        return date.Format("%d %b %Y");
    }
    std::string GetDateTimeFormat(bool, unsigned) override { return "%m/%d/%Y"; }
    bool ChooseDisplayDate(QWidget*, const DateTime&, std::int32_t, DateTime&) override { return false; }
    bool AskGroupName(QWidget*, const GroupNameRule&, std::string&) override { return false; }
    std::string ChooseExportFile(QWidget*, const std::string&, const std::string&) override { return {}; }
    bool ChooseExportSelection(QWidget*, CCheckTreeNode&, bool, const DateTime&, const DateTime&, std::int32_t,
                               DateTime&, DateTime&) override
    {
        return false;
    }

private:
    CUDBDatabase& m_db;
    bench::SilentDialogs m_dialogs;
};

std::string FieldName(int c)
{
    return "F" + std::to_string(c);
}

// The portfolio: groups under the root, each with its series; every series has kColumns fields
// with kBars daily values; the root displays the ten fields.
struct Portfolio {
    // The member order matters: members are destroyed in reverse, so the directory outlives both
    // the services that point to it and the database opened in it.
    bench::TempDir dir{"orvanta-tree"};
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    CUDBDatabase db;
    std::vector<long> series;

    Portfolio()
    {
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.Path().string() + "/");
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        if (db.GetStatus() != kKDBOpen)
            std::abort();
        // One transaction holds all the inserts and table creations. Without it SQLite would
        // commit each statement on its own, over 120,000 of them.
        db.Execute("BEGIN IMMEDIATE");
        for (int g = 0; g < kGroups; ++g) {
            // Group ID 1 is the parent of every group, so the groups take 2 to 101.
            const long group = 2 + g;
            db.Execute("INSERT INTO [Groups & Portfolios] ([Group ID], [Parent ID], [Name], [Order], [Flags]) "
                       "VALUES (?, 1, ?, ?, 1)",
                       {DbValue(group), DbValue("Group " + std::to_string(g)), DbValue(g + 1)});
            for (int s = 0; s < kSeriesPerGroup; ++s) {
                const std::string name = "S" + std::to_string(g) + "_" + std::to_string(s);
                db.Execute("INSERT INTO [Data] ([Name], [Ticker], [Period Flags]) VALUES (?, ?, ?)",
                           {DbValue(name), DbValue(name), DbValue(0x20001L)});
                // Reads back the ID of the row just inserted. This relies on new IDs being the
                // highest, and on nothing else writing in between, which the open transaction
                // ensures.
                const long id = static_cast<long>(db.Connection()->QueryInt64("SELECT max([Data ID]) FROM [Data]"));
                series.push_back(id);
                db.Execute("INSERT INTO [Data Groups] ([Data ID], [Group ID], [Last Sort Order]) VALUES (?, ?, ?)",
                           {DbValue(id), DbValue(group), DbValue(s)});
                // The column list grows in the loop below to Date, F0 to F9; the table is created
                // only after the loop has closed it.
                std::string create = "CREATE TABLE [" + CUDBSeriesTable::TableNameFor(id, 0) + "] ([Date] REAL";
                for (int c = 0; c < kColumns; ++c) {
                    create += ", [" + FieldName(c) + "] REAL";
                    db.Execute("INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Type], [Origin Flags]) "
                               "VALUES (?, 0, ?, 30, 1)",
                               {DbValue(id), DbValue(FieldName(c))});
                }
                db.Execute(create + ")");
                for (int b = 0; b < kBars; ++b) {
                    // No column names are given, so the values are bound by position: the date
                    // first, then the fields in the order in which the table was created.
                    std::string insert = "INSERT INTO [" + CUDBSeriesTable::TableNameFor(id, 0) + "] VALUES (?";
                    std::vector<DbValue> values{DbValue(kFirstDay + b)};
                    for (int c = 0; c < kColumns; ++c) {
                        insert += ", ?";
                        // For series ID 7, bar 3 and column 2 this gives 100 + 3 + 1 + 0.007 =
                        // 104.007.
                        values.emplace_back(100.0 + b + c * 0.5 + static_cast<double>(id) * 0.001);
                    }
                    db.Execute(insert + ")", values);
                }
            }
        }
        // The displayed fields belong to group 1 and to no series (Data ID 0). They carry the same
        // names F0 to F9 as the fields of each series.
        for (int c = 0; c < kColumns; ++c) {
            db.Execute("INSERT INTO [Fields] ([Data ID], [Group ID], [Name], [Type], [Origin Flags]) "
                       "VALUES (0, 1, ?, 30, 1)",
                       {DbValue(FieldName(c))});
            const long field = static_cast<long>(db.Connection()->QueryInt64("SELECT max([Field ID]) FROM [Fields]"));
            db.Execute("INSERT INTO [Field Display] ([Group ID], [Order], [Field ID], [Width]) VALUES (1, ?, ?, 60)",
                       {DbValue(c + 1), DbValue(field)});
        }
        // Every field is shown already: the tree asks for no priority updates.
        db.Execute("UPDATE [Fields] SET [Priority Flags] = 64");
        // Day 45059, the last bar's day, which is also the display date the benchmark sets.
        db.Execute("UPDATE [Groups & Portfolios] SET [Latest Last Date] = ? WHERE [Group ID] = 1",
                   {DbValue(kFirstDay + kBars - 1)});
        db.Execute("COMMIT");
    }
    ~Portfolio()
    {
        // The database is closed while the bench's services are still installed; only then do the
        // earlier ones return.
        db.Close();
        foundation::InstallAppServices(previous);
    }
};

Portfolio& shared()
{
    // Built on the first call, which the benchmark makes before its timed loop, so filling the
    // database is in neither figure.
    static Portfolio portfolio;
    return portfolio;
}

// The machine is shared: the time this thread ran, not the wall clock, is compared.
struct Clock {
    // Time spent waiting does not count, and neither does work done on other threads.
    static double Now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
    }
};

double Seconds(double start)
{
    return Clock::Now() - start;
}

// The display values read straight from the cache: one read of the ten columns per series and
// the bar on or before the display date.
double ReadDirect(Portfolio& p, double& sum)
{
    const double start = Clock::Now();
    std::vector<std::string> names;
    for (int c = 0; c < kColumns; ++c)
        names.push_back(FieldName(c));
    // The last second of day 45059, so that a bar with any time on that day would still count as
    // on or before it.
    const double date = kFirstDay + kBars - 1 + 86399.0 / 86400.0;
    for (long id : p.series) {
        SharedSeriesColumns columns;
        if (ReadSeriesColumns(p.db, id, names, DateTime::Null(), DateTime::Null(), 0, columns) !=
            SeriesReadResult::kRead)
            std::abort();
        const double* dates = columns.Dates();
        // upper_bound finds the first bar after the date, and the one before it is wanted: with
        // all 60 bars on or before the date it returns 60, giving index 59. Each series needs at
        // least one bar by that date, or the subtraction would wrap around.
        const std::size_t at =
            static_cast<std::size_t>(std::upper_bound(dates, dates + columns.Rows(), date) - dates) - 1;
        for (int c = 0; c < kColumns; ++c)
            sum += columns.Values(static_cast<std::size_t>(c))[at];
    }
    return Seconds(start);
}

double RebuildTree(views::CPortfolioTreeWindow& tree, Portfolio& p)
{
    const double start = Clock::Now();
    {
        // The lock covers only the clearing and is released before the rebuild starts. The clock
        // is already running, so the clearing counts as tree time.
        views::CPortfolioNotices::Lock lock;
        tree.Notices().m_values.clear(); // no value of an earlier pass is served
    }
    tree.RebuildTree(&p.db, false);
    // The rebuild may return with rows still to load; stopping the clock before this loop ends
    // would leave part of the work out.
    while (tree.IsLoading())
        tree.LoadNextRows();
    return Seconds(start);
}

void BM_PortfolioTreeRebuildVsDirectRead(benchmark::State& state)
{
    Portfolio& p = shared();
    // Declared before the tree, so it is destroyed after it: the tree works through this host for
    // its whole life.
    BenchHost host(p.db);
    views::CPortfolioTreeWindow tree(host);
    tree.resize(800, 600);
    tree.InitializeGrid();
    tree.SetDisplayDate(DateTime(kFirstDay + kBars - 1), false);
    double warm = 0;
    // Both sides once before the measured runs: the cache is warm, and the tree's first pass has
    // stored the sorted order of every group.
    ReadDirect(p, warm);
    RebuildTree(tree, p);
    double treeTime = 0, directTime = 0, sum = 0;
    int runs = 0;
    for (auto _ : state) {
        treeTime += RebuildTree(tree, p);
        directTime += ReadDirect(p, sum);
        ++runs;
    }
    // A tree that loaded only part of its rows would look fast. The full count is 4 + 100 x 21 =
    // 2,104, each group giving its own row and 20 series rows.
    if (tree.Model().RowCount() != 3 + 1 + kGroups * (kSeriesPerGroup + 1))
        state.SkipWithError("the tree lacks rows");
    state.counters["tree_ms"] = benchmark::Counter(treeTime * 1000 / runs);
    state.counters["direct_ms"] = benchmark::Counter(directTime * 1000 / runs);
    // A ratio of the totals, which equals the ratio of the two averages above since both sides ran
    // equally often.
    state.counters["ratio"] = benchmark::Counter(treeTime / directTime);
}

// The iteration count is fixed, so the library does not search for one. The time it reports itself
// spans both sides of an iteration; the counters hold the separate figures.
BENCHMARK(BM_PortfolioTreeRebuildVsDirectRead)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}
