#pragma once

#include "foundation/Guarded.h"
#include "foundation/dao/DaoTableDef.h"

#include <string>
#include <utility>

class CKDBDatabase;

// ADO data type codes of the columns the table classes create.
enum KDBColumnType : short {
    kColumnShort = 2,
    kColumnLong = 3,
    kColumnDouble = 5,
    kColumnDate = 7,
    kColumnBool = 11,
    kColumnText = 130,
    kColumnMemo = 203,
};

// Column attribute bits of CreateField.
enum KDBColumnAttributes : long {
    kColumnAutoIncrement = 0x1,
    kColumnVariableLength = 0x2,
    kColumnAllowZeroLength = 0x4,
};

// Base of every table class: opens its table, creates it in its latest layout when it is
// missing, or brings an existing one up to date for the schema version stored in the database.
// A table class supplies its key column, its other columns and indexes, and its upgrade steps.
class CKDBTable : public CDaoTableDef {
public:
    enum State : int {
        kClosed = 1,
        kOpen = 2,
        kNotFound = 3,
        kCreating = 4,
        kFailed = 5,
    };

    CKDBTable(CKDBDatabase* database, std::string tableName);
    ~CKDBTable() override;

    // Releases the table; the state returns to closed. A failure is reported and swallowed.
    void Close() override;

    // True when the table ends open: opened (and upgraded from storedVersion when that is not
    // 0), or, with create, created complete. A half-built new table is dropped again.
    virtual bool OpenOrCreate(bool create, int storedVersion);
    // Adds what later versions need when storedVersion is below the version that brought it.
    virtual void Upgrade(int storedVersion) { (void)storedVersion; }
    // Both catch their own failures, report them and set the state to failed.
    virtual void CreateKeyFields() {}
    virtual void CreateFields() = 0;

    // Adds a nullable column (Yes/No and auto-increment columns never are). A table that ran
    // out of column slots is rebuilt once and the column added again. During Upgrade a column
    // (or index) that is already there counts as added, so an interrupted conversion can resume.
    bool AddField(const std::string& name, short type, long size = 0, long attributes = 0);
    bool AddMemoField(const std::string& name);

    // Index names follow the stored schema: the column; "a_b"; "a_3"; "a_4". These throw.
    void CreateSingleColumnIndex(const std::string& column, bool primary, bool ignoreNulls);
    void CreateTwoColumnIndex(const std::string& column1, const std::string& column2, bool primary);
    void CreateFourColumnIndex(const std::string& column1, const std::string& column2, const std::string& column3,
                               const std::string& column4, bool primary);
    // Drop the index and create it again as primary (also when it was missing); failures are
    // reported and swallowed.
    void RecreatePrimaryIndex(const std::string& column);
    void RecreateTwoColumnIndex(const std::string& column1, const std::string& column2);

    static std::string StripColumnBrackets(const std::string& name);

    int GetState() const { return m_tableState; }
    const std::string& GetTableName() const { return m_tableName; }

protected:
    void CreateIndexOn(const std::string& indexName, std::initializer_list<std::string> columns, bool primary,
                       bool ignoreNulls, bool required);
    // Runs body, reporting any failure and marking the table failed: the common frame of
    // CreateKeyFields and CreateFields in the table classes.
    template <typename Body> void Guarded(Body&& body);
    void ReportAndFail(const std::exception& e);

    CKDBDatabase* m_kdbDatabase;
    std::string m_tableName;
    int m_tableState = kClosed;

private:
    bool RebuildTable();
    // True while Upgrade runs and the column is already in the table.
    bool AddedBefore(const std::string& name);
    // Drops an index about to be made again; false (reported) when it is there but cannot go.
    bool DropIndexForRecreate(const std::string& indexName);

    bool m_upgrading = false;
};

template <typename Body> void CKDBTable::Guarded(Body&& body)
{
    if (!foundation::Guarded(std::forward<Body>(body)))
        m_tableState = kFailed;
}
