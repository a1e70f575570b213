// The change notices of the portfolio's operations: raised at once, or collected inside a writing
// scope and raised after its commit.

#include "database/portfolio/UDBDatabase.h"

#include "foundation/AppServices.h"

#include <utility>

namespace {

bool SameSubject(const foundation::SeriesNotice& a, const foundation::SeriesNotice& b)
{
    return a.dataId == b.dataId && a.groupId == b.groupId && a.first == b.first && a.last == b.last &&
           a.sender == b.sender;
}

} // namespace

// The one place the portfolio's notices reach the application.
void CUDBDatabase::Raise(const PendingNotice& notice)
{
    auto& app = foundation::App();
    switch (notice.kind) {
    case PendingNotice::kSeries:
        app.NotifySeriesChanged(notice.series);
        break;
    case PendingNotice::kField:
        app.NotifyFieldChanged(notice.fieldNotice);
        break;
    case PendingNotice::kSignal: {
        const SignalNotice& signal = notice.signalNotice;
        app.NotifySignalFieldChanged(signal.slot, signal.dataId, signal.fieldId);
        break;
    }
    }
}

void CUDBDatabase::Collect(PendingNotice notice)
{
    if (CollectingNotices())
        m_pendingNotices.push_back(std::move(notice));
    else
        Raise(notice);
}

void CUDBDatabase::Announce(const foundation::SeriesNotice& notice)
{
    if (CollectingNotices()) {
        // Only among the notices of the innermost scope: one given back must not take bits with it.
        for (std::size_t i = m_noticeMarks.back(); i < m_pendingNotices.size(); ++i) {
            PendingNotice& pending = m_pendingNotices[i];
            if (pending.kind == PendingNotice::kSeries && SameSubject(pending.series, notice)) {
                pending.series.flags |= notice.flags;
                return;
            }
        }
    }
    Collect({.kind = PendingNotice::kSeries, .series = notice});
}

void CUDBDatabase::AnnounceField(const FieldNotice& notice)
{
    Collect({.kind = PendingNotice::kField, .fieldNotice = notice});
}

void CUDBDatabase::AnnounceSignal(const SignalNotice& notice)
{
    Collect({.kind = PendingNotice::kSignal, .signalNotice = notice});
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
    for (const PendingNotice& pending : committed)
        Raise(pending);
}
