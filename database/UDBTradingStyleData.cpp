/*
 * Keeps one trading style in memory and turns its settings into prices, commissions and position
 * sizes. A style is filled by one of the default setters or from its table row; ResolveMarketType
 * then settles the market type that the price and sizing code branches on. Bits of m_lFlags decide
 * which settings count, so a stop or limit value can be present yet have no effect. Price offsets
 * draw on the increment and spread in m_dataTrading. Sizing works out quantity and commission
 * together, because each depends on the other, and returns 0 for both when the equity doesn't
 * cover the position.
 */
#include "database/UDBTradingStyleData.h"

#include "database/UDBTradingStylesTable.h"
#include "foundation/MissingValue.h"

#include <algorithm>
#include <cmath>

using foundation::DateTime;
using foundation::IsMissing;
using foundation::kMissingValue;

namespace {

// Indexed by trading field kind, so the order must follow the kind constants.
constexpr const char* kDefaultFieldNames[kTradingFieldKindCount] = {"Open", "Close", "Close", "Close",
                                                                    "High", "Low",   "Open"};

// Digits past the twelfth decimal are cut off before comparing, so 0.5 and 0.5000000000001 count
// as the same offset.
bool sameOffset(double a, double b)
{
    return std::trunc(a * 1e12) == std::trunc(b * 1e12);
}

// The status is compared too, so an invalid time never equals a valid one that happens to hold the
// same value.
bool sameTime(const DateTime& a, const DateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.Value() == b.Value();
}

// Order matters, and field ids are not compared: entries with equal names and offsets match even
// if their ids differ.
bool sameLists(const CUDBTradingFieldsList& a, const CUDBTradingFieldsList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_strFieldName != b[i].m_strFieldName || a[i].m_nOffset != b[i].m_nOffset)
            return false;
    return true;
}

// Both 0 and the missing value count as unknown, which also protects the division by the increment
// in tickDistance.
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

// The style's id and name are left alone, so a reset object still refers to the same stored style.
// Usage dates survive when the argument is false.
void CUDBTradingStyleData::Reset(bool clearUsageDates)
{
    m_bInherited = true;
    m_nMarketType = kMarketStockEtf;
    m_nStoredMarketType = kMarketStockEtf;
    m_dInvestment = 10000.0;
    m_dCommissionMinimum = 10.0;
    m_dCommissionPercent = 0.0;
    m_dLimit = 0.5;
    m_dStop = 5.0;
    m_dStopProfit = 10.0;
    m_nStopLength = 10;
    m_dSlippage = 0.0;
    m_lBenchmarkId = 0;
    m_lFlags = 0x10003;
    m_enterStart = DateTime(0.0);
    m_enterEnd = DateTime(0.0);
    m_exitTime = DateTime(0.0);
    m_dPositionSize = 100.0;
    m_dLotSize = 0.0;
    m_nMaximumLeverage = 100;
    m_lFitnessFlags = 1;
    // The missing value stands for "no bound" here, as 0.0 would be a real limit.
    m_dFitnessMin.fill(kMissingValue);
    m_dFitnessMax.fill(kMissingValue);
    m_lParentFieldId = 0;
    m_lBaseTradingStyleId = 0;
    m_lOptimizationFlags = 170;
    m_dLimitOptMin = 0.1;
    m_dLimitOptMax = 1.0;
    m_dStopLossOptMin = 1.0;
    m_dStopLossOptMax = 25.0;
    m_dStopProfitOptMin = 1.0;
    m_dStopProfitOptMax = 25.0;
    m_nStopLengthOptMin = 1;
    m_nStopLengthOptMax = 250;
    for (auto& list : m_tradingFields)
        list.clear();
    m_fitnessList.clear();
    m_dataTrading.Clear();
    m_lBaseConversionDataId = 0;
    m_lUsageFlags = 0;
    if (clearUsageDates)
        m_usageDates.Clear();
}

void CUDBTradingStyleData::SetDefaults()
{
    // The limit is the one setting carried across the reset: a style with limit 2.0 keeps it
    // instead of going back to 0.5.
    const double limit = m_dLimit;
    Reset(true);
    m_dLimit = limit;
    m_dFitnessMin = {25.0, 1.0, 2.0, kMissingValue};
    m_dFitnessMax = {100.0, 10.0, 25.0, kMissingValue};
    // Reset has just emptied the lists, so repeated calls don't pile up entries. The kTradingValue
    // entry alone gets offset 1.
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
}

void CUDBTradingStyleData::SetDefaultsWithFitness()
{
    Reset(true);
    m_bInherited = false;
    m_lOptimizationFlags = 0;
    // IsSameFitness compares the fitness lists only in mode 240, which is the mode that needs the
    // entry added below.
    m_lFitnessFlags = 240;
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
    AddFitnessEntry(0, 0.0, 3);
}

void CUDBTradingStyleData::SetDefaultsForMarketType(short marketType)
{
    // This must come first, since it resets the market type to kMarketStockEtf. Both type fields
    // are set afterwards because ResolveMarketType starts again from the stored one.
    SetDefaults();
    m_nMarketType = marketType;
    m_nStoredMarketType = marketType;
    switch (marketType) {
    case kMarketMutualFund:
        m_lFlags &= ~kTradeShort;
        // SetDefaults has already added an entry of this kind; without the clear, "Close" would be
        // appended as a second one.
        m_tradingFields[kTradingValue].clear();
        AddTradingField(kTradingValue, 0, "Close", 1);
        break;
    case kMarketForexSpot:
        m_dLotSize = 100000.0;
        m_dCommissionMinimum = 0.0;
        m_dPositionSize = 50.0;
        break;
    case kMarketFutures:
        m_dLotSize = 1.0;
        m_dPositionSize = 50.0;
        // With this bit the commission minimum, left at 10.0, is charged for each lot: 3 contracts
        // cost 30.
        m_lFlags |= kCommissionPerLot;
        break;
    default:
        break;
    }
}

// Fills only lists that are still empty, so it can be called on a style that already has entries.
// The field added here has offset 0, unlike the 1 that the default setters use.
void CUDBTradingStyleData::AddDefaultEntries()
{
    if (m_tradingFields[kTradingValue].empty())
        AddTradingField(kTradingValue, 0, "Close", 0);
    if (m_fitnessList.empty())
        AddFitnessEntry(0, 0.0, 3);
}

void CUDBTradingStyleData::AddTradingField(short kind, std::int32_t fieldId, const std::string& name, short offset)
{
    // The range check guards the array index. An entry needs an id or a name; with neither it is
    // ignored without notice.
    if (kind < 0 || kind >= kTradingFieldKindCount || (fieldId == 0 && name.empty()))
        return;
    CUDBTradingFieldData entry;
    entry.m_nFieldId = fieldId;
    entry.m_strFieldName = name;
    entry.m_nOffset = offset;
    m_tradingFields[kind].push_back(std::move(entry));
}

void CUDBTradingStyleData::AddFitnessEntry(short type, double threshold, short weight)
{
    CUDBTradingFitnessData entry;
    entry.m_nType = type;
    entry.m_dThreshold = threshold;
    entry.m_nWeight = weight;
    m_fitnessList.push_back(entry);
}

void CUDBTradingStyleData::Assign(const CUDBTradingStyleData& other, bool withDataTrading)
{
    if (this == &other)
        return;
    // The assignment below overwrites every member, so the instrument data and its conversion id
    // are saved first and put back unless the caller wants them replaced.
    const CUDBDataTradingData dataTrading = m_dataTrading;
    const std::int32_t baseConversion = m_lBaseConversionDataId;
    *this = other;
    if (!withDataTrading) {
        m_dataTrading = dataTrading;
        m_lBaseConversionDataId = baseConversion;
    }
}

// Compares how two styles trade, not which styles they are: id, name, parent field, benchmark and
// fitness settings don't count. Settings that are switched off are ignored, so stops of 5 and 8
// are equal while no stop-loss bit is set.
bool CUDBTradingStyleData::IsSameAs(const CUDBTradingStyleData& other) const
{
    const std::int32_t flags = m_lFlags & ~kBookkeepingMask;
    if (m_dInvestment != other.m_dInvestment || m_dCommissionMinimum != other.m_dCommissionMinimum ||
        m_dCommissionPercent != other.m_dCommissionPercent || m_dSlippage != other.m_dSlippage ||
        flags != (other.m_lFlags & ~kBookkeepingMask))
        return false;
    if (!sameTime(m_enterStart, other.m_enterStart) || !sameTime(m_enterEnd, other.m_enterEnd) ||
        !sameTime(m_exitTime, other.m_exitTime))
        return false;
    if (m_nMarketType != other.m_nMarketType || m_dPositionSize != other.m_dPositionSize ||
        m_dLotSize != other.m_dLotSize || m_nMaximumLeverage != other.m_nMaximumLeverage ||
        m_lOptimizationFlags != other.m_lOptimizationFlags)
        return false;
    // The masked flags are known to be equal by now, so testing this side's bits is enough for
    // both styles.
    if ((flags & kLimitOrders) && !sameOffset(m_dLimit, other.m_dLimit))
        return false;
    if ((flags & kStopLossMask) && !sameOffset(m_dStop, other.m_dStop))
        return false;
    if ((flags & kProfitStop) && !sameOffset(m_dStopProfit, other.m_dStopProfit))
        return false;
    if ((flags & kStopLengthMask) && m_nStopLength != other.m_nStopLength)
        return false;
    // The same holds for the optimization flags, and a range matters only when its value is being
    // optimized.
    const std::int32_t opt = m_lOptimizationFlags;
    if ((opt & kOptLimitValue) && (m_dLimitOptMin != other.m_dLimitOptMin || m_dLimitOptMax != other.m_dLimitOptMax))
        return false;
    if ((opt & kOptStopLossValue) &&
        (m_dStopLossOptMin != other.m_dStopLossOptMin || m_dStopLossOptMax != other.m_dStopLossOptMax))
        return false;
    if ((opt & kOptStopProfitValue) &&
        (m_dStopProfitOptMin != other.m_dStopProfitOptMin || m_dStopProfitOptMax != other.m_dStopProfitOptMax))
        return false;
    if ((opt & kOptStopLengthValue) &&
        (m_nStopLengthOptMin != other.m_nStopLengthOptMin || m_nStopLengthOptMax != other.m_nStopLengthOptMax))
        return false;
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind)
        if (!sameLists(m_tradingFields[kind], other.m_tradingFields[kind]))
            return false;
    return true;
}

bool CUDBTradingStyleData::IsSameFitness(const CUDBTradingStyleData& other) const
{
    if (m_lFitnessFlags != other.m_lFitnessFlags || m_dFitnessMin != other.m_dFitnessMin ||
        m_dFitnessMax != other.m_dFitnessMax)
        return false;
    if (GetFitnessMode() != 240)
        return true;
    return m_fitnessList == other.m_fitnessList;
}

// Tries the stored market type first, then the type in the instrument data, and finally falls back
// to stocks with a false result. The first try runs on a copy because IsComplete is asked about a
// different market type, and m_dataTrading must stay unchanged.
bool CUDBTradingStyleData::ResolveMarketType()
{
    m_nMarketType = m_nStoredMarketType;
    CUDBDataTradingData copy = m_dataTrading;
    copy.m_nMarketType = m_nStoredMarketType;
    if (copy.IsComplete())
        return true;
    m_nMarketType = m_dataTrading.m_nMarketType;
    if (m_dataTrading.IsComplete())
        return true;
    m_nMarketType = kMarketStockEtf;
    return false;
}

// Copies only the columns of the style's row. The trading field lists, fitness list, usage dates
// and instrument data keep what they held before, so a reused object should be reset first.
void CUDBTradingStyleData::FromRecordSet(const CUDBTradingStylesSet& row)
{
    m_lTradingStyleId = row.m_lTradingStyleId;
    m_strName = row.m_strName;
    m_dInvestment = row.m_dInvestment;
    m_dCommissionMinimum = row.m_dCommissionMinimum;
    m_dCommissionPercent = row.m_dCommissionPercent;
    m_dLimit = row.m_dDefaultLimit;
    m_dStop = row.m_dDefaultStop;
    m_dStopProfit = row.m_dDefaultStopProfit;
    m_nStopLength = row.m_nDefaultStopLength;
    m_dSlippage = row.m_dSlippage;
    m_lBenchmarkId = row.m_lBenchmarkId;
    m_lFlags = row.m_lFlags;
    m_enterStart = row.m_intradayEnterStart;
    m_enterEnd = row.m_intradayEnterEnd;
    m_exitTime = row.m_intradayExitTime;
    m_nMarketType = row.m_nMarketType;
    // Kept separately because ResolveMarketType may replace m_nMarketType and needs the row's
    // value to start again.
    m_nStoredMarketType = row.m_nMarketType;
    m_dPositionSize = row.m_dPositionSize;
    m_dLotSize = row.m_dLotSize;
    m_nMaximumLeverage = row.m_nMaximumLeverage;
    m_lFitnessFlags = row.m_lFitnessFlags;
    m_dFitnessMin = row.m_dFitnessMin;
    m_dFitnessMax = row.m_dFitnessMax;
    m_lParentFieldId = row.m_lParentFieldId;
    m_lBaseTradingStyleId = row.m_lBaseTradingStyleId;
    m_lOptimizationFlags = row.m_lOptimizationFlags;
    m_dLimitOptMin = row.m_dLimitOptMin;
    m_dLimitOptMax = row.m_dLimitOptMax;
    m_dStopLossOptMin = row.m_dStopLossOptMin;
    m_dStopLossOptMax = row.m_dStopLossOptMax;
    m_dStopProfitOptMin = row.m_dStopProfitOptMin;
    m_dStopProfitOptMax = row.m_dStopProfitOptMax;
    m_nStopLengthOptMin = row.m_nStopLengthOptMin;
    m_nStopLengthOptMax = row.m_nStopLengthOptMax;
}

void CUDBTradingStyleData::MakePrivateToField(std::int32_t fieldId, bool analysis, const std::string& fieldName,
                                              bool keepBase)
{
    if (fieldId == 0)
        return;
    const bool isAnalysis = (m_lFlags & kAnalysisStyle) != 0;
    // A style that already belongs to this field keeps its id unless it is an analysis style,
    // which becomes a new style based on the old one.
    if (m_lParentFieldId == fieldId && isAnalysis == analysis) {
        if (analysis) {
            m_lBaseTradingStyleId = m_lTradingStyleId;
            m_lTradingStyleId = 0;
        }
    } else {
        // Suppose shared style 12 is given to field 40: the base becomes 12, the id 0 and the
        // parent 40. Clearing the id detaches the object from the shared style. With keepBase the
        // earlier base stays.
        if (m_lTradingStyleId != 0) {
            if (!keepBase)
                m_lBaseTradingStyleId = m_lTradingStyleId;
            m_lTradingStyleId = 0;
        }
        m_lParentFieldId = fieldId;
        m_lFlags &= ~kBookkeepingMask;
    }
    // The analysis bit is settled after the bookkeeping bits are cleared, so it ends up right
    // whatever the mask removed.
    if (analysis) {
        m_lFlags |= kAnalysisStyle;
        m_strName = "Analysis Style for " + fieldName;
    } else {
        m_lFlags &= ~kAnalysisStyle;
        m_strName = "Trading Style for " + fieldName;
    }
}

// Drops optimization flags that could have no effect. A value range stays only if the style uses
// the feature or the optimizer may switch it on: without kLimitOrders and kOptLimitUse,
// kOptLimitValue goes.
std::int32_t CUDBTradingStyleData::GetEffectiveOptimizationFlags(bool withTimes) const
{
    std::int32_t opt = m_lOptimizationFlags;
    const std::int32_t flags = m_lFlags;
    if (!(opt & kOptLimitUse) && !(flags & kLimitOrders))
        opt &= ~kOptLimitValue;
    if (!(opt & kOptStopLossKind) && !(flags & kStopLossMask))
        opt &= ~kOptStopLossValue;
    if (!(opt & kOptStopProfitUse) && !(flags & kProfitStop))
        opt &= ~kOptStopProfitValue;
    if (!(opt & kOptStopLengthKind) && !(flags & kStopLengthMask))
        opt &= ~kOptStopLengthValue;
    // Re-entry is kept while some stop is in use or may be switched on by the optimizer.
    if (!(opt & kOptStopLossKind) && !(flags & 0xF400) && !(opt & (kOptStopProfitUse | kOptStopLengthKind)))
        opt &= ~kOptReentry;
    if (!withTimes)
        return opt & ~(kOptEnterStart | kOptEnterEnd | kOptExitTime);
    // Both entry flags hang on the start time alone; the end time isn't looked at.
    if (!IsTimeSet(m_enterStart))
        opt &= ~(kOptEnterStart | kOptEnterEnd);
    if (!IsTimeSet(m_exitTime))
        opt &= ~kOptExitTime;
    return opt;
}

// ---- prices ----

double CUDBTradingStyleData::spreadDistance() const
{
    // The spread is counted in price increments: 2 at an increment of 0.0001 is a distance of
    // 0.0002. If either is missing the distance is 0, and AdjustForSpread returns the price
    // unchanged.
    const double spread = m_dataTrading.m_dBidAskSpread;
    const double increment = m_dataTrading.m_dMinPriceMovement;
    if (IsMissing(spread) || IsMissing(increment))
        return 0.0;
    return spread * increment;
}

double CUDBTradingStyleData::tickDistance(double price, double offset) const
{
    const bool tickMarket = m_nMarketType == kMarketFutures || m_nMarketType == kMarketForexSpot;
    const double increment = m_dataTrading.m_dMinPriceMovement;
    if (m_lFlags & kOffsetsInPoints) {
        // Without a known increment a point counts as one price unit.
        return tickMarket && isPresent(increment) ? offset * increment : offset;
    }
    // The absolute price keeps the distance from turning negative when the price is below zero.
    double distance = std::fabs(price) * offset * 0.01;
    if (tickMarket && isPresent(increment)) {
        // To a whole number of increments, halfway going up.
        const double inc = 1.0 / increment;
        // With price 100, offset 0.6 percent and increment 0.25, the distance 0.6 lies between 0.5
        // and 0.75 and becomes 0.5. A distance below half an increment becomes 0.
        const double lower = std::floor(distance * inc) / inc;
        const double upper = std::ceil(distance * inc) / inc;
        distance = (upper - distance) <= (distance - lower) ? upper : lower;
    }
    return distance;
}

double CUDBTradingStyleData::AdjustForSpread(double price, bool add, bool subtract) const
{
    // Only spot forex prices carry a spread; missing and negative prices pass through unchanged.
    // If both switches are set, adding wins.
    if (m_nMarketType != kMarketForexSpot || IsMissing(price) || price < 0.0)
        return price;
    if (add)
        return price + spreadDistance();
    if (subtract)
        return price - spreadDistance();
    return price;
}

double CUDBTradingStyleData::GetStopLossPrice(double price, bool isLong) const
{
    // The direction is the reverse of the one in GetStopProfitPrice, so the two stops lie on
    // opposite sides of the price. A short position swaps them.
    if ((m_lFlags & kStopLossMask) && m_dStop != 0.0)
        return OffsetPrice(price, m_dStop, !isLong);
    return price;
}

double CUDBTradingStyleData::GetStopProfitPrice(double price, bool isLong) const
{
    if ((m_lFlags & kProfitStop) && m_dStopProfit != 0.0)
        return OffsetPrice(price, m_dStopProfit, isLong);
    return price;
}

double CUDBTradingStyleData::ApplySlippage(double price, bool buy, double high, double low, bool unrestricted) const
{
    if (m_dSlippage == 0.0)
        return price;
    const double fill = OffsetPrice(price, m_dSlippage, buy);
    if (!(m_lFlags & kRestrictSlippage) || unrestricted || IsMissing(fill))
        return fill;
    // A forex buy is filled with the spread included, so the bar's high and low are raised by the
    // same amount before they bound the fill.
    if (buy && m_nMarketType == kMarketForexSpot) {
        high = AdjustForSpread(high, true, false);
        low = AdjustForSpread(low, true, false);
    }
    // A buy that slips from 10 to 10.5 in a bar with high 10.3 is filled at 10.3. A missing bound
    // is not applied.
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
    // Short positions may carry a negative quantity, but they pay the same commission.
    const double q = std::fabs(quantity);
    if (m_lFlags & kCommissionPerLot) {
        // A started lot is charged in full: 250 units in lots of 100 are 3 lots, costing 30 at 10
        // each.
        const double lots = m_dLotSize != 0.0 ? std::ceil(q / m_dLotSize) : std::ceil(q);
        return lots * m_dCommissionMinimum;
    }
    // 100 units at 50 with 0.1 percent come to 5, so a minimum of 10 applies instead.
    const double c = q * price * m_dCommissionPercent * 0.01;
    return std::max(c, m_dCommissionMinimum);
}

// ---- position sizing ----

bool CUDBTradingStyleData::sizeFixed(double price, double& quantity, double& commission) const
{
    // Handles the modes whose quantity doesn't depend on equity. For the others it returns false
    // and leaves both outputs untouched, which sends the caller to sizeByAmount.
    switch (m_lFlags & kSizingMask) {
    case kSizingFixedUnits:
        // Rounded down to whole lots: 250 units with lot size 100 become 200.
        quantity = m_dPositionSize;
        if (m_dLotSize != 0.0)
            quantity = std::floor(quantity / m_dLotSize) * m_dLotSize;
        break;
    case kSizingFixedLots:
        quantity = m_dLotSize != 0.0 ? std::floor(m_dPositionSize) * m_dLotSize : m_dPositionSize;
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
    // The position size is either an amount of money or a percentage of equity: 50 percent of
    // 20000 gives 10000.
    const double amount =
        (m_lFlags & kSizingMask) == kSizingFixedAmount ? m_dPositionSize : m_dPositionSize * 0.01 * equity;
    double quantity = 0.0;
    commission = m_dCommissionMinimum;
    // A larger commission can only shrink the quantity, so this settles within a few rounds; the
    // bound only guards against pathological settings.
    for (int round = 0; round < 64; ++round) {
        // Take amount 10000, price 50, lot 100, minimum 10 and 1 percent. The first round gives
        // 199.8, cut to 100, with commission 50. The second gives 199, again 100, and the
        // commission no longer rises, so the loop ends with a commission that matches the
        // quantity.
        quantity = f(amount - commission);
        if (m_dLotSize != 0.0)
            quantity = std::floor(quantity / m_dLotSize) * m_dLotSize;
        const double previous = commission;
        commission = GetCommission(quantity, price);
        if (!(commission > previous))
            break;
    }
    return quantity;
}

double CUDBTradingStyleData::ComputePositionSize(double equity, double price, double& commission) const
{
    commission = 0.0;
    // Later code divides by the price, so a zero price must stop here. The commission is already 0
    // on this path.
    if (IsMissing(equity) || IsMissing(price) || price == 0.0)
        return 0.0;
    switch (m_nMarketType) {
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
        // Without lots the percentage commission can be solved directly: amount 10100 at price 100
        // and 1 percent gives 100 units and commission 100. This holds only if that commission
        // reaches the minimum; otherwise the loop works it out.
        if (m_dLotSize == 0.0 && m_dCommissionPercent > 0.0) {
            const double amount =
                (m_lFlags & kSizingMask) == kSizingFixedAmount ? m_dPositionSize : m_dPositionSize * 0.01 * equity;
            const double p = m_dCommissionPercent * 0.01;
            quantity = amount / ((1.0 + p) * price);
            commission = quantity * price * p;
            closed = quantity != 0.0 && commission >= m_dCommissionMinimum;
        }
        if (!closed)
            quantity = sizeByAmount(equity, price, commission, [price](double x) { return x / price; });
    }
    // An investment of 0 stands for unlimited money.
    if (quantity * price + commission > equity + 0.000001 && m_dInvestment != 0.0) {
        // A position that can't be paid for is refused outright, not reduced. The small tolerance
        // in the test keeps rounding from refusing one that uses the equity exactly.
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

double CUDBTradingStyleData::ComputeForexPositionSize(double equity, double price, double& commission) const
{
    // A leverage below 1 counts as 1, so equity always buys at least its own worth.
    const double leverage = std::max<double>(m_nMaximumLeverage, 1.0);
    // This flag decides whether buying power is divided by the price: 1000 at leverage 100 and
    // price 1.25 covers 80000 units with it and 100000 without.
    const bool perPrice = (m_dataTrading.m_lFlags & kDataTradingQuoteCurrencyAccount) != 0;
    auto buyingPower = [&](double x) { return perPrice ? x * leverage / price : x * leverage; };
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission))
        quantity = sizeByAmount(equity, price, commission, buyingPower);
    // Checked against the whole equity less commission, since a fixed size ignores equity and may
    // exceed what leverage allows.
    if (buyingPower(equity - commission) < quantity) {
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

double CUDBTradingStyleData::ComputeFuturesPositionSize(double equity, double price, double& commission) const
{
    // Contracts are paid for by margin, not price; 1000 stands in when no usable margin is known.
    // With equity 25000, 50 percent, lot size 1 and 10 per lot, 12490 / 1000 gives 12 contracts
    // and commission 120.
    double margin = m_dataTrading.m_dMarginInitial;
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
