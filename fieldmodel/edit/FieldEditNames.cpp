// Default field names, unique names and the shortening of long names.

#include "fieldmodel/edit/FieldEdit.h"

#include "database/common/FieldTypes.h"
#include "database/common/MarketType.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "fieldmodel/FieldModelServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/KStringPtrList.h"
#include "foundation/text/StringHelpers.h"

#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr const char* kTagNames = "FE:GN";
constexpr const char* kTagUnique = "FE:INUFC";
// Stands before the function or formula name when the current output is fixed.
constexpr const char* kOptimizedPrefix = "Opt. ";
constexpr const char* kErrorName = "<error>";
constexpr std::uint32_t kOptimalTypeMask = 0xF;
// Gives the profit and drawdown limits in units of the market instead of percent.
constexpr std::uint32_t kOptimalTypeUnits = 0x100;
constexpr std::uint32_t kFilterMask = 0xBF00;
// Compared with the whole filter, so it means the current position and nothing else. kWithPosition
// has the same value but is tested as a single bit beside other filters.
constexpr std::uint32_t kFilterCurrentPosition = 0x1000;
constexpr std::uint32_t kBothSides = 0x100;
constexpr std::uint32_t kShortTrades = 0x200;
constexpr std::uint32_t kAllOfSide = 0x400;
constexpr std::uint32_t kLosingTrades = 0x800;
constexpr std::uint32_t kWithPosition = 0x1000;
// The four side bits together. When all are set there is no restriction, and GetStatisticName adds
// no trade filter to the name.
constexpr std::uint32_t kSideBits = 0xF00;
constexpr std::uint32_t kSubKindMask = 0xF0000;
constexpr std::uint32_t kPercentBit = 0x100000;
// Also the index of "D" in the table of unit letters in GetStatisticName; together with a negative
// offset it is written as "Today" instead.
constexpr short kUnitsToday = 3;

// The statistic of a signal-analysis output (the low byte of its code) and its sub-kinds.
enum StatisticKind : std::uint32_t {
    kStatEquity = 1,
    kStatTrades = 2,
    kStatShares = 3,
    kStatBars = 4,
    kStatGain = 5,
    kStatBuyHold = 6,
    kStatValue = 7,
    kStatProfit = 8,
    kStatMaxGain = 9,
    kStatMaxLoss = 10,
    kStatEntrySignal = 16,
    kStatExitSignal = 32,
    kStatStrongest = 48,
    kStatWeakest = 64,
};
enum StatisticSubKind : std::uint32_t {
    kSubOverBuyHold = 0x10000,
    kSubEquity = 0x20000, // with BuyHold; "Avg" with the others
    kSubMaximum = 0x30000,
    kSubMinimum = 0x40000,
    // The meaning depends on the statistic: for Value the same bits select the first of the
    // replacement words.
    kSubLast = 0xA0000,
    // Unlike the values above, these two limits are compared after the sub-kind has been shifted
    // down by kSubKindShift.
    kSubValueWordsFrom = 0xA, // Value: sub-kinds from 0xA0000 replace the word
    kSubValueWordsTo = 0xF,
};
constexpr std::uint32_t kStatisticKindMask = 0xFF;
constexpr int kSubKindShift = 16;

std::string real(double value)
{
    return foundation::FormatDoubleFull(value);
}

// The short and long names of an optimal signal's type.
std::pair<std::string, std::string> optimalTypeNames(std::uint32_t type)
{
    switch (type & kOptimalTypeMask) {
    case 0:
        return {"v11", "Analog"};
    case 1:
        return {"Th", "Thresholded"};
    case 2:
        return {"Mx", "Maximum Profit"};
    case 4:
        return {"An", "Analog"};
    case 8:
        return {"v30", "Analog"};
    default:
        return {};
    }
}

// Gives the main word of a statistic name. For two statistics the word changes when the filter is
// exactly the current position: Profit becomes "Gain" and EntrySignal becomes "CurPos".
std::string statisticWord(std::uint32_t kind, std::uint32_t filter)
{
    switch (kind) {
    case kStatEquity:
        return "Equity";
    case kStatTrades:
        return "Trades";
    case kStatShares:
        return "Shares";
    case kStatBars:
        return "Bars";
    case kStatGain:
        return "Gain";
    case kStatBuyHold:
        return "BuyHold";
    case kStatValue:
        return "Value";
    case kStatProfit:
        return filter == kFilterCurrentPosition ? "Gain" : "Profit";
    case kStatMaxGain:
        return "MaxGain";
    case kStatMaxLoss:
        return "MaxLoss";
    case kStatEntrySignal:
        return filter == kFilterCurrentPosition ? "CurPos" : "EntrySignal";
    case kStatExitSignal:
        return "ExitSignal";
    case kStatStrongest:
        return "Strongest";
    case kStatWeakest:
        return "Weakest";
    default:
        return "~ERROR~";
    }
}

// A valid date with the value 0.0 is the mark for a date that was not given.
bool dateIsSet(const foundation::DateTime& date)
{
    return !(date.Value() == 0.0 && date.IsValid());
}

bool hasTime(const foundation::DateTime& date, bool secondsDecide)
{
    return date.GetHour() != 0 || (secondsDecide ? date.GetSecond() != 0 : date.GetMinute() != 0);
}

// The abbreviations of name parts, applied in this order.
constexpr std::array<std::pair<std::string_view, std::string_view>, 18> kAbbreviations = {{
    {"Committee", "Comm"},
    {" samples", ""},
    {" sample", ""},
    {"Predict:", "P:"},
    {"Model:", "M:"},
    {"Optimal Signal", "OptSig"},
    {"Analog", "An"},
    {"Thresholded", "Th"},
    {"Maximum Profit", "MP"},
    {"EntrySignal", "ESig"},
    {"ExitSignal", "XSig"},
    {"StrongestSignal", "SSig"},
    {"WeakestSignal", "WSig"},
    {"Winning Longs", "WinLong"},
    {"Losing Longs", "LoseLong"},
    {"Winning Shorts", "WinShort"},
    {"Losing Shorts", "LoseShort"},
    {"CurPos", "Cur"},
}};

// The search goes on behind the inserted text, so a replacement that contains the searched text
// cannot cause an endless loop. The searched text must not be empty.
void replaceAll(std::string& text, std::string_view from, std::string_view to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Removes spaces at both ends, but no tabs or other blanks. Text of spaces alone becomes empty,
// which is tested first because there is no last character to find.
std::string trim(const std::string& text)
{
    const auto begin = text.find_first_not_of(' ');
    if (begin == std::string::npos)
        return {};
    const auto end = text.find_last_not_of(' ');
    return text.substr(begin, end - begin + 1);
}

} // namespace

// Offers names in order of preference, chosen by the kind of the current output. The candidates
// are built first and then cleaned, shortened and made unique in one common pass. The result is
// emptied at the start and stays empty without a database or a current output. With firstOnly at
// most one name is returned.
void CFieldEdit::GetDefaultNames(CKStringPtrList& result, bool firstOnly, bool makeUnique, const CKStringPtrList* avoid)
{
    result.clear();
    fieldmodel::PortfolioScope db(nullptr, kTagNames);
    if (!db)
        return;
    fieldmodel::FunctionScope functions(nullptr, kTagNames);
    CFieldOutputEdit* output = m_currentOutput;
    if (!output)
        return;
    if (output->m_functionDefId != 0) {
        const std::string prefix = output->IsFixed() ? kOptimizedPrefix : "";
        // Names with the formula name go in front of those with the function name, and are left
        // out when both names are the same and would give duplicates.
        if (!firstOnly && output->m_formulaName != output->m_functionName) {
            CKStringPtrList formulaNames;
            AddInputListNames(*db, formulaNames, prefix + output->m_formulaName, false);
            result.splice(result.end(), formulaNames);
        }
        CKStringPtrList names;
        AddInputListNames(*db, names, prefix + output->m_functionName, firstOnly);
        result.splice(result.end(), names);
    } else if (output->IsPrediction() && !output->m_definitionFieldName.empty() &&
               output->m_definitionFieldName != kNotSet) {
        const int n = output->m_samplesInAdvance;
        const std::string& target = output->m_definitionFieldName;
        const std::string unit = std::string(" sample") + (n == 1 ? "" : "s");
        bool done = false;
        // A prediction of 0 samples ahead is named as a model. With firstOnly that name is enough;
        // otherwise the "Predict:" forms follow it.
        if (n == 0) {
            result.AddTailCopy("Model: " + target);
            done = firstOnly;
        }
        if (!done) {
            // For the target Close and 5 samples this gives "Predict: Close in 5 samples" and then
            // the shorter "Predict: Close in 5". For 1 sample the plural s is left out.
            result.AddTailCopy("Predict: " + target + " in " + std::to_string(n) + unit);
            if (!firstOnly)
                result.AddTailCopy("Predict: " + target + " in " + std::to_string(n));
        }
    } else if (output->IsOptimalSignal()) {
        // Going through 16 bits first keeps a negative stored value from filling the upper half of
        // the wider number with sign bits.
        const auto type = static_cast<std::uint32_t>(static_cast<std::uint16_t>(output->m_optimalType));
        std::string style;
        // A custom style takes precedence over a named one. If there is neither, the text stays
        // empty and the names that begin with a style are left out.
        if (HasCustomTradingStyle())
            style = "Custom Trading Style";
        else if (const CUDBTradingStyleData* trading = GetTradingStyle())
            style = trading->m_name;
        const auto [shortName, longName] = optimalTypeNames(type);
        std::string unit = "%";
        if (type & kOptimalTypeUnits)
            unit = GetMarketType(false) == kMarketFutures ? "t" : "p";
        // Each of the three texts extends the one before: type and minimum profit, then maximum
        // drawdown, then lead size. They serve as increasingly exact names.
        const std::string a = shortName + ", " + real(output->m_optimalMinimumProfit) + unit;
        const std::string b = a + ", " + real(output->m_optimalMaximumDrawdown) + unit;
        const std::string c = b + ", " + std::to_string(output->m_optimalLeadSize);
        // With firstOnly a candidate is accepted just while the list is empty, so the order of the
        // following calls decides the default name. A thresholded signal with the style Swing gets
        // "Optimal Signal (Swing, Th)", and without a style "Optimal Signal (Thresholded)".
        auto open = [&] { return !firstOnly || result.empty(); };
        auto add = [&](const std::string& inner) { result.AddTailCopy("Optimal Signal (" + inner + ")"); };
        // For this type the long name is preferred to any style; for the others it comes after the
        // names with a style.
        if (shortName == "v11" && open())
            add(longName);
        if (!style.empty()) {
            if (shortName == "An" && open())
                add(style);
            if (open())
                add(style + ", " + shortName);
            if (!firstOnly) {
                add(style + ", " + a);
                add(style + ", " + b);
                add(style + ", " + c);
            }
        }
        if (shortName != "v11" && open())
            add(longName);
        if (open())
            add(a);
        if (!firstOnly) {
            add(b);
            add(c);
            result.AddTailCopy("Optimal Signal");
        }
    } else if (output->IsCommittee()) {
        const std::size_t k = m_inputs.size();
        const std::string word = std::string(output->IsSignal() ? " Signal" : " Field") + (k == 1 ? "" : "s");
        // The general name, such as "Committee of 3 Signals", is added first, but the names that
        // list the inputs are then spliced in front of it and so rank higher.
        if (!firstOnly)
            result.AddHeadCopy("Committee of " + std::to_string(k) + word);
        CKStringPtrList names;
        AddInputListNames(*db, names, "Committee", firstOnly);
        result.splice(result.begin(), names);
    } else if (output->IsSignalAnalysis() && !output->m_definitionFieldName.empty()) {
        result.AddHeadCopy(GetStatisticName(db.get()));
    }
    for (auto it = result.begin(); it != result.end();) {
        if (it->empty() || *it == "()") {
            it = result.erase(it);
            continue;
        }
        // Shortening precedes the search for a unique name, so that uniqueness is tested on the
        // text that will really be used.
        if (it->size() > static_cast<std::size_t>(kMaxNameLength))
            *it = ShortenName(functions.get(), *it, kMaxNameLength);
        if (makeUnique)
            *it = MakeUniqueName(db.get(), *it, avoid, false);
        ++it;
        // Work ends after the first name that is kept. Empty candidates before it have been
        // removed, so the list starts with a finished name.
        if (firstOnly)
            break;
    }
    if (firstOnly && result.size() > 1)
        result.resize(1);
}

// Returns the most preferred name, or an empty string when the current output offers none.
std::string CFieldEdit::GetDefaultName(bool makeUnique, const CKStringPtrList* avoid)
{
    CKStringPtrList names;
    GetDefaultNames(names, true, makeUnique, avoid);
    return names.empty() ? std::string() : names.front();
}

// Builds names from a base and the labels of all inputs. Because each is added at the head, the
// final order is the reverse of the calls: short labels, long labels if they differ, then empty
// parentheses. An input labelled C and Close gives "Average (C)", "Average (Close)" and "Average
// ()".
void CFieldEdit::AddInputListNames(CUDBDatabase& database, CKStringPtrList& result, const std::string& base,
                                   bool firstOnly)
{
    const bool markOptimized = m_postProcessingOn || (m_currentOutput && m_currentOutput->IsFixed());
    std::string longText;
    std::string shortText;
    for (const auto& input : m_inputs) {
        // A source without a stored field, with an id of 0 or below, is treated as belonging to
        // the same data.
        bool sameData = true;
        if (input->m_sourceFieldId > 0) {
            long data = 0;
            database.GetFieldName(input->m_sourceFieldId, &data, nullptr, true);
            sameData = data == m_dataID;
        }
        // Each input after the first gets a separator even if the text is still empty. If the
        // first label is empty and the second is High, the text is ", High", so the position of
        // every input stays visible.
        if (!longText.empty() || input != m_inputs.front()) {
            longText += ", ";
            shortText += ", ";
        }
        longText += input->GetNameLabel(sameData, false, markOptimized);
        shortText += input->GetNameLabel(sameData, true, markOptimized);
    }
    if (firstOnly) {
        result.clear();
    } else {
        result.AddHeadCopy(base + " ()");
        if (longText != shortText)
            result.AddHeadCopy(base + " (" + longText + ")");
    }
    result.AddHeadCopy(base + " (" + shortText + ")");
}

// Decodes the packed code of a signal analysis into the form "Word (qualifiers)". The qualifiers
// follow a fixed order: signal, period, statistic details, trade filter and trading style. Each
// ends with a comma and a space, and the last such pair is removed at the end. Without a database
// or current output the result is empty.
std::string CFieldEdit::GetStatisticName(CUDBDatabase* database)
{
    if (!database || !m_currentOutput)
        return {};
    const CFieldOutputEdit& output = *m_currentOutput;
    const std::uint32_t code = output.m_definitionProcessingFlags;
    const std::uint32_t kind = code & kStatisticKindMask;
    const std::uint32_t sub = code & kSubKindMask;
    const std::uint32_t filter = code & kFilterMask;
    std::string qualifiers;
    // Buy and hold does not depend on a signal, so no signal is named unless the result is
    // measured over buy and hold.
    if (!(kind == kStatBuyHold && sub != kSubOverBuyHold)) {
        // Built-in signals are stored as negated ids. The primary one is the usual case and adds
        // nothing, while the other two get a short mark in place of a field name.
        if (output.m_definitionFieldId == -kBuiltInPrimarySignal)
            ;
        else if (output.m_definitionFieldId == -kBuiltInSecondarySignal)
            qualifiers += "Sec, ";
        else if (output.m_definitionFieldId == -kBuiltInServiceSignal)
            qualifiers += "Serv, ";
        else
            qualifiers += output.m_definitionFieldName + ", ";
    }
    // A statistic of the current position and a value have no period in their names.
    if (filter != kFilterCurrentPosition && kind != kStatValue) {
        const CUDBTradingUsageDateInfo& dates = m_tradingUsageDates;
        if (dates.m_startOffsetUnits != 0) {
            if (dates.m_startOffsetUnits == kUnitsToday && dates.m_startOffset < 0) {
                qualifiers += "Today, ";
            } else {
                static constexpr std::array<const char*, 9> kUnits = {"", "Min", "Hr", "D", "W", "M", "Q", "Y", "B"};
                // The number is left out for -1, and every negative offset adds "TD". Thus -1 with
                // unit 5 reads "MTD", -2 with unit 7 reads "2YTD", and 3 with unit 4 reads "3W".
                if (dates.m_startOffset != -1)
                    qualifiers += std::to_string(std::abs(dates.m_startOffset));
                // The bounds are tested because the unit comes from stored data and is used as an
                // index.
                if (dates.m_startOffsetUnits > 0 && dates.m_startOffsetUnits < static_cast<short>(kUnits.size()))
                    qualifiers += kUnits[static_cast<std::size_t>(dates.m_startOffsetUnits)];
                if (dates.m_startOffset < 0)
                    qualifiers += "TD";
                qualifiers += ", ";
            }
        } else if (dateIsSet(dates.m_startDate) || dateIsSet(dates.m_endDate)) {
            const foundation::DateTime& start = dates.m_startDate;
            const foundation::DateTime& end = dates.m_endDate;
            const bool startSet = dateIsSet(start);
            const bool endSet = dateIsSet(end);
            // Picks the shortest form that fits both ends of the range. Without times, 2 January
            // to 30 December 2004 counts as a full year and gives "2004"; 1 March to 30 June gives
            // "3/04" for the start. Other days give the full date.
            auto startText = [&]() -> std::string {
                if (!startSet)
                    return {};
                if (hasTime(start, false))
                    return start.Format("%m/%d/%y %H:%M");
                if (start.GetMonth() == 1 && start.GetDay() <= 4 &&
                    (!endSet || (end.GetMonth() == 12 && end.GetDay() >= 28)))
                    return start.Format("%Y");
                if (start.GetDay() > 3 || (endSet && end.GetDay() < 28))
                    return start.Format("%m/%d/%y");
                return std::to_string(start.GetMonth()) + "/" + start.Format("%y");
            };
            // Mirrors the rules for the start, so both ends of one range are written in matching
            // forms: 30 June 2004 after a start on 1 March gives "6/04".
            auto endText = [&]() -> std::string {
                if (!endSet)
                    return {};
                if (hasTime(end, true))
                    return end.Format("%m/%d/%y %H:%M");
                if (end.GetMonth() == 12 && end.GetDay() >= 28 &&
                    (!startSet || (start.GetMonth() == 1 && start.GetDay() <= 4)))
                    return end.Format("%Y");
                if (end.GetDay() < 28 || (startSet && start.GetDay() > 3))
                    return end.Format("%m/%d/%y");
                return std::to_string(end.GetMonth()) + "/" + end.Format("%y");
            };
            const std::string from = startText();
            qualifiers += from;
            if (endSet) {
                const std::string to = endText();
                // Equal texts are written once, so a full year reads "2004" and not "2004 - 2004".
                // Without a start, the dash alone precedes the end, as in "-2004".
                if (to != from)
                    qualifiers += (from.empty() ? "-" : " - ") + to;
            } else {
                // A range without an end stays open, as in "2004-".
                qualifiers += "-";
            }
            qualifiers += ", ";
        }
    }
    std::string word = statisticWord(kind, filter);
    bool tradeFilters = false;
    if (kind == kStatBuyHold) {
        if (sub == kSubOverBuyHold) {
            word = "OverBH";
            // Of the buy and hold statistics, this is the one that depends on trades, so the trade
            // filters below apply to it as well.
            tradeFilters = true;
        } else if (sub == kSubEquity) {
            qualifiers += "Eq, ";
        }
    } else if (kind == kStatValue) {
        static constexpr std::array<const char*, 8> kValueBasis = {"Trade:Value, ",  "Basis:Limit, ", "Basis:Stop, ",
                                                                   "Basis:Equity, ", "Range:High, ",  "Range:Low, ",
                                                                   "Range:Open, ",   "Range:Close, "};
        static constexpr std::array<const char*, 6> kValueWords = {"Trading Signal", "Bars Left", "Stop Length At",
                                                                   "Stop Profit At", "Limit At",  "Stop Loss At"};
        // Indexes 0 to 7 add a basis or range to the qualifiers, while 10 to 15 replace the main
        // word; 8 and 9 change nothing. A sub-kind of 0xC0000 gives index 12 and therefore the
        // third word, "Stop Length At".
        const std::uint32_t index = sub >> kSubKindShift;
        if (index < kValueBasis.size())
            qualifiers += kValueBasis[index];
        else if (index >= kSubValueWordsFrom && index <= kSubValueWordsTo)
            word = kValueWords[index - kSubValueWordsFrom];
    } else {
        if (sub == kSubEquity)
            qualifiers += "Avg, ";
        else if (sub == kSubMaximum)
            qualifiers += "Max, ";
        else if (sub == kSubMinimum)
            qualifiers += "Min, ";
        else if (sub == kSubLast)
            qualifiers += "Last, ";
        tradeFilters = true;
    }
    // No text is added when nothing is filtered, when the current position is the whole filter,
    // since the word already reflects it where needed, or when all four side bits are set.
    if (tradeFilters && filter != 0 && filter != kFilterCurrentPosition && (filter & kSideBits) != kSideBits) {
        // The bits work together: without the losing bit the trades are winners, with it they are
        // losers, and with the all bit as well the whole side is meant. The bit for both sides
        // matters just when the one for short trades is set.
        const bool losing = (code & kLosingTrades) != 0;
        const bool all = (code & kAllOfSide) != 0;
        const bool shorts = (code & kShortTrades) != 0;
        const bool both = (code & kBothSides) != 0;
        // For a count of trades the filter becomes the main word. A filter of 0x800 gives "Losses"
        // with the qualifier "Longs", 0xA00 gives "Losses" with "Shorts", and 0xE00 gives simply
        // "Shorts".
        if (kind == kStatTrades) {
            if (!losing)
                word = "Wins";
            else if (!all)
                word = "Losses";
            else
                word = shorts ? "Shorts" : "Longs";
            if (word == "Wins" || word == "Losses") {
                if (!shorts)
                    qualifiers += "Longs, ";
                else if (!both)
                    qualifiers += "Shorts, ";
            }
        } else if (!shorts) {
            qualifiers += !losing ? "Winning Longs, " : (!all ? "Losing Longs, " : "Longs, ");
        } else if (!both) {
            qualifiers += !losing ? "Winning Shorts, " : (!all ? "Losing Shorts, " : "Shorts, ");
        } else {
            // Short trades and both sides together name no side: 0x300 reads "Wins" and 0xB00
            // reads "Losses".
            qualifiers += !losing ? "Wins, " : "Losses, ";
        }
        if (code & kWithPosition) {
            // A filter of 0x1000 alone was excluded above, so the second form is reached just when
            // another bit outside the side bits is set, as in 0x3000.
            if (code & kSideBits)
                qualifiers += "w/CurPos, ";
            else if (kind != kStatEquity && kind != kStatGain && kind != kStatBuyHold && kind != kStatEntrySignal)
                qualifiers += "CurPos, ";
        }
    }
    // A trading style is named when it is a stored one with a name. The ids -1 and -2 and custom
    // styles add nothing.
    if (const CUDBTradingStyleData* style = output.PeekTradingStyle())
        if (style->m_tradingStyleId != -1 && style->m_tradingStyleId != -2 && !output.HasCustomTradingStyle() &&
            !style->m_name.empty())
            qualifiers += style->m_name + ", ";
    if (code & kPercentBit)
        word = "%" + word;
    // Drops the last comma and space. The size test keeps the subtraction from wrapping when there
    // are no qualifiers, in which case the name ends in "()".
    if (qualifiers.size() > 2)
        qualifiers.resize(qualifiers.size() - 2);
    return word + " (" + qualifiers + ")";
}

// Returns the name itself if it is free, else the first free numbered form. The unnumbered name
// counts as the first, so numbering starts at 2: with "A" and "A #2" taken, the result is "A #3".
// With strip, a number already present is removed before the search begins.
std::string CFieldEdit::MakeUniqueName(CUDBDatabase* database, const std::string& name, const CKStringPtrList* avoid,
                                       bool strip)
{
    const std::string base = strip ? foundation::StripNameNumber(name) : name;
    if (IsNameUnique(database, base, avoid))
        return base;
    for (int number = 2;; ++number) {
        const std::string candidate = base + " #" + std::to_string(number);
        if (IsNameUnique(database, candidate, avoid))
            return candidate;
    }
}

// Checks a name from the cheapest source to the most expensive: the avoid list, the current
// output, stored fields, the other outputs of this edit, and fields about to be created. The avoid
// list comes first and so excludes even the name the output has now.
bool CFieldEdit::IsNameUnique(CUDBDatabase* database, const std::string& name, const CKStringPtrList* avoid)
{
    if (avoid && avoid->FindExact(name) != avoid->end())
        return false;
    if (m_currentOutput && name == m_currentOutput->m_name)
        return true;
    fieldmodel::PortfolioScope db(database, kTagUnique);
    // Without a database a name that is not on the avoid list is accepted, and the other outputs
    // are not consulted.
    if (!db)
        return true;
    // Names need to be unique within one series or one group, so an edit that has neither yet is
    // not checked against stored fields.
    if (m_dataID != 0 || m_groupID != 0) {
        const long id = db->FindFieldId(name, m_dataID, m_dataID != 0 ? 0 : m_groupID);
        // Finding the current output's own stored field is no clash, as it may keep the name.
        if (id != 0 && (!m_currentOutput || id != m_currentOutput->m_fieldId))
            return false;
    }
    for (const auto& output : m_outputs)
        if (output.get() != m_currentOutput && output->m_name == name)
            return false;
    // A field the data manager is about to create would clash once it is stored.
    if (auto* processing = fieldmodel::GetProcessingServices())
        if (processing->IsFieldNamePending(db.get(), name))
            return false;
    return true;
}

std::string CFieldEdit::GetCurrentFunctionName() const
{
    return m_currentOutput ? m_currentOutput->m_functionName : kErrorName;
}

std::string CFieldEdit::GetCurrentFormulaName() const
{
    return m_currentOutput ? m_currentOutput->m_formulaName : kErrorName;
}

std::string CFieldEdit::GetDefinitionFieldName() const
{
    return m_currentOutput ? m_currentOutput->m_definitionFieldName : kErrorName;
}

// ---- shortening ----

std::string CFieldEdit::AbbreviateNamePart(CMDBDatabase* functions, const std::string& text)
{
    const std::size_t firstText = text.find_first_not_of(' ');
    // Leading spaces are set aside and put back unchanged, so the items of a list keep their
    // spacing when ShortenName joins them again.
    const std::string leading = firstText == std::string::npos ? text : text.substr(0, firstText);
    std::string body = firstText == std::string::npos ? std::string() : text.substr(firstText);
    const std::size_t paren = body.find('(');
    // Text before the first parenthesis is taken as a function's selection name. If a function of
    // type 0 is found under it, its formula name takes its place and the arguments stay as they
    // are.
    if (functions && paren != std::string::npos && paren > 0) {
        const std::string name = trim(body.substr(0, paren));
        foundation::Guarded([&] {
            CMDBFunctionDefsSet set(functions);
            set.SetFilterEquals(CMDBFunctionDefsTable::kNameInSelection, foundation::DbValue(name));
            set.Open(kDaoReadOnly | kDaoFirstRowOnly);
            if (!set.IsEOF() && set.m_type == 0)
                body = set.m_nameInFormula + body.substr(paren);
        });
    }
    // The order of the table matters: " samples" is removed before " sample", which would
    // otherwise leave a stray s. "Predict: Close in 5 samples" becomes "P: Close in 5".
    for (const auto& [from, to] : kAbbreviations)
        replaceAll(body, from, to);
    return leading + body;
}

namespace {

// Parenthesis depth and item number of each character of a name.
struct NameShape {
    // One entry for each character. A parenthesis has the depth of the text around it, not of the
    // text inside it, so "f(a(b))" gives 0 0 1 1 2 1 0.
    std::vector<int> depth;
    int greatest = 0;
};

NameShape shapeOf(const std::string& name)
{
    NameShape shape;
    shape.depth.resize(name.size());
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '(') {
            shape.depth[i] = depth;
            ++depth;
        } else if (name[i] == ')') {
            // An unmatched closing parenthesis cannot take the depth below 0.
            depth = std::max(0, depth - 1);
            shape.depth[i] = depth;
        } else {
            shape.depth[i] = depth;
        }
        shape.greatest = std::max(shape.greatest, shape.depth[i]);
    }
    return shape;
}

} // namespace

// Shortens from the innermost parentheses outwards. Each level is first abbreviated and, if the
// name is still too long, elided with two dots, so outer text is kept as long as possible. The
// outermost level is abbreviated but not elided; if that is not enough, the end is cut off. A name
// that already fits is returned unchanged.
std::string CFieldEdit::ShortenName(CMDBDatabase* functions, const std::string& name, int maximumLength)
{
    const auto maximum = static_cast<std::size_t>(maximumLength);
    std::string result = name;
    if (result.size() <= maximum)
        return result;
    // One pass at a depth: the runs of characters at that depth or deeper, from the end.
    auto pass = [&](int level, bool elide) {
        // The depths are computed once for each pass. They stay valid although the text changes,
        // because runs are handled from the end and a replacement does not move the characters
        // before it.
        const NameShape shape = shapeOf(result);
        std::size_t end = result.size();
        while (end > 0) {
            std::size_t last = end;
            while (last > 0 && shape.depth[last - 1] < level)
                --last;
            if (last == 0)
                break;
            std::size_t first = last;
            while (first > 0 && shape.depth[first - 1] >= level)
                --first;
            // At depth 0 the whole name is one run; deeper runs stop at their own parentheses.
            if (level > 0) {
                while (first < last && result[first] == '(')
                    ++first;
                while (last > first && result[last - 1] == ')' && shape.depth[last - 1] < level)
                    --last;
            }
            const std::size_t length = last - first;
            // Two characters are as long as the dots that would replace them, so shorter runs gain
            // nothing. This also leaves runs that are already elided alone.
            if (length > 2) {
                std::string run = result.substr(first, length);
                if (!elide) {
                    std::vector<std::string> items;
                    std::size_t start = 0;
                    // Depth is counted anew from the start of the run, so commas inside nested
                    // calls do not split it: "MA(a, b), c" gives the items "MA(a, b)" and " c".
                    // The loop goes one position past the end to store the last item.
                    const NameShape runShape = shapeOf(run);
                    for (std::size_t i = 0; i <= run.size(); ++i)
                        if (i == run.size() || (run[i] == ',' && runShape.depth[i] == 0)) {
                            items.push_back(run.substr(start, i - start));
                            start = i + 1;
                        }
                    for (auto it = items.rbegin(); it != items.rend(); ++it)
                        if (it->size() > 2) {
                            const std::string shorter = AbbreviateNamePart(functions, *it);
                            if (shorter != *it)
                                *it = shorter;
                        }
                    std::string joined;
                    for (std::size_t i = 0; i < items.size(); ++i)
                        joined += (i ? "," : "") + items[i];
                    run = joined;
                } else {
                    const std::size_t before = first;
                    const std::size_t after = result.size() - last;
                    std::string kept;
                    // This condition also ensures that the unsigned subtraction below cannot wrap.
                    if (before + after + 2 < maximum) {
                        const std::size_t limit = maximum - after - 2;
                        // Searching backwards finds the last usable comma and keeps the longest
                        // beginning. For "f(alpha, beta)" and a maximum of 12, the limit is 9; the
                        // comma stands at 7 in the whole name, and the result is "f(alpha,..)"
                        // with 11 characters.
                        for (std::size_t i = length; i-- > 1;)
                            if (run[i] == ',' && first + i <= limit) {
                                kept = run.substr(0, i + 1);
                                break;
                            }
                    }
                    // Without a usable comma nothing is kept, and the whole run becomes two dots.
                    run = kept + "..";
                }
                result.replace(first, length, run);
            }
            end = first;
            while (end > 0 && shape.depth[end - 1] >= level)
                --end;
        }
    };
    const int greatest = shapeOf(result).greatest;
    // The length is tested before each level, so work stops as soon as the name fits and the outer
    // levels keep their full text.
    for (int level = greatest; level >= 1 && result.size() > maximum; --level) {
        pass(level, false);
        if (result.size() > maximum)
            pass(level, true);
    }
    if (result.size() > maximum)
        pass(0, false);
    if (result.size() > maximum)
        result.resize(maximum);
    return result;
}
