/*
 * Lets automation clients read, rename, delete and extend one portfolio group, known here only by
 * its id. SetID has to bind the object first; with id 0 most calls have no row to work on. Methods
 * that read the portfolio directly hold it under their own tag and run the query in a guard, while
 * listing, deletion and value removal go through helpers shared with other row objects. Where a
 * call hands out another group, the id is fetched first and the hold has ended before the new
 * object is bound to it.
 */
#include "automation/objects/portfolio/AutoVQGroup.h"

#include "automation/AutomationHost.h"
#include "automation/objects/PortfolioOperation.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/NameRules.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

namespace automation {

HRESULT CAutoVQGroup::get_Name(std::string& name) const
{
    name.clear();
    if (m_groupId <= 0)
        return S_OK;
    database::PortfolioHold db(m_host.Databases(), "VQG:GN");
    if (!db)
        return E_HANDLE;
    name = db->GetSeriesOrGroupName(0, m_groupId, false, false);
    return name.empty() ? E_OBJECT_REQUIRED : S_OK;
}

namespace {

// The modes of the portfolio's merge of a group's stored dates.
constexpr int kEarliestFirst = 1;
constexpr int kEarliestLast = 16;
// One mode serves both latest dates, which differ only in the end of the pair that ReadDate picks;
// the earliest first and earliest last dates each need a mode of their own.
constexpr int kLatest = 2;

} // namespace

HRESULT CAutoVQGroup::put_Name(const std::string& name)
{
    if (const HRESULT checked = CheckRowName(m_groupId, name, kMaxGroupNameLength); Failed(checked))
        return checked;
    database::PortfolioHold db(m_host.Databases(), "VQG:PN");
    if (!db)
        return E_HANDLE;
    // The group editor's check: a valid name that no sibling carries.
    return foundation::GuardedOr(E_FAIL, [&] {
        // RenameGroup both judges and applies the name, so its verdict is translated here: a
        // missing row is the object's error, a bad or taken name the argument's. A verdict without
        // a case falls through to E_INVALIDARG, and a failure inside the guard gives E_FAIL.
        switch (db->RenameGroup(m_groupId, name)) {
        case database::GroupNameCheck::kAccepted:
            return S_OK;
        case database::GroupNameCheck::kGroupMissing:
            return E_OBJECT_REQUIRED;
        case database::GroupNameCheck::kInvalidName:
            return RefuseArgument("name", FirstParagraph(database::NameRefusal(database::NameKind::kGroup, name).text));
        case database::GroupNameCheck::kNameTaken:
            return RefuseArgument("name", "another group of the same parent has that name");
        }
        return E_INVALIDARG;
    });
}

HRESULT CAutoVQGroup::get_ParentGroup(std::shared_ptr<CAutoVQGroup>& parent) const
{
    parent.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    if (m_groupId <= 0)
        return E_NOTIMPL;
    long parentId = 0;
    {
        database::PortfolioHold db(m_host.Databases(), "VQG:GPG");
        if (!db)
            return E_HANDLE;
        // Three outcomes are kept apart because a parent id of 0 has a meaning of its own. Without
        // `read` and `found`, a failed query or a vanished row would leave parentId at 0 and pass
        // for a top-level group, answered with S_OK and a null parent.
        bool found = false;
        const bool read = foundation::Guarded([&] { found = db->ReadGroupParentId(m_groupId, parentId); });
        if (!read)
            return E_FAIL;
        if (!found)
            return E_OBJECT_REQUIRED;
    }
    if (parentId == 0)
        return S_OK;
    return MakeBoundRow(m_host, parentId, &CAutoVQGroup::SetID, parent);
}

HRESULT CAutoVQGroup::ReadDate(const char* tag, int mode, bool last, double& date) const
{
    date = 0.0;
    if (m_groupId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    // The merge fills both ends of the range and `last` chooses one: get_EarliestLastDate passes
    // mode 16 with true and gets `end`. The date is assigned only after the merge returns, so a
    // merge that fails leaves it at 0.0.
    foundation::Guarded([&] {
        foundation::DateTime first(0.0);
        foundation::DateTime end(0.0);
        std::int32_t period = 0;
        db->MergeGroupDateRange(m_groupId, first, end, period, mode);
        date = last ? end.Value() : first.Value();
    });
    return S_OK;
}

HRESULT CAutoVQGroup::get_EarliestFirstDate(double& date) const
{
    return ReadDate("VQG:GEFD", kEarliestFirst, false, date);
}

HRESULT CAutoVQGroup::get_EarliestLastDate(double& date) const
{
    return ReadDate("VQG:GELD", kEarliestLast, true, date);
}

HRESULT CAutoVQGroup::get_LatestFirstDate(double& date) const
{
    return ReadDate("VQG:GLFD", kLatest, false, date);
}

HRESULT CAutoVQGroup::get_LatestLastDate(double& date) const
{
    return ReadDate("VQG:GLLD", kLatest, true, date);
}

// The lambda only fills the id list; the SetID pointer passed along is what binds an item to its
// id. get_Groups has the same shape with child groups in place of series.
HRESULT CAutoVQGroup::get_DataSeries(std::shared_ptr<CAutoVQDataSeriesCollection>& series) const
{
    return BuildListedCollection(
        m_host, "VQG:GDS", m_groupId,
        [&](CUDBDatabase& db, CIDList& ids) { db.GetGroupSeriesIds(m_groupId, ids, false); }, &CAutoVQDataSeries::SetID,
        series);
}

HRESULT CAutoVQGroup::get_Groups(std::shared_ptr<CAutoVQGroupCollection>& groups) const
{
    return BuildListedCollection(
        m_host, "VQG:FGC", m_groupId,
        [&](CUDBDatabase& db, CIDList& ids) { db.GetChildGroupIds(m_groupId, ids, false); }, &CAutoVQGroup::SetID,
        groups);
}

HRESULT CAutoVQGroup::Delete()
{
    // The portfolio's root holds everything: the portfolio pane never deletes it either.
    if (m_groupId == CUDBGroupsSet::kTopGroupId)
        return E_NOTIMPL;
    return DeleteBoundRow(m_host, "VQG:DEL", RowKind::kGroup, m_groupId,
                          [&](CUDBDatabase& db) { return db.DeleteGroup(m_groupId, 0, true); });
}

HRESULT CAutoVQGroup::RemoveDateRange(double start, double end)
{
    return RemoveValuesInRange(m_host, "VQG:RDR", RowKind::kGroup, m_groupId, start, end);
}

// AddGroup answers with just an id, so the name rule is tested beforehand; otherwise a bad name
// and a failed insert would both reach the client as E_FAIL. The result is reset first, which
// leaves it null on each early return.
HRESULT CAutoVQGroup::CreateSubgroup(const std::string& name, std::shared_ptr<CAutoVQGroup>& group)
{
    group.reset();
    if (m_host.IsExiting())
        return E_FAIL;
    if (const HRESULT checked = CheckRowName(m_groupId, name, kMaxGroupNameLength); Failed(checked))
        return checked;
    // The portfolio's name rule, as SetName meets it: a refused name is the client's mistake.
    if (database::CheckName(database::NameKind::kGroup, name) != database::NameCheck::kAccepted)
        return RefuseArgument("name", FirstParagraph(database::NameRefusal(database::NameKind::kGroup, name).text));
    long id = 0;
    {
        database::PortfolioHold db(m_host.Databases(), "VQG:CSG");
        if (!db)
            return E_HANDLE;
        // A failure inside the guard yields 0, which the test below treats like any other id that
        // cannot belong to a new row.
        id = foundation::GuardedOr(0L, [&] { return db->AddGroup(name, m_groupId); });
    }
    if (id <= 0)
        return E_FAIL;
    return MakeBoundRow(m_host, id, &CAutoVQGroup::SetID, group);
}

// Fetches the raw period flags that both period getters start from; the figure wanted is then
// worked out by the CUDBDatabase function each getter names.
HRESULT CAutoVQGroup::ReadPeriod(const char* tag, std::int32_t& period) const
{
    return RunOnBoundRow(m_host, tag, m_groupId, [&](CUDBDatabase& db) {
        return db.ReadGroupPeriodFlags(m_groupId, period) ? S_OK : E_OBJECT_REQUIRED;
    });
}

HRESULT CAutoVQGroup::get_PeriodType(long& type) const
{
    type = 1;
    return ReadPeriodFigure(*this, m_host, "VQG:GPT", &CUDBDatabase::GetPeriodType, type);
}

HRESULT CAutoVQGroup::get_PeriodWidth(short& minutes) const
{
    minutes = 0;
    return ReadPeriodFigure(*this, m_host, "VQG:GPW", &CUDBDatabase::GetPeriodMinutes, minutes);
}

HRESULT CAutoVQGroup::GetID(long& id) const
{
    id = m_groupId;
    return S_OK;
}

HRESULT CAutoVQGroup::SetID(long id)
{
    m_groupId = id;
    // Zero is accepted here, unlike for exchanges and functions, whose setters answer it with
    // E_FAIL. After SetID(0) the object is simply unbound: get_Name gives S_OK with an empty text,
    // get_ParentGroup gives E_NOTIMPL.
    return id < 0 ? E_FAIL : S_OK;
}

HRESULT CAutoVQGroupCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    // Collects every id the lookup returns, since groups under different parents can share a name.
    // The list stays empty when the lookup fails, and FindItemByIds then settles the result as it
    // does for an unknown name.
    std::vector<long> ids;
    {
        database::PortfolioHold db(m_host.Databases(), "VQGC:F");
        if (!db)
            return E_HANDLE;
        foundation::Guarded([&] { ids = db->FindGroupIdsByName(name); });
    }
    return FindItemByIds(ids, item);
}

} // namespace automation
