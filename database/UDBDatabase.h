#pragma once

#include "foundation/KDBDatabase.h"
#include "foundation/TimeZone.h"

#include <cstdint>
#include <string>
#include <vector>

class CKDBTable;

// The portfolio database object ("BWVQPort.mdb"): the data series, groups, fields and every
// setting of every field, with the value tables of the fields.
//
// The class is large; its operations are implemented in several source files named
// UDBDatabase<Topic>.cpp. Declarations are grouped by topic below: add new ones to the group
// of your topic, so that parallel work on different topics never touches the same lines.
class CUDBDatabase : public CKDBDatabase {
public:
    // The schema version this program writes.
    static constexpr int kCurrentVersion = 83;

    CUDBDatabase() = default;
    ~CUDBDatabase() override = default;

    int GetDatabaseKind() const override { return kPortfolioDatabase; }

    // ---- open, create and upgrade ----

    // Bits of the argument of Open; other bits are ignored.
    enum PortfolioOpenFlags : int {
        kOpenCreate = 0x2,       // create the file when it does not exist
        kOpenAllowUpgrade = 0x4, // an older file may be upgraded (without it: status 1, untouched)
        kOpenCheckSchema = 0x8,  // read the stored version, open every table, upgrade, defaults
    };

    // Both CDaoDatabase::Open and the portfolio's own Open stay callable.
    using CDaoDatabase::Open;

    // Opens (or with kOpenCreate creates) "BWVQPort.mdb" in the work directory; the caller reads
    // the status (2 open, 1 older file not allowed to upgrade, 3 failed) and the failure reason.
    void Open(int flags);
    // Opens the existing file without any table work: status 2, or 3 with the reason.
    void OpenFile();
    // Opens the table (creating it when missing) with the stored version and closes it again; a
    // failure makes the whole database failed.
    void OpenTableForVersion(CKDBTable& table, long storedVersion);
    // The portfolio file's path in the work directory.
    static std::string GetPortfolioPath();

    // Runs the upgrade ladder for a file stored at version; false when any step failed (the
    // caller then leaves the stored version as it was, so the upgrade is tried again).
    bool RunUpgradeLadder(long storedVersion);
    // The ladder's rows that run for a stored version, in order (1 to 46).
    static std::vector<int> PlanUpgradeLadder(long storedVersion);
    // Runs one ladder row; false when its work failed.
    virtual bool RunUpgradeRow(int row, long storedVersion);

    // The built-in rows of a portfolio. Each writes by id or name, never duplicating a row.
    void CreateDefaultDataSources(std::intptr_t parentTask = 0);
    long CreateDefaultExchanges(std::intptr_t parentTask = 0);
    void CreateDefaultSignalAnalysisSettings();
    void CreateDefaultGroup();
    // Adds the data source when its id is missing, else edits it keeping the user's bits
    // 0xF00000 of "[Flags]"; 0x10000000 is always set. False when the row could not be written.
    bool SaveDataSource(long id, const std::string& name, const std::string& notes, std::int32_t flags,
                        short delayForEod, const std::string& linkForInfo, const std::string& linkForSignup);
    // Writes the exchange by "[Name]" (added when missing) trading Monday to Friday from open to
    // close, or from Sunday's open to Friday's close; returns its "[Exchange ID]", 0 on failure.
    long SaveWeekdayExchange(const std::string& name, long symbolSourceGroupId, const foundation::DateTime& open,
                             const foundation::DateTime& close, const std::string& zoneName,
                             const foundation::TimeZoneInformation& rule);
    long SaveContinuousExchange(const std::string& name, long symbolSourceGroupId, const foundation::DateTime& open,
                                const foundation::DateTime& close, const std::string& zoneName,
                                const foundation::TimeZoneInformation& rule);
    // The yearly rule of a Windows zone in force now, from the system's zone database; the given
    // fallback when the database does not know the zone.
    static foundation::TimeZoneInformation CurrentZoneRule(const std::string& windowsZoneName,
                                                           const foundation::TimeZoneInformation& fallback);

    // ---- data series, groups, exchanges and views ----
    // Minimal forms for the portfolio tables, reading the rows directly.

    // The series' "[Name]" (its "[Ticker]" with useTicker), with withPeriod followed by the
    // description of its periodicity; for a group (data id 0) the group's name. Empty when
    // either id is negative, both are 0, or the row is missing.
    std::string GetSeriesOrGroupName(long dataId, long groupId, bool withPeriod, bool useTicker);
    // The periodicity code of the series, or of the group when the data id is 0; 0 when not found.
    std::int32_t GetPeriodFlags(long dataId, long groupId);
    // A periodicity code in words ("Weekly Bars", "15-Minute Bars"; "Weekly", "15min" in the short
    // form); daily gives nothing with omitDaily; in parentheses: " (" + text + ")" when not empty.
    static std::string DescribePeriodFlags(std::int32_t flags, bool shortForm, bool inParentheses, bool omitDaily);

    // ---- fields and formats ----
    // Minimal forms for the field tables, reading the rows directly; the pseudo-fields of the bar
    // columns come with the portfolio object itself.

    // The field's "[Name]", with its "[Data ID]" and "[Group ID]" (0 when not found). A field
    // pending deletion counts as not found unless includeDeleted. Ids of 0 and below name no row.
    std::string GetFieldName(long fieldId, long* dataId = nullptr, long* groupId = nullptr, bool plainName = false,
                             bool includeDeleted = false);
    // As GetFieldName, also filling info from the row when it is found (left as it was otherwise).
    std::string GetFieldNameAndTypeInfo(long fieldId, struct CUDBFieldTypeInfo& info, long* dataId = nullptr,
                                        long* groupId = nullptr, bool plainName = false, bool includeDeleted = false);
    // "[Field ID]" of the field of that name in the data series; 0 when none.
    long FindSeriesFieldId(long dataId, const std::string& name, bool ignorePendingDeletion);
    // The field that holds the definition a field follows: the field itself when it has its own
    // definition, is raw data, or no group search is asked; otherwise the same-named field with
    // its own definition of the series' groups. 0 when none.
    long GetDefinitionFieldId(long fieldId, bool followPrimaryOutput, bool searchGroups);
    // Name of the field's display format: its own, else that of the same-named field of its group,
    // else "Signal" for signal fields, "Integer" for volume and open interest, otherwise "Price".
    std::string GetFieldFormatName(long fieldId);
    std::string GetFormatName(long formatId);
    long FindFormatId(const std::string& name);
    // The series' "[Ticker]", then a tab and its "[Period Flags]" unless daily; empty when the id is
    // below 1 or has no "Data" row.
    std::string GetSeriesKey(long dataId);
    // Merges the first and last date and the period code of the series' "Data" row into the
    // arguments (reset first unless mode has 0x1000); mode bits 0x1, 0x2, 0x10, 0x20, 0x40 choose
    // which dates win.
    void MergeSeriesDateRange(long dataId, foundation::DateTime& first, foundation::DateTime& last,
                              std::int32_t& period, int mode);
    // Name of a function definition for the field header text; false when the function database
    // is not available. Nothing here reaches the function database: the connection pool's owner of
    // the portfolio object overrides it.
    virtual bool LookupFunctionDefName(long functionDefId, std::string& name);

    // ---- field settings tables ----

    // "[State Flags]" of the field's "Field Analysis" row of subset 0; 0 when none.
    unsigned short GetAnalysisStateFlags(long fieldId);

    // ---- series value tables ----
    // The services the series value tables call. They are the least those tables need; the
    // portfolio object's own versions (with the group ranges, the dependency walk and the
    // exchange look-up of the data series topic) replace their bodies in a later step.

    // The calendar of the exchange with that id; false, with the calendar left as the caller
    // reset it, when there is no such row (or no "Exchanges" table).
    bool GetExchange(long exchangeId, class CExchangeInfo& exchange);
    // Finds the field of that name in the data series (fields pending deletion count as absent)
    // and fills info from it; false when there is none. create is not served here: a field is
    // made through the field model.
    bool FindOrCreateSeriesField(long dataId, const std::string& name, bool create, struct CUDBFieldTypeInfo& info);
    // Recomputes the first and last bar dates of a data series from its value table and stores
    // them in its "Data" row when they changed. flag is kept for the callers' signature.
    void UpdateSeriesDateRange(long dataId, int flag);
    // Requests recalculation of the fields computed on the data series over the changed dates
    // (empty dates: unbounded); changeFlags 256 from the value tables, 512 from the bar writers.
    void MarkFieldsForChangedData(long dataId, const foundation::DateTime& first, const foundation::DateTime& last,
                                  int changeFlags);

    // ---- messages, notes, settings and trading tables ----

    // The value stored under the key in "UDB Settings"; the default when the key is missing or the
    // database is not open.
    std::string GetSetting(const std::string& key, const std::string& defaultValue);
    // Stores the value under the key (an empty value removes the key).
    void SetSetting(const std::string& key, const std::string& value);

    // ---- period arithmetic ----
    // These forward to foundation/PeriodArithmetic.h; code is a foundation::PeriodicityCode.
    foundation::DateTime GetBarEndTime(const foundation::DateTime& date, std::int32_t code) const;
    int GetPeriodType(std::int32_t code) const;
    int GetPeriodMinutes(std::int32_t code) const;
};
