#pragma once

// The data-source type ids, as the data-source rows and the series that name a source store them.
enum DataSourceType : long {
    kSourceSolutionService = 1,
    kSourceProphet = 2,
    kSourceESignal = 3,
    kSourceIQFeed = 4,
    kSourceQuotesPlus = 5,
    kSourceTC2000 = 6,
    kSourceHistoryServer = 7, // stored as "Yahoo Finance"
    kSourceCSI = 8,
    kSourceInteractiveBrokers = 9,
};
