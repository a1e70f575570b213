#pragma once

#include <cstdint>

// The result codes every data source answers (0 success) and the kinds its requests carry.
namespace feeds {

using DataSourceErrorCode = std::int16_t;

inline constexpr DataSourceErrorCode kOk = 0;
inline constexpr DataSourceErrorCode kErrAlreadyExists = -10000;
inline constexpr DataSourceErrorCode kErrUnknownDataId = -10001;
inline constexpr DataSourceErrorCode kErrMissingCallback = -10002;
inline constexpr DataSourceErrorCode kErrNotInitialised = -10003;
inline constexpr DataSourceErrorCode kErrAlreadyInitialised = -10004;
inline constexpr DataSourceErrorCode kErrEmptyRange = -10005;
inline constexpr DataSourceErrorCode kErrTimer = -10006;
inline constexpr DataSourceErrorCode kErrRingOverflow = -10008;
inline constexpr DataSourceErrorCode kErrConnect = -10011;
inline constexpr DataSourceErrorCode kErrThread = -10012;
inline constexpr DataSourceErrorCode kErrEmptyRead = -10013;
inline constexpr DataSourceErrorCode kErrSocket = -10014;
inline constexpr DataSourceErrorCode kErrUnknownStream = -10017;
inline constexpr DataSourceErrorCode kErrInterval = -10019;
inline constexpr DataSourceErrorCode kErrTooManyBars = -10020;
inline constexpr DataSourceErrorCode kErrNoBarsExpected = -10021;
inline constexpr DataSourceErrorCode kErrCloseBeforeOpen = -10022;
inline constexpr DataSourceErrorCode kErrSymbolTooLong = -10024;
inline constexpr DataSourceErrorCode kErrPeriodicity = -10026;
inline constexpr DataSourceErrorCode kErrInvalidDate = -10027;
inline constexpr DataSourceErrorCode kErrEmptySymbol = -10028;
inline constexpr DataSourceErrorCode kErrNoZone = -10029;
inline constexpr DataSourceErrorCode kErrGapFillState = -10030;
inline constexpr DataSourceErrorCode kErrRangeTooLarge = -10035;
inline constexpr DataSourceErrorCode kErrStreamed = -10036;
inline constexpr DataSourceErrorCode kErrRequestPending = -10037;
inline constexpr DataSourceErrorCode kErrClockWarning = -10041;
inline constexpr DataSourceErrorCode kErrPreviousBarTick = -10043;
inline constexpr DataSourceErrorCode kErrMissingMarketType = -10045;
// A tick or bar that no market can send (a value, or a time far from the clock) was ignored.
inline constexpr DataSourceErrorCode kErrRefusedValue = -10046;

// BarPeriodicity
inline constexpr int kDaily = 0;
inline constexpr int kWeekly = 1;
inline constexpr int kMonthly = 2;
inline constexpr int kIntraday = 3;

// HistoryRequestKind
inline constexpr int kOrdinaryRequest = 0;
inline constexpr int kGapFillRequest = 1;
inline constexpr int kBarRefreshRequest = 2;

// StreamState
inline constexpr int kStreamFirstStage = 0;
inline constexpr int kStreamSecondStage = 1;
inline constexpr int kStreamLive = 2;

// StreamingBarMode
inline constexpr int kBarsFromTicks = 0;
inline constexpr int kBarsFromHistory = 1;
inline constexpr int kBarsFromBoth = 2;

inline constexpr int kMinIntervalSeconds = 60;
inline constexpr int kMaxIntervalSeconds = 14400;
inline constexpr int kMaxSymbolLength = 31;
inline constexpr long kMaxExpectedBars = 400000;

} // namespace feeds
