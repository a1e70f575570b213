#include "prediction/PQNetwork.h"

#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "foundation/text/StringHelpers.h"

#include <dlfcn.h>

#include <atomic>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace prediction {

namespace {

std::atomic<LibraryLoadConfirmation*> installedConfirmation{nullptr};

constexpr std::string_view kEnginePrefix = "VQB_";
constexpr std::string_view kEngineSuffix = ".so";
constexpr std::size_t kCodeDigits = 4;

std::filesystem::path Canonical(const std::filesystem::path& path)
{
    std::error_code error;
    auto canonical = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal() : canonical;
}

// Whether the path may be handed to the library loader at all.
bool MayLoad(const std::string& path)
{
    if (path.empty())
        return false;
    if (IsInstalledEngineLibraryPath(path))
        return true;
    LibraryLoadConfirmation* confirmation = installedConfirmation.load();
    return confirmation && confirmation->ConfirmLibraryLoad(path);
}

} // namespace

LibraryLoadConfirmation* InstallLibraryLoadConfirmation(LibraryLoadConfirmation* confirmation)
{
    return installedConfirmation.exchange(confirmation);
}

bool IsEngineLibraryFileName(const std::string& fileName)
{
    if (fileName.size() != kEnginePrefix.size() + kCodeDigits + kEngineSuffix.size())
        return false;
    if (fileName.compare(0, kEnginePrefix.size(), kEnginePrefix) != 0 ||
        fileName.compare(kEnginePrefix.size() + kCodeDigits, kEngineSuffix.size(), kEngineSuffix) != 0)
        return false;
    for (std::size_t i = 0; i < kCodeDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(fileName[kEnginePrefix.size() + i])))
            return false;
    return true;
}

bool IsInstalledEngineLibraryPath(const std::string& path)
{
    const std::filesystem::path file = Canonical(path);
    if (!IsEngineLibraryFileName(file.filename().string()))
        return false;
    std::filesystem::path folder = Canonical(foundation::App().GetTopologyDirectory());
    // The folder is given with a trailing "/", which leaves an empty last element.
    if (!folder.has_filename())
        folder = folder.parent_path();
    return file.parent_path() == folder;
}

std::string LabelFlag(bool on)
{
    return on ? "true" : "false";
}

std::string LabelReal(double value)
{
    return foundation::FormatDoubleFull(value);
}

} // namespace prediction

namespace {

constexpr int kEngineVersionWithoutExport = 200;
constexpr int kEngineVersionUnreadable = 500;
constexpr int kLoadWeightsAttempts = 5;
constexpr std::size_t kAccessBufferSize = 256;
constexpr int kFailed = -1;

using prediction::LabelFlag;

std::string WithNumber(const char* label, long long value)
{
    return std::string(label) + "(" + std::to_string(value) + ")";
}

std::string WithFlag(const char* label, bool on)
{
    return std::string(label) + "(" + LabelFlag(on) + ")";
}

template <typename Names> bool AllBound(const Names& pointers)
{
    for (const void* pointer : pointers)
        if (!pointer)
            return false;
    return true;
}

} // namespace

PQNetwork::PQNetwork(const std::string& path, long long fieldId, bool quiet) : m_fieldId(fieldId), m_quiet(quiet)
{
    if (prediction::MayLoad(path))
        m_module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    m_status = m_module ? kStatusUsable : kStatusNotLoaded;
    m_engineVersion = kEngineVersionWithoutExport;
    if (auto version = reinterpret_cast<int (*)(int*)>(FindExport("getVersionNumber"))) {
        m_hasVersion = true;
        int number = 0;
        int result = kFailed;
        try {
            result = version(&number);
        } catch (...) {
        }
        m_engineVersion = result == 0 ? number : kEngineVersionUnreadable;
    }
}

PQNetwork::~PQNetwork()
{
    if (m_module && m_network && m_exports.destroyNetwork) {
        void* network = m_network;
        Guard(
            0, [&] { return m_exports.destroyNetwork(network); },
            [] { return std::string("PQDestroyNetwork - weights file may not match settings"); });
    }
    m_network = nullptr;
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
}

void* PQNetwork::FindExport(const char* name) const
{
    return m_module ? dlsym(m_module, name) : nullptr;
}

void PQNetwork::ReleaseAfterFailure()
{
    if (m_module && m_network && m_exports.destroyNetwork) {
        try {
            m_exports.destroyNetwork(m_network);
        } catch (...) {
        }
    }
    m_network = nullptr;
    if (m_module)
        dlclose(m_module);
    m_module = nullptr;
    m_exports = Exports{};
    m_status = kStatusCreateFailed;
}

#define ORVANTA_BIND(member) m_exports.member = reinterpret_cast<decltype(m_exports.member)>(FindExport(#member))

bool PQNetwork::BindExports()
{
    auto& e = m_exports;
    ORVANTA_BIND(createNetwork);
    ORVANTA_BIND(destroyNetwork);
    ORVANTA_BIND(getInputOutputInfo);
    ORVANTA_BIND(loadWeights);
    ORVANTA_BIND(saveWeights);
    ORVANTA_BIND(randomizeWeights);
    ORVANTA_BIND(resetNetwork);
    ORVANTA_BIND(getBestWeightsPathName);
    ORVANTA_BIND(setBestWeightsPathName);
    ORVANTA_BIND(getSaveBestWeightsEnabled);
    ORVANTA_BIND(setSaveBestWeightsEnabled);
    ORVANTA_BIND(getSaveBestWeightsForTraining);
    ORVANTA_BIND(setSaveBestWeightsForTraining);
    ORVANTA_BIND(getCrossValidationEnabled);
    ORVANTA_BIND(setCrossValidationEnabled);
    ORVANTA_BIND(getAutoComputeInputNormCoeff);
    ORVANTA_BIND(getAutoComputeOutputNormCoeff);
    ORVANTA_BIND(getEpochOfBestCost);
    ORVANTA_BIND(getNormalizeInputByChannel);
    ORVANTA_BIND(getNormalizeOutputByChannel);
    ORVANTA_BIND(getNumberOfEpochsTrained);
    ORVANTA_BIND(removeInputNormalization);
    ORVANTA_BIND(removeOutputNormalization);
    ORVANTA_BIND(seedRandom);
    ORVANTA_BIND(setAutoComputeInputNormCoeff);
    ORVANTA_BIND(setAutoComputeOutputNormCoeff);
    ORVANTA_BIND(setNormalizeInputByChannel);
    ORVANTA_BIND(setNormalizeOutputByChannel);
    ORVANTA_BIND(getCustomExemplarsPerUpdate);
    ORVANTA_BIND(getInputDataMask);
    ORVANTA_BIND(getNumberOfHiddenLayerPEs);
    ORVANTA_BIND(getNumberOfHiddenLayers);
    ORVANTA_BIND(getNumberOfMomentums);
    ORVANTA_BIND(getNumberOfStepSizes);
    ORVANTA_BIND(getNumberOfTDNNAxons);
    ORVANTA_BIND(getNumberOfTDNNAxonTaps);
    ORVANTA_BIND(getSamplesPerExemplar);
    ORVANTA_BIND(getSamplesPerExemplarBackprop);
    ORVANTA_BIND(getUpdateMethod);
    ORVANTA_BIND(isDynamicNetwork);
    ORVANTA_BIND(removeInputDataMask);
    ORVANTA_BIND(setCustomExemplarsPerUpdate);
    ORVANTA_BIND(setDataPreDifferenced);
    ORVANTA_BIND(setInputDataMask);
    ORVANTA_BIND(setNumberOfHiddenLayerPEs);
    ORVANTA_BIND(setNumberOfInputs);
    ORVANTA_BIND(setNumberOfOutputs);
    ORVANTA_BIND(setNumberOfTDNNAxonTaps);
    ORVANTA_BIND(setOnEpochEndedFunctionPointer);
    ORVANTA_BIND(setSamplesPerExemplar);
    ORVANTA_BIND(setSamplesPerExemplarBackprop);
    ORVANTA_BIND(setUpdateMethod);
    ORVANTA_BIND(setUseDirectionOfChangeScaling);
    ORVANTA_BIND(setUseMagnitudeOfChangeScaling);
    ORVANTA_BIND(setUseRecencyOfObservationScaling);

    const void* basic[] = {(void*)e.createNetwork, (void*)e.destroyNetwork, (void*)e.getInputOutputInfo,
                           (void*)e.loadWeights,   (void*)e.saveWeights,    (void*)e.randomizeWeights,
                           (void*)e.resetNetwork};
    const void* training[] = {(void*)e.getBestWeightsPathName,        (void*)e.setBestWeightsPathName,
                              (void*)e.getSaveBestWeightsEnabled,     (void*)e.setSaveBestWeightsEnabled,
                              (void*)e.getSaveBestWeightsForTraining, (void*)e.setSaveBestWeightsForTraining,
                              (void*)e.getCrossValidationEnabled,     (void*)e.setCrossValidationEnabled};
    const void* extended[] = {(void*)e.getCustomExemplarsPerUpdate,
                              (void*)e.getInputDataMask,
                              (void*)e.getNumberOfHiddenLayerPEs,
                              (void*)e.getNumberOfHiddenLayers,
                              (void*)e.getNumberOfMomentums,
                              (void*)e.getNumberOfStepSizes,
                              (void*)e.getNumberOfTDNNAxons,
                              (void*)e.getNumberOfTDNNAxonTaps,
                              (void*)e.getSamplesPerExemplar,
                              (void*)e.getSamplesPerExemplarBackprop,
                              (void*)e.getUpdateMethod,
                              (void*)e.isDynamicNetwork,
                              (void*)e.removeInputDataMask,
                              (void*)e.setCustomExemplarsPerUpdate,
                              (void*)e.setDataPreDifferenced,
                              (void*)e.setInputDataMask,
                              (void*)e.setNumberOfHiddenLayerPEs,
                              (void*)e.setNumberOfInputs,
                              (void*)e.setNumberOfOutputs,
                              (void*)e.setNumberOfTDNNAxonTaps,
                              (void*)e.setOnEpochEndedFunctionPointer,
                              (void*)e.setSamplesPerExemplar,
                              (void*)e.setSamplesPerExemplarBackprop,
                              (void*)e.setUpdateMethod,
                              (void*)e.setUseDirectionOfChangeScaling,
                              (void*)e.setUseMagnitudeOfChangeScaling,
                              (void*)e.setUseRecencyOfObservationScaling};
    if (!AllBound(basic))
        m_level = kLevelUnusable;
    else if (!AllBound(training))
        m_level = kLevelRecall;
    else if (!AllBound(extended))
        m_level = kLevelLearning;
    else
        m_level = kLevelFull;
    return m_level != kLevelUnusable;
}

#undef ORVANTA_BIND

bool PQNetwork::CreateNetwork(const std::string& accessString)
{
    if (!m_module || !m_exports.createNetwork || m_level < kLevelRecall || m_level > kLevelFull)
        return false;
    char buffer[kAccessBufferSize] = {};
    accessString.copy(buffer, kAccessBufferSize - 1);
    int result = kFailed;
    try {
        result = m_exports.createNetwork(&m_network, m_level, buffer);
    } catch (...) {
        ReportException("PQCreateNetwork", false);
        result = kFailed;
    }
    if (result == network::kEngineBadArgument && !accessString.empty()) {
        int second = kFailed;
        try {
            second = m_exports.createNetwork(&m_network, m_level, nullptr);
        } catch (...) {
            ReportException("PQCreateNetwork2", false);
            second = kFailed;
        }
        return second == network::kEngineOk;
    }
    return result == network::kEngineOk;
}

void PQNetwork::ReportException(const std::string& label, bool immediate)
{
    foundation::AppServices& app = foundation::App();
    const bool diagnostic = app.IsDiagnosticMode();
    if (m_quiet && !immediate && !diagnostic) {
        m_lastFailureLabel = label;
        return;
    }
    std::string text = "General exception occurred in " + label;
    int type = foundation::kMessageError;
    if (diagnostic && !immediate) {
        text = "BWMode: " + text;
        type = foundation::kMessageDiagnostic;
        if (m_quiet)
            m_lastFailureLabel = label;
    }
    if (m_fieldId)
        app.AddFieldMessage(m_fieldId, text, type, 0);
    else
        app.AddMessage(foundation::kSourceException, text, type, 0);
}

// ---- precision-specific operations: the base form answers -1 (0.0 for real getters) ----

double PQNetwork::GetBestCost()
{
    return 0.0;
}
int PQNetwork::GetCostData(double*)
{
    return kFailed;
}
int PQNetwork::GetCostData(float*)
{
    return kFailed;
}
int PQNetwork::GetCrossValidationCostData(double*)
{
    return kFailed;
}
int PQNetwork::GetCrossValidationCostData(float*)
{
    return kFailed;
}
double PQNetwork::GetCurrentCost()
{
    return 0.0;
}
double PQNetwork::GetCurrentCrossValidationCost()
{
    return 0.0;
}
int PQNetwork::GetGradient(const double*, double*)
{
    return kFailed;
}
int PQNetwork::GetGradient(const float*, float*)
{
    return kFailed;
}
int PQNetwork::GetInput(const double*, const double*, double, double*)
{
    return kFailed;
}
int PQNetwork::GetInput(const float*, const float*, float, float*)
{
    return kFailed;
}
double PQNetwork::GetInputNormMax()
{
    return 0.0;
}
double PQNetwork::GetInputNormMin()
{
    return 0.0;
}
double PQNetwork::GetMomentum(int)
{
    return 0.0;
}
double PQNetwork::GetOutputNormMax()
{
    return 0.0;
}
double PQNetwork::GetOutputNormMin()
{
    return 0.0;
}
int PQNetwork::GetResponse(int, const double*, double*)
{
    return kFailed;
}
int PQNetwork::GetResponse(int, const float*, float*)
{
    return kFailed;
}
int PQNetwork::GetSensitivity(int, const double*, double**, double)
{
    return kFailed;
}
int PQNetwork::GetSensitivity(int, const float*, float**, float)
{
    return kFailed;
}
double PQNetwork::GetStepSize(int)
{
    return 0.0;
}
bool PQNetwork::IsDoublePrecision()
{
    return m_hasVersion;
}
int PQNetwork::BumpStepSizes(double)
{
    return kFailed;
}
int PQNetwork::SetBestCost(double)
{
    return kFailed;
}
int PQNetwork::SetDiscountRate(double)
{
    return kFailed;
}
int PQNetwork::SetInputNormMax(double)
{
    return kFailed;
}
int PQNetwork::SetInputNormMin(double)
{
    return kFailed;
}
int PQNetwork::SetLargeChangeRightDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::SetLargeChangeScale(double)
{
    return kFailed;
}
int PQNetwork::SetLargeChangeWrongDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::SetMomentum(int, double)
{
    return kFailed;
}
int PQNetwork::SetOutputNormMax(double)
{
    return kFailed;
}
int PQNetwork::SetOutputNormMin(double)
{
    return kFailed;
}
int PQNetwork::SetRightDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::SetSmallChangeRightDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::SetSmallChangeScale(double)
{
    return kFailed;
}
int PQNetwork::SetSmallChangeWrongDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::SetStepSize(int, double)
{
    return kFailed;
}
int PQNetwork::SetWrongDirectionScale(double)
{
    return kFailed;
}
int PQNetwork::TrainWithCrossValidation(int, int, const float*, const float*, int, const float*, const float*)
{
    return kFailed;
}
int PQNetwork::Train(int, int, const float*, const float*)
{
    return kFailed;
}
int PQNetwork::TrainWithCrossValidation(int, int, const double*, const double*, int, const double*, const double*)
{
    return kFailed;
}
int PQNetwork::Train(int, int, const double*, const double*)
{
    return kFailed;
}

// ---- wrapped calls ----

template <typename Value, typename Export>
Value PQNetwork::GetValue(Export exportPointer, Value preset, const char* label)
{
    if (!Ready(reinterpret_cast<const void*>(exportPointer)))
        return preset;
    Value value = preset;
    const int result = Guard(
        kFailed, [&] { return exportPointer(m_network, &value); }, [&] { return std::string(label); });
    return result == network::kEngineOk ? value : preset;
}

int PQNetwork::GetInputOutputInfo(int& inputs, int& outputs)
{
    inputs = 0;
    outputs = 0;
    if (!Ready(reinterpret_cast<const void*>(m_exports.getInputOutputInfo)))
        return kFailed;
    return Guard(
        kFailed, [&] { return m_exports.getInputOutputInfo(m_network, &inputs, &outputs); },
        [] { return std::string("PQGetInputOutputInfo"); });
}

int PQNetwork::GetNumberOfInputs()
{
    int inputs = 0;
    int outputs = 0;
    return GetInputOutputInfo(inputs, outputs) == network::kEngineOk ? inputs : kFailed;
}

int PQNetwork::GetNumberOfOutputs()
{
    int inputs = 0;
    int outputs = 0;
    return GetInputOutputInfo(inputs, outputs) == network::kEngineOk ? outputs : kFailed;
}

int PQNetwork::LoadWeights(const std::string& path)
{
    if (!Ready(reinterpret_cast<const void*>(m_exports.loadWeights)))
        return kFailed;
    constexpr int kLockRefused = -2;
    foundation::AppServices& app = foundation::App();
    if (!app.AcquireGlobalLock(kLockNetworkFiles))
        return kLockRefused;
    int result = kFailed;
    // A weight file that another worker is still writing can refuse the first attempts.
    for (int attempt = 0; attempt < kLoadWeightsAttempts && result == kFailed; ++attempt) {
        try {
            result = m_exports.loadWeights(m_network, path.c_str());
        } catch (...) {
            result = kFailed;
        }
    }
    app.ReleaseGlobalLock(kLockNetworkFiles);
    if (result == kFailed)
        ReportException("PQLoadWeights - Weights file may now be left open.", false);
    return result;
}

int PQNetwork::SaveWeights(const std::string& path)
{
    if (!Ready(reinterpret_cast<const void*>(m_exports.saveWeights)))
        return kFailed;
    foundation::AppServices& app = foundation::App();
    if (!app.AcquireGlobalLock(kLockNetworkFiles))
        return kFailed;
    int result = kFailed;
    bool thrown = false;
    try {
        result = m_exports.saveWeights(m_network, path.c_str());
    } catch (...) {
        thrown = true;
        result = kFailed;
    }
    app.ReleaseGlobalLock(kLockNetworkFiles);
    if (thrown)
        ReportException("PQSaveWeights", false);
    return result;
}

// One wrapped call of an export with arguments after the handle.
#define ORVANTA_CALL(member, label, ...)                                                                               \
    if (!Ready(reinterpret_cast<const void*>(m_exports.member)))                                                       \
        return kFailed;                                                                                                \
    return Guard(                                                                                                      \
        kFailed, [&] { return m_exports.member(m_network __VA_OPT__(, ) __VA_ARGS__); }, [&] { return label; })

int PQNetwork::ResetNetwork()
{
    ORVANTA_CALL(resetNetwork, std::string("PQResetNetwork"));
}

int PQNetwork::GetEpochOfBestCost()
{
    return GetValue(m_exports.getEpochOfBestCost, kFailed, "PQGetEpochOfBestCost");
}

int PQNetwork::GetNumberOfEpochsTrained()
{
    return GetValue(m_exports.getNumberOfEpochsTrained, kFailed, "PQGetNumberOfEpochsTrained");
}

int PQNetwork::GetSamplesPerExemplar()
{
    return GetValue(m_exports.getSamplesPerExemplar, kFailed, "PQGetSamplesPerExemplar");
}

bool PQNetwork::IsDynamicNetwork()
{
    return GetValue(m_exports.isDynamicNetwork, false, "PQIsDynamicNetwork");
}

int PQNetwork::SeedRandom(int seed)
{
    ORVANTA_CALL(seedRandom, WithNumber("PQSeedRandom", seed), static_cast<unsigned>(seed));
}

int PQNetwork::SetAutoComputeInputNormCoeff(bool on)
{
    ORVANTA_CALL(setAutoComputeInputNormCoeff, WithFlag("PQSetAutoComputeInputNormCoeff", on), on);
}

int PQNetwork::SetAutoComputeOutputNormCoeff(bool on)
{
    ORVANTA_CALL(setAutoComputeOutputNormCoeff, WithFlag("PQSetAutoComputeOutputNormCoeff", on), on);
}

int PQNetwork::SetBestWeightsPathName(const std::string& path)
{
    ORVANTA_CALL(setBestWeightsPathName, std::string("PQSetBestWeightsPathName"), path.c_str());
}

int PQNetwork::SetCrossValidationEnabled(bool on)
{
    ORVANTA_CALL(setCrossValidationEnabled, WithFlag("PQSetCrossValidationEnabled", on), on);
}

int PQNetwork::SetDataPreDifferenced(bool on)
{
    ORVANTA_CALL(setDataPreDifferenced, WithFlag("PQSetDataPreDifferenced", on), on);
}

int PQNetwork::SetInputDataMask(const int* mask)
{
    ORVANTA_CALL(setInputDataMask, std::string("PQSetInputDataMask"), mask);
}

int PQNetwork::SetNumberOfHiddenLayerPEs(int layer, int count)
{
    ORVANTA_CALL(setNumberOfHiddenLayerPEs,
                 "PQSetNumberOfHiddenLayerPEs(" + std::to_string(layer) + "," + std::to_string(count) + ")", layer,
                 count);
}

int PQNetwork::SetNumberOfInputs(int count)
{
    ORVANTA_CALL(setNumberOfInputs, WithNumber("PQSetNumberOfInputs", count), count);
}

int PQNetwork::SetNumberOfOutputs(int count)
{
    ORVANTA_CALL(setNumberOfOutputs, WithNumber("PQSetNumberOfOutputs", count), count);
}

int PQNetwork::SetNumberOfTDNNAxonTaps(int axon, int taps)
{
    ORVANTA_CALL(setNumberOfTDNNAxonTaps,
                 "PQSetNumberOfTDNNAxonTaps(" + std::to_string(axon) + "," + std::to_string(taps) + ")", axon, taps);
}

int PQNetwork::SetOnEpochEndedFunctionPointer(network::EpochCallback callback)
{
    ORVANTA_CALL(setOnEpochEndedFunctionPointer, std::string("PQSetOnEpochEndedFunctionPointer"), callback);
}

int PQNetwork::SetSamplesPerExemplar(int count)
{
    ORVANTA_CALL(setSamplesPerExemplar, WithNumber("PQSetSamplesPerExemplar", count), count);
}

int PQNetwork::SetSamplesPerExemplarBackprop(int count)
{
    ORVANTA_CALL(setSamplesPerExemplarBackprop, WithNumber("PQSetSamplesPerExemplarBackprop", count), count);
}

int PQNetwork::SetSaveBestWeightsEnabled(bool on)
{
    ORVANTA_CALL(setSaveBestWeightsEnabled, WithFlag("PQSetSaveBestWeightsEnabled", on), on);
}

int PQNetwork::SetSaveBestWeightsForTraining(bool on)
{
    ORVANTA_CALL(setSaveBestWeightsForTraining, WithFlag("PQSetSaveBestWeightsForTraining", on), on);
}

int PQNetwork::SetUpdateMethod(int method)
{
    ORVANTA_CALL(setUpdateMethod, WithNumber("PQSetUpdateMethod", method), method);
}

int PQNetwork::SetUseDirectionOfChangeScaling(bool on)
{
    ORVANTA_CALL(setUseDirectionOfChangeScaling, WithFlag("PQSetUseDirectionOfChangeScaling", on), on);
}

int PQNetwork::SetUseMagnitudeOfChangeScaling(bool on)
{
    ORVANTA_CALL(setUseMagnitudeOfChangeScaling, WithFlag("PQSetUseMagnitudeOfChangeScaling", on), on);
}

int PQNetwork::SetUseRecencyOfObservationScaling(bool on)
{
    ORVANTA_CALL(setUseRecencyOfObservationScaling, WithFlag("PQSetUseRecencyOfObservationScaling", on), on);
}

#undef ORVANTA_CALL
