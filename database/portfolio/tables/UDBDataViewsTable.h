#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/DataViewRows.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>

// Saved chart and spreadsheet layouts of data series ("Data Views"): one row per view with its
// date range, load and display sizes, spreadsheet state and window placement. A view is known by
// name, data id and source together; its fields and subcharts are rows of "Data View Fields" and
// "Data View Subcharts".
class CUDBDataViewsTable : public CUDBTable {
public:
    explicit CUDBDataViewsTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Data Views".
class CUDBDataViewsSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataViewId = "[Data View ID]";
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kName = "[Name]";
    static constexpr const char* kSource = "[Source]";
    static constexpr const char* kStartDate = "[Start Date]";
    static constexpr const char* kEndDate = "[End Date]";
    static constexpr const char* kDataLoadSize = "[Data Load Size]";
    static constexpr const char* kDataLoadUnits = "[Data Load Units]";
    static constexpr const char* kChartDisplaySize = "[Chart Display Size]";
    static constexpr const char* kChartDisplayUnits = "[Chart Display Units]";
    static constexpr const char* kSheetSortInfo = "[Sheet Sort Info]";
    static constexpr const char* kSheetLeftColumn = "[Sheet Left Column]";
    static constexpr const char* kRestoreOrder = "[Restore Order]";
    static constexpr const char* kRestoreState = "[Restore State]";
    static constexpr const char* kRestorePositionLeft = "[Restore Position Left]";
    static constexpr const char* kRestorePositionTop = "[Restore Position Top]";
    static constexpr const char* kRestorePositionRight = "[Restore Position Right]";
    static constexpr const char* kRestorePositionBottom = "[Restore Position Bottom]";
    static constexpr const char* kRestoreMinimizedX = "[Restore Minimized X]";
    static constexpr const char* kRestoreMinimizedY = "[Restore Minimized Y]";

    // Values of "[Source]" (DataViewRows.h).
    static constexpr short kSourceSpreadsheet = database::SavedViewRow::kSourceSpreadsheet;
    static constexpr short kSourceChart = database::SavedViewRow::kSourceChart;

    explicit CUDBDataViewsSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // Clears the window placement of the current row's members (restore order 0: none saved).
    void ClearRestoreInfo();

    std::int32_t m_dataViewId = 0;
    std::int32_t m_dataId = 0;
    std::string m_name;
    short m_source = 0;
    foundation::DateTime m_startDate;
    foundation::DateTime m_endDate;
    std::int32_t m_dataLoadSize = 0;
    short m_dataLoadUnits = 0;
    std::int32_t m_chartDisplaySize = 0;
    short m_chartDisplayUnits = 0;
    short m_sheetSortInfo = 0;
    short m_sheetLeftColumn = 0;
    short m_restoreOrder = 0;
    std::int32_t m_restoreState = 0;
    std::int32_t m_restorePositionLeft = 0;
    std::int32_t m_restorePositionTop = 0;
    std::int32_t m_restorePositionRight = 0;
    std::int32_t m_restorePositionBottom = 0;
    std::int32_t m_restoreMinimizedX = 0;
    std::int32_t m_restoreMinimizedY = 0;
};
