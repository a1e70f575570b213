#include "prediction/PQNetworkPrecision.h"

#include <type_traits>

namespace {

constexpr int kFailed = -1;
constexpr double kNoReal = -1.0;

template <typename... Pointers> bool AllBound(Pointers... pointers)
{
    return ((pointers != nullptr) && ...);
}

} // namespace

template <typename Real>
PQNetworkPrecision<Real>::PQNetworkPrecision(const std::string& path, long long fieldId,
                                             const std::string& accessString, bool quiet)
    : PQNetwork(path, fieldId, quiet)
{
    if (!m_module)
        return;
    if (!BindExports() || !CreateNetwork(accessString)) {
        m_real = RealExports{};
        ReleaseAfterFailure();
    }
}

template <typename Real> const char* PQNetworkPrecision<Real>::Suffix()
{
    return std::is_same_v<Real, double> ? "_Double" : "_Float";
}

#define ORVANTA_BIND_REAL(member) m_real.member = reinterpret_cast<decltype(m_real.member)>(FindExport(#member))

template <typename Real> bool PQNetworkPrecision<Real>::BindExports()
{
    if (!PQNetwork::BindExports())
        return false;
    ORVANTA_BIND_REAL(getResponse);
    ORVANTA_BIND_REAL(getSensitivity);
    ORVANTA_BIND_REAL(train);
    ORVANTA_BIND_REAL(getBestCost);
    ORVANTA_BIND_REAL(setBestCost);
    ORVANTA_BIND_REAL(getCostData);
    ORVANTA_BIND_REAL(getCrossValidationCostData);
    ORVANTA_BIND_REAL(getInput);
    ORVANTA_BIND_REAL(getInputNormMax);
    ORVANTA_BIND_REAL(getInputNormMin);
    ORVANTA_BIND_REAL(getOutputNormMax);
    ORVANTA_BIND_REAL(getOutputNormMin);
    ORVANTA_BIND_REAL(setInputNormMax);
    ORVANTA_BIND_REAL(setInputNormMin);
    ORVANTA_BIND_REAL(setOutputNormMax);
    ORVANTA_BIND_REAL(setOutputNormMin);
    ORVANTA_BIND_REAL(getCurrentCost);
    ORVANTA_BIND_REAL(getCurrentCrossValidationCost);
    ORVANTA_BIND_REAL(getGradient);
    ORVANTA_BIND_REAL(getMomentum);
    ORVANTA_BIND_REAL(getStepSize);
    ORVANTA_BIND_REAL(bumpStepSizes);
    ORVANTA_BIND_REAL(setDiscountRate);
    ORVANTA_BIND_REAL(setLargeChangeRightDirectionScale);
    ORVANTA_BIND_REAL(setLargeChangeScale);
    ORVANTA_BIND_REAL(setLargeChangeWrongDirectionScale);
    ORVANTA_BIND_REAL(setMomentum);
    ORVANTA_BIND_REAL(setRightDirectionScale);
    ORVANTA_BIND_REAL(setSmallChangeRightDirectionScale);
    ORVANTA_BIND_REAL(setSmallChangeScale);
    ORVANTA_BIND_REAL(setSmallChangeWrongDirectionScale);
    ORVANTA_BIND_REAL(setStepSize);
    ORVANTA_BIND_REAL(setWrongDirectionScale);

    const auto& r = m_real;
    if (!AllBound(r.getResponse, r.getSensitivity))
        m_level = kLevelUnusable;
    else if (!AllBound(r.train, r.getBestCost, r.setBestCost))
        m_level = kLevelRecall;
    else if (m_level == kLevelFull &&
             !AllBound(r.getCurrentCost, r.getCurrentCrossValidationCost, r.getGradient, r.getMomentum, r.getStepSize,
                       r.bumpStepSizes, r.setDiscountRate, r.setLargeChangeRightDirectionScale, r.setLargeChangeScale,
                       r.setLargeChangeWrongDirectionScale, r.setMomentum, r.setRightDirectionScale,
                       r.setSmallChangeRightDirectionScale, r.setSmallChangeScale, r.setSmallChangeWrongDirectionScale,
                       r.setStepSize, r.setWrongDirectionScale))
        m_level = kLevelLearning;
    return m_level != kLevelUnusable;
}

#undef ORVANTA_BIND_REAL

template <typename Real> double PQNetworkPrecision<Real>::GetReal(int (*getter)(void*, Real*), const char* name)
{
    if (!Ready(reinterpret_cast<const void*>(getter)))
        return kNoReal;
    Real value = static_cast<Real>(kNoReal);
    const int result = Guard(
        kFailed, [&] { return getter(m_network, &value); }, [&] { return Label(name); });
    return result == network::kEngineOk ? static_cast<double>(value) : kNoReal;
}

template <typename Real>
int PQNetworkPrecision<Real>::SetReal(int (*setter)(void*, Real), const char* name, double value)
{
    if (!Ready(reinterpret_cast<const void*>(setter)))
        return kFailed;
    return Guard(
        kFailed, [&] { return setter(m_network, static_cast<Real>(value)); },
        [&] { return Label(name) + "(" + prediction::LabelReal(value) + ")"; });
}

// Runs one export with arguments after the handle, guarded, labelled by the given text.
#define ORVANTA_CALL_REAL(member, label, ...)                                                                          \
    if (!Ready(reinterpret_cast<const void*>(m_real.member)))                                                          \
        return kFailed;                                                                                                \
    return Guard(                                                                                                      \
        kFailed, [&] { return m_real.member(m_network, __VA_ARGS__); }, [&] { return label; })

template <typename Real> double PQNetworkPrecision<Real>::GetBestCost()
{
    return GetReal(m_real.getBestCost, "PQGetBestCost");
}

template <typename Real> int PQNetworkPrecision<Real>::GetCostData(Real* costs)
{
    ORVANTA_CALL_REAL(getCostData, Label("PQGetCostData"), costs);
}

template <typename Real> int PQNetworkPrecision<Real>::GetCrossValidationCostData(Real* costs)
{
    ORVANTA_CALL_REAL(getCrossValidationCostData, std::string("PQGetCrossValidationCostData"), costs);
}

template <typename Real> double PQNetworkPrecision<Real>::GetCurrentCost()
{
    return GetReal(m_real.getCurrentCost, "PQGetCurrentCost");
}

template <typename Real> double PQNetworkPrecision<Real>::GetCurrentCrossValidationCost()
{
    return GetReal(m_real.getCurrentCrossValidationCost, "PQGetCurrentCrossValidationCost");
}

template <typename Real> int PQNetworkPrecision<Real>::GetGradient(const Real* inputs, Real* gradient)
{
    ORVANTA_CALL_REAL(getGradient, Label("PQGetGradient"), inputs, gradient);
}

template <typename Real>
int PQNetworkPrecision<Real>::GetInput(const Real* raw, const Real* previous, Real factor, Real* input)
{
    ORVANTA_CALL_REAL(getInput, Label("PQGetInput"), raw, previous, factor, input);
}

template <typename Real> double PQNetworkPrecision<Real>::GetInputNormMax()
{
    return GetReal(m_real.getInputNormMax, "PQGetInputNormMax");
}

template <typename Real> double PQNetworkPrecision<Real>::GetInputNormMin()
{
    return GetReal(m_real.getInputNormMin, "PQGetInputNormMin");
}

template <typename Real> double PQNetworkPrecision<Real>::GetOutputNormMax()
{
    return GetReal(m_real.getOutputNormMax, "PQGetOutputNormMax");
}

template <typename Real> double PQNetworkPrecision<Real>::GetOutputNormMin()
{
    return GetReal(m_real.getOutputNormMin, "PQGetOutputNormMin");
}

template <typename Real> double PQNetworkPrecision<Real>::GetMomentum(int index)
{
    if (!Ready(reinterpret_cast<const void*>(m_real.getMomentum)))
        return kNoReal;
    Real value = static_cast<Real>(kNoReal);
    const int result = Guard(
        kFailed, [&] { return m_real.getMomentum(m_network, index, &value); },
        [&] { return Label("PQGetMomentum") + "(" + std::to_string(index) + ")"; });
    return result == network::kEngineOk ? static_cast<double>(value) : kNoReal;
}

template <typename Real> double PQNetworkPrecision<Real>::GetStepSize(int index)
{
    if (!Ready(reinterpret_cast<const void*>(m_real.getStepSize)))
        return kNoReal;
    Real value = static_cast<Real>(kNoReal);
    const int result = Guard(
        kFailed, [&] { return m_real.getStepSize(m_network, index, &value); },
        [&] { return Label("PQGetStepSize") + "(" + std::to_string(index) + ")"; });
    return result == network::kEngineOk ? static_cast<double>(value) : kNoReal;
}

template <typename Real> int PQNetworkPrecision<Real>::GetResponse(int exemplars, const Real* inputs, Real* outputs)
{
    ORVANTA_CALL_REAL(getResponse, Label("PQGetResponse"), exemplars, inputs, outputs);
}

template <typename Real>
int PQNetworkPrecision<Real>::GetSensitivity(int exemplars, const Real* inputs, Real** sensitivity, Real dither)
{
    ORVANTA_CALL_REAL(getSensitivity, Label("PQGetSensitivity"), exemplars, inputs, sensitivity, dither);
}

template <typename Real> bool PQNetworkPrecision<Real>::IsDoublePrecision()
{
    return std::is_same_v<Real, double>;
}

template <typename Real> int PQNetworkPrecision<Real>::BumpStepSizes(double value)
{
    // The double form's label has always gone without the value.
    if constexpr (std::is_same_v<Real, double>) {
        ORVANTA_CALL_REAL(bumpStepSizes, Label("PQBumpStepSizes"), value);
    } else {
        return SetReal(m_real.bumpStepSizes, "PQBumpStepSizes", value);
    }
}

template <typename Real> int PQNetworkPrecision<Real>::SetBestCost(double value)
{
    return SetReal(m_real.setBestCost, "PQSetBestCost", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetDiscountRate(double value)
{
    return SetReal(m_real.setDiscountRate, "PQSetDiscountRate", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetInputNormMax(double value)
{
    return SetReal(m_real.setInputNormMax, "PQSetInputNormMax", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetInputNormMin(double value)
{
    return SetReal(m_real.setInputNormMin, "PQSetInputNormMin", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetOutputNormMax(double value)
{
    return SetReal(m_real.setOutputNormMax, "PQSetOutputNormMax", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetOutputNormMin(double value)
{
    return SetReal(m_real.setOutputNormMin, "PQSetOutputNormMin", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetLargeChangeRightDirectionScale(double value)
{
    return SetReal(m_real.setLargeChangeRightDirectionScale, "PQSetLargeChangeRightDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetLargeChangeScale(double value)
{
    return SetReal(m_real.setLargeChangeScale, "PQSetLargeChangeScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetLargeChangeWrongDirectionScale(double value)
{
    return SetReal(m_real.setLargeChangeWrongDirectionScale, "PQSetLargeChangeWrongDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetRightDirectionScale(double value)
{
    return SetReal(m_real.setRightDirectionScale, "PQSetRightDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetSmallChangeRightDirectionScale(double value)
{
    return SetReal(m_real.setSmallChangeRightDirectionScale, "PQSetSmallChangeRightDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetSmallChangeScale(double value)
{
    return SetReal(m_real.setSmallChangeScale, "PQSetSmallChangeScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetSmallChangeWrongDirectionScale(double value)
{
    return SetReal(m_real.setSmallChangeWrongDirectionScale, "PQSetSmallChangeWrongDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetWrongDirectionScale(double value)
{
    return SetReal(m_real.setWrongDirectionScale, "PQSetWrongDirectionScale", value);
}

template <typename Real> int PQNetworkPrecision<Real>::SetMomentum(int index, double value)
{
    ORVANTA_CALL_REAL(setMomentum,
                      Label("PQSetMomentum") + "(" + std::to_string(index) + "," + prediction::LabelReal(value) + ")",
                      index, static_cast<Real>(value));
}

template <typename Real> int PQNetworkPrecision<Real>::SetStepSize(int index, double value)
{
    ORVANTA_CALL_REAL(setStepSize,
                      Label("PQSetStepSize") + "(" + std::to_string(index) + "," + prediction::LabelReal(value) + ")",
                      index, static_cast<Real>(value));
}

template <typename Real>
int PQNetworkPrecision<Real>::TrainWithCrossValidation(int epochs, int exemplars, const Real* inputs,
                                                       const Real* desired, int cvExemplars, const Real* cvInputs,
                                                       const Real* cvDesired)
{
    if (epochs < 0 || exemplars < 0 || cvExemplars < 0)
        return kFailed;
    ORVANTA_CALL_REAL(train, Label("PQTrain") + " w/ CV", epochs, exemplars, inputs, desired, cvExemplars, cvInputs,
                      cvDesired);
}

template <typename Real>
int PQNetworkPrecision<Real>::Train(int epochs, int exemplars, const Real* inputs, const Real* desired)
{
    ORVANTA_CALL_REAL(train, Label("PQTrain") + " w/o CV", epochs, exemplars, inputs, desired, 0, nullptr, nullptr);
}

#undef ORVANTA_CALL_REAL

template class PQNetworkPrecision<double>;
template class PQNetworkPrecision<float>;
