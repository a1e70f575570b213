#pragma once

#include "network/components/synapses/FullSynapse.h"

#include <vector>

class DataAccess;

// A full synapse that learns while it fires, by a local rule instead of backpropagation: each
// firing computes the receiver's input from the sender's activity and, while learning is on,
// changes the synapse's own weights (M rows of D, row i belonging to receiver element i). The
// rule may follow a target vector: the receiver's output, or a target of its own fetched through
// a target access at every firing. Here the rule only normalises rows when asked to.
class Unsupervised : public FullSynapse {
public:
    explicit Unsupervised(network::NetContext& context) : FullSynapse(context) {}

    // The learning rule, run after the propagation while learning is on.
    virtual void Learn();
    // The learning rule through the external record: x and the sender's shape, y (the receiver's
    // frame) and the receiver's shape, the weights and the learning rate.
    virtual void LearnExternal();
    // The propagation as Propagate, learning through LearnExternal.
    void ComputeExternally() override;

    void SetLearningRate(float rate);
    float GetLearningRate() const { return m_rate; }
    // The probe views the current learning rate (1 x 1); a scheduler there anneals it in place.
    void SetLearningRateProbe(DataAccess* probe);
    void SetLearning(bool on) { m_learning = on; }
    bool GetLearning() const { return m_learning; }
    void SetDefaultLearning(bool on) { m_defaultLearning = on; }
    // The access fetches the own target (M x 1) at every firing while the own target is used.
    void SetTargetAccess(DataAccess* access);
    void SetUseTarget(bool on);
    bool GetUseTarget() const { return m_useOwnTarget; }
    void SetNormalizeRows(bool on) { m_normalizeRows = on; }
    // The own target while it is used, else the receiver's current frame.
    float* Target() const;

    void ResizeWeights() override;
    void Propagate() override;
    void Fire() override;
    FireProtocol GetFireProtocol() const override { return FireProtocol::Custom; }
    void ClearActivity() override;
    const char* GetPerformName() const override { return "performUnsupervised"; }
    const char* GetTypeName() const override { return "Unsupervised"; }

protected:
    // Rows of the weight matrix divided by their length, when normalising rows.
    void NormalizeRows();
    void SetUpTarget();
    // Row i of the weights.
    float* Row(int i) { return m_weights.data() + static_cast<std::size_t>(i) * m_outputCount; }

    bool m_learning = true;
    bool m_defaultLearning = true;
    float m_rate = 0.01f;
    float m_initialRate = 0.01f;
    DataAccess* m_rateProbe = nullptr;
    bool m_useOwnTarget = false;
    DataAccess* m_targetAccess = nullptr;
    std::vector<float> m_ownTarget;
    bool m_normalizeRows = false;
};
