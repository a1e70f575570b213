/*
 * Carries the complete settings of a trading style and does the arithmetic that depends on them. A
 * style is filled from defaults, a table row or the text block; the price and sizing methods then
 * work from m_flags, m_marketType and m_dataTrading. Two market types are kept: m_storedMarketType
 * is what the row or text said and what is written back, while m_marketType is the one
 * calculations use and may be changed by ResolveMarketType. ComputePositionSize hands over to one
 * method per market, and these share sizeFixed, sizeByAmount and GetCommission. ReadText and
 * WriteText must agree on every key.
 */
#include "database/portfolio/values/UDBTradingStyleData.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cmath>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// Indexed by field kind, so the order must follow the kind constants.
constexpr const char* kDefaultFieldNames[kTradingFieldKindCount] = {"Open", "Close", "Close", "Close",
                                                                    "High", "Low",   "Open"};

// Compares by truncation to steps of 1e-12, not by rounding: 0.5 and 0.5000000000001 fall into the
// same step and count as equal. This absorbs differences in the last digits of stored or parsed
// offsets.
bool sameOffset(double a, double b)
{
    return std::trunc(a * 1e12) == std::trunc(b * 1e12);
}

// The status is compared as well as the value, so two times with the same number but a different
// status are not the same.
bool sameTime(const DateTime& a, const DateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.Value() == b.Value();
}

// Order matters and field ids do not: entries are matched by position on name and offset, so lists
// read from a text, which carries no ids, can equal lists that have them.
bool sameLists(const CUDBTradingFieldsList& a, const CUDBTradingFieldsList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_fieldName != b[i].m_fieldName || a[i].m_offset != b[i].m_offset)
            return false;
    return true;
}

bool isPresent(double value)
{
    return value != 0.0 && !IsMissing(value);
}

} // namespace

CUDBTradingStyleData::CUDBTradingStyleData()
{
    m_dataTrading.Clear();
    m_usageDates.Clear();
    Reset(true);
}

// Puts the settings back to their basic values but leaves the style's id, its name and the names
// noted while reading alone, so a reset style keeps its identity. The usage dates go only on
// request.
void CUDBTradingStyleData::Reset(bool clearUsageDates)
{
    m_inherited = true;
    m_marketType = kMarketStockEtf;
    m_storedMarketType = kMarketStockEtf;
    m_investment = 10000.0;
    m_commissionMinimum = 10.0;
    m_commissionPercent = 0.0;
    m_limit = 0.5;
    m_stop = 5.0;
    m_stopProfit = 10.0;
    m_stopLength = 10;
    m_slippage = 0.0;
    m_benchmarkId = 0;
    m_flags = 0x10003;
    m_enterStart = DateTime(0.0);
    m_enterEnd = DateTime(0.0);
    m_exitTime = DateTime(0.0);
    m_positionSize = 100.0;
    m_lotSize = 0.0;
    m_maximumLeverage = 100;
    m_fitnessFlags = 1;
    // A missing limit means that this pair has no bound; WriteText leaves such entries out.
    m_fitnessMin.fill(kMissingValue);
    m_fitnessMax.fill(kMissingValue);
    m_parentFieldId = 0;
    m_baseTradingStyleId = 0;
    m_optimizationFlags = 170;
    m_limitOptMin = 0.1;
    m_limitOptMax = 1.0;
    m_stopLossOptMin = 1.0;
    m_stopLossOptMax = 25.0;
    m_stopProfitOptMin = 1.0;
    m_stopProfitOptMax = 25.0;
    m_stopLengthOptMin = 1;
    m_stopLengthOptMax = 250;
    for (auto& list : m_tradingFields)
        list.clear();
    m_fitnessList.clear();
    m_dataTrading.Clear();
    m_baseConversionDataId = 0;
    m_usageFlags = 0;
    if (clearUsageDates)
        m_usageDates.Clear();
}

// The limit offset is the one setting that survives; it is saved first because Reset overwrites
// it. The field lists are empty after Reset, so each kind ends up with exactly one entry.
void CUDBTradingStyleData::SetDefaults()
{
    const double limit = m_limit;
    Reset(true);
    m_limit = limit;
    m_fitnessMin = {25.0, 1.0, 2.0, kMissingValue};
    m_fitnessMax = {100.0, 10.0, 25.0, kMissingValue};
    // The trading value gets an offset of 1, the other kinds 0.
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
}

void CUDBTradingStyleData::SetDefaultsWithFitness()
{
    Reset(true);
    m_inherited = false;
    m_optimizationFlags = 0;
    // Grid mode makes the fitness list count in IsSameFitness, which is why an entry is added
    // below.
    m_fitnessFlags = kFitnessModeGrid;
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
    AddFitnessEntry(0, 0.0, 3);
}

void CUDBTradingStyleData::SetDefaultsForMarketType(short marketType)
{
    SetDefaults();
    // Both market types are set, so the style is written and calculated with the same one until
    // ResolveMarketType decides otherwise.
    m_marketType = marketType;
    m_storedMarketType = marketType;
    switch (marketType) {
    case kMarketMutualFund:
        m_flags &= ~kTradeShort;
        // AddTradingField appends, so the default entry has to go first or the list would hold
        // two.
        m_tradingFields[kTradingValue].clear();
        AddTradingField(kTradingValue, 0, "Close", 1);
        break;
    case kMarketForexSpot:
        m_lotSize = 100000.0;
        m_commissionMinimum = 0.0;
        m_positionSize = 50.0;
        break;
    case kMarketFutures:
        m_lotSize = 1.0;
        m_positionSize = 50.0;
        // With this flag GetCommission takes m_commissionMinimum, still 10 from Reset, as the
        // price of each lot instead of a lower bound.
        m_flags |= kCommissionPerLot;
        break;
    default:
        break;
    }
}

// Fills only what is empty and can therefore be called on a style that already has entries. The
// trading value added here has offset 0, unlike the offset of 1 that SetDefaults gives it.
void CUDBTradingStyleData::AddDefaultEntries()
{
    if (m_tradingFields[kTradingValue].empty())
        AddTradingField(kTradingValue, 0, "Close", 0);
    if (m_fitnessList.empty())
        AddFitnessEntry(0, 0.0, 3);
}

void CUDBTradingStyleData::AddTradingField(short kind, std::int32_t fieldId, const std::string& name, short offset)
{
    // The kind is used as an array index below, so it must be in range. An entry with neither id
    // nor name would identify no field; both cases are dropped without a report.
    if (kind < 0 || kind >= kTradingFieldKindCount || (fieldId == 0 && name.empty()))
        return;
    CUDBTradingFieldData entry;
    entry.m_fieldId = fieldId;
    entry.m_fieldName = name;
    entry.m_offset = offset;
    m_tradingFields[kind].push_back(std::move(entry));
}

void CUDBTradingStyleData::AddFitnessEntry(short type, double threshold, short weight)
{
    CUDBTradingFitnessData entry;
    entry.m_type = type;
    entry.m_threshold = threshold;
    entry.m_weight = weight;
    m_fitnessList.push_back(entry);
}

// Copies everything, then puts back the own data-trading settings and base conversion id unless
// they are wanted too. Those two belong together and are kept or replaced as a pair.
void CUDBTradingStyleData::Assign(const CUDBTradingStyleData& other, bool withDataTrading)
{
    if (this == &other)
        return;
    const CUDBDataTradingData dataTrading = m_dataTrading;
    const std::int32_t baseConversion = m_baseConversionDataId;
    *this = other;
    if (!withDataTrading) {
        m_dataTrading = dataTrading;
        m_baseConversionDataId = baseConversion;
    }
}

// Tells whether two styles trade alike. Name, ids, benchmark, fitness settings, data-trading
// settings and the stored market type do not count. A value that is switched off does not count
// either: two styles without limit orders are the same whatever their m_limit holds.
bool CUDBTradingStyleData::IsSameAs(const CUDBTradingStyleData& other) const
{
    const std::int32_t flags = m_flags & ~kBookkeepingMask;
    if (m_investment != other.m_investment || m_commissionMinimum != other.m_commissionMinimum ||
        m_commissionPercent != other.m_commissionPercent || m_slippage != other.m_slippage ||
        flags != (other.m_flags & ~kBookkeepingMask))
        return false;
    if (!sameTime(m_enterStart, other.m_enterStart) || !sameTime(m_enterEnd, other.m_enterEnd) ||
        !sameTime(m_exitTime, other.m_exitTime))
        return false;
    if (m_marketType != other.m_marketType || m_positionSize != other.m_positionSize || m_lotSize != other.m_lotSize ||
        m_maximumLeverage != other.m_maximumLeverage || m_optimizationFlags != other.m_optimizationFlags)
        return false;
    // From here on the flags of both sides are known to be equal, so testing the own ones is
    // enough. The same holds for the optimization flags below.
    if ((flags & kLimitOrders) && !sameOffset(m_limit, other.m_limit))
        return false;
    if ((flags & kStopLossMask) && !sameOffset(m_stop, other.m_stop))
        return false;
    if ((flags & kProfitStop) && !sameOffset(m_stopProfit, other.m_stopProfit))
        return false;
    if ((flags & kStopLengthMask) && m_stopLength != other.m_stopLength)
        return false;
    const std::int32_t opt = m_optimizationFlags;
    // Ranges are compared exactly, without the tolerance that the offsets above get.
    if ((opt & kOptLimitValue) && (m_limitOptMin != other.m_limitOptMin || m_limitOptMax != other.m_limitOptMax))
        return false;
    if ((opt & kOptStopLossValue) &&
        (m_stopLossOptMin != other.m_stopLossOptMin || m_stopLossOptMax != other.m_stopLossOptMax))
        return false;
    if ((opt & kOptStopProfitValue) &&
        (m_stopProfitOptMin != other.m_stopProfitOptMin || m_stopProfitOptMax != other.m_stopProfitOptMax))
        return false;
    if ((opt & kOptStopLengthValue) &&
        (m_stopLengthOptMin != other.m_stopLengthOptMin || m_stopLengthOptMax != other.m_stopLengthOptMax))
        return false;
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind)
        if (!sameLists(m_tradingFields[kind], other.m_tradingFields[kind]))
            return false;
    return true;
}

bool CUDBTradingStyleData::IsSameFitness(const CUDBTradingStyleData& other) const
{
    if (m_fitnessFlags != other.m_fitnessFlags || m_fitnessMin != other.m_fitnessMin ||
        m_fitnessMax != other.m_fitnessMax)
        return false;
    // Outside grid mode the fitness list has no say, so differing lists still give true.
    if (GetFitnessMode() != kFitnessModeGrid)
        return true;
    return m_fitnessList == other.m_fitnessList;
}

// Picks the market type that calculations use. The stored type comes first, then the type of the
// data-trading settings, each only if the settings are complete for it; otherwise stock is used
// and false returned. A style stored as forex whose settings are complete only as futures thus
// calculates as futures, while m_storedMarketType stays forex.
bool CUDBTradingStyleData::ResolveMarketType()
{
    m_marketType = m_storedMarketType;
    // The check runs on a copy because IsComplete judges the settings by their own market type,
    // which must stay unchanged for the second attempt.
    CUDBDataTradingData copy = m_dataTrading;
    copy.m_marketType = m_storedMarketType;
    if (copy.IsComplete())
        return true;
    m_marketType = m_dataTrading.m_marketType;
    if (m_dataTrading.IsComplete())
        return true;
    m_marketType = kMarketStockEtf;
    return false;
}

// The stored type decides when it is forex or futures; only for other stored types does the
// current m_marketType count. Since ResolveMarketType may have fallen back to stock, looking at
// m_marketType alone would hide that a forex style has no usable settings.
bool CUDBTradingStyleData::LacksDataTrading() const
{
    auto tradesWithSettings = [](short market) { return market == kMarketForexSpot || market == kMarketFutures; };
    if (tradesWithSettings(m_storedMarketType)) {
        CUDBDataTradingData settings = m_dataTrading;
        settings.m_marketType = m_storedMarketType;
        return !settings.IsComplete();
    }
    return tradesWithSettings(m_marketType) && !m_dataTrading.IsComplete();
}

// Takes over the columns of the style's own row only. Trading fields, fitness entries,
// data-trading settings and usage dates are not touched and keep what the object held before.
void CUDBTradingStyleData::FromRecordSet(const CUDBTradingStylesSet& row)
{
    m_tradingStyleId = row.m_tradingStyleId;
    m_name = row.m_name;
    m_investment = row.m_investment;
    m_commissionMinimum = row.m_commissionMinimum;
    m_commissionPercent = row.m_commissionPercent;
    m_limit = row.m_defaultLimit;
    m_stop = row.m_defaultStop;
    m_stopProfit = row.m_defaultStopProfit;
    m_stopLength = row.m_defaultStopLength;
    m_slippage = row.m_slippage;
    m_benchmarkId = row.m_benchmarkId;
    m_flags = row.m_flags;
    m_enterStart = row.m_intradayEnterStart;
    m_enterEnd = row.m_intradayEnterEnd;
    m_exitTime = row.m_intradayExitTime;
    m_marketType = row.m_marketType;
    m_storedMarketType = row.m_marketType;
    m_positionSize = row.m_positionSize;
    m_lotSize = row.m_lotSize;
    m_maximumLeverage = row.m_maximumLeverage;
    m_fitnessFlags = row.m_fitnessFlags;
    m_fitnessMin = row.m_fitnessMin;
    m_fitnessMax = row.m_fitnessMax;
    m_parentFieldId = row.m_parentFieldId;
    m_baseTradingStyleId = row.m_baseTradingStyleId;
    m_optimizationFlags = row.m_optimizationFlags;
    m_limitOptMin = row.m_limitOptMin;
    m_limitOptMax = row.m_limitOptMax;
    m_stopLossOptMin = row.m_stopLossOptMin;
    m_stopLossOptMax = row.m_stopLossOptMax;
    m_stopProfitOptMin = row.m_stopProfitOptMin;
    m_stopProfitOptMax = row.m_stopProfitOptMax;
    m_stopLengthOptMin = row.m_stopLengthOptMin;
    m_stopLengthOptMax = row.m_stopLengthOptMax;
}

// Turns the style into one that belongs to a single field, either as its trading or as its
// analysis style. Making shared style 7 private to field 12 gives parent 12, id 0 and, unless
// keepBase is set, base 7. An id of 0 marks a style that has no row of its own yet. A field id of
// 0 changes nothing.
void CUDBTradingStyleData::MakePrivateToField(std::int32_t fieldId, bool analysis, const std::string& fieldName,
                                              bool keepBase)
{
    if (fieldId == 0)
        return;
    // Must be read before the flags are changed below.
    const bool isAnalysis = (m_flags & kAnalysisStyle) != 0;
    // Already private to this field and of the same kind: a trading style keeps its id and is only
    // renamed, while an analysis style gives its id up as the base.
    if (m_parentFieldId == fieldId && isAnalysis == analysis) {
        if (analysis) {
            m_baseTradingStyleId = m_tradingStyleId;
            m_tradingStyleId = 0;
        }
    } else {
        // A style without an id has nothing to offer as a base, so the previous base stays.
        if (m_tradingStyleId != 0) {
            if (!keepBase)
                m_baseTradingStyleId = m_tradingStyleId;
            m_tradingStyleId = 0;
        }
        m_parentFieldId = fieldId;
        m_flags &= ~kBookkeepingMask;
    }
    // Set after the bookkeeping bits were cleared, so that the clearing cannot undo it.
    if (analysis) {
        m_flags |= kAnalysisStyle;
        m_name = "Analysis Style for " + fieldName;
    } else {
        m_flags &= ~kAnalysisStyle;
        m_name = "Trading Style for " + fieldName;
    }
}

// Strips the optimization bits that can have no effect. A value range is worth searching only if
// the feature is switched on in m_flags or the optimiser may switch it on itself: with limit
// orders off and kOptLimitUse clear, kOptLimitValue is dropped. The stored flags stay as they are.
std::int32_t CUDBTradingStyleData::GetEffectiveOptimizationFlags(bool withTimes) const
{
    std::int32_t opt = m_optimizationFlags;
    const std::int32_t flags = m_flags;
    if (!(opt & kOptLimitUse) && !(flags & kLimitOrders))
        opt &= ~kOptLimitValue;
    if (!(opt & kOptStopLossKind) && !(flags & kStopLossMask))
        opt &= ~kOptStopLossValue;
    if (!(opt & kOptStopProfitUse) && !(flags & kProfitStop))
        opt &= ~kOptStopProfitValue;
    if (!(opt & kOptStopLengthKind) && !(flags & kStopLengthMask))
        opt &= ~kOptStopLengthValue;
    // Re-entry needs some exit to follow, so the bit goes only when neither the flags nor the
    // optimiser bring one in.
    if (!(opt & kOptStopLossKind) && !(flags & 0xF400) && !(opt & (kOptStopProfitUse | kOptStopLengthKind)))
        opt &= ~kOptReentry;
    if (!withTimes)
        return opt & ~(kOptEnterStart | kOptEnterEnd | kOptExitTime);
    // The end of the enter window has no meaning without a start, so a missing start drops both
    // bits.
    if (!IsTimeSet(m_enterStart))
        opt &= ~(kOptEnterStart | kOptEnterEnd);
    if (!IsTimeSet(m_exitTime))
        opt &= ~kOptExitTime;
    return opt;
}

// ---- prices ----

double CUDBTradingStyleData::spreadDistance() const
{
    // The spread is counted in price increments: 2 increments of 0.0001 make 0.0002. If either
    // number is unknown the distance is 0 and AdjustForSpread leaves prices as they are.
    const double spread = m_dataTrading.m_bidAskSpread;
    const double increment = m_dataTrading.m_minPriceMovement;
    if (IsMissing(spread) || IsMissing(increment))
        return 0.0;
    return spread * increment;
}

// Converts an offset, given in points or percent, to a price distance. In points, 5 at an
// increment of 0.25 gives 1.25. In percent, 0.5 at a price of 1.2345 gives 0.0061725, which an
// increment of 0.0001 rounds to 0.0062. Other markets get the percentage unrounded.
double CUDBTradingStyleData::tickDistance(double price, double offset) const
{
    const bool tickMarket = m_marketType == kMarketFutures || m_marketType == kMarketForexSpot;
    const double increment = m_dataTrading.m_minPriceMovement;
    if (m_flags & kOffsetsInPoints) {
        // Without a known increment a point counts as one price unit.
        return tickMarket && isPresent(increment) ? offset * increment : offset;
    }
    // The absolute price keeps the distance from changing sign with a negative price.
    double distance = std::fabs(price) * offset * 0.01;
    if (tickMarket && isPresent(increment)) {
        // To a whole number of increments, halfway going up.
        const double inc = 1.0 / increment;
        const double lower = std::floor(distance * inc) / inc;
        const double upper = std::ceil(distance * inc) / inc;
        distance = (upper - distance) <= (distance - lower) ? upper : lower;
    }
    return distance;
}

// Only forex prices carry a spread here. Missing and negative prices come back unchanged, and if
// both add and subtract are given, add wins.
double CUDBTradingStyleData::AdjustForSpread(double price, bool add, bool subtract) const
{
    if (m_marketType != kMarketForexSpot || IsMissing(price) || price < 0.0)
        return price;
    if (add)
        return price + spreadDistance();
    if (subtract)
        return price - spreadDistance();
    return price;
}

// The direction is the reverse of the one in GetStopProfitPrice, as a loss lies on the other side
// of the price from a profit. Without an active stop the price itself comes back, so the result
// alone does not tell whether there is a stop.
double CUDBTradingStyleData::GetStopLossPrice(double price, bool isLong) const
{
    if ((m_flags & kStopLossMask) && m_stop != 0.0)
        return OffsetPrice(price, m_stop, !isLong);
    return price;
}

double CUDBTradingStyleData::GetStopProfitPrice(double price, bool isLong) const
{
    if ((m_flags & kProfitStop) && m_stopProfit != 0.0)
        return OffsetPrice(price, m_stopProfit, isLong);
    return price;
}

// Moves a fill against the trader and, with kRestrictSlippage, keeps it within the bar. A buy that
// slips to 10.05 in a bar with a high of 10.02 is filled at 10.02. A missing high or low lifts the
// bound on that side.
double CUDBTradingStyleData::ApplySlippage(double price, bool buy, double high, double low, bool unrestricted) const
{
    if (m_slippage == 0.0)
        return price;
    const double fill = OffsetPrice(price, m_slippage, buy);
    if (!(m_flags & kRestrictSlippage) || unrestricted || IsMissing(fill))
        return fill;
    // A forex buy is judged against the bar raised by the spread; otherwise the cut would take the
    // spread out of its price again.
    if (buy && m_marketType == kMarketForexSpot) {
        high = AdjustForSpread(high, true, false);
        low = AdjustForSpread(low, true, false);
    }
    if (!IsMissing(high) && fill > high)
        return high;
    if (!IsMissing(low) && fill < low)
        return low;
    return fill;
}

double CUDBTradingStyleData::GetCommission(double quantity, double price) const
{
    if (IsMissing(quantity) || IsMissing(price))
        return kMissingValue;
    const double q = std::fabs(quantity);
    if (m_flags & kCommissionPerLot) {
        const double lots = m_lotSize != 0.0 ? std::ceil(q / m_lotSize) : std::ceil(q);
        return lots * m_commissionMinimum;
    }
    const double c = q * price * m_commissionPercent * 0.01;
    return std::max(c, m_commissionMinimum);
}

// ---- position sizing ----

bool CUDBTradingStyleData::sizeFixed(double price, double& quantity, double& commission) const
{
    switch (m_flags & kSizingMask) {
    case kSizingFixedUnits:
        quantity = m_positionSize;
        // Whole lots only, rounding down: 250 units at a lot size of 100 become 200. A lot size of
        // 0 means no rounding.
        if (m_lotSize != 0.0)
            quantity = std::floor(quantity / m_lotSize) * m_lotSize;
        break;
    case kSizingFixedLots:
        quantity = m_lotSize != 0.0 ? std::floor(m_positionSize) * m_lotSize : m_positionSize;
        break;
    default:
        return false;
    }
    commission = GetCommission(quantity, price);
    return true;
}

template <typename F>
double CUDBTradingStyleData::sizeByAmount(double equity, double price, double& commission, F f) const
{
    const double amount =
        (m_flags & kSizingMask) == kSizingFixedAmount ? m_positionSize : m_positionSize * 0.01 * equity;
    double quantity = 0.0;
    commission = m_commissionMinimum;
    // A larger commission can only shrink the quantity, so this settles within a few rounds; the
    // bound only guards against pathological settings.
    for (int round = 0; round < 64; ++round) {
        quantity = f(amount - commission);
        if (m_lotSize != 0.0)
            quantity = std::floor(quantity / m_lotSize) * m_lotSize;
        const double previous = commission;
        commission = GetCommission(quantity, price);
        // Written as a negation so that a NaN commission ends the loop too. Quantity and
        // commission always come from the same round.
        if (!(commission > previous))
            break;
    }
    return quantity;
}

// Chooses the method by m_marketType, the one ResolveMarketType settles, not by the stored type.
double CUDBTradingStyleData::ComputePositionSize(double equity, double price, double& commission) const
{
    // Cleared first so that the early return reports no commission along with no position. A price
    // of 0 has to stop here because the sizing below divides by it.
    commission = 0.0;
    if (IsMissing(equity) || IsMissing(price) || price == 0.0)
        return 0.0;
    switch (m_marketType) {
    case kMarketForexSpot:
        return ComputeForexPositionSize(equity, price, commission);
    case kMarketFutures:
        return ComputeFuturesPositionSize(equity, price, commission);
    default:
        return ComputeStockPositionSize(equity, price, commission);
    }
}

double CUDBTradingStyleData::ComputeStockPositionSize(double equity, double price, double& commission) const
{
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission)) {
        bool closed = false;
        // Without lots the amount splits exactly into q * price * (1 + p). For 10000 at a price of
        // 50 and 1 percent this gives 198.02 units and a commission of 99.01.
        if (m_lotSize == 0.0 && m_commissionPercent > 0.0) {
            const double amount =
                (m_flags & kSizingMask) == kSizingFixedAmount ? m_positionSize : m_positionSize * 0.01 * equity;
            const double p = m_commissionPercent * 0.01;
            quantity = amount / ((1.0 + p) * price);
            commission = quantity * price * p;
            // The formula holds only if the percentage reaches the minimum commission; otherwise
            // sizeByAmount starts afresh and overwrites both values.
            closed = quantity != 0.0 && commission >= m_commissionMinimum;
        }
        if (!closed)
            quantity = sizeByAmount(equity, price, commission, [price](double x) { return x / price; });
    }
    // An investment of 0 stands for unlimited money.
    if (quantity * price + commission > equity + 0.000001 && m_investment != 0.0) {
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

double CUDBTradingStyleData::ComputeForexPositionSize(double equity, double price, double& commission) const
{
    // A leverage below 1 counts as 1, so a style with 0 can still trade its own money.
    const double leverage = std::max<double>(m_maximumLeverage, 1.0);
    const bool perPrice = (m_dataTrading.m_flags & kDataTradingQuoteCurrencyAccount) != 0;
    // Money times leverage, and divided by the price when the account is in the quote currency:
    // 1000 at leverage 100 is 100000 units, or 80000 at a price of 1.25.
    auto buyingPower = [&](double x) { return perPrice ? x * leverage / price : x * leverage; };
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission))
        quantity = sizeByAmount(equity, price, commission, buyingPower);
    // Checks the size against the whole equity after commission, which matters above all for fixed
    // sizes, as they were set without looking at equity. An investment of 0 does not lift this
    // check.
    if (buyingPower(equity - commission) < quantity) {
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

// The margin per contract, not the price, limits the size; the price matters only for the
// commission. At 50 percent of 10000, a margin of 1000, one-unit lots and 10 per lot, the first
// round gives 4 contracts and a commission of 40, and the second leaves it at that.
double CUDBTradingStyleData::ComputeFuturesPositionSize(double equity, double price, double& commission) const
{
    double margin = m_dataTrading.m_marginInitial;
    // An unknown or non-positive margin is replaced, since it is the divisor below.
    if (IsMissing(margin) || margin <= 0.0)
        margin = 1000.0;
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission))
        quantity = sizeByAmount(equity, price, commission, [margin](double x) { return x / margin; });
    if (margin * quantity + commission > equity) {
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

// ---- the trading-style block of the quantiset text ----

namespace {

using foundation::FormatDoubleFull;
using foundation::StringToDouble;
using foundation::StringToInt;

// ReadText cuts a line after its first ": " and compares the whole key, leading space included. A
// key must therefore end in ": " and contain it nowhere else. kEndOfStyle has none and is matched
// as a full line.
constexpr const char* kStyle = "STYLE: ";
constexpr const char* kMarketTypeKey = " VQ_MARKETTYPE: ";
constexpr const char* kInvestment = " VQ_INVESTMENT: ";
constexpr const char* kPositionSize = " VQ_POSSIZE: ";
constexpr const char* kLotSize = " VQ_LOTSIZE: ";
constexpr const char* kCommissionMinimum = " VQ_COM_MINIMUM: ";
constexpr const char* kCommissionPercent = " VQ_COM_PERCENT: ";
constexpr const char* kLimit = " VQ_LIMIT: ";
constexpr const char* kStop = " VQ_STOP: ";
constexpr const char* kStopProfit = " VQ_STOPPROFIT: ";
constexpr const char* kStopLength = " VQ_STOPLENGTH: ";
constexpr const char* kSlippage = " VQ_SLIPPAGE: ";
constexpr const char* kMaxLeverage = " VQ_MAXLEVERAGE: ";
constexpr const char* kFlags = " VQ_FLAGS: ";
constexpr const char* kEnterStart = " VQ_IENTER_START: ";
constexpr const char* kEnterEnd = " VQ_IENTER_END: ";
constexpr const char* kExitTime = " VQ_IEXIT_TIME: ";
constexpr const char* kBaseStyle = " VQ_BASESTYLE: ";
constexpr const char* kOptFlags = " VQ_OPTFLAGS: ";
constexpr const char* kLimitOptMin = " VQ_LIMIT_OPTMIN: ";
constexpr const char* kLimitOptMax = " VQ_LIMIT_OPTMAX: ";
constexpr const char* kStopOptMin = " VQ_STOP_OPTMIN: ";
constexpr const char* kStopOptMax = " VQ_STOP_OPTMAX: ";
constexpr const char* kStopProfitOptMin = " VQ_STOPPROFIT_OPTMIN: ";
constexpr const char* kStopProfitOptMax = " VQ_STOPPROFIT_OPTMAX: ";
constexpr const char* kStopLengthOptMin = " VQ_STOPLENGTH_OPTMIN: ";
constexpr const char* kStopLengthOptMax = " VQ_STOPLENGTH_OPTMAX: ";
constexpr const char* kFitnessFlags = " VQ_FITNESSFLAGS: ";
constexpr const char* kFitnessMinimum = " VQ_FITNESSMINIMUM: ";
constexpr const char* kFitnessMaximum = " VQ_FITNESSMAXIMUM: ";
constexpr const char* kFieldType = " VQF_TYPE: ";
constexpr const char* kFitnessType = " FIT_TYPE: ";
constexpr const char* kEndOfStyle = " END OF STYLE";
constexpr const char* kUsageStyle = " TU_STYLE: ";
// These names stand for the style ids -1 and -2 in WriteUsageStyleText.
constexpr const char* kChildDefault = "<CHILD DEFAULT>";
constexpr const char* kChildCurrent = "<CHILD CURRENT>";
constexpr const char* kTimeFormat = "%#H:%#M:%S";

// Marks a lot size that the text did not give: the older layout has none.
constexpr double kNoLotSize = -1.0;

std::string number(double value)
{
    return FormatDoubleFull(value);
}

// A private style's name carries its field: "Name (12)".
std::string qualifiedName(const std::string& name, std::int32_t parentFieldId)
{
    return parentFieldId != 0 ? name + " (" + std::to_string(parentFieldId) + ")" : name;
}

// Suits only values that the reader takes as 0 when the key is absent. ReadText clears the
// commissions itself, while slippage relies on the object starting at 0.
void writeIfSet(std::ostream& out, const char* key, double value)
{
    if (value != 0.0)
        out << key << number(value) << "\n";
}

void removeLineEnds(std::string& line)
{
    std::erase_if(line, [](char c) { return c == '\r' || c == '\n'; });
}

DateTime parseTime(const std::string& text)
{
    DateTime time;
    time.ParseDateTime(text, DateTime::kTimeValueOnly);
    return time;
}

} // namespace

// Writes the style as lines that ReadText understands. An empty line would end the block for the
// reader, so the only ones before the closing line are those that end a trading field or fitness
// entry, whose own readers consume them.
void CUDBTradingStyleData::WriteText(std::ostream& out, CUDBDatabase* database) const
{
    out << kStyle << qualifiedName(m_name, m_parentFieldId) << "\n";
    // The stored type is written so that a fallback made by ResolveMarketType does not find its
    // way into the text.
    out << kMarketTypeKey << m_storedMarketType << "\n";
    out << kInvestment << number(m_investment) << "\n";
    out << kPositionSize << number(m_positionSize) << "\n";
    out << kLotSize << number(m_lotSize) << "\n";
    writeIfSet(out, kCommissionMinimum, m_commissionMinimum);
    writeIfSet(out, kCommissionPercent, m_commissionPercent);
    // A reader keeps its own value for an offset the text leaves out, so a zero offset is written too:
    // only the commissions are cleared before reading.
    out << kLimit << number(m_limit) << "\n";
    out << kStop << number(m_stop) << "\n";
    out << kStopProfit << number(m_stopProfit) << "\n";
    out << kStopLength << m_stopLength << "\n";
    writeIfSet(out, kSlippage, m_slippage);
    if (m_storedMarketType == kMarketForexSpot)
        out << kMaxLeverage << m_maximumLeverage << "\n";
    out << kFlags << (m_flags & ~kBookkeepingMask) << "\n";
    // The enter window exists only with a start time.
    if (IsTimeSet(m_enterStart)) {
        out << kEnterStart << m_enterStart.Format(kTimeFormat) << "\n";
        out << kEnterEnd << m_enterEnd.Format(kTimeFormat) << "\n";
    }
    if (IsTimeSet(m_exitTime))
        out << kExitTime << m_exitTime.Format(kTimeFormat) << "\n";
    // The base is written by name, since ids mean nothing outside this database. It needs a lookup
    // and is left out without a database, for a style that is its own base, or if loading fails.
    if (database && m_baseTradingStyleId != 0 && m_baseTradingStyleId != m_tradingStyleId) {
        CUDBTradingStyleData base;
        base.m_tradingStyleId = m_baseTradingStyleId;
        if (database->LoadTradingStyle(base, 0, 0, true))
            base.WriteBaseStyleText(out);
    }
    // The flags go out as stored, but ranges are written only for the bits still in effect. For
    // the rest a reader keeps its own range.
    out << kOptFlags << m_optimizationFlags << "\n";
    const std::int32_t effective = GetEffectiveOptimizationFlags(true);
    if (effective & kOptLimitValue)
        out << kLimitOptMin << number(m_limitOptMin) << "\n" << kLimitOptMax << number(m_limitOptMax) << "\n";
    if (effective & kOptStopLossValue)
        out << kStopOptMin << number(m_stopLossOptMin) << "\n" << kStopOptMax << number(m_stopLossOptMax) << "\n";
    if (effective & kOptStopProfitValue)
        out << kStopProfitOptMin << number(m_stopProfitOptMin) << "\n"
            << kStopProfitOptMax << number(m_stopProfitOptMax) << "\n";
    if (effective & kOptStopLengthValue)
        out << kStopLengthOptMin << m_stopLengthOptMin << "\n" << kStopLengthOptMax << m_stopLengthOptMax << "\n";
    out << kFitnessFlags << m_fitnessFlags << "\n";
    // The pair's index precedes the value, as in "0,25", because missing limits leave gaps.
    for (int i = 0; i < kFitnessPairs; ++i) {
        if (!IsMissing(m_fitnessMin[i]))
            out << kFitnessMinimum << i << "," << number(m_fitnessMin[i]) << "\n";
        if (!IsMissing(m_fitnessMax[i]))
            out << kFitnessMaximum << i << "," << number(m_fitnessMax[i]) << "\n";
    }
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind)
        for (const CUDBTradingFieldData& entry : m_tradingFields[kind]) {
            out << kFieldType << kind << "\n";
            entry.WriteText(out);
        }
    for (const CUDBTradingFitnessData& entry : m_fitnessList)
        entry.WriteText(out);
    out << kEndOfStyle << "\n\n";
}

void CUDBTradingStyleData::WriteBaseStyleText(std::ostream& out) const
{
    if (!m_name.empty())
        out << kBaseStyle << qualifiedName(m_name, m_parentFieldId) << "\n";
}

// Names the style that a usage refers to. A real name comes first, then the two placeholders; a
// nameless style with another id writes nothing at all, not even its dates.
void CUDBTradingStyleData::WriteUsageStyleText(std::ostream& out, bool withDates) const
{
    std::string name;
    if (!m_name.empty())
        name = qualifiedName(m_name, m_parentFieldId);
    else if (m_tradingStyleId == -1)
        name = kChildDefault;
    else if (m_tradingStyleId == -2)
        name = kChildCurrent;
    else
        return;
    out << kUsageStyle << name << "\n";
    if (withDates)
        m_usageDates.WriteText(out);
    out << "\n";
}

// Reads one style block up to its end line, an empty line or the end of the stream. Keys may come
// in varying order, unknown ones are skipped without a failure, and settings without a line keep
// their value, apart from those preset below. Field and fitness entries are appended, so the lists
// should be empty beforehand. False means that at least one entry was rejected; the rest has still
// been read.
bool CUDBTradingStyleData::ReadText(std::istream& in, bool& converted)
{
    converted = false;
    m_commissionMinimum = 0.0;
    m_commissionPercent = 0.0;
    m_fitnessFlags = kFitnessModeGrid;
    // Stays in place if no lot size line turns up, which is how the older layout is recognised
    // after the loop.
    m_lotSize = kNoLotSize;
    bool ok = true;

    auto shortValue = [](const std::string& text) { return static_cast<short>(StringToInt(text)); };
    std::string line;
    while (std::getline(in, line)) {
        removeLineEnds(line);
        if (line.empty())
            break;
        const std::size_t colon = line.find(": ");
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (key == kEndOfStyle)
            break;
        if (key == kStyle) {
            // The value is taken whole, so a private style's name still carries its field id, as
            // in "Name (12)".
            m_name = value;
            m_nameAsRead = value;
        } else if (key == kMarketTypeKey) {
            m_storedMarketType = shortValue(value);
            m_marketType = m_storedMarketType;
        } else if (key == kInvestment) {
            m_investment = StringToDouble(value);
        } else if (key == kCommissionMinimum) {
            m_commissionMinimum = StringToDouble(value);
        } else if (key == kCommissionPercent) {
            m_commissionPercent = StringToDouble(value);
        } else if (key == kLimit) {
            m_limit = StringToDouble(value);
        } else if (key == kStop) {
            m_stop = StringToDouble(value);
        } else if (key == kStopProfit) {
            m_stopProfit = StringToDouble(value);
        } else if (key == kSlippage) {
            m_slippage = StringToDouble(value);
        } else if (key == kPositionSize) {
            m_positionSize = StringToDouble(value);
        } else if (key == kLotSize) {
            m_lotSize = StringToDouble(value);
        } else if (key == kStopLength) {
            m_stopLength = shortValue(value);
        } else if (key == kMaxLeverage) {
            m_maximumLeverage = shortValue(value);
        } else if (key == kFlags) {
            m_flags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kFitnessFlags) {
            m_fitnessFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kOptFlags) {
            m_optimizationFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kLimitOptMin) {
            m_limitOptMin = StringToDouble(value);
        } else if (key == kLimitOptMax) {
            m_limitOptMax = StringToDouble(value);
        } else if (key == kStopOptMin) {
            m_stopLossOptMin = StringToDouble(value);
        } else if (key == kStopOptMax) {
            m_stopLossOptMax = StringToDouble(value);
        } else if (key == kStopProfitOptMin) {
            m_stopProfitOptMin = StringToDouble(value);
        } else if (key == kStopProfitOptMax) {
            m_stopProfitOptMax = StringToDouble(value);
        } else if (key == kStopLengthOptMin) {
            m_stopLengthOptMin = shortValue(value);
        } else if (key == kStopLengthOptMax) {
            m_stopLengthOptMax = shortValue(value);
        } else if (key == kFitnessMinimum || key == kFitnessMaximum) {
            // "2,25" sets the limit of pair 2 to 25. An index outside the array is ignored without
            // making the result false.
            const int index = StringToInt(foundation::GetToken(value, ',', 0));
            if (index >= 0 && index < kFitnessPairs)
                (key == kFitnessMinimum ? m_fitnessMin : m_fitnessMax)[index] =
                    StringToDouble(foundation::GetToken(value, ',', 1));
        } else if (key == kEnterStart) {
            m_enterStart = parseTime(value);
        } else if (key == kEnterEnd) {
            m_enterEnd = parseTime(value);
        } else if (key == kExitTime) {
            m_exitTime = parseTime(value);
        } else if (key == kBaseStyle) {
            m_baseStyleNameAsRead = value;
        } else if (key == kFieldType) {
            const int kind = StringToInt(value);
            if (kind < 0 || kind >= kTradingFieldKindCount) {
                // The entry's lines are read as lines of the style; its closing empty line ends it.
                ok = false;
                continue;
            }
            CUDBTradingFieldData entry;
            // The entry's reader consumes its lines and the closing empty line, so the loop goes
            // on with the next key of the style. An entry with an unknown keyword is dropped as a
            // whole.
            if (entry.ReadText(in))
                m_tradingFields[kind].push_back(std::move(entry));
            else
                ok = false;
        } else if (key == kFitnessType) {
            CUDBTradingFitnessData entry;
            entry.m_type = shortValue(value);
            if (entry.ReadText(in))
                m_fitnessList.push_back(entry);
            else
                ok = false;
        }
    }

    // Done after the loop because the conversion needs the flags and the investment, whose lines
    // may come later than the place of the lot size. The exact comparison works as the marker is
    // assigned and never calculated.
    if (m_lotSize == kNoLotSize) {
        // The older layout counted positions without lots and kept money sizes in the investment.
        converted = true;
        if (m_flags & kOldUnroundedQuantities) {
            m_flags &= ~kOldUnroundedQuantities;
            m_lotSize = 0.0;
        } else {
            // A lot of 1 rounds to whole units, and a lot of 0 above leaves quantities unrounded.
            m_lotSize = 1.0;
        }
        switch (m_flags & kSizingMask) {
        case kSizingPercentOfAccount:
            m_positionSize = 100.0;
            break;
        case kSizingFixedAmount:
        case kSizingFixedUnits:
            // An investment of 5000 becomes a position size of 5000. The 0 left behind then means
            // unlimited money to ComputeStockPositionSize, so the order of these two lines
            // matters.
            m_positionSize = m_investment;
            m_investment = 0.0;
            break;
        default:
            break;
        }
    }
    return ok;
}
