// A stand-in engine library for the engine wrapper's tests: every export of the engine interface,
// with a few that count their calls, fail on request or throw. Variants leave out one export each
// (FAKE_NO_SENSITIVITY, FAKE_NO_SET_BEST_COST, FAKE_NO_SET_STEP_SIZE). fakeControl sets a knob and
// answers the previous value; the test reaches it through its own dlopen of the same file.

#include <cstring>
#include <map>
#include <stdexcept>
#include <string>

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {
std::map<std::string, int>& Knobs()
{
    static std::map<std::string, int> knobs;
    return knobs;
}
int& Knob(const char* name)
{
    return Knobs()[name];
}
int network = 0;
} // namespace

EXPORT int fakeControl(const char* name, int value)
{
    int& knob = Knob(name);
    const int previous = knob;
    if (value != -999)
        knob = value;
    return previous;
}

EXPORT int createNetwork(void** handle, int type, const char* access)
{
    ++Knob("createCalls");
    Knob("createdType") = type;
    Knob("lastAccessNull") = access == nullptr;
    if (access && Knob("refuseAccess"))
        return 4;
    *handle = &network;
    return 0;
}

EXPORT int destroyNetwork(void*)
{
    ++Knob("destroyCalls");
    return 0;
}

EXPORT int getInputOutputInfo(void*, int* inputs, int* outputs)
{
    *inputs = 3;
    *outputs = 1;
    return 0;
}

EXPORT int loadWeights(void*, const char*)
{
    ++Knob("loadCalls");
    if (Knob("loadFailures") > 0) {
        --Knob("loadFailures");
        return -1;
    }
    return 0;
}

EXPORT int setNumberOfHiddenLayerPEs(void*, int, int)
{
    if (Knob("throwHidden"))
        throw std::runtime_error("refused");
    return 0;
}

EXPORT int train(void*, int, int, const float*, const float*, int, const float*, const float*)
{
    ++Knob("trainCalls");
    return 0;
}

EXPORT int getBestCost(void*, float* cost)
{
    *cost = 0.25f;
    return 0;
}

#define STUB(name)                                                                                                     \
    EXPORT int name(void*)                                                                                             \
    {                                                                                                                  \
        return 0;                                                                                                      \
    }

STUB(saveWeights)
STUB(randomizeWeights)
STUB(resetNetwork)
STUB(getResponse)
#ifndef FAKE_NO_SENSITIVITY
STUB(getSensitivity)
#endif
#ifndef FAKE_NO_SET_BEST_COST
STUB(setBestCost)
#endif
#ifndef FAKE_NO_SET_STEP_SIZE
STUB(setStepSize)
#endif
STUB(getEpochOfBestCost)
STUB(setBestWeightsPathName)
STUB(getBestWeightsPathName)
STUB(setSaveBestWeightsEnabled)
STUB(getSaveBestWeightsEnabled)
STUB(setSaveBestWeightsForTraining)
STUB(getSaveBestWeightsForTraining)
STUB(setCrossValidationEnabled)
STUB(getCrossValidationEnabled)
STUB(getInput)
STUB(setAutoComputeInputNormCoeff)
STUB(getAutoComputeInputNormCoeff)
STUB(setAutoComputeOutputNormCoeff)
STUB(getAutoComputeOutputNormCoeff)
STUB(removeInputNormalization)
STUB(removeOutputNormalization)
STUB(setInputNormMin)
STUB(getInputNormMin)
STUB(setInputNormMax)
STUB(getInputNormMax)
STUB(setOutputNormMin)
STUB(getOutputNormMin)
STUB(setOutputNormMax)
STUB(getOutputNormMax)
STUB(setNormalizeInputByChannel)
STUB(getNormalizeInputByChannel)
STUB(setNormalizeOutputByChannel)
STUB(getNormalizeOutputByChannel)
STUB(getCostData)
STUB(getCrossValidationCostData)
STUB(getNumberOfEpochsTrained)
STUB(seedRandom)
STUB(setUpdateMethod)
STUB(getUpdateMethod)
STUB(setCustomExemplarsPerUpdate)
STUB(getCustomExemplarsPerUpdate)
STUB(getGradient)
STUB(setNumberOfInputs)
STUB(setNumberOfOutputs)
STUB(getNumberOfHiddenLayers)
STUB(getNumberOfHiddenLayerPEs)
STUB(getNumberOfStepSizes)
STUB(getStepSize)
STUB(bumpStepSizes)
STUB(getNumberOfMomentums)
STUB(setMomentum)
STUB(getMomentum)
STUB(setSamplesPerExemplar)
STUB(getSamplesPerExemplar)
STUB(setSamplesPerExemplarBackprop)
STUB(getSamplesPerExemplarBackprop)
STUB(isDynamicNetwork)
STUB(getNumberOfTDNNAxons)
STUB(setNumberOfTDNNAxonTaps)
STUB(getNumberOfTDNNAxonTaps)
STUB(setOnEpochEndedFunctionPointer)
STUB(getCurrentCost)
STUB(getCurrentCrossValidationCost)
STUB(setInputDataMask)
STUB(getInputDataMask)
STUB(removeInputDataMask)
STUB(setUseRecencyOfObservationScaling)
STUB(setUseDirectionOfChangeScaling)
STUB(setUseMagnitudeOfChangeScaling)
STUB(setSmallChangeScale)
STUB(setLargeChangeScale)
STUB(setRightDirectionScale)
STUB(setWrongDirectionScale)
STUB(setSmallChangeRightDirectionScale)
STUB(setLargeChangeRightDirectionScale)
STUB(setSmallChangeWrongDirectionScale)
STUB(setLargeChangeWrongDirectionScale)
STUB(setDiscountRate)
STUB(setDataPreDifferenced)
