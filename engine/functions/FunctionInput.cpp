#include "engine/functions/FunctionInput.h"

#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesSetPtrList.h"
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
        row.end = data.m_dtEndDate;
        row.periodFlags = data.m_lPeriodFlags;
        row.exchangeId = data.m_lExchangeId;
    }
    return row;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// CFunctionInput

CFunctionInput::CFunctionInput() = default;

CFunctionInput::CFunctionInput(CUDBDatabase* database, std::int32_t fieldId, short lead, short order,
                               std::int32_t dataId)
    : m_nOrder(order), m_lSourceFieldId(fieldId), m_lStoredSourceFieldId(fieldId), m_dNumericValue(0.0), m_nLead(lead)
{
    Resolve(database, dataId, true, false);
}

CFunctionInput::~CFunctionInput() = default;

void CFunctionInput::InitFromRecord(const CUDBFieldInputsSet& row, std::int32_t dataId, bool constantsAllowed)
{
    DestroyTree();
    m_nOrder = row.m_nOrder;
    m_lSourceFieldId = row.m_lInputFieldID;
    m_lStoredSourceFieldId = row.m_lInputFieldID;
    m_dNumericValue = row.m_dNumericValue;
    m_dOptimizationMinimum = row.m_dOptimizationMinimum;
    m_dOptimizationMaximum = row.m_dOptimizationMaximum;
    m_nLead = row.m_nLeadSize;
    m_nProcessingFlags = row.m_lProcessing;
    m_nProcessingSize = row.m_nProcessingSize;
    m_nSamples = row.m_nSamples;
    m_lDataId = 0;
    m_lGroupId = 0;
    m_strName.clear();
    m_nResolveByName = 0;
    m_nColumnIndex = 0;
    m_nSourceProcessingType = 0;
    m_bResolved = false;
    m_nSourcePending = 0;
    m_nErrorBits = 0;
    m_nDataState = 0;
    m_pSeries = nullptr;
    Resolve(CFunction::DatabaseOf(row), dataId, false, constantsAllowed);
}

void CFunctionInput::MarkUnresolved()
{
    m_bResolved = false;
    m_dNumericValue = kMissingValue;
    m_lSourceFieldId = 0;
}

bool CFunctionInput::ReadSourceRow(CUDBDatabase* database, std::int32_t fieldId, bool full, bool withName,
                                   std::uint32_t* originFlags)
{
    CUDBFieldsSet row(database);
    row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
    row.Open();
    if (row.IsEOF() || row.m_nPendingUpdateType == kPendingDelete)
        return false;
    if (full || withName)
        m_strName = row.m_strName;
    if (full) {
        m_lDataId = row.m_lDataID;
        m_lGroupId = row.m_lGroupID;
        m_nResolveByName = row.m_nOriginFlags & kOriginPlaceholder;
    }
    m_nSourceProcessingType = row.m_nProcessingType;
    m_nSourcePending = row.m_nPendingUpdateType != kPendingNone ? 1 : 0;
    m_nErrorBits = row.m_nOriginFlags & kOriginNotProcessed;
    if (originFlags)
        *originFlags = row.m_nOriginFlags;
    return true;
}

void CFunctionInput::Resolve(CUDBDatabase* database, std::int32_t dataId, bool priceFallback, bool constantsAllowed)
{
    m_lStoredSourceFieldId = m_lSourceFieldId;
    m_lDataId = 0;
    m_lGroupId = 0;
    m_nSourceProcessingType = 0;
    m_nResolveByName = 0;
    m_bResolved = false;
    DestroyTree();

    if (m_lSourceFieldId < 0) {
        m_dNumericValue = kMissingValue;
        m_nResolveByName = 1;
        m_bResolved = true;
    } else if (m_lSourceFieldId == 0) {
        m_bResolved = constantsAllowed;
        return;
    } else {
        const bool read = foundation::GuardedAll([&] {
            std::uint32_t origin = 0;
            if (database && ReadSourceRow(database, m_lSourceFieldId, true, true, &origin)) {
                m_bResolved = true;
                if (origin & kOriginFixed)
                    BuildInnerFunction(database, m_lSourceFieldId, origin);
            }
        });
        if (!read)
            m_bResolved = false;
        if (!m_bResolved) {
            MarkUnresolved();
            return;
        }
    }

    if (!m_nResolveByName)
        return;
    if (!database || dataId <= 0) {
        MarkUnresolved();
        return;
    }
    const bool pseudo = m_lSourceFieldId < 0;
    m_lDataId = dataId;
    m_lGroupId = 0;
    const bool resolved = foundation::GuardedAllOr(false, [&] {
        std::int32_t found = pseudo
                                 ? static_cast<std::int32_t>(database->ResolveBuiltInFieldId(dataId, m_lSourceFieldId))
                                 : static_cast<std::int32_t>(database->FindSeriesFieldId(dataId, m_strName, true));
        if (found == 0 && priceFallback && (m_strName == "High" || m_strName == "Low" || m_strName == "Open")) {
            found = static_cast<std::int32_t>(database->FindSeriesFieldId(dataId, "Close", true));
            if (found != 0)
                m_strName = "Close";
        }
        if (found != 0 && ReadSourceRow(database, found, false, pseudo)) {
            m_lSourceFieldId = found;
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
            m_pInnerFunction = engine::CreateCalculationFunction(row, sourceFieldId);
    }
    if (!m_pInnerFunction) {
        m_bResolved = false;
        return;
    }
    m_pInnerInputs = std::make_unique<CFunctionInputPtrList>();
    CUDBFieldInputsSet rows(database);
    rows.SetFilterId(CUDBFieldInputsTable::kPrimaryOutputFieldID, sourceFieldId);
    rows.SetSortOrder(CUDBFieldInputsTable::kOrder);
    rows.Open();
    for (; !rows.IsEOF(); rows.MoveNext()) {
        if (rows.m_nOrder <= 0)
            continue;
        auto input = std::make_unique<CFunctionInput>();
        input->InitFromRecord(rows, m_lDataId, true);
        m_pInnerInputs->AddTail(std::move(input));
    }
}

void CFunctionInput::DestroyTree()
{
    m_pInnerInputs.reset();
    m_pInnerFunction.reset();
}

bool CFunctionInput::PassesFilter(unsigned mask, bool excludeDisabled) const
{
    if (excludeDisabled && IsDisabled())
        return false;
    unsigned kinds = 0;
    if (!IsCondition() && m_nOrder >= 0 && IsBound())
        kinds |= kFilterOrdinary;
    if (IsCondition())
        kinds |= kFilterCondition;
    if (m_nOrder < 0)
        kinds |= kFilterNegativeOrder;
    if (!IsBound())
        kinds |= kFilterUnbound;
    return (kinds & ~mask) == 0;
}

bool CFunctionInput::IsSourcePending(bool negativeOrderExempt) const
{
    if (negativeOrderExempt && m_nOrder < 0 && !(m_nProcessingFlags & (kInputChange | kInputPercentChange)))
        return false;
    return m_nSourceProcessingType >= kFirstPendingProcessing;
}

bool CFunctionInput::ValidateSource(CUDBDatabase* database)
{
    if (m_lSourceFieldId > 0) {
        // The portfolio object of the calling thread: the connection pool answers the same object
        // to nested acquisitions of one thread.
        if (!database)
            return false;
        const bool read = foundation::GuardedAll([&] {
            if (!ReadSourceRow(database, m_lSourceFieldId, false, true))
                m_bResolved = false;
        });
        if (!read)
            return false;
    }
    return m_bResolved && m_nSourcePending == 0 && m_nErrorBits == 0 && !IsSourcePending(false);
}

bool CFunctionInput::StoreToRecord(std::int32_t outputFieldId, std::int32_t replacementSourceId,
                                   CUDBFieldInputsSet& set, bool force) const
{
    if (!set.IsOpen())
        return force;
    const std::int32_t sourceId =
        replacementSourceId != 0 ? replacementSourceId : (m_lSourceFieldId != 0 ? m_lSourceFieldId : 0);
    std::int32_t processing = m_nProcessingFlags;
    if (IsBound() && HasInnerFunction())
        processing = (processing & ~kInputDisabled) | kInputMarked;
    else if (!IsBound())
        processing &= ~kInputOptimize;
    set.AddNew();
    set.m_lPrimaryOutputFieldID = outputFieldId;
    set.m_nOrder = m_nOrder;
    set.m_dNumericValue = m_dNumericValue;
    set.m_lInputFieldID = sourceId;
    set.m_lProcessing = processing;
    set.m_nLeadSize = m_nLead;
    set.m_nProcessingSize = m_nProcessingSize;
    set.m_nSamples = m_nSamples;
    set.m_dOptimizationMinimum = m_dOptimizationMinimum;
    set.m_dOptimizationMaximum = m_dOptimizationMaximum;
    set.Update();
    return sourceId != 0 ? true : force;
}

void CFunctionInput::WriteOptimizedValue(CUDBFieldInputsSet& set) const
{
    if (!m_bResolved || !set.IsOpen() || set.IsEOF() || set.m_nOrder != m_nOrder)
        return;
    set.Edit();
    if (IsBound()) {
        set.m_nProcessingSize = m_nProcessingSize;
        set.m_nSamples = m_nSamples;
    } else {
        set.m_dNumericValue = m_dNumericValue;
        set.m_lInputFieldID = 0;
    }
    set.Update();
}

void CFunctionInput::PrepareInnerOutputs()
{
    if (!m_pInnerFunction || !m_pInnerInputs)
        return;
    CFunctionOutputPtrList outputs;
    m_pInnerFunction->Initialize(*m_pInnerInputs, outputs, true);
    if (m_pInnerFunction->HasDefinitionError())
        m_nErrorBits = 1;
}

bool CFunctionInput::HasOptimizableConstants() const
{
    if (!m_pInnerFunction || !m_pInnerInputs)
        return false;
    for (const auto& input : *m_pInnerInputs)
        if (input->IsConstant() && !foundation::IsMissing(input->m_dNumericValue))
            return true;
    return false;
}

COptimizableFunction* CFunctionInput::InnerOptimizable() const
{
    if (!m_pInnerFunction || !m_pInnerInputs)
        return nullptr;
    return dynamic_cast<COptimizableFunction*>(m_pInnerFunction.get());
}

int CFunctionInput::CollectInnerInputs(CUDBDatabase* database)
{
    if (!m_pInnerFunction || !m_pInnerInputs)
        return 0;
    COptimizableFunction* inner = InnerOptimizable();
    if (!inner)
        return 2;
    // The inner function is driven by the dates of the input's series.
    CFunctionOutputPtrList outputs;
    outputs.AddTail(std::make_unique<CFunctionOutput>(m_lDataId));
    return inner->CollectInputVectors(database, *m_pInnerInputs, outputs, false);
}

bool CFunctionInput::FillInnerInputs(std::vector<CNumericVector*>& samples, int column, int count)
{
    COptimizableFunction* inner = InnerOptimizable();
    return inner && inner->PerformInnerForSamples(samples, column, count);
}

std::int32_t CFunctionInput::StoreInnerOptimizedValues()
{
    COptimizableFunction* inner = InnerOptimizable();
    return inner ? inner->StoreOptimizedInputs(m_lDataId, *m_pInnerInputs) : 0;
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
        inner->WriteConstantsToInputs(*m_pInnerInputs);
}

double CFunctionInput::GetCurrentValue() const
{
    if (!IsBound())
        return m_dNumericValue;
    if (!m_pSeries)
        return kMissingValue;
    return m_pSeries->GetValueAt(m_nColumnIndex);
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
        CUDBSeriesSet* set = seriesList.FindOrAddSeries(database, input->m_lDataId, input->m_lGroupId, input->m_nLead);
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
        input->m_nColumnIndex = set->SelectColumn(input->m_strName);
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
        if (input->m_nOrder >= 0 && !(skipDisabled && input->IsDisabled()))
            total += input->m_nSamples;
    return total;
}

int CFunctionInputPtrList::GetNetworkInputCount(bool skipDisabled) const
{
    int total = 0;
    for (const auto& input : m_inputs)
        if (input->m_nOrder >= 0 && !input->IsCondition() && !(skipDisabled && input->IsDisabled()))
            total += input->m_nSamples;
    return total;
}

int CFunctionInputPtrList::GetMaxLookback(bool skipDisabled) const
{
    int lookback = 0;
    for (const auto& input : m_inputs) {
        if (skipDisabled && input->IsDisabled())
            continue;
        int bars = input->m_nProcessingSize + input->m_nSamples - 1;
        if (input->m_nLead < 0)
            bars -= input->m_nLead;
        lookback = std::max(lookback, bars);
    }
    return lookback;
}

short CFunctionInputPtrList::GetMaxLead(bool skipDisabled) const
{
    short lead = 0;
    for (const auto& input : m_inputs)
        if (!(skipDisabled && input->IsDisabled()))
            lead = std::max(lead, input->m_nLead);
    return lead;
}

std::int32_t CFunctionInputPtrList::FindPendingSource(bool negativeOrderExempt) const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && !input->IsDisabled() && input->IsSourcePending(negativeOrderExempt))
            return input->m_lSourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindUpdatingSource() const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && !input->IsDisabled() && input->m_nSourcePending != 0)
            return input->m_lSourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindErroneousSource(bool includeDisabled) const
{
    for (const auto& input : m_inputs)
        if (input->IsBound() && input->m_nErrorBits != 0 && (includeDisabled || !input->IsDisabled()))
            return input->m_lSourceFieldId;
    return 0;
}

std::int32_t CFunctionInputPtrList::FindWaitingInput() const
{
    for (const auto& input : m_inputs)
        if (input->m_nDataState == 4)
            return input->m_lSourceFieldId;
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
            if (in.m_lDataId == 0 || in.m_lDataId == dataId)
                continue;
            if (in.m_lDataId != inputId) {
                inputId = in.m_lDataId;
                input = readSeriesEnd(database, inputId);
            }
            bool waitTest = false;
            const double ownEnd = own.end.Value(), inputEnd = input.end.Value();
            if (own.periodFlags == input.periodFlags && ownEnd <= inputEnd) {
                in.m_nDataState = 1;
                waitTest = intraday && ownEnd != inputEnd && inputEnd - ownEnd <= oneBar;
            } else if (own.periodFlags == input.periodFlags && own.exchangeId == input.exchangeId) {
                in.m_nDataState = 3;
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
                    in.m_nDataState = 2;
                } else {
                    in.m_nDataState = 3;
                    waitTest = intraday && until.Value() - next.Value() <= oneBar;
                }
            }
            if (!waitTest || !foundation::App().IsSeriesStreaming(inputId))
                continue;
            // The input's bar is due: wait a quarter of our own bar, at most 5 minutes.
            const double allowedMinutes = std::min(barMinutes / 4.0, 5.0);
            const foundation::DateTime now = foundation::DateTime::Now();
            const bool pausing = m_dtPauseStart.IsValid() && m_dtPauseStart.Value() != 0.0;
            if (pausing && (now.Value() - m_dtPauseStart.Value()) * foundation::kMinutesPerDay > allowedMinutes) {
                if (foundation::App().IsDiagnosticMode()) {
                    const int seconds = static_cast<int>(std::lround(allowedMinutes * 60.0));
                    char pause[32];
                    std::snprintf(pause, sizeof pause, "%d:%02d", seconds / 60, seconds % 60);
                    const char* format = "%m/%d/%Y %#I:%M:%S%p";
                    foundation::App().AddSeriesMessage(dataId,
                                                       std::string("BWMode: External data pause of ") + pause +
                                                           " elapsed (" + m_dtPauseStart.Format(format) + " to " +
                                                           now.Format(format) + ").",
                                                       foundation::kMessageDiagnostic);
                }
                continue;
            }
            if (!pausing)
                m_dtPauseStart = now;
            in.m_nDataState = 4;
            waiting = true;
        }
    });
    if (waiting)
        return 1;
    m_dtPauseStart = foundation::DateTime(0.0);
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
        return (input->m_nProcessingFlags & (kInputSampled20 | kInputSampled40)) != 0;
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
    return std::any_of(m_inputs.begin(), m_inputs.end(), [](const auto& input) { return input->m_nDataState == 3; });
}
