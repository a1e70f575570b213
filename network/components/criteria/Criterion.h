#pragma once

#include "network/components/axons/Axon.h"
#include "network/components/criteria/CriterionStatistics.h"
#include "network/components/criteria/SensitivityRecorder.h"

#include <vector>

class DataAccess;

// The last component of a learning network. The output axon fires into it, so its activity holds
// the network output; it fetches the desired output of the exemplar through its desired access,
// computes and accumulates the exemplar's cost and turns its activity into the error vector that
// the backpropagation plane carries back. It keeps the costs of the training pass and of the
// cross-validation pass apart and decides when weights are worth saving (the best-cost check).
//
// Optional measures (correlation, performance, confusion, ROC, costs per exemplar and epoch) go to
// attached probes; a cost scale table weights the exemplars of training passes cyclically; and in
// sensitivity recording mode the criterion only records how its input moves against a baseline.
class Criterion : public Axon {
public:
    explicit Criterion(network::NetContext& context);
    ~Criterion() override;

    // The class's own cost of the exemplar, then (here) the accumulation into the pass.
    virtual void ComputeCost();
    // Turns the activity into the error vector.
    virtual void ComputeError() = 0;
    // Before training and before each response or sensitivity run.
    virtual void PrepareEpoch() {}
    // 1 before a cross-validation pass (answers 0), 0 after it (answers the pass's cost).
    virtual float SetCrossValidationPass(int flag);

    // The cost of the running pass per output element and exemplar.
    float ComputeEpochCost(bool withStatistics, bool reset);
    // True when the weights should be saved as the best ones.
    bool CheckBestCost(float cost, bool force);
    // Stores the access and configures it with the desired buffer and this criterion's shape.
    void SetDesiredAccess(DataAccess* access);
    void UseBestValues() { m_useBestValues = true; }

    void SetBestCostCheckEnabled(bool enabled) { m_checkEnabled = enabled; }
    bool GetBestCostCheckEnabled() const { return m_checkEnabled; }
    void SetBestCostCheckInterval(int interval) { m_checkInterval = interval; }
    int GetBestCostCheckInterval() const { return m_checkInterval; }
    void SetBestCostCheckOnRise(bool onRise) { m_checkOnRise = onRise; }
    bool GetBestCostCheckOnRise() const { return m_checkOnRise; }
    void SetBestCost(float cost) { m_bestCost = cost; }
    float GetBestCost() const { return m_bestCost; }
    float GetPendingCost() const { return m_pendingCost; }
    int GetPass() const { return m_pass; }
    float GetTrainingCost() const { return m_trainingCost; }
    float GetCrossValidationCost() const { return m_crossValidationCost; }
    float GetBestTrainingCost() const { return m_bestTrainingCost; }
    float GetCrossValidationCostAtBest() const { return m_crossValidationCostAtBest; }
    // The undivided exemplar costs of the running pass, and its exemplar count.
    float GetCostSum() const { return m_costSum; }
    int GetExemplarCount() const { return m_exemplarCount; }
    float* Desired() { return m_desired.data(); }

    // Probes of the measures; each is configured with its array at once and on every resize.
    void SetEpochCostProbe(DataAccess* probe);
    void SetExemplarCostProbe(DataAccess* probe);
    void SetCorrelationProbe(DataAccess* probe) { m_statistics.SetCorrelationProbe(probe); }
    void SetPerformanceProbe(DataAccess* probe) { m_statistics.SetPerformanceProbe(probe); }
    void SetConfusionProbe(DataAccess* probe) { m_statistics.SetConfusionProbe(probe); }
    void SetConfusionPercentProbe(DataAccess* probe) { m_statistics.SetConfusionPercentProbe(probe); }
    void SetRocProbe(DataAccess* probe) { m_statistics.SetRocProbe(probe); }
    void SetClassificationThreshold(float threshold) { m_statistics.SetClassificationThreshold(threshold); }
    network::CriterionStatistics& Statistics() { return m_statistics; }
    // A caller's table (not owned) of factors applied cyclically to training exemplars.
    void SetCostScaleTable(const float* table, int size)
    {
        m_costScale = table;
        m_costScaleSize = size;
    }
    void SetCostScalePosition(int position) { m_costScalePosition = position; }
    int GetCostScalePosition() const { return m_costScalePosition; }
    // Sensitivity series (R rows of perturbed exemplars after each baseline).
    void SetSensitivityRows(int rows) { m_sensitivity.SetRows(rows); }
    void SetSensitivityRecording(bool on) { m_sensitivity.SetRecording(on); }
    network::SensitivityRecorder& Sensitivity() { return m_sensitivity; }

    void EndEpoch() override;
    const char* GetPerformName() const override { return "performCriterion"; }
    void ClearActivity() override;
    void StepActivityForward() override;
    void RandomizeWeights() override;
    void Activate() override;
    // Firing through an external record: the record's compute function answers the exemplar's
    // cost and leaves the error in the activity; ComputeError is not called.
    void ComputeExternally() override;
    void ReallocateActivity() override;

protected:
    // A criterion whose confusion matrices are shown takes no more outputs than they can hold.
    void CheckShape(const Shape& shape) const override;
    // Whether the exemplar's cost must be computed at all.
    bool CostWanted() const;

    std::vector<float> m_desired;
    DataAccess* m_desiredAccess = nullptr;
    float m_exemplarCost = 0.0f;
    float m_costSum = 0.0f;
    int m_exemplarCount = 0;
    int m_pass = 0;
    float m_trainingCost = 0.0f;
    float m_crossValidationCost = 0.0f;
    float m_bestTrainingCost = 1e9f;
    float m_crossValidationCostAtBest = 1e9f;
    bool m_newBest = false;
    bool m_useBestValues = false;
    int m_savedExemplarCount = 0;
    float m_savedCostSum = 0.0f;
    bool m_checkEnabled = false;
    int m_checkInterval = 25;
    bool m_checkOnRise = true;
    int m_checkCounter = 0;
    float m_bestCost = 1e9f;
    float m_previousCost = 1e9f;
    float m_pendingCost = 1e9f;
    DataAccess* m_epochCostProbe = nullptr;
    DataAccess* m_exemplarCostProbe = nullptr;
    const float* m_costScale = nullptr;
    int m_costScaleSize = 0;
    int m_costScalePosition = 0;
    network::CriterionStatistics m_statistics;
    network::SensitivityRecorder m_sensitivity;
};
