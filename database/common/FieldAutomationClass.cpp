#include "database/common/FieldAutomationClass.h"

#include "database/common/FieldTypes.h"

#include <array>
#include <utility>

namespace {

constexpr FieldAutomationClass kGeneric{"Orvanta.VQField", "58778b43-ca98-44c1-92b0-758cdcb72bf5"};

// In the order the origin bits are tested.
constexpr std::array<std::pair<std::uint32_t, FieldAutomationClass>, 8> kClasses{{
    {kOriginRawData, {"Orvanta.VQRawDataField", "2100d97d-2966-4c64-909b-3a26f2cb545b"}},
    {kOriginPrediction, {"Orvanta.VQPredictionField", "917c5cd6-9596-4188-be7e-170b73821944"}},
    {kOriginOptimalSignal, {"Orvanta.VQOptimalSignalField", "4713fd15-3edc-4798-902b-22af20e1d025"}},
    {kOriginEntryExit, {"Orvanta.VQEntryExitSystemField", "43217c61-ec38-4a04-bdae-bdb780103cdd"}},
    {kOriginCommittee, {"Orvanta.VQCommitteeField", "5bba8390-20db-4528-b4ad-2c2d7affb94d"}},
    {kOriginSignalAnalysis, {"Orvanta.VQSignalAnalysisField", "df7f90c6-2091-43b7-83bf-0e01e1831c4c"}},
    {kOriginAlert, {"Orvanta.VQAlertField", "6a8e9417-1f4d-48e2-8b4e-85625d03364c"}},
    {kOriginFunction, {"Orvanta.VQCalculationField", "33cfec40-dc7d-46b3-bb3a-613dd46b7151"}},
}};

} // namespace

const FieldAutomationClass& FieldAutomationClassForOrigin(std::uint32_t originFlags)
{
    for (const auto& [bit, cls] : kClasses)
        if (originFlags & bit)
            return cls;
    return kGeneric;
}
