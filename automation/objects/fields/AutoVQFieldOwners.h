#pragma once

#include "automation/AutoResult.h"

#include <memory>

namespace automation {

class AutomationHost;
class CAutoVQField;
class CAutoVQFieldCollection;
class CAutoVQObject;

// What data series and groups do with field objects: their field collections, their new-field
// methods and a series' signal slots. A series is named by dataId, a group by groupId (the other 0).

// The listed fields (Part of the collection rules: no fixed fields, no marker columns, none pending
// deletion); rawOnly for a series keeps its raw-data fields.
HRESULT GetOwnerFields(AutomationHost& host, long dataId, long groupId, bool rawOnly,
                       std::shared_ptr<CAutoVQFieldCollection>& fields);
// A new field object of the kind's class on the series or group (the field exists only in the
// object until it is saved); E_NOTIMPL for an owner id of 0 or below.
HRESULT NewOwnerField(AutomationHost& host, long dataId, long groupId, long kindCode,
                      std::shared_ptr<CAutoVQField>& field);
// NewField: kinds 2 to 9 by their own class (1 only on a series), 10 to 12 a plain pseudo field;
// any other kind E_INVALIDARG.
HRESULT NewOwnerFieldByKind(AutomationHost& host, long dataId, long groupId, long kindCode,
                            std::shared_ptr<CAutoVQField>& field);
// A plain field object initialised with the kind (pseudo kinds 10 to 12); the failure of the
// binding is returned as it is.
HRESULT NewOwnerFieldOfKind(AutomationHost& host, long dataId, long groupId, long kindCode,
                            std::shared_ptr<CAutoVQField>& field);
// The field in signal slot 10, 11 or 12 of the series; null with S_OK when the slot is empty.
HRESULT GetSeriesSignalField(AutomationHost& host, long dataId, long slot, std::shared_ptr<CAutoVQField>& field);
// Puts a field into slot 10 or 11 (null clears it): it must be a signal and not an optimal signal.
HRESULT PutSeriesSignalField(AutomationHost& host, long dataId, long slot, const CAutoVQObject* field);

} // namespace automation
