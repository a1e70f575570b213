#pragma once

#include "engine/trading/TradeValues.h"
#include "foundation/AppServices.h"

#include <cstdint>

class CEquityByBarDataPtrList;
class CEquityByTradeDataPtrList;
class CTradeSimulator;
class CUDBDatabase;
class CUDBTradingStyleData;

// The signal analysis of a field: its signal traded over its data series under a trading style
// (the work of processing code 576), one simulation of a field for the trading dialogs and the
// analysis pages, and the bar list the simulator reads. Each takes the calling thread's portfolio
// object; none throws (failures are reported and answered with a processing result).
namespace engine {

// Fills values with one bar per row of the series inside the style's usage dates: the bar number
// from 1, the date, the signal (the signal field's column; 1.0 for every bar without a signal
// field) and the seven prices of the style's trading-field lists (missing when empty). A listed
// field with offset 1 gives each bar the next bar's value. 0, 1 nothing to read, 2 no trading
// value or bad arguments, 4 a read failure, 9 stopped, 10 the series is busy, 12 the signal field
// has no column.
int LoadSignalAnalysisTradingValues(CUDBDatabase& database, long dataId, const CUDBTradingStyleData& style,
                                    CSignalAnalysisTradingValuesList& values, long signalFieldId,
                                    foundation::TaskHandle task);

// One simulation of the field's signal with the simulator's style (a marker field, such as a
// series' "Date", trades long on every bar without orders or stops); the lists receive the bars
// and trades when given. With a task, or with progress, a sub-task counts the bars. A processing
// result: 0, 2, 9 and those of LoadSignalAnalysisTradingValues.
int RunSignalAnalysis(CUDBDatabase& database, long fieldId, CTradeSimulator& simulator,
                      CEquityByBarDataPtrList* barList, CEquityByTradeDataPtrList* tradeList,
                      foundation::TaskHandle task, bool noProgress);

// The work of code 576: the field's signal simulated with its analysis style (else the default of
// its series or group) and the headline figures written to its "Field Signal Analysis" row; the
// code is cleared when the analysis ran (0) or had nothing to read (1). -1 when no style applies.
int AnalyzeSignalField(CUDBDatabase& database, long fieldId, foundation::TaskHandle task);

} // namespace engine
