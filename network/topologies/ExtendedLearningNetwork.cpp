#include "network/topologies/ExtendedLearningNetwork.h"

#include "network/components/axons/Axon.h"
#include "network/components/axons/BackAxon.h"
#include "network/components/criteria/BackCriterion.h"
#include "network/components/criteria/L2TemporalCriterion.h"
#include "network/components/searches/Momentum.h"
#include "network/components/axons/TDNNAxon.h"

#include <algorithm>

using network::kEngineBadArgument;
using network::kEngineClipped;
using network::kEngineInvalidData;
using network::kEngineOk;
using network::kEngineTiedLayer;

namespace {

constexpr int kMaxSize = 1000000;

bool InSizeRange(int n)
{
    return n >= 1 && n <= kMaxSize;
}

// Negative values and NaN are refused.
bool NotNegative(float value)
{
    return value >= 0.0f;
}

template <typename T> int Store(T* out, T value)
{
    if (!out)
        return kEngineBadArgument;
    *out = value;
    return kEngineOk;
}

} // namespace

ExtendedLearningNetwork::ExtendedLearningNetwork(const network::TopologyDefinition& topology)
    : LearningNetwork(topology), hiddenLayerCount_(static_cast<int>(topology.layers.size())),
      stepSizeCount_(static_cast<int>(topology.stepSizes.size())),
      momentumCount_(static_cast<int>(topology.stepSizes.size())), dynamic_(topology.dynamic),
      memoryAxonCount_(static_cast<int>(topology.memoryAxons.size()))
{
}

int ExtendedLearningNetwork::SetUpdateMethod(int method)
{
    if (method < 0 || method > 2)
        return kEngineInvalidData;
    updateMethod_ = method;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetUpdateMethod(int* out)
{
    return Store(out, updateMethod_);
}

int ExtendedLearningNetwork::SetCustomExemplarsPerUpdate(int count)
{
    customExemplarsPerUpdate_ = count;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetCustomExemplarsPerUpdate(int* out)
{
    return Store(out, customExemplarsPerUpdate_);
}

int ExtendedLearningNetwork::GetGradient(const float* outputErrors, float* inputGradient)
{
    if (!outputErrors || !inputGradient)
        return kEngineBadArgument;
    const auto sums = SaveGradientSums();
    PrepareBackward();
    for (int i = 0; i < outputCount_; ++i)
        *criterion_->ActivityAt(i) = outputErrors[i];
    FireBackward();
    RestoreAfterBackward();
    BackAxon* inputDual = InputDual();
    inputDual->StepFrameBack();
    const int active = ActiveInputCount();
    if (hasInputMask_) {
        std::fill(inputGradient, inputGradient + inputCount_, 0.0f);
        for (int k = 0; k < active; ++k)
            inputGradient[inputMask_[static_cast<std::size_t>(k)]] = *inputDual->ActivityAt(k);
    } else {
        for (int k = 0; k < active; ++k)
            inputGradient[k] = *inputDual->ActivityAt(k);
    }
    inputDual->StepFrameForward();
    // Asking for a gradient trains nothing.
    RestoreGradientSums(sums);
    return kEngineOk;
}

void ExtendedLearningNetwork::ResizeInputAxon(int rows)
{
    InputAxon()->SetRows(rows);
    const auto& t = Topology();
    if (t.contextAxon >= 0 && t.contextSource == t.inputAxon)
        static_cast<Axon*>(Forward(t.contextAxon))->SetRows(rows);
    FollowResizedAxons();
}

int ExtendedLearningNetwork::SetNumberOfInputs(int count)
{
    if (!InSizeRange(count))
        return kEngineInvalidData;
    const int previous = inputCount_;
    if (count == previous) {
        // The same count keeps normalization and mask; the input axon keeps the masked size.
        ResizeInputAxon(ActiveInputCount());
        return kEngineOk;
    }
    ResizeInputAxon(count);
    inputCount_ = InputAxon()->GetInputCount();
    inputNormalization_ = false;
    inputMask_.clear();
    hasInputMask_ = false;
    activeInputCount_ = inputCount_;
    return kEngineOk;
}

int ExtendedLearningNetwork::SetNumberOfOutputs(int count)
{
    if (!InSizeRange(count))
        return kEngineInvalidData;
    if (count != outputCount_)
        outputNormalization_ = false;
    OutputAxon()->SetRows(count);
    criterion_->SetRows(count);
    const auto& t = Topology();
    if (t.contextAxon >= 0 && t.contextSource == t.outputAxon)
        static_cast<Axon*>(Forward(t.contextAxon))->SetRows(count);
    FollowResizedAxons();
    outputCount_ = OutputAxon()->GetOutputCount();
    criterionDual_->SetRows(outputCount_);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfHiddenLayers(int* out)
{
    return Store(out, hiddenLayerCount_);
}

int ExtendedLearningNetwork::SetNumberOfHiddenLayerPEs(int layer, int count)
{
    if (!InSizeRange(count))
        return kEngineClipped;
    if (layer < 1 || layer > hiddenLayerCount_)
        return kEngineBadArgument;
    const auto& definition = Topology().layers[static_cast<std::size_t>(layer - 1)];
    if (definition.tied)
        return kEngineTiedLayer;
    for (int axon : definition.axons)
        static_cast<Axon*>(Forward(axon))->SetRows(count);
    FollowResizedAxons();
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfHiddenLayerPEs(int layer, int* out)
{
    if (layer < 1 || layer > hiddenLayerCount_)
        return kEngineBadArgument;
    const auto& definition = Topology().layers[static_cast<std::size_t>(layer - 1)];
    return Store(out, static_cast<Axon*>(Forward(definition.axons.front()))->GetRows());
}

int ExtendedLearningNetwork::GetNumberOfStepSizes(int* out)
{
    return Store(out, stepSizeCount_);
}

int ExtendedLearningNetwork::SetStepSize(int index, float value)
{
    if (!NotNegative(value))
        return kEngineClipped;
    if (index < 1 || index > stepSizeCount_)
        return kEngineBadArgument;
    stepSizes_[static_cast<std::size_t>(index - 1)] = value;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetStepSize(int index, float* out)
{
    if (index < 1 || index > stepSizeCount_)
        return kEngineBadArgument;
    return Store(out, stepSizes_[static_cast<std::size_t>(index - 1)]);
}

int ExtendedLearningNetwork::BumpStepSizes(float percent)
{
    const float factor = percent / 100.0f + 1.0f;
    for (int index = 1; index <= stepSizeCount_; ++index) {
        float value = 0.0f;
        GetStepSize(index, &value);
        SetStepSize(index, value * factor);
    }
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfMomentums(int* out)
{
    return Store(out, momentumCount_);
}

int ExtendedLearningNetwork::SetMomentum(int index, float value)
{
    if (!NotNegative(value))
        return kEngineClipped;
    if (index < 1 || index > momentumCount_)
        return kEngineBadArgument;
    const int component = Topology().stepSizes[static_cast<std::size_t>(index - 1)].component;
    gradients_[static_cast<std::size_t>(component)]->SetMomentum(value);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetMomentum(int index, float* out)
{
    if (index < 1 || index > momentumCount_)
        return kEngineBadArgument;
    const int component = Topology().stepSizes[static_cast<std::size_t>(index - 1)].component;
    return Store(out, gradients_[static_cast<std::size_t>(component)]->GetMomentum());
}

int ExtendedLearningNetwork::SetSamplesPerExemplar(int count)
{
    if (!dynamic_)
        return kEngineInvalidData;
    if (count <= 0)
        return kEngineBadArgument;
    samplesPerExemplar_ = count;
    if (count < backpropSamples_)
        SetSamplesPerExemplarBackprop(count);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetSamplesPerExemplar(int* out)
{
    if (!dynamic_)
        return kEngineInvalidData;
    return Store(out, samplesPerExemplar_);
}

int ExtendedLearningNetwork::SetSamplesPerExemplarBackprop(int count)
{
    if (!dynamic_)
        return kEngineInvalidData;
    if (count <= 0)
        return kEngineBadArgument;
    int result = kEngineOk;
    if (count > samplesPerExemplar_) {
        count = samplesPerExemplar_;
        result = kEngineClipped;
    }
    backpropSamples_ = count;
    const auto& t = Topology();
    for (std::size_t i = 0; i < duals_.size(); ++i)
        if (!network::IsSynapseType(t.components[i].type))
            static_cast<BackAxon*>(duals_[i].get())->SetBackpropFrames(count);
    criterionDual_->SetBackpropFrames(count);
    FollowResizedAxons();
    return result;
}

int ExtendedLearningNetwork::GetSamplesPerExemplarBackprop(int* out)
{
    if (!dynamic_)
        return kEngineInvalidData;
    return Store(out, backpropSamples_);
}

int ExtendedLearningNetwork::IsDynamicNetwork(bool* out)
{
    return Store(out, dynamic_);
}

int ExtendedLearningNetwork::GetNumberOfTDNNAxons(int* out)
{
    return Store(out, memoryAxonCount_);
}

int ExtendedLearningNetwork::MemoryAxonIndex(int axon) const
{
    if (axon < 1 || axon > memoryAxonCount_)
        return -1;
    return Topology().memoryAxons[static_cast<std::size_t>(axon - 1)];
}

int ExtendedLearningNetwork::SetNumberOfTDNNAxonTaps(int axon, int taps)
{
    if (!InSizeRange(taps))
        return kEngineClipped;
    if (memoryAxonCount_ == 0)
        return kEngineInvalidData;
    const int index = MemoryAxonIndex(axon);
    if (index < 0)
        return kEngineBadArgument;
    static_cast<TDNNAxon*>(Forward(index))->SetTaps(taps);
    FollowResizedAxons();
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfTDNNAxonTaps(int axon, int* out)
{
    if (memoryAxonCount_ == 0)
        return kEngineInvalidData;
    const int index = MemoryAxonIndex(axon);
    if (index < 0)
        return kEngineBadArgument;
    return Store(out, static_cast<TDNNAxon*>(Forward(index))->GetTaps());
}

int ExtendedLearningNetwork::SetOnEpochEndedFunctionPointer(network::EpochCallback callback)
{
    epochCallback_ = callback;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetCurrentCost(float* out)
{
    return Store(out, currentCost_);
}

int ExtendedLearningNetwork::GetCurrentCrossValidationCost(float* out)
{
    return Store(out, currentCrossValidationCost_);
}

int ExtendedLearningNetwork::SetInputDataMask(const int* mask)
{
    if (!mask)
        return kEngineBadArgument;
    std::vector<int> selected;
    for (int i = 0; i < inputCount_; ++i)
        if (mask[i] == 1)
            selected.push_back(i);
    if (selected.empty())
        return kEngineInvalidData;
    activeInputCount_ = static_cast<int>(selected.size());
    inputMask_ = std::move(selected);
    hasInputMask_ = true;
    inputNormalization_ = false;
    ResizeInputAxon(activeInputCount_);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetInputDataMask(int* mask)
{
    if (!hasInputMask_)
        return kEngineInvalidData;
    if (!mask)
        return kEngineBadArgument;
    std::fill(mask, mask + inputCount_, 0);
    for (int channel : inputMask_)
        mask[channel] = 1;
    return kEngineOk;
}

int ExtendedLearningNetwork::RemoveInputDataMask(bool redimension)
{
    if (!hasInputMask_)
        return kEngineInvalidData;
    inputMask_.clear();
    hasInputMask_ = false;
    activeInputCount_ = inputCount_;
    inputNormalization_ = false;
    if (redimension)
        ResizeInputAxon(inputCount_);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseRecencyOfObservationScaling(bool on)
{
    criterion_->SetUseRecencyOfObservationScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseDirectionOfChangeScaling(bool on)
{
    criterion_->SetUseDirectionOfChangeScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseMagnitudeOfChangeScaling(bool on)
{
    criterion_->SetUseMagnitudeOfChangeScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetDataPreDifferenced(bool on)
{
    criterion_->SetDataPreDifferenced(on);
    return kEngineOk;
}

template <typename Setter> int ExtendedLearningNetwork::SetScale(float value, Setter setter)
{
    if (!NotNegative(value))
        return kEngineBadArgument;
    (criterion_.get()->*setter)(value);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetSmallChangeScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetSmallChangeScale);
}
int ExtendedLearningNetwork::SetLargeChangeScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetLargeChangeScale);
}
int ExtendedLearningNetwork::SetRightDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetRightDirectionScale);
}
int ExtendedLearningNetwork::SetWrongDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetWrongDirectionScale);
}
int ExtendedLearningNetwork::SetSmallChangeRightDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetSmallChangeRightDirectionScale);
}
int ExtendedLearningNetwork::SetLargeChangeRightDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetLargeChangeRightDirectionScale);
}
int ExtendedLearningNetwork::SetSmallChangeWrongDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetSmallChangeWrongDirectionScale);
}
int ExtendedLearningNetwork::SetLargeChangeWrongDirectionScale(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetLargeChangeWrongDirectionScale);
}
int ExtendedLearningNetwork::SetDiscountRate(float value)
{
    return SetScale(value, &L2TemporalCriterion::SetDiscountRate);
}
