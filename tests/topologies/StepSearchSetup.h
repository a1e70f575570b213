#pragma once

#include "network/components/searches/Momentum.h"
#include "network/components/NetComponent.h"

#include <bit>
#include <cstdint>

// What the dual-step tests share: the search they step with and the twin weights they start from.
namespace steptest {

inline void SetUpSearch(Momentum& search, NetComponent* dual, bool individual, bool decay)
{
    search.SetComponent(dual);
    search.SetIndividualStepSizes(individual);
    search.SetStepSize(0.03f);
    search.SetMomentum(0.7f);
    search.SetWeightDecay(decay);
    search.SetDecayRate(0.01f);
}

// A spread of weights of both signs, different from one weight to the next.
inline float StartWeight(int k)
{
    return 0.37f * static_cast<float>((k * 7) % 11) - 1.9f;
}

inline std::uint32_t Bits(float v)
{
    return std::bit_cast<std::uint32_t>(v);
}

} // namespace steptest
