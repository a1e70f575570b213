#include "database/portfolio/tables/UDBFieldsTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsText.h"
#include "database/portfolio/series/UDBSeriesSet.h"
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
            m_tableState = kFailed;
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

CUDBFieldsSet::CUDBFieldsSet(CUDBDatabase* database) : CUDBRecordSet(database, tables::kFields), m_udbDatabase(database)
{
    SetDefaults();
}

CUDBFieldsSet::~CUDBFieldsSet() = default;

void CUDBFieldsSet::SetDefaults()
{
    m_dataID = 0;
    m_groupID = 0;
    m_name.clear();
    m_originFlags = kOriginRawData;
    m_type = 0;
    m_functionDefID = 0;
    m_formatID = 0;
    m_definitionFieldID = 0;
    m_primaryOutputFieldID = 0;
    m_outputFieldOrder = 0;
    m_indexOffset = 0;
    m_priorityFlags = 0;
    m_processingType = kProcessNone;
    m_pendingUpdateType = kPendingNone;
    m_pendingUpdateName.clear();
    m_processingStart = DateTime(0.0);
    m_processingEnd = DateTime(0.0);
    m_lastProcessed = DateTime(0.0);
    m_fields = 19;
}

void CUDBFieldsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    using T = CUDBFieldsTable;
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, T::kFieldID, m_fieldID);
    ExchangeLong(fx, T::kDataID, m_dataID);
    ExchangeLong(fx, T::kGroupID, m_groupID);
    ExchangeText(fx, T::kName, m_name);
    exchangeBits(*this, fx, T::kOriginFlags, m_originFlags);
    ExchangeShort(fx, T::kType, m_type);
    ExchangeLong(fx, T::kFunctionDefID, m_functionDefID);
    ExchangeLong(fx, T::kFormatID, m_formatID);
    ExchangeLong(fx, T::kDefinitionFieldID, m_definitionFieldID);
    ExchangeLong(fx, T::kPrimaryOutputFieldID, m_primaryOutputFieldID);
    ExchangeShort(fx, T::kOutputFieldOrder, m_outputFieldOrder);
    ExchangeShort(fx, T::kIndexOffset, m_indexOffset);
    exchangeBits(*this, fx, T::kPriorityFlags, m_priorityFlags);
    ExchangeShort(fx, T::kProcessingType, m_processingType);
    ExchangeShort(fx, T::kPendingUpdateType, m_pendingUpdateType);
    ExchangeText(fx, T::kPendingUpdateName, m_pendingUpdateName);
    ExchangeDateTime(fx, T::kProcessingStartDate, m_processingStart);
    ExchangeDateTime(fx, T::kProcessingEndDate, m_processingEnd);
    ExchangeDateTime(fx, T::kLastProcessedDate, m_lastProcessed);
}

void CUDBFieldsSet::CopyDefinitionFrom(const CUDBFieldsSet& other)
{
    m_originFlags = other.m_originFlags;
    m_type = other.m_type;
    m_functionDefID = other.m_functionDefID;
    m_formatID = other.m_formatID;
    m_definitionFieldID = other.m_definitionFieldID;
    m_primaryOutputFieldID = other.m_primaryOutputFieldID;
    m_outputFieldOrder = other.m_outputFieldOrder;
    m_indexOffset = other.m_indexOffset;
}

void CUDBFieldsSet::GetTypeInfo(CUDBFieldTypeInfo& info) const
{
    info.originFlags = m_originFlags;
    info.type = m_type;
    info.indexOffset = m_indexOffset;
    info.formatID = m_formatID;
    info.definitionFieldID = m_definitionFieldID != 0 ? m_definitionFieldID : m_fieldID;
}

void CUDBFieldsSet::SetTypeInfo(const CUDBFieldTypeInfo& info, bool storeFormat)
{
    m_originFlags = info.originFlags;
    m_type = info.type;
    m_indexOffset = info.indexOffset;
    m_definitionFieldID = info.definitionFieldID;
    if (storeFormat)
        m_formatID = info.formatID;
}

// ---- pending column changes ----

void CUDBFieldsSet::MarkAdded()
{
    if (m_dataID != 0)
        m_pendingUpdateType = kPendingAdd;
}

long CUDBFieldsSet::MarkDeleted()
{
    if (m_dataID != 0)
        m_pendingUpdateType = kPendingDelete;
    return m_dataID;
}

void CUDBFieldsSet::MarkGroupUpdate()
{
    if (m_groupID != 0)
        m_pendingUpdateType = kPendingGroupUpdate;
}

void CUDBFieldsSet::Rename(const std::string& newName)
{
    switch (m_pendingUpdateType) {
    case kPendingNone:
        if (m_dataID != 0) {
            m_pendingUpdateType = kPendingRename;
            m_pendingUpdateName = m_name;
        }
        m_name = newName;
        break;
    case kPendingAdd:
        m_name = newName;
        break;
    case kPendingRename:
        // The pending name always keeps the name the column has in the table.
        if (m_pendingUpdateName.empty())
            m_pendingUpdateName = m_name;
        m_name = newName;
        break;
    default:
        break;
    }
}

void CUDBFieldsSet::NotifyPendingUpdate()
{
    if (m_pendingUpdateType != kPendingNone)
        foundation::App().QueueFieldUpdate(m_fieldID);
}

// ---- processing work ----

void CUDBFieldsSet::QueueProcessing(bool batch)
{
    if (m_processingType == kProcessNone || (m_originFlags & kOriginNotProcessed) ||
        m_pendingUpdateType == kPendingDelete)
        return;
    if (!(m_originFlags & kOriginPrimaryOutput) && m_processingType != kProcessAnalyzeSignal)
        return;
    if (m_processingType < kProcessRecalculate && m_dataID != 0 && foundation::App().IsSeriesStreaming(m_dataID))
        return;
    foundation::App().AddFieldProcessingTask(m_fieldID, m_udbDatabase, batch, m_priorityFlags == 0);
}

bool CUDBFieldsSet::RaiseProcessingType(short type)
{
    if (type > kProcessPostprocess && !(m_originFlags & kOriginPrediction))
        type = kProcessRecalculate;
    bool changed = false;
    if (type > m_processingType) {
        m_processingType = type;
        changed = true;
    } else if (type < m_processingType) {
        return false;
    }
    if (isZeroDate(m_processingStart) && isZeroDate(m_processingEnd))
        return changed;
    m_processingStart = DateTime(0.0);
    m_processingEnd = DateTime(0.0);
    m_originFlags &= ~static_cast<std::uint32_t>(kOriginPartialPending);
    return true;
}

bool CUDBFieldsSet::MarkForRecalculation(bool enable, const DateTime& start, const DateTime& end, bool partial)
{
    bool changed = false;
    if (m_processingType >= kProcessRecalculate) {
        // Widen the range (also under a higher code, which runs a recalculation later); a zero or
        // null side is already unbounded.
        if (m_processingStart.IsValid() && m_processingStart.Value() != 0.0) {
            if (start.GetStatus() == DateTime::Status::Null || isZeroDate(start) ||
                (start.IsValid() && start < m_processingStart)) {
                m_processingStart = start;
                changed = true;
            }
        }
        if (m_processingEnd.IsValid() && m_processingEnd.Value() != 0.0) {
            if (end.GetStatus() == DateTime::Status::Null || isZeroDate(end) ||
                (end.IsValid() && end > m_processingEnd)) {
                m_processingEnd = end;
                changed = true;
            }
        }
    } else if (m_processingType < kProcessRecalculate) {
        m_processingStart = start;
        m_processingEnd = end;
        m_processingType = kProcessRecalculate;
        changed = true;
    }
    if (partial && !(m_originFlags & kOriginPartialPending) && !isZeroDate(m_processingStart)) {
        m_originFlags |= kOriginPartialPending;
        changed = true;
    }
    if (enable && (m_originFlags & kOriginHeldBack)) {
        m_originFlags &= ~static_cast<std::uint32_t>(kOriginHeldBack);
        changed = true;
    }
    if (m_originFlags & kOriginInputErrors) {
        m_originFlags &= ~static_cast<std::uint32_t>(kOriginInputErrors);
        return true;
    }
    return changed;
}

bool CUDBFieldsSet::CompleteRange(const DateTime& processedStart, const DateTime& processedEnd, bool& result)
{
    // A null or unreadable date is as unbounded as the zero date.
    auto unbounded = [](const DateTime& d) { return !d.IsValid() || d.Value() == 0.0; };
    if (unbounded(processedStart) || unbounded(processedEnd) || unbounded(m_processingStart) ||
        unbounded(m_processingEnd))
        return false;
    auto& app = foundation::App();
    bool handled = false;
    bool changed = false;
    if (processedStart > m_processingStart && m_udbDatabase) {
        DateTime first;
        DateTime last;
        std::int32_t period = 0;
        m_udbDatabase->MergeSeriesDateRange(m_dataID, first, last, period, 18);
        if (!isZeroDate(first) && first.IsValid() && !(m_processingStart < first)) {
            // The range was widened backwards while the work ran.
            handled = true;
            if (app.IsDiagnosticMode())
                app.AddFieldMessage(m_fieldID, "BWMode: Recalc completed after start date moved back.",
                                    foundation::kMessageDiagnostic, 0);
        }
    }
    if (processedEnd < m_processingEnd) {
        if (handled) {
            result = false;
            return true;
        }
        // Values read by the series set come under its read lock; its failures are reported
        // there and answered with a null date.
        CUDBSeriesSet series(m_udbDatabase, m_dataID, 0);
        const DateTime last = series.GetLastDate();
        if (last.IsValid() && processedEnd < last) {
            handled = true;
            DateTime next(0.0);
            foundation::Guarded([&] { next = series.GetDateAfter(processedEnd, 1); });
            const std::string clipped = "BWMode: Calc through " + m_processingEnd.Format(kDiagnosticDateFormat) +
                                        " clipped to " + processedEnd.Format(kDiagnosticDateFormat) + ".";
            if (next.IsValid() && !isZeroDate(next) && next != processedEnd && !(next > m_processingEnd)) {
                m_processingStart = next;
                changed = true;
                if (app.IsDiagnosticMode())
                    app.AddFieldMessage(m_fieldID,
                                        clipped + " Next calc will start at " + next.Format(kDiagnosticDateFormat) +
                                            ". This is fine.",
                                        foundation::kMessageDiagnostic, 0);
            } else if (app.IsDiagnosticMode()) {
                app.AddFieldMessage(m_fieldID, clipped + " Next calc date could not be established.",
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
    if (x < m_processingType)
        return false; // a larger request arrived while the work ran

    const bool signal = m_type == kFieldTypeSignal;
    bool analyzeBeforePostprocess = false;
    switch (x) {
    case kProcessOptimize:
    case kProcessTrain:
    case kProcessTrainVariant:
    case kProcessReuseTraining:
        if (!signal) {
            m_processingType = kProcessRecalculate;
            m_originFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
            return true;
        }
        if (x == kProcessTrain || x == kProcessTrainVariant)
            m_originFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
        analyzeBeforePostprocess = true;
        break;
    case kProcessRecalculateBeforeAnalysis:
        m_processingType = kProcessAnalyzeBeforePostprocess;
        return true;
    case kProcessAnalyzeBeforePostprocess:
        analyzeBeforePostprocess = true;
        break;
    case kProcessPostprocessAfterAnalysis:
    case kProcessPostprocess:
        m_processingType = kProcessRecalculate;
        return true;
    default:
        if (x > kProcessRecalculate)
            return false;
        break;
    }
    if (analyzeBeforePostprocess) {
        if (m_originFlags & kOriginSkipPostprocessing) {
            m_processingType = kProcessRecalculate;
            m_originFlags &= ~static_cast<std::uint32_t>(kOriginSkipPostprocessing);
        } else {
            m_processingType = kProcessPostprocessAfterAnalysis;
        }
        return true;
    }

    if (x == kProcessRecalculate) {
        bool result = false;
        if (CompleteRange(processedStart, processedEnd, result))
            return result;
        m_originFlags &= ~static_cast<std::uint32_t>(kOriginPartialPending);
    }
    if (x > kProcessAnalyzePrediction && (m_originFlags & kOriginPrediction) && !skipPredictionAnalysis) {
        m_processingType = kProcessAnalyzePrediction;
        return true;
    }
    if (x > kProcessAnalyzeSignal && signal) {
        m_processingType = kProcessAnalyzeSignal;
        return true;
    }
    m_processingType = kProcessNone;
    m_processingStart = DateTime(0.0);
    m_processingEnd = DateTime(0.0);
    const bool prediction = (m_originFlags & kOriginPrediction) != 0;
    if ((m_originFlags & kOriginAnnounceAnalysis) && (prediction || signal) && m_dataID != 0) {
        if (prediction && m_udbDatabase && m_udbDatabase->GetAnalysisStateFlags(m_fieldID) != 0)
            foundation::App().AddFieldMessage(
                m_fieldID, "The processing of this field failed. See the prediction analysis for more information.",
                foundation::kMessageWarning, 0);
        else
            foundation::App().AddFieldMessage(m_fieldID, "An analysis of this field is ready.",
                                              foundation::kMessageInfo, 0);
        m_originFlags &= ~static_cast<std::uint32_t>(kOriginAnnounceAnalysis);
    }
    return true;
}

bool CUDBFieldsSet::ChangePriorityFlags(std::uint32_t bits, int action)
{
    if (m_pendingUpdateType == kPendingDelete)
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
            if (!(m_priorityFlags & mask))
                return false;
            Edit();
            editing = true;
            m_priorityFlags &= ~mask;
            Update();
            return true;
        }
        const bool counted = (bits & kPriorityInUse) != 0;
        if (action == kPrioritySet) {
            if (counted) {
                Edit();
                editing = true;
                if (!(m_priorityFlags & bits)) {
                    m_priorityFlags |= bits;
                    changed = true;
                }
                if ((m_priorityFlags & countMask) != countMask)
                    m_priorityFlags += step;
                Update();
                return changed;
            }
            if (m_priorityFlags & bits)
                return false;
            Edit();
            editing = true;
            m_priorityFlags |= bits;
            Update();
            return true;
        }
        if (counted) {
            Edit();
            editing = true;
            if (m_priorityFlags & countMask) {
                if (action == kPriorityReleaseAll)
                    m_priorityFlags &= ~countMask;
                else
                    m_priorityFlags -= step;
                if (!(m_priorityFlags & countMask)) {
                    m_priorityFlags &= ~bits;
                    changed = true;
                }
            } else if (m_priorityFlags & bits) {
                m_priorityFlags &= ~bits;
                changed = true;
            }
            Update();
            return changed;
        }
        if (!(m_priorityFlags & bits))
            return false;
        Edit();
        editing = true;
        m_priorityFlags &= ~bits;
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
    out << ((m_originFlags & (kOriginRawData | kOriginPrimaryOutput)) ? kTextField : kTextSubfield);
    if (withSeriesKey) {
        if (dataId != 0 && m_udbDatabase)
            out << m_udbDatabase->GetSeriesKey(dataId) << '\t';
        else
            complete = false;
    }
    out << m_name << '\n';

    std::uint32_t origin =
        m_originFlags & ~static_cast<std::uint32_t>(kOriginPlaceholder | kOriginOwnInputs | kOriginBit1000000);
    if (definitionFieldId > 0 && definitionFieldId != m_fieldID && m_udbDatabase) {
        // The weights of a prediction travel with the fields that follow its definition.
        foundation::Guarded([&] {
            CUDBFieldsSet definition(m_udbDatabase);
            definition.SetFilterId(CUDBFieldsTable::kFieldID, definitionFieldId);
            definition.Open(kDaoReadOnly);
            if (!definition.IsEOF() && (definition.m_originFlags & kOriginSuppliedWeights))
                origin |= kOriginSuppliedWeights;
        });
    }
    database::WriteTextLine(out, kTextOrigin, static_cast<long long>(origin & kOriginWrittenMask));
    database::WriteTextLine(out, kTextType, static_cast<long long>(m_type));
    if (m_functionDefID != 0) {
        std::string name;
        if (m_udbDatabase && m_udbDatabase->LookupFunctionDefName(m_functionDefID, name))
            database::WriteTextLine(out, kTextFunction, name);
        else
            complete = false;
    }
    database::WriteTextLine(out, kTextFormat,
                            m_udbDatabase ? m_udbDatabase->GetFieldFormatName(m_fieldID) : std::string());
    if (m_indexOffset != 0)
        database::WriteTextLine(out, kTextOffset, static_cast<long long>(m_indexOffset));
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
        m_name = std::string(tab == std::string_view::npos ? text.value : text.value.substr(tab + 1));
        return true;
    }
    long long number = 0;
    if (text.keyword == kTextOrigin || text.keyword == kTextType || text.keyword == kTextOffset) {
        if (!database::ParseTextInt(text.value, number))
            return false;
        if (text.keyword == kTextOrigin)
            m_originFlags = static_cast<std::uint32_t>(number);
        else if (text.keyword == kTextType)
            m_type = static_cast<short>(number);
        else
            m_indexOffset = static_cast<short>(number);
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
