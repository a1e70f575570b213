/*
 * Gives clients the optimisation settings of a field (date range, percentages, test set order,
 * genetic search, trading style) and the settings of an optimal signal, all of which live in the
 * field's edit. Getters load the edit when needed; setters check that it may be changed, write to
 * it and set a change level that says how much has to be redone. The trading style functions take
 * any field object, so classes outside this hierarchy can use them too. Optimize ties the settings
 * together: it prepares the range, switches the search on and saves the field.
 */
#include "automation/objects/fields/AutoVQFieldOptimizable.h"

#include "automation/AutomationHost.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/fields/AutoVQGeneticSettings.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "engine/functions/OptimizableFunction.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/Guarded.h"

namespace automation {

namespace {

// The test set order shares its word with other optimisation flags and owns the low four bits.
constexpr std::int32_t kTestSetOrderBits = 0xF;

// A changed optimisation setting: at least a display change, and the values marked changed.
void MarkSettingChanged(CFieldEdit& edit)
{
    edit.m_settingsChanged = true;
    edit.SetChangeLevel(kChangeDisplay);
    edit.MarkOutputChanged();
}

} // namespace

HRESULT CAutoVQOptimizableField::get_CrossValidationPercent(short& percent)
{
    // The lambda dereferences Edit(), so here and in the getters below it depends on ReadLoaded
    // running it only once the edit is loaded.
    return ReadLoaded(percent, 0, [&] { return Edit()->m_crossValidationPercent; });
}

HRESULT CAutoVQOptimizableField::put_CrossValidationPercent(short percent)
{
    return GuardedChange([&] { Edit()->SetCrossValidationPercent(percent); });
}

HRESULT CAutoVQOptimizableField::get_TestingPercent(short& percent)
{
    return ReadLoaded(percent, 0, [&] { return Edit()->m_testingPercent; });
}

HRESULT CAutoVQOptimizableField::put_TestingPercent(short percent)
{
    return GuardedChange([&] { Edit()->SetTestingPercent(percent); });
}

HRESULT CAutoVQOptimizableField::get_OptimizationStartDate(double& date)
{
    // Dates cross the interface as the plain number inside DateTime; the setter wraps the number
    // again.
    return ReadLoaded(date, 0.0, [&] { return Edit()->m_optimizationStart.Value(); });
}

HRESULT CAutoVQOptimizableField::put_OptimizationStartDate(double date)
{
    return GuardedChange([&] { Edit()->SetOptimizationStartDate(foundation::DateTime(date)); });
}

HRESULT CAutoVQOptimizableField::get_OptimizationEndDate(double& date)
{
    return ReadLoaded(date, 0.0, [&] { return Edit()->m_optimizationEnd.Value(); });
}

HRESULT CAutoVQOptimizableField::put_OptimizationEndDate(double date)
{
    return GuardedChange([&] { Edit()->SetOptimizationEndDate(foundation::DateTime(date)); });
}

HRESULT CAutoVQOptimizableField::get_TestSetOrder(long& order)
{
    return ReadLoaded(order, 0, [&] { return Edit()->m_optimizationFlags & kTestSetOrderBits; });
}

HRESULT CAutoVQOptimizableField::put_TestSetOrder(long order)
{
    return ChangeEditable([&] {
        CFieldEdit& edit = *Edit();
        // Only the order's own bits change, whatever the client sends.
        const std::int32_t word = (edit.m_optimizationFlags & ~kTestSetOrderBits) | (order & kTestSetOrderBits);
        // Word 0x25 with order 0x13 gives 0x23 and goes on. Order 0x15 gives 0x25 again and ends
        // here, so the field is not marked as changed for nothing.
        if (word == edit.m_optimizationFlags)
            return;
        edit.m_optimizationFlags = word;
        edit.m_trainingSettingsChanged = true;
        MarkSettingChanged(edit);
        // Comes after the new word is stored, so the layer sizes are worked out from the new
        // order. It has its own guard: if the adjustment throws, the order and the change marks
        // stay.
        if (edit.IsPrediction())
            foundation::Guarded([&] { edit.AdjustHiddenLayerSizes(true); });
    });
}

// Common path of the two relative range setters: check that the edit may be changed, refuse an
// unusable distance, then let `move` work on the edit. An exception inside `move` is swallowed and
// the client still gets S_OK.
template <typename Move> HRESULT CAutoVQOptimizableField::MoveRange(long count, long unit, Move move)
{
    const HRESULT guard = EditableGuard();
    if (Failed(guard))
        return guard;
    // A count of 0 is accepted. A negative count or a unit of 0 is turned away before the edit is
    // touched.
    if (count < 0 || unit == 0)
        return E_NOTIMPL;
    foundation::Guarded([&] { move(*Edit()); });
    return S_OK;
}

HRESULT CAutoVQOptimizableField::SetOptimizationEndFromStart(long count, long unit)
{
    return MoveRange(count, unit, [&](CFieldEdit& edit) {
        edit.SetOptimizationEndFromStart(static_cast<int>(count), static_cast<int>(unit));
    });
}

HRESULT CAutoVQOptimizableField::SetOptimizationEndToLastDate()
{
    return GuardedChange([&] {
        CFieldEdit& edit = *Edit();
        // The last date of the data is read once, at this call, and stored like a date the client
        // had given.
        edit.SetOptimizationEndDate(edit.GetDataLastDate());
    });
}

HRESULT CAutoVQOptimizableField::SetOptimizationStartFromEnd(long count, long unit)
{
    return MoveRange(count, unit, [&](CFieldEdit& edit) {
        edit.SetOptimizationStartFromEnd(static_cast<int>(count), static_cast<int>(unit));
    });
}

HRESULT CAutoVQOptimizableField::SetOptimizationStartToFirstDate()
{
    return GuardedChange([&] {
        CFieldEdit& edit = *Edit();
        edit.SetOptimizationStartDate(edit.GetDataFirstDate());
    });
}

HRESULT GetFieldTradingStyle(CAutoVQField& field, std::shared_ptr<CAutoVQTradingStyle>& style)
{
    style.reset();
    const HRESULT loaded = field.EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    // The id stays 0 when there is no current output, when the output has no style or when the
    // lookup throws. MakeBoundRow then decides what the client gets for id 0.
    long id = 0;
    if (field.Edit()->GetCurrentOutput())
        foundation::Guarded([&] {
            if (const CUDBTradingStyleData* data = field.Edit()->GetTradingStyle())
                id = data->m_tradingStyleId;
        });
    return MakeBoundRow(field.Host(), id, &CAutoVQTradingStyle::put_ID, style);
}

// The caller must have loaded the edit and checked that it may be changed, because Edit() is used
// here without a test. unknownKeepsStyle settles what an object that is no trading style, or has
// no readable id, leads to: S_OK with the old style kept, or E_FAIL.
HRESULT PutFieldTradingStyle(CAutoVQField& field, const CAutoVQObject* style, bool unknownKeepsStyle)
{
    const auto* given = dynamic_cast<const CAutoVQTradingStyle*>(style);
    long id = 0;
    if (!given || Failed(given->get_ID(id)))
        return unknownKeepsStyle ? S_OK : E_FAIL;
    foundation::Guarded([&] { field.Edit()->SetTradingStyleID(id); });
    return S_OK;
}

HRESULT GetFieldUseOriginalDataTrading(CAutoVQField& field, bool& value)
{
    value = false;
    const HRESULT loaded = field.EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    value = field.Edit()->m_hasOwnTradingSettings;
    return S_OK;
}

HRESULT PutFieldUseOriginalDataTrading(CAutoVQField& field, bool value)
{
    const HRESULT loaded = field.EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // Tested after loading, and before the value is compared, so a locked edit refuses even a
    // value that would change nothing.
    if (field.IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *field.Edit();
    if (edit.m_hasOwnTradingSettings != value) {
        edit.m_hasOwnTradingSettings = value;
        const CFieldOutputEdit* output = edit.GetCurrentOutput();
        const bool suppliedWeights = output && (output->m_originFlags & kOriginSuppliedWeights);
        // Postprocessing is enough only for an output with supplied weights whose primary output
        // already has a stored id. With that flag but an id of 0, or without the flag, the field
        // is reprocessed.
        edit.SetChangeLevel(suppliedWeights && edit.GetPrimaryOutputFieldID(false) != 0 ? kChangePostprocess
                                                                                        : kChangeReprocess);
    }
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style)
{
    return GetFieldTradingStyle(*this, style);
}

HRESULT CAutoVQOptimizableField::put_TradingStyle(const CAutoVQObject* style)
{
    // Has to come first, since PutFieldTradingStyle relies on a loaded, changeable edit.
    const HRESULT guard = EditableGuard();
    if (Failed(guard))
        return guard;
    return PutFieldTradingStyle(*this, style, false);
}

HRESULT CAutoVQOptimizableField::get_UseOriginalDataTradingSettings(bool& value)
{
    return GetFieldUseOriginalDataTrading(*this, value);
}

HRESULT CAutoVQOptimizableField::put_UseOriginalDataTradingSettings(bool value)
{
    return PutFieldUseOriginalDataTrading(*this, value);
}

HRESULT CAutoVQOptimizableField::get_GeneticSettings(std::shared_ptr<CAutoVQGeneticSettings>& settings)
{
    settings.reset();
    // Only an object of exactly this class is refused; derived classes report their own class id
    // and go on.
    if (ClassId() == AutoClassId::kOptimizableField)
        return E_NOTIMPL;
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    // The settings object shares the edit with this object and sees it go with Unload or Delete.
    auto object = std::make_shared<CAutoVQGeneticSettings>();
    // The lambda owns a copy of the share and asks it for the edit at each use. Capturing the edit
    // pointer itself would leave the settings object with a dangling pointer once the edit is
    // dropped.
    if (Failed(object->Attach([share = EditShare()] { return share.Get(); }, GeneticSettingsSelector())))
        return E_FAIL;
    settings = std::move(object);
    return S_OK;
}

HRESULT CAutoVQOptimizableField::get_GeneticOptimization(bool& value)
{
    value = false;
    // Settled before the edit is loaded, so a class without the flag costs no database access.
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    // The genetic optimisation switch is kept in m_postProcessingOn; put_GeneticOptimization and
    // Optimize write the same member.
    value = Edit()->m_postProcessingOn;
    return S_OK;
}

HRESULT CAutoVQOptimizableField::put_GeneticOptimization(bool value)
{
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    if (edit.m_postProcessingOn != value) {
        edit.m_postProcessingOn = value;
        // The switch alone asks for no recalculation, only for a display change and a marked
        // output.
        edit.SetChangeLevel(kChangeDisplay);
        edit.MarkOutputChanged();
    }
    return S_OK;
}

// Requests the search by changing the edit and saving it; the result the client sees is that of
// Save. The new end date and the switch are not taken back when saving fails.
HRESULT CAutoVQOptimizableField::Optimize()
{
    if (!UsesOptimizationFlag())
        return E_NOTIMPL;
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (IsEditLocked())
        return E_HANDLE;
    CFieldEdit& edit = *Edit();
    // A system searches its marked inputs and, when asked, its trading style: with neither there
    // is nothing to search, and the request is refused here rather than failing in processing.
    if (ClassId() == AutoClassId::kEntryExitSystemField && edit.CountOptimizedInputs() == 0) {
        const CFieldOutputEdit* output = edit.GetCurrentOutput();
        // With no marked input the trading style search alone is enough: kGeneticStyle set lets
        // the request through, while a missing output or a clear flag ends it.
        if (!output || !(output->m_genetic.m_flags & kGeneticStyle))
            return E_FAIL;
    }
    // Replaces an end date the client set earlier with the last date of the data. If that throws,
    // the old end date stays and the request still goes on.
    foundation::Guarded([&] { edit.SetOptimizationEndDate(edit.GetDataLastDate()); });
    if (!edit.m_postProcessingOn) {
        edit.m_postProcessingOn = true;
        edit.SetChangeLevel(kChangeDisplay);
        edit.MarkOutputChanged();
    }
    return Save();
}

// ---- optimal signal ----

namespace {

// m_optimalType packs two settings: the signal type in the low four bits and the unit of the
// profit targets in kPointsBit. Each setter must keep the other's bits.
constexpr std::uint32_t kTypeBits = 0xF;
constexpr std::uint32_t kPointsBit = 0x100;

// The flags' code of each signal type as clients number them.
short CodeOfSignalType(long type)
{
    switch (type) {
    case CAutoVQOptimalSignalField::kThresholded:
        return 1;
    case CAutoVQOptimalSignalField::kMaximumProfit:
        return 2;
    case CAutoVQOptimalSignalField::kVersion1:
        return 0;
    case CAutoVQOptimalSignalField::kVersion3:
        return 8;
    // Takes kAnalog and also a number that no case names, so an unknown type is stored as 4 and
    // reads back as kAnalog.
    default:
        return 4;
    }
}

// The reverse of CodeOfSignalType for the codes it writes: kVersion3 is stored as 8 and 8 reads
// back as kVersion3. Codes outside the four cases, 4 among them, read as kAnalog.
long SignalTypeOfCode(int code)
{
    switch (code) {
    case 1:
        return CAutoVQOptimalSignalField::kThresholded;
    case 2:
        return CAutoVQOptimalSignalField::kMaximumProfit;
    case 0:
        return CAutoVQOptimalSignalField::kVersion1;
    case 8:
        return CAutoVQOptimalSignalField::kVersion3;
    default:
        return CAutoVQOptimalSignalField::kAnalog;
    }
}

} // namespace

// Null has two meanings: the guard failed and result holds the failure, or the guard passed and
// the edit has no current output. In the second case result is a success code, so callers return
// it and the setter quietly does nothing.
CFieldOutputEdit* CAutoVQOptimalSignalField::GuardedOutput(HRESULT& result)
{
    result = EditableGuard();
    return Succeeded(result) ? CurrentOutput() : nullptr;
}

// `member` must refer to a setting inside `output`. T is deduced from member and value alike,
// which is why the setters for the packed flags cast to short first.
template <typename T>
void CAutoVQOptimalSignalField::Change(CFieldOutputEdit& output, T& member, T value, bool markOutput)
{
    // An equal value leaves text, marks and change level alone, so writing back what was read does
    // not cause a reprocess.
    if (member == value)
        return;
    member = value;
    // Called once the member holds its new value, so the text is not made from the old setting.
    output.SetOptimalSignalText();
    // The drawdown and minimum profit setters pass false and leave this mark as it was. The edit
    // is set to reprocess in either case.
    if (markOutput)
        output.m_settingsChanged = true;
    Edit()->SetChangeLevel(kChangeReprocess);
}

// Takes a member pointer because the output is not known until the guard has loaded the edit; the
// reference to the setting is formed only after that.
template <typename T>
HRESULT CAutoVQOptimalSignalField::ChangeSetting(T CFieldOutputEdit::*member, T value, bool markOutput)
{
    HRESULT result = S_OK;
    if (CFieldOutputEdit* output = GuardedOutput(result))
        Change(*output, output->*member, value, markOutput);
    return result;
}

HRESULT CAutoVQOptimalSignalField::get_LookAheadBars(short& bars)
{
    return ReadOutput(bars, 0, [](const CFieldOutputEdit& output) { return output.m_optimalLeadSize; });
}

HRESULT CAutoVQOptimalSignalField::put_LookAheadBars(short bars)
{
    return ChangeSetting(&CFieldOutputEdit::m_optimalLeadSize, bars, true);
}

HRESULT CAutoVQOptimalSignalField::get_MaximumDrawdown(double& value)
{
    return ReadOutput(value, 0.0, [](const CFieldOutputEdit& output) { return output.m_optimalMaximumDrawdown; });
}

HRESULT CAutoVQOptimalSignalField::put_MaximumDrawdown(double value)
{
    return ChangeSetting(&CFieldOutputEdit::m_optimalMaximumDrawdown, value, false);
}

HRESULT CAutoVQOptimalSignalField::get_MinimumProfit(double& value)
{
    return ReadOutput(value, 0.0, [](const CFieldOutputEdit& output) { return output.m_optimalMinimumProfit; });
}

HRESULT CAutoVQOptimalSignalField::put_MinimumProfit(double value)
{
    return ChangeSetting(&CFieldOutputEdit::m_optimalMinimumProfit, value, false);
}

HRESULT CAutoVQOptimalSignalField::get_SignalType(long& type)
{
    return ReadLoaded(type, 0, [&] {
        const CFieldOutputEdit* output = CurrentOutput();
        // Without an output the type reads as kVersion1, the same as an output whose type bits are
        // 0. The braces make both branches long.
        return output ? SignalTypeOfCode(output->m_optimalType & kTypeBits) : long{kVersion1};
    });
}

HRESULT CAutoVQOptimalSignalField::put_SignalType(long type)
{
    HRESULT result = S_OK;
    if (CFieldOutputEdit* output = GuardedOutput(result)) {
        // Only the type bits are replaced: 0x102 (maximum profit, points) set to kThresholded
        // becomes 0x101, and the points bit survives.
        const auto flags = static_cast<short>((output->m_optimalType & ~kTypeBits) | CodeOfSignalType(type));
        Change(*output, output->m_optimalType, flags, true);
    }
    return result;
}

HRESULT CAutoVQOptimalSignalField::get_ProfitTargetsInPercent(bool& value)
{
    return ReadLoaded(value, false, [&] {
        const CFieldOutputEdit* output = CurrentOutput();
        // The stored bit stands for points, so the answer is its inverse. Without an output the
        // targets read as percent.
        return !output || (output->m_optimalType & kPointsBit) == 0;
    });
}

HRESULT CAutoVQOptimalSignalField::put_ProfitTargetsInPercent(bool value)
{
    const HRESULT loaded = EnsureFieldEdit();
    if (Failed(loaded))
        return loaded;
    CFieldOutputEdit* output = Edit()->GetCurrentOutput();
    if (!output)
        return S_OK;
    // Percent clears the bit and points sets it, with the type untouched: 0x101 becomes 0x1 for
    // true and stays 0x101 for false, where Change finds nothing to do.
    const auto flags =
        static_cast<short>(value ? (output->m_optimalType & ~kPointsBit) : (output->m_optimalType | kPointsBit));
    Change(*output, output->m_optimalType, flags, true);
    return S_OK;
}

HRESULT CAutoVQOptimalSignalField::put_TradingStyle(const CAutoVQObject* style)
{
    HRESULT result = S_OK;
    // Only the test for an output matters here, the pointer is not needed. With a loaded edit but
    // no output the call ends with the guard's success code.
    if (!GuardedOutput(result))
        return result;
    // Unlike the base class, this one passes true: an object that is no usable trading style is
    // accepted and the present style stays.
    return PutFieldTradingStyle(*this, style, true);
}

} // namespace automation
