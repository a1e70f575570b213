/*
 * Turns a symbol written in a data source's notation into a readable name, a market type, forex
 * currencies, a futures root and starting trading settings. The dataSource argument picks the
 * notation; with 0, the forex and futures parsers judge by the form of the text instead.
 * LookupSymbolName takes the widest path: it splits off an Interactive Brokers exchange and type,
 * searches the symbol tables, then tries the text as a forex pair and last as a futures contract.
 * An empty string means not recognised in the parsers, so callers test for it before going on to
 * the next attempt.
 */
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/symboldb/TDBDatabase.h"
#include "database/common/DataSourceTypes.h"
#include "database/symboldb/TDBForexSet.h"
#include "database/symboldb/TDBFuturesSet.h"
#include "database/symboldb/TDBSymbolSourceGroupDefinitionsSet.h"
#include "database/symboldb/TDBSymbolSourceGroupsSet.h"
#include "database/symboldb/TDBSymbolSourcesSet.h"
#include "database/symboldb/TDBSymbolsSet.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <ctime>
#include <vector>

using foundation::DbValue;

namespace {

// Data sources whose symbols follow rules of their own.

// The two market types that only the Interactive Brokers notation tells; they have no name.
constexpr short kMarketOption = 6;
constexpr short kMarketFuturesOption = 7;

// Text made up of blanks alone comes back empty, so the parsers' length checks also reject it.
std::string trimmed(const std::string& text)
{
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The n characters from position p, fewer or none when the text is shorter.
std::string mid(const std::string& text, size_t p, size_t n = std::string::npos)
{
    // The test is needed because substr throws when the start lies beyond the end of the text.
    return p >= text.size() ? std::string() : text.substr(p, n);
}

bool isLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The month is the letter's place in the list plus one: 'F' is 1, 'H' is 3, 'Z' is 12. Lower case
// and other characters give 0, which GetFuturesContractName rejects as a month.
int monthOfLetter(char c)
{
    static constexpr char kLetters[] = "FGHJKMNQUVXZ";
    for (int i = 0; i < 12; ++i)
        if (kLetters[i] == c)
            return i + 1;
    return 0;
}

// The first digit, blank or "#": where a futures symbol's month and year code begins.
size_t codeStart(const std::string& symbol)
{
    // "ES H5" gives 2, at the blank. A month letter does not start the code by itself, so "ESH5"
    // gives 3 and the H stays with the root.
    for (size_t i = 0; i < symbol.size(); ++i)
        if (isDigit(symbol[i]) || symbol[i] == ' ' || symbol[i] == '#')
            return i;
    return std::string::npos;
}

// Only the low byte tells the kind, so a type of 0x0102 still counts as 2, a mutual fund.
short kindOfSymbolType(short type)
{
    switch (type & 0xFF) {
    case CTDBSymbolsSet::kTypeStock:
        return kMarketStockEtf;
    case CTDBSymbolsSet::kTypeMutualFund:
        return kMarketMutualFund;
    case CTDBSymbolsSet::kTypeIndex:
        return kMarketIndexData;
    default:
        return kMarketUnknown;
    }
}

// Uses local time; tm counts years from 1900 and months from 0, hence the two corrections.
void currentYearAndMonth(int& year, int& month)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
}

} // namespace

// False also covers a currency without a row and a database that does not open; ConvertForexSymbol
// then puts USD first, as USD/currency.
bool CTDBDatabase::IsQuotedAsUsd(const std::string& currency)
{
    OnDemand open(*this);
    if (!open.IsOpen())
        return false;
    return foundation::GuardedOr(false, [&] {
        CTDBForexSet set(this);
        set.SetFilterEquals(CTDBForexSet::kSymbol, DbValue(currency));
        set.Open(kFirstRowReadOnly);
        return !set.IsEOF() && set.m_asUsd != 0;
    });
}

// Returns "EUR/USD", with the bank and suffix in brackets when the notation carries them, or an
// empty string when the text does not fit the rule chosen for the source. Only the plain rule
// checks that the currency codes are letters; the other rules go by position.
std::string CTDBDatabase::ConvertForexSymbol(const std::string& symbolText, long dataSource)
{
    const std::string symbol = trimmed(symbolText);
    const size_t size = symbol.size();
    enum class Rule { Plain, FxEnding, IQFeed, InteractiveBrokers } rule = Rule::Plain;
    switch (dataSource) {
    case 0:
        // Without a source, the "-FX" ending selects the eSignal rule; other text is tried as a
        // plain pair.
        if (size > 3 && symbol.ends_with("-FX"))
            rule = Rule::FxEnding;
        break;
    case kSourceESignal:
        rule = Rule::FxEnding;
        break;
    case kSourceIQFeed:
        rule = Rule::IQFeed;
        break;
    case kSourceInteractiveBrokers:
        rule = Rule::InteractiveBrokers;
        break;
    default:
        break;
    }

    std::string base, counter, bank, suffix;
    switch (rule) {
    case Rule::Plain:
        // Accepts "EURUSD" and "EUR.USD", with any non-letter as separator. Taking the counter
        // currency from the end serves both lengths.
        if ((size == 6 && foundation::IsAllLetters(symbol)) ||
            (size == 7 && foundation::IsAllLetters(symbol.substr(0, 3)) && foundation::IsAllLetters(symbol.substr(4)) &&
             !isLetter(symbol[3]))) {
            base = symbol.substr(0, 3);
            counter = symbol.substr(size - 3);
        }
        break;
    case Rule::FxEnding: {
        // Nine characters is the shortest form, as in "EUR A0-FX"; the check also makes the fixed
        // positions below valid.
        if (size < 9)
            return {};
        size_t suffixStart = 7;
        // A blank in fourth place means that just one currency is written and USD is the other.
        // "JPY A0-FX" becomes "USD/JPY", while a currency flagged in the Forex table goes first,
        // as in "EUR/USD".
        if (symbol[3] != ' ') {
            base = symbol.substr(0, 3);
            counter = symbol.substr(3, 3);
        } else {
            base = "USD";
            counter = symbol.substr(0, 3);
            suffixStart = 4;
            if (IsQuotedAsUsd(counter)) {
                base = counter;
                counter = "USD";
            }
        }
        if (size >= suffixStart) {
            // The suffix is two characters long: "EURUSD A0-FX" has it at 7, "EUR A0-FX" at 4.
            // "A0" is dropped so that such a pair gets no brackets.
            suffix = mid(symbol, suffixStart, 2);
            if (suffix == "A0")
                suffix.clear();
        }
        break;
    }
    case Rule::IQFeed:
        if (size < 7)
            return {};
        // The first character tells the bank and the currencies follow it: "BEURUSD" gives
        // "EUR/USD (Barclays)". An unlisted letter is shown with a question mark, such as "Q?".
        switch (symbol[0]) {
        case 'H':
        case 'h':
            bank = "Hot Spot FX";
            break;
        case 'B':
        case 'b':
            bank = "Barclays";
            break;
        case 'T':
        case 't':
            bank = "Tullet";
            break;
        default:
            bank = std::string(1, symbol[0]) + "?";
            break;
        }
        base = symbol.substr(1, 3);
        counter = symbol.substr(4, 3);
        if (size > 7)
            suffix = symbol.substr(7);
        break;
    case Rule::InteractiveBrokers:
        if (size < 7)
            return {};
        // The character at index 3 is skipped unchecked, and text after the seventh character is
        // ignored.
        base = symbol.substr(0, 3);
        counter = symbol.substr(4, 3);
        break;
    }

    // The plain rule leaves both parts empty when nothing matched, so this is where it reports
    // failure.
    if (base.size() != 3 || counter.size() != 3)
        return {};
    std::string pair = base + "/" + counter;
    if (!bank.empty() || !suffix.empty())
        pair += " (" + bank + (!bank.empty() && !suffix.empty() ? "," : "") + suffix + ")";
    return pair;
}

// The first "USD" decides: it is at 4 in "EUR/USD", which is true, and at 0 in "USD/JPY", which is
// false. An unrecognised symbol gives false.
bool CTDBDatabase::IsUsdCounterPair(const std::string& symbol, long dataSource)
{
    const size_t usd = ConvertForexSymbol(symbol, dataSource).find("USD");
    return usd != std::string::npos && usd >= 3;
}

// Never returns an empty string: if neither the symbol nor fallbackPair yields a currency, the
// word "Base" or "Counter" stands in.
std::string CTDBDatabase::GetForexCurrency(const std::string& symbol, const std::string& fallbackPair, long dataSource,
                                           bool base)
{
    std::string pair = ConvertForexSymbol(symbol, dataSource);
    if (pair.empty())
        pair = fallbackPair;
    std::string result;
    // Converted pairs use "/", but the fallback text may also use "."; the length check guarantees
    // three characters after the separator.
    if (pair.size() > 6 && (pair[3] == '/' || pair[3] == '.'))
        result = base ? pair.substr(0, 3) : pair.substr(4, 3);
    if (result.empty())
        result = base ? "Base" : "Counter";
    return result;
}

// For IQFeed and Interactive Brokers the last two characters are the contract code, so "@ESH5"
// gives "ES". For other sources the root ends where codeStart finds the code. The result is the
// key for the Futures table, so a prefix has to be removed.
std::string CTDBDatabase::GetFuturesRoot(const std::string& symbolText, long dataSource) const
{
    const std::string symbol = trimmed(symbolText);
    if (dataSource == kSourceIQFeed || dataSource == kSourceInteractiveBrokers) {
        if (symbol.size() <= 2)
            return {};
        std::string root = symbol.substr(0, symbol.size() - 2);
        if (!root.empty() && (root[0] == '@' || root[0] == '+'))
            root.erase(0, 1);
        return root;
    }
    const size_t start = codeStart(symbol);
    if (start == std::string::npos || start == 0)
        return {};
    return symbol.substr(0, start);
}

// Builds the Futures table's name for the root plus a month and year, or a continuous or spot
// label. The result is empty if the symbol does not split, the root has no row, the source has no
// code rule or the month is invalid.
std::string CTDBDatabase::GetFuturesContractName(const std::string& symbolText, long dataSource)
{
    const std::string symbol = trimmed(symbolText);
    std::string root, code;
    char prefix = 0;
    const bool twoCharacterCode = dataSource == kSourceIQFeed || dataSource == kSourceInteractiveBrokers;
    if (twoCharacterCode && symbol.size() > 2) {
        root = symbol.substr(0, symbol.size() - 2);
        code = symbol.substr(symbol.size() - 2);
        // The root has at least one character here, since the symbol is longer than two. The
        // prefix is kept aside because it adds a label to the name later.
        if (root[0] == '@' || root[0] == '+') {
            prefix = root[0];
            root.erase(0, 1);
        }
    } else if (const size_t start = codeStart(symbol); start != std::string::npos) {
        root = symbol.substr(0, start);
        code = symbol.substr(start);
    } else {
        code = symbol;
    }
    // codeStart may stop on the blank, leaving " H5"; the comparisons and positions below need
    // "H5".
    code = trimmed(code);
    if (root.empty() || code.empty())
        return {};

    std::string name;
    {
        OnDemand open(*this);
        if (!open.IsOpen())
            return {};
        foundation::Guarded([&] {
            CTDBFuturesSet set(this);
            set.SetFilterEquals(CTDBFuturesSet::kSymbol, DbValue(root));
            set.Open(kFirstRowReadOnly);
            if (!set.IsEOF())
                name = set.m_name;
        });
    }
    // A single-character code yields the bare name. Past this point the code has at least two
    // characters, which the indexing below relies on.
    if (name.empty() || code.size() <= 1)
        return name;

    enum class CodeRule { ESignal, Prophet, MonthLetterAndDigit };
    CodeRule rule;
    switch (dataSource) {
    case 0:
        // With no source given, an all-number code such as "0506" is read as Prophet's and one
        // such as "H5" as eSignal's.
        rule = foundation::IsNumericText(code, '.') ? CodeRule::Prophet : CodeRule::ESignal;
        break;
    case kSourceESignal:
        rule = CodeRule::ESignal;
        break;
    case kSourceProphet:
        rule = CodeRule::Prophet;
        break;
    case kSourceIQFeed:
    case kSourceInteractiveBrokers:
        rule = CodeRule::MonthLetterAndDigit;
        break;
    default:
        return {};
    }

    int month = 0;
    int year = 0;
    bool dated = true;
    switch (rule) {
    case CodeRule::ESignal:
        // The special codes must be tested before the month letter: "X0" would otherwise be read
        // as November of a year ending in 0.
        if (code == "#F") {
            name += ", Continuous";
            dated = false;
        } else if (code == "A0" || code == "X0" || code == "Y0") {
            name += ", Cash/Spot";
            dated = false;
        } else {
            month = monthOfLetter(code[0]);
            const std::string rest = code.substr(1);
            year = foundation::StringToInt(rest);
            if (rest.size() == 1) {
                // A one-digit year is the next year of that decade still to come.
                int currentYear = 0, currentMonth = 0;
                currentYearAndMonth(currentYear, currentMonth);
                year += 2000;
                // In June 2025, "U5" steps from 2005 to 2025, but "H5" goes on to 2035 because
                // March 2025 is past. An unknown letter gives month 0; the loop still ends and the
                // month check below rejects it.
                while (!(year > currentYear || (year == currentYear && month >= currentMonth)))
                    year += 10;
            }
        }
        break;
    case CodeRule::Prophet:
        // The two continuous codes are also four digits long, so they are tested before the year
        // and month are split: "0506" is year 5, month 6.
        if (code == "1600") {
            name += ", Cont/NonAdj";
            dated = false;
        } else if (code == "1700") {
            name += ", Cont/Adj";
            dated = false;
        } else if (code.size() == 4) {
            year = foundation::StringToInt(code.substr(0, 2));
            month = foundation::StringToInt(code.substr(2, 2));
        } else {
            return {};
        }
        break;
    case CodeRule::MonthLetterAndDigit:
        month = monthOfLetter(code[0]);
        year = foundation::StringToInt(code.substr(1, 1));
        // The label goes in ahead of the month and year appended below.
        if (prefix == '@')
            name += ", Night/Elec.";
        else if (prefix == '+')
            name += ", Combined";
        break;
    }
    if (dated) {
        // A month outside the calendar (a YYMM code such as "0513") names no contract either.
        if (month < 1 || month > 12)
            return {};
        // Two-digit years 0 to 50 fall in 2000 to 2050 and 51 to 99 in 1951 to 1999. A year
        // already widened to four digits is left alone.
        if (year < 100)
            year += year < 51 ? 2000 : 1900;
        name += ", " + foundation::App().GetMonthName(month, true) + " " + foundation::FormatInteger(year);
    }
    return name;
}

// marketType works both ways: on entry it narrows the search, unless it is kMarketUnknown, and on
// a match it receives the kind found. An Interactive Brokers type in the symbol replaces the
// caller's value even if no name is found.
std::string CTDBDatabase::LookupSymbolName(const std::string& symbolText, short& marketType, long symbolSourceGroupId,
                                           long dataSource)
{
    std::string symbol = trimmed(symbolText);
    std::string exchange;
    std::string name;

    // Interactive Brokers writes symbol-exchange-type.
    if (dataSource == kSourceInteractiveBrokers) {
        // "XYZ-EXCH-FUT" gives the symbol "XYZ", the exchange "EXCH" and the futures market. An
        // unlisted type leaves marketType as it was, and a leading hyphen leaves the symbol whole.
        const size_t p = symbol.find('-');
        if (p != std::string::npos && p > 0) {
            exchange = symbol.substr(p + 1);
            symbol = symbol.substr(0, p);
            const size_t q = exchange.find('-');
            if (q != std::string::npos) {
                const std::string type = exchange.substr(q + 1);
                if (type == "STK")
                    marketType = kMarketStockEtf;
                else if (type == "OPT")
                    marketType = kMarketOption;
                else if (type == "FUT")
                    marketType = kMarketFutures;
                else if (type == "FOP")
                    marketType = kMarketFuturesOption;
                else if (type == "CASH")
                    marketType = kMarketForexSpot;
                else if (type == "IND")
                    marketType = kMarketIndexData;
                exchange = exchange.substr(0, q);
            }
        }
    }

    // kindOfSymbolType yields neither forex nor futures, so a table search for those could not
    // match; they go straight to the parsers below.
    if (marketType != kMarketForexSpot && marketType != kMarketFutures) {
        OnDemand open(*this);
        if (open.IsOpen()) {
            foundation::Guarded([&] {
                const bool groupGiven = symbolSourceGroupId != 0;
                const long group = groupGiven ? symbolSourceGroupId : kDefaultSymbolSourceGroup;

                std::vector<long> sources;
                CTDBSymbolSourceGroupDefinitionsSet members(this);
                members.SetFilterEquals(CTDBSymbolSourceGroupDefinitionsSet::kSymbolSourceGroupId, DbValue(group));
                members.Open(kScan);
                for (; !members.IsEOF(); members.MoveNext()) {
                    const long id = members.m_symbolSourceId;
                    // With no data source given, every member of the group counts and its source
                    // row need not be read.
                    if (dataSource == 0) {
                        sources.push_back(id);
                        continue;
                    }
                    CTDBSymbolSourcesSet source(this);
                    source.SetFilterEquals(CTDBSymbolSourcesSet::kSymbolSourceId, DbValue(id));
                    source.Open(kFirstRowReadOnly);
                    // A symbol source tied to data source 0 is valid for every data source.
                    if (!source.IsEOF() && (source.m_dataSource == 0 || source.m_dataSource == dataSource))
                        sources.push_back(id);
                }
                members.Close();

                CTDBSymbolsSet rows(this);
                rows.SetFilterEquals(CTDBSymbolsSet::kSymbol, DbValue(symbol));
                rows.Open(kScan);
                for (; !rows.IsEOF(); rows.MoveNext()) {
                    const short kind = kindOfSymbolType(rows.m_type);
                    const bool listed =
                        std::find(sources.begin(), sources.end(), rows.m_symbolSourceId) != sources.end();
                    if (listed && (kind == marketType || marketType == kMarketUnknown)) {
                        name = rows.m_name;
                        marketType = kind;
                        break;
                    }
                    // A caller that names a group gets no name from outside it.
                    if (!groupGiven) {
                        // Any other source's name serves until a listed one turns up.
                        name = rows.m_name;
                        marketType = kind;
                    }
                }
            });
        }
    }

    // Both parsers run only while no name is found and the market type allows them. Forex goes
    // first; its success fills the name and so keeps the futures parser out.
    if (name.empty() && (marketType == kMarketUnknown || marketType == kMarketForexSpot)) {
        name = ConvertForexSymbol(symbol, dataSource);
        if (!name.empty())
            marketType = kMarketForexSpot;
    }
    if (name.empty() && (marketType == kMarketUnknown || marketType == kMarketFutures)) {
        name = GetFuturesContractName(symbol, dataSource);
        if (!name.empty())
            marketType = kMarketFutures;
    }
    if (!exchange.empty())
        name += " (" + foundation::CapitalizeWords(exchange) + ")";
    return name;
}

// Returns true only when a futures row supplied the values. False does not mean untouched
// settings: the market type is always written, and forex and futures fields are reset.
bool CTDBDatabase::LookupTradingSettings(short marketType, const std::string& symbol, long dataSource,
                                         CUDBDataTradingData& settings)
{
    settings.m_marketType = marketType;
    switch (marketType) {
    case kMarketUnknown:
        settings.m_marketType = kMarketStockEtf;
        return false;
    case kMarketForexSpot:
        settings.m_minPriceMovement = 0.0;
        settings.m_bidAskSpread = 5.0;
        // The bit is set for pairs with USD as counter currency but not cleared for others, so its
        // earlier state persists.
        if (IsUsdCounterPair(symbol, dataSource))
            settings.m_flags |= 1;
        return false;
    case kMarketFutures: {
        // Zeroed before the search so that an unknown root does not keep the figures of an earlier
        // symbol.
        settings.m_minPriceMovement = 0.0;
        settings.m_minPriceEquivalent = 0.0;
        settings.m_marginInitial = 0.0;
        settings.m_marginMaint = 0.0;
        return foundation::GuardedOr(false, [&] {
            CTDBFuturesSet set(this);
            set.SetFilterEquals(CTDBFuturesSet::kSymbol, DbValue(GetFuturesRoot(symbol, dataSource)));
            set.Open(kFirstRowReadOnly);
            if (set.IsEOF())
                return false;
            settings.m_minPriceMovement = set.m_tickMinimum;
            settings.m_minPriceEquivalent = set.m_tickEquivalent;
            settings.m_marginInitial = set.m_initialMargin;
            settings.m_marginMaint = set.m_maintenanceMargin;
            return true;
        });
    }
    default:
        return false;
    }
}

// Sorted by the order column, with the name deciding between equal values. There is no guard here,
// so a database exception reaches the caller.
std::vector<CTDBDatabase::SymbolSourceGroup> CTDBDatabase::ReadSymbolSourceGroups()
{
    std::vector<SymbolSourceGroup> groups;
    CTDBSymbolSourceGroupsSet set(this);
    set.m_sort = std::string(CTDBSymbolSourceGroupsSet::kOrder) + ", " + CTDBSymbolSourceGroupsSet::kName;
    set.Open(kScan);
    for (; !set.IsEOF(); set.MoveNext())
        groups.push_back({set.m_symbolSourceGroupId, set.m_name});
    return groups;
}
