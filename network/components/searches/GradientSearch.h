#pragma once

#include "network/components/NetComponent.h"

#include <algorithm>
#include <cstdint>
#include <vector>

class Criterion;

namespace network {
struct NetContext;
class Stream;
} // namespace network

// Turns accumulated gradients into weight changes. A search is paired with one weighted forward
// component and with that component's backpropagation dual, whose weight array is the gradient
// accumulator (holding the descent direction). When the training loop decides that an update is
// due it calls ApplyUpdate with the forward component: the search changes the forward weights by
// its rule and empties the accumulator. Not a network component: it has no ring.
class GradientSearch {
public:
    explicit GradientSearch(network::NetContext& context);
    virtual ~GradientSearch();
    GradientSearch(const GradientSearch&) = delete;
    GradientSearch& operator=(const GradientSearch&) = delete;

    // The searches whose weights a coordinating search moves together (not owned).
    virtual void SetMemberCount(int n);
    // m = max(n, 1); subclasses re-allocate their per-weight arrays.
    virtual void SetWeightCount(int n);
    virtual void Prepare() {}
    virtual const char* GetPerformName() const { return nullptr; }
    // The class name under which weight files name the search.
    virtual const char* GetTypeName() const { return "GradientSearch"; }
    virtual void ReadWeights(network::Stream& file, std::uint16_t version);
    virtual void ReadParameters(network::Stream&, std::uint16_t) {}
    virtual void WriteWeights(network::Stream& file);
    virtual void WriteParameters(network::Stream&) {}
    virtual void Restart() { Reset(); }
    virtual void SetLimit(float limit) { m_limit = limit; }
    // The update rule; here it only records the forward component.
    virtual void Update(NetComponent* forward) { m_currentComponent = forward; }
    // Empties the gradients.
    virtual void Reset();

    // External access (see network/components/ExternalAccess.h): the record's compute function
    // updates the weights in place of the built-in rule. Describes the search to the record and
    // keeps the state it returns.
    virtual void FetchExternalData();
    // Hands a state that is no longer used to the record's deliver function.
    virtual void DeliverExternalData(network::ExternalState* previous);
    // Describes the search again and delivers the previous state when it changed.
    virtual void UpdateExternalAccess();
    // The caller's record (it must outlive the search or be replaced first), or null.
    virtual void SetExternalAccess(network::SearchAccess* record);
    // The update through the record: the arrays of the rule go to the compute function, then the
    // gradients are emptied.
    virtual void UpdateExternal(NetComponent* forward);
    // A record of the search's own from these parts, with the user value.
    void CreateExternalAccess(network::SearchAccess::ComputeFunction compute,
                              network::SearchAccess::DescribeFunction describe,
                              network::SearchAccess::DeliverFunction deliver, network::ExternalState* state,
                              void* user);
    bool HasExternalAccess() const { return m_external.IsSet(); }
    network::ExternalState* GetExternalState() const { return m_external.State(); }

    // Pairs the search with a dual and sizes it to the dual's weights.
    void SetComponent(NetComponent* dual);
    // Update (UpdateExternal with a record), then the dual's weight probe delivers and non-finite forward weights
    // become 0.
    void ApplyUpdate(NetComponent* forward);
    void SetMember(int index, GradientSearch* member);
    GradientSearch* GetMember(int index) const { return m_members[static_cast<std::size_t>(index)]; }
    int GetMemberCount() const { return static_cast<int>(m_members.size()); }
    void SetCriterion(Criterion* criterion) { m_criterion = criterion; }
    Criterion* GetCriterion() const { return m_criterion; }
    NetComponent* GetComponent() const { return m_gradient; }
    NetComponent* GetCurrentComponent() const { return m_currentComponent; }
    int GetWeightCount() const { return m_weightCount; }
    float GetLimit() const { return m_limit; }

protected:
    // The dual's accumulated values and their number (0 without a dual).
    float* Gradients() const { return m_gradient ? m_gradient->WeightAt(0) : nullptr; }
    int GradientCount() const { return m_gradient ? m_gradient->GetWeightTotal() : 0; }
    // The number of weights an update may touch: within the forward component, the dual and m.
    int UpdateCount(const NetComponent* forward) const
    {
        if (!forward)
            return 0;
        return std::min({forward->GetWeightTotal(), GradientCount(), m_weightCount});
    }
    // Calls the record's compute function with the call.
    void ComputeThroughRecord(network::SearchCall& call)
    {
        if (m_external.CanCompute())
            m_external.Get()->compute(m_external.State(), call, m_external.User());
    }
    // Every gradient to 0.
    void ClearGradients()
    {
        float* g = Gradients();
        if (g)
            std::fill(g, g + GradientCount(), 0.0f);
    }
    void DeliverGradients() const
    {
        if (m_gradient && m_gradient->GetWeightProbe())
            m_gradient->GetWeightProbe()->Deliver();
    }

    network::NetContext& m_context;
    NetComponent* m_gradient = nullptr;
    NetComponent* m_currentComponent = nullptr;
    std::vector<GradientSearch*> m_members;
    Criterion* m_criterion = nullptr;
    int m_weightCount = 1;
    float m_limit = 10000.0f;
    // Set by an update that wrote every forward weight and saw them all finite.
    bool m_leftFinite = false;
    network::ExternalLink<network::SearchAccess> m_external;
};
