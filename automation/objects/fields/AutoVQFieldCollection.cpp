/*
 * Finds and names the fields of a collection, and builds such collections from field ids. Names
 * come from the portfolio database at each call, so both name methods hold the database while they
 * walk the items. ListedFieldIds picks the ids of a series or group, a form that
 * BuildFieldCollection takes to make one object per id.
 */
#include "automation/objects/fields/AutoVQFieldCollection.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace automation {

HRESULT CAutoVQFieldCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    database::PortfolioHold db(m_host.Databases(), "VQFC:F");
    if (!db)
        return E_HANDLE;
    // The answer when the loop ends without a match. The first match wins, and an empty slot met
    // before it ends the search with E_FAIL.
    HRESULT result = E_SUBSCRIPT_OUT_OF_RANGE;
    const bool read = foundation::Guarded([&] {
        for (const ItemPtr& candidate : Items()) {
            if (!candidate) {
                result = E_FAIL;
                return;
            }
            long id = 0;
            candidate->get_FieldID(id);
            if (foundation::EqualsIgnoringCase(db->GetQualifiedFieldName(id, true, false), name)) {
                item = candidate;
                result = S_OK;
                return;
            }
        }
    });
    return read ? result : E_FAIL;
}

HRESULT CAutoVQFieldCollection::get_Names(std::vector<std::string>& names) const
{
    names.clear();
    database::PortfolioHold db(m_host.Databases(), "VQFC:GN");
    if (!db)
        return E_FAIL;
    const bool read = foundation::Guarded([&] {
        for (const ItemPtr& candidate : Items()) {
            long id = 0;
            if (candidate)
                candidate->get_FieldID(id);
            // An empty slot is looked up as id 0 instead of being skipped, so names[i] still
            // belongs to item i.
            names.push_back(db->GetQualifiedFieldName(id, true, false));
        }
    });
    // A read that broke off midway hands out no partial list.
    if (!read)
        names.clear();
    return read ? S_OK : E_FAIL;
}

HRESULT BuildFieldCollection(AutomationHost& host, CUDBDatabase& database, const std::vector<long>& ids,
                             std::shared_ptr<CAutoVQFieldCollection>& out)
{
    // All or nothing: out is filled only after every id has its object, so one failing id leaves
    // it null.
    out.reset();
    auto collection = std::make_shared<CAutoVQFieldCollection>(host);
    if (collection->Initialize(static_cast<long>(ids.size())) != S_OK)
        return E_FAIL;
    for (const long id : ids) {
        auto field = MakeStoredFieldObject(host, database, id);
        if (!field || Failed(collection->Append(field)))
            return E_FAIL;
    }
    out = std::move(collection);
    return S_OK;
}

std::vector<long> ListedFieldIds(CUDBDatabase& database, long dataId, long groupId, bool rawOnly)
{
    // The kind bits are tested here rather than in SQL: the rows of one series are few.
    CUDBFieldsSet set(&database);
    // A nonzero dataId decides alone, and groupId is then ignored.
    if (dataId != 0)
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
    else
        set.SetFilterId(CUDBFieldsTable::kGroupID, groupId);
    set.Open(kDaoReadOnly);
    std::vector<long> ids;
    for (; !set.IsEOF(); set.MoveNext()) {
        // The group filter also returns fields of the group's series. With dataId 0 and groupId 7,
        // a row of group 7 whose m_dataID is 3 is left out.
        if (dataId == 0 && set.m_dataID != 0)
            continue;
        // Fixed outputs, markers and fields awaiting deletion are not listed, whatever rawOnly
        // says.
        if ((set.m_originFlags & kOriginFixed) || set.m_type == kFieldTypeMarker ||
            set.m_pendingUpdateType == kPendingDelete)
            continue;
        if (rawOnly && !(set.m_originFlags & kOriginRawData))
            continue;
        ids.push_back(set.m_fieldID);
    }
    return ids;
}

} // namespace automation
