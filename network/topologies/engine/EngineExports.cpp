// The flat C interface of an engine library. Every export but createNetwork takes the handle that
// createNetwork stored; a handle this library did not create (or has destroyed) is refused with the
// bad-argument code instead of being followed.

#include "network/topologies/EngineInterface.h"
#include "network/topologies/EngineSelection.h"
#include "network/topologies/ExtendedLearningNetwork.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <unordered_set>

#define ENGINE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using network::kEngineBadArgument;

// Live handles. Engine calls on different networks may come from different worker threads.
std::mutex& HandleMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::unordered_set<const void*>& Handles()
{
    static std::unordered_set<const void*> handles;
    return handles;
}

// Counts destroyed networks, so that a thread's remembered handle is trusted only while no network
// has been destroyed since it was checked.
std::atomic<std::uint64_t> destroyedNetworks{0};

struct CheckedHandle {
    const void* handle;
    std::uint64_t destroyed;
};

// The handle this thread checked last: a recall loop calls with the same handle many thousand
// times, and a lock and a hash look-up per call would cost as much as recalling a small network.
thread_local CheckedHandle lastChecked{nullptr, 0};

RecallNetwork* Lookup(void* handle)
{
    const std::uint64_t destroyed = destroyedNetworks.load(std::memory_order_acquire);
    if (handle && lastChecked.handle == handle && lastChecked.destroyed == destroyed)
        return static_cast<RecallNetwork*>(handle);
    std::lock_guard lock(HandleMutex());
    if (!Handles().count(handle))
        return nullptr;
    lastChecked = {handle, destroyedNetworks.load(std::memory_order_relaxed)};
    return static_cast<RecallNetwork*>(handle);
}

// Runs one operation with the network's own random state and quiet flag in force.
template <typename F> int Call(void* handle, F&& f)
{
    RecallNetwork* net = Lookup(handle);
    if (!net)
        return kEngineBadArgument;
    try {
        return f(*net);
    } catch (...) {
        // Nothing may unwind into the caller; the network classes catch what they expect.
        return network::kEngineInvalidData;
    }
}

} // namespace

ENGINE_EXPORT int createNetwork(void** handle, int type, const char* access)
{
    if (!handle)
        return kEngineBadArgument;
    const network::TopologyDefinition& topology = network::EngineTopology();
    std::unique_ptr<RecallNetwork> net;
    switch (type) {
    case network::kRecallNetwork:
        net.reset(new (std::nothrow) RecallNetwork(topology));
        break;
    case network::kLearningNetwork:
        net.reset(new (std::nothrow) LearningNetwork(topology));
        break;
    case network::kExtendedLearningNetwork:
        if (!access || std::strcmp(access, network::kEngineAccessString) != 0)
            return kEngineBadArgument;
        net.reset(new (std::nothrow) ExtendedLearningNetwork(topology));
        break;
    default:
        return network::kEngineNotForRecall;
    }
    if (!net)
        return network::kEngineNotForLearning;
    int result;
    try {
        result = net->Init();
    } catch (...) {
        return network::kEngineNotForLearning;
    }
    if (result != 0)
        return result;
    {
        std::lock_guard lock(HandleMutex());
        Handles().insert(net.get());
    }
    *handle = net.release();
    return result;
}

ENGINE_EXPORT int destroyNetwork(void* handle)
{
    RecallNetwork* net = nullptr;
    {
        std::lock_guard lock(HandleMutex());
        if (Handles().erase(handle)) {
            net = static_cast<RecallNetwork*>(handle);
            destroyedNetworks.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    if (!net)
        return kEngineBadArgument;
    int result = net->Free();
    delete net;
    return result;
}

ENGINE_EXPORT int getInputOutputInfo(void* h, int* inputs, int* outputs)
{
    return Call(h, [&](RecallNetwork& n) { return n.GetInputOutputInfo(inputs, outputs); });
}

ENGINE_EXPORT int loadWeights(void* h, const char* path)
{
    return Call(h, [&](RecallNetwork& n) { return n.LoadWeights(path); });
}

ENGINE_EXPORT int saveWeights(void* h, const char* path)
{
    return Call(h, [&](RecallNetwork& n) { return n.SaveWeights(path); });
}

// One export per virtual operation, arguments passed on unchanged.
#define FORWARD0(name, method)                                                                                         \
    ENGINE_EXPORT int name(void* h)                                                                                    \
    {                                                                                                                  \
        return Call(h, [&](RecallNetwork& n) { return n.method(); });                                                  \
    }
#define FORWARD1(name, method, T1)                                                                                     \
    ENGINE_EXPORT int name(void* h, T1 a)                                                                              \
    {                                                                                                                  \
        return Call(h, [&](RecallNetwork& n) { return n.method(a); });                                                 \
    }
#define FORWARD2(name, method, T1, T2)                                                                                 \
    ENGINE_EXPORT int name(void* h, T1 a, T2 b)                                                                        \
    {                                                                                                                  \
        return Call(h, [&](RecallNetwork& n) { return n.method(a, b); });                                              \
    }
#define FORWARD3(name, method, T1, T2, T3)                                                                             \
    ENGINE_EXPORT int name(void* h, T1 a, T2 b, T3 c)                                                                  \
    {                                                                                                                  \
        return Call(h, [&](RecallNetwork& n) { return n.method(a, b, c); });                                           \
    }
#define FORWARD4(name, method, T1, T2, T3, T4)                                                                         \
    ENGINE_EXPORT int name(void* h, T1 a, T2 b, T3 c, T4 d)                                                            \
    {                                                                                                                  \
        return Call(h, [&](RecallNetwork& n) { return n.method(a, b, c, d); });                                        \
    }

FORWARD0(randomizeWeights, RandomizeWeights)
FORWARD0(resetNetwork, Reset)
FORWARD3(getResponse, GetResponse, int, const float*, float*)
FORWARD4(getSensitivity, GetSensitivity, int, const float*, float**, float)

ENGINE_EXPORT int train(void* h, int epochs, int samples, const float* inputs, const float* desired, int cvSamples,
                        const float* cvInputs, const float* cvDesired)
{
    return Call(
        h, [&](RecallNetwork& n) { return n.Train(epochs, samples, inputs, desired, cvSamples, cvInputs, cvDesired); });
}

FORWARD1(setBestCost, SetBestCost, float)
FORWARD1(getBestCost, GetBestCost, float*)
FORWARD1(getEpochOfBestCost, GetEpochOfBestCost, int*)
FORWARD1(setBestWeightsPathName, SetBestWeightsPathName, const char*)
FORWARD3(getBestWeightsPathName, GetBestWeightsPathName, char*, int, int*)
FORWARD1(setSaveBestWeightsEnabled, SetSaveBestWeightsEnabled, bool)
FORWARD1(getSaveBestWeightsEnabled, GetSaveBestWeightsEnabled, bool*)
FORWARD1(setSaveBestWeightsForTraining, SetSaveBestWeightsForTraining, bool)
FORWARD1(getSaveBestWeightsForTraining, GetSaveBestWeightsForTraining, bool*)
FORWARD1(setCrossValidationEnabled, SetCrossValidationEnabled, bool)
FORWARD1(getCrossValidationEnabled, GetCrossValidationEnabled, bool*)
FORWARD4(getInput, GetInput, const float*, const float*, float, float*)
FORWARD1(setAutoComputeInputNormCoeff, SetAutoComputeInputNormCoeff, bool)
FORWARD1(getAutoComputeInputNormCoeff, GetAutoComputeInputNormCoeff, bool*)
FORWARD1(setAutoComputeOutputNormCoeff, SetAutoComputeOutputNormCoeff, bool)
FORWARD1(getAutoComputeOutputNormCoeff, GetAutoComputeOutputNormCoeff, bool*)
FORWARD0(removeInputNormalization, RemoveInputNormalization)
FORWARD0(removeOutputNormalization, RemoveOutputNormalization)
FORWARD1(setInputNormMin, SetInputNormMin, float)
FORWARD1(getInputNormMin, GetInputNormMin, float*)
FORWARD1(setInputNormMax, SetInputNormMax, float)
FORWARD1(getInputNormMax, GetInputNormMax, float*)
FORWARD1(setOutputNormMin, SetOutputNormMin, float)
FORWARD1(getOutputNormMin, GetOutputNormMin, float*)
FORWARD1(setOutputNormMax, SetOutputNormMax, float)
FORWARD1(getOutputNormMax, GetOutputNormMax, float*)
FORWARD1(setNormalizeInputByChannel, SetNormalizeInputByChannel, bool)
FORWARD1(getNormalizeInputByChannel, GetNormalizeInputByChannel, bool*)
FORWARD1(setNormalizeOutputByChannel, SetNormalizeOutputByChannel, bool)
FORWARD1(getNormalizeOutputByChannel, GetNormalizeOutputByChannel, bool*)
FORWARD1(getCostData, GetCostData, float*)
FORWARD1(getCrossValidationCostData, GetCrossValidationCostData, float*)
FORWARD1(getNumberOfEpochsTrained, GetNumberOfEpochsTrained, int*)
FORWARD1(seedRandom, SeedRandom, unsigned)

FORWARD1(setUpdateMethod, SetUpdateMethod, int)
FORWARD1(getUpdateMethod, GetUpdateMethod, int*)
FORWARD1(setCustomExemplarsPerUpdate, SetCustomExemplarsPerUpdate, int)
FORWARD1(getCustomExemplarsPerUpdate, GetCustomExemplarsPerUpdate, int*)
FORWARD2(getGradient, GetGradient, const float*, float*)
FORWARD1(setNumberOfInputs, SetNumberOfInputs, int)
FORWARD1(setNumberOfOutputs, SetNumberOfOutputs, int)
FORWARD1(getNumberOfHiddenLayers, GetNumberOfHiddenLayers, int*)
FORWARD2(setNumberOfHiddenLayerPEs, SetNumberOfHiddenLayerPEs, int, int)
FORWARD2(getNumberOfHiddenLayerPEs, GetNumberOfHiddenLayerPEs, int, int*)
FORWARD1(getNumberOfStepSizes, GetNumberOfStepSizes, int*)
FORWARD2(setStepSize, SetStepSize, int, float)
FORWARD2(getStepSize, GetStepSize, int, float*)
FORWARD1(bumpStepSizes, BumpStepSizes, float)
FORWARD1(getNumberOfMomentums, GetNumberOfMomentums, int*)
FORWARD2(setMomentum, SetMomentum, int, float)
FORWARD2(getMomentum, GetMomentum, int, float*)
FORWARD1(setSamplesPerExemplar, SetSamplesPerExemplar, int)
FORWARD1(getSamplesPerExemplar, GetSamplesPerExemplar, int*)
FORWARD1(setSamplesPerExemplarBackprop, SetSamplesPerExemplarBackprop, int)
FORWARD1(getSamplesPerExemplarBackprop, GetSamplesPerExemplarBackprop, int*)
FORWARD1(isDynamicNetwork, IsDynamicNetwork, bool*)
FORWARD1(getNumberOfTDNNAxons, GetNumberOfTDNNAxons, int*)
FORWARD2(setNumberOfTDNNAxonTaps, SetNumberOfTDNNAxonTaps, int, int)
FORWARD2(getNumberOfTDNNAxonTaps, GetNumberOfTDNNAxonTaps, int, int*)
FORWARD1(setOnEpochEndedFunctionPointer, SetOnEpochEndedFunctionPointer, network::EpochCallback)
FORWARD1(getCurrentCost, GetCurrentCost, float*)
FORWARD1(getCurrentCrossValidationCost, GetCurrentCrossValidationCost, float*)
FORWARD1(setInputDataMask, SetInputDataMask, const int*)
FORWARD1(getInputDataMask, GetInputDataMask, int*)

ENGINE_EXPORT int removeInputDataMask(void* h)
{
    return Call(h, [&](RecallNetwork& n) { return n.RemoveInputDataMask(true); });
}

FORWARD1(setUseRecencyOfObservationScaling, SetUseRecencyOfObservationScaling, bool)
FORWARD1(setUseDirectionOfChangeScaling, SetUseDirectionOfChangeScaling, bool)
FORWARD1(setUseMagnitudeOfChangeScaling, SetUseMagnitudeOfChangeScaling, bool)
FORWARD1(setSmallChangeScale, SetSmallChangeScale, float)
FORWARD1(setLargeChangeScale, SetLargeChangeScale, float)
FORWARD1(setRightDirectionScale, SetRightDirectionScale, float)
FORWARD1(setWrongDirectionScale, SetWrongDirectionScale, float)
FORWARD1(setSmallChangeRightDirectionScale, SetSmallChangeRightDirectionScale, float)
FORWARD1(setLargeChangeRightDirectionScale, SetLargeChangeRightDirectionScale, float)
FORWARD1(setSmallChangeWrongDirectionScale, SetSmallChangeWrongDirectionScale, float)
FORWARD1(setLargeChangeWrongDirectionScale, SetLargeChangeWrongDirectionScale, float)
FORWARD1(setDiscountRate, SetDiscountRate, float)
FORWARD1(setDataPreDifferenced, SetDataPreDifferenced, bool)
