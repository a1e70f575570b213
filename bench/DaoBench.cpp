// Writes and reads 100,000 bars (a date and five doubles) through CDaoRecordset and, in the same
// run, through a plain prepared-statement loop on the sqlite3 API, and reports the ratio of the
// two times. Target: the record set within 2x of the plain loop for reads and for writes inside
// one transaction.

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/time/DateTime.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
const char* const kColumns[] = {"Open", "High", "Low", "Close", "Volume"};

class BarSet : public CDaoRecordset {
public:
    BarSet(CDaoDatabase* db, std::string table) : CDaoRecordset(db), m_table(std::move(table)) { m_fields = 6; }
    std::string GetDefaultSQL() override { return "[" + m_table + "]"; }
    void DoFieldExchange(CDaoFieldExchange& fx) override
    {
        ExchangeDateTime(fx, "[Date]", m_date);
        ExchangeDouble(fx, "[Open]", m_values[0]);
        ExchangeDouble(fx, "[High]", m_values[1]);
        ExchangeDouble(fx, "[Low]", m_values[2]);
        ExchangeDouble(fx, "[Close]", m_values[3]);
        ExchangeDouble(fx, "[Volume]", m_values[4]);
    }

    foundation::DateTime m_date;
    double m_values[5] = {};

private:
    std::string m_table;
};

struct Workspace {
    std::filesystem::path dir;
    std::string path;
    Workspace()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        dir = pattern;
        path = (dir / "BWVQPort.mdb").string();
    }
    ~Workspace() { std::filesystem::remove_all(dir); }
};

// A series value table as the program lays it out: [Date] with its primary index and value columns.
void makeTable(CDaoDatabase& db, const std::string& name)
{
    CDaoTableDef table(&db);
    table.Create(name);
    table.Append();
    table.CreateField("[Date]", 7, 0, 0x2);
    CDaoIndexInfo index;
    index.name = "Date";
    index.fields = {{"Date", false}};
    index.primary = index.unique = index.required = true;
    table.CreateIndex(index);
    for (const char* column : kColumns)
        table.CreateField(column, 5, 0, 0x2);
}

double bar(int row, int column)
{
    return 100.0 + row * 0.01 + column;
}

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct RawConnection {
    sqlite3* db = nullptr;
    explicit RawConnection(const std::string& path)
    {
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-8192", nullptr,
                     nullptr, nullptr);
    }
    ~RawConnection() { sqlite3_close_v2(db); }
};

double rawWrite(const std::string& path, const std::string& table)
{
    RawConnection raw(path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* insert = nullptr;
    const std::string sql =
        "INSERT INTO \"" + table +
        "\" (\"Date\", \"Open\", \"High\", \"Low\", \"Close\", \"Volume\") VALUES (?, ?, ?, ?, ?, ?)";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &insert, nullptr);
    sqlite3_exec(raw.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int row = 0; row < kRows; ++row) {
        sqlite3_bind_double(insert, 1, 36526.0 + row);
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_double(insert, c + 2, bar(row, c));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
    return seconds(start);
}

double daoWrite(CDaoDatabase& db, const std::string& table)
{
    const auto start = std::chrono::steady_clock::now();
    BarSet set(&db, table);
    set.m_filter = "[Date] < 0";
    set.Open(kDaoFirstRowOnly | kDaoForwardOnly);
    db.BeginTrans("bench");
    for (int row = 0; row < kRows; ++row) {
        set.AddNew();
        set.m_date = foundation::DateTime(36526.0 + row);
        for (int c = 0; c < 5; ++c)
            set.m_values[c] = bar(row, c);
        set.Update();
    }
    db.CommitTrans("bench");
    set.Close();
    return seconds(start);
}

double rawRead(const std::string& path, const std::string& table, double& sum)
{
    RawConnection raw(path);
    const auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    const std::string sql =
        "SELECT \"Date\", \"Open\", \"High\", \"Low\", \"Close\", \"Volume\" FROM \"" + table + "\" ORDER BY \"Date\"";
    sqlite3_prepare_v2(raw.db, sql.c_str(), -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW)
        for (int c = 0; c < 6; ++c)
            sum += sqlite3_column_double(select, c);
    sqlite3_finalize(select);
    return seconds(start);
}

double daoRead(CDaoDatabase& db, const std::string& table, double& sum)
{
    const auto start = std::chrono::steady_clock::now();
    BarSet set(&db, table);
    set.m_sort = "[Date]";
    set.Open(kDaoReadOnly);
    for (; !set.IsEOF(); set.MoveNext()) {
        sum += set.m_date.Value();
        for (double v : set.m_values)
            sum += v;
    }
    set.Close();
    return seconds(start);
}

void BM_DaoWriteVsRaw(benchmark::State& state)
{
    double raw = 0, dao = 0;
    int run = 0;
    for (auto _ : state) {
        Workspace ws;
        CDaoDatabase db;
        db.Create(ws.path);
        const std::string rawTable = "Raw " + std::to_string(run), daoTable = "Dao " + std::to_string(run);
        ++run;
        makeTable(db, rawTable);
        makeTable(db, daoTable);
        raw += rawWrite(ws.path, rawTable);
        dao += daoWrite(db, daoTable);
    }
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000 / run);
    state.counters["recordset_ms"] = benchmark::Counter(dao * 1000 / run);
    state.counters["ratio"] = benchmark::Counter(dao / raw);
    state.SetItemsProcessed(static_cast<int64_t>(run) * kRows * 2);
}

void BM_DaoReadVsRaw(benchmark::State& state)
{
    Workspace ws;
    CDaoDatabase db;
    db.Create(ws.path);
    makeTable(db, "Bars");
    rawWrite(ws.path, "Bars");
    double raw = 0, dao = 0, rawSum = 0, daoSum = 0;
    int run = 0;
    for (auto _ : state) {
        raw += rawRead(ws.path, "Bars", rawSum);
        dao += daoRead(db, "Bars", daoSum);
        ++run;
    }
    if (rawSum != daoSum)
        state.SkipWithError("the two reads disagree");
    state.counters["raw_ms"] = benchmark::Counter(raw * 1000 / run);
    state.counters["recordset_ms"] = benchmark::Counter(dao * 1000 / run);
    state.counters["ratio"] = benchmark::Counter(dao / raw);
    state.SetItemsProcessed(static_cast<int64_t>(run) * kRows * 2);
}

} // namespace

BENCHMARK(BM_DaoWriteVsRaw)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DaoReadVsRaw)->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
