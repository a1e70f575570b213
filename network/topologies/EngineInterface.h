#pragma once

// What the program and an engine library agree on: result codes, the network types of
// createNetwork, the access string that grants the extended learning network, and the exported
// names. Shared by the engine libraries and by whoever loads them with dlopen.

#include <array>
#include <string_view>

namespace network {

enum EngineResult : int {
    kEngineOk = 0,
    kEngineNotForRecall = 1,   // not supported by a recall network; unknown type; file cannot be opened
    kEngineNotForLearning = 2, // not supported by a learning network; file mismatch; no data; buffer too small
    kEngineInvalidData = 3,    // invalid data or not applicable to this topology
    kEngineBadArgument = 4,    // bad argument (also: a handle this library did not create)
    kEngineClipped = 5,        // value out of range or clipped
    kEngineTiedLayer = 6,      // layer follows the input or output count
};

enum EngineNetworkType : int {
    kRecallNetwork = 0,
    kLearningNetwork = 1,
    kExtendedLearningNetwork = 2,
};

// The handshake constant for createNetwork type 2; the program passes the same text.
inline constexpr const char* kEngineAccessString = "orvanta";

// Epoch callback: called with the network handle after every epoch; nonzero stops training.
using EpochCallback = int (*)(void* handle);

// Every name an engine library exports, in the order of its virtual operations.
inline constexpr std::array<std::string_view, 88> kEngineExportNames = {
    "createNetwork",
    "destroyNetwork",
    "getInputOutputInfo",
    "loadWeights",
    "saveWeights",
    "randomizeWeights",
    "resetNetwork",
    "getResponse",
    "getSensitivity",
    "train",
    "setBestCost",
    "getBestCost",
    "getEpochOfBestCost",
    "setBestWeightsPathName",
    "getBestWeightsPathName",
    "setSaveBestWeightsEnabled",
    "getSaveBestWeightsEnabled",
    "setSaveBestWeightsForTraining",
    "getSaveBestWeightsForTraining",
    "setCrossValidationEnabled",
    "getCrossValidationEnabled",
    "getInput",
    "setAutoComputeInputNormCoeff",
    "getAutoComputeInputNormCoeff",
    "setAutoComputeOutputNormCoeff",
    "getAutoComputeOutputNormCoeff",
    "removeInputNormalization",
    "removeOutputNormalization",
    "setInputNormMin",
    "getInputNormMin",
    "setInputNormMax",
    "getInputNormMax",
    "setOutputNormMin",
    "getOutputNormMin",
    "setOutputNormMax",
    "getOutputNormMax",
    "setNormalizeInputByChannel",
    "getNormalizeInputByChannel",
    "setNormalizeOutputByChannel",
    "getNormalizeOutputByChannel",
    "getCostData",
    "getCrossValidationCostData",
    "getNumberOfEpochsTrained",
    "seedRandom",
    "setUpdateMethod",
    "getUpdateMethod",
    "setCustomExemplarsPerUpdate",
    "getCustomExemplarsPerUpdate",
    "getGradient",
    "setNumberOfInputs",
    "setNumberOfOutputs",
    "getNumberOfHiddenLayers",
    "setNumberOfHiddenLayerPEs",
    "getNumberOfHiddenLayerPEs",
    "getNumberOfStepSizes",
    "setStepSize",
    "getStepSize",
    "bumpStepSizes",
    "getNumberOfMomentums",
    "setMomentum",
    "getMomentum",
    "setSamplesPerExemplar",
    "getSamplesPerExemplar",
    "setSamplesPerExemplarBackprop",
    "getSamplesPerExemplarBackprop",
    "isDynamicNetwork",
    "getNumberOfTDNNAxons",
    "setNumberOfTDNNAxonTaps",
    "getNumberOfTDNNAxonTaps",
    "setOnEpochEndedFunctionPointer",
    "getCurrentCost",
    "getCurrentCrossValidationCost",
    "setInputDataMask",
    "getInputDataMask",
    "removeInputDataMask",
    "setUseRecencyOfObservationScaling",
    "setUseDirectionOfChangeScaling",
    "setUseMagnitudeOfChangeScaling",
    "setSmallChangeScale",
    "setLargeChangeScale",
    "setRightDirectionScale",
    "setWrongDirectionScale",
    "setSmallChangeRightDirectionScale",
    "setLargeChangeRightDirectionScale",
    "setSmallChangeWrongDirectionScale",
    "setLargeChangeWrongDirectionScale",
    "setDiscountRate",
    "setDataPreDifferenced",
};

} // namespace network
