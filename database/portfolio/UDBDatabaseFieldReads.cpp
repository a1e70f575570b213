// Copies of field settings for the windows, which read no record set themselves.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldProgressTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSigAnalSettingsTable.h"

#include <string>

namespace {

using foundation::DbValue;

database::FieldRow FieldRowOf(const CUDBFieldsSet& set)
{
    database::FieldRow row;
    row.fieldId = set.m_fieldID;
    row.dataId = set.m_dataID;
    row.groupId = set.m_groupID;
    row.name = set.m_name;
    row.originFlags = set.m_originFlags;
    row.type = set.m_type;
    row.functionDefId = set.m_functionDefID;
    row.formatId = set.m_formatID;
    row.definitionFieldId = set.m_definitionFieldID;
    row.primaryOutputFieldId = set.m_primaryOutputFieldID;
    row.outputFieldOrder = set.m_outputFieldOrder;
    row.indexOffset = set.m_indexOffset;
    row.priorityFlags = set.m_priorityFlags;
    row.processingType = set.m_processingType;
    row.pendingUpdateType = set.m_pendingUpdateType;
    row.pendingUpdateName = set.m_pendingUpdateName;
    row.processingStart = set.m_processingStart;
    row.processingEnd = set.m_processingEnd;
    row.lastProcessed = set.m_lastProcessed;
    return row;
}

std::vector<database::FieldRow> FieldRowsOf(CUDBFieldsSet& set)
{
    std::vector<database::FieldRow> rows;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(FieldRowOf(set));
    return rows;
}

database::SignalAnalysisFigures FiguresOf(const CUDBFieldSigAnalSet& set)
{
    database::SignalAnalysisFigures figures;
    figures.fieldId = set.m_fieldID;
    figures.annualTrades = set.m_annualTrades;
    figures.annualGain = set.m_annualGain;
    figures.percentGain = set.m_percentGain;
    figures.percentWins = set.m_percentWins;
    figures.numberOfTrades = set.m_numberOfTrades;
    return figures;
}

const char* ProgressSuffix(database::ProgressKind kind)
{
    switch (kind) {
    case database::ProgressKind::kLearning:
        return CUDBFieldProgressTable::kLearningSuffix;
    case database::ProgressKind::kTesting:
        return CUDBFieldProgressTable::kTestingSuffix;
    case database::ProgressKind::kSignal:
        break;
    }
    return CUDBFieldProgressTable::kSignalSuffix;
}

} // namespace

std::optional<database::FieldRow> CUDBDatabase::ReadFieldRow(long fieldId)
{
    CUDBFieldsSet set(this);
    set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return FieldRowOf(set);
}

std::vector<database::FieldRow> CUDBDatabase::ReadSeriesFieldRows(long dataId)
{
    CUDBFieldsSet set(this);
    // A null pending type compares unknown with anything: it has to be let in by name.
    set.m_filter = std::string(CUDBFieldsTable::kDataID) + " = ? AND (" + CUDBFieldsTable::kPendingUpdateType +
                   " IS NULL OR " + CUDBFieldsTable::kPendingUpdateType + " <> ?)";
    set.m_filterParams = {DbValue(static_cast<std::int32_t>(dataId)),
                          DbValue(static_cast<std::int32_t>(kPendingDelete))};
    return FieldRowsOf(set);
}

std::vector<database::FieldRow> CUDBDatabase::ReadFieldRowsByName(long dataId, long groupId)
{
    CUDBFieldsSet set(this);
    if (dataId != 0)
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
    else
        set.SetFilterTwoIds(CUDBFieldsTable::kDataID, 0, CUDBFieldsTable::kGroupID, groupId);
    set.SetSortOrder(CUDBFieldsTable::kName);
    return FieldRowsOf(set);
}

std::vector<database::FieldRow> CUDBDatabase::ReadFieldRowsWithFormat(long formatId)
{
    CUDBFieldsSet set(this);
    set.SetFilterId(CUDBFieldsTable::kFormatID, formatId);
    std::vector<database::FieldRow> rows;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        if (set.m_pendingUpdateType != kPendingDelete)
            rows.push_back(FieldRowOf(set));
    return rows;
}

std::vector<database::FieldRow> CUDBDatabase::ReadSignalFieldRows(long dataId, long groupId)
{
    CUDBFieldsSet set(this);
    const bool series = dataId != 0;
    set.m_filter = std::string(series ? CUDBFieldsTable::kDataID : CUDBFieldsTable::kGroupID) + " = ? AND " +
                   CUDBFieldsTable::kType + " = ?";
    set.m_filterParams = {DbValue(static_cast<std::int32_t>(series ? dataId : groupId)),
                          DbValue(static_cast<std::int32_t>(kFieldTypeSignal))};
    set.m_sort = CUDBFieldsTable::kName;
    std::vector<database::FieldRow> rows;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        if (set.m_pendingUpdateType != kPendingDelete && !(set.m_originFlags & kOriginFixed))
            rows.push_back(FieldRowOf(set));
    return rows;
}

std::optional<database::FieldTrainingRow> CUDBDatabase::ReadFieldTrainingRow(long fieldId)
{
    CUDBFieldTrainingSet set(this);
    set.SetFilterId(CUDBFieldTrainingTable::kFieldID, fieldId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    database::FieldTrainingRow row;
    row.topology = set.m_topology;
    row.epochs = set.m_epochs;
    row.passes = set.m_passes;
    row.improvementEpochs = set.m_improvementEpochs;
    row.targetRatio = set.m_targetRatio;
    row.seedTraining = set.m_seedTraining;
    return row;
}

bool CUDBDatabase::ReadFieldAnalysisData(long fieldId, short subset, CUDBFieldAnalysisData& data)
{
    CUDBFieldAnalysisSet set(this);
    set.SetFilterTwoIds(CUDBFieldAnalysisSet::kFieldId, fieldId, CUDBFieldAnalysisSet::kSubset, subset);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return false;
    set.GetAnalysisData(data);
    return true;
}

std::optional<database::PredictionPairing> CUDBDatabase::ReadPredictionPairing(long fieldId)
{
    CUDBFieldAnalysisSet set(this);
    set.SetFilterId(CUDBFieldAnalysisSet::kFieldId, fieldId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return database::PredictionPairing{set.m_desiredFieldId, set.m_offset, set.m_preprocessing};
}

std::optional<database::PostprocessingValues> CUDBDatabase::ReadFieldPostprocessing(long fieldId)
{
    CUDBFieldPostprocessingSet set(this);
    set.SetFilterId(CUDBFieldPostprocessingTable::kFieldID, fieldId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    database::PostprocessingValues values{};
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = set.m_values[k];
    return values;
}

std::vector<database::SubsetRange> CUDBDatabase::ReadOptimizationRanges(long fieldId)
{
    std::vector<database::SubsetRange> ranges;
    CUDBFieldOptimizationRangeSet set(this);
    set.SetFilterId(CUDBFieldOptimizationRangeTable::kFieldID, fieldId);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        ranges.push_back({set.m_subset, set.m_start, set.m_end});
    return ranges;
}

std::optional<database::SignalAnalysisFigures> CUDBDatabase::ReadSignalAnalysisFigures(long fieldId)
{
    CUDBFieldSigAnalSet set(this);
    set.SetFilterId(CUDBFieldSigAnalTable::kFieldID, fieldId);
    set.Open(kFirstRowReadOnly);
    if (set.IsEOF())
        return std::nullopt;
    return FiguresOf(set);
}

std::vector<database::SignalAnalysisFigures> CUDBDatabase::ReadSeriesSignalAnalysisFigures(long dataId)
{
    std::vector<database::SignalAnalysisFigures> rows;
    CUDBFieldSigAnalSet set(this);
    set.m_filter = std::string(CUDBFieldSigAnalTable::kFieldID) + " IN (SELECT " + CUDBFieldsTable::kFieldID +
                   " FROM [" + tables::kFields + "] WHERE " + CUDBFieldsTable::kDataID + " = ?)";
    set.m_filterParams = {DbValue(static_cast<std::int32_t>(dataId))};
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back(FiguresOf(set));
    return rows;
}

std::vector<database::CorrelationRow> CUDBDatabase::ReadCorrelationRows(long definitionFieldId)
{
    std::vector<database::CorrelationRow> rows;
    CUDBFieldCorrelationDataSet set(this);
    set.SetFilterId(CUDBFieldCorrelationDataSet::kDefFieldId, definitionFieldId);
    set.SetSortOrder(CUDBFieldCorrelationDataSet::kCorrelation, true);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_fieldId, set.m_corrFieldId, set.m_lead, set.m_count, set.m_correlation, set.m_flags});
    return rows;
}

std::vector<database::SignalAnalysisStatistic> CUDBDatabase::ReadSignalAnalysisStatistics()
{
    std::vector<database::SignalAnalysisStatistic> rows;
    CUDBSigAnalSettingsSet set(this);
    set.SetSortOrder(CUDBSigAnalSettingsSet::kOrder);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_name, set.m_flags});
    return rows;
}

std::vector<database::ProgressRow> CUDBDatabase::ReadFieldProgress(long fieldId, database::ProgressKind kind)
{
    std::vector<database::ProgressRow> rows;
    const std::string suffix = ProgressSuffix(kind);
    // A field never trained or optimised has no table: that is no error.
    if (fieldId == 0 || !TableExists(CUDBFieldProgressTable::TableName(fieldId, suffix)))
        return rows;
    CUDBFieldProgressSet set(this, fieldId, suffix);
    set.SetSortOrder(CUDBFieldProgressTable::kIndex);
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        rows.push_back({set.m_index, set.m_value1, set.m_value2, set.m_value3});
    return rows;
}

bool CUDBDatabase::HasFieldProgress(long fieldId, database::ProgressKind kind)
{
    const std::string suffix = ProgressSuffix(kind);
    if (fieldId == 0 || !TableExists(CUDBFieldProgressTable::TableName(fieldId, suffix)))
        return false;
    CUDBFieldProgressSet set(this, fieldId, suffix);
    set.Open(kFirstRowReadOnly);
    return !set.IsEOF();
}

long CUDBDatabase::ReadTradingInputFieldId(long definitionFieldId)
{
    CUDBFieldInputsSet set(this);
    set.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, definitionFieldId, CUDBFieldInputsTable::kOrder,
                        kTradingInputOrder);
    set.Open(kFirstRowReadOnly);
    return set.IsEOF() ? 0 : set.m_inputFieldID;
}
