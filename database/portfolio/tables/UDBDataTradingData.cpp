#include "database/portfolio/tables/UDBDataTradingData.h"

#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"

namespace {

std::string number(double value)
{
    return foundation::FormatDouble(value, 15, true);
}

bool present(double value)
{
    return value != 0.0 && !foundation::IsMissing(value);
}

} // namespace

void CUDBDataTradingData::Clear()
{
    m_nMarketType = kMarketUnknown;
    m_lFlags = 0;
    m_dMinPriceMovement = foundation::kMissingValue;
    m_dMinPriceEquivalent = foundation::kMissingValue;
    m_dBidAskSpread = foundation::kMissingValue;
    m_dMarginInitial = foundation::kMissingValue;
    m_dMarginMaint = foundation::kMissingValue;
    m_bHalfPips = false;
}

bool CUDBDataTradingData::IsEqual(const CUDBDataTradingData& other) const
{
    return m_nMarketType == other.m_nMarketType && m_lFlags == other.m_lFlags &&
           m_dMinPriceMovement == other.m_dMinPriceMovement && m_dMinPriceEquivalent == other.m_dMinPriceEquivalent &&
           m_dBidAskSpread == other.m_dBidAskSpread && m_dMarginInitial == other.m_dMarginInitial &&
           m_dMarginMaint == other.m_dMarginMaint && m_bHalfPips == other.m_bHalfPips;
}

bool CUDBDataTradingData::MatchesForMarketType(const CUDBDataTradingData& other) const
{
    if (m_nMarketType == kMarketFutures || other.m_nMarketType == kMarketFutures)
        return m_nMarketType == other.m_nMarketType && m_dMinPriceMovement == other.m_dMinPriceMovement &&
               m_dMinPriceEquivalent == other.m_dMinPriceEquivalent && m_dMarginInitial == other.m_dMarginInitial &&
               m_dMarginMaint == other.m_dMarginMaint;
    if (m_nMarketType == kMarketForexSpot || other.m_nMarketType == kMarketForexSpot)
        return m_nMarketType == other.m_nMarketType && m_lFlags == other.m_lFlags &&
               m_dMinPriceMovement == other.m_dMinPriceMovement && m_dBidAskSpread == other.m_dBidAskSpread &&
               m_bHalfPips == other.m_bHalfPips;
    return true;
}

bool CUDBDataTradingData::IsComplete() const
{
    switch (m_nMarketType) {
    case kMarketFutures:
        return present(m_dMinPriceMovement) && present(m_dMinPriceEquivalent) && present(m_dMarginInitial) &&
               present(m_dMarginMaint);
    case kMarketForexSpot:
        return present(m_dMinPriceMovement) && present(m_dBidAskSpread);
    default:
        return m_nMarketType != kMarketUnknown;
    }
}

std::string CUDBDataTradingData::Describe(const CUDBDataTradingData& other) const
{
    if (MatchesForMarketType(other))
        return {};
    if (m_nMarketType != other.m_nMarketType)
        return std::string("market type of ") + MarketTypeName(m_nMarketType);
    std::string text;
    if (m_nMarketType == kMarketForexSpot) {
        if (m_dMinPriceMovement != other.m_dMinPriceMovement || m_bHalfPips != other.m_bHalfPips) {
            text = "pip size of " + number(m_dMinPriceMovement);
            if (m_bHalfPips)
                text += " (with half pips)";
        }
        if (m_dBidAskSpread != other.m_dBidAskSpread)
            text += (text.empty() ? "" : " and ") + std::string("spread of ") + number(m_dBidAskSpread);
    } else if (m_nMarketType == kMarketFutures) {
        if (m_dMinPriceMovement != other.m_dMinPriceMovement || m_dMinPriceEquivalent != other.m_dMinPriceEquivalent)
            text = "tick size of " + number(m_dMinPriceMovement) + "=" + number(m_dMinPriceEquivalent);
        if (m_dMarginInitial != other.m_dMarginInitial || m_dMarginMaint != other.m_dMarginMaint)
            text += (text.empty() ? "" : " and ") + std::string("margins of ") + number(m_dMarginInitial) + "/" +
                    number(m_dMarginMaint);
    }
    return text;
}

void CUDBDataTradingData::LoadFromSet(const CUDBDataTradingSet& set)
{
    m_nMarketType = set.m_nMarketType;
    m_lFlags = set.m_lFlags;
    m_dMinPriceMovement = set.m_dMinPriceMovement;
    m_dMinPriceEquivalent = set.m_dMinPriceEquivalent;
    m_dBidAskSpread = set.m_dBidAskSpread;
    m_dMarginInitial = set.m_dMarginInitial;
    m_dMarginMaint = set.m_dMarginMaint;
    m_bHalfPips = false;
}

void CUDBDataTradingData::WriteText(std::ostream& out) const
{
    out << kMarketKeyword << m_nMarketType << "\n";
    if (m_nMarketType == kMarketForexSpot) {
        out << kFlagsKeyword << m_lFlags << "\n";
        out << kMinMoveKeyword << number(m_dMinPriceMovement) << "\n";
        out << kBidAskKeyword << number(m_dBidAskSpread) << "\n";
    } else if (m_nMarketType == kMarketFutures) {
        out << kMinMoveKeyword << number(m_dMinPriceMovement) << "\n";
        out << kMinEquivKeyword << number(m_dMinPriceEquivalent) << "\n";
        out << kMarginInitKeyword << number(m_dMarginInitial) << "\n";
        out << kMarginMaintKeyword << number(m_dMarginMaint) << "\n";
    }
    out << "\n";
}

bool CUDBDataTradingData::ReadTextLine(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    const auto colon = line.find(": ");
    if (colon == std::string_view::npos)
        return false;
    const std::string_view keyword = line.substr(0, colon + 2);
    const std::string_view value = line.substr(colon + 2);
    if (keyword == kMarketKeyword)
        m_nMarketType = static_cast<std::int16_t>(foundation::StringToInt(value));
    else if (keyword == kFlagsKeyword)
        m_lFlags = static_cast<std::int32_t>(foundation::StringToLong(value));
    else if (keyword == kMinMoveKeyword)
        m_dMinPriceMovement = foundation::StringToDouble(value);
    else if (keyword == kMinEquivKeyword)
        m_dMinPriceEquivalent = foundation::StringToDouble(value);
    else if (keyword == kBidAskKeyword)
        m_dBidAskSpread = foundation::StringToDouble(value);
    else if (keyword == kMarginInitKeyword)
        m_dMarginInitial = foundation::StringToDouble(value);
    else if (keyword == kMarginMaintKeyword)
        m_dMarginMaint = foundation::StringToDouble(value);
    else
        return false;
    return true;
}
