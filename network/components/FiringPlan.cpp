#include "network/components/FiringPlan.h"

#include "network/components/Axon.h"
#include "network/components/NetContext.h"
#include "network/components/Synapse.h"

#include <algorithm>

namespace network {

namespace {

// Beyond these the walk is not a plain feed-forward pass (a loop without a delay).
constexpr std::size_t kMaxSteps = 100000;
constexpr int kMaxDepth = 10000;

} // namespace

// The steps, each exactly what the walk does at that point.
struct FiringPlan::Steps {
    // The last arrival: the counts restart and the axon activates its frame.
    static void Activate(NetComponent* c, NetComponent*)
    {
        auto* axon = static_cast<Axon*>(c);
        axon->m_arrivals = 0;
        axon->m_emptyArrivals = 0;
        axon->Activate();
    }
    // An axon receiver: the frame is added into it before it fires.
    static void Feed(NetComponent* c, NetComponent* receiver)
    {
        auto* axon = static_cast<Axon*>(c);
        axon->m_next = receiver;
        axon->AddActivityToNext();
    }
    static void Finish(NetComponent* c, NetComponent*) { c->StepActivityForward(); }
    // A synapse fired by its sender axon, which names it as its next component first.
    static void PropagateFrom(NetComponent* c, NetComponent* sender)
    {
        sender->m_next = c;
        Propagate(c, nullptr);
    }
    static void Propagate(NetComponent* c, NetComponent*)
    {
        static_cast<Synapse*>(c)->Propagate();
        c->StepActivityForward();
    }
};

void FiringPlan::Record(const NetContext& context, const std::vector<NetComponent*>& starters)
{
    m_steps.clear();
    m_wiring = context.wiring;
    m_recorded = true;
    std::vector<Arrival> arrivals;
    m_usable = true;
    for (NetComponent* starter : starters)
        if (!starter || !Walk(starter, nullptr, arrivals, 0)) {
            m_usable = false;
            break;
        }
    // An axon still waiting would fire earlier in the next walk than in this one.
    if (m_usable)
        m_usable = std::all_of(arrivals.begin(), arrivals.end(), [](const Arrival& a) { return a.count == 0; });
    if (!m_usable)
        m_steps.clear();
}

bool FiringPlan::Walk(NetComponent* component, NetComponent* sender, std::vector<Arrival>& arrivals, int depth)
{
    if (depth > kMaxDepth || m_steps.size() > kMaxSteps)
        return false;
    if (component->GetActivityProbe() || component->GetWeightProbe())
        return false;
    switch (component->GetFireProtocol()) {
    case NetComponent::FireProtocol::Axon: {
        auto* axon = static_cast<Axon*>(component);
        auto it = std::find_if(arrivals.begin(), arrivals.end(), [&](const Arrival& a) { return a.axon == axon; });
        if (it == arrivals.end()) {
            // The walk starts from an axon that is not half-way through its arrivals.
            if (axon->m_arrivals != 0 || axon->m_emptyArrivals != 0)
                return false;
            arrivals.push_back({axon, 0});
            it = arrivals.end() - 1;
        }
        if (++it->count < axon->m_inputConnections)
            return true;
        it->count = 0;
        m_steps.push_back({&Steps::Activate, axon, nullptr});
        for (std::size_t i = axon->m_receivers.size(); i-- > 0;) {
            NetComponent* receiver = axon->m_receivers[i];
            if (axon->m_receiverIsAxon[i])
                m_steps.push_back({&Steps::Feed, axon, receiver});
            if (!Walk(receiver, axon, arrivals, depth + 1))
                return false;
        }
        m_steps.push_back({&Steps::Finish, axon, nullptr});
        return true;
    }
    case NetComponent::FireProtocol::Synapse: {
        // An axon sender names the synapse as its next component (an axon receiver was named by
        // its Feed step already).
        if (sender && sender->GetFireProtocol() == NetComponent::FireProtocol::Axon)
            m_steps.push_back({&Steps::PropagateFrom, component, sender});
        else
            m_steps.push_back({&Steps::Propagate, component, nullptr});
        return !component->m_next || Walk(component->m_next, component, arrivals, depth + 1);
    }
    case NetComponent::FireProtocol::Custom:
        break;
    }
    return false;
}

} // namespace network
