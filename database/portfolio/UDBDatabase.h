#pragma once

#include "database/common/IDList.h"
#include "database/portfolio/AutomationRows.h"
#include "database/portfolio/DataEditorRows.h"
#include "database/portfolio/DataSourceRows.h"
#include "database/portfolio/DataViewRows.h"
#include "database/portfolio/EditorSettingsWrites.h"
#include "database/portfolio/ExchangeRows.h"
#include "database/portfolio/FieldSettingsRows.h"
#include "database/portfolio/NoteRows.h"
#include "database/portfolio/NoticeOrigin.h"
#include "database/portfolio/PortfolioListRows.h"
#include "database/portfolio/PortfolioRows.h"
#include "database/portfolio/SeriesSettings.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"
#include "foundation/SeriesNotice.h"
#include "foundation/WriteRefusal.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/time/TimeZone.h"

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CKDBTable;
class CUDBFieldGeneticData;
class CUDBSeriesSet;

namespace database::upgrade {
class UpgradeSteps;
}
namespace database {
struct SplitFields;
bool AdjustSeriesForSplit(CUDBDatabase& database, long dataId, const SplitFields& fields,
                          const foundation::DateTime& lastDate, long newShares, long oldShares);
} // namespace database
namespace foundation {
class UserQuestions;
}

// The portfolio database object ("BWVQPort.mdb"): the data series, groups, fields and every
// setting of every field, with the value tables of the fields.
//
// The class is large; its operations are implemented in several source files named
// UDBDatabase<Topic>.cpp. Declarations are grouped by topic below: add new ones to the group
// of your topic, so that parallel work on different topics never touches the same lines.
//
// The groups below and the UDBDatabase<Topic>.cpp files that implement them:
//   open, create and upgrade                      Open, Upgrade, Defaults, UpgradeRows{Fields,Series,Styles}
//   data series, groups, exchanges and views      Series, Lookups
//   fields and formats                            Fields, Lookups, Copy
//   display formats                               Formats
//   field settings tables                         Fields
//   series value tables                           Values, DateRanges, Marking
//   messages, notes, settings and trading tables  Settings
//   deletion                                      Deletion
//   groups and membership                         Groups
//   date ranges of groups                         DateRanges
//   group queries                                 GroupQueries
//   field update queue and data-manager scans     UpdateQueue
//   bars                                          Bars
//   trading styles                                TradingStyles
//   processing code                               ProcessingCode
//   marking fields for processing                 Marking
//   field dependencies                            Dependencies
//   stranded inputs                               StrandedInputs
//   pending processing work                       PendingWork
//   display formats of fields                     FieldFormats
//   exchange look-ups                             Exchanges
//   analysis date ranges                          AnalysisRanges
//   period arithmetic                             Values
//   creating and sharing fields                   FieldCreation
//   group fields, definition copies, group moves  GroupFields
//   verification and repair                       Repair
//   dependent fields, renames, value deletion     Rename
//   exchange time-zone refresh                    ExchangeZones
//   text of a stored value                        StoredValueText
//   editors' writes: series settings              SeriesSettings
//     group rename                                GroupRename
//     exchange deletion                           ExchangeDeletion
//     group display fields                        GroupDisplay
//     group order                                 GroupOrder
//     data-view rename                            DataViewRename
//     a series value                              SeriesValue
//     the sort orders                             SortOrders
//   the portfolio pane's display                  TreeDisplay
//   rows the windows read: series and groups      Rows
//     field settings                              FieldReads
//     views, lists and styles                     ListReads
//     data sources and exchanges                  SourceReads
//   editors' writes: notes, views, top group      Notes, DataViews, TopGroup
//     series creation, sources, exchanges         SeriesCreation, SourcesAndExchanges
//     formats, styles, genetic rows, field names  FormatEdits, MarketDefault, GeneticDefaults,
//                                                 FieldNameEdits
//   queries of the automation objects             AutomationQueries
//   the change notices of every operation         Notices
// The windows read and write through these operations only: they include no header of tables/
// (scripts/check-layers refuses it); the values they trade are declared beside this header
// (PortfolioRows.h, FieldSettingsRows.h, PortfolioListRows.h, DataViewRows.h, DataSourceRows.h,
// ExchangeRows.h, DataEditorRows.h, EditorSettingsWrites.h, NoteRows.h, AutomationRows.h,
// SeriesSettings.h), the value classes in values/ and the loaded series in series/.
// The enumerations live in UDBDatabaseEnums.h; the upgrade ladder's steps are private and reached
// from the rest of database/ through UDBDatabaseUpgradeSteps.h.
//
// Each banner names the failure contract its operations keep:
//   reported   a database failure is reported where it happens and not thrown; the operation
//              answers what it had reached (false, 0 or empty; a write that did not complete false)
//   thrown     a database failure throws to the caller, whose transaction then gives the writes back
//   stepwise   each step commits as it goes; a failing step is reported and the next one still runs
// Every bool and enum answer is [[nodiscard]]: a caller looks at it, or says with a (void) why
// dropping it is right.
class CUDBDatabase : public CKDBDatabase {
public:
    // The schema version this program writes.
    static constexpr int kCurrentVersion = 83;

    CUDBDatabase() = default;
    ~CUDBDatabase() override = default;

    int GetDatabaseKind() const override { return kPortfolioDatabase; }

    // ---- open, create and upgrade ----
    // Failure: reported; Open and OpenFile keep it in the status (3) and the failure reason, a step
    // of the upgrade ladder answers false.

    // Bits of the argument of Open (UDBDatabaseEnums.h).
    using PortfolioOpenFlags = database::PortfolioOpenFlags;
    using enum database::PortfolioOpenFlags;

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
    // Builds the tables, default rows and version stamp of a file that has no stamp yet, in one
    // transaction.
    void BuildNewSchema();
    // Opens (creating or upgrading) every portfolio table for the stored version.
    void OpenTablesForVersion(long version);
    [[nodiscard]] bool RunUpgradeLadder(long storedVersion);
    // The ladder's rows that run for a stored version, in order (1 to 46).
    static std::vector<int> PlanUpgradeLadder(long storedVersion);
    // Runs one ladder row; false when its work failed.
    [[nodiscard]] virtual bool RunUpgradeRow(int row, long storedVersion);

    // The built-in rows of a portfolio. Each writes by id or name, never duplicating a row.
    void CreateDefaultDataSources(foundation::TaskHandle parentTask = 0);
    long CreateDefaultExchanges(foundation::TaskHandle parentTask = 0);
    void CreateDefaultSignalAnalysisSettings();
    void CreateDefaultGroup();
    // Adds the data source when its id is missing, else edits it keeping the user's bits
    // 0xF00000 of "[Flags]"; 0x10000000 is always set. False when the row could not be written.
    [[nodiscard]] bool SaveDataSource(long id, const std::string& name, const std::string& notes, std::int32_t flags,
                                      short delayForEod, const std::string& linkForInfo,
                                      const std::string& linkForSignup);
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

    // Clears the in-use bits 0xFF0000 of "[Priority Flags]" of every field not pending deletion, so
    // that no field stays marked as worked on by a run of the program that ended.
    void ClearInterruptedProcessingFlags();

    // ---- data series, groups, exchanges and views ----
    // Failure: reported.
    // Read-only queries answer with an empty text, 0 or false when a row is missing; a database
    // failure is reported and the query answers with what it had found.

    // The series' "[Name]" (its "[Ticker]" with useTicker), with withPeriod followed by the
    // description of its periodicity; for a group (data id 0) the group's name. Empty when
    // either id is negative, both are 0, or the row is missing.
    std::string GetSeriesOrGroupName(long dataId, long groupId, bool withPeriod, bool useTicker);
    // The periodicity code of the series, or of the group when the data id is 0; 0 when not found.
    std::int32_t GetPeriodFlags(long dataId, long groupId);
    // A periodicity code in words ("Weekly Bars", "15-Minute Bars"; "Weekly", "15min" in the short
    // form); daily gives nothing with omitDaily; in parentheses: " (" + text + ")" when not empty.
    static std::string DescribePeriodFlags(std::int32_t flags, bool shortForm, bool inParentheses, bool omitDaily);
    // The market type of the series' "Data Trading" row; for a group the type from 1 to 5 held by
    // most series of the group tree (ties to the lower type), 0 when none has one.
    short GetMarketType(long dataId, long groupId);
    // The subgroups below the group at every depth, with withSeries plus the series memberships of
    // the group and of each subgroup.
    int CountSubgroupsAndSeries(long groupId, bool withSeries);
    // The series' fields that are not pending deletion and not fixed (origin 0x80); for a group
    // (data id 0) the largest such count among the series of its tree.
    int CountSeriesFields(long dataId, long groupId);
    // "[Parent ID]" of the group; 0 for a top-level or missing group.
    long GetParentGroupId(long groupId);
    // Appends the group's ancestors, the top-level group first and the direct parent last; stops
    // at an ancestor the list holds already (so a loop in the tree ends).
    void AddAncestorGroupIds(long groupId, CIDList& ids);

    // The series' "[Ticker]", then a tab and its "[Period Flags]" unless daily; empty when the id is
    // below 1 or has no "Data" row.
    std::string GetSeriesKey(long dataId);
    std::string GetSeriesTicker(long dataId);
    // Appends the groups whose parent is the group, in "[Order]", skipping ids already listed;
    // recursive: each appended child is followed at once by its own subtree.
    void GetChildGroupIds(long groupId, CIDList& ids, bool recursive);
    // True when every entry of the style's trading-field lists is found in the series or group
    // ("High" and "Low" always pass, "Open" when there is no "High" field).
    [[nodiscard]] bool TradingFieldsResolve(const class CUDBTradingStyleData& style, long dataId, long groupId);
    // Whether the series has a "Data Views" row of that name and source.
    [[nodiscard]] bool DataViewExists(long dataId, const std::string& name, short source);

    // Whether a "Data" row has the id (0 gives false).
    [[nodiscard]] bool SeriesExists(long dataId);
    // "[Flags]" of the series' "Data" row; 0 when none.
    std::int32_t GetSeriesFlags(long dataId);
    // The series with that ticker and periodicity; with add, a missing one is created (named after
    // the ticker when the name is empty). 0 when none.
    long FindOrAddSeries(const std::string& ticker, std::int32_t periodFlags, bool add, const std::string& name = {});
    // Appends the group's series (and with withSubgroups those of its subgroups, depth first)
    // that the list does not hold yet.
    void GetGroupSeriesIds(long groupId, CIDList& ids, bool withSubgroups);
    // The groups whose "Data Groups" rows hold the series, with withAncestors each group's parent
    // chain root first before it, without duplicates.
    void GetSeriesGroupIds(long dataId, CIDList& ids, bool withAncestors);
    // Names of up to ten series for a message, each on a new line after a tab.
    std::string DescribeSeriesList(const CIDList& ids, bool withTicker);
    // Bits of the mode of the Merge...DateRange functions (UDBDatabaseEnums.h).
    using enum database::DateRangeMergeFlags;
    // Merges the first and last date and the period code of the series' "Data" row into the
    // arguments (reset first unless mode has kMergeIntoGiven); the other mode bits choose which
    // dates win.
    void MergeSeriesDateRange(long dataId, foundation::DateTime& first, foundation::DateTime& last,
                              std::int32_t& period, int mode);
    // The same over the group's stored earliest and latest first and last dates.
    void MergeGroupDateRange(long groupId, foundation::DateTime& first, foundation::DateTime& last,
                             std::int32_t& period, int mode);
    // Merges every series and group that holds one of the fields.
    void MergeFieldDateRange(const CIDList& fieldIds, foundation::DateTime& first, foundation::DateTime& last,
                             std::int32_t& period, int mode);
    // The first exchange of symbol-source group 52 by id; 0 when none.
    long GetDefaultExchangeId();
    // Keeps one automatically saved view (" LAST ") per series and view source, the one with the
    // lowest restore order (reset to 0), deleting the others with their field and subchart rows.
    void PruneLastViews();
    // Clears the series' signal columns that name the field.
    void ClearSeriesSignalField(long dataId, long fieldId);

    // ---- rows the windows read (UDBDatabaseRows.cpp) ----
    // Failure: thrown, so that a window's guard around its reading sees it as before.
    // Each answers a copy of the stored row; nothing is held open.

    // The series' "Data" row; empty when no row has the id.
    std::optional<database::SeriesRow> ReadSeriesRow(long dataId);
    // The group's row; empty when no row has the id.
    std::optional<database::GroupRow> ReadGroupRow(long groupId);
    // The rows of the group's children (parent 0: the top groups) by "[Order]", then id.
    std::vector<database::GroupRow> ReadChildGroupRows(long parentId);

    // ---- field settings the windows read (UDBDatabaseFieldReads.cpp) ----
    // Failure: thrown, so that a window's guard around its reading sees it as before.
    // Each answers copies of the stored rows; nothing is held open. A field pending deletion keeps
    // its rows until the data manager drops it: the lists say whether they leave it out.

    // The field's "Fields" row; empty when no row has the id.
    std::optional<database::FieldRow> ReadFieldRow(long fieldId);
    // The rows of the series' fields in stored order, without those pending deletion (a row
    // whose pending update was never set counts as not pending).
    std::vector<database::FieldRow> ReadSeriesFieldRows(long dataId);
    // The fields of the series (dataId not 0) or the group's own fields (dataId 0) by name, those
    // pending deletion included.
    std::vector<database::FieldRow> ReadFieldRowsByName(long dataId, long groupId);
    // The fields shown in the format (0: in none) that are not pending deletion, in stored order.
    std::vector<database::FieldRow> ReadFieldRowsWithFormat(long formatId);
    // The signal fields of the series (dataId not 0), else of the group, by name, without those
    // pending deletion and the fixed ones.
    std::vector<database::FieldRow> ReadSignalFieldRows(long dataId, long groupId);
    // The field's "Field Training" row; empty when it has none.
    std::optional<database::FieldTrainingRow> ReadFieldTrainingRow(long fieldId);
    // The results of the field's "Field Analysis" row of the subset into data; false, with data
    // as it was, when there is no such row.
    [[nodiscard]] bool ReadFieldAnalysisData(long fieldId, short subset, class CUDBFieldAnalysisData& data);
    // The pairing of the field's first "Field Analysis" row (whatever its subset); empty when none.
    std::optional<database::PredictionPairing> ReadPredictionPairing(long fieldId);
    // The field's post-processing numbers; empty when it has no row.
    std::optional<database::PostprocessingValues> ReadFieldPostprocessing(long fieldId);
    // The field's subset ranges in stored order.
    std::vector<database::SubsetRange> ReadOptimizationRanges(long fieldId);
    // The summary of the field's last signal analysis; empty when it was never analysed.
    std::optional<database::SignalAnalysisFigures> ReadSignalAnalysisFigures(long fieldId);
    // The summaries of the analysed fields of the series, in stored order.
    std::vector<database::SignalAnalysisFigures> ReadSeriesSignalAnalysisFigures(long dataId);
    // The results of the correlation analysis defined by the field, strongest correlation first.
    std::vector<database::CorrelationRow> ReadCorrelationRows(long definitionFieldId);
    // The statistics the signal-analysis pages offer, in their order.
    std::vector<database::SignalAnalysisStatistic> ReadSignalAnalysisStatistics();
    // The rows of the field's progress table of that kind by index; empty for field 0 or when the
    // table was never made.
    std::vector<database::ProgressRow> ReadFieldProgress(long fieldId, database::ProgressKind kind);
    // Whether the field's progress table of that kind exists and has a row (field 0: false).
    [[nodiscard]] bool HasFieldProgress(long fieldId, database::ProgressKind kind);
    // "[Input Field ID]" of the definition's trading input (order kTradingInputOrder); 0 when it
    // has none.
    long ReadTradingInputFieldId(long definitionFieldId);

    // ---- views, lists and styles the windows read (UDBDatabaseListReads.cpp) ----
    // Failure: thrown, so that a window's guard around its reading sees it as before.
    // Implemented in UDBDatabaseListReads.cpp. Each answers copies of the stored rows; nothing is
    // held open.

    // The saved view's row; empty when no row has the id.
    std::optional<database::SavedViewRow> ReadSavedViewRow(long dataViewId);
    // The series' saved views by source (spreadsheets first, charts first with chartsFirst), then
    // by name and restore order.
    std::vector<database::SavedViewRow> ReadSeriesViews(long dataId, bool chartsFirst);
    // The series' saved views of that source by name, then restore order.
    std::vector<database::SavedViewRow> ReadSeriesViewsOfSource(long dataId, short source);
    // The views that saved a window placement (restore order above 0), the highest order first.
    std::vector<database::SavedViewRow> ReadViewsToRestore();
    // The saved view's fields in "[Order]".
    std::vector<database::DataViewFieldRow> ReadSavedViewFields(long dataViewId);
    // The saved chart's subcharts in "[Order]".
    std::vector<database::DataViewSubchartRow> ReadSavedViewSubcharts(long dataViewId);

    // The message's row; empty when no row has the id.
    std::optional<database::StoredMessageRow> ReadMessageRow(long messageId);
    // The newest note of the series (dataId), or of the group when dataId is 0, that is not
    // deleted; empty when there is none.
    std::optional<database::NoteRow> ReadNewestNote(long dataId, long groupId);

    // The ids of the fields whose "[Data ID]" is dataId, then of those whose "[Group ID]" is
    // groupId (an id of 0 is skipped), each in stored order; those pending deletion included.
    std::vector<long> ReadFieldIdsByOwner(long dataId, long groupId);
    // The input rows of the field definition in "[Order]".
    std::vector<database::FieldInputEntry> ReadDefinitionInputs(long definitionFieldId);
    // Whether the field has a "Field Optimization" row (its division of the data).
    [[nodiscard]] bool HasFieldOptimization(long fieldId);
    // The group's member series in "[Last Sort Order]".
    std::vector<long> ReadGroupMemberIds(long groupId);
    // The group's own display columns (field and width) in "[Order]", the tree column left out.
    std::vector<std::pair<long, short>> ReadGroupDisplayFields(long groupId);

    // The series whose "[Exchange ID]" is the exchange, in stored order.
    std::vector<long> ReadExchangeSeriesIds(long exchangeId);
    // The display formats in stored order, or with byName by name.
    std::vector<database::FormatRow> ReadFormatRows(bool byName);
    // The format's row; empty when no row has the id.
    std::optional<database::FormatRow> ReadFormatRow(long formatId);
    // The market's shared trading styles (those of no field) in stored order.
    std::vector<database::TradingStyleEntry> ReadMarketTradingStyles(short marketType);
    // The style the field's own trading usage row names; 0 when it has none or names none.
    long ReadFieldTradingUsageStyleId(long fieldId);
    // Every series' id in stored order.
    std::vector<long> ReadSeriesIds();
    // The genetic settings row of the field (0, or -1 for the brief search's defaults) and purpose;
    // empty when there is none.
    std::optional<CUDBFieldGeneticData> ReadGeneticRow(long fieldId, short type);
    // The ids of the trading styles (shared or a field's own) that carry the name.
    std::vector<long> ReadTradingStyleIdsNamed(const std::string& name);

    // ---- data sources and exchanges the windows read ----
    // Failure: thrown, so that a window's guard around its reading sees it as before.
    // Each answers copies of the stored rows (UDBDatabaseSourceReads.cpp); nothing is held open.

    // Every data source in the table's order, or in the order of "[Name]".
    std::vector<database::DataSourceRow> ReadDataSourceRows();
    std::vector<database::DataSourceRow> ReadDataSourceRowsByName();
    // The data source's row; empty when no row has the id.
    std::optional<database::DataSourceRow> ReadDataSourceRow(long dataSourceId);
    // Every exchange in the table's order, or with byName in the order of "[Name]".
    std::vector<database::ExchangeRow> ReadExchangeRows(bool byName);
    // The exchange's row; empty when no row has the id.
    std::optional<database::ExchangeRow> ReadExchangeRow(long exchangeId);
    // Whether any series is intraday, and whether one of those takes part in streaming.
    database::IntradaySeriesPresence ReadIntradaySeriesPresence();

    // ---- writes of the portfolio's editors ----
    // Failure: thrown, except DeleteExchange, StoreGroupDisplayFields and StoreSubgroupOrder, which
    // are reported after giving their own writes back (false); the name checks' reads and the open
    // of the series in StoreSeriesValue are reported too (kGroupMissing, false).
    // Each write runs inside the caller's transaction when one is open, so that a thrown failure lets
    // the caller's transaction give every write back. Those that announce a change do so once
    // written, naming the origin the caller gives (NoticeOrigin.h); inside the caller's transaction
    // the notice is raised after its commit.

    // Writes the given settings into the series' "Data" row (the others stay as they are) when the
    // name rule (NameRules.h) accepts the name and the ticker; nothing is written otherwise, nor for
    // a missing row. Announces a given name or ticker as kChangeRenamed, a given exchange, source or
    // flags as kChangeSettings, for the origin's group and sender (what only a client keeps announces
    // nothing); withoutNotice announces nothing (an automation client's settings).
    [[nodiscard]] database::SeriesSettingsCheck StoreSeriesSettings(long dataId,
                                                                    const database::SeriesSettings& settings,
                                                                    bool withoutNotice = false,
                                                                    const database::NoticeOrigin& origin = {});
    // Whether the group may take the name: a valid object name (commas allowed) that no sibling
    // carries, compared without regard to case. kGroupMissing for an id without a row.
    [[nodiscard]] database::GroupNameCheck CheckGroupName(long groupId, const std::string& name);
    // The same rule for a new subgroup of the parent: a valid object name that no child of the
    // parent carries, compared without regard to case.
    [[nodiscard]] database::GroupNameCheck CheckNewGroupName(long parentGroupId, const std::string& name);
    // Renames the group when CheckGroupName accepts the name (nothing is written otherwise) and
    // announces it as kChangeRenamed from the origin's sender; answers the check.
    [[nodiscard]] database::GroupNameCheck RenameGroup(long groupId, const std::string& name,
                                                       const database::NoticeOrigin& origin = {});
    // Deletes the exchange and clears the series' references to it, both or neither; each series
    // that lost its exchange is announced as kChangeSettings. False after a reported failure.
    [[nodiscard]] bool DeleteExchange(long exchangeId);
    // Replaces the group's own display columns (field and width, numbered 1.. in that order) and
    // places the inherited block at parentPosition, all or nothing. False after a reported failure,
    // and, unreported, when a column names a field whose row is gone (its id in deletedField).
    [[nodiscard]] bool StoreGroupDisplayFields(long groupId, const std::vector<std::pair<long, short>>& columns,
                                               int parentPosition, long* deletedField = nullptr);
    // A page that wrote the group's display columns, perhaps many times, is done: queues the group's
    // fields for updating when the columns' fields changed, and announces kChangeDisplayColumns once
    // for all the edits (the windows lay their columns out again once, not with each write).
    void FinishGroupDisplayEdits(long groupId, bool fieldsChanged);
    // Takes the field's column out of the group's display, closing the gap in the numbering (the
    // inherited block moves up with the columns after it), and queues the group's fields for
    // updating.
    void RemoveGroupDisplayField(long groupId, long fieldId);
    // Numbers the subgroups 1.. in the order given, all or nothing; announces kChangeGroupAdded for
    // the parent. False after a reported failure.
    [[nodiscard]] bool StoreSubgroupOrder(long parentId, const std::vector<long>& childIds);
    // The view's new "[Name]", bound as a value whatever it holds.
    void RenameDataView(long dataViewId, const std::string& name);
    // Writes the value (the missing value as Null) into the raw field's column of the series' bar at
    // that date, under the data manager's read lock of the series; true only when the bar took it.
    // False without writing when an argument is empty or no date, the name could close its brackets,
    // the field is not raw data of the series, the lock is not granted or no bar has that date.
    // The spreadsheet and automation both write through it.
    [[nodiscard]] bool StoreSeriesValue(long dataId, const std::string& field, const foundation::DateTime& date,
                                        double value);
    // A window that wrote values of the field between first and last, perhaps many, is done: marks
    // the fields that depend on it for that span and announces kChangeFieldValues once, naming the
    // window as sender (it shows the values already and does not reload).
    void FinishSeriesValueEdits(long fieldId, const foundation::DateTime& first, const foundation::DateTime& last,
                                long long sender);
    // The series' places in the group's shown order ("[Last Sort Order]" 0.. in the order given).
    void StoreMemberSortOrder(long groupId, const std::vector<long>& dataIds);
    // The column the group's members sort by (field 0: by name) and its direction.
    void StoreGroupSortField(long groupId, long fieldId, bool descending);

    // ---- editors' writes: notes, saved views and the portfolio's top group ----
    // Failure: reported; a failed write is given back whole and answered as "nothing done"
    // (nullopt, false or 0).

    // Adds an empty note to the series (dataId), or to the group when dataId is 0, at created; as
    // an owner has at most one note a second, a taken second moves the note on by a second, for
    // up to a minute. Answers the new note's row id and time; nullopt when no second was free.
    [[nodiscard]] std::optional<database::NoteRow> AddNote(long dataId, long groupId,
                                                           const foundation::DateTime& created);
    // Writes the note's text when its row is still the owner's note of that second; false when
    // it is gone.
    [[nodiscard]] bool StoreNoteText(const database::NoteKey& note, const std::string& text);
    // Deletes the note found the same way (a note kept on deletion is emptied and marked deleted
    // instead); false when it is gone.
    [[nodiscard]] bool DeleteNote(const database::NoteKey& note);
    // The name of the top group (parent 0); when the portfolio has none, one is added with
    // nameWhenMissing, which is answered. nullopt when the group could not be read or added.
    [[nodiscard]] std::optional<std::string> TopGroupNameAddingMissing(const std::string& nameWhenMissing);
    // Saves the view under its name, series and source in one step: the first row so known is
    // written over when either it or the view has no restore order, else a row is added; then its
    // field rows (and a chart's subchart rows) are replaced. A view without a restore order keeps
    // no placement. Answers the view's "[Data View ID]", 0 when nothing was saved (also when a field
    // row names a field whose row is gone: its id in deletedField).
    [[nodiscard]] long SaveDataView(const database::DataViewSave& view, long* deletedField = nullptr);

    // ---- editors' writes: series creation, data sources, exchanges and subgroups ----
    // Failure: reported; the operation answers 0 or kFailed and has written nothing.
    // None announces a change, except CreateSeries: the membership notice of AddSeriesToGroup, then
    // kChangeCreated for the new series, both once the whole series stands.

    // Creates the empty series (its "Data" row with the given settings, its "Data Trading" row, its
    // six raw fields with their value columns and its membership of the group), all or nothing.
    // Its "[Data ID]"; 0 when the name rule (NameRules.h) refuses the ticker or the name, a series
    // has that ticker and periodicity already, or a write failed (the table definitions are read
    // again then).
    [[nodiscard]] long CreateSeries(const database::NewSeries& series);
    // Writes the user's settings into the data source's row ("[Flags]" as given), the server
    // staying as it is. Refused when the name is empty or another source carries it (without
    // regard to case); kSourceMissing for an id without a row, 0 included.
    [[nodiscard]] database::DataSourceStore StoreDataSourceSettings(long sourceId,
                                                                    const database::DataSourceSettings& settings);
    // The data source's "[Server]" and "[Flags]"; kUnchanged (nothing written) when the row holds
    // them already.
    [[nodiscard]] database::DataSourceStore StoreDataSourceConnection(long sourceId, const std::string& server,
                                                                      std::int32_t flags);
    // Whether the exchange may take the name: not empty, and no other exchange carries it (without
    // regard to case). A failed read is reported and lets the name pass.
    [[nodiscard]] database::ExchangeCheck CheckExchangeName(long exchangeId, const std::string& name);
    // Writes the exchange's row, adding it when the id (0 included) has none; the id then receives
    // the key the table gave the new row. Refused by the name check and without a trading day.
    [[nodiscard]] database::ExchangeCheck StoreExchange(long& exchangeId, const database::ExchangeSettings& settings);

    // ---- editors' writes: formats, the trading selection, genetic settings and field names ----
    // Failure: reported; each operation answers what it had reached, and a failed write leaves its
    // rows as they were.

    // Writes name and flags into the format's row, or adds a row for id 0 (an id without a row adds
    // one too). The stored id (for an added row, that of the row of the name), 0 after a failure.
    long StoreFormat(long formatId, const std::string& name, std::uint32_t flags);
    // True when the format's row was deleted; false for an id without a row or after a failure.
    [[nodiscard]] bool DeleteFormat(long formatId);
    // Moves the market default mark (kMarketDefaultStyle of "[Flags]") from the previous style (0:
    // none; a style without a row is passed over) to the style, both or neither. False when the
    // style has no row, or after a failure.
    [[nodiscard]] bool MoveMarketDefaultStyle(long previousStyleId, long styleId);
    // Writes every setting into the stored genetic defaults row of the type (field 0, or -1 for the
    // brief training search), adding the row when missing.
    void StoreGeneticDefaults(long fieldId, short type, const class CUDBFieldGeneticData& settings);
    // Writes the flags (and the topologies when given) into the same row and keeps its other
    // columns; a missing row is added with the defaults of its own search for the rest.
    void StoreGeneticDefaultFlags(long fieldId, short type, const database::GeneticRowFlags& flags);
    // Appends the field to the group's display columns (width -1: the default one) unless the group
    // shows it already, and announces kChangeDisplayColumns for the group. kFailed for a group or
    // field id of 0 or less, or after a failure.
    [[nodiscard]] database::DisplayFieldAdd AddGroupDisplayField(long groupId, long fieldId);
    // A field that names the definition as its own, and is not being deleted, names none any more
    // (its definition has moved to the series); any other field is left as it is. False only after
    // a failure.
    [[nodiscard]] bool DetachFieldDefinition(long fieldId, long definitionFieldId);

    // ---- queries of the automation objects ----
    // Failure: thrown; the object that asked reports it and answers the client with its own failure
    // code, which a missing row never gives (that answers false, 0 or an empty list).

    // One column of the series' "Data" row; false, with the value empty, when no row has the id.
    [[nodiscard]] bool ReadSeriesColumn(long dataId, database::SeriesColumn column, foundation::DbValue& value);
    // The series whose "[Ticker]" (or "[Name]") is exactly the text, in table order.
    std::vector<long> FindSeriesIdsByTicker(const std::string& ticker);
    std::vector<long> FindSeriesIdsByName(const std::string& name);
    // Every series, exchange or trading style, in the order of "[Name]".
    std::vector<long> ListSeriesIdsByName();
    std::vector<long> ListExchangeIdsByName();
    std::vector<long> ListTradingStyleIdsByName();
    // The first exchange whose "[Name]" is exactly the text; 0 when none.
    long FindExchangeIdByName(const std::string& name);
    [[nodiscard]] bool ExchangeExists(long exchangeId);
    [[nodiscard]] bool DataSourceExists(long dataSourceId);
    // "[Market Type]" of the trading style; 0 when it has none or no row has the id.
    short GetTradingStyleMarketType(long styleId);
    // "[Parent ID]" (0 when empty) and "[Period Flags]" (0 when empty) of the group; false, with the
    // answer 0, when no row has the id.
    [[nodiscard]] bool ReadGroupParentId(long groupId, long& parentId);
    [[nodiscard]] bool ReadGroupPeriodFlags(long groupId, std::int32_t& periodFlags);
    // The groups whose "[Name]" is exactly the text, in table order.
    std::vector<long> FindGroupIdsByName(const std::string& name);
    // The rows of "Groups & Portfolios", the top group included.
    long CountGroups();
    // The field's origin flags and processing type; false, with the row left as it was, when no
    // "Fields" row has the id (a field pending deletion still has its row).
    [[nodiscard]] bool ReadFieldState(long fieldId, database::FieldStateRow& state);
    // The common signal analyses of "SigAnal Settings" in their "[Order]".
    std::vector<database::SignalAnalysisSetting> ListCommonSignalAnalyses();
    // The names of the series' (ofGroup: the group's) fields in table order that have a value
    // column, are not fixed and are not queued for dropping; rawOnly keeps the raw data fields alone.
    std::vector<std::string> ListFieldNames(bool ofGroup, long id, bool rawOnly);
    // Appends the names of the raw data fields of the series (ofGroup: the group) in table order
    // that have a value column and are not queued for dropping; false when one of them waits for
    // a column update (its name is left out). A failure leaves the names read until then.
    [[nodiscard]] bool ListExportRawFieldNames(bool ofGroup, long id, std::vector<std::string>& names);

    // ---- the portfolio pane's display (UDBDatabaseTreeDisplay.cpp) ----
    // Failure: reported.
    // Preferences of the display: a failure is reported, nothing is thrown, and the pane stays as
    // the user left it.

    // Sets or clears the group's expanded bit (0x01 of "[Flags]"); a missing group writes nothing.
    void StoreGroupExpanded(long groupId, bool expanded);
    // The width of the pane's tree column: the portfolio's display row of order 0 (added when
    // missing).
    void StoreTreeColumnWidth(short width);
    // The width of each (group, field) display column that has a row; the others are left alone.
    void StoreGroupColumnWidths(const std::vector<std::pair<long, long>>& groupFields, short width);

    // ---- fields and formats ----
    // Failure: reported.
    // Ids 0 to -22 name the built-in pseudo-fields: columns every series shows that are not rows
    // of "Fields" (-10 to -12 stand for the series' primary, secondary and service signal).

    // The built-in name of id 0 to -22 without brackets; empty for any other id.
    static std::string GetBuiltInFieldName(long fieldId);
    // The field's "[Name]", with its "[Data ID]" and "[Group ID]" (0 when not found). A field
    // pending deletion counts as not found unless includeDeleted. Ids 0 to -22 give the built-in
    // name in angle brackets (bare with plainName); ids below -22 give an empty name.
    std::string GetFieldName(long fieldId, long* dataId = nullptr, long* groupId = nullptr, bool plainName = false,
                             bool includeDeleted = false);
    // As GetFieldName; info is reset to its defaults, then filled from the row when it counts.
    std::string GetFieldNameAndTypeInfo(long fieldId, struct CUDBFieldTypeInfo& info, long* dataId = nullptr,
                                        long* groupId = nullptr, bool plainName = false, bool includeDeleted = false);
    // The field's name (empty for id 0), with qualify preceded by its series' (with period) or
    // group's name and ":".
    std::string GetQualifiedFieldName(long fieldId, bool plainName, bool qualify);
    [[nodiscard]] bool FieldExists(long fieldId, bool ignorePendingDeletion);
    short GetFieldPendingUpdateType(long fieldId);
    // The id of a built-in name (with or without angle brackets), compared case-sensitively with
    // the entries -1 to -22; 0 when none.
    static long GetBuiltInFieldId(const std::string& name);
    // The series' field behind a signal pseudo-field (either sign of 10, 11, 12) when it exists and
    // is not pending deletion; 0 otherwise.
    long ResolveBuiltInFieldId(long dataId, long builtInId);
    // "[Field ID]" of the field of that name in the data series (a signal pseudo-field name in
    // angle brackets gives the series' signal field); 0 when none.
    long FindSeriesFieldId(long dataId, const std::string& name, bool ignorePendingDeletion);
    // The group-level field of that name (never one pending deletion); a built-in name in angle
    // brackets gives its negative id; 0 when none.
    long FindGroupFieldId(long groupId, const std::string& name);
    // FindSeriesFieldId (ignoring fields pending deletion) with a series, else FindGroupFieldId.
    long FindFieldId(const std::string& name, long dataId, long groupId);
    // The field of the series or group named as the given field.
    long FindSameNamedField(long fieldId, long dataId, long groupId);
    // The field a reference names: series key, tab, [period flags, tab,] field name; 0 when none.
    long FindFieldByReference(const std::string& reference);
    // Appends the fields a group-level field stands for in the group tree: same-named fields of
    // the member series, and of child groups the same-named group field (a placeholder only with
    // includePlaceholders, descending into it; an own definition ends the descent).
    void CollectGroupFieldInstances(long groupId, const std::string& name, CIDList& ids, bool includePlaceholders);
    void GetGroupFieldInstances(long fieldId, CIDList& ids, bool includePlaceholders);
    // The text naming the fields in warnings: up to ten entries, each on a new line after a tab.
    std::string DescribeFieldList(const CIDList& ids, bool qualify, bool withHeader);

    // The field that holds the definition a field follows: the field itself when it has its own
    // definition, is raw data, or no group search is asked; otherwise the same-named field with
    // its own definition of the series' groups. 0 when none.
    long GetDefinitionFieldId(long fieldId, bool followPrimaryOutput, bool searchGroups);
    // Appends (once each) the fields that carry the definition behind the field: itself when it has
    // its own, else with searchGroups the nearest defining field of its groups, root first, and for
    // a group placeholder the definitions of its instances below.
    void CollectDefinitionFieldIds(long fieldId, CIDList& ids, bool searchGroups);
    // The column name of the field (or of the same-named field) in the series ("." as "~"); with
    // wantPendingName the name a pending rename still gives the column. Empty when none.
    std::string GetFieldNameInSeries(long fieldId, long dataId, bool wantPendingName, bool& pendingNameUsed);
    // Input preprocessing a field or function definition suggests: kPreprocessPercentChange,
    // kPreprocessChange or kPreprocessValue, and its input-processing word.
    using DefaultPreprocessing = database::DefaultPreprocessing;
    using enum database::DefaultPreprocessing;
    int GetDefaultPreprocessing(long id, bool isFunctionDef);
    std::int32_t GetDefaultPreprocessingFlags(long id, bool isFunctionDef);
    // The stored default preprocessing (0, 1 or 2) of a function definition; false when the
    // function database is not available. The pool's portfolio object overrides it.
    [[nodiscard]] virtual bool LookupFunctionDefPreprocessing(long functionDefId, short& value);
    // The automation class that represents the field, chosen by its origin flags.
    const struct FieldAutomationClass& GetFieldAutomationClass(long fieldId);
    // The data-trading settings of the series, or of the field's own primary output; false (record
    // cleared) when there are none.
    [[nodiscard]] bool GetDataTrading(class CUDBDataTradingData& settings, long dataId, long fieldId);
    // The trading style of the series' (or group's) first trading-usage row, else the default style
    // of its market type.
    long GetSeriesOrGroupTradingStyleId(long dataId, long groupId);
    // The shared style of the market type flagged as its default (the last read); else with
    // lowestAsFallback the lowest-numbered one, and with otherMarketsAsFallback that of another type.
    long GetDefaultTradingStyleId(short marketType, bool lowestAsFallback, bool otherMarketsAsFallback);
    // Copies the field's definition onto its own data series or group as new fields through the
    // field edit model; the id of the copy's primary output, 0 when nothing was copied (no series
    // or group, no definition, or more than 245 fields). The task advances one step either way.
    long CopyField(long fieldId, std::intptr_t task);
    // GetFieldFormatName(fieldId, 0, false): the one format-name rule of the display formats.
    std::string GetFieldFormatName(long fieldId);
    std::string GetFormatName(long formatId);
    long FindFormatId(const std::string& name);
    // Name of a function definition for the field header text; false when the function database
    // is not available. Nothing here reaches the function database: the connection pool's owner of
    // the portfolio object overrides it.
    [[nodiscard]] virtual bool LookupFunctionDefName(long functionDefId, std::string& name);

    // ---- display formats ----
    // Failure: reported.

    // The five built-in formats ("Currency", "Integer", "Percentage", "Price", "Signal"), each
    // added when no row has its name; for a new portfolio file.
    void CreateDefaultFormats();
    // Adds the format when no "Formats" row has the name; an existing row keeps its flags.
    void AddFormatIfMissing(const std::string& name, std::int32_t flags);

    // The groups of the solution service, found by their "[Flags]" (0x1000; with 0x2000 the active
    // solutions) and given back their fixed names when renamed: which 0 "Solution Service" below
    // group 1, 1 its child "Active Solutions", any other "Previous Solutions". With create a
    // missing group is made as the last child of its parent. 0 when there is none or on failure.
    // Not a pure look-up: even without create both write, renaming a renamed group back.
    long GetServiceGroupId(int which, bool create);
    long FindOrAddChildGroup(long parentGroupId, const std::string& name, bool active, bool create);

    // ---- field settings tables ----
    // Failure: reported.

    // "[State Flags]" of the field's "Field Analysis" row of subset 0; 0 when none.
    unsigned short GetAnalysisStateFlags(long fieldId);

    // ---- series value tables ----
    // Failure: reported.
    // The services the series value tables call. They are the least those tables need; the
    // portfolio object's own versions (with the group ranges, the dependency walk and the
    // exchange look-up of the data series topic) replace their bodies in a later step.

    // The calendar of the exchange with that id; false, with the calendar left as the caller
    // reset it, when there is no such row (or no "Exchanges" table).
    [[nodiscard]] bool GetExchange(long exchangeId, class CExchangeInfo& exchange);
    // Recomputes the first and last bar dates of a data series from its value table and stores
    // them in its "Data" row when they changed, then updates the groups that hold it. flag not 0:
    // bars were only appended (the groups' latest last date may only grow).
    void UpdateSeriesDateRange(long dataId, int flag);
    // After the values of the data series changed between the dates (zero dates: the whole
    // series): its computed fields and the fields of other series reading it are marked for
    // recalculation. changeFlags: kRequestValuesDeleted (optimisation ranges and usage dates kept
    // inside the stored dates), kRequestBarsStreamed, kRequestBarReplaced; all handed on.
    void MarkFieldsForChangedData(long dataId, const foundation::DateTime& first, const foundation::DateTime& last,
                                  int changeFlags);

    // ---- messages, notes, settings and trading tables ----
    // Failure: reported.

    // The value stored under the key in "UDB Settings"; the default when the key is missing or the
    // database is not open.
    std::string GetSetting(const std::string& key, const std::string& defaultValue);
    // Stores the value under the key (an empty value removes the key).
    void SetSetting(const std::string& key, const std::string& value);
    // Stores the settings (key, value; an empty value removes the key) together in one write
    // scope: all or none, and none written that is stored as given already. Empty when stored, or
    // when the file takes no settings; otherwise why they
    // were not ("the portfolio is in use by another program"), the failure reported.
    std::string StoreSettings(const std::vector<std::pair<std::string, std::string>>& settings);

    // ---- deletion ----
    // Failure: stepwise.
    // Deletions are sequences of steps, not transactions: each step commits as it goes, a failing
    // step is reported and the next one still runs. Each runs as a named update of the application.

    // Deletes the field with everything that hangs on it; a series field is marked (pending update
    // type 3) and its column is dropped later by the data manager. Not forced, a group placeholder
    // stays while a series of its group still has a field of its name. keepGroupDefinitions leaves
    // the same-named group fields that hold a definition (an instance withdrawn from one series).
    void DeleteField(long fieldId, bool forced, foundation::TaskHandle parentTask = 0,
                     bool keepGroupDefinitions = false);
    // Deletes the series, its fields, memberships, value table and every row of it; false only when
    // the series stays in use (a warning when report is set).
    [[nodiscard]] bool DeleteSeries(long dataId, foundation::TaskHandle parentTask = 0, bool report = false);
    // Takes the series out of the group and withdraws the group fields it supplied. moving and
    // report are accepted for the callers and have no effect.
    // One write scope: refused (another program's hold), nothing is removed and the refusal is told.
    foundation::WriteOutcome RemoveSeriesFromGroup(long dataId, long groupId, bool moving = false,
                                                   foundation::TaskHandle parentTask = 0, bool report = false);
    // Deletes the group with its subgroups, the series that belong to no other group and its
    // group-level fields; false when the id is not positive or a subgroup or series stayed.
    [[nodiscard]] bool DeleteGroup(long groupId, foundation::TaskHandle parentTask = 0, bool report = false);
    // Removes a deleted group's hold on the series that survive it.
    void RemoveGroupSeriesCopies(long groupId, bool clearSeriesFlag, foundation::TaskHandle parentTask = 0);
    // Withdraws the group-level fields of groupLeft named like the fields of the departing series
    // (dataId) or group (groupId), each through the conditional field deletion.
    void DeleteGroupFieldInstances(long dataId, long groupId, long groupLeft, foundation::TaskHandle parentTask = 0);
    // One saved view with its field and subchart rows.
    void DeleteDataView(long dataViewId);
    void DeleteRowsById(const std::string& table, const std::string& column, long id);
    // The field's settings, inputs (with orphaned fixed inputs), trading usage and private styles.
    void DeleteFieldSettingsRows(long fieldId);
    // The field's "Field Inputs" rows, then every fixed input field that no other field needs.
    void DeleteFieldInputsAndOrphans(long fieldId, const std::vector<long>* keep = nullptr);
    [[nodiscard]] bool IsFixedField(long fieldId);
    // Drops the named table; a missing table is no failure. False when nothing was dropped.
    [[nodiscard]] bool DeleteTableSafe(const std::string& table);
    // "PQ Weights <id>.pqw" (or "PQ State <id>.pqw") in the work directory; empty for an id below 1.
    static std::string GetNetworkFileName(long fieldId, bool stateFile);

    // ---- groups and membership ----
    // Failure: reported.

    // Adds a group as the last child of parent ("[Order]" one past the highest) when the name rule
    // accepts the name, and announces kChangeGroupAdded for the parent; the new "[Group ID]", 0 on
    // failure (announced as nothing).
    long AddGroup(const std::string& name, long parentGroupId);
    // Makes the series a member of the group (moving it out of sourceGroupId when that is not 0);
    // false when the membership could not be written.
    [[nodiscard]] bool AddSeriesToGroup(long dataId, long groupId, long sourceGroupId = 0,
                                        foundation::TaskHandle parentTask = 0, bool withoutNotification = false);
    // Reflects the fields of the series (or of the source group) in the target group as placeholders.
    void CreateGroupFieldsFrom(long dataId, long sourceGroupId, long targetGroupId);
    // Appends the field as the group's last display column; false when it is a column of the group
    // or of an ancestor already, or on failure.
    [[nodiscard]] bool AddFieldToGroupDisplay(long groupId, long fieldId, bool narrow);
    // The stored width of a display column the program adds (before the user sizes it): a signal's
    // narrow column, or -1, fitted to the values it shows. A fixed width in pixels for values
    // would cut what the desktop's font draws wider ("3,854.88...").
    static constexpr short kNarrowDisplayWidth = 35;
    static constexpr short kFittedDisplayWidth = -1;
    static constexpr short NewDisplayColumnWidth(bool narrow) { return narrow ? kNarrowDisplayWidth : kFittedDisplayWidth; }

    // ---- date ranges of groups ----
    // Failure: reported.

    // Recomputes the group's five stored dates and merged period flags from its direct series and
    // subgroups, then its parent's when they changed. With onlySeriesId or onlyChildGroupId the
    // stored values are only widened by that member; with a set newLastDate only the latest last
    // date may grow. noNotify keeps the application's change notice back.
    void UpdateGroupDateRange(long groupId, long onlySeriesId, long onlyChildGroupId, bool noNotify,
                              const foundation::DateTime& newLastDate);
    // Every group, highest id first.
    void UpdateAllGroupDateRanges(bool noNotify);
    // Sets the series' "[Flags]" bit 0x1000 and queues it for the data manager, which applies its
    // groups' fields to it.
    void FlagSeriesForGroupUpdate(long dataId);

    // ---- group queries ----
    // Failure: reported.
    // Each reads and closes its record set in one step; a failure is reported and the query answers
    // as if nothing was found.

    // "[Flags]" of the group; 0 for an id below 1 or a missing group.
    short GetGroupFlags(long groupId);
    // Whether the group, or any group below it, holds a series.
    [[nodiscard]] bool GroupHasSeries(long groupId);
    [[nodiscard]] bool GroupHasChildren(long groupId);
    // Whether a "Field Display" row of the group (with searchAncestors, of the group or one of its
    // ancestors) shows the field; false for a negative group id or field id 0.
    [[nodiscard]] bool IsFieldInGroupDisplay(long groupId, long fieldId, bool searchAncestors);
    [[nodiscard]] bool GroupExists(long groupId);
    // "[Group ID]" of the first group of that name; 0 for an empty name or when none has it.
    long FindGroupId(const std::string& name);

    // ---- field update queue and data-manager scans ----
    // Failure: reported.
    // Changes of "[Priority Flags]" travel as "Field Updates" rows that the data manager's scan
    // thread applies one at a time, so that one thread alone changes a field's bits.

    // Bit of the data manager's requests.
    static constexpr unsigned kRequestFieldUpdates = 0x100;

    // Queues a change of the field's bits (action: FieldPriorityAction 1 to 3) and wakes the data
    // manager; with skipIfQueued nothing is added when a row of the same bits and action waits.
    void AddFieldUpdate(long fieldId, long bits, long action, bool skipIfQueued);
    // Takes the oldest queued row and applies it, passing first-hand bits on to the field's
    // inputs; false when the queue was empty (or could not be read).
    [[nodiscard]] bool ApplyNextFieldUpdate();
    // Tells the application of every field with a pending column update.
    void ScanPendingFieldUpdates();
    // Hands every field with pending processing to the task manager.
    void ScanFieldsForProcessing();
    // Queues for the data manager every series whose group fields must be applied again.
    void ScanDataSeriesForUpdates();
    // Brings the display bits (0x10 signal fields, 0x40 others) of the fields of the series, or of
    // every series below the group, in line with the display columns of their groups. groupCovered
    // is the group whose names (with its ancestors') the caller has put into names already.
    void QueueUpdatesForChangedData(long dataId, long groupId, long groupCovered, const class CKStringPtrList* names,
                                    std::intptr_t task);
    // Appends the plain names of the group's display columns, with withAncestors those of every
    // ancestor too.
    void CollectGroupDisplayNames(long groupId, class CKStringPtrList& names, bool withAncestors);

    // ---- bars ----
    // Failure: reported.

    // The spreadsheet's new dates (UDBDatabaseSeriesDates.cpp): adds a row holding only the date for
    // each date the open series set lacks, in the order given, until a write fails; then marks the
    // fields for the changed span, updates the date ranges and announces kChangeValues from the first
    // to the last date added for the series and the group the window shows it in. False, with
    // nothing announced, when no date was added; first and last answer the dates added.
    [[nodiscard]] bool InsertSeriesDates(CUDBSeriesSet& set, long groupId,
                                         const std::vector<foundation::DateTime>& dates, foundation::DateTime& first,
                                         foundation::DateTime& last);

    // Adds a row holding only the date unless the series has one there; true when added.
    // Not a query despite the name: it writes the row.
    [[nodiscard]] bool SeriesHasBarAt(long dataId, const foundation::DateTime& date);
    // Adds a bar with the given values (the missing value leaves a column empty); false when the
    // series has a bar at the date already or a value could not be written.
    // Despite the name it never changes an existing bar: it only adds new ones.
    [[nodiscard]] bool UpdateSeriesBar(long dataId, const foundation::DateTime& date, double open, double high,
                                       double low, double close, double volume, double openInterest);
    double GetBarsPerYear(long dataId);
    // Deletes the bars that fall outside the exchange's trading hours; reports through a message.
    void RemoveBarsOutsideExchangeHours(long dataId, long exchangeId, foundation::TaskHandle parentTask = 0);
    void RemoveGroupBarsOutsideExchangeHours(long groupId, long exchangeId, foundation::TaskHandle parentTask = 0);
    // The smallest price step of the series from up to 100 Close values; halfPips when they are
    // quoted in halves of the last decimal.
    void DetectPriceDecimals(long dataId, double& minimumPriceMovement, bool& halfPips);

    // ---- trading styles ----
    // Failure: reported, except DeleteTradingStyle, whose deletions throw.

    // The field's genetic settings of the type: its own row, else the stored defaults (field -1
    // for the quick variant, else 0), else the built-in defaults.
    void LoadGeneticSettings(class CUDBFieldGeneticData& settings, long fieldId, short type, bool quick);
    // True when no trading style has the name (also when the table cannot be read).
    [[nodiscard]] bool IsTradingStyleNameFree(const std::string& name);
    // The ID of the style with that name; 0 for an empty name or when none has it.
    long FindTradingStyleId(const std::string& name);

    // Fills the style from its stored rows, found by its ID or, when that is 0, by its name, with
    // the data-trading settings of the series (found from the field when dataId is 0) or, with
    // fieldDataTrading, of the field itself. False, with "Internal Defaults", when no row has it.
    [[nodiscard]] bool LoadTradingStyle(class CUDBTradingStyleData& style, long dataId, long fieldId,
                                        bool fieldDataTrading);
    // Adds or replaces the style's rows, giving a new style its ID and the trading-field entries
    // their missing IDs and names, then marks the users of a changed style (the style's own field
    // left out with exceptParent). False when any part was not written; false with nothing written,
    // unreported, when an entry names a field whose row is gone (its id in deletedField).
    [[nodiscard]] bool SaveTradingStyle(class CUDBTradingStyleData& style, bool exceptParent,
                                        long* deletedField = nullptr);
    // The style a field uses for a usage type (0 trading, 1 analysis): its own "Trading Usage" row,
    // else (with useDefaults) its definition field's row (usage 1: the usage 0 style), else the
    // default of its series or group. targetFieldId (0: the field) decides the data-trading
    // settings. A field row holding -1 or -2 (or a style preset to it) follows the trading or analysis
    // style of the trading input of the target's definition, found in the target's series.
    void GetFieldTradingStyle(long fieldId, short usageType, class CUDBTradingStyleData& style, long targetFieldId,
                              bool useDefaults);
    // Stores the field's row for a usage type (4096: 0, then 1), saving the style first when it is
    // the field's private one, deleting a private style it replaces. False when a part failed.
    [[nodiscard]] bool SetFieldTradingStyle(long fieldId, short usageType, class CUDBTradingStyleData& style,
                                            bool storeDates, bool noUserMarks);
    // Makes sure the built-in styles exist with today's settings, one default per market type;
    // an outdated built-in style still in use is kept under a new name.
    void CreateDefaultTradingStyles();

    // Appends (each once) the fields whose trading usage names the style, with includeDerived also
    // the owners of the styles derived from it.
    void CollectFieldsUsingTradingStyle(long styleId, std::vector<long>& fieldIds, bool includeDerived);
    // Deletes the style's rows; unless skipMarking, its users are marked first.
    void DeleteTradingStyle(long styleId, bool skipMarking);
    // Asks the fields that trade with the style to be processed again: post-processing for
    // predictions and post-processed fields, a recalculation for signal fields unless
    // onlyPostprocessing; then, unless onlyPostprocessing, the child-style followers of the fields
    // whose usage rows name it and the users of the series defaults that are the style. With
    // clearReferences those usage rows go back to the default (style 0).
    void MarkFieldsUsingTradingStyle(long styleId, bool onlyPostprocessing, bool clearReferences, long exceptFieldId);

    // ---- processing code ----
    // Failure: reported.
    // Every request for work on a field and every end of such work goes through these two.

    // Bits announced through the application's field-change notice, and the caller flags of a
    // processing request (UDBDatabaseEnums.h).
    using FieldChangeBits = database::FieldChangeBits;
    using enum database::FieldChangeBits;
    using ProcessingRequestFlags = database::ProcessingRequestFlags;
    using enum database::ProcessingRequestFlags;

    // Sets (raises) or clears (completes) the code on the field's row; false for an id below 1, a
    // missing, pending-deletion or fixed field, and when the row did not change. Codes of 1152 and
    // above mark the field's dependants.
    [[nodiscard]] bool SetFieldProcessingCode(long fieldId, short code, bool set, const foundation::DateTime& start,
                                              const foundation::DateTime& end, long flags,
                                              const foundation::DateTime& firstChanged);
    // The same on a "Fields" row already open (positioned, not in edit mode); hands the field to the
    // task manager and announces the change; noPropagation leaves the dependants alone. The write
    // scope the row was read in, when given, is committed before the field is handed on.
    [[nodiscard]] bool SetRecordProcessingCode(class CUDBFieldsSet& row, short code, bool set,
                                               const foundation::DateTime& start, const foundation::DateTime& end,
                                               long flags, const foundation::DateTime& firstChanged, bool noPropagation,
                                               class CDaoSavepoint* readScope = nullptr);

    // ---- marking fields for processing ----
    // Failure: reported.
    // A date range of two zero dates means the whole series.

    // After the values of a field changed between two dates: its dependants get recalculation over
    // those dates (and for changeFlags bits 0x103 the signal analyses and correlations reading it).
    void MarkDependentFieldsForProcessing(long fieldId, const foundation::DateTime& start,
                                          const foundation::DateTime& end, long changeFlags);
    // Requests the code on a series field; for a group field on the same-named field of every
    // series of its group tree. True when any field's code or range changed.
    [[nodiscard]] bool MarkFieldForProcessing(long fieldId, short code, const foundation::DateTime& start,
                                              const foundation::DateTime& end, long flags);
    // Marks one field that depends on another series for recalculation from start (open end). When
    // an intraday series of another bar length changed, the start moves onto the field's own bar
    // that covers the changed bar; nothing is marked while no complete bar covers it yet.
    [[nodiscard]] bool MarkFieldForChangedSeries(long fieldId, long changedDataId, const foundation::DateTime& start,
                                                 long changeFlags);

    // After a series' signal field changed: the fields of the series whose definition reads the
    // signal pseudo-field (either sign of 10, 11, 12) are recalculated with their linked outputs.
    void MarkSignalReaders(long pseudoFieldId, long dataId, const foundation::DateTime& start,
                           const foundation::DateTime& end, long flags);

    // ---- field dependencies ----
    // Failure: reported.
    // "Field Dependency" holds one row per requirement of a field (type 1 input, 2 a prediction's
    // requirement outside its recall, 16 a signal's trading price, 32 an input that asks for no
    // reprocessing; reference 1 direct, 256 through a group definition, 16 a trading style).
    // Queries append to the list, never an id it holds already, unless said otherwise.

    // Writes the rows of the field and of the fields linked to it again from the current inputs
    // and trading styles. With compare, true when the rows of any class changed in number; false
    // otherwise, for an id below 1 and for a field of no data series (its rows untouched).
    [[nodiscard]] bool RebuildFieldDependencies(long fieldId, bool compare);
    void DeleteFieldDependencies(long fieldId);
    // Rebuilds the rows of every field that requires the field.
    void RebuildDependentFieldDependencies(long fieldId);
    // The fields the field requires through rows of the type mask, by their primary outputs, each
    // after its own requirements when recursive; never the field itself. With a progress task a
    // child task counts the steps; a stop empties the list (the caller's sign of a cancelled walk).
    void GetRequiredFieldIds(long fieldId, CIDList& ids, long typeMask, bool recursive, std::intptr_t progress = 0);
    // The fields that require the field through rows of the type mask; recursive: from every
    // field linked to it, with the dependants of the dependants.
    void GetDependentFieldIds(long fieldId, CIDList& ids, long typeMask, bool recursive);
    // Empties the list and fills it with the fields that share the field's definition in its own
    // place, the field included; false, with an empty list, when the set is incomplete.
    [[nodiscard]] bool GetLinkedFieldIds(long fieldId, CIDList& ids);
    // The input fields of the field's definition as they resolve in the target place (both 0: the
    // place of its primary output). flags: 1 inputs of the definition's own place, 2 inputs from
    // elsewhere, 4 fixed inputs, 8 the direct inputs of a per-series optimised definition's
    // instances, 0x100 the answer of the trading inputs. False when a wanted input does not
    // resolve; without a list it only tests.
    [[nodiscard]] bool GetFieldInputIds(long fieldId, CIDList* ids, long flags, long targetDataId = 0,
                                        long targetGroupId = 0);
    // The price fields the field's trading style of that usage reads, found in the target place
    // (both 0: the field's own), "High" and "Low" and (without a "High") "Open" falling back to
    // "Close". True when no style applies; false when one is missing.
    [[nodiscard]] bool GetTradingInputFieldIds(long fieldId, CIDList* ids, short usageType, long targetDataId = 0,
                                               long targetGroupId = 0);
    // Whether the field's definition could be set up in that series or group.
    [[nodiscard]] bool CanApplyFieldTo(long fieldId, long dataId, long groupId);
    // Whether every name names a field of that series or group (an empty list: true).
    [[nodiscard]] bool AllFieldNamesExist(const class CKStringPtrList& names, long dataId, long groupId);
    // Appends the plain names of the field's inputs.
    void GetFieldInputNames(long fieldId, class CKStringPtrList& names);
    // Removes from the list the fields of that series or group, and of everything below the group.
    void RemoveFieldsOfSeriesOrGroup(long dataId, long groupId, CIDList& ids);

    // ---- stranded inputs ----
    // Failure: reported.

    // Appends (once each) the definition fields of the inputs that nothing would use any more once
    // the listed fields (by their definitions) are deleted, following the inputs of those in turn;
    // the inputs of the fields in keep are not looked at.
    void CollectStrandedInputFields(const CIDList& fieldIds, CIDList& stranded, const CIDList& keep);

    // ---- pending processing work ----
    // Failure: reported.
    // A database failure is reported; the answer reached so far stands.

    // Whether the field has work waiting ("[Processing Type]" not 0, or 1152 and above with
    // recalculationOrAbove). A field with any of the origin bits 0xF0000000 (failed or held back)
    // is not pending with ignoreFailed. A missing field, one pending deletion or an id below 1
    // answers !ignoreFailed.
    [[nodiscard]] bool IsFieldPendingProcessing(long fieldId, bool recalculationOrAbove, bool ignoreFailed);
    // What the task manager asks of a waiting task's input, in one read of a few columns of its
    // row: the field that defines it and whether that field waits for recalculation or above
    // (failed fields not counted), as GetDefinitionFieldId(fieldId, true, false) and
    // IsFieldPendingProcessing(definition, true, true) answer. False when the row alone does not
    // tell (a secondary output, a missing row, a failed read): the caller asks those two then.
    [[nodiscard]] bool LookUpInputProcessing(long fieldId, long& definitionField, bool& pending);
    // Whether any field has work waiting, fields pending deletion included; failed or held-back
    // fields count only with countFailed.
    [[nodiscard]] bool AnyFieldPendingProcessing(bool countFailed);

    // ---- display formats of fields ----
    // Failure: reported.
    // A field's format: its own, else (inherited) that of the same-named field of the parent of a
    // group field's group, or for a series field of the fallback group (group 1 when 0), else the
    // default by kind: "Signal" for signal fields, "Integer" for "Volume" and "Open Interest",
    // otherwise "Price".

    // The flags of the format that applies; a field with processing of 1152 or above pending or in
    // a failed state (origin bits 0xF0000000) inherits nothing. addMarkers adds 0x2000000 for a
    // failed field, else 0x1000000 for pending processing. 0 for an id of 0 or below.
    std::int32_t GetFieldFormatFlags(long fieldId, long fallbackGroupId, bool addMarkers);
    // The name of the format that applies (ignoreOwnFormat: as if the field had none of its own);
    // "Price" for an id of 0 or below.
    std::string GetFieldFormatName(long fieldId, long fallbackGroupId, bool ignoreOwnFormat);
    // "[Flags]" of the stored format of that name when not 0, else the built-in flags of the name.
    std::int32_t GetFormatFlagsByName(const std::string& name);
    // Flags of the built-in formats; any other name gets those of "Price".
    static std::int32_t GetBuiltInFormatFlags(const std::string& name);

    // ---- exchange look-ups ----
    // Failure: reported.

    // Whether a "Data" row names the exchange; with intradayOnly, a row of an intraday series
    // ("[Period Flags]" bit 0x10000).
    [[nodiscard]] bool IsExchangeUsed(long exchangeId, bool intradayOnly);
    // The exchange's "[Name]"; empty for an id of 0 or below or a missing row.
    std::string GetExchangeName(long exchangeId);

    // ---- analysis date ranges ----
    // Failure: reported.

    // The combinations of a trained or optimised field's data sets a caller can ask for
    // (UDBDatabaseEnums.h).
    using AnalysisRangeKind = database::AnalysisRangeKind;
    using enum database::AnalysisRangeKind;
    // The dates of the kind's sets (their earliest start and latest end; 0.0 an open bound); false,
    // with the reason appended to (for kinds 6 and 7 set in) message, when they cannot be given.
    // An id below 1, and kind 6 for a group's field, refuse without a text. Both dates are null
    // first.
    [[nodiscard]] bool CheckAnalysisRange(long fieldId, short kind, foundation::DateTime& start,
                                          foundation::DateTime& end, std::string& message);
    // "[Passes Completed]" of the field's "Field Analysis" row of subset 0; 0 when none.
    short GetAnalysisPassesCompleted(long fieldId);
    // Correlates the field (or the instances of a placeholder group field) with its correlated
    // fields at every lag of its "Field Correlation" row, when an analysis is requested there, and
    // stores the coefficients (trimmed to the strongest) and the critical values.
    void RunCorrelationAnalysis(long fieldId);

    // ---- prediction analysis ----
    // Failure: reported, as the result code.
    // The accuracy figures of one prediction output over the period of data (whose dates and
    // other columns the caller has read): its values against its desired field's, offset bars
    // ahead. fillRange completes a zero start or end from the series. 0 done; 2 not possible
    // (bad id or date, no desired field or series, no post-processing row, no start); 4 the
    // series cannot be read; 9 the task was told to stop; 12 a field has no column.
    int ComputePredictionAnalysis(long outputId, class CUDBFieldAnalysisData& data, foundation::TaskHandle task,
                                  bool fillRange);

    // ---- period arithmetic ----
    // No database work: nothing fails.
    // These forward to foundation/time/PeriodArithmetic.h; code is a foundation::PeriodicityCode.
    foundation::DateTime GetBarEndTime(const foundation::DateTime& date, std::int32_t code) const;
    int GetPeriodType(std::int32_t code) const;
    int GetPeriodMinutes(std::int32_t code) const;

    // ---- creating and sharing fields ----
    // Failure: reported.

    // Bits of the creation argument (UDBDatabaseEnums.h).
    using FieldCreationFlags = database::FieldCreationFlags;
    using enum database::FieldCreationFlags;
    // The field of that name in the series; with kCreateField a missing one is made from info (a
    // new computed field gets its first processing request) and one pending deletion is revived.
    // An existing field fills info with its stored kind. Origin bit 0x10000000 in info makes the
    // call a look-up only. The field ID, 0 when none.
    long FindOrCreateSeriesField(long dataId, const std::string& name, int creationFlags,
                                 struct CUDBFieldTypeInfo& info);
    // The same for a group-level field (no column, no processing request).
    long CreateGroupField(long groupId, const std::string& name, int creationFlags, struct CUDBFieldTypeInfo& info);
    // Makes the field known as a placeholder to every group that directly holds its series (for a
    // group field: to the parent group); with makeSignal a new signal field becomes the series'
    // primary signal when it has none.
    void ShareFieldWithGroups(long fieldId, bool makeSignal);
    // Lists the group fields with their own definition of the target and its ancestors whose names
    // clash with the fields the series (or group, dataId 0) brings along; true when none clash, false
    // also when the arguments are refused.
    [[nodiscard]] bool FindGroupFieldNameClashes(long dataId, long groupId, long targetGroupId, CIDList& clashes,
                                                 bool allowFlaggedGroup);

    // ---- group fields applied to series, copies of definitions, moving groups ----
    // Failure: reported.

    // Serves a series flagged for group update: creates the instances of the group-defined fields
    // of its groups that it can compute, deletes those it cannot and the instances no group field
    // backs any more; flags the series again when something changed.
    // One write scope: refused for another program's hold, the series is queued again.
    void ApplyGroupFieldsToSeries(long dataId);
    // Applies one group-defined field (pending group update) to every series of its group tree;
    // false when the id is not positive or the run stopped early (the mark then stays).
    [[nodiscard]] bool ApplyGroupFieldToSeries(long fieldId);
    // Whether a direct member series has a field of that name, or a direct child group a group field.
    [[nodiscard]] bool GroupHasFieldInstance(long groupId, const std::string& name);
    // Copies the definition of a group-defined field onto the same-named field of the series (or,
    // with dataId 0, of the group) with its settings rows; false when no row was copied.
    [[nodiscard]] bool CopyFieldDefinition(long sourceFieldId, long targetDataId, long targetGroupId);
    // Appends the group-defined fields of fromGroupId and its ancestors (up to the first that
    // toGroupId also lies under) that the moving series or group have instances of.
    void FindInheritedGroupFields(long fromGroupId, long toGroupId, const CIDList& seriesIds, long groupId,
                                  CIDList& result);
    // Turns a group-defined field of a group into a placeholder without a definition.
    [[nodiscard]] bool MakeGroupFieldPlaceholder(long fieldId);
    // Puts the group under newParentId before the sibling at newOrder (or to another place under the
    // same parent); a parent that is the group or lies below it is refused.
    // One write scope: refused (another program's hold), the group stays and the refusal is told.
    foundation::WriteOutcome MoveGroup(long groupId, long newParentId, short newOrder);

    // ---- signal fields and trading-style upkeep ----
    // Failure: reported.
    // Implemented in UDBDatabaseSignals.cpp and UDBDatabaseTradingUsage.cpp.

    // The style a data series (dataId > 0) or group uses by default: its first usage row, else the
    // portfolio row's dates with the default style of its market type (inherited flag set).
    void GetDefaultTradingStyle(long dataId, long groupId, class CUDBTradingStyleData& style);

    // ---- verification and repair ----
    // Failure: reported.

    // Checks the portfolio for what interrupted operations and older versions leave behind and
    // mends it in one pass; report receives the one-sentence summary. unattended asks nothing.
    void VerifyAndRepair(bool unattended, std::string& report);

    // ---- collection of dependent fields ----
    // Failure: reported.
    // Collections of dependent fields (UDBDatabaseDependants.cpp). Each appends to the list, never
    // an id it holds already nor one of the exclusions; fields pending deletion are never taken from
    // dependency rows or a series' fields. Masks in use (reference, type): (0x7FFF, 0xF) everything,
    // (0x7FFF, 0xFF), (0x11, 0xF) and (0x100, 0xF).
    // The fields whose dependency rows require the field with a type in typeMask and a reference in
    // referenceMask (their own dependants are not followed); for a placeholder group field, those of
    // its members' same-named fields and, with reference bits 0x11, the fields taking it as an input.
    void CollectDependentFields(long fieldId, CIDList& ids, long referenceMask, long typeMask,
                                const CIDList* exclusions = nullptr);
    // CollectDependentFields for every field linked to the field.
    void CollectDependentsOfOutputs(long fieldId, CIDList& ids, long referenceMask, long typeMask,
                                    const CIDList* exclusions = nullptr);
    // The fields depending on the series: from the dependency rows naming it (inputsOnly: input
    // rows alone), or the dependants of each of its fields.
    void CollectFieldsDependingOnData(long dataId, CIDList& ids, bool fromDependencyRows, bool inputsOnly);
    // The fields depending on the data of the group's series; survivingOnly leaves out series that
    // stay after the group goes and the fields inside the group.
    void CollectFieldsOfGroupData(long groupId, CIDList& ids, bool survivingOnly);

    // Field usage queries (UDBDatabaseDependants.cpp).
    // Whether the field may be removed once the fields in ignore are gone: not a raw, signal (other
    // than optimal signal), analysis, alert, fixed or marker field, required by no other field, not
    // alerted or shown, named by no trading style or view.
    [[nodiscard]] bool CanRemoveField(long fieldId, const CIDList* ignore = nullptr);
    // The desired field of a prediction output mapped into the target (both 0: the output's own
    // place), with its preprocessing flags and size; 0 when none.
    long GetDesiredFieldId(long fieldId, long targetDataId, long targetGroupId, long* processing = nullptr,
                           short* processingSize = nullptr);
    // Appends the series' fields whose trading settings are missing or incomplete (mode 0), agree
    // with the series' (1), disagree (2), or any but agree (3).
    void FindFieldsWithInvalidTrading(long dataId, CIDList& ids, int mode);
    // Appends, each once, the definition fields of the trained or optimised fields of the series and
    // of their dependants whose optimisation range meets [start, end].
    void FindFieldsUsingDateRange(long dataId, const foundation::DateTime& start, const foundation::DateTime& end,
                                  CIDList& ids);
    [[nodiscard]] bool OptimizationRangeOverlaps(long fieldId, const foundation::DateTime& start,
                                                 const foundation::DateTime& end);

    // Trading-style usage, reprocessing after trading changes and data-trading settings
    // (UDBDatabaseTradingUsage.cpp). Every mark goes through MarkFieldForProcessing.
    // Signal fields ([Type] 40) and signal-analysis fields are the ones a simulation feeds.
    // One field whose trading conditions changed: optimal-signal and signal-analysis fields are
    // recalculated (not with onlyPostprocessing), predictions post-processed (1664), fields with
    // supplied weights 1600.
    void MarkFieldForTradingChange(long fieldId, bool onlyPostprocessing);
    // The signal-analysis fields that take the field as a direct input and follow its trading
    // (style -1, analysisUsage false) or analysis (-2, true) style are recalculated.
    void MarkChildStyleFollowers(long fieldId, bool analysisUsage);
    // The series' signal fields that analyse with its default style (or all, when the usage dates
    // changed) are analysed again, and its "Date" field at once.
    void MarkSeriesDefaultStyleUsers(long dataId, bool datesChanged);
    // Stores a series' default style and usage dates (usage 1); style 0 with the portfolio's dates
    // removes the row. The users of the series default are marked.
    void SetSeriesTradingUsage(long dataId, class CUDBTradingStyleData style, bool keepDates);
    // Stores the portfolio default (group 1) and moves the series that followed its dates (all with
    // applyToAll) to the new ones.
    void SetGroupTradingUsage(class CUDBTradingStyleData style, bool applyToAll);
    // The styles the signal and signal-analysis fields of the list trade with, each after its base
    // styles.
    void CollectFieldTradingStyles(const CIDList& fieldIds, CIDList& styleIds, foundation::TaskHandle parentTask = 0);

    // ---- field definition text of a quantiset (UDBDatabaseQuantisetText.cpp) ----
    // Failure: reported, as the result code (a block that failed: kQuantisetIncomplete).
    // Results of ExportQuantiset.
    enum QuantisetExportResult : int {
        kQuantisetWritten = 0,
        kQuantisetCancelled = 1,
        kQuantisetIncomplete = 2, // bad arguments (nothing written), or a field block failed
        kQuantisetFileFailed = 3,
    };
    // Writes the field with every field it needs, in dependency order, and the trading styles
    // they use, as field definition text into a new file at path ("END OF SOLUTION" last). With
    // copyWeights each prediction's weights are copied beside it as "<stem> Weights <n>.pqw".
    int ExportQuantiset(long fieldId, const std::string& path, bool copyWeights);
    // The block of the field's definition, then those of its secondary outputs. weightCounter
    // below 0: no weight copies; else it numbers them (copies go beside outputPath).
    [[nodiscard]] bool WriteFieldDefinitionWithOutputs(long fieldId, std::ostream& out, bool withSeriesKey,
                                                       long& weightCounter, CIDList& written,
                                                       const std::string& outputPath);
    // One field block: the definition of fieldId written for the field namedFieldId stands for.
    [[nodiscard]] bool WriteFieldDefinitionText(long fieldId, std::ostream& out, bool withSeriesKey,
                                                long& weightCounter, long namedFieldId, CIDList& written,
                                                const std::string& outputPath);
    // The style's "STYLE: " block; false, with nothing written, when it cannot be loaded.
    [[nodiscard]] bool WriteTradingStyleText(long styleId, std::ostream& out);
    // The style's [Name]; empty for an id below 1 or a missing style.
    std::string GetTradingStyleName(long styleId);
    // Stores a series' data-trading settings (tick values of FOREX and futures completed from the
    // stored row or the symbol database unless noLookup); true when something others depend on
    // changed. With an origin (the editors' pages) that change is announced as kChangeSettings.
    [[nodiscard]] bool SetSeriesDataTrading(long dataId, class CUDBDataTradingData settings, bool noLookup,
                                            const std::optional<database::NoticeOrigin>& announce = std::nullopt);
    // Stores a field's own data-trading settings (FOREX and futures; other markets delete them) when
    // it trades with a style of its own.
    void SetFieldDataTrading(long fieldId, const class CUDBDataTradingData& settings, bool markChanged);
    void SetFieldsDataTrading(const CIDList& fieldIds, const class CUDBDataTradingData& settings);

    // The analysis of a signal field that the engine installs (code 576 run at once); without one
    // the field is marked for it instead.
    using SignalAnalyzer = int (*)(CUDBDatabase& database, long fieldId, foundation::TaskHandle task);
    static void SetSignalAnalyzer(SignalAnalyzer analyzer);
    // Child styles of a field row: the trading input's trading (-1) or analysis (-2) style.
    static constexpr long kChildDefaultStyle = -1;
    static constexpr long kChildCurrentStyle = -2;
    // The order of the definition's input whose field a child style follows.
    static constexpr short kTradingInputOrder = -1;

    // Signal fields of series and shared-style choices (UDBDatabaseSignals.cpp).
    // Switches the field between values (30) and signals (40) with its display format; down: the
    // same-named fields below a group field, up: those of the groups above. A series field turned
    // into values loses its analysis rows and the series' signal references to it.
    void SetFieldSignalType(long fieldId, short type, bool down, bool up);
    // Makes the field the series' primary (10), secondary (11) or service (12) signal (0: the
    // primary when none is set; a negative selector counts by its absolute value; field 0 clears).
    void SetSeriesSignalField(long which, long dataId, long fieldId);
    // The analysed signal field of the series with the best annual gain as its primary (10) or
    // secondary (11) signal.
    void SelectBestSignalField(long which, long dataId);
    // Refills the list with the shared styles of the market type (0: all), keeping the selected
    // style (0: the one selected before) visible; false when it shows only the "no styles" line.
    [[nodiscard]] bool FillTradingStyleList(class TradingStyleChoiceList& list, short marketType, long selectedId,
                                            bool readOnly, bool withChildStyles);
    // The shared style whose settings and fitness equal the record's (preferring its name), or the
    // record stored as a new shared style under a free name; its id, set into the record.
    long FindOrAddSharedTradingStyle(class CUDBTradingStyleData& style);

    // ---- renaming fields, deleting series values ----
    // Failure: reported.

    // Renames the field and carries the name to its column, to the fields a placeholder stands for
    // and to the placeholders of the groups above; false for a bad id or name, or when fields depend
    // on the field's dependants (nothing is changed then).
    [[nodiscard]] bool RenameField(long fieldId, const std::string& newName, foundation::TaskHandle parentTask = 0);
    // Brings the group's placeholder for the old name in line with the new one.
    void RenameGroupPlaceholder(long groupId, const std::string& oldName, const std::string& newName,
                                const struct CUDBFieldTypeInfo& placeholder);
    // Deletes the bars of the series (or, with dataId 0, of every series below the group) between
    // the dates inclusive (null or zero dates: from the first, to the last bar) and marks the fields
    // over them; false when a deletion failed or the range is inverted.
    [[nodiscard]] bool DeleteSeriesValuesInRange(long dataId, long groupId, const foundation::DateTime& first,
                                                 const foundation::DateTime& last,
                                                 foundation::TaskHandle parentTask = 0, bool withoutProgress = false);

    // ---- text of a stored value ----
    // No database work: nothing fails.

    // A cell of a series table as export text: a date in the date format, a text as it is, a number
    // with up to six decimals (trailing zeros dropped), nothing for the missing value or null.
    static std::string FormatStoredValue(const foundation::DbValue& value, const std::string& dateFormat);

    // ---- exchange time-zone refresh ----
    // Failure: reported.

    // Compares every exchange's stored zone rule with the system's zones (or those of catalogue)
    // and stores today's rule of its zone name when none matches; false when the zones cannot be
    // read.
    [[nodiscard]] bool UpdateExchangeTimeZones(const foundation::TimeZoneCatalogue* catalogue = nullptr);

    // ---- deletion of selected fields, size check, export of series ----
    // Failure: reported.

    // Deletes the selected fields with what they take along (related outputs, group definitions the
    // user agrees to, fields that lose their inputs, inputs nobody else needs), after explaining it
    // in questions put through window; refuses placeholders, fields of the solution service and
    // fields still used as inputs. Without a window nothing is asked and each question takes its
    // default (the group definition is taken, everything is deleted). confirmAll asks once more
    // before the deletion (every field of the series or group was selected). Nothing is deleted
    // before every question is answered; true when at least one field was deleted.
    [[nodiscard]] foundation::WriteOutcome DeleteFieldsWithConfirmation(const CIDList& selected, bool confirmAll,
                                                                        foundation::UserQuestions* window);

    // Whether compacting is advisable now (enough reclaimable space in a large file, or a reminder
    // due); with post the message is posted and its time stored. ignoreInterval reminds however
    // recently the last reminder came.
    [[nodiscard]] bool CheckSizeAndRemindCompact(bool post, bool ignoreInterval);
    // True when the file is too close to its size limit for an import.
    [[nodiscard]] bool IsNearSizeLimit();

    // Writes the bars of a series (dataId) or of every series below a group (dataId 0; group 0 is
    // the whole portfolio) between the dates (zero or outside the data: from the first, to the last
    // bar) as comma-separated text: a header line, then the ticker and the named columns (every
    // field when columns is empty). A bare file name is put in the work directory. False, and no
    // file left behind, when there was nothing to export or writing failed.
    [[nodiscard]] bool ExportData(long dataId, long groupId, const std::string& path,
                                  const class CKStringPtrList& columns, foundation::DateTime start,
                                  foundation::DateTime end);
    // Writes the header and the lines of the checked columns for the checked series of the trees
    // (export-data nodes). The column tree is consumed. False when no column is checked, a series
    // failed or the task was asked to stop.
    [[nodiscard]] bool WriteExportData(foundation::TaskHandle task, class CCheckTreeNode* seriesTree,
                                       class CCheckTreeNode* columnTree, std::ostream& file,
                                       const std::string& dateFormat, const foundation::DateTime& start,
                                       const foundation::DateTime& end);
    // Writes the lines of the series node, of its children and of its following siblings.
    [[nodiscard]] bool WriteExportDataNode(foundation::TaskHandle task, class CCheckTreeNode* node,
                                           class CCheckTreeNode* columns, std::ostream& file,
                                           const std::string& dateFormat, const foundation::DateTime& start,
                                           const foundation::DateTime& end);

private:
    // The rows of SaveTradingStyle, inside its scope.
    bool SaveTradingStyleRows(class CUDBTradingStyleData& style, bool exceptParent);
    // The rows of DeleteGroup, inside its scope; false when a subgroup or series stayed.
    bool DeleteGroupRows(long groupId, foundation::TaskHandle parentTask);
    // ---- the change notices of every operation (UDBDatabaseNotices.cpp) ----
    // Each operation announces what it wrote through these, and nothing else raises a portfolio
    // notice. Outside any writing scope (an owner transaction or a savepoint) a notice is raised at
    // once; inside one it is collected, and the collected notices are raised in order once the
    // outermost scope has committed, so that a receiver reading the rows sees them. A scope given
    // back (a savepoint rolled back, EndTrans of an exception handler, a failed commit) drops what was
    // collected inside it, so a thrown operation raises none of its notices, now or with a later
    // commit. Collected series notices with the same series, group, dates and sender are one notice
    // with the bits of all of them (the receivers see the committed state once). Raised on the thread
    // that commits.
    using FieldNotice = foundation::FieldNotice;
    // A series' designated signal field changed: slot 10 primary, 11 secondary, 12 service.
    struct SignalNotice {
        int slot = 0;
        long long dataId = 0;
        long long fieldId = 0;
    };
    void Announce(const foundation::SeriesNotice& notice);
    void AnnounceField(const FieldNotice& notice);
    void AnnounceSignal(const SignalNotice& notice);
    void OnWriteScopeOpened() override;
    void OnWriteScopeClosed(bool kept) override;
    // Whether a notice is being collected now rather than raised.
    bool CollectingNotices() const { return !m_noticeMarks.empty(); }
    struct PendingNotice {
        enum Kind { kSeries, kField, kSignal } kind = kSeries;
        foundation::SeriesNotice series;
        FieldNotice fieldNotice;
        SignalNotice signalNotice;
    };
    void Raise(const PendingNotice& notice);
    void Collect(PendingNotice notice);
    std::vector<PendingNotice> m_pendingNotices;
    // For each open scope, how many notices were collected before it opened.
    std::vector<std::size_t> m_noticeMarks;
    // The series set's row deletion and the split adjustment announce through the same collector.
    friend class CUDBSeriesSet;
    friend bool database::AdjustSeriesForSplit(CUDBDatabase& database, long dataId, const database::SplitFields& fields,
                                               const foundation::DateTime& lastDate, long newShares, long oldShares);

    // The group name rule among the children of parentId, the group itself (0: none) left out.
    [[nodiscard]] database::GroupNameCheck CheckSiblingName(long parentId, long groupId, const std::string& name);
    // The child style of a field row (UDBDatabaseTradingStyles.cpp).
    void resolveChildStyle(long fieldId, long styleId, class CUDBTradingStyleData& style, long targetFieldId,
                           const class CUDBTradingUsageDateInfo& dates);

    // ApplyGroupFieldsToSeries inside its write scope.
    void applyGroupFieldsToSeries(long dataId);
    // The passes of DeleteFieldsWithConfirmation under its update and top task.
    [[nodiscard]] foundation::WriteOutcome deleteSelectedFields(const CIDList& selected, bool confirmAll,
                                                                foundation::UserQuestions* window,
                                                                foundation::TaskHandle top);

    // The shared steps of FindOrCreateSeriesField and CreateGroupField.
    long FindOrCreateField(long ownerId, bool group, const std::string& name, int creationFlags,
                           struct CUDBFieldTypeInfo& info);
    // Repair of a group placeholder's definition link on its open row (in edit mode): false when no
    // field below the group carries its name any more.
    [[nodiscard]] bool RepairPlaceholderDefinition(class CUDBFieldsSet& set, int& corrections);

    // The upgrade ladder's steps: RunUpgradeRow and Open run them; the rest of database/ reaches them
    // through database::upgrade::UpgradeSteps, which documents them (UDBDatabaseUpgradeSteps.h).
    friend class database::upgrade::UpgradeSteps;
    [[nodiscard]] bool UpgradeNextDaySignalAnalysis();
    [[nodiscard]] bool UpgradeRepairGroupFields();
    [[nodiscard]] bool UpgradeProfitOptionsToTradingStyles();
    [[nodiscard]] bool MoveTradingInputsToStyle(long fieldId, class CUDBTradingStyleData& style, int offset);
    [[nodiscard]] bool UpgradeResetDateRanges(bool resetPeriods);
    [[nodiscard]] bool UpgradeRebuildFieldDependencies();
    [[nodiscard]] bool UpgradeDataSourcesAndExchanges(bool fromLadder);
    [[nodiscard]] bool UpgradeFieldPriorities();
    [[nodiscard]] bool UpgradeRenameOldDefaultStyles();
    [[nodiscard]] bool UpgradeFixPrevFunction();
    [[nodiscard]] bool UpgradeFixPredictedChanges();
    [[nodiscard]] bool UpgradeFixCommittees();
    [[nodiscard]] bool UpgradeTradingStyleSizing();
    [[nodiscard]] bool UpgradeDefaultTradingStyle();
    [[nodiscard]] bool UpgradeTradingUsage();
    [[nodiscard]] bool UpgradeFieldDllUsage();
    [[nodiscard]] bool UpgradeTradingStyleOptimization();
    [[nodiscard]] bool UpgradeCreateDefaultTradingStyles();
};
