/*
 * Describes the columns a function writes and binds them to open series sets for the length of a
 * run. An output starts from a fields row or as a bare "Date" column; a prediction is also paired
 * with its desired input, and that pairing must come before OpenOutputSeries is called with
 * byDesiredName, which selects columns by the stored desired name. The links are plain pointers to
 * sets the outputs do not own.
 */
#include "engine/functions/FunctionOutput.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/series/UDBSeriesSetPtrList.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "foundation/Guarded.h"

// ---------------------------------------------------------------------------------------------
// CFunctionOutput

CFunctionOutput::CFunctionOutput(const CUDBFieldsSet& row)
    : m_order(row.m_outputFieldOrder), m_name(row.m_name), m_fieldId(row.m_fieldID), m_dataId(row.m_dataID),
      m_groupId(row.m_groupID), m_processingStart(row.m_processingStart), m_processingEnd(row.m_processingEnd),
      m_indexOffset(row.m_indexOffset), m_pending(row.m_pendingUpdateType != kPendingNone ? 1 : 0),
      m_alertMark(row.m_originFlags & kOriginPartialPending), m_signal(row.m_type == kFieldTypeSignal ? 1 : 0)
{
    // The fields table keeps an unset date as 0.
    for (foundation::DateTime* date : {&m_processingStart, &m_processingEnd})
        if (date->IsValid() && date->Value() == 0.0)
            *date = foundation::DateTime::Null();
}

CFunctionOutput::CFunctionOutput(std::int32_t dataId)
{
    // Reset leaves the field id at 0, so Validate accepts this output without reading a row.
    Reset();
    m_dataId = dataId;
    m_name = "Date";
}

void CFunctionOutput::Reset()
{
    m_order = 1;
    m_name = "<error>";
    m_columnIndex = 0;
    m_fieldId = 0;
    m_dataId = 0;
    m_groupId = 0;
    m_processingStart = foundation::DateTime::Null();
    m_processingEnd = foundation::DateTime::Null();
    m_desiredFieldId = 0;
    m_desiredName.clear();
    m_lag = 0;
    m_indexOffset = 0;
    m_pending = 0;
    m_alertMark = 0;
    m_signal = 0;
    // Only the pointer is dropped here; the set it referred to is not touched.
    m_series = nullptr;
}

void CFunctionOutput::BindDesiredInput(const CFunctionInput& input)
{
    // Desired inputs carry negative orders: an input of order -2 gives output order 2. Negating a
    // short yields an int, hence the cast.
    m_order = static_cast<short>(-input.m_order);
    m_desiredFieldId = input.m_sourceFieldId;
    m_desiredName = input.m_name;
    m_lag = input.m_processingSize;
}

bool CFunctionOutput::Validate(CUDBDatabase* database)
{
    // Without a field id there is no row to check, so the output counts as valid even when the
    // database is null.
    if (m_fieldId <= 0)
        return true;
    // The portfolio object of the calling thread: the connection pool answers the same object to
    // nested acquisitions of one thread.
    if (!database)
        return false;
    const bool read = foundation::GuardedAllOr(false, [&] {
        CUDBFieldsSet row(database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_fieldId);
        row.Open();
        // Leaving here keeps the earlier name and pending mark, as neither has been assigned yet.
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete)
            return false;
        m_name = row.m_name;
        m_pending = row.m_pendingUpdateType != kPendingNone ? 1 : 0;
        return true;
    });
    // A row with a pending update still refreshes the name and the mark, but the result is false.
    return read && m_pending == 0;
}

// ---------------------------------------------------------------------------------------------
// CFunctionOutputPtrList

CFunctionOutputPtrList::CFunctionOutputPtrList() = default;
CFunctionOutputPtrList::~CFunctionOutputPtrList() = default;

CFunctionOutput* CFunctionOutputPtrList::AddTail(std::unique_ptr<CFunctionOutput> output)
{
    m_outputs.push_back(std::move(output));
    return m_outputs.back().get();
}

// An early return leaves the outputs handled before it linked; ClearSeriesLinks resets them all.
int CFunctionOutputPtrList::OpenOutputSeries(CUDBDatabase* database, CUDBSeriesSetPtrList& seriesList,
                                             bool byDesiredName, foundation::TaskHandle task)
{
    if (m_outputs.empty())
        return kSeriesNotCreated;
    const CFunctionOutput& primary = *m_outputs.front();
    CUDBSeriesSet* driving = seriesList.FindOrAddSeries(database, primary.m_dataId, primary.m_groupId, 0);
    if (!driving)
        return kSeriesNotCreated;
    driving->m_stepping = true;
    for (const auto& output : m_outputs) {
        CUDBSeriesSet* set = seriesList.FindOrAddSeries(database, output->m_dataId, output->m_groupId, output->m_lag);
        if (!set)
            return kSeriesNotCreated;
        const int lock = set->AcquireReadLock(task);
        if (lock == 1)
            return kSeriesLockRefused;
        if (lock == 2)
            return kSeriesOutputLockUnavailable;
        // Lock codes other than 0, 1 and 2 skip this output: it gets no link and keeps its column
        // index, yet the call can still end with kSeriesOpened.
        if (lock != 0)
            continue;
        // The row is re-read only for a recently updated set. If Validate returns false because of
        // a pending update, it has already refreshed m_name, which the column selection below may
        // use.
        if (set->IsRecentlyUpdated() && output->Validate(database))
            return kSeriesOutputBeingWritten;
        output->SetSeriesLink(set);
        output->m_columnIndex = set->SelectColumn(byDesiredName ? output->m_desiredName : output->m_name);
    }
    return kSeriesOpened;
}

void CFunctionOutputPtrList::ClearSeriesLinks()
{
    for (const auto& output : m_outputs)
        output->SetSeriesLink(nullptr);
}

// Works from the marks left by the constructor or the last Validate, without reading the database.
std::int32_t CFunctionOutputPtrList::FindPendingOutput() const
{
    for (const auto& output : m_outputs)
        if (output->m_pending != 0)
            return output->m_fieldId;
    return 0;
}
