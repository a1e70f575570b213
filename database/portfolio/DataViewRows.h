#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace database {

// Where the view's window stood when it is one of the views reopened at start ("[Restore ...]").
struct DataViewPlacement {
    std::int32_t showCommand = 0;
    std::int32_t minimizedX = 0, minimizedY = 0;
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// One "Data View Fields" row, read in "[Order]"; a save numbers the rows by their place in
// DataViewSave::fields.
struct DataViewFieldRow {
    long fieldId = 0;
    std::int32_t flags = 0;
    short indexOffset = 0;
    short changeOffset = 0;
    short smoothingSize = 0;
    std::int32_t chartColor = 0;
    std::int32_t chartColor2 = 0;
    short sheetColumnWidth = -1;
};

// One "Data View Subcharts" row, read in "[Order]"; a save numbers the rows by their place in
// DataViewSave::subcharts.
struct DataViewSubchartRow {
    std::int32_t flags = 0;
    short height = 0;
};

// A stored row of "Data Views": a saved chart or spreadsheet layout of a series.
struct SavedViewRow {
    // Values of "[Source]".
    static constexpr short kSourceSpreadsheet = 0;
    static constexpr short kSourceChart = 1;

    long dataViewId = 0;
    long dataId = 0;
    std::string name;
    short source = kSourceSpreadsheet;
    foundation::DateTime startDate;
    foundation::DateTime endDate;
    std::int32_t dataLoadSize = 0;
    short dataLoadUnits = 0;
    std::int32_t chartDisplaySize = 0;
    short chartDisplayUnits = 0;
    short sheetSortInfo = 0;
    short sheetLeftColumn = 0;
    short restoreOrder = 0; // 0: no window placement saved
    DataViewPlacement placement{};
};

// A chart or spreadsheet view as it is saved under a name: its "Data Views" row (known by name,
// series and source) with its field and subchart rows.
struct DataViewSave {
    long dataId = 0;
    std::string name{};
    short source = 0; // SavedViewRow::kSourceSpreadsheet or kSourceChart
    long loadSize = 0;
    short loadUnits = 0;
    long displaySize = 0;
    short displayUnits = 0;
    short sheetLeftColumn = 0;
    short sheetSortInfo = 0;
    // 0: not reopened at start, and the placement is not kept.
    short restoreOrder = 0;
    DataViewPlacement placement{};
    std::vector<DataViewFieldRow> fields{};
    // Stored for a chart only; a spreadsheet's subchart rows stay as they are.
    std::vector<DataViewSubchartRow> subcharts{};
};

} // namespace database
