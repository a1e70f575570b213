// The output edit's data model, copying, comparison and loading.

#include "fieldmodel/parts/FieldOutputEdit.h"

#include "database/common/FieldTypes.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/MissingValue.h"

namespace {

constexpr const char* kTagAnalysis = "FOE:AD";
constexpr double kPostprocessingScale = 1e12;
// A dependant of this selector makes the field "used in its containing group"; one of the other
// has dependants of its own and forbids a rename.
constexpr long kSelectorGroupUse = 0x100;
constexpr long kSelectorRename = 0x11;
constexpr long kDependantTypes = 0xF;
constexpr short kGeneticTypeOutput = 20;
constexpr short kGeneticTypeOther = 30;
constexpr std::uint32_t kNotCopiedOrigin = kOriginPlaceholder | kOriginBit1000000;

long long scaledValue(double value)
{
    return static_cast<long long>(value * kPostprocessingScale);
}

} // namespace

CFieldOutputEdit::CFieldOutputEdit()
{
    m_genetic.SetDefaultsFor(kGeneticTypeOther, false, false);
}

CFieldOutputEdit::CFieldOutputEdit(const CFieldOutputEdit& other, CUDBDatabase* database, long dataId, long groupId)
    : CFieldOutputEdit()
{
    m_fieldId = 0;
    CopyFrom(other, dataId != 0);
    if (m_definitionFieldId > 0 && database) {
        m_definitionFieldName = database->GetQualifiedFieldName(m_definitionFieldId, true, false);
        m_definitionFieldId = database->FindFieldId(m_definitionFieldName, dataId, dataId != 0 ? 0 : groupId);
    }
}

CFieldOutputEdit::~CFieldOutputEdit() = default;

void CFieldOutputEdit::CopyFrom(const CFieldOutputEdit& other, bool ontoSeries)
{
    if (this == &other)
        return;
    FreeAnalysisData();
    m_tradingStyle.reset();
    m_analysisStyle.reset();
    m_definitionHolderId = other.m_definitionHolderId;
    m_definitionFieldId = other.m_definitionFieldId;
    m_definitionFieldName = other.m_definitionFieldName;
    m_name = other.m_name;
    m_formatId = other.m_formatId;
    m_functionDefId = other.m_functionDefId;
    m_functionName = other.m_functionName;
    m_formulaName = other.m_formulaName;
    m_description = other.m_description;
    m_definitionDefaultFormatId = other.m_definitionDefaultFormatId;
    m_definitionPresent = other.m_definitionPresent;
    m_indexOffset = other.m_indexOffset;
    m_outputOrder = other.m_outputOrder;
    m_originFlags = other.m_originFlags & ~kNotCopiedOrigin;
    if (ontoSeries)
        m_originFlags &= ~static_cast<std::uint32_t>(kOriginOwnInputs);
    m_optimalLeadSize = other.m_optimalLeadSize;
    m_optimalMinimumProfit = other.m_optimalMinimumProfit;
    m_optimalMaximumDrawdown = other.m_optimalMaximumDrawdown;
    m_optimalNoise = other.m_optimalNoise;
    m_optimalType = other.m_optimalType;
    m_definitionProcessingFlags = other.m_definitionProcessingFlags;
    m_samplesInAdvance = other.m_samplesInAdvance;
    m_samplesInAdvanceAsLoaded = other.m_samplesInAdvanceAsLoaded;
    m_type = other.m_type;
    m_typeAsLoaded = other.m_typeAsLoaded;
    m_postprocessingRequest = other.m_postprocessingRequest;
    m_networkOptimizationRequest = other.m_networkOptimizationRequest;
    m_trainingPending = other.m_trainingPending;
    m_dataReference = other.m_dataReference;
    m_definitionFieldReference = other.m_definitionFieldReference;
    m_renameAllowed = other.m_renameAllowed;
    m_usedInContainingGroup = other.m_usedInContainingGroup;
    m_definitionHasNotes = other.m_definitionHasNotes;
    m_postprocessing = other.m_postprocessing;
    m_genetic.CopyFrom(other.m_genetic);
    m_weightsFieldId = other.m_weightsFieldId;
    const long styleOwner = m_fieldId != 0 ? m_fieldId : -1;
    if (other.m_type == kTypeSignal) {
        auto privateTo = [&](const CUDBTradingStyleData& style) {
            return style.m_parentFieldId != 0 && style.m_parentFieldId == other.m_fieldId;
        };
        if (other.m_tradingStyle && GetTradingStyle()) {
            m_tradingStyle->Assign(*other.m_tradingStyle, true);
            if (privateTo(*other.m_tradingStyle) && !(other.m_tradingStyle->m_flags & kAnalysisStyle))
                m_tradingStyle->MakePrivateToField(static_cast<std::int32_t>(styleOwner), false, m_name, false);
        }
        if (other.m_analysisStyle && GetAnalysisStyle()) {
            m_analysisStyle->Assign(*other.m_analysisStyle, true);
            if (privateTo(*other.m_analysisStyle))
                m_analysisStyle->MakePrivateToField(static_cast<std::int32_t>(styleOwner),
                                                    (other.m_analysisStyle->m_flags & kAnalysisStyle) != 0, m_name,
                                                    false);
        }
    }
    m_correlation = FieldCorrelationSettings();
}

bool CFieldOutputEdit::IsSameAs(const CFieldOutputEdit& other, bool compareQuantisetFlag, bool compareGenetic) const
{
    std::uint32_t mask = kSameAsMask;
    if (compareQuantisetFlag)
        mask |= kOriginBit1000000;
    if (m_functionDefId != other.m_functionDefId || m_type != other.m_type ||
        (m_originFlags & mask) != (other.m_originFlags & mask))
        return false;
    if ((IsPrediction() || IsSignalAnalysis()) && m_definitionProcessingFlags != other.m_definitionProcessingFlags)
        return false;
    if (IsPrediction() && m_samplesInAdvance != other.m_samplesInAdvance)
        return false;
    if (IsOptimalSignal() &&
        (m_optimalLeadSize != other.m_optimalLeadSize || m_optimalMinimumProfit != other.m_optimalMinimumProfit ||
         m_optimalMaximumDrawdown != other.m_optimalMaximumDrawdown || m_optimalNoise != other.m_optimalNoise ||
         m_optimalType != other.m_optimalType))
        return false;
    if (IsPrediction()) {
        if (m_definitionFieldName != other.m_definitionFieldName)
            return false;
        if (m_definitionProcessingFlags & kLookAheadBits)
            for (int i = 0; i < kPostprocessingValues; ++i)
                if (scaledValue(m_postprocessing[i]) != scaledValue(other.m_postprocessing[i]))
                    return false;
    }
    if (IsOptimalSignal() || IsSignalAnalysis()) {
        const CUDBTradingStyleData* mine = m_tradingStyle.get();
        const CUDBTradingStyleData* theirs = other.m_tradingStyle.get();
        if ((mine == nullptr) != (theirs == nullptr))
            return false;
        if (mine && !mine->IsSameAs(*theirs))
            return false;
    }
    if (compareGenetic && IsSignal() && (IsEntryExit() || IsCommittee() || IsPrediction()) &&
        !m_genetic.IsEqual(other.m_genetic))
        return false;
    return true;
}

void CFieldOutputEdit::GetTypeInfo(CUDBFieldTypeInfo& info) const
{
    info.originFlags = m_originFlags;
    info.type = m_type;
    info.formatID = static_cast<std::int32_t>(m_formatId);
    info.indexOffset = m_indexOffset;
    info.definitionFieldID = 0;
}

void CFieldOutputEdit::Load(CUDBDatabase& database, long fieldId)
{
    m_fieldId = fieldId;
    m_name.clear();
    m_functionDefId = 0;
    if (fieldId == 0)
        return;
    long primaryId = fieldId;
    foundation::Guarded([&] {
        CUDBFieldsSet row(&database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete)
            return;
        m_name = row.m_name;
        m_type = m_typeAsLoaded = row.m_type;
        m_formatId = row.m_formatID;
        m_functionDefId = row.m_functionDefID;
        m_definitionHolderId = row.m_definitionFieldID;
        m_outputOrder = row.m_outputFieldOrder;
        m_originFlags = row.m_originFlags;
        m_indexOffset = row.m_indexOffset;
        if (row.m_dataID != 0) {
            m_postprocessingRequest = row.m_processingType >= kProcessPostprocess ? 1 : 0;
            m_networkOptimizationRequest = row.m_processingType >= kProcessOptimize ? 1 : 0;
        } else {
            const std::uint32_t perSeries = (m_originFlags & kOriginOwnInputs) ? 1 : 0;
            m_postprocessingRequest = m_networkOptimizationRequest = perSeries;
        }
        m_trainingPending = row.m_processingType >= kProcessTrain;
        primaryId = row.m_primaryOutputFieldID != 0 ? row.m_primaryOutputFieldID : fieldId;
    });
    m_samplesInAdvance = 1;
    m_definitionFieldId = 0;
    m_definitionProcessingFlags = kDefinitionFlagsValue;
    if (IsPrediction() || IsSignalAnalysis()) {
        foundation::Guarded([&] {
            short order = m_outputOrder;
            if (!HasInputs() && m_definitionHolderId != 0) {
                CUDBFieldsSet holder(&database);
                holder.SetFilterId(CUDBFieldsTable::kFieldID, m_definitionHolderId);
                holder.Open(kDaoReadOnly | kDaoFirstRowOnly);
                if (!holder.IsEOF()) {
                    order = holder.m_outputFieldOrder;
                    primaryId = holder.m_primaryOutputFieldID != 0 ? holder.m_primaryOutputFieldID
                                                                   : static_cast<long>(m_definitionHolderId);
                }
            }
            CUDBFieldInputsSet input(&database);
            input.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, primaryId, CUDBFieldInputsTable::kOrder,
                                  -order);
            input.Open(kDaoReadOnly | kDaoFirstRowOnly);
            if (!input.IsEOF()) {
                m_definitionFieldId = input.m_inputFieldID;
                m_definitionFieldName = database.GetQualifiedFieldName(m_definitionFieldId, true, false);
                m_definitionProcessingFlags = static_cast<std::uint32_t>(input.m_processing);
                m_samplesInAdvance = input.m_processingSize;
                if (IsPrediction())
                    m_indexOffset = m_samplesInAdvance;
            }
        });
    }
    m_samplesInAdvanceAsLoaded = m_samplesInAdvance;
    if (HasInputs() || ((m_originFlags & kOriginRawData) && !(m_originFlags & kOriginPlaceholder))) {
        foundation::Guarded([&] {
            CIDList dependants;
            database.CollectDependentFields(fieldId, dependants, kSelectorGroupUse, kDependantTypes);
            m_usedInContainingGroup = !dependants.empty();
            m_renameAllowed = true;
            for (long dependant : dependants) {
                CIDList further;
                database.CollectDependentFields(dependant, further, kSelectorRename, kDependantTypes);
                if (!further.empty()) {
                    m_renameAllowed = false;
                    break;
                }
            }
        });
    } else {
        m_usedInContainingGroup = false;
        m_renameAllowed = false;
    }
    if (IsOptimalSignal()) {
        foundation::Guarded([&] {
            CUDBFieldOptimalSet perfect(&database);
            perfect.SetFilterId(CUDBFieldOptimalTable::kFieldID,
                                m_definitionHolderId != 0 ? m_definitionHolderId : fieldId);
            perfect.Open(kDaoReadOnly | kDaoFirstRowOnly);
            if (!perfect.IsEOF()) {
                m_optimalLeadSize = perfect.m_leadSize;
                m_optimalMinimumProfit = perfect.m_minimumProfit;
                m_optimalMaximumDrawdown = perfect.m_maximumDrawdown;
                m_optimalNoise = perfect.m_noise;
                m_optimalType = perfect.m_type;
            }
        });
    }
    m_postprocessing.fill(0.0);
    if (IsPrediction() && IsSignal())
        LoadPostprocessing(database, 0);
    if (IsSignal() && !IsOptimalSignal() && !IsSignalAnalysis()) {
        const long geneticField = HasInputs() ? fieldId : m_definitionHolderId;
        if (geneticField != 0)
            foundation::Guarded(
                [&] { database.LoadGeneticSettings(m_genetic, geneticField, kGeneticTypeOutput, false); });
    }
    LoadCorrelation(&database);
    if (IsSignal() || IsSignalAnalysis()) {
        foundation::Guarded([&] {
            if (CUDBTradingStyleData* style = GetTradingStyle())
                database.GetFieldTradingStyle(fieldId, 0, *style, 0, true);
            if (IsSignal() && !(m_originFlags & kOriginPlaceholder))
                if (CUDBTradingStyleData* analysis = GetAnalysisStyle())
                    database.GetFieldTradingStyle(fieldId, 1, *analysis, 0, true);
        });
    }
}

void CFieldOutputEdit::resetTextsForMissingDefinition()
{
    m_functionName = "Function Not Available";
    m_formulaName = "NULL";
    m_description = "This function is no longer available.";
    m_definitionPresent = false;
    m_definitionHasNotes = false;
}

bool CFieldOutputEdit::LoadFunctionDefinition(CMDBDatabase& functions)
{
    resetTextsForMissingDefinition();
    return foundation::GuardedOr(false, [&] {
        CMDBFunctionDefsSet set(&functions);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, m_functionDefId);
        set.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (set.IsEOF())
            return false;
        m_functionName = set.m_nameInSelection;
        m_formulaName = set.m_nameInFormula;
        m_description = set.GetDescriptionText(true);
        m_definitionDefaultFormatId = set.m_defaultFormatId;
        m_definitionHasNotes = !set.m_notes.empty();
        m_definitionPresent = true;
        return true;
    });
}

void CFieldOutputEdit::LoadPostprocessing(CUDBDatabase& database, long fieldId)
{
    m_postprocessing.fill(foundation::kMissingValue);
    if (!(IsPrediction() && IsSignal()))
        return;
    foundation::Guarded([&] {
        CUDBFieldPostprocessingSet set(&database);
        set.SetFilterId(CUDBFieldPostprocessingTable::kFieldID, fieldId != 0 ? fieldId : m_fieldId);
        set.Open(kDaoReadOnly | kDaoFirstRowOnly);
        if (!set.IsEOF())
            for (int i = 0; i < kPostprocessingValues; ++i)
                m_postprocessing[i] = set.m_values[i];
    });
}

void CFieldOutputEdit::LoadDefaultGeneticSettings(CUDBDatabase* database)
{
    if (!database)
        return;
    foundation::Guarded([&] {
        database->LoadGeneticSettings(m_genetic, 0, IsPrediction() ? kGeneticTypeOutput : kGeneticTypeOther, false);
    });
}

CUDBFieldAnalysisData* CFieldOutputEdit::GetAnalysisData(int subset, CUDBDatabase* database)
{
    if (subset < 0 || subset >= kAnalysisSubsets)
        return nullptr;
    if (m_analysis[subset])
        return m_analysis[subset].get();
    auto record = std::make_unique<CUDBFieldAnalysisData>();
    record->Clear();
    record->m_stateFlags = static_cast<short>(kAnalysisDefaultState);
    fieldmodel::PortfolioScope db(database, kTagAnalysis);
    if (db)
        foundation::Guarded([&] {
            CUDBFieldAnalysisSet set(db.get());
            set.SetFilterTwoIds("[Field ID]", m_fieldId, CUDBFieldAnalysisSet::kSubset, subset);
            set.Open(kDaoReadOnly | kDaoFirstRowOnly);
            if (!set.IsEOF())
                set.GetAnalysisData(*record);
        });
    m_analysis[subset] = std::move(record);
    return m_analysis[subset].get();
}

void CFieldOutputEdit::FreeAnalysisData()
{
    for (auto& record : m_analysis)
        record.reset();
}
