#include "network/components/FiringPlan.h"

#include "network/components/axons/Axon.h"
#include "network/components/axons/BackAxon.h"
#include "network/components/axons/BackBiasAxon.h"
#include "network/components/criteria/BackCriterion.h"
#include "network/components/synapses/BackFullSynapse.h"
#include "network/components/axons/BackLinearAxon.h"
#include "network/components/synapses/BackSynapse.h"
#include "network/components/axons/BackTanhAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/synapses/FullSynapse.h"
#include "network/components/criteria/L2Criterion.h"
#include "network/components/criteria/L2TemporalCriterion.h"
#include "network/components/axons/LinearAxon.h"
#include "network/components/NetContext.h"
#include "network/components/synapses/Synapse.h"
#include "network/components/axons/TanhAxon.h"

#include <algorithm>
#include <type_traits>
#include <typeinfo>

namespace network {

namespace {

// Beyond these the walk is not a plain feed-forward pass (a loop without a delay).
constexpr std::size_t kMaxSteps = 100000;
constexpr int kMaxDepth = 10000;

// The class of a generic step: the component's operations are dispatched.
struct Dispatched {};
template <class C, class Base> using As = std::conditional_t<std::is_same_v<C, Dispatched>, Base, C>;

} // namespace

// The steps, each exactly what the walk does at that point. Each comes as a generic form, which
// dispatches the component's virtual operations, and as a form for one exact class, which calls that
// class's own operations directly: the same functions the dispatch would reach, without it, and
// open to inlining into the step.
struct FiringPlan::Steps {
    // The last arrival: the counts restart and the axon activates its frame.
    template <class A> static void Activate(NetComponent* c, NetComponent*)
    {
        auto* axon = static_cast<As<A, Axon>*>(c);
        axon->m_arrivals = 0;
        axon->m_emptyArrivals = 0;
        if constexpr (std::is_same_v<A, Dispatched>)
            axon->Activate();
        else
            axon->A::Activate();
    }
    // An axon receiver: the frame is added into it before it fires.
    static void Feed(NetComponent* c, NetComponent* receiver)
    {
        auto* axon = static_cast<Axon*>(c);
        axon->m_next = receiver;
        axon->AddActivityToNext();
    }
    template <class C> static void Finish(NetComponent* c, NetComponent*)
    {
        if constexpr (std::is_same_v<C, Dispatched>)
            c->StepActivityForward();
        else
            static_cast<C*>(c)->C::StepActivityForward();
    }
    // A synapse fired by its sender axon, which names it as its next component first.
    template <class S> static void PropagateFrom(NetComponent* c, NetComponent* sender)
    {
        sender->m_next = c;
        Propagate<S>(c, nullptr);
    }
    template <class S> static void Propagate(NetComponent* c, NetComponent*)
    {
        auto* synapse = static_cast<As<S, Synapse>*>(c);
        if constexpr (std::is_same_v<S, Dispatched>) {
            synapse->Propagate();
            synapse->StepActivityForward();
        } else {
            synapse->S::Propagate();
            synapse->S::StepActivityForward();
        }
    }
};

namespace {

using StepFunction = void (*)(NetComponent*, NetComponent*);

// The classes whose steps are called directly; any other class gets the generic step.
template <class... Classes> struct Kinds {
    // The step of the component's exact class if it is one of the list, else the generic one.
    template <template <class> class Step> static StepFunction For(const NetComponent& c)
    {
        StepFunction chosen = Step<Dispatched>::function;
        ((chosen = typeid(c) == typeid(Classes) ? Step<Classes>::function : chosen), ...);
        return chosen;
    }
};

// The axons' activation and finishing steps are both called directly for these classes.
using AxonKinds = Kinds<Axon, BiasAxon, LinearAxon, TanhAxon, Criterion, L2Criterion, L2TemporalCriterion, BackAxon,
                        BackBiasAxon, BackLinearAxon, BackTanhAxon, BackCriterion>;
using SynapseKinds = Kinds<Synapse, FullSynapse, BackSynapse, BackFullSynapse>;

} // namespace

template <class A> struct FiringPlan::ActivateStep {
    static constexpr StepFunction function = &Steps::Activate<A>;
};
template <class C> struct FiringPlan::FinishStep {
    static constexpr StepFunction function = &Steps::Finish<C>;
};
template <class S> struct FiringPlan::PropagateStep {
    static constexpr StepFunction function = &Steps::Propagate<S>;
};
template <class S> struct FiringPlan::PropagateFromStep {
    static constexpr StepFunction function = &Steps::PropagateFrom<S>;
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
    // A probe watches the firing; an external record computes in place of the class.
    if (component->GetActivityProbe() || component->GetWeightProbe() || component->GetExtraWeightProbe() ||
        component->HasExternalAccess())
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
        m_steps.push_back({AxonKinds::For<ActivateStep>(*axon), axon, nullptr});
        for (std::size_t i = axon->m_receivers.size(); i-- > 0;) {
            NetComponent* receiver = axon->m_receivers[i];
            if (axon->m_receiverIsAxon[i])
                m_steps.push_back({&Steps::Feed, axon, receiver});
            if (!Walk(receiver, axon, arrivals, depth + 1))
                return false;
        }
        m_steps.push_back({AxonKinds::For<FinishStep>(*axon), axon, nullptr});
        return true;
    }
    case NetComponent::FireProtocol::Synapse: {
        // An axon sender names the synapse as its next component (an axon receiver was named by
        // its Feed step already).
        if (sender && sender->GetFireProtocol() == NetComponent::FireProtocol::Axon)
            m_steps.push_back({SynapseKinds::For<PropagateFromStep>(*component), component, sender});
        else
            m_steps.push_back({SynapseKinds::For<PropagateStep>(*component), component, nullptr});
        return !component->m_next || Walk(component->m_next, component, arrivals, depth + 1);
    }
    case NetComponent::FireProtocol::Custom:
        break;
    }
    return false;
}

} // namespace network
