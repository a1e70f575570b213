#pragma once

#include "automation/objects/AutoVQCollection.h"
#include "automation/objects/fields/AutoVQField.h"

#include <memory>
#include <string>
#include <vector>

class CUDBDatabase;

namespace automation {

class AutomationHost;

// Field objects of every kind, found by number or by the stored name of the field (any letter
// case). Names changed on an object and not yet saved are not seen by the lookup.
class CAutoVQFieldCollection : public CAutoVQCollection<CAutoVQField> {
public:
    explicit CAutoVQFieldCollection(AutomationHost& host)
        : CAutoVQCollection(AutoClassId::kFieldCollection, Lookup::Name), m_host(host)
    {
    }
    HRESULT FindByName(const std::string& name, ItemPtr& item) override;
    // The stored names of the items in order.
    HRESULT get_Names(std::vector<std::string>& names) const;

private:
    AutomationHost& m_host;
};

// A collection of the fields' objects, each of its own kind's class, in the ids' order; E_FAIL
// (and no collection) when an object cannot be made. Throws the database's exceptions.
HRESULT BuildFieldCollection(AutomationHost& host, CUDBDatabase& database, const std::vector<long>& ids,
                             std::shared_ptr<CAutoVQFieldCollection>& out);
// The ids of the fields a series (dataId) or group lists for clients: its own fields in table
// order, without fixed fields, fields without a value column and fields pending deletion; rawOnly
// keeps the raw-data fields only.
std::vector<long> ListedFieldIds(CUDBDatabase& database, long dataId, long groupId, bool rawOnly);

} // namespace automation
