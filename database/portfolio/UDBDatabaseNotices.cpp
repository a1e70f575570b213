// The change notices of the portfolio's operations: raised at once, or collected inside a writing
// scope and raised after its commit.

#include "database/portfolio/UDBDatabase.h"

#include "foundation/AppServices.h"

#include <utility>

namespace {

// The one place the portfolio's notices reach the application.
void Raise(const foundation::SeriesNotice& notice)
{
    foundation::App().NotifySeriesChanged(notice.dataId, notice.groupId, notice.flags, notice.first, notice.last,
                                          notice.sender);
}

bool SameSubject(const foundation::SeriesNotice& a, const foundation::SeriesNotice& b)
{
    return a.dataId == b.dataId && a.groupId == b.groupId && a.first == b.first && a.last == b.last &&
           a.sender == b.sender;
}

} // namespace

void CUDBDatabase::Announce(const foundation::SeriesNotice& notice)
{
    if (!CollectingNotices()) {
        Raise(notice);
        return;
    }
    // Only among the notices of the innermost scope: one given back must not take bits with it.
    for (std::size_t i = m_noticeMarks.back(); i < m_pendingNotices.size(); ++i) {
        PendingNotice& pending = m_pendingNotices[i];
        if (!pending.field && SameSubject(pending.series, notice)) {
            pending.series.flags |= notice.flags;
            return;
        }
    }
    PendingNotice pending;
    pending.series = notice;
    m_pendingNotices.push_back(std::move(pending));
}

void CUDBDatabase::AnnounceField(const FieldNotice& notice)
{
    if (!CollectingNotices()) {
        RaiseField(notice);
        return;
    }
    PendingNotice pending;
    pending.field = true;
    pending.fieldNotice = notice;
    m_pendingNotices.push_back(std::move(pending));
}

void CUDBDatabase::RaiseField(const FieldNotice& notice)
{
    foundation::App().NotifyFieldChanged(notice.fieldId, notice.changeKind, notice.first, notice.last, notice.sender);
}

void CUDBDatabase::OnWriteScopeOpened()
{
    m_noticeMarks.push_back(m_pendingNotices.size());
}

void CUDBDatabase::OnWriteScopeClosed(bool kept)
{
    if (m_noticeMarks.empty())
        return;
    const std::size_t mark = m_noticeMarks.back();
    m_noticeMarks.pop_back();
    if (!kept)
        m_pendingNotices.resize(mark);
    if (CollectingNotices())
        return;
    // Taken out first: a receiver may write through this object again and announce at once.
    std::vector<PendingNotice> committed = std::exchange(m_pendingNotices, {});
    for (const PendingNotice& pending : committed) {
        if (pending.field)
            RaiseField(pending.fieldNotice);
        else
            Raise(pending.series);
    }
}
