/*
 * Carries the settings of one network element between the topology row, the field's own row and
 * the learning defaults. LoadFromTopology has to come first: it sets the code and hidden layer
 * that the later checks and formulas depend on, and it zeroes the settings that LoadFieldSettings
 * then fills. Nothing here touches a database; rows are read or filled in place.
 */
#include "engine/functions/PredictionComponent.h"

#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"

#include <algorithm>

void CPredictionComponent::LoadFromTopology(const CMDBComponentsSet& row)
{
    m_code = static_cast<unsigned short>(row.m_type);
    m_hiddenLayer = row.m_hiddenLayer;
    m_defaultStepSize = row.m_defaultStepSize;
    m_displayOrder = row.m_displayOrder;
    for (int i = 0; i < kInputCount; ++i)
        m_inputs[static_cast<std::size_t>(i)] = row.m_inputs[i];
    m_pes = 0;
    m_memoryTaps = 0;
    m_stepSize = 0.0;
    m_momentum = 0.0;
    m_fanIn = 0;
    m_fanOut = 0;
}

bool CPredictionComponent::LoadFieldSettings(const CUDBFieldComponentsSet& row)
{
    m_pes = row.m_pes;
    m_memoryTaps = row.m_memoryTaps;
    m_stepSize = row.m_stepSize;
    m_momentum = row.m_momentumRate;
    m_displayOrder = row.m_displayOrder;
    const bool sizedLayer = IsHiddenLayer() && m_hiddenLayer != 0;
    // Both tests work in both directions: a size on an element that takes none fails just as a
    // missing size does. The values are already stored when the answer is false.
    return (m_pes > 0) == sizedLayer && (m_memoryTaps > 0) == IsMemory();
}

void CPredictionComponent::StoreFieldSettings(CUDBFieldComponentsSet& row) const
{
    row.m_pes = m_pes;
    row.m_memoryTaps = m_memoryTaps;
    row.m_momentumRate = m_momentum;
    row.m_stepSize = m_stepSize;
    row.m_displayOrder = m_displayOrder;
}

bool CPredictionComponent::IsLearning() const
{
    const int group = m_code & kGroupMask;
    return group == kHiddenLayerGroup || IsLearnableMemory() || group == kLearnableElementGroup ||
           (m_code >= kLearningFirst && m_code <= kLearningLast);
}

void CPredictionComponent::ResetLearningParameters()
{
    if (IsLearning()) {
        m_stepSize = m_defaultStepSize;
        m_momentum = kDefaultMomentum;
    } else {
        m_stepSize = 0.0;
        m_momentum = 0.0;
    }
}

void CPredictionComponent::SetDefaultTaps(int inputs)
{
    // Integer division throughout: 10 inputs on a learnable memory give 20 / 3 = 6, and hidden
    // layer 2 makes that 6 / 4 = 1.
    int taps = IsLearnableMemory() ? 2 * inputs / 3 : inputs;
    if (m_hiddenLayer > 0)
        taps /= 2 * m_hiddenLayer;
    m_memoryTaps = static_cast<short>(std::max(taps, 1));
}
