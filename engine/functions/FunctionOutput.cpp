#include "engine/functions/FunctionOutput.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBSeriesSetPtrList.h"
#include "engine/functions/Function.h"
#include "engine/functions/FunctionInput.h"
#include "foundation/Guarded.h"

// ---------------------------------------------------------------------------------------------
// CFunctionOutput

CFunctionOutput::CFunctionOutput(const CUDBFieldsSet& row)
    : m_nOrder(row.m_nOutputFieldOrder), m_strName(row.m_strName), m_lFieldId(row.m_lFieldID), m_lDataId(row.m_lDataID),
      m_lGroupId(row.m_lGroupID), m_dtProcessingStart(row.m_dtProcessingStart),
      m_dtProcessingEnd(row.m_dtProcessingEnd), m_nIndexOffset(row.m_nIndexOffset),
      m_nPending(row.m_nPendingUpdateType != kPendingNone ? 1 : 0),
      m_nAlertMark(row.m_nOriginFlags & kOriginPartialPending), m_nSignal(row.m_nType == kFieldTypeSignal ? 1 : 0)
{
    // The fields table keeps an unset date as 0.
    for (foundation::DateTime* date : {&m_dtProcessingStart, &m_dtProcessingEnd})
        if (date->IsValid() && date->Value() == 0.0)
            *date = foundation::DateTime::Null();
}

CFunctionOutput::CFunctionOutput(std::int32_t dataId)
{
    Reset();
    m_lDataId = dataId;
    m_strName = "Date";
}

void CFunctionOutput::Reset()
{
    m_nOrder = 1;
    m_strName = "<error>";
    m_nColumnIndex = 0;
    m_lFieldId = 0;
    m_lDataId = 0;
    m_lGroupId = 0;
    m_dtProcessingStart = foundation::DateTime::Null();
    m_dtProcessingEnd = foundation::DateTime::Null();
    m_lDesiredFieldId = 0;
    m_strDesiredName.clear();
    m_nLag = 0;
    m_nIndexOffset = 0;
    m_nPending = 0;
    m_nAlertMark = 0;
    m_nSignal = 0;
    m_pSeries = nullptr;
}

void CFunctionOutput::BindDesiredInput(const CFunctionInput& input)
{
    m_nOrder = static_cast<short>(-input.m_nOrder);
    m_lDesiredFieldId = input.m_lSourceFieldId;
    m_strDesiredName = input.m_strName;
    m_nLag = input.m_nProcessingSize;
}

bool CFunctionOutput::Validate(CUDBDatabase* database)
{
    if (m_lFieldId <= 0)
        return true;
    // The portfolio object of the calling thread: the connection pool answers the same object to
    // nested acquisitions of one thread.
    if (!database)
        return false;
    const bool read = foundation::GuardedAllOr(false, [&] {
        CUDBFieldsSet row(database);
        row.SetFilterId(CUDBFieldsTable::kFieldID, m_lFieldId);
        row.Open();
        if (row.IsEOF() || row.m_nPendingUpdateType == kPendingDelete)
            return false;
        m_strName = row.m_strName;
        m_nPending = row.m_nPendingUpdateType != kPendingNone ? 1 : 0;
        return true;
    });
    return read && m_nPending == 0;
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

int CFunctionOutputPtrList::OpenOutputSeries(CUDBDatabase* database, CUDBSeriesSetPtrList& seriesList,
                                             bool byDesiredName, foundation::TaskHandle task)
{
    if (m_outputs.empty())
        return kSeriesNotCreated;
    const CFunctionOutput& primary = *m_outputs.front();
    CUDBSeriesSet* driving = seriesList.FindOrAddSeries(database, primary.m_lDataId, primary.m_lGroupId, 0);
    if (!driving)
        return kSeriesNotCreated;
    driving->m_bStepping = true;
    for (const auto& output : m_outputs) {
        CUDBSeriesSet* set =
            seriesList.FindOrAddSeries(database, output->m_lDataId, output->m_lGroupId, output->m_nLag);
        if (!set)
            return kSeriesNotCreated;
        const int lock = set->AcquireReadLock(task);
        if (lock == 1)
            return kSeriesLockRefused;
        if (lock == 2)
            return kSeriesOutputLockUnavailable;
        if (lock != 0)
            continue;
        if (set->IsRecentlyUpdated() && output->Validate(database))
            return kSeriesOutputBeingWritten;
        output->SetSeriesLink(set);
        output->m_nColumnIndex = set->SelectColumn(byDesiredName ? output->m_strDesiredName : output->m_strName);
    }
    return kSeriesOpened;
}

void CFunctionOutputPtrList::ClearSeriesLinks()
{
    for (const auto& output : m_outputs)
        output->SetSeriesLink(nullptr);
}

std::int32_t CFunctionOutputPtrList::FindPendingOutput() const
{
    for (const auto& output : m_outputs)
        if (output->m_nPending != 0)
            return output->m_lFieldId;
    return 0;
}
