#pragma once

#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMDBDatabase;
class CUDBDatabase;
class CUDBFieldAnalysisData;
class CUDBTradingStyleData;
struct CUDBFieldTypeInfo;

// One compared field of a correlation analysis ("Field Correlation Fields").
struct CUDBFieldCorrelationFieldData {
    std::int32_t fieldId = 0; // "[Corr Field ID]"
    short flags = 0;
};
using CUDBFieldCorrelationFieldList = std::vector<CUDBFieldCorrelationFieldData>;

// The correlation settings of an output ("Field Correlation").
struct FieldCorrelationSettings {
    static constexpr short kDefaultFlags = 0x1002;
    static constexpr short kDefaultLead = 4;
    static constexpr short kDefaultPercentOfRange = 80;

    foundation::DateTime startDate{0.0};
    foundation::DateTime endDate{0.0};
    short flags = kDefaultFlags;
    short lead = kDefaultLead;
    short minimumLead = 0;
    short percentOfRange = kDefaultPercentOfRange;
    short samplesInAdvance = 1;
};

// The editable copy of one output of a field: one "Fields" row with the function definition
// that computes it, the definition field a prediction predicts or a signal analysis analyses,
// the kind's own settings (optimal-signal look-ahead, post-processing values, genetic settings),
// the correlation settings, the analysis records of a prediction and the trading and analysis
// styles of a signal.
class CFieldOutputEdit {
public:
    static constexpr const char* kNotSet = "~Not Set~";
    static constexpr std::uint32_t kDefaultOrigin = 0x32;
    static constexpr std::uint32_t kSameAsMask = 0xDF0FAF;
    static constexpr std::uint32_t kDefinitionFlagsValue = 4;
    static constexpr std::uint32_t kDefinitionFlagsSignal = 0x7100;
    static constexpr std::uint32_t kDefinitionFlagSignalBit = 0x4000;
    static constexpr std::uint32_t kLookAheadBits = 0xF00;
    static constexpr short kDefaultOptimalLead = 10;
    static constexpr short kDefaultOptimalType = 4;
    static constexpr int kPostprocessingValues = 4;
    static constexpr int kAnalysisSubsets = 3;
    static constexpr unsigned short kAnalysisDefaultState = 2048;

    CFieldOutputEdit();
    // A copy of other onto another data series (dataId) or group.
    CFieldOutputEdit(const CFieldOutputEdit& other, CUDBDatabase* database, long dataId, long groupId);
    ~CFieldOutputEdit();
    CFieldOutputEdit& operator=(const CFieldOutputEdit&) = delete;

    void CopyFrom(const CFieldOutputEdit& other, bool ontoSeries);
    bool IsSameAs(const CFieldOutputEdit& other, bool compareQuantisetFlag, bool compareGenetic) const;
    void GetTypeInfo(CUDBFieldTypeInfo& info) const;
    std::string GetFunctionName() const { return m_functionName; }

    // ---- loading ----
    void Load(CUDBDatabase& database, long fieldId);
    bool LoadFunctionDefinition(CMDBDatabase& functions);
    void LoadPostprocessing(CUDBDatabase& database, long fieldId);
    void LoadDefaultGeneticSettings(CUDBDatabase* database);
    CUDBFieldAnalysisData* GetAnalysisData(int subset, CUDBDatabase* database);
    void FreeAnalysisData();

    // ---- saving ----
    bool Save(CUDBDatabase& database, long dataId, long groupId, long primaryOutputFieldId, foundation::TaskHandle task,
              int saveOptions);

    // ---- trading styles and correlation ----
    CUDBTradingStyleData* GetTradingStyle();
    CUDBTradingStyleData* GetAnalysisStyle();
    CUDBTradingStyleData* PeekTradingStyle() const { return m_tradingStyle.get(); }
    bool HasCustomTradingStyle() const;
    bool SetCustomTradingStyle(bool custom);
    bool SetTradingStyleID(long styleId);
    void DeleteCorrelation(CUDBDatabase* database);
    void LoadCorrelation(CUDBDatabase* database);
    void SaveCorrelation(CUDBDatabase* database);
    void CopyCorrelation(const CFieldOutputEdit& other);

    // ---- kinds ----
    void InitAlert();
    void InitCalculation();
    void InitCommittee();
    void InitEntryExitSystem();
    void InitOptimalSignal(bool intraday);
    void InitPrediction(bool primary);
    void InitRawData();
    void InitSignalAnalysis(bool primary);
    void InitSolutionApplier();

    // ---- setters (true when something changed) ----
    bool SetDefinitionFieldID(CUDBDatabase* database, long fieldId, bool takeOverStyle);
    bool SetFormatID(long formatId, bool signal);
    bool SetFunctionDefID(CMDBDatabase* functions, long definitionId);
    bool SetOriginFlags(std::uint32_t flags);
    bool SetExcludeDisabledInputs(bool on);
    void SetFieldID(long fieldId);
    bool SetIndexOffset(short offset);
    bool SetOptimalSignalType(short type);
    bool SetOptimalSignalLead(short lead);
    bool SetOptimalSignalMinProfit(double value);
    bool SetOptimalSignalMaxDrawdown(double value);
    bool SetOptimalSignalNoise(double value);
    void SetCommitteeText();
    void SetOptimalSignalText();

    bool IsPrediction() const { return (m_originFlags & 0x4) != 0; }
    bool IsSignal() const { return m_type == kTypeSignal; }
    bool HasInputs() const { return (m_originFlags & 0x10) != 0; }
    bool IsFixed() const { return (m_originFlags & 0x80) != 0; }
    bool IsOptimalSignal() const { return (m_originFlags & 0x100) != 0; }
    bool IsEntryExit() const { return (m_originFlags & 0x200) != 0; }
    bool IsCommittee() const { return (m_originFlags & 0x400) != 0; }
    bool IsSignalAnalysis() const { return (m_originFlags & 0x800) != 0; }
    bool IsQuantiset() const { return (m_originFlags & 0x4000) != 0; }
    bool IsAlert() const { return (m_originFlags & 0x10000) != 0; }

    static constexpr short kTypeValue = 30;
    static constexpr short kTypeSignal = 40;

    std::int32_t m_groupDisplayMark = 0;
    long m_definitionHolderId = 0;
    long m_definitionFieldId = 0;
    std::string m_definitionFieldName = kNotSet;
    long m_fieldId = 0;
    std::string m_name = kNotSet;
    long m_formatId = 0;
    long m_functionDefId = 0;
    std::string m_functionName;
    std::string m_formulaName;
    std::string m_description;
    long m_definitionDefaultFormatId = 0;
    bool m_definitionPresent = false;
    short m_indexOffset = 0;
    short m_outputOrder = 1;
    std::uint32_t m_originFlags = kDefaultOrigin;
    short m_optimalLeadSize = kDefaultOptimalLead;
    double m_optimalMinimumProfit = 5.0;
    double m_optimalMaximumDrawdown = 1.0;
    double m_optimalNoise = 0.0;
    short m_optimalType = kDefaultOptimalType;
    std::uint32_t m_definitionProcessingFlags = kDefinitionFlagsValue;
    short m_samplesInAdvance = 1;
    short m_samplesInAdvanceAsLoaded = 1;
    short m_type = kTypeValue;
    short m_typeAsLoaded = kTypeValue;
    std::uint32_t m_postprocessingRequest = 0;
    std::uint32_t m_networkOptimizationRequest = 0;
    bool m_trainingPending = false;
    std::string m_dataReference;
    std::string m_definitionFieldReference;
    bool m_nameChanged = false;
    bool m_settingsChanged = false;
    bool m_renameAllowed = false;
    bool m_usedInContainingGroup = false;
    bool m_definitionHasNotes = false;
    FieldCorrelationSettings m_correlation;
    CUDBFieldCorrelationFieldList m_correlationFields;
    std::array<double, kPostprocessingValues> m_postprocessing = {0.0, 0.0, 0.0, 0.0};
    CUDBFieldGeneticData m_genetic;
    // The field whose trained weights this output reuses (set when a prediction is copied).
    long m_weightsFieldId = 0;

private:
    void resetTextsForMissingDefinition();
    void makeKind(short type, std::uint32_t origin);
    // Rows of a new output: its field id read back. Throws.
    bool saveFieldsRow(CUDBDatabase& database, long dataId, long groupId, long& primaryOutputFieldId, int saveOptions,
                       bool& isNew, bool& newName);

    std::array<std::unique_ptr<CUDBFieldAnalysisData>, kAnalysisSubsets> m_analysis;
    std::unique_ptr<CUDBTradingStyleData> m_tradingStyle;
    std::unique_ptr<CUDBTradingStyleData> m_analysisStyle;
};

using CFieldOutputEditPtrList = std::vector<std::unique_ptr<CFieldOutputEdit>>;
