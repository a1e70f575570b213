/*
 * Serves the accuracy figures of a prediction field from a cached record that is computed when
 * first read. Changing the field or a date marks the record stale, and the next read of a figure
 * recomputes it through EnsureComputed. A second flag marks a range for which there is nothing to
 * compute; reads then succeed with an empty value and the computation is skipped. A failed or
 * postponed computation leaves the record stale, so a later read tries again.
 */
#include "automation/objects/analysis/AutoVQPredictionAnalysis.h"

#include "automation/AutomationHost.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"

namespace automation {

namespace {

// The merge mode of the field's own first and last dates.
constexpr int kFieldDatesOnly = 0x12;

// Guards the array index in Figure, since the group comes straight from the client.
bool IsGroup(long group)
{
    return group >= 0 && group < CAutoVQPredictionAnalysis::kGroups;
}

} // namespace

HRESULT CAutoVQPredictionAnalysis::get_StartDate(double& date) const
{
    date = m_record.m_startDate.IsValid() ? m_record.m_startDate.Value() : 0.0;
    return S_OK;
}

HRESULT CAutoVQPredictionAnalysis::get_EndDate(double& date) const
{
    date = m_record.m_endDate.IsValid() ? m_record.m_endDate.Value() : 0.0;
    return S_OK;
}

HRESULT CAutoVQPredictionAnalysis::put_StartDate(double date)
{
    return PutDate(date, true, "VQPA:PRSD");
}

HRESULT CAutoVQPredictionAnalysis::put_EndDate(double date)
{
    return PutDate(date, false, "VQPA:PRED");
}

// The date is stored even when it lies outside the field's data; only the unavailable flag tells
// the difference. With data from 100 to 200, a start of 90 or 210 sets the flag, 150 clears it,
// and 0.0 as an open bound never sets it.
HRESULT CAutoVQPredictionAnalysis::PutDate(double date, bool start, const char* tag)
{
    if (m_fieldId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    // If the read fails these stay null, and the comparisons below are skipped for lack of a known
    // bound.
    foundation::DateTime first = foundation::DateTime::Null();
    foundation::DateTime last = foundation::DateTime::Null();
    std::int32_t period = 0;
    foundation::Guarded([&] { db->MergeFieldDateRange(CIDList{m_fieldId}, first, last, period, kFieldDatesOnly); });
    (start ? m_record.m_startDate : m_record.m_endDate) = foundation::DateTime(date);
    m_needsComputation = true;
    const bool beforeData = first.IsValid() && date < first.Value();
    const bool afterData = last.IsValid() && date > last.Value();
    m_unavailable = date != 0.0 && (beforeData || afterData);
    return S_OK;
}

HRESULT CAutoVQPredictionAnalysis::SetAnalysisRange(long rangeCode)
{
    if (m_fieldId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), "VQPA:SDTOR");
    if (!db)
        return E_HANDLE;
    foundation::DateTime start = foundation::DateTime::Null();
    foundation::DateTime end = foundation::DateTime::Null();
    std::string message;
    bool found = false;
    foundation::Guarded(
        [&] { found = db->CheckAnalysisRange(m_fieldId, static_cast<short>(rangeCode), start, end, message); });
    // An open bound is an empty date, which the computation fills from the field's data.
    m_record.m_startDate = foundation::DateTime(start.IsValid() ? start.Value() : 0.0);
    m_record.m_endDate = foundation::DateTime(end.IsValid() ? end.Value() : 0.0);
    // A range that is not found, or whose lookup throws, still answers S_OK; the client notices it
    // by the empty figures.
    m_unavailable = !found;
    m_needsComputation = true;
    return S_OK;
}

// Clears the dates before choosing the testing set, so nothing of the previous field's range
// remains. The id is stored even when it is refused.
HRESULT CAutoVQPredictionAnalysis::AttachField(long fieldId)
{
    m_fieldId = fieldId;
    m_needsComputation = true;
    m_unavailable = false;
    m_record.m_startDate = foundation::DateTime(0.0);
    m_record.m_endDate = foundation::DateTime(0.0);
    if (fieldId <= 0)
        return E_FAIL;
    // The answer is not passed on: without a database the dates stay empty and the attachment
    // still succeeds.
    SetAnalysisRange(kTesting);
    return S_OK;
}

// Unlike AttachField this keeps the dates already set and accepts any id.
HRESULT CAutoVQPredictionAnalysis::SetFieldID(long fieldId)
{
    m_fieldId = fieldId;
    m_needsComputation = true;
    m_unavailable = false;
    return S_OK;
}

HRESULT CAutoVQPredictionAnalysis::EnsureComputed()
{
    // S_OK here does not promise figures: callers must look at m_unavailable before they read the
    // record.
    if (m_unavailable || !m_needsComputation)
        return S_OK;
    if (m_host.IsExiting())
        return E_FAIL;
    database::PortfolioHold db(m_host.Databases(), "VQPA:PAC");
    if (!db)
        return E_HANDLE;
    bool pending = false;
    foundation::Guarded([&] { pending = db->IsFieldPendingProcessing(m_fieldId, true, false); });
    // The stale flag stays set, so the client can simply ask again once the field has been
    // processed.
    if (pending)
        return E_PENDING;
    // The computation works on a copy: a failed one leaves the figures of the last good one.
    CUDBFieldAnalysisData record = m_record;
    // Starts as a failure, so a computation that throws is not taken for the success value 0.
    int outcome = -1;
    foundation::Guarded([&] { outcome = db->ComputePredictionAnalysis(m_fieldId, record, 0, true); });
    if (outcome != 0)
        return E_FAIL;
    // The range stays as the client set it (an empty date stays empty).
    record.m_startDate = m_record.m_startDate;
    record.m_endDate = m_record.m_endDate;
    // Assigned in place, which Figure relies on: its callers pass references to arrays inside
    // m_record before this runs.
    m_record = record;
    m_needsComputation = false;
    return S_OK;
}

// The group is checked before anything is computed, so group 3 is refused at once with the value
// left at `empty`. The values parameter refers into m_record, so after EnsureComputed it shows the
// fresh figures; passing a copy would return stale ones.
template <typename Value, typename Out>
HRESULT CAutoVQPredictionAnalysis::Figure(long group, const std::array<Value, kGroups>& values, Out& value, Out empty)
{
    value = empty;
    if (!IsGroup(group))
        return RefuseArgument("group", std::to_string(group) + " is no group of figures (0 to 2)");
    const HRESULT computed = EnsureComputed();
    if (Failed(computed))
        return computed;
    if (!m_unavailable)
        value = static_cast<Out>(values[static_cast<std::size_t>(group)]);
    return S_OK;
}

// Supplies the missing value as the empty one; the fourth argument makes the call go to the
// template and not back to this overload.
HRESULT CAutoVQPredictionAnalysis::Figure(long group, const std::array<double, kGroups>& values, double& value)
{
    return Figure(group, values, value, foundation::kMissingValue);
}

HRESULT CAutoVQPredictionAnalysis::get_Samples(long group, long& count)
{
    // A count has 0 as its empty value, so 0 samples can also mean that the range is unavailable.
    return Figure(group, m_record.m_samples, count, 0L);
}

HRESULT CAutoVQPredictionAnalysis::get_Error(long group, double& value)
{
    return Figure(group, m_record.m_error, value);
}

HRESULT CAutoVQPredictionAnalysis::get_ChangeError(long group, double& value)
{
    return Figure(group, m_record.m_changeError, value);
}

HRESULT CAutoVQPredictionAnalysis::get_Correlation(long group, double& value)
{
    return Figure(group, m_record.m_correlation, value);
}

HRESULT CAutoVQPredictionAnalysis::get_ChangeCorrelation(long group, double& value)
{
    return Figure(group, m_record.m_changeCorrelation, value);
}

HRESULT CAutoVQPredictionAnalysis::get_CorrectDirection(long group, double& value)
{
    return Figure(group, m_record.m_correctDirection, value);
}

HRESULT CAutoVQPredictionAnalysis::GetConfusionCount(long rowClass, long columnClass, bool asFraction, double& value)
{
    value = foundation::kMissingValue;
    const HRESULT computed = EnsureComputed();
    if (Failed(computed))
        return computed;
    if (m_unavailable)
        return S_OK;
    // Read after EnsureComputed because this is calculated from the record as it stands at the
    // call.
    value = m_record.GetConfusionCount(static_cast<int>(rowClass), static_cast<int>(columnClass), asFraction);
    return S_OK;
}

// Takes the same path as the confusion count: an unavailable range gives S_OK with the missing
// value, a failed computation its own error.
HRESULT CAutoVQPredictionAnalysis::GetCorrectDirectionRatio(bool first, bool second, double& value)
{
    value = foundation::kMissingValue;
    const HRESULT computed = EnsureComputed();
    if (Failed(computed))
        return computed;
    if (!m_unavailable)
        value = m_record.GetCorrectDirectionRatio(first, second);
    return S_OK;
}

} // namespace automation
