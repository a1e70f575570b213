#pragma once

#include "database/common/IDList.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "fieldmodel/parts/FieldComponentEdit.h"
#include "fieldmodel/parts/FieldInputEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

class CKStringPtrList;
class CMDBDatabase;
class CSolutionEdit;
class CUDBDatabase;
class CUDBTradingStyleData;

// How much of a field's stored results an edit invalidates (Save turns it into processing).
enum FieldChangeLevel : int {
    kChangeNone = 0,
    kChangeDisplay = 1,
    kChangeAnalyzeNow = 2,
    kChangeAnalyze = 3,
    kChangeReprocess = 4,
    kChangePostprocess = 5,
    kChangeRetrain = 6,
};

// The bits a caller passes to Save.
enum FieldSaveOptions : int {
    kSaveNoOwnTask = 0x001,
    kSaveAnnounceNew = 0x002,
    kSaveAnnounceExisting = 0x004,
    kSaveAlways = 0x010,
    kSaveNoGroupUpdate = 0x100,
    kSaveNoSeriesSignal = 0x200,
};

// The editable, in-memory copy of one portfolio field of any kind: its inputs, its outputs (one
// "Fields" row each), the network components of a prediction and every training, optimisation,
// trading and bookkeeping setting. The field dialogs, automation, the quantiset application,
// copying and field processing load it, change it through its setters (which raise its change
// level) and save it. One thread uses an edit at a time.
class CFieldEdit {
public:
    // The most fields a data series or group may carry.
    static constexpr int kMaxFieldsOnData = 245;
    static constexpr int kMaxNameLength = 60;
    static constexpr const char* kNotSet = "~Not Set~";
    static constexpr const char* kNoDll = "?";

    CFieldEdit();
    // A copy of source placed on another data series (or with dataId 0 the group); the weights of
    // weightsFieldId are taken over by a copied prediction.
    CFieldEdit(const CFieldEdit& source, long dataId, long groupId, long weightsFieldId);
    CFieldEdit(const CFieldEdit& source);
    CFieldEdit& operator=(const CFieldEdit&) = delete;
    ~CFieldEdit();

    // ---- construction, reset and copy ----
    void ResetToDefaults(bool fresh = false);
    void ClearLists();
    void CopyFrom(const CFieldEdit& source, int inputCopyMode, bool uniqueNames, long weightsFieldId);
    void CopySettings(const CFieldEdit& source);
    void CopyInputs(CUDBDatabase* database, const CFieldEdit& source, int inputCopyMode);
    void CopyOutputs(CUDBDatabase* database, const CFieldEdit& source, bool uniqueNames);
    void AttachParent(CFieldEdit* parent);
    void MarkMinorChange(bool keepSettingsMark);
    void ClearOutputChangeMarks();
    void ResetOutputAnalyses();

    // ---- building: inputs, outputs and queries ----
    CFieldInputEdit* AddInput(long sourceFieldId, const std::string& text, std::uint32_t flags, short processingSize,
                              short samples, short lead);
    CFieldInputEdit* AddFieldInput(long sourceFieldId, std::uint32_t flags);
    CFieldOutputEdit* AddOutput();
    CFieldOutputEdit* AddSignalAnalysisOutput(std::uint32_t statisticCode);
    bool SyncInputsWithDefinition(CUDBDatabase* database, CMDBDatabase* functions, bool keepUnbound);
    void RebindToGroup(CUDBDatabase* database);
    void ClearOutputFieldIDs();
    void PrepareSaveAsNew();
    foundation::DateTime GetDataFirstDate(CUDBDatabase* database = nullptr);
    foundation::DateTime GetDataLastDate(CUDBDatabase* database = nullptr);
    foundation::DateTime GetFirstCommonInputDate(CUDBDatabase* database = nullptr);
    int GetDefaultRangeLength();
    foundation::DateTime GetDefaultOptimizationStart(CUDBDatabase* database);
    long GetDefaultTradingStyleID();
    bool CheckSeriesTradingSettings(CUDBDatabase* database = nullptr);
    bool AreInputsValid() const;
    bool HaveOutputsDefinitionFields() const;
    bool IsReadyToSave() const;
    bool IsOutputFormatSelectable() const;
    bool IsPrediction() const;
    bool HasOptimizableInputs() const;
    bool IsCurrentInputOptimizable() const;
    bool HasOptimizedInput() const;
    bool HasConditionalInput() const;
    bool HasActiveInput() const;
    bool HasInputWithHistory() const;
    bool HasNestedInputEdit() const;
    bool HasSignalOutput() const;
    bool HasOnlySignalInputs();
    bool HasMixedPeriodicities();
    bool AreModularLayersValid() const;
    bool HasChangedTradingSettings() const;
    CUDBTradingStyleData* GetTradingStyle();
    bool HasCustomTradingStyle() const;
    int FindInputIndexBySourceID(long sourceFieldId) const;
    int FindInputIndex(const CFieldInputEdit* input) const;
    int FindInputIndexByName(const std::string& name) const;
    bool ContainsSource(long sourceFieldId, std::uint32_t flags, short samples, short lead) const;
    void CollectOutputDefinitionIDs(CIDList& ids) const;
    void CollectInputSourceIDs(CIDList& ids) const;
    void CollectMarkedInputIDs(CIDList& ids) const;
    void CollectOutputFieldIDs(CIDList& ids) const;
    void CollectReferencedFieldIDs(CIDList& ids) const;
    void GetUnreferencedFormerInputs(CUDBDatabase& database, CIDList& result);

    // ---- loading and comparing ----
    bool Load(CUDBDatabase* database, long fieldId, long dataId, long groupId, long suggestedFieldId);
    bool LoadInputs(CUDBDatabase& database, long primaryOutputFieldId);
    bool LoadTrainingSettings(CUDBDatabase* database, long fieldId, bool withGenetic);
    void CheckPredictionDll();
    void LoadOptimizationSettings(CUDBDatabase* database);
    bool IsEquivalentTo(const CFieldEdit& other, bool outputFlag, bool compareRange) const;
    bool IsEquivalentToField(long fieldId, bool outputFlag, bool compareRange) const;
    long FindExistingFieldID(CUDBDatabase* database, bool outputFlag);
    bool AdoptExistingField(CUDBDatabase* database, long fieldId, bool outputFlag);
    bool FindMatchingFieldByName(CUDBDatabase* database, const std::string& name, bool outputFlag);

    // ---- default names ----
    void GetDefaultNames(CKStringPtrList& result, bool firstOnly, bool makeUnique, const CKStringPtrList* avoid);
    std::string GetDefaultName(bool makeUnique, const CKStringPtrList* avoid);
    void AddInputListNames(CUDBDatabase& database, CKStringPtrList& result, const std::string& base, bool firstOnly);
    std::string GetStatisticName(CUDBDatabase* database);
    std::string MakeUniqueName(CUDBDatabase* database, const std::string& name, const CKStringPtrList* avoid,
                               bool strip);
    bool IsNameUnique(CUDBDatabase* database, const std::string& name, const CKStringPtrList* avoid);
    std::string GetCurrentFunctionName() const;
    std::string GetCurrentFormulaName() const;
    std::string GetDefinitionFieldName() const;

    // ---- the field-definition text reader ----
    // Reads one field block (the lines after its "FIELD: " or "SUBFIELD: " line, whose value is
    // reference) into sub-field number subfield (0 the field itself). textPath is the text file's
    // own path (weight files must lie beside it). True when the block was read whole; the reader
    // consumes the line after " END OF FIELD" (or after the failing line). Messages for the user
    // go to errorText.
    bool ReadDefinitionText(CUDBDatabase* database, CMDBDatabase* functions, CSolutionEdit* solution,
                            const std::string& reference, std::istream& in, const std::string& textPath, int subfield,
                            std::string& errorText, bool olderStyle);

    // ---- saving ----
    bool Save(foundation::TaskHandle task, int options, CUDBDatabase* database);
    bool SaveToDatabase(CUDBDatabase* database, foundation::TaskHandle task, int options);
    // The last save was refused because the stored field, or the series or group it belongs to
    // (also of a new field), was deleted after the edit was loaded (elsewhere: another window, an
    // automation client).
    bool StoredFieldGone() const { return m_storedFieldGone; }
    const std::string& SaveRefusal() const { return m_saveRefusal; }
    void SaveTrainingSettings(CUDBDatabase& database);
    void SaveOptimizationSettings(CUDBDatabase& database);
    void RequestProcessing(CUDBDatabase& database, foundation::TaskHandle task);
    void UpdateIndexOffsetFromInputs(CUDBDatabase& database);
    void EnsureUniqueOutputName(CUDBDatabase& database, CFieldOutputEdit& output);

    // ---- change level and retraining ----
    void SetChangeLevel(int level);
    bool NeedsTraining();
    // hasWindow: a window asks (the dialogs); without one nothing is asked.
    bool ConfirmRetraining(bool hasWindow);
    void OnInputChanged(bool structural, bool resizeNetwork);
    void MarkOutputChanged();
    void MarkTradingSettingsChanged();

    // ---- kinds, names and data queries ----
    void ConvertToRawData();
    void ConvertToCalculation();
    void ConvertToPrediction();
    void ConvertToOptimalSignal();
    void ConvertToEntryExitSystem();
    void ConvertToCommittee();
    void ConvertToSignalAnalysis();
    void ConvertToAlert();
    void ConvertToSolutionApplier(bool serviceApplication);
    void SetFixedOutput();
    int GetKindCode() const;
    bool IsAlert() const;
    bool IsEntryExitSystem() const;
    bool IsCommittee() const;
    bool IsSignalOrAnalysis() const;
    bool IsSignalSystem() const;
    std::string GetPredictionDllName() const { return m_predictionDllPath; }
    std::string GetParentName(bool withPeriod);
    std::string GetOutputName(bool withParent);
    std::string GetFirstOutputName() const;
    long GetPrimaryOutputFieldID(bool definitionForOutputsWithoutInputs) const;
    std::int32_t GetDataPeriodicity();
    short GetMarketType(bool ignoreOwnSettings);
    int GetFieldCountOnData();
    double GetContractValue(CUDBDatabase* database);
    double GetMinimumProfitableMove();
    static std::string ShortenName(CMDBDatabase* functions, const std::string& name, int maximumLength);
    static std::string AbbreviateNamePart(CMDBDatabase* functions, const std::string& text);

    // ---- training, optimisation and trading defaults ----
    void SetTrainingToDefaults();
    void LoadDefaultTrainingSettings(int mode, CUDBDatabase* database);
    void SetOptimizationToDefaults(CUDBDatabase* database);
    void LoadOptimizationDefaults(CUDBDatabase* database);
    std::uint32_t GetOutputGeneticFlags(bool resolveDefaults);
    std::uint32_t GetTrainingGeneticFlags(bool resolveDefaults);
    std::string GetUseOriginalTradingSettingsText() const;
    std::string GetPredictionDllStatusText() const;
    bool AreComponentSettingsValid() const;

    // ---- definition, output and trading-style settings ----
    void SetFunctionDefID(long definitionId, bool noTask);
    void SetOutputDefinitionFieldID(long fieldId);
    void UpdateDefaultOutputName(const CKStringPtrList* avoid, bool naming, bool optimizedName);
    void SetOutputFormatID(long formatId, CUDBDatabase* database);
    void SetOutputFormatToDefault();
    void SetOutputProcessingType(std::uint32_t type, bool force);
    void SetSamplesInAdvance(short count);
    void SetPredictionDllName(const std::string& path);
    void SetTradingStyleID(long styleId);
    void SetCustomTradingStyle(bool custom);
    void SyncTradingStyles();
    bool SetExcludeDisabledInputs(bool on);
    void MarkOutputsForQuantiset();
    void SetDataIDAndGroupID(long dataId, long groupId, CUDBDatabase* database);

    // ---- optimisation range and network sizing ----
    void SetOptimizationStartDate(const foundation::DateTime& date);
    void SetOptimizationEndDate(const foundation::DateTime& date);
    void SetOptimizationEndFromStart(int count, int unit);
    void SetOptimizationStartFromEnd(int count, int unit);
    void SetCrossValidationPercent(int percent);
    void SetTestingPercent(int percent);
    long CountOptimizationRangeSamples(int part);
    // The bars between the two dates as CountOptimizationRangeSamples counts those of the range
    // (uncached): for a range the user is still choosing.
    long CountBarsInRange(const foundation::DateTime& start, const foundation::DateTime& end);
    long CountNetworkInputs(bool withOptimized) const;
    int CountOptimizedInputs() const;
    long CountNetworkWeights();
    double GetSamplesPerWeight();
    void SetTopology(short code);
    void LoadTopologyComponents();
    void SetCurrentComponent(int index);
    void SetMemoryDepth(short depth);
    short GetMinimumMemoryDepth() const;
    short GetEffectiveMemoryDepth() const;
    void SetSamplesToWeightsRatio(short ratio);
    void AdjustHiddenLayerSizes(bool onlyWhenTrainingNeeded);
    // A date moved by count units (1 minutes .. 7 years; bars are the caller's) forwards or back.
    static foundation::DateTime AddUnits(const foundation::DateTime& date, int count, int unit, bool forwards);

    // ---- input and output list operations ----
    void SetCurrentInput(int index);
    CFieldOutputEdit* SetCurrentOutput(int index);
    void SetCurrentInputField(long fieldId);
    void RemoveInput(int index);
    void RemoveMarkedInputs();
    void RemoveOutput(int index);
    void OptimizeAllNumericInputs();
    void MakeCurrentInputNameUnique();

    // ---- access ----
    CFieldOutputEdit* GetCurrentOutput() const { return m_currentOutput; }
    CFieldInputEdit* GetCurrentInput() const { return m_currentInput; }
    int GetCurrentInputIndex() const { return m_currentInputIndex; }
    int GetCurrentOutputIndex() const { return m_currentOutputIndex; }
    CFieldComponentEdit* GetCurrentComponent() const { return m_currentComponent; }
    const CFieldInputEditPtrList& GetInputs() const { return m_inputs; }
    // The first field an input names (here or in a nested field's inputs) whose row was deleted
    // since it was chosen; 0 when every one is there.
    long FindDeletedInputField(CUDBDatabase& database) const;
    const CFieldOutputEditPtrList& GetOutputs() const { return m_outputs; }
    const CFieldComponentEditPtrList& GetComponents() const { return m_components; }
    CSolutionEdit* GetSolutionEdit() const { return m_solutionEdit.get(); }
    // The data reference of the current output ("<error>" without one).
    std::string GetSolutionDataName() const;
    bool HasSuppliedWeights() const;

    // Members in their declared order (their meaning in the model's own documentation).
    CFieldInputEditPtrList m_inputs;
    CFieldOutputEditPtrList m_outputs;
    CFieldComponentEditPtrList m_components;
    std::unique_ptr<CSolutionEdit> m_solutionEdit;
    long m_dataID = 0;
    long m_groupID = 0;
    long m_homeGroupID = 0;
    long m_suggestedFieldID = 0;
    short m_solutionAdjustFlags = 0;
    foundation::DateTime m_optimizationStart = foundation::DateTime::Null();
    foundation::DateTime m_optimizationEnd = foundation::DateTime::Null();
    foundation::DateTime m_textOptimizationStart{0.0};
    foundation::DateTime m_textOptimizationEnd{0.0};
    short m_crossValidationPercent = kDefaultPercent;
    short m_testingPercent = kDefaultPercent;
    std::int32_t m_optimizationFlags = 0;
    long m_rangeSampleCount = 0;
    bool m_hasOptimizationSettings = false;
    bool m_reprocessOnSave = false;
    short m_topologyCode = 0;
    std::int32_t m_autosetComponents = 1;
    std::int32_t m_autosetAsLoaded = 1;
    short m_criterionFlags = 0;
    short m_weightUpdateSamples = 0;
    std::int32_t m_epochs = kDefaultEpochs;
    std::int32_t m_passes = kDefaultPasses;
    short m_improvementEpochs = kDefaultImprovementEpochs;
    short m_memoryDepth = kDefaultMemoryDepth;
    short m_targetRatio = 0;
    std::string m_weightFileToImport;
    long m_weightSourceFieldID = 0;
    std::int32_t m_seedTraining = 1;
    std::string m_predictionDllPath = kNoDll;
    std::int32_t m_dllInputCount = 0;
    std::int32_t m_dllOutputCount = 0;
    std::int32_t m_dllStatus = 0;
    CUDBFieldGeneticData m_trainingGenetic;
    std::int32_t m_epochsCompleted = 0;
    std::int32_t m_trainingSummary1 = 0;
    std::int32_t m_trainingSummary3 = 0;
    int m_currentComponentIndex = 0;
    int m_changeLevel = kChangeNone;
    bool m_geneticTrainingOn = false;
    bool m_postProcessingOn = false;
    bool m_trainingPending = false;
    bool m_sizingIncomplete = false;
    bool m_trainingSettingsChanged = false;
    bool m_settingsChanged = false;
    bool m_saveRequested = false;
    // Saves of this edit that reached the portfolio (an open sheet tells its own from others').
    int m_savesWritten = 0;
    bool m_storedFieldGone = false;
    // Why the last save was refused, for the user or a client ("" when it says no more than that).
    std::string m_saveRefusal;
    bool m_definitionChanged = false;
    int m_fieldCountOnData = 0;
    bool m_inUseBySolutionService = false;
    CUDBTradingUsageDateInfo m_tradingUsageDates;
    foundation::DateTime m_firstCommonInputDate{0.0};
    foundation::DateTime m_dataFirstDate{0.0};
    foundation::DateTime m_dataLastDate{0.0};
    std::int32_t m_dataPeriodicity = 0;
    short m_definitionCategory = 0;
    std::string m_errorText;
    CFieldEdit* m_parent = nullptr; // not owned
    CIDList m_loadedReferences;
    bool m_hadNestedInputs = false;
    CFieldInputEdit* m_ownerInput = nullptr; // not owned
    bool m_solutionResolved = false;
    bool m_readFromText = false;
    bool m_hasOwnTradingSettings = false;
    CUDBDataTradingData m_ownTradingSettings;
    CUDBDataTradingData m_seriesTradingSettings;

    static constexpr short kDefaultPercent = 20;
    static constexpr std::int32_t kDefaultEpochs = 500;
    static constexpr std::int32_t kDefaultPasses = 5;
    static constexpr short kDefaultImprovementEpochs = 50;
    static constexpr short kDefaultMemoryDepth = 5;

private:
    // The shared rule of the cross-validation and testing percentages.
    void setHeldOutPercent(short& target, short& other, int percent);
    void fillDateCache(CUDBDatabase* database);
    void removeExtraOutputs();
    void removeAllInputs();
    void resetInputsForKind();
    bool isOwnData(long sourceFieldId, CUDBDatabase& database) const;
    bool outputWritesFailed(CUDBDatabase& database, foundation::TaskHandle task, int options, long& primaryId);

    int m_currentInputIndex = 0;
    CFieldInputEdit* m_currentInput = nullptr;
    int m_currentOutputIndex = 0;
    CFieldOutputEdit* m_currentOutput = nullptr;
    CFieldComponentEdit* m_currentComponent = nullptr;
};
