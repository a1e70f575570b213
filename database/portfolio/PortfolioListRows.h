#pragma once

#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

namespace database {

// The copies of saved views, messages and list entries the windows read from the portfolio
// object; nothing they do with one reaches the stored row.

// A row of "Data Views": a saved chart or spreadsheet layout of a series.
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
};

// A row of "Data View Fields": one field of a saved view, in display order.
struct SavedViewFieldRow {
    short order = 0;
    long fieldId = 0; // the series itself for a price-bar entry
    std::int32_t flags = 0;
    short indexOffset = 0;
    short changeOffset = 0;
    short smoothingSize = 0;
    std::int32_t chartColor = 0;
    std::int32_t chartColor2 = 0;
    short sheetColumnWidth = -1; // -1: not set
};

// A row of "Messages".
struct StoredMessageRow {
    // Names of the program modules a message comes from, by minus "[Group ID]".
    static constexpr std::array<const char*, 9> kSourceNames = {"(Unknown)",    "(Exception)", "(BWMode)",
                                                                "(Compact)",    "(Delete)",    "(Import)",
                                                                "(Processing)", "(Service)",   "(External)"};

    long messageId = 0;
    std::string text;
    foundation::DateTime dateTime;
    short type = 0;
    long fieldId = 0;
    long dataId = 0;
    long groupId = 0; // the group, or minus the message source when not above 0
    std::int32_t flags = 0;
};

// The columns of a "Fields" row that the field lists show and filter by.
struct FieldListRow {
    long fieldId = 0;
    std::string name;
    std::uint32_t originFlags = 0;
    short type = 0;
    long definitionFieldId = 0;
    short processingType = 0;
    short pendingUpdateType = 0;
};

// One input row of a field definition ("Field Inputs").
struct FieldInputEntry {
    short order = 0;
    long inputFieldId = 0; // 0 for a numeric constant
    std::int32_t processing = 0;
};

// An entry of a list of named rows (exchanges, display formats).
struct NamedId {
    long id = 0;
    std::string name;
};

} // namespace database
