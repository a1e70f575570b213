#pragma once

#include "network/components/searches/Step.h"

#include <type_traits>
#include <vector>

// Gradient steps with momentum, the search of every learning network:
// Delta_j = alpha Delta_j + eta_j g_j, w_j += Delta_j, alpha being the first momentum entry.
// The previous updates are part of its weight-file section.
class Momentum : public Step {
public:
    explicit Momentum(network::NetContext& context);

    virtual void SetMomentum(float value);
    virtual void SetIndividualMomentums(bool on);
    // The probe views the momentums, count x 1.
    virtual void SetMomentumProbe(DataAccess* probe);

    void SetWeightCount(int n) override;
    const char* GetPerformName() const override { return "performMomentum"; }
    const char* GetTypeName() const override { return "Momentum"; }
    // "%d" count and the previous updates, from version 124 on.
    void ReadParameters(network::Stream& file, std::uint16_t version) override;
    void WriteParameters(network::Stream& file) override;
    void Update(NetComponent* forward) override;
    void Reset() override;
    void UpdateExternal(NetComponent* forward) override;
    // A record attached after a pass was prepared: the dual no longer steps for this search.
    void UpdateExternalAccess() override;

    float GetMomentum() const { return m_baseMomentum; }
    void AddToMomentums(float x);
    void ScaleMomentums(float x);
    bool GetIndividualMomentums() const { return m_individualMomentums; }
    const std::vector<float>& Momentums() const { return m_momentums; }
    const std::vector<float>& PreviousUpdates() const { return m_previousUpdates; }
    // The probe views the previous updates, m x 1.
    void SetPreviousUpdateProbe(DataAccess* probe);

    // On-line training applies each exemplar's gradient at once. While on, a full-synapse dual
    // whose weights lie as forward's may call StepWithBackward in place of its backward products:
    // one pass that sums each gradient and steps its weight, sparing the accumulator's round trip
    // and a second pass; the next Update then only completes the update it did.
    void SetStepByDual(bool on)
    {
        m_stepByDual = on;
        m_dualStepped = false;
        m_prepared = {};
    }
    bool StepsByDual() const { return m_stepByDual; }
    // The dual's backward step (r += W^T x, g += x y^T over rows x columns of forward's weights w)
    // with this search's step of every weight folded in, each with the operations of an Update
    // after the plain backward step, so the results are the same bits. False, having done
    // nothing, when the matrix is not all of the weights an Update would step.
    bool StepWithBackward(NetComponent* forward, float* r, const float* x, const float* y, int rows, int columns);
    // The same for a dual whose gradients lie one to one as forward's weights (the bias axons'
    // duals): g += added over n gradients, each weight stepped as an Update would step it right
    // after its gradient is summed. False, having done nothing, when n is not every weight.
    bool StepWithAddedGradients(NetComponent* forward, const float* added, int n);
    // A training pass's steps by one dual, checked once as the pass starts (after
    // SetStepByDual(true)): forward and the shape the dual would pass to StepWithBackward (rows x
    // columns), or to StepWithAddedGradients (rows, columns 0). True when the steps are prepared;
    // then StepPrepared / StepPreparedAdded do what those calls would do without checking again.
    // Nothing of it changes during a pass: the weights are not resized while training runs.
    bool PrepareDualSteps(NetComponent* forward, int rows, int columns);
    bool StepPrepared(float* r, const float* x, const float* y);
    bool StepPreparedAdded(const float* added);
    // The rest of an update after the dual stepped, when nothing is left to do for it: every
    // weight was stepped and is finite, no probe watched the dual's or forward's weights as they
    // were stepped nor watches the previous updates, and forward's weight check is the plain one
    // (the caller knows its class). Does what ApplyUpdate would do; false, having done nothing,
    // when ApplyUpdate is needed.
    bool CompleteDualStep(NetComponent* forward)
    {
        if (!m_dualStepped || !m_dualComplete || m_previousUpdateProbe)
            return false;
        m_dualStepped = false;
        m_currentComponent = forward;
        return true;
    }

protected:
    // A step by the dual checked: what it steps and how. Null forward: nothing prepared.
    struct PreparedSteps {
        NetComponent* forward = nullptr;
        float* g = nullptr;
        float* w = nullptr;
        float* previous = nullptr;
        int rows = 0;
        int columns = 0;
        int m = 0;
        // Every weight of forward is stepped and no probe watches its or the dual's weights.
        bool whole = false;
        // Every gradient sum is +0, as each prepared step leaves it: the steps neither read nor
        // write them.
        bool zeroSums = false;
    };
    // The record of a step by the dual that stepped p's weights and found nonFinite of them not finite.
    void NoteStep(const PreparedSteps& p, int nonFinite)
    {
        m_dualStepped = true;
        m_dualNonFinite = nonFinite;
        m_dualStepCount = p.m;
        m_dualComplete = nonFinite == 0 && p.whole;
    }
    // The arrays and shape of a step by the dual (columns 0: an added-gradients step over rows),
    // checked as StepWithBackward and StepWithAddedGradients need; null forward when no such step
    // can be taken.
    PreparedSteps StepArrays(NetComponent* forward, int rows, int columns);
    // The steps themselves; each answers how many stepped weights are not finite.
    int BackwardStep(const PreparedSteps& p, float* r, const float* x, const float* y);
    int AddedStep(const PreparedSteps& p, const float* added);
    // The momentum step with the current step sizes.
    void MomentumUpdate(NetComponent* forward);
    // steps(individual, decay) with this search's kind of step over m weights as two compile-time
    // flags (std::bool_constant): a step size per weight, and weight decay.
    template <class Steps> int WithStepKind(int m, Steps&& steps) const
    {
        using Yes = std::true_type;
        using No = std::false_type;
        if (m_individualStepSizes && static_cast<int>(m_stepSizes.size()) >= m)
            return m_weightDecay ? steps(Yes{}, Yes{}) : steps(Yes{}, No{});
        return m_weightDecay ? steps(No{}, Yes{}) : steps(No{}, No{});
    }
    void DeliverMomentums() const;
    void DeliverPreviousUpdates() const
    {
        if (m_previousUpdateProbe)
            m_previousUpdateProbe->Deliver();
    }
    // Reads "%d" n and n values into values[0 .. min(n, weight total)).
    void ReadArray(network::Stream& file, std::vector<float>& values) const;
    void WriteArray(network::Stream& file, const std::vector<float>& values) const;

    float m_baseMomentum = 0.5f;
    std::vector<float> m_momentums;
    std::vector<float> m_previousUpdates;
    DataAccess* m_momentumProbe = nullptr;
    DataAccess* m_previousUpdateProbe = nullptr;
    bool m_individualMomentums = false;
    bool m_stepByDual = false;
    // Set by StepWithBackward until the Update that completes it.
    bool m_dualStepped = false;
    // With m_dualStepped: what CompleteDualStep needs of the step, noted while the step's data is
    // at hand.
    bool m_dualComplete = false;
    int m_dualNonFinite = 0;
    int m_dualStepCount = 0;
    PreparedSteps m_prepared;
};
