#include "database/portfolio/tables/UDBFieldsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"
#include "database/portfolio/tables/UDBSeriesSet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

using foundation::DateTime;

namespace {

constexpr const char* kDiagnosticDateFormat = "%m/%d/%Y %#I:%M:%S%p";

bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

void exchangeBits(CDaoRecordset& set, CDaoFieldExchange& fx, std::string_view name, std::uint32_t& value)
{
    std::int32_t stored = static_cast<std::int32_t>(value);
    set.ExchangeLong(fx, name, stored);
    value = static_cast<std::uint32_t>(stored);
}

} // namespace

// ---- table ----

CUDBFieldsTable::CUDBFieldsTable(CUDBDatabase* database) : CUDBTable(database, tables::kFields) {}

void CUDBFieldsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kFieldID, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBFieldsTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kDataID);
        AddLongField(kGroupID);
        AddField(StripColumnBrackets(kName), kColumnText, 255, kColumnVariableLength);
        AddLongField(kOriginFlags);
        AddShortField(kType);
        AddLongField(kFunctionDefID);
        AddLongField(kFormatID);
        AddLongField(kDefinitionFieldID);
        AddLongField(kPrimaryOutputFieldID);
        AddShortField(kOutputFieldOrder);
        AddShortField(kIndexOffset);
        AddLongField(kPriorityFlags);
        AddShortField(kProcessingType);
        AddShortField(kPendingUpdateType);
        AddField(StripColumnBrackets(kPendingUpdateName), kColumnText, 255,
                 kColumnVariableLength | kColumnAllowZeroLength);
        AddDateField(kProcessingStartDate);
        AddDateField(kProcessingEndDate);
        AddDateField(kLastProcessedDate);
        CreateSingleColumnIndex(kFieldID, true, false);
        CreateSingleColumnIndex(kName, false, false);
    });
}

void CUDBFieldsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 12) {
        // Older files may already carry it: a database failure goes untold.
        const bool ok = foundation::GuardedQuietDao([&] { CreateField(kFormatID, kColumnLong, 0); });
        if (!ok)
            m_nState = kFailed;
    }
    if (storedVersion < 16)
        Guarded([&] { ChangeFieldType(kOriginFlags); });
    if (storedVersion < 28)
        Guarded([&] { AddDateField(kLastProcessedDate); });
    if (storedVersion < 35)
        RecreatePrimaryIndex(kFieldID);
    if (storedVersion < 39)
        Guarded([&] {
            AddShortField(kPendingUpdateType);
            AddField(StripColumnBrackets(kPendingUpdateName), kColumnText, 255,
                     kColumnVariableLength | kColumnAllowZeroLength);
        });
    if (storedVersion < 41)
        Guarded([&] { AddLongField(kPriorityFlags); });
    if (storedVersion < 46)
        foundation::Guarded([&] { CreateSingleColumnIndex(kName, false, true); });
}

// ---- record set ----

CUDBFieldsSet::CUDBFieldsSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFields), m_pUDBDatabase(database)
{
    SetDefaults();
}

CUDBFieldsSet::~CUDBFieldsSet() = default;

void CUDBFieldsSet::SetDefaults()
{
    m_lDataID = 0;
    m_lGroupID = 0;
    m_strName.clear();
    m_nOriginFlags = kOriginRawData;
    m_nType = 0;
    m_lFunctionDefID = 0;
    m_lFormatID = 0;
    m_lDefinitionFieldID = 0;
    m_lPrimaryOutputFieldID = 0;
    m_nOutputFieldOrder = 0;
    m_nIndexOffset = 0;
    m_nPriorityFlags = 0;
    m_nProcessingType = kProcessNone;
    m_nPendingUpdateType = kPendingNone;
    m_strPendingUpdateName.clear();
    m_dtProcessingStart = DateTime(0.0);
    m_dtProcessingEnd = DateTime(0.0);
    m_dtLastProcessed = DateTime(0.0);
    m_nFields = 19;
}

void CUDBFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldsTable;
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, T::kFieldID, m_lFieldID);
    ExchangeLong(fx, T::kDataID, m_lDataID);
    ExchangeLong(fx, T::kGroupID, m_lGroupID);
    ExchangeText(fx, T::kName, m_strName);
    exchangeBits(*this, fx, T::kOriginFlags, m_nOriginFlags);
    ExchangeShort(fx, T::kType, m_nType);
    ExchangeLong(fx, T::kFunctionDefID, m_lFunctionDefID);
    ExchangeLong(fx, T::kFormatID, m_lFormatID);
    ExchangeLong(fx, T::kDefinitionFieldID, m_lDefinitionFieldID);
    ExchangeLong(fx, T::kPrimaryOutputFieldID, m_lPrimaryOutputFieldID);
    ExchangeShort(fx, T::kOutputFieldOrder, m_nOutputFieldOrder);
    ExchangeShort(fx, T::kIndexOffset, m_nIndexOffset);
    exchangeBits(*this, fx, T::kPriorityFlags, m_nPriorityFlags);
    ExchangeShort(fx, T::kProcessingType, m_nProcessingType);
    ExchangeShort(fx, T::kPendingUpdateType, m_nPendingUpdateType);
    ExchangeText(fx, T::kPendingUpdateName, m_strPendingUpdateName);
    ExchangeDateTime(fx, T::kProcessingStartDate, m_dtProcessingStart);
    ExchangeDateTime(fx, T::kProcessingEndDate, m_dtProcessingEnd);
    ExchangeDateTime(fx, T::kLastProcessedDate, m_dtLastProcessed);
}

void CUDBFieldsSet::CopyDefinitionFrom(const CUDBFieldsSet& other)
{
    m_nOriginFlags = other.m_nOriginFlags;
    m_nType = other.m_nType;
    m_lFunctionDefID = other.m_lFunctionDefID;
    m_lFormatID = other.m_lFormatID;
    m_lDefinitionFieldID = other.m_lDefinitionFieldID;
    m_lPrimaryOutputFieldID = other.m_lPrimaryOutputFieldID;
    m_nOutputFieldOrder = other.m_nOutputFieldOrder;
    m_nIndexOffset = other.m_nIndexOffset;
}

void CUDBFieldsSet::GetTypeInfo(CUDBFieldTypeInfo& info) const
{
    info.m_nOriginFlags = m_nOriginFlags;
    info.m_nType = m_nType;
    info.m_nIndexOffset = m_nIndexOffset;
    info.m_lFormatID = m_lFormatID;
    info.m_lDefinitionFieldID = m_lDefinitionFieldID != 0 ? m_lDefinitionFieldID : m_lFieldID;
}

void CUDBFieldsSet::SetTypeInfo(const CUDBFieldTypeInfo& info, bool storeFormat)
{
    m_nOriginFlags = info.m_nOriginFlags;
    m_nType = info.m_nType;
    m_nIndexOffset = info.m_nIndexOffset;
    m_lDefinitionFieldID = info.m_lDefinitionFieldID;
    if (storeFormat)
        m_lFormatID = info.m_lFormatID;
}

// ---- pending column changes ----

void CUDBFieldsSet::MarkAdded()
{
    if (m_lDataID != 0)
        m_nPendingUpdateType = kPendingAdd;
}

long CUDBFieldsSet::MarkDeleted()
{
    if (m_lDataID != 0)
        m_nPendingUpdateType = kPendingDelete;
    return m_lDataID;
}

void CUDBFieldsSet::MarkGroupUpdate()
{
    if (m_lGroupID != 0)
        m_nPendingUpdateType = kPendingGroupUpdate;
}

void CUDBFieldsSet::Rename(const std::string& newName)
{
    switch (m_nPendingUpdateType) {
    case kPendingNone:
        if (m_lDataID != 0) {
            m_nPendingUpdateType = kPendingRename;
            m_strPendingUpdateName = m_strName;
        }
        m_strName = newName;
        break;
    case kPendingAdd:
        m_strName = newName;
        break;
    case kPendingRename:
        // The pending name always keeps the name the column has in the table.
        if (m_strPendingUpdateName.empty())
            m_strPendingUpdateName = m_strName;
        m_strName = newName;
        break;
    default:
        break;
    }
}

void CUDBFieldsSet::NotifyPendingUpdate()
{
    if (m_nPendingUpdateType != kPendingNone)
        foundation::App().QueueFieldUpdate(m_lFieldID);
}

// ---- processing work ----

void CUDBFieldsSet::QueueProcessing(bool batch)
{
    if (m_nProcessingType == kProcessNone || (m_nOriginFlags & kOriginNotProcessed) ||
        m_nPendingUpdateType == kPendingDelete)
        return;
    if (!(m_nOriginFlags & kOriginPrimaryOutput) && m_nProcessingType != kProcessAnalyzeSignal)
        return;
    if (m_nProcessingType < kProcessRecalculate && m_lDataID != 0 && foundation::App().IsSeriesStreaming(m_lDataID))
        return;
    foundation::App().AddFieldProcessingTask(m_lFieldID, m_pUDBDatabase, batch, m_nPriorityFlags == 0);
}

bool CUDBFieldsSet::RaiseProcessingType(short type)
{
    if (type > kProcessPostprocess && !(m_nOriginFlags & kOriginPrediction))
        type = kProcessRecalculate;
    bool changed = false;
    if (type > m_nProcessingType) {
        m_nProcessingType = type;
        changed = true;
    } else if (type < m_nProcessingType) {
        return false;
    }
    if (isZeroDate(m_dtProcessingStart) && isZeroDate(m_dtProcessingEnd))
        return changed;
    m_dtProcessingStart = DateTime(0.0);
    m_dtProcessingEnd = DateTime(0.0);
    m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginPartialPending);
    return true;
}

bool CUDBFieldsSet::MarkForRecalculation(bool enable, const DateTime& start, const DateTime& end, bool partial)
{
    bool changed = false;
    if (m_nProcessingType >= kProcessRecalculate) {
        // Widen the range (also under a higher code, which runs a recalculation later); a zero or
        // null side is already unbounded.
        if (m_dtProcessingStart.IsValid() && m_dtProcessingStart.Value() != 0.0) {
            if (start.GetStatus() == DateTime::Status::Null || isZeroDate(start) ||
                (start.IsValid() && start < m_dtProcessingStart)) {
                m_dtProcessingStart = start;
                changed = true;
            }
        }
        if (m_dtProcessingEnd.IsValid() && m_dtProcessingEnd.Value() != 0.0) {
            if (end.GetStatus() == DateTime::Status::Null || isZeroDate(end) ||
                (end.IsValid() && end > m_dtProcessingEnd)) {
                m_dtProcessingEnd = end;
                changed = true;
            }
        }
    } else if (m_nProcessingType < kProcessRecalculate) {
        m_dtProcessingStart = start;
        m_dtProcessingEnd = end;
        m_nProcessingType = kProcessRecalculate;
        changed = true;
    }
    if (partial && !(m_nOriginFlags & kOriginPartialPending) && !isZeroDate(m_dtProcessingStart)) {
        m_nOriginFlags |= kOriginPartialPending;
        changed = true;
    }
    if (enable && (m_nOriginFlags & kOriginHeldBack)) {
        m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginHeldBack);
        changed = true;
    }
    if (m_nOriginFlags & kOriginInputErrors) {
        m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginInputErrors);
        return true;
    }
    return changed;
}

bool CUDBFieldsSet::CompleteRange(const DateTime& processedStart, const DateTime& processedEnd, bool& result)
{
    // A null or unreadable date is as unbounded as the zero date.
    auto unbounded = [](const DateTime& d) { return !d.IsValid() || d.Value() == 0.0; };
    if (unbounded(processedStart) || unbounded(processedEnd) || unbounded(m_dtProcessingStart) ||
        unbounded(m_dtProcessingEnd))
        return false;
    auto& app = foundation::App();
    bool handled = false;
    bool changed = false;
    if (processedStart > m_dtProcessingStart && m_pUDBDatabase) {
        DateTime first;
        DateTime last;
        std::int32_t period = 0;
        m_pUDBDatabase->MergeSeriesDateRange(m_lDataID, first, last, period, 18);
        if (!isZeroDate(first) && first.IsValid() && !(m_dtProcessingStart < first)) {
            // The range was widened backwards while the work ran.
            handled = true;
            if (app.IsDiagnosticMode())
                app.AddFieldMessage(m_lFieldID, "BWMode: Recalc completed after start date moved back.",
                                    foundation::kMessageDiagnostic, 0);
        }
    }
    if (processedEnd < m_dtProcessingEnd) {
        if (handled) {
            result = false;
            return true;
        }
        // Values read by the series set come under its read lock; its failures are reported
        // there and answered with a null date.
        CUDBSeriesSet series(m_pUDBDatabase, m_lDataID, 0);
        const DateTime last = series.GetLastDate();
        if (last.IsValid() && processedEnd < last) {
            handled = true;
            DateTime next(0.0);
            foundation::Guarded([&] { next = series.GetDateAfter(processedEnd, 1); });
            const std::string clipped = "BWMode: Calc through " + m_dtProcessingEnd.Format(kDiagnosticDateFormat) +
                                        " clipped to " + processedEnd.Format(kDiagnosticDateFormat) + ".";
            if (next.IsValid() && !isZeroDate(next) && next != processedEnd && !(next > m_dtProcessingEnd)) {
                m_dtProcessingStart = next;
                changed = true;
                if (app.IsDiagnosticMode())
                    app.AddFieldMessage(m_lFieldID,
                                        clipped + " Next calc will start at " + next.Format(kDiagnosticDateFormat) +
                                            ". This is fine.",
                                        foundation::kMessageDiagnostic, 0);
            } else if (app.IsDiagnosticMode()) {
                app.AddFieldMessage(m_lFieldID, clipped + " Next calc date could not be established.",
                                    foundation::kMessageDiagnostic, 0);
            }
        }
    }
    if (handled) {
        result = changed;
        return true;
    }
    return false;
}

bool CUDBFieldsSet::CompleteProcessing(short completedType, bool skipPredictionAnalysis, const DateTime& processedStart,
                                       const DateTime& processedEnd)
{
    const short x = completedType;
    if (x < m_nProcessingType)
        return false; // a larger request arrived while the work ran

    const bool signal = m_nType == kFieldTypeSignal;
    bool analyzeBeforePostprocess = false;
    switch (x) {
    case kProcessOptimize:
    case kProcessTrain:
    case kProcessTrainVariant:
    case kProcessReuseTraining:
        if (!signal) {
            m_nProcessingType = kProcessRecalculate;
            m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
            return true;
        }
        if (x == kProcessTrain || x == kProcessTrainVariant)
            m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
        analyzeBeforePostprocess = true;
        break;
    case kProcessRecalculateBeforeAnalysis:
        m_nProcessingType = kProcessAnalyzeBeforePostprocess;
        return true;
    case kProcessAnalyzeBeforePostprocess:
        analyzeBeforePostprocess = true;
        break;
    case kProcessPostprocessAfterAnalysis:
    case kProcessPostprocess:
        m_nProcessingType = kProcessRecalculate;
        return true;
    default:
        if (x > kProcessRecalculate)
            return false;
        break;
    }
    if (analyzeBeforePostprocess) {
        if (m_nOriginFlags & kOriginSkipPostprocessing) {
            m_nProcessingType = kProcessRecalculate;
            m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
        } else {
            m_nProcessingType = kProcessPostprocessAfterAnalysis;
        }
        return true;
    }

    if (x == kProcessRecalculate) {
        bool result = false;
        if (CompleteRange(processedStart, processedEnd, result))
            return result;
        m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginPartialPending);
    }
    if (x > kProcessAnalyzePrediction && (m_nOriginFlags & kOriginPrediction) && !skipPredictionAnalysis) {
        m_nProcessingType = kProcessAnalyzePrediction;
        return true;
    }
    if (x > kProcessAnalyzeSignal && signal) {
        m_nProcessingType = kProcessAnalyzeSignal;
        return true;
    }
    m_nProcessingType = kProcessNone;
    m_dtProcessingStart = DateTime(0.0);
    m_dtProcessingEnd = DateTime(0.0);
    const bool prediction = (m_nOriginFlags & kOriginPrediction) != 0;
    if ((m_nOriginFlags & kOriginAnnounceAnalysis) && (prediction || signal) && m_lDataID != 0) {
        if (prediction && m_pUDBDatabase && m_pUDBDatabase->GetAnalysisStateFlags(m_lFieldID) != 0)
            foundation::App().AddFieldMessage(
                m_lFieldID, "The processing of this field failed. See the prediction analysis for more information.",
                foundation::kMessageWarning, 0);
        else
            foundation::App().AddFieldMessage(m_lFieldID, "An analysis of this field is ready.",
                                              foundation::kMessageInfo, 0);
        m_nOriginFlags &= ~static_cast<std::uint32_t>(kOriginAnnounceAnalysis);
    }
    return true;
}

bool CUDBFieldsSet::ChangePriorityFlags(std::uint32_t bits, int action)
{
    if (m_nPendingUpdateType == kPendingDelete)
        return false;
    const std::uint32_t step = bits / 64;
    // The use count of the in-use kind fills bits 16 to 21: tested under all six of them, so that
    // a count of 16 or more is not taken for zero.
    const std::uint32_t countMask = 63 * step;
    bool changed = false;
    bool editing = false;
    try {
        if (action == kPriorityClearByte) {
            if (!(bits & (kPriorityInUse | kPriorityOwn40 | kPriorityOwn10 | kPriorityOwn4)))
                return false;
            const std::uint32_t mask = step * 255;
            if (!(m_nPriorityFlags & mask))
                return false;
            Edit();
            editing = true;
            m_nPriorityFlags &= ~mask;
            Update();
            return true;
        }
        const bool counted = (bits & kPriorityInUse) != 0;
        if (action == kPrioritySet) {
            if (counted) {
                Edit();
                editing = true;
                if (!(m_nPriorityFlags & bits)) {
                    m_nPriorityFlags |= bits;
                    changed = true;
                }
                if ((m_nPriorityFlags & countMask) != countMask)
                    m_nPriorityFlags += step;
                Update();
                return changed;
            }
            if (m_nPriorityFlags & bits)
                return false;
            Edit();
            editing = true;
            m_nPriorityFlags |= bits;
            Update();
            return true;
        }
        if (counted) {
            Edit();
            editing = true;
            if (m_nPriorityFlags & countMask) {
                if (action == kPriorityReleaseAll)
                    m_nPriorityFlags &= ~countMask;
                else
                    m_nPriorityFlags -= step;
                if (!(m_nPriorityFlags & countMask)) {
                    m_nPriorityFlags &= ~bits;
                    changed = true;
                }
            } else if (m_nPriorityFlags & bits) {
                m_nPriorityFlags &= ~bits;
                changed = true;
            }
            Update();
            return changed;
        }
        if (!(m_nPriorityFlags & bits))
            return false;
        Edit();
        editing = true;
        m_nPriorityFlags &= ~bits;
        Update();
        return true;
    } catch (const CDaoException& e) {
        const long code = e.GetErrorCode();
        if (code != foundation::jet::kRecordDeleted && code != foundation::jet::kDataChanged)
            throw;
        if (editing)
            foundation::Guarded([&] { CancelUpdate(); });
        return changed;
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
        return changed;
    }
}

// ---- field definition text ----

bool CUDBFieldsSet::WriteText(std::ostream& out, bool withSeriesKey, long dataId, long definitionFieldId)
{
    bool complete = true;
    out << ((m_nOriginFlags & (kOriginRawData | kOriginPrimaryOutput)) ? kTextField : kTextSubfield);
    if (withSeriesKey) {
        if (dataId != 0 && m_pUDBDatabase)
            out << m_pUDBDatabase->GetSeriesKey(dataId) << '\t';
        else
            complete = false;
    }
    out << m_strName << '\n';

    std::uint32_t origin =
        m_nOriginFlags & ~static_cast<std::uint32_t>(kOriginPlaceholder | kOriginOwnInputs | kOriginBit1000000);
    if (definitionFieldId > 0 && definitionFieldId != m_lFieldID && m_pUDBDatabase) {
        // The weights of a prediction travel with the fields that follow its definition.
        foundation::Guarded([&] {
            CUDBFieldsSet definition(m_pUDBDatabase);
            definition.SetFilterId(CUDBFieldsTable::kFieldID, definitionFieldId);
            definition.Open(kDaoReadOnly);
            if (!definition.IsEOF() && (definition.m_nOriginFlags & kOriginSuppliedWeights))
                origin |= kOriginSuppliedWeights;
        });
    }
    database::WriteTextLine(out, kTextOrigin, static_cast<long long>(origin & kOriginWrittenMask));
    database::WriteTextLine(out, kTextType, static_cast<long long>(m_nType));
    if (m_lFunctionDefID != 0) {
        std::string name;
        if (m_pUDBDatabase && m_pUDBDatabase->LookupFunctionDefName(m_lFunctionDefID, name))
            database::WriteTextLine(out, kTextFunction, name);
        else
            complete = false;
    }
    database::WriteTextLine(out, kTextFormat,
                            m_pUDBDatabase ? m_pUDBDatabase->GetFieldFormatName(m_lFieldID) : std::string());
    if (m_nIndexOffset != 0)
        database::WriteTextLine(out, kTextOffset, static_cast<long long>(m_nIndexOffset));
    out << '\n';
    return complete;
}

bool CUDBFieldsSet::ReadTextLine(std::string_view line, HeaderText& header)
{
    const database::TextLine text = database::SplitTextLine(line);
    if (text.keyword == kTextField || text.keyword == kTextSubfield) {
        header.subfield = text.keyword == kTextSubfield;
        const auto tab = text.value.rfind('\t');
        header.seriesKey = tab == std::string_view::npos ? std::string() : std::string(text.value.substr(0, tab));
        m_strName = std::string(tab == std::string_view::npos ? text.value : text.value.substr(tab + 1));
        return true;
    }
    long long number = 0;
    if (text.keyword == kTextOrigin || text.keyword == kTextType || text.keyword == kTextOffset) {
        if (!database::ParseTextInt(text.value, number))
            return false;
        if (text.keyword == kTextOrigin)
            m_nOriginFlags = static_cast<std::uint32_t>(number);
        else if (text.keyword == kTextType)
            m_nType = static_cast<short>(number);
        else
            m_nIndexOffset = static_cast<short>(number);
        return true;
    }
    if (text.keyword == kTextFunction) {
        header.functionName = std::string(text.value);
        return true;
    }
    if (text.keyword == kTextFormat) {
        header.formatName = std::string(text.value);
        return true;
    }
    return false;
}
