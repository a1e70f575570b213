#pragma once

#include <string>
#include <vector>

// The classes the automation server serves: the one table from which the D-Bus object paths and
// interface names, the ProgIDs that scripts name and the class ids of older clients are taken.
namespace automation {

// The bus name of the server and the root of its object paths.
inline constexpr const char* kBusName = "com.brelwick.Orvanta";
inline constexpr const char* kObjectRoot = "/com/brelwick/Orvanta";
// Interface names are this prefix followed by the class's path segment ("com.brelwick.Orvanta.Group").
inline constexpr const char* kInterfacePrefix = "com.brelwick.Orvanta.";

// A class's place in the object map (its order is the map's order).
enum class AutoClassId : int {
    kAlertField = 1,
    kApplication = 2,
    kCalculationField = 3,
    kCalculationFieldInput = 4,
    kCommitteeField = 5,
    kCommitteeFieldInput = 6,
    kCommonSignalAnalysis = 7,
    kCommonSignalAnalysisCollection = 8,
    kConstants = 9,
    kDataSeries = 10,
    kDataSeriesCollection = 11,
    kEntryExitSystemField = 12,
    kExchange = 13,
    kExchangeCollection = 14,
    kField = 15,
    kFieldCollection = 16,
    kCalculationFieldInputCollection = 17,
    kCommitteeFieldInputCollection = 18,
    kPredictionFieldInputCollection = 19,
    kPredictionFieldOutputCollection = 20,
    kSignalAnalysisFieldOutputCollection = 21,
    kFunction = 22,
    kFunctionCollection = 23,
    kGeneticSettings = 24,
    kGroup = 25,
    kGroupCollection = 26,
    kOptimalSignalField = 27,
    kOptimizableField = 28,
    kOptimizableFunction = 29,
    kPredictionAnalysis = 30,
    kPredictionField = 31,
    kPredictionFieldInput = 32,
    kPredictionFieldOutput = 33,
    kRawDataField = 34,
    kSignalAnalysis = 35,
    kSignalAnalysisBar = 36,
    kSignalAnalysisBarCollection = 37,
    kSignalAnalysisField = 38,
    kSignalAnalysisFieldOutput = 39,
    kSignalAnalysisTrade = 40,
    kSignalAnalysisTradeCollection = 41,
    kSolutionApplier = 42,
    kSolutionData = 43,
    kSolutionDataCollection = 44,
    kTradingStyle = 45,
    kTradingStyleCollection = 46,
};

// What a class does with an outer object offered at creation.
enum class Aggregation { Refused, Ignored, Accepted };

struct AutoClassEntry {
    AutoClassId id;
    std::string className;
    std::string progId;  // version-independent
    const char* classId; // lower-case UUID text
    std::string interfaceName;
    const char* interfaceId; // lower-case UUID text
    Aggregation outer;
    const char* pathSegment; // the class's folder below kObjectRoot and its interface name's last part
};

// The whole map in its order.
const std::vector<AutoClassEntry>& ObjectMap();
// The entry of a class (every id has one).
const AutoClassEntry& ClassEntry(AutoClassId id);
// The class a ProgID names, version-independent or with its version ("Orvanta.VQField.1",
// "Orvanta.VQApplication.4"), or a class id with or without braces, in any letter case; null
// when none.
const AutoClassEntry* FindClass(const std::string& progIdOrClassId);
// "Orvanta.VQField.1"; the application's is "Orvanta.VQApplication.4".
std::string VersionedProgId(const AutoClassEntry& entry);
// "VQField Class".
std::string DisplayName(const AutoClassEntry& entry);
// "com.brelwick.Orvanta.Field".
std::string InterfaceName(AutoClassId id);

} // namespace automation
