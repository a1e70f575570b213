#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

class CUDBDatabase;

// The table "Field Inputs": the inputs of a field's definition in order, each either another field
// (with a lead, preprocessing and sampling) or a numeric constant (with an optional optimisation
// range).
class CUDBFieldInputsTable : public CUDBTable {
public:
    static constexpr const char* kPrimaryOutputFieldID = "[Primary Output Field ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kInputFieldID = "[Input Field ID]";
    static constexpr const char* kNumericValue = "[Numeric Value]";
    static constexpr const char* kOptimizationMinimum = "[Optimization Minimum]";
    static constexpr const char* kOptimizationMaximum = "[Optimization Maximum]";
    static constexpr const char* kLeadSize = "[Lead Size]";
    static constexpr const char* kProcessing = "[Processing]";
    static constexpr const char* kProcessingSize = "[Processing Size]";
    static constexpr const char* kSamples = "[Samples]";

    explicit CUDBFieldInputsTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Inputs"; it also writes the INPUT lines of the field definition text.
class CUDBFieldInputsSet : public CUDBRecordSet {
public:
    explicit CUDBFieldInputsSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    void CopyValues(const CUDBFieldInputsSet& other);

    // The current input's lines. complete is false when an input field's series could not be
    // named, or the input field (or the field holding its definition) is not among exported.
    bool WriteText(std::ostream& out, bool alwaysWriteSeries, long fallbackDataId, const std::vector<long>& exported,
                   int orderBase);

    // What an I_FIELD line names: the series key (empty when not written) and the field's name.
    struct InputText {
        std::string seriesKey;
        std::string fieldName;
    };
    // Reads one line into the members ("[Order]" as written, base included) and input; false for a
    // keyword it does not know or a value that is not a number.
    bool ReadTextLine(std::string_view line, InputText& input);

    static constexpr const char* kTextInput = " INPUT: ";
    static constexpr const char* kTextField = " I_FIELD: ";
    static constexpr const char* kTextLead = " I_LEAD: ";
    static constexpr const char* kTextProcessing = " I_PROCESSING: ";
    static constexpr const char* kTextProcSize = " I_PROCSIZE: ";
    static constexpr const char* kTextSamples = " I_SAMPLES: ";
    static constexpr const char* kTextValue = " I_VALUE: ";
    static constexpr const char* kTextOptMin = " I_OPTMIN: ";
    static constexpr const char* kTextOptMax = " I_OPTMAX: ";

    std::int32_t m_primaryOutputFieldID;
    short m_order;
    std::int32_t m_inputFieldID; // 0 for a numeric constant
    double m_numericValue;
    double m_optimizationMinimum;
    double m_optimizationMaximum;
    short m_leadSize;
    std::int32_t m_processing;
    short m_processingSize;
    short m_samples;

private:
    CUDBDatabase* m_udbDatabase;

protected:
    std::vector<long> ReferencedFieldIds() const override { return {m_primaryOutputFieldID, m_inputFieldID}; }
};
