#include "engine/functions/FunctionInput.h"

#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "engine/functions/FieldFunctionFactory.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionOutput.h"
#include "engine/functions/OptimizableFunction.h"
#include "foundation/Guarded.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "foundation/numeric/NumericVector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using foundation::kMissingValue;

namespace {

constexpr short kFirstPendingProcessing = kProcessRecalculate;
constexpr double kSecond = 1.0 / foundation::kSecondsPerDay;

// The columns of a "Data" row the external data check compares.
struct SeriesEnd {
    bool found = false;
    foundation::DateTime end{0.0};
    std::int32_t periodFlags = 0;
    std::int32_t exchangeId = 0;
};

SeriesEnd readSeriesEnd(CUDBDatabase* database, std::int32_t dataId)
{
    SeriesEnd row;
    CUDBDataSet data(database);
    data.SetFilterId(CUDBDataSet::kDataId, dataId);
    data.Open();
    if (!data.IsEOF()) {
        row.found = true;
        row.end = data.m_endDate;
        row.periodFlags = data.m_periodFlags;
        row.exchangeId = data.m_exchangeId;
    }
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CFunctionInput

CFunctionInput::CFunctionInput() = default;

CFunctionInput::CFunctionInput(CUDBDatabase* database, std::int32_t fieldId, short lead, short order,
                               std::int32_t dataId)
    : m_order(order), m_sourceFieldId(fieldId), m_storedSourceFieldId(fieldId), m_numericValue(0.0), m_lead(lead)
{
    Resolve(database, dataId, true, false);
}

CFunctionInput::~CFunctionInput() = default;

void CFunctionInput::InitFromRecord(const CUDBFieldInputsSet& row, std::int32_t dataId, bool constantsAllowed)
{
    DestroyTree();
    m_order = row.m_order;
    m_sourceFieldId = row.m_inputFieldID;
    m_storedSourceFieldId = row.m_inputFieldID;
    m_numericValue = row.m_numericValue;
    m_optimizationMinimum = row.m_optimizationMinimum;
    m_optimizationMaximum = row.m_optimizationMaximum;
    m_lead = row.m_leadSize;
    m_processingFlags = row.m_processing;
    m_processingSize = row.m_processingSize;
    m_samples = row.m_samples;
    m_dataId = 0;
    m_groupId = 0;
    m_name.clear();
    m_resolveByName = 0;
    m_columnIndex = 0;
    m_sourceProcessingType = 0;
    m_resolved = false;
    m_sourcePending = 0;
    m_errorBits = 0;
    m_dataState = 0;
    m_series = nullptr;
    Resolve(CFunction::DatabaseOf(row), dataId, false, constantsAllowed);
}

void CFunctionInput::MarkUnresolved()
{
    m_resolved = false;
    m_numericValue = kMissingValue;
    m_sourceFieldId = 0;
}

bool CFunctionInput::ReadSourceRow(CUDBDatabase* database, std::int32_t fieldId, bool full, bool withName,
                                   std::uint32_t* originFlags)
{
    CUDBFieldsSet row(database);
    row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
    row.Open();
    if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete)
        return false;
    if (full || withName)
        m_name = row.m_name;
    if (full) {
        m_dataId = row.m_dataID;
        m_groupId = row.m_groupID;
        m_resolveByName = row.m_originFlags & kOriginPlaceholder;
    }
    m_sourceProcessingType = row.m_processingType;
    m_sourcePending = row.m_pendingUpdateType != kPendingNone ? 1 : 0;
    m_errorBits = row.m_originFlags & kOriginNotProcessed;
    if (originFlags)
        *originFlags = row.m_originFlags;
    return true;
}

void CFunctionInput::Resolve(CUDBDatabase* database, std::int32_t dataId, bool priceFallback, bool constantsAllowed)
{
    m_storedSourceFieldId = m_sourceFieldId;
    m_dataId = 0;
    m_groupId = 0;
    m_sourceProcessingType = 0;
    m_resolveByName = 0;
    m_resolved = false;
    DestroyTree();

    if (m_sourceFieldId < 0) {
        m_numericValue = kMissingValue;
        m_resolveByName = 1;
        m_resolved = true;
    } else if (m_sourceFieldId == 0) {
        m_resolved = constantsAllowed;
        return;
    } else {
        const bool read = foundation::GuardedAll([&] {
            std::uint32_t origin = 0;
            if (database && ReadSourceRow(database, m_sourceFieldId, true, true, &origin)) {
                m_resolved = true;
                if (origin & kOriginFixed)
                    BuildInnerFunction(database, m_sourceFieldId, origin);
            }
        });
        if (!read)
            m_resolved = false;
        if (!m_resolved) {
            MarkUnresolved();
            return;
        }
    }

    if (!m_resolveByName)
        return;
    if (!database || dataId <= 0) {
        MarkUnresolved();
        return;
    }
    const bool pseudo = m_sourceFieldId < 0;
    m_dataId = dataId;
    m_groupId = 0;
    const bool resolved = foundation::GuardedAllOr(false, [&] {
        std::int32_t found = pseudo
                                 ? static_cast<std::int32_t>(database->ResolveBuiltInFieldId(dataId, m_sourceFieldId))
                                 : static_cast<std::int32_t>(database->FindSeriesFieldId(dataId, m_name, true));
        if (found == 0 && priceFallback && (m_name == "High" || m_name == "Low" || m_name == "Open")) {
            found = static_cast<std::int32_t>(database->FindSeriesFieldId(dataId, "Close", true));
            if (found != 0)
                m_name = "Close";
        }
        if (found != 0 && ReadSourceRow(database, found, false, pseudo)) {
            m_sourceFieldId = found;
            return true;
        }
        return false;
    });
    if (!resolved)
        MarkUnresolved();
}

void CFunctionInput::BuildInnerFunction(CUDBDatabase* database, std::int32_t sourceFieldId, std::uint32_t originFlags)
{
    if (originFlags & kOriginFunction) {
        std::int32_t rowId = sourceFieldId;
        if (!(originFlags & kOriginHasInputs))
            rowId = static_cast<std::int32_t>(database->GetDefinitionFieldId(sourceFieldId, false, true));
        CUDBFieldsSet row(database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, rowId);
        row.Open();
        if (!row.IsEOF())
            m_innerFunction = engine::CreateCalculationFunction(row, sourceFieldId);
    }
    if (!m_innerFunction) {
        m_resolved = false;
        return;
    }
    m_innerInputs = std::make_unique<CFunctionInputPtrList>();
    CUDBFieldInputsSet rows(database);
    rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, sourceFieldId);
    rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
    rows.Open();
    for (; !rows.IsEOF(); rows.MoveNext()) {
        if (rows.m_order <= 0)
            continue;
        auto input = std::make_unique<CFunctionInput>();
        input->InitFromRecord(rows, m_dataId, true);
        m_innerInputs->AddTail(std::move(input));
    }
}

void CFunctionInput::DestroyTree()
{
    m_innerInputs.reset();
    m_innerFunction.reset();
}

bool CFunctionInput::PassesFilter(unsigned mask, bool excludeDisabled) const
{
    if (excludeDisabled && IsDisabled())
        return false;
    unsigned kinds = 0;
    if (!IsCondition() && m_order >= 0 && IsBound())
        kinds |= kFilterOrdinary;
    if (IsCondition())
        kinds |= kFilterCondition;
    if (m_order < 0)
        kinds |= kFilterNegativeOrder;
    if (!IsBound())
        kinds |= kFilterUnbound;
    return (kinds & ~mask) == 0;
}

bool CFunctionInput::IsSourcePending(bool negativeOrderExempt) const
{
    if (negativeOrderExempt && m_order < 0 && !(m_processingFlags & (kInputChange | kInputPercentChange)))
        return false;
    return m_sourceProcessingType >= kFirstPendingProcessing;
}

bool CFunctionInput::ValidateSource(CUDBDatabase* database)
{
    if (m_sourceFieldId > 0) {
        // The portfolio object of the calling thread: the connection pool answers the same object
        // to nested acquisitions of one thread.
        if (!database)
            return false;
        const bool read = foundation::GuardedAll([&] {
            if (!ReadSourceRow(database, m_sourceFieldId, false, true))
                m_resolved = false;
        });
        if (!read)
            return false;
    }
    return m_resolved && m_sourcePending == 0 && m_errorBits == 0 && !IsSourcePending(false);
}

bool CFunctionInput::StoreToRecord(std::int32_t outputFieldId, std::int32_t replacementSourceId,
                                   CUDBFieldInputsSet& set, bool force) const
{
    if (!set.IsOpen())
        return force;
    const std::int32_t sourceId =
        replacementSourceId != 0 ? replacementSourceId : (m_sourceFieldId != 0 ? m_sourceFieldId : 0);
    std::int32_t processing = m_processingFlags;
    if (IsBound() && HasInnerFunction())
        processing = (processing & ~kInputDisabled) | kInputMarked;
    else if (!IsBound())
        processing &= ~kInputOptimize;
    set.AddNew();
    set.m_primaryOutputFieldID = outputFieldId;
    set.m_order = m_order;
    set.m_numericValue = m_numericValue;
    set.m_inputFieldID = sourceId;
    set.m_processing = processing;
    set.m_leadSize = m_lead;
    set.m_processingSize = m_processingSize;
    set.m_samples = m_samples;
    set.m_optimizationMinimum = m_optimizationMinimum;
    set.m_optimizationMaximum = m_optimizationMaximum;
    set.Update();
    return sourceId != 0 ? true : force;
}

void CFunctionInput::WriteOptimizedValue(CUDBFieldInputsSet& set) const
{
    if (!m_resolved || !set.IsOpen() || set.IsEOF() || set.m_order != m_order)
        return;
    set.Edit();
    if (IsBound()) {
        set.m_processingSize = m_processingSize;
        set.m_samples = m_samples;
    } else {
        set.m_numericValue = m_numericValue;
        set.m_inputFieldID = 0;
    }
    set.Update();
}

void CFunctionInput::PrepareInnerOutputs()
{
    if (!m_innerFunction || !m_innerInputs)
        return;
    CFunctionOutputPtrList outputs;
    m_innerFunction->Initialize(*m_innerInputs, outputs, true);
    if (m_innerFunction->HasDefinitionError())
        m_errorBits = 1;
}

bool CFunctionInput::HasOptimizableConstants() const
{
    if (!m_innerFunction || !m_innerInputs)
        return false;
    for (const auto& input : *m_innerInputs)
        if (input->IsConstant() && !foundation::IsMissing(input->m_numericValue))
            return true;
    return false;
}

COptimizableFunction* CFunctionInput::InnerOptimizable() const
{
    if (!m_innerFunction || !m_innerInputs)
        return nullptr;
    return dynamic_cast<COptimizableFunction*>(m_innerFunction.get());
}

int CFunctionInput::CollectInnerInputs(CUDBDatabase* database)
{
    if (!m_innerFunction || !m_innerInputs)
        return 0;
    COptimizableFunction* inner = InnerOptimizable();
    if (!inner)
        return 2;
    // The inner function is driven by the dates of the input's series.
    CFunctionOutputPtrList outputs;
    outputs.AddTail(std::make_unique<CFunctionOutput>(m_dataId));
    return inner->CollectInputVectors(database, *m_innerInputs, outputs, false);
}

bool CFunctionInput::FillInnerInputs(std::vector<CNumericVector*>& samples, int column, int count)
{
    COptimizableFunction* inner = InnerOptimizable();
    return inner && inner->PerformInnerForSamples(samples, column, count);
}

std::int32_t CFunctionInput::StoreInnerOptimizedValues()
{
    COptimizableFunction* inner = InnerOptimizable();
    return inner ? inner->StoreOptimizedInputs(m_dataId, *m_innerInputs) : 0;
}

void CFunctionInput::AddInnerGenes(engine::GeneticSearch& search)
{
    if (COptimizableFunction* inner = InnerOptimizable())
        inner->AddGenes(search);
}

bool CFunctionInput::ApplyInnerGenes(std::span<const float> genes, int& position)
{
    COptimizableFunction* inner = InnerOptimizable();
    return inner && inner->ApplyGenes(genes, position);
}

void CFunctionInput::WriteInnerConstants()
{
    if (COptimizableFunction* inner = InnerOptimizable())
        inner->WriteConstantsToInputs(*m_innerInputs);
}

double CFunctionInput::GetCurrentValue() const
{
    if (!IsBound())
        return m_numericValue;
    if (!m_series)
        return kMissingValue;
    return m_series->GetValueAt(m_columnIndex);
}

// ---------------------------------------------------------------------------------------------
// CFunctionInputPtrList

CFunctionInputPtrList::CFunctionInputPtrList() = default;
CFunctionInputPtrList::~CFunctionInputPtrList() = default;

CFunctionInput* CFunctionInputPtrList::AddHead(std::unique_ptr<CFunctionInput> input)
{
    m_inputs.insert(m_inputs.begin(), std::move(input));
    return m_inputs.front().get();
}

CFunctionInput* CFunctionInputPtrList::AddTail(std::unique_ptr<CFunctionInput> input)
{
    m_inputs.push_back(std::move(input));
    return m_inputs.back().get();
}

int CFunctionInputPtrList::OpenInputSeries(CUDBDatabase* database, CUDBSeriesSetPtrList& seriesList,
                                           unsigned filterMask, bool excludeDisabled, foundation::TaskHandle task)
{
    if (!database)
        return kSeriesNoDatabase;
    for (const auto& input : m_inputs) {
        if (!input->IsBound() || input->HasInnerFunction() || !input->PassesFilter(filterMask, excludeDisabled))
            continue;
        CUDBSeriesSet* set = seriesList.FindOrAddSeries(database, input->m_dataId, input->m_groupId, input->m_lead);
        if (!set)
            return kSeriesNotCreated;
        const int lock = set->AcquireReadLock(task);
        if (lock == 1)
            return kSeriesLockRefused;
        if (lock == 2)
            return kSeriesInputLockUnavailable;
        if (lock != 0)
            continue;
        if (set->IsRecentlyUpdated() && input->ValidateSource(database))
            return kSeriesInputBeingWritten;
        input->SetSeriesLink(set);
        input->m_columnIndex = set->SelectColumn(input->m_name);
    }
    return kSeriesOpened;
}

bool CFunctionInputPtrList::ReadInputValues(CNumericVector& values, unsigned filterMask, bool excludeDisabled,
                                            CUDBSeriesSet* reference) const
{
    bool differentDate = false;
    const int count = values.Size();
    int j = 0;
    for (const auto& input : m_inputs) {
        if (!input->PassesFilter(filterMask, excludeDisabled))
            continue;
        if (j < count)
            values[j] = input->GetCurrentValue();
        ++j;
        CUDBSeriesSet* series = input->GetSeriesLink();
        if (reference && series && input->IsBound() && !differentDate &&
            series->GetValueRowDate().Value() != reference->GetValueRowDate().Value())
            differentDate = true;
    }
    return differentDate;
}

void CFunctionInputPtrList::ClearSeriesLinks()
{
    for (const auto& input : m_inputs)
        input->SetSeriesLink(nullptr);
}

void CFunctionInputPtrList::PrepareInnerFunctions()
{
    for (const auto& input : m_inputs)
        if (input->HasInnerFunction())
            input->PrepareInnerOutputs();
}

int CFunctionInputPtrList::GetTotalColumns(bool skipDisabled) const
{
    int total = 0;
    for (const auto& input : m_inputs)
        if (input->m_order >= 0 && !(skipDisabled && input->IsDisabled()))
            total += input->m_samples;
    return total;
}

int CFunctionInputPtrList::GetNetworkInputCount(bool skipDisabled) const
{
    int total = 0;
    for (const auto& input : m_inputs)
        if (input->m_order >= 0 && !input->IsCondition() && !(skipDisabled && input->IsDisabled()))
            total += input->m_samples;
    return total;
}

int CFunctionInputPtrList::GetMaxLookback(bool skipDisabled) const
{
    int lookback = 0;
    for (const auto& input : m_inputs) {
        if (skipDisabled && input->IsDisabled())
            continue;
        int bars = input->m_processingSize + input->m_samples - 1;
        if (input->m_lead < 0)
            bars -= input->m_lead;
        lookback = std::max(lookback, bars);
    }
    return lookback;
}

short CFunctionInputPtrList::GetMaxLead(bool skipDisabled) const
{
    short lead = 0;
    for (const auto& input : m_inputs)
        if (!(skipDisabled && input->IsDisabled()))
            lead = std::max(lead, input->m_lead);
    return lead;
}

std::int32_t CFunctionInputPtrList::FindPendingSource(bool negativeOrderExempt) const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && !input->IsDisabled() && input->IsSourcePending(negativeOrderExempt))
            return input->m_sourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindUpdatingSource() const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && !input->IsDisabled() && input->m_sourcePending != 0)
            return input->m_sourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindErroneousSource(bool includeDisabled) const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && input->m_errorBits != 0 && (includeDisabled || !input->IsDisabled()))
            return input->m_sourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindWaitingInput() const
{
    for (const auto& input : m_inputs)
        if (input->m_dataState == 4)
            return input->m_sourceFieldId;
    return 0;
}

int CFunctionInputPtrList::CheckExternalData(CUDBDatabase* database, std::int32_t dataId)
{
    if (!database || dataId < 1)
        return 0;
    bool waiting = false;
    foundation::GuardedAll([&] {
        const SeriesEnd own = readSeriesEnd(database, dataId);
        const foundation::Period period(own.periodFlags);
        const bool intraday = period.IsIntraday();
        const double barMinutes = intraday ? static_cast<double>(period.Count()) : 0.0;
        const double oneBar = barMinutes / foundation::kMinutesPerDay + kSecond;
        SeriesEnd input;
        std::int32_t inputId = 0;
        for (const auto& entry : m_inputs) {
            CFunctionInput& in = *entry;
            if (in.m_dataId == 0 || in.m_dataId == dataId)
                continue;
            if (in.m_dataId != inputId) {
                inputId = in.m_dataId;
                input = readSeriesEnd(database, inputId);
            }
            bool waitTest = false;
            const double ownEnd = own.end.Value(), inputEnd = input.end.Value();
            if (own.periodFlags == input.periodFlags && ownEnd <= inputEnd) {
                in.m_dataState = 1;
                waitTest = intraday && ownEnd != inputEnd && inputEnd - ownEnd <= oneBar;
            } else if (own.periodFlags == input.periodFlags && own.exchangeId == input.exchangeId) {
                in.m_dataState = 3;
                waitTest = intraday && ownEnd - inputEnd <= oneBar;
            } else {
                CExchangeInfo exchange;
                exchange.Reset();
                foundation::DateTime from = input.end, until = own.end;
                if (own.periodFlags != input.periodFlags) {
                    from = database->GetBarEndTime(from, input.periodFlags);
                    until = database->GetBarEndTime(until, own.periodFlags);
                }
                foundation::DateTime next = foundation::DateTime(0.0);
                if (database->GetExchange(input.exchangeId, exchange))
                    next = exchange.GetNextPeriodDate(from, input.periodFlags);
                if (!next.IsValid() || next.Value() == 0.0 || next.Value() > until.Value()) {
                    in.m_dataState = 2;
                } else {
                    in.m_dataState = 3;
                    waitTest = intraday && until.Value() - next.Value() <= oneBar;
                }
            }
            if (!waitTest || !foundation::App().IsSeriesStreaming(inputId))
                continue;
            // The input's bar is due: wait a quarter of our own bar, at most 5 minutes.
            const double allowedMinutes = std::min(barMinutes / 4.0, 5.0);
            const foundation::DateTime now = foundation::DateTime::Now();
            const bool pausing = m_pauseStart.IsValid() && m_pauseStart.Value() != 0.0;
            if (pausing && (now.Value() - m_pauseStart.Value()) * foundation::kMinutesPerDay > allowedMinutes) {
                if (foundation::App().IsDiagnosticMode()) {
                    const int seconds = static_cast<int>(std::lround(allowedMinutes * 60.0));
                    char pause[32];
                    std::snprintf(pause, sizeof pause, "%d:%02d", seconds / 60, seconds % 60);
                    const char* format = "%m/%d/%Y %#I:%M:%S%p";
                    foundation::App().AddSeriesMessage(dataId,
                                                       std::string("BWMode: External data pause of ") + pause +
                                                           " elapsed (" + m_pauseStart.Format(format) + " to " +
                                                           now.Format(format) + ").",
                                                       foundation::kMessageDiagnostic);
                }
                continue;
            }
            if (!pausing)
                m_pauseStart = now;
            in.m_dataState = 4;
            waiting = true;
        }
    });
    if (waiting)
        return 1;
    m_pauseStart = foundation::DateTime(0.0);
    return 0;
}

bool CFunctionInputPtrList::AreAllInputsAvailable() const
{
    return std::all_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) {
        return input->IsDisabled() || (input->IsResolved() && !input->IsSourcePending(false));
    });
}

bool CFunctionInputPtrList::AreAllResolved() const
{
    return std::all_of(m_inputs.begin(), m_inputs.end(),
                       [](const auto& input) { return input->IsDisabled() || input->IsResolved(); });
}

bool CFunctionInputPtrList::HasSampledInputs() const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) {
        return (input->m_processingFlags & (kInputSampled20 | kInputSampled40)) != 0;
    });
}

int CFunctionInputPtrList::InitInnerFunctions(CUDBDatabase* database)
{
    if (!database)
        return 5;
    for (const auto& input : m_inputs)
        if (input->HasInnerFunction())
            if (const int code = input->CollectInnerInputs(database); code != 0)
                return code;
    return 0;
}

bool CFunctionInputPtrList::HasInnerFunctions() const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) { return input->HasInnerFunction(); });
}

bool CFunctionInputPtrList::FindDataState3() const
{
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) { return input->m_dataState == 3; });
}
