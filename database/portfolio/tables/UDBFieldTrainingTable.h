#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

class CUDBDatabase;

// The table "Field Training": the network-training settings of a prediction field, one row per
// field: the topology (which engine library), an optional external prediction library, the
// training limits and seed, and the data division used for training.
class CUDBFieldTrainingTable : public CUDBTable {
public:
    static constexpr const char* kFieldID = "[Field ID]";
    static constexpr const char* kTopology = "[Topology]";
    static constexpr const char* kKLVDLLPathName = "[KLVDLL PathName]";
    static constexpr const char* kAutosetComponents = "[Autoset Components]";
    static constexpr const char* kCriterionFlags = "[Criterion Flags]";
    static constexpr const char* kWeightUpdateSamples = "[Weight Update Samples]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kCrossValPercent = "[Cross Val Percent]";
    static constexpr const char* kTestingPercent = "[Testing Percent]";
    static constexpr const char* kTestSetOrder = "[Test Set Order]";
    static constexpr const char* kEpochs = "[Epochs]";
    static constexpr const char* kPasses = "[Passes]";
    static constexpr const char* kImprovementEpochs = "[Improvement Epochs]";
    static constexpr const char* kTargetRatio = "[Target Ratio]";
    static constexpr const char* kSeedTraining = "[Seed Training]";

    explicit CUDBFieldTrainingTable(CUDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// The record set of "Field Training"; it names the field's engine library and writes the T_ lines
// of the field definition text.
class CUDBFieldTrainingSet : public CUDBRecordSet {
public:
    explicit CUDBFieldTrainingSet(CUDBDatabase* database);
    ~CUDBFieldTrainingSet() override;

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Everything but the dates, percentages and test set order.
    void CopyValues(const CUDBFieldTrainingSet& other);
    // The external library when one is set, else the topology's engine library in the topology
    // folder ("VQB_" + four upper-case hex digits + ".so").
    std::string GetEngineDllPath() const;

    void WriteText(std::ostream& out) const;
    // One line into the members; false for a keyword it does not know or a bad number. A record
    // without " T_AUTOSET" has it off: ReadText clears it before the record's lines.
    bool ReadTextLine(std::string_view line);
    bool ReadText(std::istream& in);

    static constexpr const char* kTextTopology = " T_TOPOLOGY: ";
    static constexpr const char* kTextKLVDLL = " T_KLVDLL: ";
    static constexpr const char* kTextAutoset = " T_AUTOSET";
    static constexpr const char* kTextCriterion = " T_CRITERION: ";
    static constexpr const char* kTextWtUpdate = " T_WTUPDATE: ";
    static constexpr const char* kTextEpochs = " T_EPOCHS: ";
    static constexpr const char* kTextPasses = " T_PASSES: ";
    static constexpr const char* kTextImpEpochs = " T_IMPEPOCHS: ";
    static constexpr const char* kTextTargetRatio = " T_TARGETRATIO: ";
    static constexpr const char* kTextSeed = " T_SEED_TRAINING: ";

    std::int32_t m_fieldID;
    short m_topology;
    std::string m_klvdllPathName; // "?" or empty: none
    int m_autosetComponents;
    short m_criterionFlags;
    short m_weightUpdateSamples;
    std::int32_t m_epochs;
    short m_passes;
    std::int32_t m_improvementEpochs;
    short m_targetRatio;
    std::int32_t m_seedTraining;
    foundation::DateTime m_start;
    foundation::DateTime m_end;
    short m_crossValPercent;
    short m_testingPercent;
    short m_testSetOrder;

private:
    bool HasExternalLibrary() const;
};
