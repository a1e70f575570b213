/*
 * Holds one set of trading rules in memory and turns it into numbers: stop and slippage prices,
 * commissions and position sizes. Values come from Reset and the SetDefaults methods, from a table
 * row through FromRecordSet, or from a text block through ReadText, whose layout WriteText
 * produces. The calculations read the flag word, which selects the sizing rule and switches
 * offsets on or off, and m_dataTrading, which supplies spread, price increment and margin. They
 * branch on m_nMarketType, whereas WriteText uses m_nStoredMarketType, so ResolveMarketType can
 * change the first without altering the text. ComputePositionSize hands over to a stock, forex or
 * futures method, each trying sizeFixed before sizeByAmount.
 */
#include "database/portfolio/tables/UDBTradingStyleData.h"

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

// Indexed by field kind, so the names must stay in the numeric order of the kinds. A new kind
// needs a name here too: the absent element would be a null pointer, from which AddTradingField's
// std::string parameter cannot be built.
constexpr const char* kDefaultFieldNames[kTradingFieldKindCount] = {"Open", "Close", "Close", "Close",
                                                                    "High", "Low",   "Open"};

// Compares two offsets by their first twelve decimals and cuts off the rest: 0.5 and
// 0.5000000000001 both become 500000000000 and count as equal.
bool sameOffset(double a, double b)
{
    return std::trunc(a * 1e12) == std::trunc(b * 1e12);
}

// The status takes part, so two times holding the same number but a different status are not the
// same.
bool sameTime(const DateTime& a, const DateTime& b)
{
    return a.GetStatus() == b.GetStatus() && a.Value() == b.Value();
}

// Order counts, but m_nFieldId is not looked at: lists with the same names and offsets are equal
// even if their ids differ. The size check has to come first, because the loop indexes b by the
// length of a.
bool sameLists(const CUDBTradingFieldsList& a, const CUDBTradingFieldsList& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].m_strFieldName != b[i].m_strFieldName || a[i].m_nOffset != b[i].m_nOffset)
            return false;
    return true;
}

// Zero stands for "not known" just as the missing value does. tickDistance takes the reciprocal of
// the increment, so a zero let through would end in a division by zero.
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

// Puts back the base values that the SetDefaults methods then modify. The style's id and name are
// not touched, so a reused object keeps its identity. Usage dates survive when clearUsageDates is
// false; the market data and the field and fitness lists are emptied in either case.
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
    // The missing value marks a bound as not set, and WriteText leaves such bounds out. A 0 here
    // would be a real bound.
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

// The limit offset outlives the call; it has to be saved first because Reset writes 0.5 over it.
// The lists are empty after Reset, so the loop leaves exactly one entry per kind, with an offset
// of 1 for kTradingValue and 0 for the others.
void CUDBTradingStyleData::SetDefaults()
{
    const double limit = m_dLimit;
    Reset(true);
    m_dLimit = limit;
    m_dFitnessMin = {25.0, 1.0, 2.0, kMissingValue};
    m_dFitnessMax = {100.0, 10.0, 25.0, kMissingValue};
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
}

// Unlike SetDefaults, this lets Reset replace the limit as well and leaves the fitness bounds
// missing. Optimization flags are cleared, and one fitness entry is added to the list that Reset
// has just emptied.
void CUDBTradingStyleData::SetDefaultsWithFitness()
{
    Reset(true);
    m_bInherited = false;
    m_lOptimizationFlags = 0;
    m_lFitnessFlags = 240;
    for (short kind = 0; kind < kTradingFieldKindCount; ++kind)
        AddTradingField(kind, 0, kDefaultFieldNames[kind], kind == kTradingValue ? 1 : 0);
    AddFitnessEntry(0, 0.0, 3);
}

// Sets both market types, so the choice is used in calculations and is also what gets saved. Types
// without a case keep the plain defaults. For futures the minimum commission of 10 stays and,
// through kCommissionPerLot, becomes the charge for each lot.
void CUDBTradingStyleData::SetDefaultsForMarketType(short marketType)
{
    SetDefaults();
    m_nMarketType = marketType;
    m_nStoredMarketType = marketType;
    switch (marketType) {
    case kMarketMutualFund:
        m_lFlags &= ~kTradeShort;
        // AddTradingField appends, so without this clear the default entry would stay in front of
        // the new one.
        m_tradingFields[kTradingValue].clear();
        AddTradingField(kTradingValue, 0, "Close", 1);
        break;
    case kMarketForexSpot:
        // Sizes computed from an amount of money are rounded down to whole lots: 250000 units
        // become 200000.
        m_dLotSize = 100000.0;
        m_dCommissionMinimum = 0.0;
        m_dPositionSize = 50.0;
        break;
    case kMarketFutures:
        m_dLotSize = 1.0;
        m_dPositionSize = 50.0;
        m_lFlags |= kCommissionPerLot;
        break;
    default:
        break;
    }
}

// Fills only empty lists, so repeated calls add no duplicates. The value entry gets offset 0 here,
// not the 1 that the SetDefaults methods give it.
void CUDBTradingStyleData::AddDefaultEntries()
{
    if (m_tradingFields[kTradingValue].empty())
        AddTradingField(kTradingValue, 0, "Close", 0);
    if (m_fitnessList.empty())
        AddFitnessEntry(0, 0.0, 3);
}

// An entry needs a field id or a name; one with neither, or with a kind outside the range, is
// dropped without notice. The range check also keeps the index into m_tradingFields valid.
void CUDBTradingStyleData::AddTradingField(short kind, std::int32_t fieldId, const std::string& name, short offset)
{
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

// Copies the whole style, id, name and usage dates included, and then puts back this object's
// market data and base conversion id unless withDataTrading is set. Both must be saved beforehand,
// because the assignment overwrites them.
void CUDBTradingStyleData::Assign(const CUDBTradingStyleData& other, bool withDataTrading)
{
    if (this == &other)
        return;
    const CUDBDataTradingData dataTrading = m_dataTrading;
    const std::int32_t baseConversion = m_lBaseConversionDataId;
    *this = other;
    if (!withDataTrading) {
        m_dataTrading = dataTrading;
        m_lBaseConversionDataId = baseConversion;
    }
}

// Tells whether two styles trade alike, not whether they are the same record: id, name, parent
// field, benchmark and fitness are not compared, and IsSameFitness covers the last of these.
// Offsets that are switched off are ignored, so stops of 5 and 8 still match while no
// kStopLossMask bit is set.
bool CUDBTradingStyleData::IsSameAs(const CUDBTradingStyleData& other) const
{
    // Bookkeeping bits are removed on both sides before comparing. Once the remaining flags are
    // known to be equal, testing this style's flags further down is enough for both.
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
    if ((flags & kLimitOrders) && !sameOffset(m_dLimit, other.m_dLimit))
        return false;
    if ((flags & kStopLossMask) && !sameOffset(m_dStop, other.m_dStop))
        return false;
    if ((flags & kProfitStop) && !sameOffset(m_dStopProfit, other.m_dStopProfit))
        return false;
    if ((flags & kStopLengthMask) && m_nStopLength != other.m_nStopLength)
        return false;
    // Already found equal in both styles, so this one set of bits decides which ranges count.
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

// The entry list takes part only in mode 240. In another mode, two styles with different lists
// still have the same fitness as long as flags and bounds agree.
bool CUDBTradingStyleData::IsSameFitness(const CUDBTradingStyleData& other) const
{
    if (m_lFitnessFlags != other.m_lFitnessFlags || m_dFitnessMin != other.m_dFitnessMin ||
        m_dFitnessMax != other.m_dFitnessMax)
        return false;
    if (GetFitnessMode() != 240)
        return true;
    return m_fitnessList == other.m_fitnessList;
}

// Tries the stored type against the market data first, then the type the data itself carries. If
// neither makes the data complete, the stock type is set and the result is false.
// m_nStoredMarketType is never changed here, so a fallback does not replace the saved choice.
bool CUDBTradingStyleData::ResolveMarketType()
{
    m_nMarketType = m_nStoredMarketType;
    // The trial type goes into a copy, so asking IsComplete about it leaves m_dataTrading as it
    // was.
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

// Takes over the columns of the row and nothing else: field and fitness lists, market data and
// usage dates stay as they were, so an object used before still holds its earlier ones.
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
    // One column feeds both types; ResolveMarketType may later move m_nMarketType away from it.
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

// Ties the style to a field, as analysis or trading style, and renames it. If it already belongs
// to that field in that role, a trading style keeps its id, while an analysis style gives its id
// up and records it as its base. In other cases the id is given up too: style 7 made private to
// field 12 ends with id 0, base 7 and parent 12, or with its earlier base if keepBase is set. A
// field id of 0 changes nothing.
void CUDBTradingStyleData::MakePrivateToField(std::int32_t fieldId, bool analysis, const std::string& fieldName,
                                              bool keepBase)
{
    if (fieldId == 0)
        return;
    const bool isAnalysis = (m_lFlags & kAnalysisStyle) != 0;
    if (m_lParentFieldId == fieldId && isAnalysis == analysis) {
        if (analysis) {
            m_lBaseTradingStyleId = m_lTradingStyleId;
            m_lTradingStyleId = 0;
        }
    } else {
        if (m_lTradingStyleId != 0) {
            if (!keepBase)
                m_lBaseTradingStyleId = m_lTradingStyleId;
            m_lTradingStyleId = 0;
        }
        m_lParentFieldId = fieldId;
        // Must come before the analysis bit is set below, so that clearing the mask cannot take
        // that bit away again.
        m_lFlags &= ~kBookkeepingMask;
    }
    if (analysis) {
        m_lFlags |= kAnalysisStyle;
        m_strName = "Analysis Style for " + fieldName;
    } else {
        m_lFlags &= ~kAnalysisStyle;
        m_strName = "Trading Style for " + fieldName;
    }
}

// Drops the bits that would have no effect: a value's range matters only if the setting is
// switched on or if its use or kind is itself optimized. The member keeps its full flags;
// WriteText uses the reduced set to choose which ranges to write.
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
    // The steps above clear only value bits, so the use and kind bits tested here are still those
    // of the member.
    if (!(opt & kOptStopLossKind) && !(flags & 0xF400) && !(opt & (kOptStopProfitUse | kOptStopLengthKind)))
        opt &= ~kOptReentry;
    if (!withTimes)
        return opt & ~(kOptEnterStart | kOptEnterEnd | kOptExitTime);
    // Without a start time there is no enter window, so the end bit goes together with the start
    // bit, whatever m_enterEnd holds.
    if (!IsTimeSet(m_enterStart))
        opt &= ~(kOptEnterStart | kOptEnterEnd);
    if (!IsTimeSet(m_exitTime))
        opt &= ~kOptExitTime;
    return opt;
}

// ---- prices ----

double CUDBTradingStyleData::spreadDistance() const
{
    // The spread is held in price increments, not in price units: 2 increments of 0.0001 give
    // 0.0002. If either number is missing the distance is 0, which leaves prices unadjusted.
    const double spread = m_dataTrading.m_dBidAskSpread;
    const double increment = m_dataTrading.m_dMinPriceMovement;
    if (IsMissing(spread) || IsMissing(increment))
        return 0.0;
    return spread * increment;
}

// Turns an offset into a price distance. The offset is in points when kOffsetsInPoints is set and
// in percent of the price otherwise. For futures with an increment of 0.25, 3 points give 0.75,
// while 0.3 percent of 100 gives 0.3 and is rounded to 0.25. Using the absolute price keeps a
// negative price from reversing the distance.
double CUDBTradingStyleData::tickDistance(double price, double offset) const
{
    const bool tickMarket = m_nMarketType == kMarketFutures || m_nMarketType == kMarketForexSpot;
    const double increment = m_dataTrading.m_dMinPriceMovement;
    if (m_lFlags & kOffsetsInPoints) {
        // Without a known increment a point counts as one price unit.
        return tickMarket && isPresent(increment) ? offset * increment : offset;
    }
    double distance = std::fabs(price) * offset * 0.01;
    if (tickMarket && isPresent(increment)) {
        // To a whole number of increments, halfway going up.
        const double inc = 1.0 / increment;
        // The two neighbouring multiples are compared by their gap to the distance. With an
        // increment of 0.25, 0.375 lies exactly between 0.25 and 0.5 and becomes 0.5, while 0.1
        // becomes 0, so a small percentage can lose its effect altogether.
        const double lower = std::floor(distance * inc) / inc;
        const double upper = std::ceil(distance * inc) / inc;
        distance = (upper - distance) <= (distance - lower) ? upper : lower;
    }
    return distance;
}

// Outside forex, and for a missing or negative price, the price passes through unchanged. If both
// add and subtract are set, add wins.
double CUDBTradingStyleData::AdjustForSpread(double price, bool add, bool subtract) const
{
    if (m_nMarketType != kMarketForexSpot || IsMissing(price) || price < 0.0)
        return price;
    if (add)
        return price + spreadDistance();
    if (subtract)
        return price - spreadDistance();
    return price;
}

// The direction handed to OffsetPrice is the reverse of the one in GetStopProfitPrice. With the
// stop switched off or set to 0 the price itself comes back, not a missing value, so a caller has
// to look at the settings to know whether a stop exists.
double CUDBTradingStyleData::GetStopLossPrice(double price, bool isLong) const
{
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

// Moves the price by the slippage and, with kRestrictSlippage set, holds the result between low
// and high: a fill of 101.5 with a high of 101 returns 101. The unrestricted argument lifts that
// limit for one call, and a missing high or low leaves its side open.
double CUDBTradingStyleData::ApplySlippage(double price, bool buy, double high, double low, bool unrestricted) const
{
    if (m_dSlippage == 0.0)
        return price;
    const double fill = OffsetPrice(price, m_dSlippage, buy);
    if (!(m_lFlags & kRestrictSlippage) || unrestricted || IsMissing(fill))
        return fill;
    // For a forex buy the limits are high and low plus the spread; sells are held to the range as
    // given.
    if (buy && m_nMarketType == kMarketForexSpot) {
        high = AdjustForSpread(high, true, false);
        low = AdjustForSpread(low, true, false);
    }
    if (!IsMissing(high) && fill > high)
        return high;
    if (!IsMissing(low) && fill < low)
        return low;
    return fill;
}

// m_dCommissionMinimum has two meanings. With kCommissionPerLot it is the charge per lot, and a
// started lot counts in full: 150 units in lots of 100 at 10 cost 20. Otherwise it is the floor
// under a percentage: 100 units at 50 with 0.1 percent give 5, which is raised to a minimum of 10.
// The sign of the quantity plays no part.
double CUDBTradingStyleData::GetCommission(double quantity, double price) const
{
    if (IsMissing(quantity) || IsMissing(price))
        return kMissingValue;
    const double q = std::fabs(quantity);
    if (m_lFlags & kCommissionPerLot) {
        const double lots = m_dLotSize != 0.0 ? std::ceil(q / m_dLotSize) : std::ceil(q);
        return lots * m_dCommissionMinimum;
    }
    const double c = q * price * m_dCommissionPercent * 0.01;
    return std::max(c, m_dCommissionMinimum);
}

// ---- position sizing ----

bool CUDBTradingStyleData::sizeFixed(double price, double& quantity, double& commission) const
{
    // Covers the two rules whose quantity does not depend on equity. For the others it returns
    // false and leaves both outputs untouched, and the caller goes on to sizeByAmount. Fixed units
    // are cut to whole lots: 250 with lots of 100 become 200.
    switch (m_lFlags & kSizingMask) {
    case kSizingFixedUnits:
        quantity = m_dPositionSize;
        if (m_dLotSize != 0.0)
            quantity = std::floor(quantity / m_dLotSize) * m_dLotSize;
        break;
    case kSizingFixedLots:
        // Here m_dPositionSize counts lots, and only whole ones: 2.7 with lots of 100000 gives
        // 200000. Without a lot size it is taken as the quantity itself, unrounded.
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
    const double amount =
        (m_lFlags & kSizingMask) == kSizingFixedAmount ? m_dPositionSize : m_dPositionSize * 0.01 * equity;
    double quantity = 0.0;
    commission = m_dCommissionMinimum;
    // A larger commission can only shrink the quantity, so this settles within a few rounds; the
    // bound only guards against pathological settings.
    for (int round = 0; round < 64; ++round) {
        quantity = f(amount - commission);
        if (m_dLotSize != 0.0)
            quantity = std::floor(quantity / m_dLotSize) * m_dLotSize;
        const double previous = commission;
        commission = GetCommission(quantity, price);
        // A commission no higher than the one just set aside means that the amount covers it.
        // Written as a negation, the test also ends the loop for a NaN.
        if (!(commission > previous))
            break;
    }
    return quantity;
}

// The commission is zeroed first because the early return leaves it as the result. A zero price
// has to stop here, since the sizing methods may divide by it. Market types other than forex and
// futures are sized as stock.
double CUDBTradingStyleData::ComputePositionSize(double equity, double price, double& commission) const
{
    commission = 0.0;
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

// Without lots and with a percentage commission, quantity and commission can be solved in one
// step: 10000 at a price of 100 and 1 percent gives 99.0099 shares and a commission of 99.01. This
// holds only if the percentage reaches the minimum commission; if not, sizeByAmount starts afresh
// and overwrites both values.
double CUDBTradingStyleData::ComputeStockPositionSize(double equity, double price, double& commission) const
{
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission)) {
        bool closed = false;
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
        // The small tolerance in the test absorbs rounding, as a solved quantity may use up the
        // whole equity. A position that costs too much is refused outright, not reduced, and its
        // commission goes back to 0 with it.
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

// Buying power is money times leverage, divided by the price only if
// kDataTradingQuoteCurrencyAccount is set: 1000 at leverage 100 and price 1.25 buys 80000 units
// with the flag and 100000 without. A quantity beyond the buying power is refused, and an
// investment of 0 brings no exemption here, unlike in the stock method.
double CUDBTradingStyleData::ComputeForexPositionSize(double equity, double price, double& commission) const
{
    // A leverage of 0 would leave no buying power, so 1 is the least that counts.
    const double leverage = std::max<double>(m_nMaximumLeverage, 1.0);
    const bool perPrice = (m_dataTrading.m_lFlags & kDataTradingQuoteCurrencyAccount) != 0;
    auto buyingPower = [&](double x) { return perPrice ? x * leverage / price : x * leverage; };
    double quantity = 0.0;
    if (!sizeFixed(price, quantity, commission))
        quantity = sizeByAmount(equity, price, commission, buyingPower);
    if (buyingPower(equity - commission) < quantity) {
        commission = 0.0;
        return 0.0;
    }
    return quantity;
}

// Contracts are sized by margin; the price matters only for a percentage commission. Take 50
// percent of 10000, margin 1000, lots of 1 and a commission of 10 per lot: 4990 buys 4 contracts,
// which cost 40, and the remaining 4960 still buys 4, so the result is 4 with a commission of 40.
double CUDBTradingStyleData::ComputeFuturesPositionSize(double equity, double price, double& commission) const
{
    double margin = m_dataTrading.m_dMarginInitial;
    // A missing, zero or negative margin cannot serve as divisor, so 1000 takes its place.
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

using foundation::FormatDouble;
using foundation::StringToDouble;
using foundation::StringToInt;

// ReadText compares a line up to and including its first ": " with these strings, so the leading
// space and the trailing colon and space belong to the key. Unknown keys are skipped silently:
// after changing a key here, texts written earlier would lose that setting without an error.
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
// Contains no ": ", so ReadText matches it against the whole line.
constexpr const char* kEndOfStyle = " END OF STYLE";
constexpr const char* kUsageStyle = " TU_STYLE: ";
// Names that WriteUsageStyleText gives to nameless styles with the ids -1 and -2.
constexpr const char* kChildDefault = "<CHILD DEFAULT>";
constexpr const char* kChildCurrent = "<CHILD CURRENT>";
// In the Microsoft runtime's format syntax the # drops leading zeros, so 09:05:00 is written as
// 9:5:00.
constexpr const char* kTimeFormat = "%#H:%#M:%S";

// Marks a lot size that the text did not give: the older layout has none.
constexpr double kNoLotSize = -1.0;

std::string number(double value)
{
    return FormatDouble(value, 15, true);
}

// A private style's name carries its field: "Name (12)".
std::string qualifiedName(const std::string& name, std::int32_t parentFieldId)
{
    return parentFieldId != 0 ? name + " (" + std::to_string(parentFieldId) + ")" : name;
}

// A zero is left out of the text, so a reader ends up with its own starting value. ReadText
// therefore has to start both commissions at 0.
void writeIfSet(std::ostream& out, const char* key, double value)
{
    if (value != 0.0)
        out << key << number(value) << "\n";
}

// std::getline takes away the '\n' but leaves the '\r' of a Windows line end. With it, an empty
// line would not look empty and the end marker would not match.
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

// Writes the layout that ReadText takes apart, one key per line, closed by the end marker and an
// empty line. The market type is the stored one, not the resolved one, and neither market data nor
// usage dates are included. The database may be null; it serves only to look up the base style's
// name.
void CUDBTradingStyleData::WriteText(std::ostream& out, CUDBDatabase* database) const
{
    out << kStyle << qualifiedName(m_strName, m_lParentFieldId) << "\n";
    out << kMarketTypeKey << m_nStoredMarketType << "\n";
    out << kInvestment << number(m_dInvestment) << "\n";
    out << kPositionSize << number(m_dPositionSize) << "\n";
    out << kLotSize << number(m_dLotSize) << "\n";
    writeIfSet(out, kCommissionMinimum, m_dCommissionMinimum);
    writeIfSet(out, kCommissionPercent, m_dCommissionPercent);
    // A reader keeps its own value for an offset the text leaves out, so a zero offset is written too:
    // only the commissions are cleared before reading.
    out << kLimit << number(m_dLimit) << "\n";
    out << kStop << number(m_dStop) << "\n";
    out << kStopProfit << number(m_dStopProfit) << "\n";
    out << kStopLength << m_nStopLength << "\n";
    writeIfSet(out, kSlippage, m_dSlippage);
    if (m_nStoredMarketType == kMarketForexSpot)
        out << kMaxLeverage << m_nMaximumLeverage << "\n";
    out << kFlags << (m_lFlags & ~kBookkeepingMask) << "\n";
    // The enter window exists only with a start time.
    if (IsTimeSet(m_enterStart)) {
        out << kEnterStart << m_enterStart.Format(kTimeFormat) << "\n";
        out << kEnterEnd << m_enterEnd.Format(kTimeFormat) << "\n";
    }
    if (IsTimeSet(m_exitTime))
        out << kExitTime << m_exitTime.Format(kTimeFormat) << "\n";
    // A style that is its own base gets no base line, and neither does one whose base cannot be
    // loaded.
    if (database && m_lBaseTradingStyleId != 0 && m_lBaseTradingStyleId != m_lTradingStyleId) {
        CUDBTradingStyleData base;
        base.m_lTradingStyleId = m_lBaseTradingStyleId;
        if (database->LoadTradingStyle(base, 0, 0, true))
            base.WriteBaseStyleText(out);
    }
    // The flags are written in full but the ranges follow the effective flags, so a range can be
    // absent although its bit is set. A reader then keeps the range it already had.
    out << kOptFlags << m_lOptimizationFlags << "\n";
    const std::int32_t effective = GetEffectiveOptimizationFlags(true);
    if (effective & kOptLimitValue)
        out << kLimitOptMin << number(m_dLimitOptMin) << "\n" << kLimitOptMax << number(m_dLimitOptMax) << "\n";
    if (effective & kOptStopLossValue)
        out << kStopOptMin << number(m_dStopLossOptMin) << "\n" << kStopOptMax << number(m_dStopLossOptMax) << "\n";
    if (effective & kOptStopProfitValue)
        out << kStopProfitOptMin << number(m_dStopProfitOptMin) << "\n"
            << kStopProfitOptMax << number(m_dStopProfitOptMax) << "\n";
    if (effective & kOptStopLengthValue)
        out << kStopLengthOptMin << m_nStopLengthOptMin << "\n" << kStopLengthOptMax << m_nStopLengthOptMax << "\n";
    out << kFitnessFlags << m_lFitnessFlags << "\n";
    // The index stands in front of each bound because missing bounds are skipped: after
    // SetDefaults, pair 3 writes no line at all, and only the index tells a reader which pair a
    // line belongs to.
    for (int i = 0; i < kFitnessPairs; ++i) {
        if (!IsMissing(m_dFitnessMin[i]))
            out << kFitnessMinimum << i << "," << number(m_dFitnessMin[i]) << "\n";
        if (!IsMissing(m_dFitnessMax[i]))
            out << kFitnessMaximum << i << "," << number(m_dFitnessMax[i]) << "\n";
    }
    for (int kind = 0; kind < kTradingFieldKindCount; ++kind)
        for (const CUDBTradingFieldData& entry : m_tradingFields[kind]) {
            // The kind is written here and the remaining lines by the entry, matching ReadText,
            // which reads the kind and then lets the entry continue on the stream.
            out << kFieldType << kind << "\n";
            entry.WriteText(out);
        }
    for (const CUDBTradingFitnessData& entry : m_fitnessList)
        entry.WriteText(out);
    out << kEndOfStyle << "\n\n";
}

void CUDBTradingStyleData::WriteBaseStyleText(std::ostream& out) const
{
    if (!m_strName.empty())
        out << kBaseStyle << qualifiedName(m_strName, m_lParentFieldId) << "\n";
}

// A nameless style is written only if its id is -1 or -2; any other produces no output, not even
// the closing empty line.
void CUDBTradingStyleData::WriteUsageStyleText(std::ostream& out, bool withDates) const
{
    std::string name;
    if (!m_strName.empty())
        name = qualifiedName(m_strName, m_lParentFieldId);
    else if (m_lTradingStyleId == -1)
        name = kChildDefault;
    else if (m_lTradingStyleId == -2)
        name = kChildCurrent;
    else
        return;
    out << kUsageStyle << name << "\n";
    if (withDates)
        m_usageDates.WriteText(out);
    out << "\n";
}

// Reads one style up to the end marker, an empty line or the end of the stream. Most settings
// absent from the text keep the value this object already had, and entries are appended to the
// lists, so the object should hold the wanted defaults and empty lists before the call. False
// means that an entry was unusable; the rest is still taken over. The converted flag reports the
// older layout.
bool CUDBTradingStyleData::ReadText(std::istream& in, bool& converted)
{
    converted = false;
    m_dCommissionMinimum = 0.0;
    m_dCommissionPercent = 0.0;
    m_lFitnessFlags = 240;
    // The marker lets the code after the loop see whether the text had a lot size line at all; a 0
    // would not do, as it is a valid lot size.
    m_dLotSize = kNoLotSize;
    bool ok = true;

    auto shortValue = [](const std::string& text) { return static_cast<short>(StringToInt(text)); };
    std::string line;
    while (std::getline(in, line)) {
        removeLineEnds(line);
        if (line.empty())
            break;
        // The split is at the first ": ", which stays with the key, so a name may contain one
        // itself: "STYLE: A: B" gives the value "A: B".
        const std::size_t colon = line.find(": ");
        const std::string key = colon == std::string::npos ? line : line.substr(0, colon + 2);
        const std::string value = colon == std::string::npos ? std::string() : line.substr(colon + 2);
        if (key == kEndOfStyle)
            break;
        if (key == kStyle) {
            m_strName = value;
            m_strNameAsRead = value;
        } else if (key == kMarketTypeKey) {
            m_nStoredMarketType = shortValue(value);
            m_nMarketType = m_nStoredMarketType;
        } else if (key == kInvestment) {
            m_dInvestment = StringToDouble(value);
        } else if (key == kCommissionMinimum) {
            m_dCommissionMinimum = StringToDouble(value);
        } else if (key == kCommissionPercent) {
            m_dCommissionPercent = StringToDouble(value);
        } else if (key == kLimit) {
            m_dLimit = StringToDouble(value);
        } else if (key == kStop) {
            m_dStop = StringToDouble(value);
        } else if (key == kStopProfit) {
            m_dStopProfit = StringToDouble(value);
        } else if (key == kSlippage) {
            m_dSlippage = StringToDouble(value);
        } else if (key == kPositionSize) {
            m_dPositionSize = StringToDouble(value);
        } else if (key == kLotSize) {
            m_dLotSize = StringToDouble(value);
        } else if (key == kStopLength) {
            m_nStopLength = shortValue(value);
        } else if (key == kMaxLeverage) {
            m_nMaximumLeverage = shortValue(value);
        } else if (key == kFlags) {
            m_lFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kFitnessFlags) {
            m_lFitnessFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kOptFlags) {
            m_lOptimizationFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
        } else if (key == kLimitOptMin) {
            m_dLimitOptMin = StringToDouble(value);
        } else if (key == kLimitOptMax) {
            m_dLimitOptMax = StringToDouble(value);
        } else if (key == kStopOptMin) {
            m_dStopLossOptMin = StringToDouble(value);
        } else if (key == kStopOptMax) {
            m_dStopLossOptMax = StringToDouble(value);
        } else if (key == kStopProfitOptMin) {
            m_dStopProfitOptMin = StringToDouble(value);
        } else if (key == kStopProfitOptMax) {
            m_dStopProfitOptMax = StringToDouble(value);
        } else if (key == kStopLengthOptMin) {
            m_nStopLengthOptMin = shortValue(value);
        } else if (key == kStopLengthOptMax) {
            m_nStopLengthOptMax = shortValue(value);
        } else if (key == kFitnessMinimum || key == kFitnessMaximum) {
            // The value holds index and bound, as in "1,10". An index outside the arrays is passed
            // over without turning the result to false.
            const int index = StringToInt(foundation::GetToken(value, ',', 0));
            if (index >= 0 && index < kFitnessPairs)
                (key == kFitnessMinimum ? m_dFitnessMin : m_dFitnessMax)[index] =
                    StringToDouble(foundation::GetToken(value, ',', 1));
        } else if (key == kEnterStart) {
            m_enterStart = parseTime(value);
        } else if (key == kEnterEnd) {
            m_enterEnd = parseTime(value);
        } else if (key == kExitTime) {
            m_exitTime = parseTime(value);
        } else if (key == kBaseStyle) {
            m_strBaseStyleNameAsRead = value;
        } else if (key == kFieldType) {
            const int kind = StringToInt(value);
            if (kind < 0 || kind >= kTradingFieldKindCount) {
                // The entry's lines are read as lines of the style; its closing empty line ends it.
                ok = false;
                continue;
            }
            // The entry consumes its own lines from the same stream, so the loop goes on with the
            // line after them.
            CUDBTradingFieldData entry;
            if (entry.ReadText(in))
                m_tradingFields[kind].push_back(std::move(entry));
            else
                ok = false;
        } else if (key == kFitnessType) {
            CUDBTradingFitnessData entry;
            entry.m_nType = shortValue(value);
            if (entry.ReadText(in))
                m_fitnessList.push_back(entry);
            else
                ok = false;
        }
    }

    if (m_dLotSize == kNoLotSize) {
        // The older layout counted positions without lots and kept money sizes in the investment.
        converted = true;
        // Rounding is expressed through the lot size: 0 leaves quantities unrounded and 1 gives
        // whole units. The flag is removed once it has been translated. This has to wait until the
        // loop is over, because the flags line may come anywhere in the text.
        if (m_lFlags & kOldUnroundedQuantities) {
            m_lFlags &= ~kOldUnroundedQuantities;
            m_dLotSize = 0.0;
        } else {
            m_dLotSize = 1.0;
        }
        // For a fixed amount or fixed units the size is moved: an investment of 5000 becomes the
        // position size, and the investment becomes 0, which the stock sizing takes as unlimited
        // money. Sizing rules without a case keep the position size they have.
        switch (m_lFlags & kSizingMask) {
        case kSizingPercentOfAccount:
            m_dPositionSize = 100.0;
            break;
        case kSizingFixedAmount:
        case kSizingFixedUnits:
            m_dPositionSize = m_dInvestment;
            m_dInvestment = 0.0;
            break;
        default:
            break;
        }
    }
    return ok;
}
