#pragma once

#include "foundation/KDBDatabase.h"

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
