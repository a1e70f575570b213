#pragma once

#include "database/common/DatabaseBases.h"

#include "foundation/AppServices.h"
#include "foundation/numeric/NumericMatrix.h"
#include "foundation/numeric/NumericVector.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/PeriodArithmetic.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CUDBDatabase;

// The record set through which the whole program reads and writes the values of fields: the rows
// of one series value table (one bar per row, keyed by [Date]; one column per field).
//
// Every open takes the data manager's read lock of the series and gives it back on close; a set
// whose rows are cached in memory holds no lock. Values travel through the field-value calls and
// through two alternating row buffers (the row last loaded and the one before it), which carry
// bar-by-bar reading: stepping with a lag count-down, following a driving series of another
// period across exchange time zones, and lockstep stepping of the inputs of one computation
// (CUDBSeriesSetPtrList). Failures inside are reported and answered with a neutral value (false,
// -1 for counts, the missing value, a null date, 3 for opens) unless an operation says it throws.
class CUDBSeriesSet : public CUDBRecordSet {
public:
    // Results of the opens.
    enum OpenResult : int {
        kOpened = 0,
        kBusy = 1,        // the read lock was refused (a writer), or no row lies on or before the start
        kUnavailable = 2, // the series is being deleted, or the selection names a column the table lacks
        kFailed = 3,
    };
    // Option of OpenRange beside the record-set bits: the rows are read into the cache.
    static constexpr unsigned kCacheOption = 0x1;

    // dataId 0 reads the group's table.
    CUDBSeriesSet(CUDBDatabase* database, long dataId, long groupId, short lag = 0);
    ~CUDBSeriesSet() override;

    // ---- record-set overrides ----
    // Cached: drops the cache only. Otherwise closes the recordset and gives the read lock back.
    void Close() override;
    // While cached these work on the cache cursor; otherwise on the recordset.
    short IsBOF() override;
    short IsEOF() override;
    void Move(long count) override;
    void MoveFirst() override;
    void MoveLast() override;
    void MoveNext() override;
    void MovePrev() override;
    // OpenLocked without an owner; sql is ignored (the set selects its own columns).
    void Open(unsigned options = 0, const std::string& sql = {}) override;
    void SetFieldValueByName(std::string_view name, const foundation::DbValue& value) override;
    void DoFieldExchange(CDaoFieldExchange&) override {}
    void SetDefaults() override {}

    // ---- selection ----
    // Selects a column after [Date] ("." -> "~", enclosing brackets dropped) and returns its value
    // index; "*" selects every column again and gives -1.
    short SelectColumn(const std::string& name);
    // True when the old name was selected; the selection then names the new one.
    bool RenameSelectedColumn(const std::string& oldName, const std::string& newName);
    // [Date] >= start AND [Date] <= end, each side only for a set date; a lagged set has no end.
    void SetDateFilter(const foundation::DateTime& start, const foundation::DateTime& end);

    // ---- opening ----
    // 0 granted (or already held), else the data manager's answer: 1 busy, 2 deleted.
    int AcquireReadLock(foundation::TaskHandle owner);
    void ReleaseReadLock();
    std::string BuildSelectSql() const;
    // Takes the read lock and opens the selection with the set's filter and sort (read-only unless
    // writable). An OpenResult; the lock is given back when the open fails.
    int OpenLocked(unsigned options, foundation::TaskHandle owner);
    // Reads every remaining row into memory and closes the recordset. Throws.
    bool CacheRows();

    // ---- values ----
    // The end of the bar that starts at date; the zero date without a database.
    foundation::DateTime NormalizeDate(const foundation::DateTime& date, foundation::PeriodicityCode flags) const;
    // Value index from the value row buffer (missing while the lag count-down runs), or, with
    // fromRecord or without buffers, the field at that record position (0 is [Date]).
    double GetValueAt(int index, bool fromRecord = false)
    {
        // Read for every value of every bar: the row buffer's answer stays inline.
        if (m_rowBuffers[0] && !fromRecord && m_lagCountdown <= 0 && index >= 0 && index < m_selectedCount)
            return m_rowBuffers[m_valueBuffer]->Data()[index];
        return GetValueAtOtherwise(index, fromRecord);
    }
    double GetValueByName(const std::string& name);
    // While cached: the lower-cased name of value column index; empty otherwise.
    std::string GetCachedColumnName(int index) const;
    // Sets the field at a record position of the row being edited or added (the missing value
    // stores a null) and drops the cache. Throws.
    void SetValueAt(int position, double value);
    // Sets the named column of the current row, which must be the column of a raw-data field of the
    // series; false otherwise, for a group's table, or on failure (reported).
    bool WriteValueToField(const std::string& columnName, double value);
    // Appends a row holding only [Date]; false when the date is there already or on failure.
    bool AddDate(const foundation::DateTime& date);
    bool HasDate(const foundation::DateTime& date);

    // ---- dates and counts (a "none" result is a null date) ----
    foundation::DateTime GetCurrentDate();
    foundation::DateTime GetFirstDate();
    foundation::DateTime GetLastDate();
    // Min or Max of [Date] under filter (its "?" bound to params), under a read lock of its own.
    foundation::DateTime QueryDateLimit(bool max, const std::string& filter = {},
                                        const std::vector<foundation::DbValue>& params = {});
    void GetDateRange(foundation::DateTime& first, foundation::DateTime& last, bool narrowFirst, bool narrowLast);
    // The date of row index (-1: the last) from the anchor on (descending: back from it).
    // Not a pure look-up: an open (uncached) set moves its current row to that row.
    foundation::DateTime GetDateAtIndex(int index, const foundation::DateTime& anchor = {}, bool descending = false);
    foundation::DateTime GetDateAtOffset(const foundation::DateTime& date, int offset);
    // n rows after the first row on or after date / before the last row on or before it.
    foundation::DateTime GetDateAfter(const foundation::DateTime& date, int n);
    foundation::DateTime GetDateBefore(const foundation::DateTime& date, int n);
    int GetRowCount();
    // Rows before date and, with a from date, on or after it.
    int CountRowsBefore(const foundation::DateTime& date,
                        const foundation::DateTime& from = foundation::DateTime::Null());
    int CountRowsInRange(const foundation::DateTime& first, const foundation::DateTime& last);
    double GetBarsPerYear();
    bool IsRecentlyUpdated() const;

    // ---- row changes (under the series write lock; all or nothing) ----
    bool DeleteDates(const std::vector<foundation::DateTime>& dates, foundation::TaskHandle owner);
    // A refused delete leaves its reason in refusal (when given; "" for a fault of the program),
    // for the caller to tell.
    bool DeleteDateRange(const foundation::DateTime& start, const foundation::DateTime& end,
                         foundation::TaskHandle owner, std::string* refusal = nullptr);

    // ---- bar-by-bar reading ----
    // An OpenResult; 1 also when no row lies on or before the start. kCacheOption caches the rows.
    int OpenRange(unsigned options, const foundation::DateTime& start, const foundation::DateTime& end,
                  foundation::TaskHandle owner, foundation::PeriodicityCode drivingFlags);
    // The rows on or before end, newest first, cached; bounded below by a look-back by period.
    int OpenDescendingWindow(const foundation::DateTime& end, const foundation::DateTime& start,
                             foundation::PeriodicityCode flags);
    void LoadCurrentRow();
    void MoveNextRow();
    void MoveFirstRow();
    void MovePrevRow();
    bool StepBar();
    bool StepBackBar();
    bool RewindSteps();
    // Moves a secondary input to the last row whose bar has ended by target (the driving bar's end).
    void AdvanceToDate(const foundation::DateTime& target, const CExchangeInfo* drivingExchange);
    void AdvanceToPeriodDate(const foundation::DateTime& date, foundation::PeriodicityCode flags,
                             const CExchangeInfo* drivingExchange);
    // Look-ahead over a signal column of a stepping set; both end with RewindSteps.
    bool IsSignalReversedLater(int valueIndex, double signal);
    // How many days a descending window looks back for a series of these period flags.
    static int DescendingLookBackDays(std::int32_t periodFlags);
    double PeekNextEntryDirection(int valueIndex);

    // ---- state ----
    long GetDataId() const { return m_dataId; }
    long GetGroupId() const { return m_groupId; }
    short GetLag() const { return m_lag; }
    short GetLagCountdown() const { return m_lagCountdown; }
    void SetLagCountdown(short bars) { m_lagCountdown = bars; }
    bool IsBeforeStart() const { return m_beforeStart; }
    bool IsPastEnd() const { return m_pastEnd; }
    bool IsCached() const { return m_cached; }
    bool HoldsReadLock() const { return m_readLockHeld; }
    short GetSelectedCount() const { return m_selectedCount; }
    const std::string& GetSelection() const { return m_selection; }
    foundation::PeriodicityCode GetPeriodFlags() const { return m_periodFlags; }
    const CExchangeInfo& GetExchange() const { return m_exchange; }
    // The date of the row the readers see, and of the row last loaded (the zero date: no row).
    foundation::DateTime GetValueRowDate() const { return m_rowDates[m_valueBuffer]; }
    foundation::DateTime GetLoadedRowDate() const { return m_rowDates[m_currentBuffer]; }

    // Caller switches: a driving set that moves one row per bar; opens omit the read-only option;
    // columns were selected one by one.
    bool m_stepping = false;
    bool m_writable = false;
    bool m_explicitSelection = false;

private:
    class QueryLock;

    // The selection's SQL from the parsed column list: each name through the one bracket quoting.
    void BuildSelection();
    double GetValueAtOtherwise(int index, bool fromRecord);
    // [Date] alone, the first entry of every explicit selection.
    void SelectDateOnly();
    void DropCache();
    // Every row of the open statement straight into the cache; false when there is none. Throws.
    bool ReadAllRowsIntoCache();
    void CloseRecordset();
    bool AllocateBuffers();
    void ClearRow(int buffer);
    // The end of the bar of a row buffer's date, worked out once per row.
    const foundation::DateTime& BufferBarEnd(int buffer);
    // Rows of the cache with a date before date (order-independent) and the time-ordered index
    // of the last row on or before date (-1: none), as the cache holds them in time order.
    int CachedCountBefore(double date) const;
    int CachedLastOnOrBefore(double date) const;
    int CachedFirstOnOrAfter(double date) const;
    foundation::DateTime CachedDateByTimeIndex(int index) const;
    // [Date] of the row at offset in the rows of where (bound to params), ascending or descending.
    foundation::DateTime QueryDateAt(const std::string& where, const std::vector<double>& params, bool descending,
                                     long long offset);
    // Rows of the table matching the Jet-dialect filter; -1 on failure or refused lock.
    int QueryCount(const std::string& filter, const std::vector<foundation::DbValue>& params);
    void Advance(foundation::TaskHandle task, int steps) const;
    void AfterRowsDeleted(const foundation::DateTime& first, const foundation::DateTime& last,
                          foundation::TaskHandle task);

    CUDBDatabase* m_udbDatabase;
    std::string m_bareTable;

    std::unique_ptr<CNumericVector> m_rowBuffers[2];
    foundation::DateTime m_rowDates[2] = {foundation::DateTime(0.0), foundation::DateTime(0.0)};
    long m_dataId;
    long m_groupId;
    short m_lag;
    short m_lagCountdown = 0;
    short m_selectedCount = 0;
    bool m_beforeStart = false;
    bool m_pastEnd = false;
    bool m_readLockHeld = false;
    foundation::TaskHandle m_lockOwner = 0;
    std::string m_selection = "*";
    foundation::PeriodicityCode m_periodFlags = 0;
    CExchangeInfo m_exchange;
    foundation::DateTime m_barEnd[2];
    foundation::DateTime m_barEndOf[2];
    bool m_barEndKnown[2] = {false, false};
    int m_currentBuffer = 0;
    int m_valueBuffer = 0;
    CNumericMatrix m_cache;
    bool m_cached = false;
    bool m_cacheDescending = false;
    bool m_closingForCache = false;
    bool m_atFirstRow = false; // the open recordset has not moved from its first row

    CKStringPtrList m_columnNames;
};
