#pragma once

// The network object of createNetwork type 0 and the base of the two learning classes. It builds
// the forward components of its topology, wires them, carries the normalization coefficients and
// the input mask, and computes responses and input sensitivities. The operations of the training
// and extended exports are stubs here that answer UnsupportedCode().

#include "network/components/axons/Axon.h"
#include "network/components/FiringPlan.h"
#include "network/components/NetContext.h"
#include "network/topologies/EngineInterface.h"
#include "network/topologies/TopologyDefinition.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace network {
class Stream;
}

class RecallNetwork {
public:
    explicit RecallNetwork(const network::TopologyDefinition& topology);
    virtual ~RecallNetwork();
    RecallNetwork(const RecallNetwork&) = delete;
    RecallNetwork& operator=(const RecallNetwork&) = delete;

    // Virtual operations, in the order of the engine exports.
    virtual int Init();
    virtual int RandomizeWeights();
    virtual int Reset();
    virtual int GetResponse(int exemplars, const float* inputs, float* outputs);
    virtual int GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither);
    virtual int Free();

    virtual int Train(int epochs, int samples, const float* inputs, const float* desired, int cvSamples,
                      const float* cvInputs, const float* cvDesired);
    virtual int SetBestCost(float cost);
    virtual int GetBestCost(float* out);
    virtual int GetEpochOfBestCost(int* out);
    virtual int SetBestWeightsPathName(const char* path);
    virtual int GetBestWeightsPathName(char* buffer, int size, int* length);
    virtual int SetSaveBestWeightsEnabled(bool on);
    virtual int GetSaveBestWeightsEnabled(bool* out);
    virtual int SetSaveBestWeightsForTraining(bool on);
    virtual int GetSaveBestWeightsForTraining(bool* out);
    virtual int SetCrossValidationEnabled(bool on);
    virtual int GetCrossValidationEnabled(bool* out);
    virtual int GetInput(const float* initialInputs, const float* desiredOutputs, float tolerance, float* inputs);
    virtual int SetAutoComputeInputNormCoeff(bool on);
    virtual int GetAutoComputeInputNormCoeff(bool* out);
    virtual int SetAutoComputeOutputNormCoeff(bool on);
    virtual int GetAutoComputeOutputNormCoeff(bool* out);
    virtual int RemoveInputNormalization();
    virtual int RemoveOutputNormalization();
    virtual int SetInputNormMin(float value);
    virtual int GetInputNormMin(float* out);
    virtual int SetInputNormMax(float value);
    virtual int GetInputNormMax(float* out);
    virtual int SetOutputNormMin(float value);
    virtual int GetOutputNormMin(float* out);
    virtual int SetOutputNormMax(float value);
    virtual int GetOutputNormMax(float* out);
    virtual int SetNormalizeInputByChannel(bool on);
    virtual int GetNormalizeInputByChannel(bool* out);
    virtual int SetNormalizeOutputByChannel(bool on);
    virtual int GetNormalizeOutputByChannel(bool* out);
    virtual int GetCostData(float* costs);
    virtual int GetCrossValidationCostData(float* costs);
    virtual int GetNumberOfEpochsTrained(int* out);
    virtual int SeedRandom(unsigned seed);

    virtual int SetUpdateMethod(int method);
    virtual int GetUpdateMethod(int* out);
    virtual int SetCustomExemplarsPerUpdate(int count);
    virtual int GetCustomExemplarsPerUpdate(int* out);
    virtual int GetGradient(const float* outputErrors, float* inputGradient);
    virtual int SetNumberOfInputs(int count);
    virtual int SetNumberOfOutputs(int count);
    virtual int GetNumberOfHiddenLayers(int* out);
    virtual int SetNumberOfHiddenLayerPEs(int layer, int count);
    virtual int GetNumberOfHiddenLayerPEs(int layer, int* out);
    virtual int GetNumberOfStepSizes(int* out);
    virtual int SetStepSize(int index, float value);
    virtual int GetStepSize(int index, float* out);
    virtual int BumpStepSizes(float percent);
    virtual int GetNumberOfMomentums(int* out);
    virtual int SetMomentum(int index, float value);
    virtual int GetMomentum(int index, float* out);
    virtual int SetSamplesPerExemplar(int count);
    virtual int GetSamplesPerExemplar(int* out);
    virtual int SetSamplesPerExemplarBackprop(int count);
    virtual int GetSamplesPerExemplarBackprop(int* out);
    virtual int IsDynamicNetwork(bool* out);
    virtual int GetNumberOfTDNNAxons(int* out);
    virtual int SetNumberOfTDNNAxonTaps(int axon, int taps);
    virtual int GetNumberOfTDNNAxonTaps(int axon, int* out);
    virtual int SetOnEpochEndedFunctionPointer(network::EpochCallback callback);
    virtual int GetCurrentCost(float* out);
    virtual int GetCurrentCrossValidationCost(float* out);
    virtual int SetInputDataMask(const int* mask);
    virtual int GetInputDataMask(int* mask);
    virtual int RemoveInputDataMask(bool redimension);
    virtual int SetUseRecencyOfObservationScaling(bool on);
    virtual int SetUseDirectionOfChangeScaling(bool on);
    virtual int SetUseMagnitudeOfChangeScaling(bool on);
    virtual int SetSmallChangeScale(float value);
    virtual int SetLargeChangeScale(float value);
    virtual int SetRightDirectionScale(float value);
    virtual int SetWrongDirectionScale(float value);
    virtual int SetSmallChangeRightDirectionScale(float value);
    virtual int SetLargeChangeRightDirectionScale(float value);
    virtual int SetSmallChangeWrongDirectionScale(float value);
    virtual int SetLargeChangeWrongDirectionScale(float value);
    virtual int SetDiscountRate(float value);
    virtual int SetDataPreDifferenced(bool on);

    virtual void BuildComponents();
    virtual void DimensionComponents();
    virtual void ConnectComponents();
    // Weight-file sections; nonzero results as the weight-file reader expects them.
    virtual int ReadComponentSections(network::Stream& file);
    virtual void WriteComponentSections(network::Stream& file);
    virtual void WriteNormalizationSections(network::Stream& file);
    int ReadNormalizationSections(network::Stream& file);

    // Non-virtual services.
    int GetInputOutputInfo(int* inputs, int* outputs) const;
    int LoadWeights(const char* path);
    int SaveWeights(const char* path);
    int ActiveInputCount() const { return m_hasInputMask ? m_activeInputCount : m_inputCount; }
    int InputCount() const { return m_inputCount; }
    int OutputCount() const { return m_outputCount; }
    std::uint16_t WeightFileVersion() const { return m_weightFileVersion; }
    const network::TopologyDefinition& Topology() const { return m_topology; }
    network::NetContext& Context() { return m_context; }

    // The result code of an operation this class does not support.
    virtual int UnsupportedCode() const { return network::kEngineNotForRecall; }

    // For tests: a forward component by name, or nullptr.
    NetComponent* ForwardComponent(const std::string& name) const;
    // For tests: the last forward firing replayed its recorded plan.
    bool ReplaysForwardFiring() const { return m_forwardPlan.IsUsable(); }

protected:
    void FireNetwork();
    void LoadInput(int exemplar, const float* inputs);
    void StoreOutput(int exemplar, float* outputs);
    void StoreRawOutput(int exemplar, float* outputs);
    Axon* InputAxon() const
    {
        return static_cast<Axon*>(m_forward[static_cast<std::size_t>(m_topology.inputAxon)].get());
    }
    Axon* OutputAxon() const
    {
        return static_cast<Axon*>(m_forward[static_cast<std::size_t>(m_topology.outputAxon)].get());
    }
    NetComponent* Forward(int index) const { return m_forward[index].get(); }
    // Re-attaches every forward synapse to the current sizes of its axons.
    void UpdateForwardSynapses();
    // Called after a weight file changed the size of an axon: everything attached follows.
    virtual void FollowResizedAxons();
    // Rows, columns and taps of every forward axon, to see whether a weight file changed one.
    std::vector<int> AxonShapes() const;
    // The sizes of one forward axon as its weight-file section states them.
    struct FileShape {
        int rows = 0;
        int columns = 0;
        int taps = 0;    // 1 for axons without memory
        int inputs = 0;  // rows x columns
        int outputs = 0; // inputs x taps
    };
    // Checks every size in the file against the topology and against each other before anything
    // is read: 0, 1 section absent, 2 size differs; network::DataError for sizes out of range or
    // more values announced than the file can hold.
    int CheckFileDimensions(network::Stream& file);
    // The shapes of the forward axons (synapses left empty): 0, or 1 when a section is absent;
    // network::DataError for sizes out of range.
    int ReadFileShapes(network::Stream& file, std::vector<FileShape>& shapes);
    // The learning classes' own sections that follow the forward axons' sizes, checked the same
    // way.
    virtual int CheckDependentSections(network::Stream&, const std::vector<FileShape>&) { return 0; }

    const network::TopologyDefinition& m_topology;
    network::NetContext m_context;                        // outlives every component
    std::vector<std::unique_ptr<NetComponent>> m_forward; // build order
    network::FiringPlan m_forwardPlan;

    std::vector<float> m_inputScale;
    std::vector<float> m_inputOffset;
    std::vector<float> m_outputScale;
    std::vector<float> m_outputOffset;
    bool m_inputNormalization = false;
    bool m_outputNormalization = false;
    int m_inputCount = 0;
    int m_outputCount = 0;
    std::uint16_t m_weightFileVersion = 100;
    std::vector<int> m_inputMask; // selected input channels, ascending
    bool m_hasInputMask = false;
    int m_activeInputCount = 0;
};
