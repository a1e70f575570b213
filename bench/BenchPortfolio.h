#pragma once

// The set-up pieces the benchmarks share to build their portfolio and function database files:
// none of it is measured.

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/time/Period.h"
#include "tests/support/FakeServices.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// Series locks are always granted: nothing else writes a benchmark's portfolio.
using GrantingServices = testsupport::FakeServices;

// A portfolio file opened on a path of the benchmark's choosing rather than the work directory's.
class PortfolioFile : public CUDBDatabase {
public:
    void CreateFile(const std::string& path)
    {
        Create(path);
        m_status = kKDBOpen;
    }
    void OpenFile(const std::string& path)
    {
        CDaoDatabase::Open(path);
        m_status = kKDBOpen;
    }
};

// A new directory of its own under the temporary directory, removed with everything in it.
// Declared before the files made in it, so that they are closed before it goes.
class TempDir {
public:
    explicit TempDir(const std::string& prefix)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Opens or creates each table of Tables in turn and closes it; false when any could not be.
template <class... Tables, class Database> bool CreateTables(Database& database)
{
    auto create = [&database]<class Table>() {
        Table table(&database);
        const bool created = table.OpenOrCreate(true, 0);
        table.Close();
        return created;
    };
    bool all = true;
    ((all = create.template operator()<Tables>() && all), ...);
    return all;
}

// The function database file in dir with its five tables, empty; false when a table could not be
// made.
inline bool CreateFunctionDatabase(CMDBDatabase& functions, const std::filesystem::path& dir)
{
    functions.Create((dir / CMDBDatabase::kFileName).string());
    return CreateTables<CMDBFunctionDefsTable, CMDBFunctionDefInputsTable, CMDBFunctionStepsTable,
                        CMDBFunctionStepInputsTable, CMDBFunctionDLLsTable>(functions);
}

// The id of the field added last.
inline std::int32_t LastFieldId(CUDBDatabase& db)
{
    CUDBFieldsSet last(&db);
    last.SetSortOrder(CUDBFieldsTable::kFieldID, true);
    last.Open(kDaoReadOnly);
    const std::int32_t id = last.m_fieldID;
    last.Close();
    return id;
}

// A new daily series (name and ticker both name, left empty when name is) and its id.
// Writes rows straight through SQLite into a value table, in one transaction: row r holds the date
// dateOf(r) and, in the c-th of the named columns, valueOf(r, c). A bench brings its bars in so, so
// that nothing of the program's own import runs before what it measures.
template <class DateOf, class ValueOf>
void InsertBars(sqlite3* raw, const std::string& table, const std::vector<std::string>& columns, int rows,
                DateOf dateOf, ValueOf valueOf)
{
    std::string sql = "INSERT INTO \"" + table + "\" (\"Date\"";
    for (const std::string& column : columns)
        sql += ", \"" + column + "\"";
    sql += ") VALUES (?";
    for (std::size_t c = 0; c < columns.size(); ++c)
        sql += ", ?";
    sql += ")";
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(raw, sql.c_str(), -1, &insert, nullptr);
    sqlite3_exec(raw, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int row = 0; row < rows; ++row) {
        sqlite3_bind_double(insert, 1, dateOf(row));
        for (int c = 0; c < static_cast<int>(columns.size()); ++c)
            sqlite3_bind_double(insert, c + 2, valueOf(row, c));
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(insert);
}

inline long AddDailySeries(CUDBDatabase& db, const std::string& name)
{
    CUDBDataSet data(&db);
    data.Open();
    data.AddNew();
    if (!name.empty())
        data.m_name = data.m_ticker = name;
    data.m_periodFlags = foundation::kPeriodDaily;
    data.Update();
    data.Close();
    CUDBDataSet last(&db);
    last.SetSortOrder(CUDBDataSet::kDataId, true);
    last.Open(kDaoReadOnly);
    const long id = last.m_dataId;
    last.Close();
    return id;
}

// A field row as a benchmark adds it; what is not given keeps the record set's new-row value.
struct FieldRow {
    long series = 0;
    std::string name;
    std::uint32_t origin = 0;
    short type = kFieldTypeValue;
    short outputOrder = 0;
    std::int32_t functionDef = 0;
};

// Adds the field and returns its id.
inline std::int32_t AddField(CUDBDatabase& db, const FieldRow& row)
{
    CUDBFieldsSet set(&db);
    set.Open();
    set.AddNew();
    set.m_dataID = static_cast<std::int32_t>(row.series);
    set.m_name = row.name;
    set.m_originFlags = row.origin;
    set.m_type = row.type;
    set.m_outputFieldOrder = row.outputOrder;
    set.m_functionDefID = row.functionDef;
    set.Update();
    set.Close();
    return LastFieldId(db);
}

// An input row of a field; what is not given keeps the record set's new-row value.
struct InputRow {
    long owner = 0;
    short order = 0;
    long source = 0;
    double numericValue = 0.0;
    short samples = 0;
    short processingSize = 0;
};

inline void AddFieldInput(CUDBDatabase& db, const InputRow& row)
{
    CUDBFieldInputsSet set(&db);
    set.Open();
    set.AddNew();
    set.m_primaryOutputFieldID = static_cast<std::int32_t>(row.owner);
    set.m_order = row.order;
    set.m_inputFieldID = static_cast<std::int32_t>(row.source);
    set.m_numericValue = row.numericValue;
    set.m_samples = row.samples;
    set.m_processingSize = row.processingSize;
    set.Update();
    set.Close();
}

} // namespace bench
