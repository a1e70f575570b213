#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CFieldEdit;
class CFieldOutputEdit;
class CKStringPtrList;
class CMDBFunctionDefInputsSet;
class CUDBDatabase;
class CUDBFieldInputsSet;

// What an input of a definition accepts ("[Type]" of the definition's input).
enum FieldInputType : short {
    kInputTypeSeriesOrConstant = 0,
    kInputTypeSeriesOnly = 1,
    kInputTypeInteger = 2,
    kInputTypeConstant = 3,
    kInputTypeConstantOrSeries = 4,
};

// Bits of an input's "[Processing]" word as the edit model names them.
enum FieldInputFlags : std::uint32_t {
    kInputFlagChange = 0x2,
    kInputFlagPercentChange = 0x4,
    kInputFlagCondition = 0x8,
    kInputFlagSampling = 0x10,
    kInputFlagSampleAt = 0x20,
    kInputFlagSampleBelow = 0x40,
    kInputFlagAdded = 0x1000000,
    kInputFlagOptimize = 0x2000000,
    kInputFlagMarked = 0x4000000,
    kInputFlagDefaults = 0x80000000, // asks AddInput for the source's default preprocessing
};

// The editable copy of one input of a field: a constant, or a reference to another field or a
// built-in column, with the processing applied to it, the optimisation range of a constant and,
// when its source lives only inside this input, that field's own edit. Every change is reported
// to the field edit that holds the input.
class CFieldInputEdit {
public:
    static constexpr const char* kNotSet = "~Not Set~";
    static constexpr const char* kErrorText = "<error>";
    static constexpr const char* kInternalError = "~IntError~";
    static constexpr int kLastBuiltInSource = -21;

    CFieldInputEdit(CFieldEdit* owner, short order, long sourceFieldId, const std::string& sourceText,
                    std::uint32_t processingFlags, short processingSize, short samples, short lead);
    ~CFieldInputEdit();
    CFieldInputEdit(const CFieldInputEdit&) = delete;
    CFieldInputEdit& operator=(const CFieldInputEdit&) = delete;

    // An input as the function definition declares it (the set stands on the definition's input).
    static std::unique_ptr<CFieldInputEdit> CreateFromDefinition(CFieldEdit* owner, const CMDBFunctionDefInputsSet& row,
                                                                 bool optimizable);
    // An input as stored (the set stands on the "Field Inputs" row).
    static std::unique_ptr<CFieldInputEdit> CreateFromStored(CFieldEdit* owner, const CUDBFieldInputsSet& row,
                                                             CUDBDatabase* database, long dataId, long groupId,
                                                             bool constantsAllowed);
    // An added input whose source is a nested calculation of that definition, named apart from the
    // names to avoid.
    static std::unique_ptr<CFieldInputEdit> CreateFieldInput(CFieldEdit* owner, CUDBDatabase* database, short order,
                                                             long functionDefId, long dataId, long groupId,
                                                             std::uint32_t processingFlags,
                                                             const CKStringPtrList& namesToAvoid);
    // An empty input the definition text reader fills.
    static std::unique_ptr<CFieldInputEdit> CreateEmpty(CFieldEdit* owner, short order, bool seriesOnly);
    // A copy for another owner, re-bound from the old data to the new.
    static std::unique_ptr<CFieldInputEdit> CreateCopy(CFieldEdit* owner, const CFieldInputEdit& other,
                                                       CUDBDatabase* database, long newDataId, long newGroupId,
                                                       long oldDataId, long oldGroupId, bool keepTexts);

    void SetSourceFieldID(CUDBDatabase* database, long sourceFieldId, long dataId, long groupId,
                          const std::string& text);
    void ClearSource();
    void CopySourceFrom(const CFieldInputEdit& other);
    void SetSourceFromOutput(const CFieldOutputEdit& output);
    void UpdateFromDefinition(const CMDBFunctionDefInputsSet& row);
    void UpdateOwnerText(CUDBDatabase* database, long dataId, long groupId);
    bool MakeNestedNameUnique(const CKStringPtrList& namesToAvoid);
    // A constant value; false when it lies within 1e-8 of the value held and no source is set.
    bool SetConstantValue(double value);

    std::string GetDisplayText() const;
    std::string GetQualifiedSourceName() const;
    std::string GetNameLabel(bool sameData, bool shortForm, bool markOptimized) const;
    bool IsSameAs(const CFieldInputEdit& other, bool byName) const;
    bool Save(CUDBDatabase& database, long primaryOutputFieldId);
    void NotifyOwnerChanged(bool resultsAffected, bool resizeNetwork);

    // The built-in column name of a source id from -1 to -21; empty for the others.
    static std::string BuiltInSourceName(long id);
    // The value as an input shows it: 15 decimals, trimmed.
    static std::string ValueText(double value);

    bool IsConstant() const { return m_sourceFieldId == 0; }
    bool IsOptimized() const { return (m_processingFlags & kInputFlagOptimize) != 0; }
    bool HasNestedField() const { return m_nestedField != nullptr; }
    CFieldEdit* GetNestedField() const { return m_nestedField.get(); }
    void SetNestedField(std::unique_ptr<CFieldEdit> nested);

    CFieldEdit* m_owner = nullptr; // not owned
    short m_order = 0;
    long m_sourceFieldId = 0;
    double m_value = 0.0;
    short m_lead = 0;
    std::string m_parameterName;
    std::string m_sourceText;
    std::string m_ownerText;
    std::string m_fieldReference;
    short m_inputType = kInputTypeSeriesOrConstant;
    bool m_valid = true;
    std::uint32_t m_processingFlags = 0;
    short m_processingSize = 0;
    short m_samples = 0;
    double m_optimizationMinimum = 0.0;
    double m_optimizationMaximum = 0.0;

private:
    explicit CFieldInputEdit(CFieldEdit* owner);
    std::unique_ptr<CFieldEdit> m_nestedField;
};

using CFieldInputEditPtrList = std::vector<std::unique_ptr<CFieldInputEdit>>;
