/*
 * Holds, compares and resets the genetic-search settings of one field. Values come from a table
 * row through LoadFromSet or from the built-in defaults of Init and SetDefaultsFor, and
 * AssignIfChanged takes over other settings only when IsEqual finds a difference. IsSearchTooShort
 * measures the three limits against the numbers SetDefaultsFor hands out, so the two must change
 * together.
 */
#include "database/portfolio/values/UDBFieldGeneticData.h"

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
    if (m_flags != other.m_flags || m_populationSize != other.m_populationSize || m_mutation != other.m_mutation ||
        m_crossover != other.m_crossover || m_maximumGenerations != other.m_maximumGenerations ||
        m_maximumTime != other.m_maximumTime || m_improvementGenerations != other.m_improvementGenerations ||
        m_seed != other.m_seed)
        return false;
    // The flags are known to be equal here, so testing one side settles it for both.
    if (m_flags & kFlagTopologyMask)
        return m_topologyMask[0] == other.m_topologyMask[0] && m_topologyMask[1] == other.m_topologyMask[1];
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
    // Bit 37, for example, is bit 5 of the second word. The answer does not depend on
    // kFlagTopologyMask.
    if (bit < 0 || bit > 63)
        return false;
    return (m_topologyMask[bit / 32] >> (bit % 32)) & 1u;
}

void CUDBFieldGeneticData::Init(short type)
{
    m_topologyMask[0] = m_topologyMask[1] = 0;
    m_populationSize = 25;
    m_mutation = 0.5;
    m_crossover = 0.9;
    m_improvementGenerations = 0;
    m_seed = 1;
    if (type == kTypeTraining) {
        m_flags = 0xF0003;
        m_maximumGenerations = 100;
        m_maximumTime = 300;
    } else {
        m_flags = 2051;
        m_maximumGenerations = 500;
        m_maximumTime = 5;
    }
}

void CUDBFieldGeneticData::SetDefaultsFor(short type, bool shortSearch, bool keepFlags)
{
    m_topologyMask[0] = m_topologyMask[1] = 0;
    m_populationSize = 25;
    m_mutation = 0.5;
    m_crossover = 0.9;
    m_seed = 1;
    if (!keepFlags)
        m_flags = type == kTypeTraining ? 0x212010B : 2059;
    // None of the flag values set just above contains kFlagLargeSearch, so the large limits come
    // up only when the caller keeps flags that have it.
    const bool large = (m_flags & kFlagLargeSearch) != 0;
    if (type == kTypeTraining && shortSearch) {
        m_maximumTime = 15;
        m_maximumGenerations = large ? 250 : 10;
        m_improvementGenerations = large ? 50 : 5;
    } else if (type == kTypeTraining) {
        m_maximumTime = 300;
        m_maximumGenerations = large ? 2500 : 100;
        m_improvementGenerations = large ? 500 : 25;
    } else {
        m_maximumTime = 5;
        m_maximumGenerations = large ? 10000 : 500;
        m_improvementGenerations = large ? 2500 : 100;
    }
}

bool CUDBFieldGeneticData::IsSearchTooShort() const
{
    const bool large = (m_flags & kFlagLargeSearch) != 0;
    int below = 0;
    // Midpoints: time (15 + 300) / 2 = 157.5, cut to 157; generations (10 + 100) / 2 = 55 or (250
    // + 2500) / 2 = 1375; improvement (5 + 25) / 2 = 15 or (50 + 500) / 2 = 275. A limit equal to
    // its midpoint does not count as below.
    if (m_maximumTime < 157)
        ++below;
    if (m_maximumGenerations < (large ? 1375 : 55))
        ++below;
    if (m_improvementGenerations < (large ? 275 : 15))
        ++below;
    return below >= 2;
}

void CUDBFieldGeneticData::LoadFromSet(const CUDBFieldGeneticSet& set)
{
    m_flags = set.m_flags;
    m_populationSize = set.m_populationSize;
    m_mutation = set.m_mutation;
    m_crossover = set.m_crossover;
    m_maximumGenerations = set.m_maximumGenerations;
    m_maximumTime = set.m_maximumTime;
    m_improvementGenerations = set.m_improvementGenerations;
    m_seed = set.m_seed;
    m_topologyMask[0] = set.m_topologyFlags[0];
    m_topologyMask[1] = set.m_topologyFlags[1];
}
