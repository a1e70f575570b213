#pragma once

#include "automation/AutoResult.h"
#include "automation/server/AutomationObjectMap.h"

#include <memory>

namespace automation {

// The common base of every automation object: the class it is and the id it is bound to, from
// which the D-Bus adaptors make its object path. Clients share an object by sharing its pointer;
// the last holder frees it.
class CAutoVQObject {
public:
    virtual ~CAutoVQObject() = default;
    virtual AutoClassId ClassId() const = 0;
    // The row id (or other key) the object stands for; 0 while unbound.
    virtual long BoundId() const = 0;
};

using AutoObjectPtr = std::shared_ptr<CAutoVQObject>;

} // namespace automation
