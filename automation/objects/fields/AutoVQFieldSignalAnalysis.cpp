/*
 * Gives clients access to a field that analyses a signal: its trading dates and start offset, the
 * signal and trading style it uses, and its outputs. Setters change the field's edit rather than
 * stored data, and a changed date, offset or unit marks the edit for reprocessing. Output views
 * hold no data of their own; they find their output by position in the shared edit, so the
 * collection has to be brought in line when outputs are added. Both ways of adding an output end
 * in one helper, which takes a single packed code.
 */
#include "automation/objects/fields/AutoVQFieldSignalAnalysis.h"

#include "automation/AutomationHost.h"
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldOptimizable.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"

#include <cstdint>
#include <limits>

namespace automation {

namespace {

// Lies above the trade-group bits, which stay within 0xF00, so it can be combined with any of them
// without changing the group.
constexpr std::uint32_t kWithCurrentPosition = 0x1000;
// The trade-group bits of an output's processing value by trade group.
constexpr std::uint32_t kTradeGroupBits[] = {0xF00, 0x700, 0xB00, 0xD00, 0x500, 0x900, 0xE00, 0x600, 0xA00};

// A changed setting of the trading use: the field is computed again on its next save.
template <typename T> void ChangeUsage(CFieldEdit& edit, T& member, T value)
{
    // Writing the value already held leaves the change level alone, so it asks for no new
    // computation. Both parameters share one type T, so callers must pass exactly the member's
    // type.
    if (member == value)
        return;
    member = value;
    edit.SetChangeLevel(kChangeReprocess);
}

} // namespace

HRESULT CAutoVQSignalAnalysisFieldOutput::get_Name(std::string& name) const
{
    // When the edit is gone or the position holds no output, name keeps what the caller put in it
    // and the result is still S_OK.
    const CFieldEdit* edit = m_at.Edit();
    if (const CFieldOutputEdit* output = edit ? m_at.In(edit->GetOutputs()) : nullptr)
        name = output->m_name;
    return S_OK;
}

// Binds the collection to an edit. The flag is cleared first and set only once the base collection
// has accepted the count, so a failed second call cannot leave the collection marked as ready. An
// edit that is missing or has no outputs gives S_OK but leaves the flag off, and Refresh then
// answers E_FAIL.
HRESULT CAutoVQSignalAnalysisFieldOutputCollection::Initialize(const FieldEditShare& edit)
{
    m_edit = edit;
    m_initialized = false;
    const CFieldEdit* owner = edit.Get();
    if (!owner || owner->GetOutputs().empty())
        return S_OK;
    const auto count = static_cast<long>(owner->GetOutputs().size());
    if (Initialize(count) != S_OK)
        return E_FAIL;
    m_initialized = true;
    return Refresh();
}

HRESULT CAutoVQSignalAnalysisFieldOutputCollection::Refresh()
{
    if (!m_initialized)
        return E_FAIL;
    const CFieldEdit* owner = m_edit.Get();
    if (!owner)
        return E_OBJECT_REQUIRED;
    // The kind is judged once, from the current output, and applies to every view made in this
    // pass: if that output is no signal analysis, the factory returns null for each position.
    const bool kindFits = owner->GetCurrentOutput() && owner->GetCurrentOutput()->IsSignalAnalysis();
    return ReattachViews(*this, m_edit, static_cast<long>(owner->GetOutputs().size()), [kindFits] {
        return kindFits ? std::make_shared<CAutoVQSignalAnalysisFieldOutput>() : nullptr;
    });
}

HRESULT CAutoVQSignalAnalysisField::get_StartDate(double& date)
{
    // The read is passed as a lambda so that Edit() is dereferenced only when ReadLoaded runs it,
    // not while the arguments are evaluated.
    return ReadLoaded(date, 0.0, [&] { return Edit()->m_tradingUsageDates.m_startDate.Value(); });
}

HRESULT CAutoVQSignalAnalysisField::get_EndDate(double& date)
{
    return ReadLoaded(date, 0.0, [&] { return Edit()->m_tradingUsageDates.m_endDate.Value(); });
}

HRESULT CAutoVQSignalAnalysisField::SetDate(bool start, double date)
{
    const HRESULT editable = EditableGuard();
    if (Failed(editable))
        return editable;
    foundation::DateTime& stored =
        start ? Edit()->m_tradingUsageDates.m_startDate : Edit()->m_tradingUsageDates.m_endDate;
    // An invalid stored date is replaced whatever its Value() gives, since comparing numbers alone
    // could take an unset date for an equal one.
    if (!stored.IsValid() || stored.Value() != date) {
        stored = foundation::DateTime(date);
        Edit()->SetChangeLevel(kChangeReprocess);
    }
    return S_OK;
}

HRESULT CAutoVQSignalAnalysisField::put_StartDate(double date)
{
    return SetDate(true, date);
}

HRESULT CAutoVQSignalAnalysisField::put_EndDate(double date)
{
    return SetDate(false, date);
}

HRESULT CAutoVQSignalAnalysisField::get_StartOffset(short& offset)
{
    return ReadLoaded(offset, 0, [&] { return Edit()->m_tradingUsageDates.m_startOffset; });
}

HRESULT CAutoVQSignalAnalysisField::put_StartOffset(short offset)
{
    return ChangeEditable([&] { ChangeUsage(*Edit(), Edit()->m_tradingUsageDates.m_startOffset, offset); });
}

HRESULT CAutoVQSignalAnalysisField::get_StartUnits(long& units)
{
    return ReadLoaded(units, 0, [&] { return Edit()->m_tradingUsageDates.m_startOffsetUnits; });
}

HRESULT CAutoVQSignalAnalysisField::put_StartUnits(long units)
{
    return ChangeEditable([&] {
        // Stored in 16 bits: a wider number would be stored as another one.
        if (units < std::numeric_limits<std::int16_t>::min() || units > std::numeric_limits<std::int16_t>::max())
            return RefuseArgument("units", std::to_string(units) + " lies outside -32768 to 32767");
        // The cast comes after the range check and gives ChangeUsage the same type as the member.
        // For example, 40000 is refused above and never reaches this line, while 32767 is stored
        // unchanged.
        ChangeUsage(*Edit(), Edit()->m_tradingUsageDates.m_startOffsetUnits, static_cast<short>(units));
        return S_OK;
    });
}

HRESULT CAutoVQSignalAnalysisField::get_Signal(std::shared_ptr<CAutoVQField>& signal)
{
    return GetDefinitionFieldObject("VQSAF:GS", true, signal);
}

// Points the analysis at another signal. S_OK alone does not prove a change: an object that is no
// field, or whose signal flag cannot be read, leaves the edit as it was and still gives S_OK.
HRESULT CAutoVQSignalAnalysisField::put_Signal(const CAutoVQObject* field)
{
    if (const HRESULT guard = ArgumentGuard(field, "field"); Failed(guard))
        return guard;
    auto* signal = const_cast<CAutoVQField*>(dynamic_cast<const CAutoVQField*>(field));
    if (!signal)
        return S_OK;
    long id = 0;
    signal->get_FieldID(id);
    if (id == 0)
        return RefuseArgument("field", "the field is not stored yet; save it first");
    // Only positive ids are looked up in the store. An id of 7 must exist there, -5 goes straight
    // on to the next checks, and 0 was refused above.
    if (id > 0 && !StoredFieldExists(Host(), id))
        return RefuseArgument("field", "the field is not in the portfolio (deleted meanwhile)");
    if (IsOwnOutput(*Edit(), id))
        return RefuseArgument("field", "a field cannot analyse itself");
    bool isSignal = false;
    if (Failed(signal->get_IsSignal(isSignal)))
        return S_OK;
    if (!isSignal)
        return RefuseArgument("field", "the field gives no signal");
    foundation::Guarded([&] { Edit()->SetOutputDefinitionFieldID(id); });
    return S_OK;
}

HRESULT CAutoVQSignalAnalysisField::get_TradingStyle(std::shared_ptr<CAutoVQTradingStyle>& style)
{
    // A field without a stored style answers no object rather than a failure.
    const HRESULT result = GetFieldTradingStyle(*this, style);
    // E_FAIL is passed on while the host is exiting, so a shutdown is not mistaken for a field
    // without a style.
    return result == E_FAIL && !Host().IsExiting() ? S_OK : result;
}

HRESULT CAutoVQSignalAnalysisField::put_TradingStyle(const CAutoVQObject* style)
{
    if (const HRESULT guard = ArgumentGuard(style, "style"); Failed(guard))
        return guard;
    const auto* given = dynamic_cast<const CAutoVQTradingStyle*>(style);
    long id = 0;
    if (!given || Failed(given->get_ID(id)))
        return S_OK;
    if (id <= 0)
        return RefuseArgument("style", "the trading style object is bound to no stored style");
    foundation::Guarded([&] { Edit()->SetTradingStyleID(id); });
    return S_OK;
}

// The result is cleared before anything can fail, and the edit is loaded before its share is
// handed to the collection holder.
HRESULT CAutoVQSignalAnalysisField::get_Outputs(std::shared_ptr<CAutoVQSignalAnalysisFieldOutputCollection>& outputs)
{
    outputs.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    return m_outputs.For(
        EditShare(), [] { return std::make_shared<CAutoVQSignalAnalysisFieldOutputCollection>(); }, true, outputs);
}

// Adds an output for a packed code and returns a view of it. Callers must have passed their guards
// first, because Edit() is dereferenced here unchecked. If no output is added, the result is S_OK
// and output stays null, as both callers reset it.
HRESULT CAutoVQSignalAnalysisField::AddCode(std::uint32_t code,
                                            std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output)
{
    CFieldEdit& edit = *Edit();
    CFieldOutputEdit* added = nullptr;
    foundation::Guarded([&] { added = edit.AddSignalAnalysisOutput(code); });
    if (!added)
        return S_OK;
    // Views attach by position, so the new output is found by its pointer rather than assumed to
    // be the last one.
    int position = 0;
    for (std::size_t i = 0; i < edit.GetOutputs().size(); ++i)
        if (edit.GetOutputs()[i].get() == added)
            position = static_cast<int>(i);
    auto view = std::make_shared<CAutoVQSignalAnalysisFieldOutput>();
    if (Failed(view->Attach(EditShare(), position)))
        return S_OK;
    output = std::move(view);
    m_outputs.Refresh(Edit(), true);
    return S_OK;
}

HRESULT CAutoVQSignalAnalysisField::AddOutput(const CAutoVQObject* statistic,
                                              std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output)
{
    output.reset();
    const HRESULT loaded = EnsureLiveFieldEdit();
    if (Failed(loaded))
        return loaded;
    if (!statistic)
        return RefuseArgument("statistic", "no statistic is given");
    const HRESULT editable = EditableGuard();
    if (Failed(editable))
        return editable;
    const auto* analysis = dynamic_cast<const CAutoVQCommonSignalAnalysis*>(statistic);
    long code = 0;
    if (!analysis || Failed(analysis->get_Code(code)))
        return S_OK;
    return AddCode(static_cast<std::uint32_t>(code), output);
}

HRESULT CAutoVQSignalAnalysisField::AddStatisticOutput(long statistic, long tradeGroup, long modifier,
                                                       bool withCurrentPosition,
                                                       std::shared_ptr<CAutoVQSignalAnalysisFieldOutput>& output)
{
    output.reset();
    if (const HRESULT guard = AdditionGuard(); Failed(guard))
        return guard;
    // Keeps the index within the nine entries of the table. A group outside 0 to 8 adds nothing
    // and gives S_OK with a null output.
    if (tradeGroup < 0 || tradeGroup > 8)
        return S_OK;
    // Packs everything into one code. Statistic 5 with modifier 0 and group 2 gives 0x5 | 0xB00 =
    // 0xB05, and 0x1B05 with the current position included.
    std::uint32_t code = static_cast<std::uint32_t>(statistic | modifier) | kTradeGroupBits[tradeGroup];
    if (withCurrentPosition)
        code |= kWithCurrentPosition;
    return AddCode(code, output);
}

HRESULT CAutoVQSignalAnalysisField::get_UseOriginalDataTradingSettings(bool& value)
{
    return GetFieldUseOriginalDataTrading(*this, value);
}

HRESULT CAutoVQSignalAnalysisField::put_UseOriginalDataTradingSettings(bool value)
{
    return PutFieldUseOriginalDataTrading(*this, value);
}

} // namespace automation
