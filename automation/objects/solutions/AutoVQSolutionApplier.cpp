#include "automation/objects/solutions/AutoVQSolutionApplier.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQFieldCollection.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/solutions/AutoVQSolutionData.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

bool& OptionFlag(CSolutionEdit& solution, int option)
{
    switch (option) {
    case 0:
        return solution.m_noMatching;
    case 1:
        return solution.m_reoptimize;
    case 2:
        return solution.m_edited;
    default:
        return solution.m_useWeightFiles;
    }
}

} // namespace

void CAutoVQSolutionApplier::ResolveQuietly()
{
    CFieldEdit& edit = *Edit();
    if (CSolutionEdit* solution = edit.GetSolutionEdit())
        foundation::Guarded([&] { solution->ResolveFields(edit, 0, true); });
}

HRESULT CAutoVQSolutionApplier::GetOption(Option option, bool& value)
{
    value = false;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution)
        return E_NOTIMPL;
    value = OptionFlag(*solution, static_cast<int>(option));
    return S_OK;
}

HRESULT CAutoVQSolutionApplier::PutOption(Option option, bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution)
        return E_NOTIMPL;
    OptionFlag(*solution, static_cast<int>(option)) = value;
    if (option == Option::SavedWeights && value)
        solution->m_reoptimize = false;
    ResolveQuietly();
    return S_OK;
}

HRESULT CAutoVQSolutionApplier::get_CreateRedundantFields(bool& value)
{
    return GetOption(Option::Redundant, value);
}
HRESULT CAutoVQSolutionApplier::put_CreateRedundantFields(bool value)
{
    return PutOption(Option::Redundant, value);
}
HRESULT CAutoVQSolutionApplier::get_ReoptimizeFields(bool& value)
{
    return GetOption(Option::Reoptimize, value);
}
HRESULT CAutoVQSolutionApplier::put_ReoptimizeFields(bool value)
{
    return PutOption(Option::Reoptimize, value);
}
HRESULT CAutoVQSolutionApplier::get_UseDefaultFieldNames(bool& value)
{
    return GetOption(Option::DefaultNames, value);
}
HRESULT CAutoVQSolutionApplier::put_UseDefaultFieldNames(bool value)
{
    return PutOption(Option::DefaultNames, value);
}
HRESULT CAutoVQSolutionApplier::get_UseSavedWeights(bool& value)
{
    return GetOption(Option::SavedWeights, value);
}
HRESULT CAutoVQSolutionApplier::put_UseSavedWeights(bool value)
{
    return PutOption(Option::SavedWeights, value);
}

HRESULT CAutoVQSolutionApplier::get_Quantiset(std::shared_ptr<CAutoVQFunction>& quantiset)
{
    return GetFunctionObject(quantiset);
}

HRESULT CAutoVQSolutionApplier::put_Quantiset(const CAutoVQObject* quantiset)
{
    // A locked application answers so before its argument is looked at.
    if (const HRESULT guard = ArgumentGuard(quantiset, "quantiset"); Failed(guard))
        return guard;
    // An application's output also carries the function bit: only a quantiset fits it.
    const auto* definition = dynamic_cast<const CAutoVQFunction*>(quantiset);
    long type = -1;
    if (definition && Succeeded(definition->get_Type(type)) && type != CAutoVQFunction::kQuantiset)
        return E_NOTIMPL;
    // The function methods check the definition's type against the output and read it in.
    const HRESULT put = put_Function(quantiset);
    if (Failed(put))
        return put;
    if (m_data)
        m_data->Refresh();
    ResolveQuietly();
    return S_OK;
}

HRESULT CAutoVQSolutionApplier::get_PrimaryField(std::shared_ptr<CAutoVQField>& field)
{
    field.reset();
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution || solution->m_fields.empty())
        return E_NOTIMPL;
    const long id = solution->m_fields.back()->GetPrimaryOutputFieldID(false);
    if (id == 0)
        return E_NOTIMPL;
    database::PortfolioHold db(Host().Databases(), "VQSA:GPSF");
    if (!db)
        return E_HANDLE;
    foundation::Guarded([&] { field = MakeStoredFieldObject(Host(), *db.get(), id); });
    return S_OK;
}

HRESULT CAutoVQSolutionApplier::get_ResultingFields(std::shared_ptr<CAutoVQFieldCollection>& fields)
{
    fields.reset();
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution || solution->m_fields.empty())
        return E_NOTIMPL;
    std::vector<long> ids;
    for (const auto& made : solution->m_fields) {
        const CFieldOutputEdit* output = made->GetCurrentOutput();
        if (output && output->m_fieldId != 0 && made->m_solutionResolved && !output->IsFixed())
            ids.push_back(output->m_fieldId);
    }
    database::PortfolioHold db(Host().Databases(), "VQSA:GRF");
    if (!db)
        return E_HANDLE;
    HRESULT result = E_NOTIMPL;
    foundation::Guarded([&] { result = BuildFieldCollection(Host(), *db.get(), ids, fields); });
    return Succeeded(result) ? S_OK : E_NOTIMPL;
}

HRESULT CAutoVQSolutionApplier::get_SolutionData(std::shared_ptr<CAutoVQSolutionDataCollection>& data)
{
    data.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (!m_data) {
        auto made = std::make_shared<CAutoVQSolutionDataCollection>(Host());
        if (Failed(made->Initialize(EditShare())))
            return E_FAIL;
        m_data = std::move(made);
    } else {
        // The edit may have been loaded anew since (Unload): the views follow it.
        m_data->Initialize(EditShare());
    }
    data = m_data;
    return S_OK;
}

} // namespace automation
