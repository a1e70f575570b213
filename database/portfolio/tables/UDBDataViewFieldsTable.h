#pragma once

#include "database/common/DatabaseBases.h"

#include <cstdint>

// The fields a saved view displays ("Data View Fields"), one row per field in display order, with
// its style, value modifications, chart colours and spreadsheet column width.
class CUDBDataViewFieldsTable : public CUDBTable {
public:
    explicit CUDBDataViewFieldsTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Data View Fields".
class CUDBDataViewFieldsSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataViewId = "[Data View ID]";
    static constexpr const char* kOrder = "[Order]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kIndexOffset = "[Index Offset]";
    static constexpr const char* kChangeOffset = "[Change Offset]";
    static constexpr const char* kSmoothingSize = "[Smoothing Size]";
    static constexpr const char* kChartColor = "[Chart Color]";
    static constexpr const char* kChartColor2 = "[Chart Color 2]";
    static constexpr const char* kSheetColumnWidth = "[Sheet Column Width]";

    explicit CUDBDataViewFieldsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    std::int32_t m_dataViewId = 0;
    short m_order = 0;
    std::int32_t m_fieldId = 0;
    std::int32_t m_flags = 0;
    short m_indexOffset = 0;
    short m_changeOffset = 0;
    short m_smoothingSize = 0;
    std::int32_t m_chartColor = 0;
    std::int32_t m_chartColor2 = 0;
    short m_sheetColumnWidth = -1; // -1: not set

protected:
    std::vector<long> ReferencedFieldIds() const override { return {m_fieldId}; }
};
