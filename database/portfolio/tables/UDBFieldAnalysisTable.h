#pragma once

#include "database/common/DatabaseBases.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

class CUDBFieldAnalysisData;

// The prediction analysis results ("Field Analysis"): one row per prediction field and data
// subset with its statistics and confusion matrix.
class CUDBFieldAnalysisTable : public CUDBTable {
public:
    explicit CUDBFieldAnalysisTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Field Analysis".
class CUDBFieldAnalysisSet : public CUDBRecordSet {
public:
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kSubset = "[Subset]";
    static constexpr const char* kDesiredFieldId = "[Desired Field ID]";
    static constexpr const char* kOffset = "[Offset]";
    static constexpr const char* kPreprocessing = "[Preprocessing]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kStateFlags = "[State Flags]";
    static constexpr const char* kPassesCompleted = "[Passes Completed]";
    // Names of the numbered columns: "[" + prefix + index + "]".
    static constexpr const char* kSamplesPrefix = "Samples:";
    static constexpr const char* kErrorPrefix = "Error:";
    static constexpr const char* kChangeErrorPrefix = "Change Error:";
    static constexpr const char* kCorrelationPrefix = "Correlation:";
    static constexpr const char* kChangeCorrelationPrefix = "Change Correlation:";
    static constexpr const char* kCorrectDirectionPrefix = "Correct Direction:";
    static constexpr const char* kConfusionCountPrefix = "Confusion Count:";
    static std::string NumberedColumn(const char* prefix, int index);

    explicit CUDBFieldAnalysisSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // The analysis results of the current row's members into the record, and back (the ids
    // stay as they are; the caller updates the row).
    void GetAnalysisData(CUDBFieldAnalysisData& data) const;
    void StoreAnalysisData(const CUDBFieldAnalysisData& data);

    std::int32_t m_fieldId = 0;
    short m_subset = 0;
    std::int32_t m_desiredFieldId = 0;
    short m_offset = 0;
    std::int32_t m_preprocessing = 0;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    short m_stateFlags = 0;
    short m_passesCompleted = 0;
    std::array<std::int32_t, 3> m_samples{};
    std::array<double, 3> m_error{};
    std::array<double, 3> m_changeError{};
    std::array<double, 3> m_correlation{};
    std::array<double, 3> m_changeCorrelation{};
    std::array<double, 3> m_correctDirection{};
    std::array<std::int32_t, 25> m_confusionCounts{};

private:
    struct StatisticColumns {
        std::string samples, error, changeError, correlation, changeCorrelation, correctDirection;
    };
    std::array<StatisticColumns, 3> m_statColumns;
    std::array<std::string, 25> m_confusionColumns;
};
