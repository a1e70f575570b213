// The portfolio-wide upgrade ladder: conversions between tables that an older file needs after
// each table has brought its own columns up to date.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabaseUpgradeSupport.h"
#include "database/portfolio/UDBUpgradeNotices.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/ExchangeInfo.h"

#include <cstdint>
#include <string>
#include <vector>

using foundation::DbValue;
using namespace database::upgrade;

namespace {

// Run-once marks of one ladder run.
struct LadderMarks {
    // Set by rows 3 and 6, whose work includes that of row 8. At version 24 row 6 runs and row 8
    // is skipped; at 25 row 8 runs itself.
    bool signalAnalysesReset = false;
    // Set by row 7 and makes row 10 unnecessary: both call UpgradeResetDateRanges, row 7 with true
    // and row 10 with false.
    bool dateRangesResetWithPeriods = false;
    // Set by row 9; row 19, which only fills in the required series of each dependency, is then
    // left out.
    bool dependenciesRebuilt = false;
    bool exchangesRefreshed = false;
    // Set together with exchangesRefreshed by rows 14 and 20, and alone by rows 22, 26 and 32, so
    // that the default data sources are not created again by the next of these rows.
    bool dataSourcesRefreshed = false;
    // Rows 16, 21 and 37 do the same work, and this mark lets just the first that applies run. At
    // version 47 that is row 21.
    bool sigAnalSettingsRebuilt = false;
};

// Whether a row runs for stored version v, updating the marks as the row would.
bool rowRuns(int row, long v, LadderMarks& m)
{
    // Rows are tested in rising order against one set of marks, since a row may depend on what an
    // earlier one has marked. The version limits themselves do not rise with the row number: row
    // 16 applies below 45, row 17 below 41.
    switch (row) {
    case 1:
        return v < 19;
    case 2:
        return v < 20;
    case 3:
        // The single equals sign is meant: the assignment yields true and is reached only if the
        // version test holds, so the mark is set exactly when the row runs. Other rows below use
        // the same form.
        return v < 21 && (m.signalAnalysesReset = true);
    case 4:
        return v < 23;
    case 5:
        return v < 24;
    case 6:
        return v < 25 && !m.signalAnalysesReset && (m.signalAnalysesReset = true);
    case 7:
        return v < 26 && (m.dateRangesResetWithPeriods = true);
    case 8:
        return v < 27 && !m.signalAnalysesReset;
    case 9:
        return v < 29 && (m.dependenciesRebuilt = true);
    case 10:
        return v < 31 && !m.dateRangesResetWithPeriods;
    case 11:
        return v < 33;
    case 12:
        return v < 35;
    case 13:
        return v < 36;
    case 14:
        if (v >= 42)
            return false;
        m.exchangesRefreshed = m.dataSourcesRefreshed = true;
        return true;
    case 15:
        return v < 43;
    case 16:
        return v < 45 && (m.sigAnalSettingsRebuilt = true);
    case 17:
        return v < 41;
    case 18:
        return v < 44;
    case 19:
        return v < 47 && !m.dependenciesRebuilt;
    case 20:
        if (v >= 50 || m.exchangesRefreshed)
            return false;
        m.exchangesRefreshed = m.dataSourcesRefreshed = true;
        return true;
    case 21:
        return v < 51 && !m.sigAnalSettingsRebuilt && (m.sigAnalSettingsRebuilt = true);
    case 22:
        return v < 52 && !m.dataSourcesRefreshed && (m.dataSourcesRefreshed = true);
    case 23:
        return v < 53;
    case 24:
        return v < 58;
    case 25:
        return v < 59;
    case 26:
        return v < 56 && !m.dataSourcesRefreshed && (m.dataSourcesRefreshed = true);
    case 27:
        return v < 60;
    case 28:
        return v < 62;
    case 29:
        // The one row with a lower limit as well: it applies to versions 58 to 62 and leaves older
        // files out.
        return v >= 58 && v < 63;
    case 30:
        return v < 64;
    case 31:
        return v < 65;
    case 32:
        return v < 68 && !m.dataSourcesRefreshed && (m.dataSourcesRefreshed = true);
    case 33:
        return v < 67;
    case 34:
        return v < 69;
    case 35:
        return v < 70;
    case 36:
        return v < 72;
    case 37:
        return v < 73 && !m.sigAnalSettingsRebuilt;
    case 38:
        return v < 74 && !m.exchangesRefreshed && (m.exchangesRefreshed = true);
    case 39:
        return v < 76;
    case 40:
        return v < 77;
    case 41:
        return v < 78 && !m.dataSourcesRefreshed;
    case 42:
        return v < 79;
    case 43:
        return v < 80;
    case 44:
        return v < 81;
    case 45:
        return v < 82 && !m.exchangesRefreshed;
    case 46:
        // Applies to every stored version, so a plan is never empty.
        return true;
    default:
        return false;
    }
}

// Has to grow with each new row, which also needs its case in rowRuns and in RunUpgradeRow.
constexpr int kLadderRows = 46;

// Builds an update with one placeholder per column and no condition, so it reaches all rows of the
// table. Columns A and B give "SET A = ?, B = ?". Only the table name is bracketed here; column
// names go in as passed.
std::string sqlUpdate(const std::string& table, std::initializer_list<const char*> columns)
{
    std::string sql = "UPDATE " + kdb::Bracketed(table) + " SET ";
    bool first = true;
    for (const char* column : columns) {
        sql += (first ? "" : ", ") + std::string(column) + " = ?";
        first = false;
    }
    return sql;
}

bool upgradeCorrelationResults(CUDBDatabase& db)
{
    return Guarded([&] {
        if (!db.TableExists(tables::kFieldCorrelation))
            return;
        CDaoRecordset probe(&db);
        probe.Open(0, "SELECT * FROM " + kdb::Bracketed(tables::kFieldCorrelation));
        const bool any = !probe.IsEOF();
        probe.Close();
        // A missing or empty table ends the step here, so the notice appears only when there were
        // results to delete.
        if (!any)
            return;
        db.DeleteWhere(tables::kFieldCorrelation);
        db.DeleteWhere(tables::kFieldCorrelationData);
        db.DeleteWhere(tables::kFieldCorrelationFields);
        database::ShowUpgradeNotice("Previous Correlation Analysis Results Deleted",
                                    "The Correlation Analysis Wizard has been updated to\n"
                                    "match the options available for creating predictions.\n\n"
                                    "The results of previous correlation analyses have been deleted.");
    });
}

bool upgradeSignalAnalyses(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldsSet fields(&db);
        fields.SetFilterEquals(CUDBFieldsTable::kType, DbValue(kFieldTypeSignal));
        fields.Open();
        // Takes live signals of a series that are not fixed and have no processing waiting; one
        // that already has a processing type keeps it.
        for (; !fields.IsEOF(); fields.MoveNext())
            if (fields.m_dataID != 0 && fields.m_pendingUpdateType != kPendingDelete &&
                !(fields.m_originFlags & kOriginFixed) && fields.m_processingType == 0) {
                fields.Edit();
                if (fields.RaiseProcessingType(kProcessAnalyzeSignal)) {
                    fields.Update();
                    fields.QueueProcessing(false);
                } else {
                    // Edit has already been called, so a refused raise has to be cancelled before
                    // the set moves on.
                    fields.CancelUpdate();
                }
            }
        fields.Close();
        // The ids are collected and the set closed before the first delete. The stored signal
        // analyses of all fields named "Date" go, whichever series they belong to.
        std::vector<long> dateFields;
        CUDBFieldsSet named(&db);
        named.SetFilterEquals(CUDBFieldsTable::kName, DbValue(std::string("Date")));
        named.Open();
        for (; !named.IsEOF(); named.MoveNext())
            dateFields.push_back(named.m_fieldID);
        named.Close();
        for (long id : dateFields)
            db.DeleteWhere(tables::kFieldSignalAnalysis, "[Field ID]", DbValue(static_cast<std::int32_t>(id)));
    });
}

// Optimal signals that limit their drawdown take the type that says so (4 becomes 8).
bool upgradeOptimalSignalTypes(CUDBDatabase& db)
{
    return Guarded([&] {
        std::vector<long> ids;
        CUDBFieldsSet fields(&db);
        fields.SetFilterEquals(CUDBFieldsTable::kType, DbValue(kFieldTypeSignal));
        fields.Open();
        // Both origin bits have to be present, which is why the masked value is compared with the
        // whole mask rather than tested for non-zero.
        for (; !fields.IsEOF(); fields.MoveNext())
            if (fields.m_dataID != 0 &&
                (fields.m_originFlags & (kOriginHasInputs | kOriginOptimalSignal)) ==
                    (kOriginHasInputs | kOriginOptimalSignal) &&
                fields.m_pendingUpdateType != kPendingDelete)
                ids.push_back(fields.m_fieldID);
        fields.Close();
        for (long id : ids) {
            CUDBFieldOptimalSet optimal(&db);
            optimal.SetFilterId(CUDBFieldOptimalTable::kFieldID, id);
            optimal.Open();
            // Only the low four bits hold the type, and the bits above survive: 0x14 becomes 0x18.
            // For files below version 58, row 24 has already set the drawdowns to missing, so
            // there is nothing to convert.
            if (!optimal.IsEOF() && (optimal.m_type & 0xF) == 4 && !foundation::IsMissing(optimal.m_maximumDrawdown)) {
                optimal.Edit();
                optimal.m_type = static_cast<short>((optimal.m_type & ~4) | 8);
                optimal.Update();
            }
            optimal.Close();
        }
    });
}

// Dependencies on another series' field name that series; all others none.
bool upgradeRequiredDataIds(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldDependencySet set(&db);
        set.Open();
        UpgradeTask task("Field Dependencies", static_cast<int>(set.GetRecordCount()));
        for (; !set.IsEOF(); set.MoveNext(), task.Step()) {
            // A field of series 3 that requires one of series 7 gets 7. If both belong to series
            // 3, or either has no series, the value stays 0. It is written to every row, so older
            // contents do not survive.
            long required = 0;
            if (set.m_type == kDependencyInput && set.m_reference == 1) {
                long ownData = 0;
                long requiredData = 0;
                db.GetFieldName(set.m_fieldID, &ownData);
                db.GetFieldName(set.m_requiredID, &requiredData);
                if (ownData != 0 && requiredData != 0 && ownData != requiredData)
                    required = requiredData;
            }
            set.Edit();
            set.m_requiredDataID = static_cast<std::int32_t>(required);
            set.Update();
        }
        set.Close();
    });
}

bool upgradeTrainingSettings(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldTrainingSet training(&db);
        training.Open();
        UpgradeTask task("Training Settings", static_cast<int>(training.GetRecordCount()));
        for (; !training.IsEOF(); training.MoveNext(), task.Step()) {
            CUDBFieldOptimizationSet optimization(&db);
            optimization.SetFilterId(CUDBFieldOptimizationTable::kFieldID, training.m_fieldID);
            optimization.Open();
            // A true result means a row was added, which still needs its key; an existing row
            // already has it. The other upgrade steps use the call in the same way.
            if (optimization.EditOrAddNew()) {
                optimization.m_fieldID = training.m_fieldID;
            }
            optimization.m_start = training.m_start;
            optimization.m_end = training.m_end;
            optimization.m_crossValPercent = training.m_crossValPercent;
            optimization.m_testingPercent = training.m_testingPercent;
            // Orders 0 to 5 are taken over as the flags, and anything else, such as -1 or 6,
            // becomes 0. Earlier flags in the row are replaced.
            optimization.m_flags =
                training.m_testSetOrder >= 0 && training.m_testSetOrder <= 5 ? training.m_testSetOrder : 0;
            optimization.Update();
            optimization.Close();
        }
        training.Close();
    });
}

bool upgradeTrainingRanges(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldAnalysisSet analysis(&db);
        analysis.Open();
        UpgradeTask task("Training Ranges", static_cast<int>(analysis.GetRecordCount()));
        for (; !analysis.IsEOF(); analysis.MoveNext(), task.Step()) {
            // Each analysis row supplies the dates of the range with the same field and subset, so
            // a field with several subsets gets several ranges.
            CUDBFieldOptimizationRangeSet range(&db);
            range.SetFilterTwoIds(CUDBFieldOptimizationRangeTable::kFieldID, analysis.m_fieldId,
                                  CUDBFieldOptimizationRangeTable::kSubset, analysis.m_subset);
            range.Open();
            if (range.EditOrAddNew()) {
                range.m_fieldID = analysis.m_fieldId;
                range.m_subset = analysis.m_subset;
            }
            range.m_start = analysis.m_startDate;
            range.m_end = analysis.m_endDate;
            range.Update();
            range.Close();
        }
        analysis.Close();
    });
}

// Value tables and progress tables get their primary index again (older files lost it).
bool upgradeRecreateSeriesIndexes(CUDBDatabase& db)
{
    return Guarded([&] {
        // Only the ids are kept from the scan, and the data set is closed before the value tables
        // are opened one after another.
        std::vector<long> series;
        CUDBDataSet data(&db);
        data.Open();
        for (; !data.IsEOF(); data.MoveNext())
            series.push_back(data.m_dataId);
        data.Close();
        for (long id : series) {
            CUDBSeriesTable table(&db, id, 0);
            // A series whose value table cannot be opened is passed over and the loop goes on with
            // the next.
            if (table.OpenOrCreate(false, 0)) {
                table.RecreatePrimaryIndex("[Date]");
                table.Close();
            }
        }
        struct Prediction {
            long id;
            bool signal;
        };
        std::vector<Prediction> predictions;
        CUDBFieldsSet fields(&db);
        fields.SetFilterId(CUDBFieldsTable::kGroupID, 0);
        fields.Open();
        for (; !fields.IsEOF(); fields.MoveNext())
            if (fields.m_pendingUpdateType != kPendingDelete && !(fields.m_originFlags & kOriginPlaceholder) &&
                (fields.m_originFlags & 4))
                predictions.push_back({fields.m_fieldID, fields.m_type == kFieldTypeSignal});
        fields.Close();
        // Each field found has its "_L" and "_T" tables indexed; the "_S" table is handled for
        // signals only.
        for (const auto& p : predictions)
            for (const char* suffix : {"_L", "_T", "_S"})
                if (std::string(suffix) != "_S" || p.signal)
                    CUDBFieldProgressTable(&db, p.id, suffix).CreatePrimaryIndex();
    });
}

bool resetColumns(CUDBDatabase& db, const std::string& table, std::initializer_list<const char*> columns,
                  const std::vector<DbValue>& values)
{
    return Guarded([&] { db.Execute(sqlUpdate(table, columns), values); });
}

bool upgradeExchangeTradingDays(CUDBDatabase& db)
{
    return Guarded([&] {
        using foundation::DateTime;
        CUDBExchangesSet set(&db);
        set.Open();
        const DateTime dayStart(0.0);
        const DateTime dayEnd(23 / 24.0 + 59 / foundation::kMinutesPerDay + 59 / foundation::kSecondsPerDay);
        for (; !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            // Read before the flags are replaced below, as the old bit is gone afterwards.
            const bool everyDay = set.m_flags & CUDBExchangesSet::kOldEveryDayFlag;
            // Spreads the exchange's single pair of times over seven days. A day whose bit is set
            // takes those times; other days, and all days of an exchange with the old every-day
            // flag, get dayStart to dayEnd.
            for (int d = 0; d < 7; ++d) {
                const bool traded = !everyDay && (set.m_flags & (CExchangeInfo::kWeekdayBit0 << d));
                set.m_openTimes[d] = traded ? set.m_openTime : dayStart;
                set.m_closeTimes[d] = traded ? set.m_closeTime : dayEnd;
            }
            if (everyDay)
                set.m_flags = CExchangeInfo::kAllWeekdays;
            set.Update();
        }
        set.Close();
    });
}

bool upgradeSeriesMarketTypes(CUDBDatabase& db, bool copyType)
{
    return Guarded([&] {
        CUDBDataSet data(&db);
        data.Open();
        for (; !data.IsEOF(); data.MoveNext()) {
            // The default for an old type the chain below does not name. With copyType the stored
            // type is already a market type and is taken as it stands. Otherwise 1 and 2 map
            // directly, and for 0, 3, 4 and 0x7FFF a ticker that starts with '$' makes the series
            // an index.
            int market = kMarketStockEtf;
            if (copyType)
                market = data.m_type;
            else if (data.m_type == 1)
                market = kMarketFutures;
            else if (data.m_type == 2)
                market = kMarketMutualFund;
            else if (data.m_type == 0 || data.m_type == 3 || data.m_type == 4 || data.m_type == 0x7FFF)
                market = !data.m_ticker.empty() && data.m_ticker[0] == '$' ? kMarketIndexData : kMarketStockEtf;
            CUDBDataTradingSet trading(&db);
            trading.SetFilterTwoIds(CUDBDataTradingSet::kDataId, data.m_dataId, CUDBDataTradingSet::kFieldId, 0);
            trading.Open();
            if (trading.EditOrAddNew()) {
                trading.m_dataId = data.m_dataId;
                trading.m_fieldId = 0;
            }
            // An existing row is overwritten as well: its price, spread and margin values become
            // missing and only the market type is known afterwards.
            trading.m_marketType = static_cast<short>(market);
            trading.m_minPriceMovement = foundation::kMissingValue;
            trading.m_minPriceEquivalent = foundation::kMissingValue;
            trading.m_bidAskSpread = foundation::kMissingValue;
            trading.m_marginInitial = foundation::kMissingValue;
            trading.m_marginMaint = foundation::kMissingValue;
            trading.Update();
            trading.Close();
            data.Edit();
            data.m_baseConversionDataId = 0;
            data.Update();
        }
        data.Close();
    });
}

bool upgradeGeneticFlags(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldGeneticSet set(&db);
        // The filter confines the change to training rows; UpgradeFlags then works on the row the
        // set stands on.
        set.SetFilterEquals(CUDBFieldGeneticTable::kType, DbValue(CUDBFieldGeneticData::kTypeTraining));
        set.Open();
        for (; !set.IsEOF(); set.MoveNext())
            set.UpgradeFlags();
        set.Close();
    });
}

bool upgradeCheckImprovementGenerations(CUDBDatabase& db)
{
    return Guarded([&] {
        CUDBFieldGeneticSet set(&db);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            const long n = set.m_improvementGenerations;
            // Counts below 10 all pass; below 100 they must be multiples of 5, below 1000 of 10,
            // and from there on of 100. So 45 and 250 stay, while 47, 255 and 1250 become 0.
            const bool regular = n < 10 || (n < 100 ? n % 5 == 0 : n < 1000 ? n % 10 == 0 : n % 100 == 0);
            // Flag bit 8 exempts a row from the pattern, but not from the lower limit: a count
            // below 1 is set to 0 either way.
            if (n < 1 || (!(set.m_flags & 8) && !regular)) {
                set.Edit();
                set.m_improvementGenerations = 0;
                set.Update();
            }
        }
        set.Close();
    });
}

// The training rows with field ids -1 and 0 get fixed values in both flag words, whatever first
// and last say. In all other rows the words from first to last are cleared, with the index held
// below 2.
bool resetGeneticTopologyFlags(CUDBDatabase& db, int first, int last)
{
    return Guarded([&] {
        CUDBFieldGeneticSet set(&db);
        set.Open();
        for (; !set.IsEOF(); set.MoveNext()) {
            set.Edit();
            if (set.m_fieldID == -1 && set.m_type == CUDBFieldGeneticData::kTypeTraining) {
                set.m_topologyFlags[0] = 0x7E000066u;
                set.m_topologyFlags[1] = 0;
            } else if (set.m_fieldID == 0 && set.m_type == CUDBFieldGeneticData::kTypeTraining) {
                set.m_topologyFlags[0] = 0xFFFFFFFEu;
                set.m_topologyFlags[1] = 0x1FFFFFu;
            } else {
                for (int i = first; i <= last && i < 2; ++i)
                    set.m_topologyFlags[i] = 0;
            }
            set.Update();
        }
        set.Close();
    });
}

} // namespace

// ---- open, create and upgrade ----

std::vector<int> CUDBDatabase::PlanUpgradeLadder(long storedVersion)
{
    // Fresh marks for each call make the plan depend on the stored version alone. Nothing is
    // executed here: version 80 gives rows 44, 45 and 46, and version 82 only row 46.
    LadderMarks marks;
    std::vector<int> rows;
    for (int row = 1; row <= kLadderRows; ++row)
        if (rowRuns(row, storedVersion, marks))
            rows.push_back(row);
    return rows;
}

bool CUDBDatabase::RunUpgradeLadder(long storedVersion)
{
    bool ok = true;
    // The whole plan is fixed before the first row runs, so the marks reflect the rows planned and
    // not how they ended.
    for (int row : PlanUpgradeLadder(storedVersion))
        if (!RunUpgradeRow(row, storedVersion))
            ok = false; // the later rows still run, as each stands on its own
    return ok;
}

// Carries out one row without checking whether it applies to storedVersion, which only rows 36 and
// 39 use, to choose between two conversions. Cases are grouped by the work they do, so their order
// here has no bearing on the order of the ladder.
bool CUDBDatabase::RunUpgradeRow(int row, long storedVersion)
{
    auto& db = *this;
    switch (row) {
    case 2:
        return upgradeCorrelationResults(db);
    case 3: {
        bool ok = true;
        if (TableExists(tables::kFieldProfit))
            ok = Guarded([&] { DeleteWhere(tables::kFieldProfit); });
        // The call stands left of the && so that it runs even when deleting the profit rows has
        // failed. Rows 23 and 30 rely on the same order.
        return upgradeSignalAnalyses(db) && ok;
    }
    case 6:
    case 8:
        return upgradeSignalAnalyses(db);
    case 11:
        // Clears the links from each series to its three signal fields; the values are bound by
        // position and must match the columns in number.
        return resetColumns(db, tables::kData,
                            {CUDBDataSet::kSignalPrimary, CUDBDataSet::kSignalSecondary, CUDBDataSet::kSignalService},
                            {DbValue(0), DbValue(0), DbValue(0)});
    case 12:
        return upgradeRecreateSeriesIndexes(db);
    case 13:
        return resetColumns(db, tables::kTradingUsage,
                            {CUDBTradingUsageSet::kStartOffset, CUDBTradingUsageSet::kStartOffsetUnits},
                            {DbValue(0), DbValue(0)});
    case 16:
    case 21:
    case 37:
        // The called method gives no result to pass on, so the row counts as done. The same holds
        // for the other rows that create defaults.
        CreateDefaultSignalAnalysisSettings();
        return true;
    case 18:
        return resetColumns(db, tables::kDataViews,
                            {CUDBDataViewsSet::kDataLoadSize, CUDBDataViewsSet::kDataLoadUnits,
                             CUDBDataViewsSet::kChartDisplaySize, CUDBDataViewsSet::kChartDisplayUnits},
                            {DbValue(0), DbValue(0), DbValue(0), DbValue(0)});
    case 20:
        CreateDefaultDataSources();
        CreateDefaultExchanges();
        return true;
    case 22:
    case 26:
    case 32:
    case 41:
    case 45:
        CreateDefaultDataSources();
        return true;
    case 24: {
        const bool drawdown = resetColumns(db, tables::kFieldPerfect, {CUDBFieldOptimalTable::kMaximumDrawdown},
                                           {DbValue(foundation::kMissingValue)});
        // Each input starts with a range that holds just its present value: an input of 14 gets 14
        // as both minimum and maximum. The two bounds are copied column to column, so no values
        // are bound.
        const bool bounds = Guarded([&] {
            const std::string value = CUDBFieldInputsTable::kNumericValue;
            Execute("UPDATE " + kdb::Bracketed(tables::kFieldInputs) + " SET " +
                    CUDBFieldInputsTable::kOptimizationMinimum + " = " + value + ", " +
                    CUDBFieldInputsTable::kOptimizationMaximum + " = " + value);
        });
        return drawdown && bounds;
    }
    case 25: {
        const bool flags = upgradeGeneticFlags(db);
        const bool styles = Guarded([&] {
            // The trading styles of an older file; a file without them has nothing to convert.
            if (!TableExists(tables::kTradingStyles))
                return;
            std::string sql = "UPDATE " + kdb::Bracketed(tables::kTradingStyles) + " SET [Fitness Flags] = ?";
            std::vector<DbValue> values{DbValue(CUDBTradingStyleData::kFitnessModeGrid)};
            // Each pass adds two placeholders and two values, which keeps them in step: with the
            // flags, nine of each.
            for (int i = 0; i < 4; ++i) {
                sql += ", [Fitness Min " + std::to_string(i) + "] = ?, [Fitness Max " + std::to_string(i) + "] = ?";
                values.emplace_back(foundation::kMissingValue);
                values.emplace_back(foundation::kMissingValue);
            }
            Execute(sql, values);
        });
        const bool generations =
            resetColumns(db, tables::kFieldGenetic, {CUDBFieldGeneticTable::kImprovementGenerations}, {DbValue(0)});
        return flags && styles && generations;
    }
    case 30: {
        const bool types = upgradeOptimalSignalTypes(db);
        return upgradeCheckImprovementGenerations(db) && types;
    }
    case 19:
        return upgradeRequiredDataIds(db);
    case 23: {
        const bool settings = upgradeTrainingSettings(db);
        return upgradeTrainingRanges(db) && settings;
    }
    case 27:
        return resetColumns(db, tables::kFieldTraining, {CUDBFieldTrainingTable::kTargetRatio}, {DbValue(10)});
    case 35:
        return upgradeExchangeTradingDays(db);
    case 36:
        // Versions 69 to 71 already hold market types in the series' type column, which are
        // copied; older files have theirs translated.
        return upgradeSeriesMarketTypes(db, storedVersion >= 69);
    case 38:
        CreateDefaultExchanges();
        return true;
    case 46:
        return resetGeneticTopologyFlags(db, 0, 1);
    case 1:
        return UpgradeNextDaySignalAnalysis();
    case 4:
        return UpgradeRepairGroupFields();
    case 5:
        return UpgradeProfitOptionsToTradingStyles();
    case 7:
        return UpgradeResetDateRanges(true);
    case 9:
        return UpgradeRebuildFieldDependencies();
    case 10:
        return UpgradeResetDateRanges(false);
    case 14:
        return UpgradeDataSourcesAndExchanges(true);
    case 15:
        return Guarded([&] { database::upgrade::UpdateAllGroupDateRanges(*this); });
    case 17:
        return UpgradeFieldPriorities();
    case 28:
        return UpgradeRenameOldDefaultStyles();
    case 29:
        return UpgradeFixPrevFunction();
    case 31:
        return UpgradeFixPredictedChanges();
    case 33:
        return UpgradeFixCommittees();
    case 34:
        return UpgradeTradingStyleSizing();
    case 39:
        // Row 39 applies below version 76, so the second choice is left to version 75 alone. Row
        // 44 calls the same method for all files below 81.
        return storedVersion < 75 ? UpgradeDefaultTradingStyle() : UpgradeCreateDefaultTradingStyles();
    case 40:
        return UpgradeTradingUsage();
    case 42:
        return UpgradeFieldDllUsage();
    case 43:
        return UpgradeTradingStyleOptimization();
    case 44:
        return UpgradeCreateDefaultTradingStyles();
    default:
        // Reached only by a number outside 1 to 46. The message and the false result make a row
        // that was added to the plan but not here show up as a failed upgrade.
        foundation::App().AddMessage(0,
                                     "The portfolio conversion step " + std::to_string(row) +
                                         " is not available in this version of the program.",
                                     1);
        return false;
    }
}
