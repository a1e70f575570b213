#pragma once

// The network object of createNetwork type 1 and the base of the extended class: supervised
// training by backpropagation. Beside the forward components it holds a backpropagation plane
// (one dual per forward component, a momentum search per weighted one), the error criterion fed
// with the desired signal, automatic normalization, the epoch loop with optional cross validation,
// best-weights files, per-epoch costs and input optimisation. Static topologies (families 0 to 2)
// take one sample per exemplar, dynamic ones (3 and 4) several.

#include "network/topologies/RecallNetwork.h"

#include <memory>
#include <string>
#include <vector>

class BackAxon;
class BackSynapse;
class ExemplarDataAccess;
class L2TemporalCriterion;
class BackCriterion;
class Momentum;

class LearningNetwork : public RecallNetwork {
public:
    explicit LearningNetwork(const network::TopologyDefinition& topology);
    ~LearningNetwork() override;

    int RandomizeWeights() override;
    int Reset() override;
    int GetResponse(int exemplars, const float* inputs, float* outputs) override;
    int GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither) override;
    int Free() override;

    int Train(int epochs, int samples, const float* inputs, const float* desired, int cvSamples, const float* cvInputs,
              const float* cvDesired) override;
    int SetBestCost(float cost) override;
    int GetBestCost(float* out) override;
    int GetEpochOfBestCost(int* out) override;
    int SetBestWeightsPathName(const char* path) override;
    int GetBestWeightsPathName(char* buffer, int size, int* length) override;
    int SetSaveBestWeightsEnabled(bool on) override;
    int GetSaveBestWeightsEnabled(bool* out) override;
    int SetSaveBestWeightsForTraining(bool on) override;
    int GetSaveBestWeightsForTraining(bool* out) override;
    int SetCrossValidationEnabled(bool on) override;
    int GetCrossValidationEnabled(bool* out) override;
    int GetInput(const float* initialInputs, const float* desiredOutputs, float tolerance, float* inputs) override;
    int SetAutoComputeInputNormCoeff(bool on) override;
    int GetAutoComputeInputNormCoeff(bool* out) override;
    int SetAutoComputeOutputNormCoeff(bool on) override;
    int GetAutoComputeOutputNormCoeff(bool* out) override;
    int RemoveInputNormalization() override;
    int RemoveOutputNormalization() override;
    int SetInputNormMin(float value) override;
    int GetInputNormMin(float* out) override;
    int SetInputNormMax(float value) override;
    int GetInputNormMax(float* out) override;
    int SetOutputNormMin(float value) override;
    int GetOutputNormMin(float* out) override;
    int SetOutputNormMax(float value) override;
    int GetOutputNormMax(float* out) override;
    int SetNormalizeInputByChannel(bool on) override;
    int GetNormalizeInputByChannel(bool* out) override;
    int SetNormalizeOutputByChannel(bool on) override;
    int GetNormalizeOutputByChannel(bool* out) override;
    int GetCostData(float* costs) override;
    int GetCrossValidationCostData(float* costs) override;
    int GetNumberOfEpochsTrained(int* out) override;
    int SeedRandom(unsigned seed) override;

    void BuildComponents() override;
    void DimensionComponents() override;
    void ConnectComponents() override;
    int ReadComponentSections(network::Stream& file) override;
    void WriteComponentSections(network::Stream& file) override;

    int UnsupportedCode() const override { return network::kEngineNotForLearning; }

    // For tests.
    NetComponent* Dual(const std::string& forwardName) const;
    Momentum* Gradient(const std::string& forwardName) const;
    L2TemporalCriterion* CriterionComponent() const { return m_criterion.get(); }
    bool ReplaysBackwardFiring() const { return m_backwardPlan.IsUsable(); }
    // Fires the network over the samples of one exemplar and back-propagates it, without any
    // weight update: the gradient sums of the duals then hold the exemplar's gradient.
    void AccumulateExemplarGradient(int exemplar, const float* inputs, const float* desired);

protected:
    // Samples per exemplar and back-propagated samples (1 in static topologies).
    int SamplesPerExemplarValue() const { return Topology().dynamic ? m_samplesPerExemplar : 1; }
    int BackpropSamplesValue() const { return Topology().dynamic ? m_backpropSamples : 1; }

    // Lists the plane for the per-exemplar loops.
    void CollectPlane();
    void CollectFrameMoves();
    void PrepareBackward();
    void FireBackward();
    void RestoreAfterBackward();
    void ApplyUpdates();
    // On or off: the duals of full synapses and of bias, linear and tanh axons step their twins'
    // weights in the backward pass, where their searches are plain momentum and nothing watches
    // the weights in between.
    void SetStepByDuals(bool on);
    void EndTraining();
    void ComputeInputNormalization(int samples, const float* inputs);
    void ComputeOutputNormalization(int samples, const float* desired);
    void ComputeDesiredStatistics(int samples, const float* desired);
    // Writes the best-weights file; false when it could not be written.
    bool WriteBestWeights(bool crossValidation);
    // Re-attaches synapses, duals and gradient searches after axons changed size.
    void FollowResizedAxons() override;
    // The duals' axon sections have their twins' sizes, the criterion the output axon's.
    int CheckDependentSections(network::Stream& file, const std::vector<FileShape>& shapes) override;
    // Gradient sums and the criterion's accumulators that a run without training must not leave
    // behind for the next training run.
    std::vector<std::vector<float>> SaveGradientSums() const;
    void RestoreGradientSums(const std::vector<std::vector<float>>& sums);
    void DiscardPendingCost();
    BackAxon* InputDual() const;
    static void DeliverDesired(float* data, int rows, int columns, void* user);

    // The plane, indexed by forward component (the output axon's dual and search included).
    std::vector<std::unique_ptr<NetComponent>> m_duals;
    std::vector<std::unique_ptr<Momentum>> m_gradients;
    std::unique_ptr<L2TemporalCriterion> m_criterion;
    std::unique_ptr<BackCriterion> m_criterionDual;
    std::unique_ptr<ExemplarDataAccess> m_desiredAccess;
    // The same plane, listed for the per-exemplar loops.
    std::vector<BackAxon*> m_axonDuals; // the criterion's dual last
    std::vector<BackSynapse*> m_synapseDuals;
    // The frame moves around the backward pass, listed by CollectFrameMoves: the twins that move
    // plainly are moved here in one flat pass, without their duals; the other duals move theirs.
    // A synapse twin moves plainly only while it has no lag, which is checked at each move.
    std::vector<NetComponent*> m_plainAxonTwins;
    std::vector<BackAxon*> m_otherAxonDuals;
    std::vector<std::pair<NetComponent*, BackSynapse*>> m_plainSynapseTwins;
    std::vector<BackSynapse*> m_otherSynapseDuals;
    struct Update {
        Momentum* search;
        NetComponent* forward;
        // Set while the dual steps the weights and forward's weight check is the plain one: the
        // update may be completed without ApplyUpdate.
        bool dualStepped;
    };
    std::vector<Update> m_updates;
    std::vector<NetComponent*> m_backwardStarters;
    network::FiringPlan m_backwardPlan;

    std::vector<float> m_stepSizes; // step-size order
    const float* m_desiredCursor = nullptr;
    std::string m_bestWeightsPath;
    bool m_saveBestWeights = false;
    int m_epochOfBestCost = 0;
    bool m_saveBestForTraining = true;
    bool m_crossValidation = false;
    int m_updateMethod = 1;
    int m_customExemplarsPerUpdate;
    bool m_autoInputNormalization = true;
    bool m_autoOutputNormalization = true;
    float m_inputMin = -1.0f;
    float m_inputMax = 1.0f;
    float m_outputMin = -1.0f;
    float m_outputMax = 1.0f;
    bool m_inputByChannel = true;
    bool m_outputByChannel = true;
    int m_samplesPerExemplar = 4;
    int m_backpropSamples = 4;
    std::vector<float> m_trainingCosts;
    std::vector<float> m_crossValidationCosts;
    bool m_hasCrossValidationCosts = false;
    int m_epochsTrained = 0;
    network::EpochCallback m_epochCallback = nullptr;
    float m_currentCost = 0.0f;
    float m_currentCrossValidationCost = 0.0f;
};
