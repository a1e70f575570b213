#include "database/common/FieldAutomationClass.h"

#include "database/common/FieldTypes.h"

#include <array>
#include <utility>

namespace {

constexpr FieldAutomationClass kGeneric{"Orvanta.VQField", "07b5c010-ae1e-4bb3-95f0-c498e985b46b"};

// In the order the origin bits are tested.
constexpr std::array<std::pair<std::uint32_t, FieldAutomationClass>, 8> kClasses{{
    {kOriginRawData, {"Orvanta.VQRawDataField", "d2deb7bf-c239-49d9-a694-03baa5a879b7"}},
    {kOriginPrediction, {"Orvanta.VQPredictionField", "5df31be5-1917-4ca7-ac55-10138f9cda8d"}},
    {kOriginOptimalSignal, {"Orvanta.VQOptimalSignalField", "09b6f8d7-7c81-4165-8fb7-2344e5889485"}},
    {kOriginEntryExit, {"Orvanta.VQEntryExitSystemField", "7c792fc3-79c1-491f-b67f-40ebb6aea7ca"}},
    {kOriginCommittee, {"Orvanta.VQCommitteeField", "8469588b-a3d5-4382-b577-c5f1524a4f37"}},
    {kOriginSignalAnalysis, {"Orvanta.VQSignalAnalysisField", "f1c751d4-4f78-4117-b9bd-3883555b8941"}},
    {kOriginAlert, {"Orvanta.VQAlertField", "c103da18-02fb-4a2d-a8fa-85179b0768b3"}},
    {kOriginFunction, {"Orvanta.VQCalculationField", "872311a2-8888-4bb4-b0f7-591932997cde"}},
}};

} // namespace

const FieldAutomationClass& FieldAutomationClassForOrigin(std::uint32_t originFlags)
{
    for (const auto& [bit, cls] : kClasses)
        if (originFlags & bit)
            return cls;
    return kGeneric;
}
