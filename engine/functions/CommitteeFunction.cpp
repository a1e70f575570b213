/*
 * Combines the current bar's member inputs into outputs[0] as a weighted average, remembering each
 * member's last signal between bars. Initialize must run first, since it builds the member list
 * that the other methods walk in input order. Perform then has to see the bars in sequence,
 * because hold and decay carry over from one bar to the next. The optimiser reads weights through
 * AddGenes, sets them through ApplyGenes, and WriteConstantsToInputs puts the result back where
 * Initialize reads it.
 */
#include "engine/functions/CommitteeFunction.h"

#include "engine/functions/FunctionInput.h"
#include "engine/functions/FunctionStateStore.h"
#include "engine/functions/GeneticSearch.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericVector.h"

using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

constexpr float kMinimumWeight = 0.0f;
constexpr float kMaximumWeight = 100.0f;
constexpr int kWeightMutation = 1;
constexpr int kWeightCrossover = 0;
constexpr double kPercent = 0.01;
constexpr double kFullPercentage = 100.0;
constexpr double kEntryLevel = 0.5;
constexpr double kExitLevel = 0.2;

} // namespace

CCommitteeFunction::CCommitteeFunction(const CUDBFieldsSet& row, std::int32_t outputFieldId)
    : COptimizableFunction(row, outputFieldId)
{
}

void CCommitteeFunction::Initialize(CFunctionInputPtrList& inputs, CFunctionOutputPtrList&, bool)
{
    // Fresh members also lose their signal history, so saved state can only be restored after this
    // call, and it must come from the same number of members.
    m_members.assign(inputs.size(), Member());
    m_totalWeight = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        Member& m = m_members[i];
        m.weight = inputs[i]->m_samples;
        m.flags = inputs[i]->m_processingFlags;
        m.percentage = inputs[i]->m_processingSize;
        m_totalWeight += m.weight;
    }
    SetInitialized(true);
}

void CCommitteeFunction::ClearState(CFunctionInputPtrList&, CFunctionOutputPtrList&)
{
    // A lastSignal of 0 makes the next bar count as a new signal whatever its value.
    for (Member& m : m_members)
        m.lastSignal = m.heldValue = 0.0;
}

void CCommitteeFunction::Perform(const CNumericVector& inputs, CNumericVector& outputs)
{
    // Without any weight there is nothing to divide by, so the bar is missing and the members'
    // state is left alone.
    if (m_totalWeight == 0) {
        outputs[0] = kMissingValue;
        return;
    }
    double sum = 0.0;
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        Member& m = m_members[i];
        // A member beyond the end of the input vector counts as missing, which makes the whole bar
        // missing, even when that member's weight is 0.
        const double v = static_cast<int>(i) < inputs.Size() ? inputs[static_cast<int>(i)] : kMissingValue;
        double contribution = v;
        if (m.flags & (kCommitteeHoldValue | kCommitteeDecayValue)) {
            // A value of 0.5 or more either way is always a signal. From 0.2 it counts only
            // against a strong last signal: after 0.8, -0.3 is new but 0.3 is not.
            const bool newSignal = v >= kEntryLevel || v <= -kEntryLevel ||
                                   (v >= kExitLevel && m.lastSignal <= -kEntryLevel) ||
                                   (v <= -kExitLevel && m.lastSignal >= kEntryLevel) || m.lastSignal == 0.0;
            if (newSignal) {
                m.lastSignal = v;
                // The signal bar itself contributes v in full; heldValue only matters afterwards.
                // With v = 1 and 20 percent, holding gives 1, 0.2, 0.2, while decay gives 1, 0.8,
                // 0.64. Decay wins if both bits are set.
                m.heldValue = (m.flags & kCommitteeDecayValue) ? v : m.percentage * v * kPercent;
            } else {
                if (m.flags & kCommitteeDecayValue)
                    m.heldValue = (kFullPercentage - m.percentage) * m.heldValue * kPercent;
                contribution = m.heldValue;
            }
        }
        if (IsMissing(v)) {
            // Later members keep their state for this bar.
            outputs[0] = kMissingValue;
            return;
        }
        sum += contribution * m.weight;
    }
    // Weights 30 and 10 with contributions 1 and -1 give 20 / 40 = 0.5.
    outputs[0] = sum / m_totalWeight;
}

void CCommitteeFunction::AddGenes(engine::GeneticSearch& search)
{
    // One gene per member in list order; ApplyGenes must consume them in the same order.
    for (const Member& m : m_members)
        search.AddIntegerGene(kMinimumWeight, kMaximumWeight, static_cast<float>(m.weight), kWeightMutation,
                              kWeightCrossover);
}

bool CCommitteeFunction::ApplyGenes(std::span<const float> genes, int& position)
{
    m_totalWeight = 0;
    for (Member& m : m_members) {
        if (position >= static_cast<int>(genes.size()))
            return false;
        // The cast drops the fraction, so 37.9 becomes weight 37.
        m.weight = static_cast<short>(genes[static_cast<std::size_t>(position)]);
        ++position;
        m_totalWeight += m.weight;
    }
    // All weights at 0 would make every output missing, so such a candidate is refused.
    return m_totalWeight != 0;
}

void CCommitteeFunction::WriteConstantsToInputs(CFunctionInputPtrList& inputs)
{
    for (std::size_t i = 0; i < m_members.size() && i < inputs.size(); ++i)
        inputs[i]->m_samples = m_members[i].weight;
}

bool CCommitteeFunction::RestoreState(CUDBDatabase* database)
{
    return RestoreStateRows(database, [&](engine::FunctionStateStore& store) {
        bool ok = true;
        for (Member& m : m_members) {
            const double last = store.ReadValue(ok);
            if (!ok)
                return false;
            const double held = store.ReadValue(ok);
            if (!ok)
                return false;
            m.lastSignal = last;
            m.heldValue = held;
        }
        // One read too many is deliberate: it has to fail, otherwise the stored state belongs to a
        // longer member list.
        store.ReadValue(ok);
        return !ok; // nothing left after the members
    });
}

bool CCommitteeFunction::SaveState(CUDBDatabase* database, bool overwrite)
{
    return SaveStateRows(database, overwrite,
                         [&](engine::FunctionStateStore& store, std::int32_t fieldId, std::int32_t& index, bool over) {
                             bool written = true;
                             for (const Member& m : m_members) {
                                 written = store.WriteValue(fieldId, index++, m.lastSignal, over);
                                 if (!written)
                                     return false;
                                 written = store.WriteValue(fieldId, index++, m.heldValue, over);
                                 if (!written)
                                     return false;
                             }
                             return written;
                         });
}

namespace engine {

std::unique_ptr<CFunction> CreateCommitteeFunction(CUDBDatabase&, const CUDBFieldsSet& row, std::int32_t fieldId)
{
    return std::make_unique<CCommitteeFunction>(row, fieldId);
}

} // namespace engine
