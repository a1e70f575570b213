// The refill of the series sheet's signals grid with 500 signal fields (figures cached, as after the
// first fill) against filling a plain QStandardItemModel from one select of the same rows (name and
// the three figures, formatted the same way) in the same run. Reports the ratio. Target: at most 2x.

#include "BenchPortfolio.h"
#include "BenchQt.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/series/DataSignalsGrid.h"
#include "platform/SqliteConnection.h"
#include "tests/support/RecordingWorkDirectoryFolder.h"

#include <QStandardItemModel>

#include <sqlite3.h>

#include <chrono>
#include <string>

namespace {

// Builds a temporary portfolio with 500 signal fields and their stored figures, fills the grid
// once, and then times further refills against a hand-written query that fills an item model. The
// fixture owns the database, and the host lends that same object to the grid, so both sides read
// through one connection. Each iteration runs the two fills one after the other and adds their
// times to separate sums, from which the counters are computed after the loop. Row counts are
// checked on both sides, so that a short fill cannot pass as a fast one.
constexpr int kSignals = 500;
// Written to every signal field and bound in the peer's WHERE clause. The Date field has another
// type, so the peer finds 500 rows.
constexpr short kSignalType = 40;

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Lends out the one open database whatever name is asked for, and releasing does nothing because
// the fixture keeps ownership. The database must therefore outlive the host, which the declaration
// order in the benchmark ensures.
class Host : public dialogs::DataDialogHost, public testsupport::RecordingWorkDirectoryFolder {
public:
    explicit Host(CUDBDatabase& database) : m_database(database) {}
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return &m_database; }
    void ReleasePortfolio(const std::string&, CUDBDatabase*) override {}
    dialogs::DialogServices& Dialogs() override { return m_boxes; }
    bool OpenWebPage(const std::string&) override { return false; }
    bool StartProgram(const std::string&, const std::string&) override { return false; }
    bool GetDataSourceAccount(long, std::string&, std::string&) override { return false; }
    bool SetDataSourceAccount(long, const std::string&, const std::string&) override { return false; }
    bool IsDataSourceInstalled(long) override { return false; }

private:
    CUDBDatabase& m_database;
    bench::SilentDialogs m_boxes;
};

struct Portfolio {
    // Declared first and so destroyed last: the directory goes only after the database in it is
    // closed.
    bench::TempDir dir{"orvanta-signals"};
    bench::GrantingServices services;
    foundation::AppServices* previous = nullptr;
    CUDBDatabase db;
    long id = 0;

    Portfolio()
    {
        // The previous services are kept for the destructor. Installing ours and setting the work
        // directory come before Open, which is given flags but no path.
        previous = foundation::InstallAppServices(&services);
        services.SetWorkDirectory(dir.Path().string());
        db.Open(CUDBDatabase::kOpenCreate | CUDBDatabase::kOpenCheckSchema);
        id = bench::AddDailySeries(db, "SIGS");
        const long date = bench::AddField(db, {.series = id, .name = "Date", .origin = kOriginRawData, .type = 10});
        addAnalysis(date, 0);
        // One transaction around the loop; otherwise SQLite would commit each insert separately
        // and the setup would be much slower.
        db.Execute("BEGIN");
        for (int i = 0; i < kSignals; ++i)
            addAnalysis(bench::AddField(db, {.series = id, .name = "Signal " + std::to_string(i), .type = kSignalType}),
                        i);
        db.Execute("COMMIT");
    }
    // Different moduli keep the figures from repeating in step. For i = 100 the row gets 3 annual
    // trades (1 + 100 % 7), an annual gain of 0.03, a percent gain of 0.11, percent wins of 0.1
    // and 9 trades.
    void addAnalysis(long field, int i)
    {
        db.Execute("INSERT INTO [Field Signal Analysis] ([Field ID], [Annual Trades], [Annual Gain], [Percent Gain], "
                   "[Percent Wins], [Number Of Trades]) VALUES (?, ?, ?, ?, ?, ?)",
                   {foundation::DbValue(field), foundation::DbValue(1.0 + i % 7), foundation::DbValue((i % 97) * 0.01),
                    foundation::DbValue((i % 89) * 0.01), foundation::DbValue((i % 11) * 0.1),
                    foundation::DbValue(static_cast<long>(i % 13))});
    }
    ~Portfolio()
    {
        // Closed while our services are still installed; they are a member, so the global pointer
        // must be put back before they are destroyed.
        db.Close();
        foundation::InstallAppServices(previous);
    }
};

// The peer: one select of the signal rows and their figures into a plain item model.
void FillPlainModel(sqlite3* raw, long dataId, QStandardItemModel& model)
{
    // The left join keeps a signal that has no analysis row; its NULL figures then read as 0.0.
    // The column order matters to the loop below, which picks the number format by position.
    static const char* sql = "SELECT f.[Name], s.[Annual Gain], s.[Annual Trades], s.[Percent Wins] FROM [Fields] f "
                             "LEFT JOIN [Field Signal Analysis] s ON s.[Field ID] = f.[Field ID] "
                             "WHERE f.[Data ID] = ? AND f.[Type] = ? ORDER BY f.[Name]";
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(raw, sql, -1, &statement, nullptr);
    sqlite3_bind_int64(statement, 1, dataId);
    sqlite3_bind_int(statement, 2, kSignalType);
    // Clearing also resets the column count to zero, hence the call after it. Dropping the
    // previous round's rows is part of the peer's measured time.
    model.clear();
    model.setColumnCount(4);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QList<QStandardItem*> row;
        // The text pointer is valid only until the next step, and fromUtf8 copies it in time. The
        // items pass to the model with appendRow.
        row.append(
            new QStandardItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)))));
        // Result column 2 is Annual Trades, which takes its own format; the two others share one.
        for (int c = 1; c <= 3; ++c)
            row.append(new QStandardItem(QString::fromStdString(
                dialogs::FormatNumber(sqlite3_column_double(statement, c), c == 2 ? 0xC31 : 0xDB1))));
        model.appendRow(row);
    }
    sqlite3_finalize(statement);
}

void BM_SignalsGridRefillVsPlainModel(benchmark::State& state)
{
    Portfolio portfolio;
    Host host(portfolio.db);
    dialogs::CDataSignalsGrid grid(host);
    grid.resize(600, 400);
    grid.Attach(nullptr, portfolio.id, 0);
    grid.Initialize(false);
    grid.LoadSignals(-1, false); // the first fill reads the figures into the cache
    // An error set before the loop makes the loop run no iterations. The grid is expected to hold
    // one row more than the peer.
    if (grid.Model().rowCount() != kSignals + 1)
        state.SkipWithError("the grid does not hold every signal");
    QStandardItemModel plain;
    sqlite3* raw = portfolio.db.Connection()->Handle();
    double refill = 0;
    double peer = 0;
    int runs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        grid.LoadSignals(0, false);
        refill += seconds(start);
        start = std::chrono::steady_clock::now();
        FillPlainModel(raw, portfolio.id, plain);
        peer += seconds(start);
        ++runs;
    }
    if (plain.rowCount() != kSignals)
        state.SkipWithError("the peer did not read every signal");
    // Sums are in seconds: 0.06 s over 20 runs gives 3 ms. The ratio divides the sums directly, so
    // longer runs weigh more than in a mean of per-run ratios.
    state.counters["grid_ms"] = benchmark::Counter(refill * 1000 / runs);
    state.counters["plain_ms"] = benchmark::Counter(peer * 1000 / runs);
    state.counters["ratio"] = benchmark::Counter(refill / peer);
}

} // namespace

BENCHMARK(BM_SignalsGridRefillVsPlainModel)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv)
{
    return bench::RunQtBenchmarks(argc, argv);
}
