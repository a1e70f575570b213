#pragma once

#include "foundation/dao/DaoFieldInfo.h"
#include "foundation/dao/DaoSchema.h"

#include <string>
#include <vector>

class CDaoDatabase;

// The program's handle on the definition of one table: creates tables, adds, renames and drops
// columns, creates and drops indexes, sets the auto-increment seed, and answers questions about
// the columns. Every table class of the databases derives from it.
//
// A table made by Create lives in memory until Append; columns (and indexes) given before Append
// go into its CREATE TABLE. A table appended without any column is created when its first column
// arrives, because SQLite cannot hold a table without columns. Index names are the program's
// per-table names; see foundation/dao/DaoSchema.h for how they are stored.
class CDaoTableDef {
public:
    explicit CDaoTableDef(CDaoDatabase* database);
    CDaoTableDef(const CDaoTableDef&) = delete;
    CDaoTableDef& operator=(const CDaoTableDef&) = delete;
    virtual ~CDaoTableDef();

    virtual void Append();
    virtual void Close();
    // attributes are not used; a sourceTable with a connect string asks for a linked table,
    // which this engine cannot make (3251 at Append).
    virtual void Create(const std::string& name, long attributes = 0, const std::string& sourceTable = {},
                        const std::string& connect = {});
    // type: ADO data type code; attributes: 1 auto-increment, 2 variable length, 4 zero-length
    // strings allowed. The name loses enclosing brackets.
    virtual void CreateField(const std::string& name, short type, long size, long attributes = 0,
                             bool required = false);
    virtual void CreateFieldFromInfo(const CDaoFieldInfo& info);
    virtual void CreateIndex(const CDaoIndexInfo& info);
    virtual void DeleteField(const std::string& name);
    // The columns together (one rebuild of a long table for all of them); none when one is missing.
    void DeleteFields(const std::vector<std::string>& names);
    virtual void DeleteIndex(const std::string& name);
    virtual short GetFieldCount();
    virtual void GetFieldInfo(int index, CDaoFieldInfo& info);
    virtual void Open(const std::string& name);
    virtual bool IsOpen() const { return m_state != State::Closed; }
    virtual std::string GetName() const { return m_name; }
    // Case-insensitive; a name in brackets matches no column.
    virtual bool HasField(const std::string& name);

    void RenameField(const std::string& oldName, const std::string& newName);
    // Text columns always accept empty strings here; the call checks the column and keeps nothing.
    void SetFieldAllowZeroLength(const std::string& name, bool allow);
    // The value the next new row's auto-increment column receives.
    long GetFieldAutoIncrementSeed(const std::string& name);
    void SetFieldAutoIncrementSeed(const std::string& name, long seed);

protected:
    CDaoDatabase* m_database;

private:
    enum class State {
        Closed,
        Prepared, // made by Create, not yet appended
        Deferred, // appended without columns: no table in the file yet
        Bound,    // a table of the file
    };

    void Release();
    // Bound to a table of an open database.
    bool Usable() const;
    void CreateTableNow(const char* operation);
    std::vector<std::string> ColumnNames(const char* operation);
    bool ColumnExists(const std::string& name, const char* operation);
    [[noreturn]] void ThrowColumnNotFound(const char* operation);

    State m_state = State::Closed;
    std::string m_name;
    bool m_linked = false;
    std::vector<foundation::daoschema::ColumnSpec> m_pendingColumns;
    std::vector<CDaoIndexInfo> m_pendingIndexes;
    std::vector<std::pair<std::string, long>> m_pendingSeeds;
};
