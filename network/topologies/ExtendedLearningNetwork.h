#pragma once

// The network object of createNetwork type 2 (granted by the access string): the learning network
// with the operations the program uses to build a network to the user's settings and to steer its
// training: update method, gradient access, input, output, hidden and tap sizes, step sizes and
// momentums by index, samples per exemplar, the epoch callback, current costs, the input mask and
// the change scaling of the criterion. Indices start at 1; their meaning is the topology's.

#include "network/topologies/LearningNetwork.h"

class ExtendedLearningNetwork : public LearningNetwork {
public:
    explicit ExtendedLearningNetwork(const network::TopologyDefinition& topology);

    int SetUpdateMethod(int method) override;
    int GetUpdateMethod(int* out) override;
    int SetCustomExemplarsPerUpdate(int count) override;
    int GetCustomExemplarsPerUpdate(int* out) override;
    int GetGradient(const float* outputErrors, float* inputGradient) override;
    int SetNumberOfInputs(int count) override;
    int SetNumberOfOutputs(int count) override;
    int GetNumberOfHiddenLayers(int* out) override;
    int SetNumberOfHiddenLayerPEs(int layer, int count) override;
    int GetNumberOfHiddenLayerPEs(int layer, int* out) override;
    int GetNumberOfStepSizes(int* out) override;
    int SetStepSize(int index, float value) override;
    int GetStepSize(int index, float* out) override;
    int BumpStepSizes(float percent) override;
    int GetNumberOfMomentums(int* out) override;
    int SetMomentum(int index, float value) override;
    int GetMomentum(int index, float* out) override;
    int SetSamplesPerExemplar(int count) override;
    int GetSamplesPerExemplar(int* out) override;
    int SetSamplesPerExemplarBackprop(int count) override;
    int GetSamplesPerExemplarBackprop(int* out) override;
    int IsDynamicNetwork(bool* out) override;
    int GetNumberOfTDNNAxons(int* out) override;
    int SetNumberOfTDNNAxonTaps(int axon, int taps) override;
    int GetNumberOfTDNNAxonTaps(int axon, int* out) override;
    int SetOnEpochEndedFunctionPointer(network::EpochCallback callback) override;
    int GetCurrentCost(float* out) override;
    int GetCurrentCrossValidationCost(float* out) override;
    int SetInputDataMask(const int* mask) override;
    int GetInputDataMask(int* mask) override;
    int RemoveInputDataMask(bool redimension) override;
    int SetUseRecencyOfObservationScaling(bool on) override;
    int SetUseDirectionOfChangeScaling(bool on) override;
    int SetUseMagnitudeOfChangeScaling(bool on) override;
    int SetSmallChangeScale(float value) override;
    int SetLargeChangeScale(float value) override;
    int SetRightDirectionScale(float value) override;
    int SetWrongDirectionScale(float value) override;
    int SetSmallChangeRightDirectionScale(float value) override;
    int SetLargeChangeRightDirectionScale(float value) override;
    int SetSmallChangeWrongDirectionScale(float value) override;
    int SetLargeChangeWrongDirectionScale(float value) override;
    int SetDiscountRate(float value) override;
    int SetDataPreDifferenced(bool on) override;

private:
    // Gives the input axon (and a context axon fed by it) that many rows and re-dimensions.
    void ResizeInputAxon(int rows);
    // A memory axon by its 1-based index, or nullptr.
    int MemoryAxonIndex(int axon) const;
    // Stores a criterion scale after the range test.
    template <typename Setter> int SetScale(float value, Setter setter);

    int m_hiddenLayerCount;
    int m_stepSizeCount;
    int m_momentumCount;
    bool m_dynamic;
    int m_memoryAxonCount;
};
