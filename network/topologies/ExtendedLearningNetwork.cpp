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
    : LearningNetwork(topology), m_hiddenLayerCount(static_cast<int>(topology.layers.size())),
      m_stepSizeCount(static_cast<int>(topology.stepSizes.size())),
      m_momentumCount(static_cast<int>(topology.stepSizes.size())), m_dynamic(topology.dynamic),
      m_memoryAxonCount(static_cast<int>(topology.memoryAxons.size()))
{
}

int ExtendedLearningNetwork::SetUpdateMethod(int method)
{
    if (method < 0 || method > 2)
        return kEngineInvalidData;
    m_updateMethod = method;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetUpdateMethod(int* out)
{
    return Store(out, m_updateMethod);
}

int ExtendedLearningNetwork::SetCustomExemplarsPerUpdate(int count)
{
    m_customExemplarsPerUpdate = count;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetCustomExemplarsPerUpdate(int* out)
{
    return Store(out, m_customExemplarsPerUpdate);
}

int ExtendedLearningNetwork::GetGradient(const float* outputErrors, float* inputGradient)
{
    if (!outputErrors || !inputGradient)
        return kEngineBadArgument;
    const auto sums = SaveGradientSums();
    PrepareBackward();
    for (int i = 0; i < m_outputCount; ++i)
        *m_criterion->ActivityAt(i) = outputErrors[i];
    FireBackward();
    RestoreAfterBackward();
    BackAxon* inputDual = InputDual();
    inputDual->StepFrameBack();
    const int active = ActiveInputCount();
    if (m_hasInputMask) {
        std::fill(inputGradient, inputGradient + m_inputCount, 0.0f);
        for (int k = 0; k < active; ++k)
            inputGradient[m_inputMask[static_cast<std::size_t>(k)]] = *inputDual->ActivityAt(k);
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
    const int previous = m_inputCount;
    if (count == previous) {
        // The same count keeps normalization and mask; the input axon keeps the masked size.
        ResizeInputAxon(ActiveInputCount());
        return kEngineOk;
    }
    ResizeInputAxon(count);
    m_inputCount = InputAxon()->GetInputCount();
    m_inputNormalization = false;
    m_inputMask.clear();
    m_hasInputMask = false;
    m_activeInputCount = m_inputCount;
    return kEngineOk;
}

int ExtendedLearningNetwork::SetNumberOfOutputs(int count)
{
    if (!InSizeRange(count))
        return kEngineInvalidData;
    if (count != m_outputCount)
        m_outputNormalization = false;
    OutputAxon()->SetRows(count);
    m_criterion->SetRows(count);
    const auto& t = Topology();
    if (t.contextAxon >= 0 && t.contextSource == t.outputAxon)
        static_cast<Axon*>(Forward(t.contextAxon))->SetRows(count);
    FollowResizedAxons();
    m_outputCount = OutputAxon()->GetOutputCount();
    m_criterionDual->SetRows(m_outputCount);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfHiddenLayers(int* out)
{
    return Store(out, m_hiddenLayerCount);
}

int ExtendedLearningNetwork::SetNumberOfHiddenLayerPEs(int layer, int count)
{
    if (!InSizeRange(count))
        return kEngineClipped;
    if (layer < 1 || layer > m_hiddenLayerCount)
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
    if (layer < 1 || layer > m_hiddenLayerCount)
        return kEngineBadArgument;
    const auto& definition = Topology().layers[static_cast<std::size_t>(layer - 1)];
    return Store(out, static_cast<Axon*>(Forward(definition.axons.front()))->GetRows());
}

int ExtendedLearningNetwork::GetNumberOfStepSizes(int* out)
{
    return Store(out, m_stepSizeCount);
}

int ExtendedLearningNetwork::SetStepSize(int index, float value)
{
    if (!NotNegative(value))
        return kEngineClipped;
    if (index < 1 || index > m_stepSizeCount)
        return kEngineBadArgument;
    m_stepSizes[static_cast<std::size_t>(index - 1)] = value;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetStepSize(int index, float* out)
{
    if (index < 1 || index > m_stepSizeCount)
        return kEngineBadArgument;
    return Store(out, m_stepSizes[static_cast<std::size_t>(index - 1)]);
}

int ExtendedLearningNetwork::BumpStepSizes(float percent)
{
    const float factor = percent / 100.0f + 1.0f;
    for (int index = 1; index <= m_stepSizeCount; ++index) {
        float value = 0.0f;
        GetStepSize(index, &value);
        SetStepSize(index, value * factor);
    }
    return kEngineOk;
}

int ExtendedLearningNetwork::GetNumberOfMomentums(int* out)
{
    return Store(out, m_momentumCount);
}

int ExtendedLearningNetwork::SetMomentum(int index, float value)
{
    if (!NotNegative(value))
        return kEngineClipped;
    if (index < 1 || index > m_momentumCount)
        return kEngineBadArgument;
    const int component = Topology().stepSizes[static_cast<std::size_t>(index - 1)].component;
    m_gradients[static_cast<std::size_t>(component)]->SetMomentum(value);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetMomentum(int index, float* out)
{
    if (index < 1 || index > m_momentumCount)
        return kEngineBadArgument;
    const int component = Topology().stepSizes[static_cast<std::size_t>(index - 1)].component;
    return Store(out, m_gradients[static_cast<std::size_t>(component)]->GetMomentum());
}

int ExtendedLearningNetwork::SetSamplesPerExemplar(int count)
{
    if (!m_dynamic)
        return kEngineInvalidData;
    if (count <= 0)
        return kEngineBadArgument;
    m_samplesPerExemplar = count;
    if (count < m_backpropSamples)
        SetSamplesPerExemplarBackprop(count);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetSamplesPerExemplar(int* out)
{
    if (!m_dynamic)
        return kEngineInvalidData;
    return Store(out, m_samplesPerExemplar);
}

int ExtendedLearningNetwork::SetSamplesPerExemplarBackprop(int count)
{
    if (!m_dynamic)
        return kEngineInvalidData;
    if (count <= 0)
        return kEngineBadArgument;
    int result = kEngineOk;
    if (count > m_samplesPerExemplar) {
        count = m_samplesPerExemplar;
        result = kEngineClipped;
    }
    m_backpropSamples = count;
    const auto& t = Topology();
    for (std::size_t i = 0; i < m_duals.size(); ++i)
        if (!network::IsSynapseType(t.components[i].type))
            static_cast<BackAxon*>(m_duals[i].get())->SetBackpropFrames(count);
    m_criterionDual->SetBackpropFrames(count);
    FollowResizedAxons();
    return result;
}

int ExtendedLearningNetwork::GetSamplesPerExemplarBackprop(int* out)
{
    if (!m_dynamic)
        return kEngineInvalidData;
    return Store(out, m_backpropSamples);
}

int ExtendedLearningNetwork::IsDynamicNetwork(bool* out)
{
    return Store(out, m_dynamic);
}

int ExtendedLearningNetwork::GetNumberOfTDNNAxons(int* out)
{
    return Store(out, m_memoryAxonCount);
}

int ExtendedLearningNetwork::MemoryAxonIndex(int axon) const
{
    if (axon < 1 || axon > m_memoryAxonCount)
        return -1;
    return Topology().memoryAxons[static_cast<std::size_t>(axon - 1)];
}

int ExtendedLearningNetwork::SetNumberOfTDNNAxonTaps(int axon, int taps)
{
    if (!InSizeRange(taps))
        return kEngineClipped;
    if (m_memoryAxonCount == 0)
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
    if (m_memoryAxonCount == 0)
        return kEngineInvalidData;
    const int index = MemoryAxonIndex(axon);
    if (index < 0)
        return kEngineBadArgument;
    return Store(out, static_cast<TDNNAxon*>(Forward(index))->GetTaps());
}

int ExtendedLearningNetwork::SetOnEpochEndedFunctionPointer(network::EpochCallback callback)
{
    m_epochCallback = callback;
    return kEngineOk;
}

int ExtendedLearningNetwork::GetCurrentCost(float* out)
{
    return Store(out, m_currentCost);
}

int ExtendedLearningNetwork::GetCurrentCrossValidationCost(float* out)
{
    return Store(out, m_currentCrossValidationCost);
}

int ExtendedLearningNetwork::SetInputDataMask(const int* mask)
{
    if (!mask)
        return kEngineBadArgument;
    std::vector<int> selected;
    for (int i = 0; i < m_inputCount; ++i)
        if (mask[i] == 1)
            selected.push_back(i);
    if (selected.empty())
        return kEngineInvalidData;
    m_activeInputCount = static_cast<int>(selected.size());
    m_inputMask = std::move(selected);
    m_hasInputMask = true;
    m_inputNormalization = false;
    ResizeInputAxon(m_activeInputCount);
    return kEngineOk;
}

int ExtendedLearningNetwork::GetInputDataMask(int* mask)
{
    if (!m_hasInputMask)
        return kEngineInvalidData;
    if (!mask)
        return kEngineBadArgument;
    std::fill(mask, mask + m_inputCount, 0);
    for (int channel : m_inputMask)
        mask[channel] = 1;
    return kEngineOk;
}

int ExtendedLearningNetwork::RemoveInputDataMask(bool redimension)
{
    if (!m_hasInputMask)
        return kEngineInvalidData;
    m_inputMask.clear();
    m_hasInputMask = false;
    m_activeInputCount = m_inputCount;
    m_inputNormalization = false;
    if (redimension)
        ResizeInputAxon(m_inputCount);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseRecencyOfObservationScaling(bool on)
{
    m_criterion->SetUseRecencyOfObservationScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseDirectionOfChangeScaling(bool on)
{
    m_criterion->SetUseDirectionOfChangeScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetUseMagnitudeOfChangeScaling(bool on)
{
    m_criterion->SetUseMagnitudeOfChangeScaling(on);
    return kEngineOk;
}

int ExtendedLearningNetwork::SetDataPreDifferenced(bool on)
{
    m_criterion->SetDataPreDifferenced(on);
    return kEngineOk;
}

template <typename Setter> int ExtendedLearningNetwork::SetScale(float value, Setter setter)
{
    if (!NotNegative(value))
        return kEngineBadArgument;
    (m_criterion.get()->*setter)(value);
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
