#include "database/portfolio/series/UDBSeriesSetPtrList.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/Period.h"

#include <algorithm>

using foundation::DateTime;

namespace {

bool isSetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

bool isEmptyDate(const DateTime& date)
{
    return date.GetStatus() == DateTime::Status::Null || (date.IsValid() && date.Value() == 0.0);
}

} // namespace

CUDBSeriesSet* CUDBSeriesSetPtrList::FindOrAddSeries(CUDBDatabase* database, long dataId, long groupId, short lag)
{
    if (lag & 0x8000)
        lag = 0;
    for (const auto& set : m_sets) {
        const bool same =
            dataId != 0 ? set->GetDataId() == dataId : set->GetDataId() == 0 && set->GetGroupId() == groupId;
        if (same && set->GetLag() == lag)
            return set.get();
    }
    if (!database)
        return nullptr;
    m_sets.push_back(std::make_unique<CUDBSeriesSet>(database, dataId, groupId, lag));
    return m_sets.back().get();
}

int CUDBSeriesSetPtrList::OpenAllRange(unsigned options, const DateTime& start, const DateTime& end,
                                       foundation::TaskHandle owner)
{
    if (!isSetDate(start) || (!isEmptyDate(end) && end < start))
        return CUDBSeriesSet::kFailed;
    const short maxLag = GetMaxLag();
    int result = CUDBSeriesSet::kOpened;
    const CUDBSeriesSet* first = nullptr;
    for (const auto& set : m_sets) {
        DateTime from = start, to = end;
        if (first && foundation::Period(set->GetPeriodFlags()).IsIntraday() &&
            set->GetExchange().m_exchangeId != first->GetExchange().m_exchangeId) {
            const CExchangeInfo& driving = first->GetExchange();
            if (!isEmptyDate(from))
                from = set->GetExchange().ConvertFromExchangeTime(from, &driving);
            if (!isEmptyDate(to))
                to = set->GetExchange().ConvertFromExchangeTime(to, &driving);
        }
        if (set->m_stepping || set->GetLag() != 0)
            set->SetLagCountdown(static_cast<short>(maxLag - set->GetLag()));
        result = set->OpenRange(first ? options | CUDBSeriesSet::kCacheOption : options, from, to, owner,
                                first ? first->GetPeriodFlags() : 0);
        if (result != CUDBSeriesSet::kOpened)
            break;
        if (!first)
            first = set.get();
    }
    if (result != CUDBSeriesSet::kOpened) {
        for (const auto& set : m_sets) {
            foundation::Guarded([&] {
                if (set->IsOpen() || set->IsCached())
                    set->Close();
            });
        }
    }
    return result;
}

void CUDBSeriesSetPtrList::StepAll()
{
    DateTime target = DateTime::Null();
    const CExchangeInfo* driving = nullptr;
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        CUDBSeriesSet& set = *m_sets[i];
        if (set.m_stepping) {
            set.StepBar();
            driving = &set.GetExchange();
            if (set.IsEOF() || i + 1 == m_sets.size())
                continue;
            const DateTime date = set.m_explicitSelection ? set.GetValueRowDate() : set.GetCurrentDate();
            target = set.NormalizeDate(date, set.GetPeriodFlags());
        } else if (set.GetLag() != 0) {
            set.StepBar();
        } else if (target.GetStatus() != DateTime::Status::Null && !(target.IsValid() && target.Value() == 0.0)) {
            set.AdvanceToDate(target, driving);
        }
    }
}

bool CUDBSeriesSetPtrList::IsAtEnd()
{
    if (m_sets.empty())
        return false;
    if (m_sets.front()->IsEOF())
        return true;
    for (std::size_t i = 0; i < m_sets.size(); ++i) {
        CUDBSeriesSet& set = *m_sets[i];
        if (set.IsPastEnd())
            return true;
        if (i > 0 && set.GetLag() != 0 && set.IsEOF())
            return true;
    }
    return false;
}

bool CUDBSeriesSetPtrList::HasDifferentSeries() const
{
    if (m_sets.size() < 2)
        return false;
    const CUDBSeriesSet& first = *m_sets.front();
    return std::any_of(m_sets.begin(), m_sets.end(), [&](const auto& set) {
        return set->GetDataId() != first.GetDataId() || set->GetGroupId() != first.GetGroupId();
    });
}

bool CUDBSeriesSetPtrList::HasPendingLag() const
{
    return std::any_of(m_sets.begin(), m_sets.end(), [](const auto& set) { return set->GetLagCountdown() > 0; });
}

short CUDBSeriesSetPtrList::GetMaxLag() const
{
    short lag = 0;
    for (const auto& set : m_sets)
        lag = std::max(lag, set->GetLag());
    return lag;
}

void CUDBSeriesSetPtrList::SelectAllColumns()
{
    for (const auto& set : m_sets)
        set->SelectColumn("*");
}

std::size_t CUDBSeriesSetPtrList::RemoveUnused(const std::function<bool(const CUDBSeriesSet*)>& inUse)
{
    if (m_sets.size() < 2)
        return 0;
    const auto unused = std::remove_if(m_sets.begin() + 1, m_sets.end(),
                                       [&](const std::unique_ptr<CUDBSeriesSet>& set) { return !inUse(set.get()); });
    const auto removed = static_cast<std::size_t>(m_sets.end() - unused);
    m_sets.erase(unused, m_sets.end());
    return removed;
}

void CUDBSeriesSetPtrList::CloseAll()
{
    for (const auto& set : m_sets)
        set->Close();
}
