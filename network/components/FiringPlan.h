#pragma once

#include "network/components/NetContext.h"

#include <cstdint>
#include <vector>

class NetComponent;

namespace network {

// A network's firing as a flat list of its elementary steps. Firing a component walks the network
// re-entrantly: an axon counts the arrivals of its input connections, and at the last one
// activates, feeds each receiver and fires it, then steps its frame; a synapse propagates, steps
// and fires its receiver. For a network whose wiring does not change that walk is the same at
// every firing, so the plan records it once and replays the same steps in the same order (so the
// results are bit for bit those of the walk) without the recursion, the arrival counting and the
// dispatch of Fire at every step, which dominate small networks.
//
// A plan follows the wiring of its context and is recorded again after any change. Where the walk
// cannot be replayed (a component firing by a protocol of its own, a probe that watches a firing,
// an axon left waiting for arrivals) the plan is unusable and the caller walks as before.
class FiringPlan {
public:
    // True when the plan was recorded at the context's present wiring.
    bool IsCurrent(const NetContext& context) const { return m_recorded && m_wiring == context.wiring; }
    // Records the firing of each starter in turn, as starter->Fire() would walk it.
    void Record(const NetContext& context, const std::vector<NetComponent*>& starters);
    bool IsUsable() const { return m_usable; }
    // Replays a usable plan.
    void Run() const
    {
        for (const Step& step : m_steps)
            step.run(step.component, step.other);
    }

private:
    struct Steps;
    template <class A> struct ActivateStep;
    template <class C> struct FinishStep;
    template <class S> struct PropagateStep;
    template <class S> struct PropagateFromStep;
    struct Step {
        void (*run)(NetComponent*, NetComponent*);
        NetComponent* component;
        NetComponent* other;
    };
    struct Arrival {
        NetComponent* axon;
        int count;
    };

    // Appends the steps of component->Fire(); false when they cannot be replayed.
    bool Walk(NetComponent* component, NetComponent* sender, std::vector<Arrival>& arrivals, int depth);

    std::vector<Step> m_steps;
    std::uint64_t m_wiring = 0;
    bool m_recorded = false;
    bool m_usable = false;
};

} // namespace network
