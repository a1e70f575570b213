#pragma once

// The change word of the application's series notice (foundation::AppServices::NotifySeriesChanged):
// what changed on a series or a group. The portfolio object raises it; the views read it.
enum SeriesChangeFlags : unsigned {
    kChangeCreated = 0x1,         // the series was created
    kChangeRemoved = 0x2,         // the series or group was deleted
    kChangeRenamed = 0x4,         // the series' name or ticker, or the group's name
    kChangeValues = 0x20000,      // values, or the dates they cover, changed
    kChangeRowsDeleted = 0x40000, // bars were deleted
    kChangeStreaming = 0x100000,  // streaming of the series started or ended
    kChangeSettings = 0x200000,   // exchange, data source, market type or update flags
    kChangeMembership = 0x1000000,
    kChangeGroupAdded = 0x2000000, // a child group came or went
    kChangeDisplayColumns = 0x4000000,
};
