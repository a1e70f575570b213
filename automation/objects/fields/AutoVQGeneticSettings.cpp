#include "automation/objects/fields/AutoVQGeneticSettings.h"

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"

namespace automation {

namespace {

// The flag of the steady-state algorithm; bits 0-3 the data sets.
constexpr std::uint32_t kSteadyState = 0x10;
constexpr std::uint32_t kSetBits = 0xF;
// Bits of the codes 0 to 6.
constexpr int kSetsByCode[] = {0xB, 0x1, 0x2, 0x4, 0x3, 0x6, 0x7};

} // namespace

long CAutoVQGeneticSettings::SetsCode(std::uint32_t flags)
{
    const std::uint32_t bits = flags & kSetBits;
    if (bits == 0xB)
        return 0;
    const bool cross = bits & 0x2;
    const bool testing = bits & 0x4;
    if (bits & 0x1)
        return !cross ? 1 : testing ? 6 : 4;
    return !cross ? 3 : testing ? 5 : 2;
}

int CAutoVQGeneticSettings::SetsBits(long code)
{
    return code >= 0 && code <= 6 ? kSetsByCode[code] : -1;
}

HRESULT CAutoVQGeneticSettings::Attach(EditAccess edit, short selector)
{
    m_settingsSelector = selector;
    m_attachedEdit = std::move(edit);
    return m_attachedEdit && m_attachedEdit() ? S_OK : E_FAIL;
}

HRESULT CAutoVQGeneticSettings::Read(CUDBFieldGeneticData& record) const
{
    CFieldEdit* edit = m_attachedEdit ? m_attachedEdit() : nullptr;
    if (!edit)
        return E_FAIL;
    const CFieldOutputEdit* output = edit->GetCurrentOutput();
    if (m_settingsSelector != kOutputSettings) {
        if (!output || !output->IsPrediction())
            return E_NOTIMPL;
        record.CopyFrom(edit->m_trainingGenetic);
    } else {
        if (!output || !output->IsSignal())
            return E_NOTIMPL;
        record.CopyFrom(output->m_genetic);
    }
    return S_OK;
}

HRESULT CAutoVQGeneticSettings::Write(const CUDBFieldGeneticData& record)
{
    CUDBFieldGeneticData current;
    if (const HRESULT read = Read(current); read != S_OK)
        return read;
    CFieldEdit* edit = m_attachedEdit();
    if (m_settingsSelector != kOutputSettings)
        edit->m_trainingGenetic.CopyFrom(record);
    else if (!edit->GetCurrentOutput()->m_genetic.AssignIfChanged(record))
        return S_OK;
    edit->SetChangeLevel(kChangeDisplay);
    edit->m_settingsChanged = true;
    return S_OK;
}

template <typename Value, typename Get> HRESULT CAutoVQGeneticSettings::Get_(Value& out, Get&& get) const
{
    out = Value{};
    CUDBFieldGeneticData record;
    const HRESULT result = Read(record);
    if (result == S_OK)
        out = static_cast<Value>(get(record));
    return result;
}

template <typename Change> HRESULT CAutoVQGeneticSettings::Change_(Change&& change)
{
    CUDBFieldGeneticData record;
    if (const HRESULT result = Read(record); result != S_OK)
        return result;
    change(record);
    return Write(record);
}

HRESULT CAutoVQGeneticSettings::get_AlgorithmType(long& type) const
{
    return Get_(type, [](const CUDBFieldGeneticData& r) { return (r.m_flags & kSteadyState) ? 1 : 0; });
}

HRESULT CAutoVQGeneticSettings::put_AlgorithmType(long type)
{
    return Change_([type](CUDBFieldGeneticData& r) {
        r.m_flags = type == 1 ? (r.m_flags | kSteadyState) : (r.m_flags & ~kSteadyState);
    });
}

HRESULT CAutoVQGeneticSettings::get_Mutation(double& value) const
{
    return Get_(value, [](const CUDBFieldGeneticData& r) { return r.m_mutation; });
}

HRESULT CAutoVQGeneticSettings::put_Mutation(double value)
{
    return Change_([value](CUDBFieldGeneticData& r) { r.m_mutation = value; });
}

HRESULT CAutoVQGeneticSettings::get_Crossover(double& value) const
{
    return Get_(value, [](const CUDBFieldGeneticData& r) { return r.m_crossover; });
}

HRESULT CAutoVQGeneticSettings::put_Crossover(double value)
{
    return Change_([value](CUDBFieldGeneticData& r) { r.m_crossover = value; });
}

HRESULT CAutoVQGeneticSettings::get_MaximumGenerations(long& value) const
{
    return Get_(value, [](const CUDBFieldGeneticData& r) { return r.m_maximumGenerations; });
}

HRESULT CAutoVQGeneticSettings::put_MaximumGenerations(long value)
{
    return Change_([value](CUDBFieldGeneticData& r) { r.m_maximumGenerations = static_cast<std::int32_t>(value); });
}

HRESULT CAutoVQGeneticSettings::get_ImprovementGenerations(long& value) const
{
    return Get_(value, [](const CUDBFieldGeneticData& r) { return r.m_improvementGenerations; });
}

HRESULT CAutoVQGeneticSettings::put_ImprovementGenerations(long value)
{
    return Change_([value](CUDBFieldGeneticData& r) { r.m_improvementGenerations = static_cast<std::int32_t>(value); });
}

HRESULT CAutoVQGeneticSettings::get_MaximumTime(short& minutes) const
{
    return Get_(minutes, [](const CUDBFieldGeneticData& r) {
        return static_cast<short>(static_cast<std::uint16_t>(r.m_maximumTime & 0xFFFF));
    });
}

HRESULT CAutoVQGeneticSettings::put_MaximumTime(short minutes)
{
    return Change_([minutes](CUDBFieldGeneticData& r) { r.m_maximumTime = minutes; });
}

HRESULT CAutoVQGeneticSettings::get_PopulationSize(short& size) const
{
    return Get_(size, [](const CUDBFieldGeneticData& r) { return r.m_populationSize; });
}

HRESULT CAutoVQGeneticSettings::put_PopulationSize(short size)
{
    return Change_([size](CUDBFieldGeneticData& r) { r.m_populationSize = size; });
}

HRESULT CAutoVQGeneticSettings::get_Seed(long& seed) const
{
    return Get_(seed, [](const CUDBFieldGeneticData& r) { return r.m_seed; });
}

HRESULT CAutoVQGeneticSettings::put_Seed(long seed)
{
    return Change_([seed](CUDBFieldGeneticData& r) { r.m_seed = static_cast<std::int32_t>(seed); });
}

HRESULT CAutoVQGeneticSettings::get_OptimizationSets(long& code) const
{
    return Get_(code, [](const CUDBFieldGeneticData& r) { return SetsCode(r.m_flags); });
}

HRESULT CAutoVQGeneticSettings::put_OptimizationSets(long code)
{
    const int bits = SetsBits(code);
    if (bits < 0)
        return RefuseArgument("value", std::to_string(code) + " is no choice of sets (0 to 6)");
    return Change_(
        [bits](CUDBFieldGeneticData& r) { r.m_flags = (r.m_flags & ~kSetBits) | static_cast<std::uint32_t>(bits); });
}

} // namespace automation
