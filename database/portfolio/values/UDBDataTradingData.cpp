/*
 * Compares, checks, describes and converts the trading data of one series or field, with the
 * market type deciding which figures count. FOREX and futures each have their own set of figures,
 * and the methods that depend on the market must agree on these sets. WriteText puts out the lines
 * for the current market, while ReadTextLine accepts any known keyword whatever the market, so
 * lines may come in any order. Reading changes one member per line, so a record that is reused
 * needs Clear first, or figures of the earlier text remain.
 */
#include "database/portfolio/values/UDBDataTradingData.h"

#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

namespace {

std::string number(double value)
{
    return foundation::FormatDoubleFull(value);
}

// Zero and the missing value both count as not filled in; the size or sign of a figure is not
// checked.
bool present(double value)
{
    return value != 0.0 && !foundation::IsMissing(value);
}

} // namespace

void CUDBDataTradingData::Clear()
{
    m_marketType = kMarketUnknown;
    m_flags = 0;
    m_minPriceMovement = foundation::kMissingValue;
    m_minPriceEquivalent = foundation::kMissingValue;
    m_bidAskSpread = foundation::kMissingValue;
    m_marginInitial = foundation::kMissingValue;
    m_marginMaint = foundation::kMissingValue;
    m_halfPips = false;
}

// Also compares figures the market does not use: two futures records that differ just in the
// spread are unequal here but match in MatchesForMarketType.
bool CUDBDataTradingData::IsEqual(const CUDBDataTradingData& other) const
{
    return m_marketType == other.m_marketType && m_flags == other.m_flags &&
           m_minPriceMovement == other.m_minPriceMovement && m_minPriceEquivalent == other.m_minPriceEquivalent &&
           m_bidAskSpread == other.m_bidAskSpread && m_marginInitial == other.m_marginInitial &&
           m_marginMaint == other.m_marginMaint && m_halfPips == other.m_halfPips;
}

bool CUDBDataTradingData::MatchesForMarketType(const CUDBDataTradingData& other) const
{
    // Testing both sides keeps the result the same when the records are swapped. A futures record
    // against one of another market enters here and fails on the market type.
    if (m_marketType == kMarketFutures || other.m_marketType == kMarketFutures)
        return m_marketType == other.m_marketType && m_minPriceMovement == other.m_minPriceMovement &&
               m_minPriceEquivalent == other.m_minPriceEquivalent && m_marginInitial == other.m_marginInitial &&
               m_marginMaint == other.m_marginMaint;
    if (m_marketType == kMarketForexSpot || other.m_marketType == kMarketForexSpot)
        return m_marketType == other.m_marketType && m_flags == other.m_flags &&
               m_minPriceMovement == other.m_minPriceMovement && m_bidAskSpread == other.m_bidAskSpread &&
               m_halfPips == other.m_halfPips;
    // Reached when neither side is futures or FOREX, even if their two market types differ.
    return true;
}

bool CUDBDataTradingData::IsComplete() const
{
    switch (m_marketType) {
    case kMarketFutures:
        return present(m_minPriceMovement) && present(m_minPriceEquivalent) && present(m_marginInitial) &&
               present(m_marginMaint);
    case kMarketForexSpot:
        return present(m_minPriceMovement) && present(m_bidAskSpread);
    default:
        return m_marketType != kMarketUnknown;
    }
}

// The words give this record's figures, not the other's, so swapping the two changes the text.
std::string CUDBDataTradingData::Describe(const CUDBDataTradingData& other) const
{
    if (MatchesForMarketType(other))
        return {};
    if (m_marketType != other.m_marketType)
        return std::string("market type of ") + MarketTypeName(m_marketType);
    // From here on both records have the same market, and it is FOREX or futures, since other
    // markets have matched above.
    std::string text;
    if (m_marketType == kMarketForexSpot) {
        if (m_minPriceMovement != other.m_minPriceMovement || m_halfPips != other.m_halfPips) {
            text = "pip size of " + number(m_minPriceMovement);
            if (m_halfPips)
                text += " (with half pips)";
        }
        // The std::string on the right is needed because two character pointers cannot be added.
        // With both parts different the text reads like "pip size of 0.0001 and spread of 0.0002".
        if (m_bidAskSpread != other.m_bidAskSpread)
            text += (text.empty() ? "" : " and ") + std::string("spread of ") + number(m_bidAskSpread);
    } else if (m_marketType == kMarketFutures) {
        if (m_minPriceMovement != other.m_minPriceMovement || m_minPriceEquivalent != other.m_minPriceEquivalent)
            text = "tick size of " + number(m_minPriceMovement) + "=" + number(m_minPriceEquivalent);
        if (m_marginInitial != other.m_marginInitial || m_marginMaint != other.m_marginMaint)
            text += (text.empty() ? "" : " and ") + std::string("margins of ") + number(m_marginInitial) + "/" +
                    number(m_marginMaint);
    }
    return text;
}

void CUDBDataTradingData::LoadFromSet(const CUDBDataTradingSet& set)
{
    m_marketType = set.m_marketType;
    m_flags = set.m_flags;
    m_minPriceMovement = set.m_minPriceMovement;
    m_minPriceEquivalent = set.m_minPriceEquivalent;
    m_bidAskSpread = set.m_bidAskSpread;
    m_marginInitial = set.m_marginInitial;
    m_marginMaint = set.m_marginMaint;
    // The set supplies no half pips, so the flag is reset here; otherwise a reused record would
    // keep its old one.
    m_halfPips = false;
}

void CUDBDataTradingData::WriteText(std::ostream& out) const
{
    out << kMarketKeyword << m_marketType << "\n";
    if (m_marketType == kMarketForexSpot) {
        out << kFlagsKeyword << m_flags << "\n";
        out << kMinMoveKeyword << number(m_minPriceMovement) << "\n";
        out << kBidAskKeyword << number(m_bidAskSpread) << "\n";
    } else if (m_marketType == kMarketFutures) {
        out << kMinMoveKeyword << number(m_minPriceMovement) << "\n";
        out << kMinEquivKeyword << number(m_minPriceEquivalent) << "\n";
        out << kMarginInitKeyword << number(m_marginInitial) << "\n";
        out << kMarginMaintKeyword << number(m_marginMaint) << "\n";
    }
    // The empty line ends the block. ReadTextLine returns false for it, as it holds no keyword.
    out << "\n";
}

bool CUDBDataTradingData::ReadTextLine(std::string_view line)
{
    // Shortens just the local view; the caller's text stays as it is.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos)
        return false;
    // The keyword keeps its leading space and the closing ": ", because the constants contain
    // both. " DT_MINMOVE: 0.25" splits into " DT_MINMOVE: " and "0.25"; without the leading space
    // the line is refused.
    const std::string_view keyword = line.substr(0, colon + 2);
    const std::string_view value = line.substr(colon + 2);
    if (keyword == kMarketKeyword)
        m_marketType = static_cast<std::int16_t>(foundation::StringToInt(value));
    else if (keyword == kFlagsKeyword)
        m_flags = static_cast<std::int32_t>(foundation::StringToLong(value));
    else if (keyword == kMinMoveKeyword)
        m_minPriceMovement = foundation::StringToDouble(value);
    else if (keyword == kMinEquivKeyword)
        m_minPriceEquivalent = foundation::StringToDouble(value);
    else if (keyword == kBidAskKeyword)
        m_bidAskSpread = foundation::StringToDouble(value);
    else if (keyword == kMarginInitKeyword)
        m_marginInitial = foundation::StringToDouble(value);
    else if (keyword == kMarginMaintKeyword)
        m_marginMaint = foundation::StringToDouble(value);
    else
        return false;
    return true;
}
