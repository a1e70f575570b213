#pragma once

// The real-valued half of the engine wrapper, once for each precision an engine library can
// compute in: binds the precision-specific exports and overrides the forms of PQNetwork's
// operations that pass values and arrays of that precision. PQNetwork_Double and PQNetwork_Float
// are its two uses.

#include "prediction/PQNetwork.h"

#include <string>

template <typename Real> class PQNetworkPrecision : public PQNetwork {
public:
    using PQNetwork::GetCostData;
    using PQNetwork::GetCrossValidationCostData;
    using PQNetwork::GetGradient;
    using PQNetwork::GetInput;
    using PQNetwork::GetResponse;
    using PQNetwork::GetSensitivity;
    using PQNetwork::Train;
    using PQNetwork::TrainWithCrossValidation;

    double GetBestCost() override;
    int GetCostData(Real* costs) override;
    int GetCrossValidationCostData(Real* costs) override;
    double GetCurrentCost() override;
    double GetCurrentCrossValidationCost() override;
    int GetGradient(const Real* inputs, Real* gradient) override;
    int GetInput(const Real* raw, const Real* previous, Real factor, Real* input) override;
    double GetInputNormMax() override;
    double GetInputNormMin() override;
    double GetMomentum(int index) override;
    double GetOutputNormMax() override;
    double GetOutputNormMin() override;
    int GetResponse(int exemplars, const Real* inputs, Real* outputs) override;
    int GetSensitivity(int exemplars, const Real* inputs, Real** sensitivity, Real dither) override;
    double GetStepSize(int index) override;
    bool IsDoublePrecision() override;
    int BumpStepSizes(double value) override;
    int SetBestCost(double value) override;
    int SetDiscountRate(double value) override;
    int SetInputNormMax(double value) override;
    int SetInputNormMin(double value) override;
    int SetLargeChangeRightDirectionScale(double value) override;
    int SetLargeChangeScale(double value) override;
    int SetLargeChangeWrongDirectionScale(double value) override;
    int SetMomentum(int index, double value) override;
    int SetOutputNormMax(double value) override;
    int SetOutputNormMin(double value) override;
    int SetRightDirectionScale(double value) override;
    int SetSmallChangeRightDirectionScale(double value) override;
    int SetSmallChangeScale(double value) override;
    int SetSmallChangeWrongDirectionScale(double value) override;
    int SetStepSize(int index, double value) override;
    int SetWrongDirectionScale(double value) override;
    int TrainWithCrossValidation(int epochs, int exemplars, const Real* inputs, const Real* desired, int cvExemplars,
                                 const Real* cvInputs, const Real* cvDesired) override;
    int Train(int epochs, int exemplars, const Real* inputs, const Real* desired) override;
    bool BindExports() override;

protected:
    // Loads the library, binds its exports and creates the network; on failure the library is
    // released again and the status is 2.
    PQNetworkPrecision(const std::string& path, long long fieldId, const std::string& accessString, bool quiet);

private:
    struct RealExports {
        // required
        int (*getResponse)(void*, int, const Real*, Real*) = nullptr;
        int (*getSensitivity)(void*, int, const Real*, Real**, Real) = nullptr;
        // training
        int (*train)(void*, int, int, const Real*, const Real*, int, const Real*, const Real*) = nullptr;
        int (*getBestCost)(void*, Real*) = nullptr;
        int (*setBestCost)(void*, Real) = nullptr;
        // not counted
        int (*getCostData)(void*, Real*) = nullptr;
        int (*getCrossValidationCostData)(void*, Real*) = nullptr;
        int (*getInput)(void*, const Real*, const Real*, Real, Real*) = nullptr;
        int (*getInputNormMax)(void*, Real*) = nullptr;
        int (*getInputNormMin)(void*, Real*) = nullptr;
        int (*getOutputNormMax)(void*, Real*) = nullptr;
        int (*getOutputNormMin)(void*, Real*) = nullptr;
        int (*setInputNormMax)(void*, Real) = nullptr;
        int (*setInputNormMin)(void*, Real) = nullptr;
        int (*setOutputNormMax)(void*, Real) = nullptr;
        int (*setOutputNormMin)(void*, Real) = nullptr;
        // extended
        int (*getCurrentCost)(void*, Real*) = nullptr;
        int (*getCurrentCrossValidationCost)(void*, Real*) = nullptr;
        int (*getGradient)(void*, const Real*, Real*) = nullptr;
        int (*getMomentum)(void*, int, Real*) = nullptr;
        int (*getStepSize)(void*, int, Real*) = nullptr;
        int (*bumpStepSizes)(void*, Real) = nullptr;
        int (*setDiscountRate)(void*, Real) = nullptr;
        int (*setLargeChangeRightDirectionScale)(void*, Real) = nullptr;
        int (*setLargeChangeScale)(void*, Real) = nullptr;
        int (*setLargeChangeWrongDirectionScale)(void*, Real) = nullptr;
        int (*setMomentum)(void*, int, Real) = nullptr;
        int (*setRightDirectionScale)(void*, Real) = nullptr;
        int (*setSmallChangeRightDirectionScale)(void*, Real) = nullptr;
        int (*setSmallChangeScale)(void*, Real) = nullptr;
        int (*setSmallChangeWrongDirectionScale)(void*, Real) = nullptr;
        int (*setStepSize)(void*, int, Real) = nullptr;
        int (*setWrongDirectionScale)(void*, Real) = nullptr;
    };

    // "_Double" or "_Float".
    static const char* Suffix();
    std::string Label(const char* name) const { return std::string(name) + Suffix(); }
    double GetReal(int (*getter)(void*, Real*), const char* name);
    int SetReal(int (*setter)(void*, Real), const char* name, double value);

    RealExports m_real;
};

extern template class PQNetworkPrecision<double>;
extern template class PQNetworkPrecision<float>;
