#pragma once

#include "foundation/dao/DaoFieldInfo.h"
#include "foundation/time/DateTime.h"
#include "foundation/dao/DbValue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CDaoDatabase;

namespace foundation {
class DaoCursor;
}

// Option bits of CDaoRecordset::Open.
enum DaoOpenOptions : unsigned {
    kDaoReadOnly = 0x1,
    kDaoForwardOnly = 0x10,
    kDaoCountRecords = 0x100, // count the rows first (GetRecordCount)
    kDaoFirstRowOnly = 0x1000000,
};

// The combinations of those bits the program opens with.
inline constexpr unsigned kScan = kDaoForwardOnly | kDaoReadOnly;                 // read every row once
inline constexpr unsigned kCountedScan = kDaoCountRecords | kScan;                // the same, counted first
inline constexpr unsigned kFirstRowReadOnly = kDaoFirstRowOnly | kScan;           // read one row
inline constexpr unsigned kFirstRowEditable = kDaoFirstRowOnly | kDaoForwardOnly; // edit or add one row

// The pass a field exchange runs: none, load (current row into the bound members) or store
// (changed members into the current row).
class CDaoFieldExchange {
public:
    enum Operation { kNone = 0, kLoad = 1, kStore = 2 };

    explicit CDaoFieldExchange(int operation = kNone) : m_operation(operation) {}
    virtual ~CDaoFieldExchange() = default;

    virtual int GetSpare() const { return m_spare; }
    virtual void SetSpare(int value) { m_spare = value; }

    int m_operation;

private:
    int m_spare = 0;
};

// The program's cursor over the rows of one table or query of a database.
//
// It builds the SELECT from the default SQL (a derived set's bracketed table name), the filter
// and the sort, moves through the rows, reads and writes column values, and adds, edits and
// deletes rows. Derived sets bind typed members to columns in DoFieldExchange; after every move
// the current row is loaded into them, and Update writes back only the members that changed since
// they were loaded. Writes retry on lock conflicts. Failures are CDaoExceptions thrown by value.
//
// An updatable set over one table addresses its rows by rowid (a row deleted by someone else
// raises 3167 when it becomes current); a read-only set streams. See foundation/dao/DaoCursor.h.
class CDaoRecordset {
public:
    explicit CDaoRecordset(CDaoDatabase* database);
    CDaoRecordset(const CDaoRecordset&) = delete;
    CDaoRecordset& operator=(const CDaoRecordset&) = delete;
    virtual ~CDaoRecordset();

    virtual void AddNew();
    virtual void CancelUpdate();
    virtual void Close();
    virtual void Delete();
    virtual void Edit();
    // Edits the current row, or starts a new one when the set has none left (the row that a
    // filtered set finds or makes); true when the row is new.
    bool EditOrAddNew();
    // -1 without a cursor, else 1 (true) or 0.
    virtual short IsBOF();
    virtual short IsEOF();
    virtual std::string GetDefaultSQL();
    virtual void GetFieldInfoByIndex(int index, CDaoFieldInfo& info);
    virtual void GetFieldInfoByName(std::string_view name, CDaoFieldInfo& info);
    virtual void GetFieldNames(std::vector<std::string>& names);
    virtual void GetFieldValueByName(std::string_view name, foundation::DbValue& value);
    virtual void GetFieldValueByIndex(int index, foundation::DbValue& value);
    virtual foundation::DbValue GetFieldVariantByIndex(int index);
    // The value at index of the current row without a copy, valid until the set moves or
    // changes; throws as GetFieldValueByIndex does, and a set without a cursor gives Empty.
    const foundation::DbValue& GetFieldValueRef(int index);
    // The fields first .. first + count - 1 of the current row as numbers (numbers as they are, a
    // yes/no field's true as -1, anything else missing) without a value object between; throws as
    // GetFieldValueByIndex does. Without a cursor every one is missing.
    void GetFieldNumbers(int first, int count, double* out, double missing);
    virtual foundation::DbValue GetFieldVariantByName(std::string_view name);
    virtual long GetRecordCount();
    // Up to rows rows (-1: all remaining) from the current row; start must be 0 (the current row).
    virtual foundation::DbValueArray GetRows(long rows = -1, const foundation::DbValue& start = foundation::DbValue(0));
    virtual std::string GetSQL() const { return m_sql; }
    virtual void Move(long count);
    virtual void MoveFirst();
    virtual void MoveLast();
    virtual void MoveNext();
    virtual void MovePrev();
    virtual void Open(unsigned options = 0, const std::string& sql = {});
    virtual bool IsOpen();
    virtual void Requery();
    virtual void SetFieldValueByName(std::string_view name, const foundation::DbValue& value);
    virtual void SetFieldValueByIndex(int index, const foundation::DbValue& value);
    virtual void SetFieldValueNullByName(std::string_view name);
    virtual void SetFieldValueNullByIndex(int index);
    virtual void Update();
    virtual void DoFieldExchange(CDaoFieldExchange& fx);

    // The database the set reads from (borrowed).
    CDaoDatabase* GetDatabase() const { return m_database; }

    // Runs DoFieldExchange when a cursor exists, fields are bound and (unless forced) a current row exists.
    void RunFieldExchange(CDaoFieldExchange& fx, bool force = false);

    // Field exchange, called from DoFieldExchange with the column name in brackets.
    void ExchangeField(CDaoFieldExchange& fx, std::string_view name, foundation::DbValue& value, bool storeAllowed);
    void ExchangeLongNoStore(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value);
    void ExchangeLong(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value);
    void ExchangeLongCopy(CDaoFieldExchange& fx, std::string_view name, std::int32_t& value);
    void ExchangeShort(CDaoFieldExchange& fx, std::string_view name, short& value);
    void ExchangeBool(CDaoFieldExchange& fx, std::string_view name, int& value);
    void ExchangeDouble(CDaoFieldExchange& fx, std::string_view name, double& value);
    void ExchangeDateTime(CDaoFieldExchange& fx, std::string_view name, foundation::DateTime& value);
    void ExchangeText(CDaoFieldExchange& fx, std::string_view name, std::string& value);

    // The statement's parameters: "?" in the filter take these values in order.
    std::string m_filter;
    std::string m_sort;
    std::vector<foundation::DbValue> m_filterParams;
    // Set when AddNew, Delete, a SetFieldValue or Update had to retry.
    bool m_retried = false;

    // ---- called by the database ----
    void OnDatabaseWrite();
    void OnDatabaseClosed();
    void OnDatabaseDestroyed();

protected:
    CDaoDatabase* m_database;
    // Number of columns bound by the derived class's field exchange.
    int m_fields = 0;

private:
    struct ExchangeSlot {
        std::string name;
        int column = -1;
    };

    int ResolveColumn(std::string_view name, const char* operation);
    int ExchangeColumn(std::string_view name);
    int ResolveExchangeColumn(std::string_view name);
    // One bound column of the current pass: the value loaded into the cache (null when the set
    // has no cursor or the field is not bound), or the member's value stored when it changed.
    const foundation::DbValue* LoadExchanged(std::string_view name);
    void StoreExchanged(std::string_view name, const foundation::DbValue& value, bool storeAllowed);
    template <class FromValue>
    void ExchangeTyped(CDaoFieldExchange& fx, std::string_view name, bool storeAllowed, FromValue&& fromValue);
    void ReleaseCursor();
    void SetValueAt(int column, const foundation::DbValue& value, const char* operation);

    std::string m_sql;
    long m_recordCount = 0;
    bool m_empty = false;
    bool m_notOpened = false;
    std::unique_ptr<foundation::DaoCursor> m_cursor;
    CDaoFieldExchange m_fxNone{CDaoFieldExchange::kNone};
    CDaoFieldExchange m_fxLoad{CDaoFieldExchange::kLoad};
    CDaoFieldExchange m_fxStore{CDaoFieldExchange::kStore};
    int m_fieldIndex = 0;
    unsigned m_openOptions = 0;
    std::vector<foundation::DbValue> m_cache;
    std::vector<ExchangeSlot> m_slots;
    foundation::DbValue m_scratch;
};
