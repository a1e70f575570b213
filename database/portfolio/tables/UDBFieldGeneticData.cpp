/*
 * Holds the settings of a genetic search in memory, apart from the database row. It compares and
 * copies them, fills in defaults by search type and judges whether the limits amount to a short
 * search. The flags steer much of this: they decide whether the topology mask counts in a
 * comparison and which scale of generation limits applies.
 */
#include "database/portfolio/tables/UDBFieldGeneticData.h"

#include "database/portfolio/tables/UDBFieldGeneticTable.h"

void CUDBFieldGeneticData::Clear()
{
    *this = CUDBFieldGeneticData();
}

void CUDBFieldGeneticData::CopyFrom(const CUDBFieldGeneticData& other)
{
    *this = other;
}

bool CUDBFieldGeneticData::IsEqual(const CUDBFieldGeneticData& other) const
{
    if (m_nFlags != other.m_nFlags || m_lPopulationSize != other.m_lPopulationSize ||
        m_dMutation != other.m_dMutation || m_dCrossover != other.m_dCrossover ||
        m_lMaximumGenerations != other.m_lMaximumGenerations || m_lMaximumTime != other.m_lMaximumTime ||
        m_lImprovementGenerations != other.m_lImprovementGenerations || m_lSeed != other.m_lSeed)
        return false;
    // The flags are already known to be equal, so testing one side is enough. Without
    // kFlagTopologyMask the mask has no effect: two objects differing only there are equal, and
    // AssignIfChanged then keeps the old mask.
    if (m_nFlags & kFlagTopologyMask)
        return m_nTopologyMask[0] == other.m_nTopologyMask[0] && m_nTopologyMask[1] == other.m_nTopologyMask[1];
    return true;
}

bool CUDBFieldGeneticData::AssignIfChanged(const CUDBFieldGeneticData& other)
{
    if (IsEqual(other))
        return false;
    CopyFrom(other);
    return true;
}

bool CUDBFieldGeneticData::IsMaskBitSet(int bit) const
{
    if (bit < 0 || bit > 63)
        return false;
    // Each element holds 32 bits: bit 37 is bit 5 of element 1.
    return (m_nTopologyMask[bit / 32] >> (bit % 32)) & 1u;
}

void CUDBFieldGeneticData::Init(short type)
{
    m_nTopologyMask[0] = m_nTopologyMask[1] = 0;
    m_lPopulationSize = 25;
    m_dMutation = 0.5;
    m_dCrossover = 0.9;
    m_lImprovementGenerations = 0;
    m_lSeed = 1;
    if (type == kTypeTraining) {
        m_nFlags = 0xF0003;
        m_lMaximumGenerations = 100;
        m_lMaximumTime = 300;
    } else {
        m_nFlags = 2051;
        m_lMaximumGenerations = 500;
        m_lMaximumTime = 5;
    }
}

void CUDBFieldGeneticData::SetDefaultsFor(short type, bool shortSearch, bool keepFlags)
{
    m_nTopologyMask[0] = m_nTopologyMask[1] = 0;
    m_lPopulationSize = 25;
    m_dMutation = 0.5;
    m_dCrossover = 0.9;
    m_lSeed = 1;
    // The flags must be settled before the next line reads them, since they choose between the
    // large and small limits. With keepFlags the caller's existing flags make that choice.
    if (!keepFlags)
        m_nFlags = type == kTypeTraining ? 0x212010B : 2059;
    const bool large = (m_nFlags & kFlagLargeSearch) != 0;
    if (type == kTypeTraining && shortSearch) {
        m_lMaximumTime = 15;
        m_lMaximumGenerations = large ? 250 : 10;
        m_lImprovementGenerations = large ? 50 : 5;
    } else if (type == kTypeTraining) {
        m_lMaximumTime = 300;
        m_lMaximumGenerations = large ? 2500 : 100;
        m_lImprovementGenerations = large ? 500 : 25;
    } else {
        // shortSearch has no influence on types other than training.
        m_lMaximumTime = 5;
        m_lMaximumGenerations = large ? 10000 : 500;
        m_lImprovementGenerations = large ? 2500 : 100;
    }
}

// Each threshold lies midway between the short and full training limits of SetDefaultsFor: time
// (15 + 300) / 2 gives 157, small generations (10 + 100) / 2 gives 55, large ones (250 + 2500) / 2
// give 1375. Changing those defaults means changing these numbers too.
bool CUDBFieldGeneticData::IsSearchTooShort() const
{
    const bool large = (m_nFlags & kFlagLargeSearch) != 0;
    int below = 0;
    if (m_lMaximumTime < 157)
        ++below;
    if (m_lMaximumGenerations < (large ? 1375 : 55))
        ++below;
    if (m_lImprovementGenerations < (large ? 275 : 15))
        ++below;
    // Two of the three limits must be low, so one small value alone does not count. The small
    // non-training defaults 5, 500 and 100 fall below only on time and give false.
    return below >= 2;
}

void CUDBFieldGeneticData::LoadFromSet(const CUDBFieldGeneticSet& set)
{
    m_nFlags = set.m_nFlags;
    m_lPopulationSize = set.m_nPopulationSize;
    m_dMutation = set.m_dMutation;
    m_dCrossover = set.m_dCrossover;
    m_lMaximumGenerations = set.m_lMaximumGenerations;
    m_lMaximumTime = set.m_lMaximumTime;
    m_lImprovementGenerations = set.m_lImprovementGenerations;
    m_lSeed = set.m_lSeed;
    m_nTopologyMask[0] = set.m_nTopologyFlags[0];
    m_nTopologyMask[1] = set.m_nTopologyFlags[1];
}
