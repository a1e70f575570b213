#pragma once

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/values/UDBTradingFieldData.h"
#include "database/portfolio/values/UDBTradingFitnessData.h"
#include "database/portfolio/values/UDBTradingUsageDateInfo.h"
#include "foundation/time/DateTime.h"
#include "foundation/numeric/MissingValue.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

class CUDBDatabase;
class CUDBTradingStylesSet;

// Bits of a trading style's flags word ("[Flags]").
enum TradingStyleFlags : std::int32_t {
    kTradeDirectionMask = 0x0000000F, // 1 long only, 2 short only, 3 both
    kTradeLong = 0x00000001,
    kTradeShort = 0x00000002,
    kSizingMask = 0x000000F0,
    kSizingPercentOfAccount = 0x00000000,
    kSizingFixedAmount = 0x00000010,
    kSizingFixedUnits = 0x00000020,
    kSizingFixedLots = 0x00000030,
    kLimitOrders = 0x00000100,
    kProfitStop = 0x00000400,
    kStopsAsExitSignals = 0x00000800,
    kFixedStopLoss = 0x00001000,
    kTrailingStopLoss = 0x00002000,
    kStopLossMask = 0x00003000,
    kFixedStopLength = 0x00004000,
    kTrailingStopLength = 0x00008000,
    kStopLengthMask = 0x0000C000,
    kRestrictSlippage = 0x00010000,
    kOldUnroundedQuantities = 0x00040000,
    kOffsetsInPoints = 0x00080000,
    kReentryMask = 0x00F00000,
    kReentryAlways = 0x00000000,
    kReentryAfterAnyOtherSignal = 0x00100000,
    kReentryAfterHoldOrExit = 0x00200000,
    kReentryAfterExit = 0x00300000,
    kReentryAfterOpposingEntry = 0x00400000,
    kCommissionPerLot = 0x01000000,
    kBuiltInDefaultStyle = 0x10000000,
    kMarketDefaultStyle = 0x20000000,
    kAnalysisStyle = 0x40000000,
    kBookkeepingMask = static_cast<std::int32_t>(0xF0000000),
};

// Bits of "[Optimization Flags]": which settings a genetic optimisation varies.
enum TradingOptimizationFlags : std::int32_t {
    kOptLimitUse = 0x1,
    kOptLimitValue = 0x2,
    kOptStopLossKind = 0x4,
    kOptStopLossValue = 0x8,
    kOptStopProfitUse = 0x10,
    kOptStopProfitValue = 0x20,
    kOptStopLengthKind = 0x40,
    kOptStopLengthValue = 0x80,
    kOptReentry = 0x100,
    kOptDirection = 0x10000,
    kOptEnterStart = 0x100000,
    kOptEnterEnd = 0x200000,
    kOptExitTime = 0x400000,
};

// Index of a style's seven trading-field lists.
enum TradingFieldKind : short {
    kTradingValue = 0,
    kLimitBasis = 1,
    kTrailBasis = 2,
    kEquityBasis = 3,
    kTradingHigh = 4,
    kTradingLow = 5,
    kTradingOpen = 6,
    kTradingFieldKindCount = 7,
};

// Bits of the data-trading flags that pricing reads.
inline constexpr std::int32_t kDataTradingQuoteCurrencyAccount = 0x1; // FOREX: the account counts in the quote currency

// A trading style: how the trades of an entry/exit signal are simulated and scored (investment,
// commissions, entry limits, stops, slippage, position sizing, intraday windows, the fields used as
// trading prices, the fitness and the optimisation ranges), with the price, commission and sizing
// arithmetic that the trade simulation applies on every bar. A plain value record: it owns its
// lists, is copied with Assign and holds no storage; loading and saving belong to the tables.
class CUDBTradingStyleData {
public:
    static constexpr int kFitnessPairs = 4;

    CUDBTradingStyleData();

    // Every setting to its default; the ID and name are kept, the usage dates only cleared on
    // request.
    void Reset(bool clearUsageDates);
    // The defaults of a new style: Reset, but the limit offset kept, the fitness bounds of the
    // trade-frequency and trade-length ranges set and one default entry in each trading-field list.
    void SetDefaults();
    // The defaults of a style scored by weighted fitness entries.
    void SetDefaultsWithFitness();
    void SetDefaultsForMarketType(short marketType);
    // A "Close" trading value and the default fitness entry, each when its list is empty.
    void AddDefaultEntries();

    // Ignored for a kind outside the seven lists or an entry without id and name.
    void AddTradingField(short kind, std::int32_t fieldId, const std::string& name, short offset);
    void AddFitnessEntry(short type, double threshold, short weight);

    void Assign(const CUDBTradingStyleData& other, bool withDataTrading);
    // True when both styles trade alike (settings in use, ranges in use and the trading fields by
    // name); ids, names, fitness, benchmark and data-trading settings do not count.
    bool IsSameAs(const CUDBTradingStyleData& other) const;
    bool IsSameFitness(const CUDBTradingStyleData& other) const;

    // Chooses the market type that prices and sizing use: the stored one when the data-trading
    // figures suit it, else the figures' own, else Stock/ETF (false).
    bool ResolveMarketType();
    // Whether the style trades FOREX or futures without the data-trading settings that market
    // needs. A loaded style whose settings lack them trades as Stock/ETF (ResolveMarketType), so
    // the stored market type is asked first.
    bool LacksDataTrading() const;
    void SetBaseConversionSeries(std::int32_t dataId) { m_baseConversionDataId = dataId; }
    // Every column of the row into the record, [Market Type] into both market types; the lists,
    // the inherited flag, the data-trading settings and the usage members stay as they are.
    void FromRecordSet(const CUDBTradingStylesSet& row);
    void MakePrivateToField(std::int32_t fieldId, bool analysis, const std::string& fieldName, bool keepBase);
    // The optimisation flags reduced to the settings the style uses.
    std::int32_t GetEffectiveOptimizationFlags(bool withTimes) const;

    // ---- the trading-style block of the quantiset text ----
    // The "STYLE: " block up to " END OF STYLE" and an empty line. The base style's name is read
    // through database; without one that line is left out.
    void WriteText(std::ostream& out, CUDBDatabase* database) const;
    // The " VQ_BASESTYLE: " line naming this style; nothing for a nameless one.
    void WriteBaseStyleText(std::ostream& out) const;
    // The " TU_STYLE: " line of a field's block (with the usage dates when asked) and an empty
    // line; nothing for a nameless style other than the two child styles.
    void WriteUsageStyleText(std::ostream& out, bool withDates) const;
    // Reads one block from the current line into the record, which keeps what the text leaves
    // out; converted tells an older layout (without lot size). False when an entry failed.
    bool ReadText(std::istream& in, bool& converted);

    // ---- prices, commission and sizing (missing arguments give missing results) ----
    double OffsetPrice(double price, double offset, bool up) const;
    double AdjustForSpread(double price, bool add, bool subtract) const;
    double GetLimitPrice(double price, bool buy) const;
    double GetStopLossPrice(double price, bool isLong) const;
    double GetStopProfitPrice(double price, bool isLong) const;
    double ApplySlippage(double price, bool buy, double high, double low, bool unrestricted = false) const;
    double GetCommission(double quantity, double price) const;
    // The quantity to trade with the equity at the price, and its commission; 0 when no trade can
    // be made.
    double ComputePositionSize(double equity, double price, double& commission) const;
    double ComputeStockPositionSize(double equity, double price, double& commission) const;
    double ComputeForexPositionSize(double equity, double price, double& commission) const;
    double ComputeFuturesPositionSize(double equity, double price, double& commission) const;

    // ---- small readers of the flags ----
    int GetTradeDirections() const { return m_flags & kTradeDirectionMask; }
    bool AllowsLong() const { return (m_flags & kTradeLong) != 0; }
    bool AllowsShort() const { return (m_flags & kTradeShort) != 0; }
    bool HasLimitOrders() const { return (m_flags & kLimitOrders) != 0; }
    bool HasStopLoss() const { return (m_flags & kStopLossMask) != 0; }
    bool HasTrailingStopLoss() const { return (m_flags & kTrailingStopLoss) != 0; }
    bool HasProfitStop() const { return (m_flags & kProfitStop) != 0; }
    bool HasStopLength() const { return (m_flags & kStopLengthMask) != 0; }
    bool HasTrailingStopLength() const { return (m_flags & kTrailingStopLength) != 0; }
    bool StopsActAsExitSignals() const { return (m_flags & kStopsAsExitSignals) != 0; }
    std::int32_t GetReentryMode() const { return m_flags & kReentryMask; }
    // The fitness mode that scores a run by the weighted entries of the fitness list ("Fitness Grid").
    static constexpr int kFitnessModeGrid = 240;
    int GetFitnessMode() const { return m_fitnessFlags & 0xFF; }
    // An intraday time counts as set when its value or its status is not zero.
    static bool IsTimeSet(const foundation::DateTime& time)
    {
        return time.Value() != 0.0 || time.GetStatus() != foundation::DateTime::Status::Valid;
    }

    std::int32_t m_tradingStyleId = 0;
    std::string m_name;
    bool m_inherited = true;
    short m_marketType = kMarketStockEtf; // in effect
    short m_storedMarketType = kMarketStockEtf;
    double m_investment = 10000.0;
    double m_commissionMinimum = 10.0;
    double m_commissionPercent = 0.0;
    double m_limit = 0.5;
    double m_stop = 5.0;
    double m_stopProfit = 10.0;
    short m_stopLength = 10;
    double m_slippage = 0.0;
    std::int32_t m_benchmarkId = 0;
    std::int32_t m_flags = 0x10003;
    foundation::DateTime m_enterStart{0.0};
    foundation::DateTime m_enterEnd{0.0};
    foundation::DateTime m_exitTime{0.0};
    double m_positionSize = 100.0;
    double m_lotSize = 0.0;
    short m_maximumLeverage = 100;
    std::int32_t m_fitnessFlags = 1;
    std::array<double, kFitnessPairs> m_fitnessMin{};
    std::array<double, kFitnessPairs> m_fitnessMax{};
    std::int32_t m_parentFieldId = 0;
    std::int32_t m_baseTradingStyleId = 0;
    std::int32_t m_optimizationFlags = 170;
    double m_limitOptMin = 0.1;
    double m_limitOptMax = 1.0;
    double m_stopLossOptMin = 1.0;
    double m_stopLossOptMax = 25.0;
    double m_stopProfitOptMin = 1.0;
    double m_stopProfitOptMax = 25.0;
    short m_stopLengthOptMin = 1;
    short m_stopLengthOptMax = 250;
    std::array<CUDBTradingFieldsList, kTradingFieldKindCount> m_tradingFields;
    CUDBTradingFitnessList m_fitnessList;
    CUDBDataTradingData m_dataTrading;
    std::int32_t m_baseConversionDataId = 0;
    CUDBTradingUsageDateInfo m_usageDates;
    std::int32_t m_usageFlags = 0;
    std::string m_nameAsRead;
    std::string m_baseStyleNameAsRead;

private:
    // The offset as a distance in price units where points or price increments are involved.
    double tickDistance(double price, double offset) const;
    double spreadDistance() const;
    // The money-mode quantity search: f turns an amount into a quantity.
    template <typename F> double sizeByAmount(double equity, double price, double& commission, F f) const;
    // Fixed units or lots; false for the money modes.
    bool sizeFixed(double price, double& quantity, double& commission) const;
};

// Inline: the trade simulation prices an order on nearly every bar.
inline double CUDBTradingStyleData::OffsetPrice(double price, double offset, bool up) const
{
    if (foundation::IsMissing(price) || foundation::IsMissing(offset))
        return foundation::kMissingValue;
    const bool futures = m_marketType == kMarketFutures;
    if (price <= 0.0 && !futures)
        return foundation::kMissingValue; // only futures prices may be 0 or negative
    const double distance = futures || m_marketType == kMarketForexSpot || (m_flags & kOffsetsInPoints)
                                ? tickDistance(price, offset)
                                : std::fabs(price) * offset * 0.01;
    const double result = up ? price + distance : price - distance;
    if (result < 0.0 && !futures)
        return 0.0;
    return result;
}

inline double CUDBTradingStyleData::GetLimitPrice(double price, bool buy) const
{
    if ((m_flags & kLimitOrders) && m_limit != 0.0)
        return OffsetPrice(price, m_limit, !buy);
    return price;
}
