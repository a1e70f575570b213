/*
 * Lets clients read and change a field's optimisation settings, which live in the field's edit
 * object. Each method loads that object with EnsureFieldEdit, directly or through Guard, before it
 * touches Edit(). Getters need only the load, while most setters also need an output with inputs.
 * Setters change the edit object and leave saving to the caller; Optimize is the one method here
 * that calls Save itself.
 */
#include "automation/objects/AutoVQFieldOptimizable.h"

#include "automation/AutomationHost.h"
#include "automation/DatabaseLease.h"
#include "automation/objects/AutoVQTradingStyle.h"
#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// The test set order takes the low four bits of m_optimizationFlags; the remaining bits belong to
// other settings and must survive a write.
constexpr std::int32_t kTestSetOrderBits = 0xF;

// A changed optimisation setting: at least a display change, and the values marked changed.
void MarkSettingChanged(CFieldEdit& edit)
{
    edit.m_settingsChanged = true;
    edit.SetChangeLevel(kChangeDisplay);
    edit.MarkOutputChanged();
}

} // namespace

// Precondition of most setters: the edit object is loaded and its current output has inputs. A
// load failure is passed on as it is, while a field without such an output answers E_NOTIMPL. The
// load has to come first, because Edit() is dereferenced right after it.
HRESULT CAutoVQOptimizableField::Guard()
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    const CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output || !output->HasInputs())
        return E_NOTIMPL;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_CrossValidationPercent(short& percent)
{
    // Cleared before the load, so a failed call leaves the client 0 instead of an old value; the
    // other getters do the same.
    percent = 0;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    percent = Edit()->m_crossValidationPercent;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_CrossValidationPercent(short percent)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    foundation::Guarded([&] { Edit()->SetCrossValidationPercent(percent); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_TestingPercent(short& percent)
{
    percent = 0;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    percent = Edit()->m_testingPercent;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_TestingPercent(short percent)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    foundation::Guarded([&] { Edit()->SetTestingPercent(percent); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_OptimizationStartDate(double& date)
{
    date = 0.0;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    date = Edit()->m_optimizationStart.Value();
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_OptimizationStartDate(double date)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    // The client's date is a plain double and is wrapped in a DateTime here; the getter undoes
    // this with Value().
    foundation::Guarded([&] { Edit()->SetOptimizationStartDate(foundation::DateTime(date)); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_OptimizationEndDate(double& date)
{
    date = 0.0;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    date = Edit()->m_optimizationEnd.Value();
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_OptimizationEndDate(double date)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    foundation::Guarded([&] { Edit()->SetOptimizationEndDate(foundation::DateTime(date)); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_TestSetOrder(long& order)
{
    order = 0;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // Masks out the other flags: a word of 0x35 gives order 5.
    order = Edit()->m_optimizationFlags & kTestSetOrderBits;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_TestSetOrder(long order)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    CFieldEdit& edit = *Edit();
    // Only the order's own bits change, whatever the client sends.
    const std::int32_t word = (edit.m_optimizationFlags & ~kTestSetOrderBits) | (order & kTestSetOrderBits);
    // With a word of 0x32, order 0x15 gives 0x30 | 0x5 = 0x35 and counts as a change; order 0x12
    // gives 0x32 again, and nothing is marked.
    if (word != edit.m_optimizationFlags) {
        edit.m_optimizationFlags = word;
        edit.m_trainingSettingsChanged = true;
        MarkSettingChanged(edit);
        // Runs after the new order is stored, and only for predictions, the fields whose hidden
        // layers are resized here.
        if (edit.IsPrediction())
            foundation::Guarded([&] { edit.AdjustHiddenLayerSizes(true); });
    }
    return S_OK;
}

HRESULT CAutoVQOptimizableField::SetOptimizationEndFromStart(long count, long unit)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    // A count of 0 is let through; a negative count or a zero unit is refused before the edit
    // object is touched.
    if (count < 0 || unit == 0)
        return E_NOTIMPL;
    foundation::Guarded([&] { Edit()->SetOptimizationEndFromStart(static_cast<int>(count), static_cast<int>(unit)); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::SetOptimizationEndToLastDate()
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    // The last date is read inside the guarded step too, so reading and setting it run under the
    // same protection.
    foundation::Guarded([&] {
        CFieldEdit& edit = *Edit();
        edit.SetOptimizationEndDate(edit.GetDataLastDate());
    });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::SetOptimizationStartFromEnd(long count, long unit)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    if (count < 0 || unit == 0)
        return E_NOTIMPL;
    foundation::Guarded([&] { Edit()->SetOptimizationStartFromEnd(static_cast<int>(count), static_cast<int>(unit)); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::SetOptimizationStartToFirstDate()
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    foundation::Guarded([&] {
        CFieldEdit& edit = *Edit();
        edit.SetOptimizationStartDate(edit.GetDataFirstDate());
    });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style)
{
    style.reset();
    if (Host().IsExiting())
        return E_FAIL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // The id stays 0 when there is no current output or the output has no trading style; the
    // client then gets a style object bound to 0, provided put_ID accepts it.
    long id = 0;
    if (Edit()->GetCurrentOutput())
        foundation::Guarded([&] {
            if (const CUDBTradingStyleData* data = Edit()->GetTradingStyle())
                id = data->m_tradingStyleId;
        });
    auto object = std::make_shared<CAutoVQTradingStyle>(Host());
    if (Failed(object->put_ID(id)))
        return E_FAIL;
    // Assigned last, so the client's pointer stays empty on each failure path.
    style = std::move(object);
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_TradingStyle(const CAutoVQObject* style)
{
    const HRESULT guard = Guard();
    if (Failed(guard))
        return guard;
    // The cast gives null both for a null argument and for an object of another class, so both end
    // in E_FAIL with the field unchanged.
    const auto* given = dynamic_cast<const CAutoVQTradingStyle*>(style);
    long id = 0;
    if (!given || Failed(given->get_ID(id)))
        return E_FAIL;
    foundation::Guarded([&] { Edit()->SetTradingStyleID(id); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_UseOriginalDataTradingSettings(bool& value)
{
    value = false;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    value = Edit()->m_hasOwnTradingSettings;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_UseOriginalDataTradingSettings(bool value)
{
    // Loads without Guard, so a field whose output has no inputs can be changed too.
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CFieldEdit& edit = *Edit();
    if (edit.m_hasOwnTradingSettings != value) {
        edit.m_hasOwnTradingSettings = value;
        const CFieldOutputEdit* output = edit.GetCurrentOutput();
        // Postprocessing is enough only when the output's weights were supplied and a primary
        // output field exists; with either missing, or no output at all, the field is reprocessed.
        // An unchanged value raises no change level.
        const bool suppliedWeights = output && (output->m_originFlags & kOriginSuppliedWeights);
        edit.SetChangeLevel(suppliedWeights && edit.GetPrimaryOutputFieldID(false) != 0 ? kChangePostprocess
                                                                                        : kChangeReprocess);
    }
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_GeneticOptimization(bool& value)
{
    value = false;
    // Asked before the load, so a field class without this flag answers E_NOTIMPL without loading
    // anything.
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    value = Edit()->m_geneticTrainingOn;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_GeneticOptimization(bool value)
{
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CFieldEdit& edit = *Edit();
    // Setting the value it already has marks nothing, which avoids a needless change level.
    if (edit.m_geneticTrainingOn != value) {
        edit.m_geneticTrainingOn = value;
        edit.SetChangeLevel(kChangeDisplay);
        edit.MarkOutputChanged();
    }
    return S_OK;
}

// Prepares the field for training and saves it: the optimisation end moves to the last date of the
// data, genetic training is switched on, and Save stores both. The flag stays on afterwards.
HRESULT CAutoVQOptimizableField::Optimize()
{
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    if (Host().IsExiting())
        return E_FAIL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CFieldEdit& edit = *Edit();
    foundation::Guarded([&] { edit.SetOptimizationEndDate(edit.GetDataLastDate()); });
    // Marks the output only when the flag flips; if it was already on, just the end date set above
    // is new.
    if (!edit.m_geneticTrainingOn) {
        edit.m_geneticTrainingOn = true;
        edit.SetChangeLevel(kChangeDisplay);
        edit.MarkOutputChanged();
    }
    // Must come last so that it includes both changes; its result is what the client gets.
    return Save();
}

} // namespace automation
