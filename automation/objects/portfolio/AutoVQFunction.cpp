/*
 * Serves one stored definition of the function database, or finds one by name, under a
 * FunctionLease taken for each call that reads it. The object keeps only an id, so put_ID has to
 * come first, and nothing read is kept for the next call. ReadDefinition supplies the row wherever
 * the definition's type decides the answer, be it a name, a type number or the choice of file
 * writer.
 */
#include "automation/objects/portfolio/AutoVQFunction.h"

#include "automation/ClientFiles.h"
#include "automation/FunctionLease.h"
#include "database/functiondb/MDBDatabase.h"
#include "files/function/FunctionFileWriter.h"
#include "files/function/FunctionQueries.h"
#include "files/quantiset/SolutionFileWriter.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

using DefinitionRow = MDBFunctionDefSummary;

// The definition's row: S_OK, E_OBJECT_REQUIRED without one, E_FAIL after a reported failure.
HRESULT ReadDefinition(CMDBDatabase& db, long id, DefinitionRow& row)
{
    // Preset to failure because a read that fails inside Guarded never reaches the assignment
    // below.
    HRESULT result = E_FAIL;
    foundation::Guarded([&] { result = db.ReadFunctionDefSummary(id, row) ? S_OK : E_OBJECT_REQUIRED; });
    return result;
}

} // namespace

// The two numberings part after 1, so the mapping goes case by case: stored 4 becomes 2 and stored
// 5 becomes 3. Stored 0 and a number without a case, such as 2, both come out as kFunction.
long CAutoVQFunction::AutomationType(long storedType)
{
    switch (storedType) {
    case kStoredEntryExit:
        return kEntryExitSystem;
    case kStoredAlert:
        return kAlert;
    case kStoredQuantiset:
        return kQuantiset;
    default:
        return kFunction;
    }
}

HRESULT CAutoVQFunction::get_Name(std::string& name) const
{
    name.clear();
    FunctionLease db(m_host, "AVQF:GN");
    if (!db)
        return E_HANDLE;
    name = db->GetFunctionDefName(static_cast<std::int32_t>(m_definitionId));
    return name.empty() ? E_OBJECT_REQUIRED : S_OK;
}

HRESULT CAutoVQFunction::get_NameInFormula(std::string& name) const
{
    name.clear();
    FunctionLease db(m_host, "AVQF:GNIF");
    if (!db)
        return E_HANDLE;
    DefinitionRow row;
    const HRESULT result = ReadDefinition(*db.get(), m_definitionId, row);
    if (result != S_OK)
        return result;
    // Tests the stored number, not the mapped one: a row of type 2 is refused here although
    // get_Type reports it as kFunction.
    if (row.type != kStoredFunction)
        return E_NOTIMPL;
    name = row.nameInFormula;
    return S_OK;
}

HRESULT CAutoVQFunction::get_Type(long& type) const
{
    type = 0;
    FunctionLease db(m_host, "AVQF:GT");
    if (!db)
        return E_HANDLE;
    DefinitionRow row;
    const HRESULT result = ReadDefinition(*db.get(), m_definitionId, row);
    if (result == S_OK)
        type = AutomationType(row.type);
    return result;
}

HRESULT CAutoVQFunction::Export(const std::string& fileName) const
{
    if (m_definitionId <= 0)
        return E_NOTIMPL;
    if (fileName.empty())
        return RefuseArgument("fileName", "no file name is given");
    // The path is settled before the lease is taken, so a refused file name costs no database
    // access. The writers below receive this path, not the client's text.
    std::string path;
    if (const HRESULT checked = ResolveClientFile(m_host, fileName, true, path); checked != S_OK)
        return checked;
    FunctionLease db(m_host, "AVQF:E");
    if (!db)
        return E_HANDLE;
    DefinitionRow row;
    const HRESULT read = ReadDefinition(*db.get(), m_definitionId, row);
    if (read == E_OBJECT_REQUIRED)
        return read;
    // A definition whose row could not be read is written as a function.
    const bool quantiset = read == S_OK && row.type == kStoredQuantiset;
    const auto id = static_cast<std::int32_t>(m_definitionId);
    // A writer that fails inside the guard counts as false, just like one that returns false; both
    // end as E_FAIL.
    const bool written = foundation::GuardedOr(false, [&] {
        if (quantiset) {
            bool cancelled = false;
            std::string errorText;
            return files::SolutionFileWriter(*db.get()).ExportSolutionToFile(id, path, cancelled, errorText);
        }
        return files::FunctionFileWriter(*db.get()).ExportFunctionDefToFile(id, path, kExportFunctionFileVersion);
    });
    return written ? S_OK : E_FAIL;
}

HRESULT CAutoVQFunction::get_ID(long& id) const
{
    id = m_definitionId;
    return S_OK;
}

HRESULT CAutoVQFunction::put_ID(long id)
{
    m_definitionId = id;
    return id > 0 ? S_OK : E_FAIL;
}

HRESULT CAutoVQFunctionCollection::FindByName(const std::string& name, ItemPtr& item)
{
    item.reset();
    if (name.empty())
        return RefuseArgument("name", "is empty");
    FunctionLease db(m_host, "VQFC:F");
    if (!db)
        return E_HANDLE;
    // The second lookup, with its flag turned on, runs only when the first gives 0, so a match of
    // the first wins over a definition that only the second would find.
    std::int32_t id = files::FindFunctionDefByName(*db.get(), name, false);
    if (id == 0)
        id = files::FindFunctionDefByName(*db.get(), name, true);
    if (id == 0)
        return E_SUBSCRIPT_OUT_OF_RANGE;
    return FindItemById(id, item);
}

} // namespace automation
