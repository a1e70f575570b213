#pragma once

#include "database/common/FieldTypes.h"
#include "foundation/time/DateTime.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace views {

// A colour as the portfolio's rows keep it: 0x00BBGGRR.
using Colour = std::uint32_t;
inline constexpr Colour kNoColour = 0xFFFFFFFFu;
using viewmodel::kWhite;
inline constexpr Colour kBlack = 0x000000;
inline constexpr Colour kStaleGrey = 0xDFDFDF;        // stale rows, unused columns, ticks without a value
inline constexpr Colour kUnavailableGrey = 0xBFBFBF;  // a column the group lacks; the last-updated default
inline constexpr Colour kReversedSignal = 0xDFDFFF;   // a signal that reverses after the shown bar
inline constexpr Colour kMidRangeAnalysis = 0x5F5F5F; // a signal analysis value from an adjusted range
inline constexpr Colour kNaText = 0x7F7F7F;
inline constexpr Colour kGroupInterior = 0x7FFFFF;
inline constexpr Colour kCurrentCell = 0x7FBFBF;
inline constexpr Colour kTitleInterior = 0x5F5F5F;
inline constexpr Colour kLastUpdatedInterior = 0x5F7F5F;
inline constexpr Colour kLastUpdatedRecent = 0xFFBFBF; // light blue: the last update is the trading day before
inline constexpr Colour kLastUpdatedOld = 0xBFBFFF;    // pink: older

// Fixed rows and columns of the tree grid.
inline constexpr int kTitleRow = 0;
inline constexpr int kLastUpdatedRow = 1;
inline constexpr int kWidthRow = 2;
inline constexpr int kRootRow = 3;
inline constexpr int kSeriesIdColumn = 0;
inline constexpr int kGroupIdColumn = 1;
inline constexpr int kSortCodeColumn = 2;
inline constexpr int kTreeColumn = 3;
inline constexpr int kFirstDisplayColumn = 4;
// Sort code of a group sorted by name.
inline constexpr long kSortByName = 3;

// Built-in display columns (negative field ids).
enum BuiltInColumn : long {
    kColumnDisplayDate = kBuiltInFieldDisplayDate,
    kColumnStartDate = kBuiltInFieldStartDate,
    kColumnEndDate = kBuiltInFieldEndDate,
    kColumnTotalSamples = kBuiltInFieldTotalSamples,
    kColumnPrimarySignal = kBuiltInFieldPrimarySignal,
    kColumnSecondarySignal = kBuiltInFieldSecondarySignal,
    kColumnServiceSignal = kBuiltInFieldServiceSignal,
    kColumnTickPrice = kBuiltInFieldTickPrice,
    kColumnTickTime = kBuiltInFieldTickTime,
    kColumnBidAskTime = kBuiltInFieldBidAskTime,
    kColumnNoField = -23,
};

// Group flags ([Flags] of "Groups & Portfolios").
inline constexpr int kGroupExpanded = 0x01;
inline constexpr int kGroupDescending = 0x10;
inline constexpr int kGroupService = 0x1000;
inline constexpr int kGroupActiveSolutions = 0x2000;

// Processing states the pane reacts to.
inline constexpr int kStateSettingsChanged = 1;
inline constexpr int kStateStreamingStarted = 5;
inline constexpr int kStateStreamingStopped = 6;
// Tick flags of a streaming tick.
inline constexpr long kTickTrade = 0x1;
inline constexpr long kTickQuote = 0x2;

// The tree attribute of a row.
struct TreeAttribute {
    int level = 0;
    // Per level from 0 to level: whether the node of that level is the last child of its parent.
    std::vector<bool> lastChild;
    bool hasChildren = false;
    // Group rows: expanded. Series rows: the values are filled for the display date.
    bool expanded = false;
    long intradaySeriesId = 0;      // the series id of an intraday series row
    std::int32_t nodeKind = 0;      // the series' period flags
    long exchangeOffsetMinutes = 0; // the exchange's offset from local time
    int image = 0;
    int alternateImage = 0;
};

// One display cell, or the tree cell: what it stores and how it is drawn.
struct TreeCell {
    std::string text;        // "%.13g" of a number, a date, "n/a", "*", a caption
    std::uint32_t flags = 0; // display format flags
    Colour interior = kNoColour;
    Colour textColour = kNoColour;
    bool number = false;  // text holds a number
    bool caption = false; // a group row's column caption: shown as it stands
    bool bold = false;
    int icon = 0; // signal caption icons 3, 4, 5
};

// One row of the tree grid.
struct TreeRow {
    long seriesId = 0;
    long groupId = 0;
    long sortCode = 0;
    TreeCell tree;
    TreeAttribute attr;
    std::vector<TreeCell> cells; // display columns from column 4
    bool hidden = false;
};

// A value of the value cache: keyed by field id for value cells, by minus the series id for the
// row entry of a series.
struct CDisplayFieldData {
    long key = 0;
    long dataId = 0;
    double value = 0.0;
    std::uint32_t flags = 0;
    Colour interior = kWhite;
    foundation::DateTime displayDate;
    foundation::DateTime rowDate;
};

// One streaming cell.
struct CDisplayTickData {
    long dataId = 0;
    long kind = 0; // 15 to 22: minus the built-in field id of the column
    int row = 0;   // 0: not placed
    int column = 0;
    std::uint32_t flags = 0;
    double last = 0.0;
};

} // namespace views
