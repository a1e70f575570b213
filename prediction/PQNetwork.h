#pragma once

// The program's only gateway to a network engine library: one object owns one loaded library and
// at most one network created in it. Every engine call is wrapped so that a missing export, a
// missing network or an exception thrown inside the library never reaches the caller: the caller
// gets -1 (-1.0, false) and a thrown exception is reported as a field or general message.
//
// A library is loaded only from the installation's topology folder under an engine library's name
// ("VQB_" + four hex digits + ".so"); any other path (a custom prediction library) is loaded only
// after the installed LibraryLoadConfirmation agrees. Without one such paths are refused.

#include "network/topologies/EngineInterface.h"

#include <string>

namespace prediction {

// Asks the user whether a library outside the topology folder may be loaded into the program.
class LibraryLoadConfirmation {
public:
    virtual ~LibraryLoadConfirmation() = default;
    virtual bool ConfirmLibraryLoad(const std::string& path) = 0;
};

// Installs the confirmation (not owned; nullptr: refuse every other path). Returns the previous.
LibraryLoadConfirmation* InstallLibraryLoadConfirmation(LibraryLoadConfirmation* confirmation);

// True for "VQB_" + four hexadecimal digits + ".so".
bool IsEngineLibraryFileName(const std::string& fileName);

// True when the path names an engine library file inside the installation's topology folder.
bool IsInstalledEngineLibraryPath(const std::string& path);

} // namespace prediction

class PQNetwork {
public:
    // What became of the library.
    enum Status : int {
        kStatusUsable = 0,      // loaded (and, for the typed forms, bound with a network)
        kStatusNotLoaded = 1,   // refused or failed to load
        kStatusCreateFailed = 2 // binding or network creation failed; the library is released
    };
    // How much of the engine interface the library offers; also the network type created.
    enum Level : int {
        kLevelUnusable = -1,
        kLevelRecall = 0,
        kLevelLearning = 1,
        kLevelFull = 2,
    };

    PQNetwork(const std::string& path, long long fieldId, bool quiet);
    virtual ~PQNetwork();
    PQNetwork(const PQNetwork&) = delete;
    PQNetwork& operator=(const PQNetwork&) = delete;

    // ---- precision-specific operations (the base answers -1, the real getters 0.0) ----
    virtual double GetBestCost();
    virtual int GetCostData(double* costs);
    virtual int GetCostData(float* costs);
    virtual int GetCrossValidationCostData(double* costs);
    virtual int GetCrossValidationCostData(float* costs);
    virtual double GetCurrentCost();
    virtual double GetCurrentCrossValidationCost();
    virtual int GetGradient(const double* inputs, double* gradient);
    virtual int GetGradient(const float* inputs, float* gradient);
    virtual int GetInput(const double* raw, const double* previous, double factor, double* input);
    virtual int GetInput(const float* raw, const float* previous, float factor, float* input);
    virtual double GetInputNormMax();
    virtual double GetInputNormMin();
    virtual double GetMomentum(int index);
    virtual double GetOutputNormMax();
    virtual double GetOutputNormMin();
    virtual int GetResponse(int exemplars, const double* inputs, double* outputs);
    virtual int GetResponse(int exemplars, const float* inputs, float* outputs);
    virtual int GetSensitivity(int exemplars, const double* inputs, double** sensitivity, double dither);
    virtual int GetSensitivity(int exemplars, const float* inputs, float** sensitivity, float dither);
    virtual double GetStepSize(int index);
    virtual bool IsDoublePrecision();
    virtual int BumpStepSizes(double value);
    virtual int SetBestCost(double value);
    virtual int SetDiscountRate(double value);
    virtual int SetInputNormMax(double value);
    virtual int SetInputNormMin(double value);
    virtual int SetLargeChangeRightDirectionScale(double value);
    virtual int SetLargeChangeScale(double value);
    virtual int SetLargeChangeWrongDirectionScale(double value);
    virtual int SetMomentum(int index, double value);
    virtual int SetOutputNormMax(double value);
    virtual int SetOutputNormMin(double value);
    virtual int SetRightDirectionScale(double value);
    virtual int SetSmallChangeRightDirectionScale(double value);
    virtual int SetSmallChangeScale(double value);
    virtual int SetSmallChangeWrongDirectionScale(double value);
    virtual int SetStepSize(int index, double value);
    virtual int SetWrongDirectionScale(double value);
    virtual int TrainWithCrossValidation(int epochs, int exemplars, const float* inputs, const float* desired,
                                         int cvExemplars, const float* cvInputs, const float* cvDesired);
    virtual int Train(int epochs, int exemplars, const float* inputs, const float* desired);
    virtual int TrainWithCrossValidation(int epochs, int exemplars, const double* inputs, const double* desired,
                                         int cvExemplars, const double* cvInputs, const double* cvDesired);
    virtual int Train(int epochs, int exemplars, const double* inputs, const double* desired);
    // Binds every export by name and sets the level; true when the basic group is complete.
    virtual bool BindExports();

    // True when the engine created the network (after BindExports).
    bool CreateNetwork(const std::string& accessString);
    // Reports one failed call; deferred while quiet unless immediate.
    void ReportException(const std::string& label, bool immediate);

    // ---- wrapped calls ----
    int GetInputOutputInfo(int& inputs, int& outputs);
    int GetNumberOfInputs();
    int GetNumberOfOutputs();
    int LoadWeights(const std::string& path);
    int SaveWeights(const std::string& path);
    int ResetNetwork();
    int GetEpochOfBestCost();
    int GetNumberOfEpochsTrained();
    int GetSamplesPerExemplar();
    bool IsDynamicNetwork();
    int SeedRandom(int seed);
    int SetAutoComputeInputNormCoeff(bool on);
    int SetAutoComputeOutputNormCoeff(bool on);
    int SetBestWeightsPathName(const std::string& path);
    int SetCrossValidationEnabled(bool on);
    int SetDataPreDifferenced(bool on);
    int SetInputDataMask(const int* mask);
    int SetNumberOfHiddenLayerPEs(int layer, int count);
    int SetNumberOfInputs(int count);
    int SetNumberOfOutputs(int count);
    int SetNumberOfTDNNAxonTaps(int axon, int taps);
    int SetOnEpochEndedFunctionPointer(network::EpochCallback callback);
    int SetSamplesPerExemplar(int count);
    int SetSamplesPerExemplarBackprop(int count);
    int SetSaveBestWeightsEnabled(bool on);
    int SetSaveBestWeightsForTraining(bool on);
    int SetUpdateMethod(int method);
    int SetUseDirectionOfChangeScaling(bool on);
    int SetUseMagnitudeOfChangeScaling(bool on);
    int SetUseRecencyOfObservationScaling(bool on);

    // ---- state ----
    bool IsLoaded() const { return m_module != nullptr; }
    bool HasNetwork() const { return m_module != nullptr && m_network != nullptr; }
    void* GetNetworkHandle() const { return m_network; }
    int GetStatus() const { return m_status; }
    int GetLevel() const { return m_level; }
    long long GetFieldId() const { return m_fieldId; }
    bool HasVersion() const { return m_hasVersion; }
    int GetEngineVersion() const { return m_engineVersion; }
    bool IsQuiet() const { return m_quiet; }
    void SetQuiet(bool quiet) { m_quiet = quiet; }
    const std::string& GetLastFailureLabel() const { return m_lastFailureLabel; }

protected:
    // The exports every form binds; null where the library lacks one.
    struct Exports {
        int (*createNetwork)(void**, int, const char*) = nullptr;
        int (*destroyNetwork)(void*) = nullptr;
        int (*getInputOutputInfo)(void*, int*, int*) = nullptr;
        int (*loadWeights)(void*, const char*) = nullptr;
        int (*saveWeights)(void*, const char*) = nullptr;
        int (*randomizeWeights)(void*) = nullptr;
        int (*resetNetwork)(void*) = nullptr;
        // training group
        int (*getBestWeightsPathName)(void*, char*, int, int*) = nullptr;
        int (*setBestWeightsPathName)(void*, const char*) = nullptr;
        int (*getSaveBestWeightsEnabled)(void*, bool*) = nullptr;
        int (*setSaveBestWeightsEnabled)(void*, bool) = nullptr;
        int (*getSaveBestWeightsForTraining)(void*, bool*) = nullptr;
        int (*setSaveBestWeightsForTraining)(void*, bool) = nullptr;
        int (*getCrossValidationEnabled)(void*, bool*) = nullptr;
        int (*setCrossValidationEnabled)(void*, bool) = nullptr;
        // optional
        int (*getAutoComputeInputNormCoeff)(void*, bool*) = nullptr;
        int (*getAutoComputeOutputNormCoeff)(void*, bool*) = nullptr;
        int (*getEpochOfBestCost)(void*, int*) = nullptr;
        int (*getNormalizeInputByChannel)(void*, bool*) = nullptr;
        int (*getNormalizeOutputByChannel)(void*, bool*) = nullptr;
        int (*getNumberOfEpochsTrained)(void*, int*) = nullptr;
        int (*removeInputNormalization)(void*) = nullptr;
        int (*removeOutputNormalization)(void*) = nullptr;
        int (*seedRandom)(void*, unsigned) = nullptr;
        int (*setAutoComputeInputNormCoeff)(void*, bool) = nullptr;
        int (*setAutoComputeOutputNormCoeff)(void*, bool) = nullptr;
        int (*setNormalizeInputByChannel)(void*, bool) = nullptr;
        int (*setNormalizeOutputByChannel)(void*, bool) = nullptr;
        // extended group
        int (*getCustomExemplarsPerUpdate)(void*, int*) = nullptr;
        int (*getInputDataMask)(void*, int*) = nullptr;
        int (*getNumberOfHiddenLayerPEs)(void*, int, int*) = nullptr;
        int (*getNumberOfHiddenLayers)(void*, int*) = nullptr;
        int (*getNumberOfMomentums)(void*, int*) = nullptr;
        int (*getNumberOfStepSizes)(void*, int*) = nullptr;
        int (*getNumberOfTDNNAxons)(void*, int*) = nullptr;
        int (*getNumberOfTDNNAxonTaps)(void*, int, int*) = nullptr;
        int (*getSamplesPerExemplar)(void*, int*) = nullptr;
        int (*getSamplesPerExemplarBackprop)(void*, int*) = nullptr;
        int (*getUpdateMethod)(void*, int*) = nullptr;
        int (*isDynamicNetwork)(void*, bool*) = nullptr;
        int (*removeInputDataMask)(void*) = nullptr;
        int (*setCustomExemplarsPerUpdate)(void*, int) = nullptr;
        int (*setDataPreDifferenced)(void*, bool) = nullptr;
        int (*setInputDataMask)(void*, const int*) = nullptr;
        int (*setNumberOfHiddenLayerPEs)(void*, int, int) = nullptr;
        int (*setNumberOfInputs)(void*, int) = nullptr;
        int (*setNumberOfOutputs)(void*, int) = nullptr;
        int (*setNumberOfTDNNAxonTaps)(void*, int, int) = nullptr;
        int (*setOnEpochEndedFunctionPointer)(void*, network::EpochCallback) = nullptr;
        int (*setSamplesPerExemplar)(void*, int) = nullptr;
        int (*setSamplesPerExemplarBackprop)(void*, int) = nullptr;
        int (*setUpdateMethod)(void*, int) = nullptr;
        int (*setUseDirectionOfChangeScaling)(void*, bool) = nullptr;
        int (*setUseMagnitudeOfChangeScaling)(void*, bool) = nullptr;
        int (*setUseRecencyOfObservationScaling)(void*, bool) = nullptr;
    };

    // Looks an export up by name (null when absent or nothing is loaded).
    void* FindExport(const char* name) const;
    // Releases the library after a failed binding or creation.
    void ReleaseAfterFailure();
    // True when library, network and the export are all there.
    bool Ready(const void* exportPointer) const { return m_module && m_network && exportPointer; }
    // Runs one engine call; an exception is reported with the label and the fallback is answered.
    template <typename Result, typename Call, typename MakeLabel>
    Result Guard(Result fallback, Call&& call, MakeLabel&& label)
    {
        try {
            return call();
        } catch (...) {
            ReportException(label(), false);
            return fallback;
        }
    }

    Exports m_exports;
    void* m_module = nullptr;        // the loaded library
    void* m_network = nullptr;       // the engine's network handle
    int m_status = kStatusNotLoaded; // see Status
    int m_level = kLevelUnusable;    // see Level
    long long m_fieldId = 0;         // source of reported messages; 0 none
    bool m_hasVersion = false;       // the library exports getVersionNumber
    int m_engineVersion = 0;         // engine version (200 without getVersionNumber)
    bool m_quiet = false;            // defer reports
    std::string m_lastFailureLabel;  // the last deferred report

private:
    // One guarded call of an export that writes a value: the value, or fallback on failure.
    template <typename Value, typename Export> Value GetValue(Export exportPointer, Value preset, const char* label);
};

// Label argument texts: flags "true"/"false", reals with 15 decimals and trailing zeros trimmed.
namespace prediction {
std::string LabelFlag(bool on);
std::string LabelReal(double value);
} // namespace prediction
