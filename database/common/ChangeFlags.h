#pragma once

// The change word of the application's series notice (foundation::AppServices::NotifySeriesChanged):
// what changed on a series or a group. These are the only names of its bits; the numbers are what
// the automation clients receive, so a value never changes. A receiver that wants several bits
// builds its mask from these names.
enum SeriesChangeFlags : unsigned {
    kChangeCreated = 0x1, // the series was created
    // The series or group was deleted. The chart and spreadsheet documents read the bit on any
    // series as "its data were replaced" and load its fields again; the task manager cancels the
    // series' tasks, the data sheet closes.
    kChangeRemoved = 0x2,
    // The series' name or ticker, or the group's name. The chart and spreadsheet documents load
    // the series' fields again (its definition changed); the portfolio pane rebuilds unless the
    // rename was its own.
    kChangeRenamed = 0x4,
    // An import wrote bars into the series (with kChangeCreated or kChangeValues). Alone, in the
    // automation clients' data-changed event: a designated signal field of the series changed.
    kChangeImported = 0x10000,
    // Values, or the dates they cover, changed (between the notice's dates when it has them). The
    // documents read it as "the series' bars or their dates changed": they take the date limits anew.
    kChangeValues = 0x20000,
    // Bars were deleted. The chart and spreadsheet documents read it as "removed": they load the
    // series' fields again and take the date limits anew.
    kChangeRowsDeleted = 0x40000,
    kChangeStreaming = 0x100000,   // streaming of the series started or ended
    kChangeSettings = 0x200000,    // exchange, data source, market type or update flags
    kChangeMembership = 0x1000000, // series came into or left the group
    kChangeGroupAdded = 0x2000000, // a child group came or went
    kChangeDisplayColumns = 0x4000000,
};
