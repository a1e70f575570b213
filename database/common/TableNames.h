#pragma once

// Table names as stored, shared program-wide. The columns of each table are in its table class.
namespace tables {

// Function database.
inline constexpr const char* kComponents = "Components";
inline constexpr const char* kFunctionGroups = "Function Groups";
inline constexpr const char* kFunctionDefs = "Function Defs";
inline constexpr const char* kFunctionDefInputs = "Function Def Inputs";
inline constexpr const char* kFunctionDlls = "Function DLLs";
inline constexpr const char* kFunctionSteps = "Function Steps";
inline constexpr const char* kFunctionStepInputs = "Function Step Inputs";
inline constexpr const char* kSettings = "Settings";
inline constexpr const char* kSolutionInfo = "Solution Info";
inline constexpr const char* kTopologies = "Topologies";

// Portfolio database.
inline constexpr const char* kData = "Data";
inline constexpr const char* kDataGroups = "Data Groups";
inline constexpr const char* kDataSources = "Data Sources";
inline constexpr const char* kDataTrading = "Data Trading";
inline constexpr const char* kDataViews = "Data Views";
inline constexpr const char* kDataViewFields = "Data View Fields";
inline constexpr const char* kDataViewSubcharts = "Data View Subcharts";
inline constexpr const char* kExchanges = "Exchanges";
inline constexpr const char* kFields = "Fields";
inline constexpr const char* kFieldAnalysis = "Field Analysis";
inline constexpr const char* kFieldComponents = "Field Components";
inline constexpr const char* kFieldCorrelation = "Field Correlation";
inline constexpr const char* kFieldCorrelationData = "Field Correlation Data";
inline constexpr const char* kFieldCorrelationFields = "Field Correlation Fields";
inline constexpr const char* kFieldDependency = "Field Dependency";
inline constexpr const char* kFieldDisplay = "Field Display";
inline constexpr const char* kFieldFunctionState = "Field Function State";
inline constexpr const char* kFieldGenetic = "Field Genetic";
inline constexpr const char* kFieldInputs = "Field Inputs";
inline constexpr const char* kFieldPerfect = "Field Perfect";
inline constexpr const char* kFieldOptimization = "Field Optimization";
inline constexpr const char* kFieldOptimizationRange = "Field OptimizationRange";
inline constexpr const char* kFieldPostprocessing = "Field Postprocessing";
inline constexpr const char* kFieldSignalAnalysis = "Field Signal Analysis";
inline constexpr const char* kFieldTraining = "Field Training";
inline constexpr const char* kFieldUpdates = "Field Updates";
inline constexpr const char* kFormats = "Formats";
inline constexpr const char* kGroupsAndPortfolios = "Groups & Portfolios";
inline constexpr const char* kMessages = "Messages";
inline constexpr const char* kNotes = "Notes";
inline constexpr const char* kProfitOptions = "Profit Options";
inline constexpr const char* kUdbSettings = "UDB Settings";
inline constexpr const char* kServiceDates = "Service Dates";
inline constexpr const char* kSigAnalSettings = "SigAnal Settings";
inline constexpr const char* kTradingFitness = "Trading Fitness";
inline constexpr const char* kTradingFields = "Trading Fields";
inline constexpr const char* kTradingStyles = "Trading Styles";
inline constexpr const char* kTradingUsage = "Trading Usage";

// Prefixes to which a number (a data series, group or field id) is appended.
inline constexpr const char* kDataSeriesPrefix = "Data Series:";
inline constexpr const char* kGroupSeriesPrefix = "Group Series:";
inline constexpr const char* kFieldProgressPrefix = "Field Progress:";
inline constexpr const char* kImportDataPrefix = "Import Data:";

// A table of old portfolio files; only the upgrade refers to it, to delete it.
inline constexpr const char* kFieldProfit = "Field Profit";

} // namespace tables
