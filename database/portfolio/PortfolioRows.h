#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>

namespace database {

// A series' "Data" row as the windows read it: a copy, so nothing they do with it reaches the
// stored row; they write through the portfolio object's operations.
struct SeriesRow {
    // Bits of "[Flags]".
    static constexpr std::int32_t kFlagStreaming = 0x01;       // takes part in intraday streaming
    static constexpr std::int32_t kFlagUpdateWithGroup = 0x10; // updated with its group's import
    static constexpr std::int32_t kFlagUpdateEndOfDay = 0x20;  // takes end-of-day updates
    static constexpr std::int32_t kFlagGroupUpdatePending = 0x1000;
    static constexpr std::int32_t kFlagServiceSeries = 0x10000000;

    // Values of "[Last File Type]": the kind of file the series was last imported from.
    static constexpr short kLastFileText = 3;
    static constexpr short kLastFileEndOfDay = 5;
    static constexpr short kLastFileMetaStock = 256;

    long dataId = 0;
    std::string name;
    std::string ticker;
    std::int32_t periodFlags = 0;
    foundation::DateTime startDate;
    foundation::DateTime endDate;
    short type = 0;
    std::int32_t flags = 0;
    std::string lastFilePath;
    foundation::DateTime lastFileTime;
    short lastFileType = 0;
    long signalPrimary = 0;
    long signalSecondary = 0;
    long signalService = 0;
    long dataSourceId = 0;
    long exchangeId = 0;
    long baseConversionDataId = 0;
};

// A row of "Groups & Portfolios" as the windows read it.
struct GroupRow {
    // The group at the top of the tree.
    static constexpr std::int32_t kTopGroupId = 1;
    // Bits of "[Flags]": the pane shows the group's members; they sort in descending order of
    // the sort field; the solution service's group; a group whose member series carry the
    // service-series flag.
    static constexpr short kFlagExpanded = 0x01;
    static constexpr short kFlagSortDescending = 0x10;
    static constexpr short kFlagServiceGroup = 0x1000;
    static constexpr short kFlagActiveSolutions = 0x2000;

    long groupId = 0;
    long parentId = 0;
    std::string name;
    short order = 0; // 1-based among its siblings
    short flags = 0;
    long sortFieldId = 0;
    short parentDisplayOrder = 0;
    std::int32_t periodFlags = 0;
    foundation::DateTime earliestFirst;
    foundation::DateTime earliestLast;
    foundation::DateTime latestFirst;
    foundation::DateTime latestLast;
    foundation::DateTime latestLastEndOfDay;
};

} // namespace database
