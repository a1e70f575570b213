/*
 * Gives data series and groups their field collections, makes new field objects for them, and
 * reads or writes a series' signal slots. NewOwnerFieldByKind checks the kind and passes it to one
 * of two makers, which share a guard and hand out their object once Initialize has succeeded. The
 * collection and slot functions do their database work inside foundation::Guarded, under a
 * PortfolioHold that lives until the function returns.
 */
#include "automation/objects/fields/AutoVQFieldOwners.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQField.h"
#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// The checks before a new field of a series (or, without one, of a group) is made: E_FAIL once the
// exit has begun, E_NOTIMPL without an owner, E_OBJECT_REQUIRED when it is gone.
HRESULT NewFieldGuard(AutomationHost& host, long dataId, long groupId)
{
    if (host.IsExiting())
        return E_FAIL;
    if (dataId <= 0 && groupId <= 0)
        return E_NOTIMPL;
    // A series id wins when both are positive: with dataId 5 and groupId 7, series 5 is looked up
    // and the group is not.
    const bool exists =
        dataId > 0 ? RowExists(host, RowKind::kSeries, dataId) : RowExists(host, RowKind::kGroup, groupId);
    return exists ? S_OK : E_OBJECT_REQUIRED;
}

} // namespace

HRESULT GetOwnerFields(AutomationHost& host, long dataId, long groupId, bool rawOnly,
                       std::shared_ptr<CAutoVQFieldCollection>& fields)
{
    fields.reset();
    if (host.IsExiting())
        return E_FAIL;
    if (dataId <= 0 && groupId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(host.Databases(), dataId > 0 ? "VQDS:GF" : "VQG:GF");
    if (!db)
        return E_HANDLE;
    // Failure is the starting value, so a guarded block that ends early leaves E_FAIL for the
    // client.
    HRESULT result = E_FAIL;
    foundation::Guarded([&] {
        const std::vector<long> ids = ListedFieldIds(*db.get(), dataId > 0 ? dataId : 0, groupId, rawOnly);
        result = BuildFieldCollection(host, *db.get(), ids, fields);
    });
    return result;
}

HRESULT NewOwnerField(AutomationHost& host, long dataId, long groupId, long kindCode,
                      std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    if (const HRESULT guard = NewFieldGuard(host, dataId, groupId); Failed(guard))
        return guard;
    // An Initialize failure of whatever sort becomes E_FAIL here, while NewOwnerFieldOfKind passes
    // the original code on. The field id 0 stands for a field not stored yet.
    auto object = MakeFieldObject(host, FieldClassForKind(kindCode));
    if (!object || Failed(object->Initialize(0, dataId, groupId, kindCode)))
        return E_FAIL;
    field = std::move(object);
    return S_OK;
}

HRESULT NewOwnerFieldByKind(AutomationHost& host, long dataId, long groupId, long kindCode,
                            std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    // The signal kinds must leave before the range test below, which would refuse them.
    if (kindCode >= CAutoVQField::kKindPrimarySignal && kindCode <= CAutoVQField::kKindServiceSignal)
        return NewOwnerFieldOfKind(host, dataId, groupId, kindCode, field);
    const bool raw = kindCode == CAutoVQField::kKindRawData;
    // Kind 1 on a group is refused, as is a kind of 0 or 13. With neither owner id positive, the
    // missing owner outranks the bad kind and the answer is E_NOTIMPL.
    if ((raw && dataId <= 0) ||
        (!raw && (kindCode < CAutoVQField::kKindCalculation || kindCode > CAutoVQField::kKindQuantiset)))
        return dataId <= 0 && groupId <= 0
                   ? E_NOTIMPL
                   : RefuseArgument("kind", raw ? "a group has no raw data fields"
                                                : std::to_string(kindCode) + " is no field kind (1 to 12)");
    return NewOwnerField(host, dataId, groupId, kindCode, field);
}

HRESULT NewOwnerFieldOfKind(AutomationHost& host, long dataId, long groupId, long kindCode,
                            std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    if (const HRESULT guard = NewFieldGuard(host, dataId, groupId); Failed(guard))
        return guard;
    auto object = MakeFieldObject(host, AutoClassId::kField);
    const HRESULT result = object->Initialize(0, dataId, groupId, kindCode);
    if (Failed(result))
        return result;
    field = std::move(object);
    return S_OK;
}

HRESULT GetSeriesSignalField(AutomationHost& host, long dataId, long slot, std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    if (host.IsExiting())
        return E_FAIL;
    if (dataId <= 0)
        return E_NOTIMPL;
    database::PortfolioHold db(host.Databases(), "VQDS:GFBSI");
    if (!db)
        return E_HANDLE;
    HRESULT result = S_OK;
    foundation::Guarded([&] {
        // Id 0 is an empty slot and leaves S_OK with a null field; a nonzero id that yields no
        // object turns the result into E_FAIL.
        const long fieldId = db->ResolveBuiltInFieldId(dataId, slot);
        if (fieldId == 0)
            return;
        field = MakeStoredFieldObject(host, *db.get(), fieldId);
        if (!field)
            result = E_FAIL;
    });
    return result;
}

HRESULT PutSeriesSignalField(AutomationHost& host, long dataId, long slot, const CAutoVQObject* field)
{
    if (dataId <= 0)
        return E_NOTIMPL;
    // Stays 0 for a null field, and writing 0 is what clears the slot.
    long fieldId = 0;
    if (field) {
        auto* object = const_cast<CAutoVQField*>(dynamic_cast<const CAutoVQField*>(field));
        if (!object)
            return E_FAIL;
        bool signal = false;
        long kind = 0;
        object->get_FieldID(fieldId);
        if (Failed(object->get_IsSignal(signal)) || Failed(object->get_Kind(kind)))
            return E_FAIL;
        // Signal and kind are judged before the portfolio lookup, so a field of the wrong sort is
        // refused for that reason first.
        if (fieldId > 0 && (!signal || kind == CAutoVQField::kKindOptimalSignal))
            return RefuseArgument("field", !signal ? "the field gives no signal"
                                                   : "an optimal signal field cannot be a series' signal");
        if (fieldId > 0 && !StoredFieldExists(host, fieldId))
            return RefuseArgument("field", "the field is not in the portfolio (deleted meanwhile)");
    }
    database::PortfolioHold db(host.Databases(), "VQDS:SSFI");
    if (!db)
        return E_HANDLE;
    // Guarded tells whether the block ran to its end, so a write that broke off reaches the client
    // as E_FAIL.
    const bool stored = foundation::Guarded([&] { db->SetSeriesSignalField(slot, dataId, fieldId); });
    return stored ? S_OK : E_FAIL;
}

} // namespace automation
