#include "views/panes/portfolio/PortfolioNotices.h"
#include "database/portfolio/PortfolioRows.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"

#include <algorithm>
#include <cstdlib>

namespace views {

namespace {

// Group changes after which the whole tree is built again.
constexpr unsigned kStructureChanges =
    kChangeCreated | kChangeRemoved | kChangeMembership | kChangeGroupAdded | kChangeDisplayColumns;
// Series changes after which the series' cached values are dropped; on the top group they mark the
// root row changed.
constexpr unsigned kValueChanges = kChangeValues | kChangeRowsDeleted;
// Field changes after which the field's values are read again.
constexpr int kFieldValueChanges = database::kChangeFieldAdded | database::kChangeFieldRenamed;
// Field changes after which the field's columns are laid out again; a new format rebuilds them all.
constexpr int kFieldColumnChanges = database::kChangeFieldDeleted | database::kChangeFieldRenamed |
                                    database::kChangeFieldValues | database::kChangeFieldFormat;

} // namespace

CPortfolioNotices::Lock::Lock() : m_held(foundation::App().AcquireGlobalLock(kGlobalLock)) {}

CPortfolioNotices::Lock::~Lock()
{
    if (m_held)
        foundation::App().ReleaseGlobalLock(kGlobalLock);
}

IdSet* CPortfolioNotices::SignalList(long kind)
{
    const long slot = std::labs(kind) - 10;
    return slot >= 0 && slot < 3 ? &m_signalSeries[slot] : nullptr;
}

void CPortfolioNotices::DeleteSeriesEntries(long dataId)
{
    std::erase_if(m_values, [dataId](const auto& entry) { return entry.second.dataId == dataId; });
}

bool CPortfolioNotices::HasWork()
{
    if (m_rebuildNeeded || m_rootChanged)
        return true;
    Lock lock;
    if (!lock)
        return true;
    return !m_pendingSeries.empty() || !m_changedFields.empty() || !m_restructuredFields.empty();
}

void CPortfolioNotices::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    const long dataId = static_cast<long>(notice.dataId);
    const long groupId = static_cast<long>(notice.groupId);
    const unsigned flags = notice.flags;
    const long long sender = notice.sender;
    if (dataId == 0) {
        if (groupId == 0)
            return;
        if ((flags & kStructureChanges) || ((flags & kChangeRenamed) && (sender == 0 || sender != m_ownSender)))
            m_rebuildNeeded = true;
        if ((flags & kValueChanges) && groupId == database::GroupRow::kTopGroupId)
            m_rootChanged = true;
        return;
    }
    // Asked before the lock: the answer may take locks of its own.
    const bool streaming = (flags & (kValueChanges | kChangeStreaming)) ? IsSeriesStreaming(dataId) : false;
    Lock lock;
    if (!lock) {
        // The change must not be lost: the next loading step rebuilds the whole tree.
        m_rebuildNeeded = true;
        return;
    }
    if (flags & kValueChanges) {
        DeleteSeriesEntries(dataId);
        if (streaming)
            AddUniqueId(m_streamingSeries, dataId);
    }
    if ((flags & kChangeStreaming) && !streaming) {
        m_streamingSeries.erase(dataId);
        std::erase_if(m_ticks, [dataId](const CDisplayTickData& tick) { return tick.dataId == dataId; });
    }
    if ((flags & (kChangeRenamed | kValueChanges | kChangeStreaming)) && !m_rebuildNeeded)
        AddUniqueId(m_pendingSeries, dataId);
}

void CPortfolioNotices::OnFieldChangeNotice(long fieldId, int flags)
{
    if (fieldId == 0)
        return;
    if (!(flags & (kFieldValueChanges | kFieldColumnChanges)))
        return;
    Lock lock;
    if (!lock) {
        m_rebuildNeeded = true;
        return;
    }
    if (flags & kFieldValueChanges)
        AddUniqueId(m_changedFields, fieldId);
    if (flags & kFieldColumnChanges) {
        AddUniqueId(m_restructuredFields, fieldId);
        if (flags & database::kChangeFieldFormat)
            m_structuralRebuild = true;
    }
}

void CPortfolioNotices::OnSignalFieldChanged(long kind, long dataId)
{
    if (m_rebuildNeeded || kind == 0 || dataId == 0)
        return;
    Lock lock;
    if (!lock) {
        m_rebuildNeeded = true;
        return;
    }
    const IdSet* list = SignalList(kind);
    if (list && ContainsId(*list, dataId))
        AddUniqueId(m_pendingSeries, dataId);
}

void CPortfolioNotices::OnStreamingState(int code, const std::vector<long>& intradaySeries)
{
    if (code != kStateStreamingStarted && code != kStateStreamingStopped)
        return;
    Lock lock;
    if (!lock) {
        m_rebuildNeeded = true;
        return;
    }
    m_streamingSeries.clear();
    if (code == kStateStreamingStarted)
        return;
    m_ticks.clear();
    if (!m_rebuildNeeded)
        for (long id : intradaySeries)
            AddUniqueId(m_pendingSeries, id);
}

} // namespace views
