/*
 * Gives automation clients the data entries of a solution that is being edited, one object per
 * entry. An object stores a share of the field edit and a position, no pointer to the entry, and
 * looks the entry up again on every call. Reads reset their out value first and then answer
 * E_OBJECT_REQUIRED when the lookup finds nothing. Writing a series changes the entry and has the
 * solution resolve its fields again. The collection must be initialized on an edit with a solution
 * before it can be refreshed, and a refresh matches objects to positions, not to entries.
 */
#include "automation/objects/AutoVQSolutionData.h"

#include "automation/AutomationHost.h"
#include "automation/objects/AutoVQDataSeries.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// Null stands both for a share without an edit and for an edit without a solution, so callers
// handle the two alike.
const CSolutionEdit* SolutionOf(const FieldEditShare& owner)
{
    const CFieldEdit* edit = owner.Get();
    return edit ? edit->GetSolutionEdit() : nullptr;
}

// A count of 0 can also mean that there is no solution, which is why the collection asks
// SolutionOf separately.
long EntryCount(const FieldEditShare& owner)
{
    const CSolutionEdit* solution = SolutionOf(owner);
    return solution ? static_cast<long>(solution->m_data.size()) : 0;
}

} // namespace

// The position is not compared with the entry count here, because the list can change later; Entry
// does that at each call. A refused call keeps the earlier binding.
HRESULT CAutoVQSolutionData::Attach(const FieldEditShare& owner, int position)
{
    if (!owner || position < 0)
        return E_FAIL;
    m_owner = owner;
    m_position = position;
    return S_OK;
}

// With three entries, positions 0 to 2 resolve and 3 gives null. If the first entry is removed,
// the object at position 0 shows the former second one. The pointer is borrowed from the
// solution's list and must not be kept beyond the call.
CSolutionDataEdit* CAutoVQSolutionData::Entry() const
{
    const CSolutionEdit* solution = SolutionOf(m_owner);
    if (!solution || m_position < 0 || m_position >= static_cast<int>(solution->m_data.size()))
        return nullptr;
    return solution->m_data[static_cast<std::size_t>(m_position)].get();
}

HRESULT CAutoVQSolutionData::get_Name(std::string& name) const
{
    name.clear();
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    name = entry->m_name;
    return S_OK;
}

HRESULT CAutoVQSolutionData::get_PeriodType(long& type) const
{
    // This value is what the caller is left with when the entry or the database is not there.
    type = 1;
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    database::PortfolioHold db(m_host.Databases(), "VQSD:GPT");
    if (!db)
        return E_HANDLE;
    type = db->GetPeriodType(entry->m_number);
    return S_OK;
}

HRESULT CAutoVQSolutionData::get_PeriodMinutes(short& minutes) const
{
    minutes = 0;
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    database::PortfolioHold db(m_host.Databases(), "VQSD:GPT");
    if (!db)
        return E_HANDLE;
    minutes = static_cast<short>(db->GetPeriodMinutes(entry->m_number));
    return S_OK;
}

HRESULT CAutoVQSolutionData::get_DataSeries(std::shared_ptr<CAutoVQDataSeries>& series) const
{
    series.reset();
    const CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    if (m_host.IsExiting())
        return E_FAIL;
    // An entry without a series is a normal state: the answer is S_OK with a null pointer.
    if (entry->m_dataId == 0)
        return S_OK;
    // Built in a local first, so a refused id leaves the caller's pointer null.
    auto object = std::make_shared<CAutoVQDataSeries>(m_host);
    if (Failed(object->SetID(entry->m_dataId)))
        return E_FAIL;
    series = std::move(object);
    return S_OK;
}

HRESULT CAutoVQSolutionData::put_DataSeries(const CAutoVQObject* series)
{
    CSolutionDataEdit* entry = Entry();
    if (!entry)
        return E_OBJECT_REQUIRED;
    if (!series)
        return E_INVALIDARG;
    // An automation object of another class gives null here and ends in E_FAIL, while a missing
    // object or an unbound series is an invalid argument.
    const auto* given = dynamic_cast<const CAutoVQDataSeries*>(series);
    long id = 0;
    if (!given || Failed(given->GetID(id)))
        return E_FAIL;
    if (id == 0)
        return E_INVALIDARG;
    std::string ticker;
    bool exists = false;
    {
        database::PortfolioHold db(m_host.Databases(), "VQSD:SDS");
        if (db)
            foundation::Guarded([&] {
                // A client's id binds the entry only when it names a stored series.
                exists = db->SeriesExists(id);
                ticker = db->GetSeriesTicker(id);
            });
        // A lookup that throws leaves exists false, so the id is refused then too and the entry
        // stays unchanged.
        if (db && !exists)
            return E_INVALIDARG;
    }
    entry->m_dataId = id;
    entry->m_dataName = ticker;
    // The entry found above proves that the share has an edit and the edit a solution, so neither
    // needs a null check.
    CFieldEdit& owner = *m_owner.Get();
    CSolutionEdit& solution = *owner.GetSolutionEdit();
    // A failure while resolving does not undo the assignment: the entry keeps the new series and
    // the answer stays S_OK.
    foundation::Guarded([&] {
        solution.ResolveFieldInputs(owner, nullptr);
        solution.ResolveFields(owner, 0, false);
    });
    return S_OK;
}

HRESULT CAutoVQSolutionDataCollection::Initialize(const FieldEditShare& owner)
{
    m_owner = owner;
    m_filled = false;
    Initialize(0L);
    // An edit without a solution is no error, but m_filled stays false and a later Refresh answers
    // E_FAIL.
    if (!SolutionOf(owner))
        return S_OK;
    const long count = EntryCount(owner);
    if (Initialize(count) != S_OK)
        return E_FAIL;
    m_filled = true;
    HRESULT result = S_OK;
    // A failed item does not stop the loop; the rest are still added and the failure shows in the
    // final answer. Refresh stops at its first failure instead.
    for (long i = 0; i < count; ++i) {
        auto item = std::make_shared<CAutoVQSolutionData>(m_host);
        if (Failed(item->Attach(m_owner, static_cast<int>(i))) || Failed(Append(item)))
            result = E_FAIL;
    }
    return result;
}

HRESULT CAutoVQSolutionDataCollection::Refresh()
{
    if (!m_filled)
        return E_FAIL;
    if (!SolutionOf(m_owner))
        return E_OBJECT_REQUIRED;
    const long wanted = EntryCount(m_owner);
    // Copied before Initialize sets the collection up anew, so that objects clients already hold
    // can be put back.
    const std::vector<ItemPtr> kept = Items();
    Initialize(wanted);
    for (long i = 0; i < wanted; ++i) {
        // With two kept and three wanted, positions 0 and 1 reuse their objects and position 2
        // gets a new one. With one wanted, the second object is left out, and a client still
        // holding it gets E_OBJECT_REQUIRED.
        ItemPtr item = i < static_cast<long>(kept.size()) ? kept[static_cast<std::size_t>(i)] : nullptr;
        if (!item)
            item = std::make_shared<CAutoVQSolutionData>(m_host);
        if (Failed(item->Attach(m_owner, static_cast<int>(i))) || Failed(Append(item)))
            return E_FAIL;
    }
    return S_OK;
}

} // namespace automation
