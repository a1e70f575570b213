#include "automation/objects/solutions/QuantisetExport.h"

#include "automation/AutomationHost.h"
#include "automation/ClientFiles.h"
#include "automation/FunctionLease.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "definitions/QuantisetEdit.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <filesystem>
#include <system_error>

namespace automation {

namespace {

// The stored type of the function groups that hold quantisets.
constexpr short kQuantisetGroupType = 5;

} // namespace

HRESULT ExportFieldQuantiset(AutomationHost& host, long fieldId, const CFieldEdit& edit, const std::string& fileName,
                             const std::string& quantisetName)
{
    // The target is checked before anything is made: a bare name, no file of that name yet.
    std::string path;
    if (const HRESULT checked = ResolveClientFile(host, fileName, true, path); checked != S_OK)
        return checked;
    FunctionLease functions(host, "VQF:EVQF");
    if (!functions)
        return E_HANDLE;
    std::int32_t groupId = 0;
    const bool read = foundation::Guarded([&] {
        CMDBFunctionGroupsSet groups(functions.get());
        groups.SetFilterId("[Type]", kQuantisetGroupType);
        groups.Open(kDaoReadOnly);
        if (!groups.IsEOF())
            groupId = groups.m_functionGroupId;
    });
    if (!read || groupId == 0)
        return E_HANDLE;
    database::PortfolioHold portfolio(host.Databases(), "VQF:EVQF");
    if (!portfolio)
        return E_HANDLE;
    std::string name = quantisetName;
    if (name.empty())
        foundation::Guarded(
            [&] { name = portfolio->GetSeriesTicker(edit.m_dataID) + " - " + edit.GetFirstOutputName(); });

    std::int32_t id = 0;
    HRESULT result = E_FAIL;
    foundation::Guarded([&] {
        CQuantisetEdit quantiset(0, groupId, functions.get(), host.Pool());
        if (quantiset.GetNameInSelection() != name)
            quantiset.SetNameInSelection(name);
        if (const int made = quantiset.SetSourceField(static_cast<std::int32_t>(fieldId), 1);
            made != CQuantisetEdit::kSourceFieldSet) {
            // The field is the call's object; what refuses it is said in the text.
            result = RefuseArgument("field", made == CQuantisetEdit::kSourceFieldPending
                                                 ? "a field it needs is not processed yet; try again once it is"
                                                 : "the field and the fields it needs cannot be made a quantiset");
            return;
        }
        quantiset.Save();
        id = quantiset.GetID();
    });
    if (id == 0)
        return result;
    CAutoVQFunction written(host);
    written.put_ID(id);
    result = written.Export(fileName) == S_OK ? S_OK : E_FAIL;
    // The definition was only the vehicle of the export: nothing of it stays behind.
    foundation::Guarded([&] { functions->DeleteFunctionDef(id); });
    std::error_code error;
    std::filesystem::remove(CQuantisetEdit::GetSolutionFilePath(id), error);
    return result;
}

} // namespace automation
