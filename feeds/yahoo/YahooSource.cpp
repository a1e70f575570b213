/*
 * Downloads price history as CSV, checks it strictly and rescales prices across splits before
 * handing the bars to the base class. RequestHistory drives the work on the calling thread: it
 * builds the address, fetches the text, parses it into YahooEntry rows, adjusts those and adds
 * them to the request's record. The rows stay in file order, newest first, and both the parser's
 * early end and the adjustment walk depend on that. No bar reaches the record until the reply has
 * been accepted, so a failed parse can be retried.
 */
#include "feeds/yahoo/YahooSource.h"
#include "foundation/AppServices.h"
#include "foundation/text/NumberText.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <strings.h>

using foundation::DateTime;
using namespace feeds;

namespace {

constexpr std::size_t kMaxLineLength = 1023;
constexpr double kMinAdjustedClose = 0.1;
constexpr int kTwoDigitYearPivot = 39;

const std::array<const char*, 3> kHeaderLines = {"Date,Open,High,Low,Close,Volume,Adj. Close*\n",
                                                 "Date,Open,High,Low,Close,Volume,Adj Close\n",
                                                 "Date,Open,High,Low,Close,Volume,"};
const std::array<const char*, 12> kMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Accepts digits with at most one dot, so a sign, an exponent, a space or an empty field fails.
bool isNumericField(const std::string& text)
{
    if (text.empty())
        return false;
    int dots = 0;
    for (char c : text) {
        if (c == '.')
            ++dots;
        else if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return dots <= 1;
}

long count(const std::string& text, char c)
{
    long n = 0;
    for (char x : text)
        n += x == c ? 1 : 0;
    return n;
}

// Judges only the shape: seven fields and a first one of 8 to 10 characters, so that 3-Jan-06 (8)
// and 2006-01-03 (10) both pass.
bool isCsvDataLine(const std::string& line)
{
    if (count(line, ',') != 6)
        return false;
    const std::string first = line.substr(0, line.find(','));
    if (first.size() < 8 || first.size() > 10)
        return false;
    const long dashes = count(first, '-');
    return dashes == 2 || (dashes == 0 && count(first, '/') == 2);
}

// The date field of a data line; false for a malformed field, valid = false for a date that
// does not exist.
bool parseDate(const std::string& field, DateTime& date, bool& valid)
{
    std::string day, month, year;
    const char separator =
        field.find('-') != std::string::npos ? '-' : (field.find('/') != std::string::npos ? '/' : 0);
    if (separator == 0)
        return false;
    const std::size_t a = field.find(separator);
    const std::size_t b = field.find(separator, a + 1);
    if (b == std::string::npos)
        return false;
    const std::string first = field.substr(0, a);
    const std::string second = field.substr(a + 1, b - a - 1);
    const std::string third = field.substr(b + 1);
    if (separator == '-') {
        day = first;
        month = second;
        year = third;
        // A four-character first part marks year-first order: 2006-01-03 arrives as day 2006 and
        // year 03, and the swap puts them right. 3-Jan-06 stays as it is.
        if (day.size() == 4)
            std::swap(day, year);
    } else {
        month = first;
        day = second;
        year = third;
    }
    if (day.empty() || month.empty() || !isNumericField(day) || !isNumericField(year))
        return false;
    int m = 0;
    if (isNumericField(month)) {
        m = std::atoi(month.c_str());
    } else {
        // Month names match by exact case; an unknown one leaves m at 0, which the range test
        // rejects.
        for (std::size_t i = 0; i < kMonthNames.size(); ++i)
            if (month == kMonthNames[i])
                m = static_cast<int>(i) + 1;
    }
    if (m < 1 || m > 12)
        return false;
    int y = std::atoi(year.c_str());
    // One or two digits take their century from the pivot: 39 becomes 2039 and 40 becomes 1940.
    // Longer years are used as written.
    if (year.size() <= 2)
        y = y > kTwoDigitYearPivot ? 1900 + y : 2000 + y;
    date = DateTime();
    valid = date.SetDate(y, m, std::atoi(day.c_str())) == DateTime::Status::Valid;
    return true;
}

} // namespace

CYahooSource::CYahooSource(std::string baseUrl, platform::HttpLimits limits)
    : m_baseUrl(std::move(baseUrl)), m_http(limits)
{
}

short CYahooSource::CheckInternet() const
{
    // Judges by the configured address alone: an empty one, or one the HTTP client does not allow,
    // gives kYahooNoInternet.
    return !m_baseUrl.empty() && platform::HttpClient::IsAllowedUrl(m_baseUrl) ? kOk : kYahooNoInternet;
}

short CYahooSource::Initialise(const std::string& user, const std::string& password, int version, int month, int day,
                               int year, const CDataSourceCallbacks& callbacks)
{
    const short code = CheckInternet();
    if (code != kOk)
        return code;
    return CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
}

std::string CYahooSource::BuildHistoryUrl(const std::string& symbol, int periodicity, DateTime start,
                                          DateTime end) const
{
    char letter = 'd';
    if (periodicity == kWeekly) {
        letter = 'w';
        const int startDay = WeekdayIndex(start); // back to Monday
        // The index counts from Sunday as 0, so Wednesday (3) goes back (3 + 6) % 7 = 2 days and
        // Sunday goes back 6. For the end, Wednesday goes on 7 - 3 = 4 days and Sunday stays.
        start = start - static_cast<double>((startDay + 6) % 7);
        const int endDay = WeekdayIndex(end); // on to Sunday
        end = end + static_cast<double>((7 - endDay) % 7);
    } else if (periodicity == kMonthly) {
        letter = 'm';
        // Widens to whole months: 15 Feb to 10 Mar 2006 asks for 1 Feb to 31 Mar.
        start = DateTime(start.GetYear(), start.GetMonth(), 1);
        end = DateTime(end.GetYear(), end.GetMonth(), DateTime::DaysInMonth(end.GetYear(), end.GetMonth()));
    }
    char query[160];
    // The query counts months from 0, so 3 Jan 2006 is sent as a=0, b=3, c=2006. The symbol, whose
    // length has no bound here, stays out of the fixed buffer.
    std::snprintf(query, sizeof query, "&a=%d&b=%d&c=%d&d=%d&e=%d&f=%d&g=%c&ignore=.csv", start.GetMonth() - 1,
                  start.GetDay(), start.GetYear(), end.GetMonth() - 1, end.GetDay(), end.GetYear(), letter);
    return m_baseUrl + "table.csv?s=" + platform::HttpClient::EncodeQueryValue(symbol) + query;
}

short CYahooSource::OpenHistoryUrl(const std::string& url, std::string& body) const
{
    if (CheckInternet() != kOk)
        return kYahooNoInternet;
    platform::HttpResponse response;
    if (!m_http.Get(url, response))
        return kYahooOpenFailed;
    // The caller's body is written only on a 2xx status; other outcomes leave it alone.
    if (response.status >= 200 && response.status <= 299) {
        body = std::move(response.body);
        return kOk;
    }
    if (response.status == 404) {
        // A known symbol tells an unknown symbol from a server that is down.
        platform::HttpResponse probe;
        const std::string probeUrl = BuildHistoryUrl("IBM", kDaily, DateTime(2006, 1, 1), DateTime(2006, 12, 31));
        if (m_http.Get(probeUrl, probe) && probe.status >= 200 && probe.status <= 299)
            return kYahooUnknownSymbol;
    }
    return kYahooServerError;
}

// Appends to entries as it goes, so after kYahooBadReply they may hold part of the file and the
// caller has to drop them. Empty text is a bad reply, while a header without data lines is a
// success with no entries.
short CYahooSource::ReadHistoryCsv(const std::string& text, long dataId, const std::string& symbol,
                                   std::vector<YahooEntry>& entries)
{
    std::size_t position = 0;
    bool header = true;
    bool firstData = true;
    while (position < text.size()) {
        const std::size_t newline = text.find('\n', position);
        // The line keeps its newline, because the last field is found by it; a final data line
        // without one is a bad reply.
        const std::size_t stop = newline == std::string::npos ? text.size() : newline + 1;
        const std::string line = text.substr(position, stop - position);
        position = stop;
        if (line.size() > kMaxLineLength)
            return kYahooBadReply;
        if (header) {
            bool known = false;
            for (const char* h : kHeaderLines)
                known = known || strcasecmp(line.c_str(), h) == 0;
            if (!known)
                return kYahooBadReply;
            header = false;
            continue;
        }
        if (firstData && !isCsvDataLine(line))
            return kYahooBadReply;
        firstData = false;
        const std::size_t comma = line.find(',');
        if (comma == std::string::npos)
            return kYahooBadReply;
        DateTime date;
        bool valid = false;
        if (!parseDate(line.substr(0, comma), date, valid))
            return kYahooBadReply;
        // A well-formed date that does not exist, such as 31-Feb-06, costs only its own line.
        if (!valid)
            continue;
        std::array<double, 6> values{};
        std::size_t from = comma + 1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const char end = i + 1 < values.size() ? ',' : '\n';
            const std::size_t to = line.find(end, from);
            if (to == std::string::npos)
                return kYahooBadReply;
            std::string field = line.substr(from, to - from);
            if (end == '\n' && !field.empty() && field.back() == '\r')
                field.pop_back();
            if (!isNumericField(field))
                return kYahooBadReply;
            // The digits were checked above: what does not read is beyond a double, a price no
            // market has, which the bar checks below drop.
            values[i] = foundation::ParseNumber(field).value_or(std::numeric_limits<double>::infinity());
            from = to + 1;
        }
        // Rows run newest first, so stopping here drops this row and the older ones and keeps what
        // was read, as a success with a message. It also keeps adjustedClose above 0.1 in the
        // entries, which matters because AdjustPrices divides by it.
        if (values[5] <= kMinAdjustedClose) {
            Message(kYahooTruncated, dataId, symbol,
                    "Data for " + foundation::App().FormatDate(date, 0) +
                        " and past is trucated due lack of precision while adjusting for splits.");
            return kOk;
        }
        YahooEntry entry;
        entry.bar.date = date;
        entry.bar.open = values[0];
        entry.bar.high = values[1];
        entry.bar.low = values[2];
        entry.bar.close = values[3];
        entry.bar.volume = values[4];
        entry.bar.valid = true;
        entry.adjustedClose = values[5];
        entries.push_back(entry);
    }
    return header ? kYahooBadReply : kOk;
}

double CYahooSource::SnapRatio(double x)
{
    static constexpr std::array<double, 9> kSteps = {0, 0.025, 0.033, 0.05, 0.1, 0.2, 0.333, 0.5, 1};
    const double magnitude = std::fabs(x);
    // The fraction goes to the nearest step, switching at the midpoint between neighbours: 1.98
    // has 0.98, past 0.75, and gives 2; 0.34 lies between 0.2665 and 0.4165 and gives 0.333.
    const double whole = std::floor(magnitude);
    const double fraction = magnitude - whole;
    double best = kSteps[0];
    for (std::size_t i = 1; i < kSteps.size(); ++i) {
        const double middle = (kSteps[i - 1] + kSteps[i]) / 2;
        if (fraction >= middle)
            best = kSteps[i];
    }
    const double result = std::copysign(whole + best, x);
    // Below 0.0125 the nearest step is 0. x itself is returned then, because AdjustPrices
    // multiplies factors by the result and later divides by them.
    return result == 0 ? x : result;
}

// Finds splits as jumps in close / adjustedClose between neighbouring bars and brings the newer
// side to the price level of the older one. For a 2-for-1 split the ratio falls from 2 to 1: the
// difference is -1, SnapRatio(0.5) gives 0.5, and a newer close of 50 becomes 50 / 0.5 = 100.
void CYahooSource::AdjustPrices(std::vector<YahooEntry>& entries)
{
    for (YahooEntry& e : entries) {
        e.ratio = e.bar.close / e.adjustedClose;
        e.factor = 1;
        e.upper = 0.2;
        e.lower = -0.1;
    }
    // A bar whose ratio is no ratio (a close of 0, numbers beyond a double) says nothing about a
    // split: it takes no part in the walk, so that it cannot scale the bars around it.
    const auto usable = [](const YahooEntry& e) { return std::isfinite(e.ratio) && e.ratio > 0; };
    std::size_t oldest = entries.size();
    while (oldest > 0 && !usable(entries[oldest - 1]))
        --oldest;
    if (oldest == 0)
        return;
    // Newest first in the file: walk from the oldest (the last entry) towards the newest.
    double p = entries[oldest - 1].ratio;
    // The entry at oldest - 1 supplied the first ratio, so k starts one newer. Testing before the
    // decrement lets the unsigned index finish with 0.
    for (std::size_t k = oldest - 1; k-- > 0;) {
        YahooEntry& e = entries[k];
        if (!usable(e))
            continue;
        // Rounding to one decimal hides small drift: 1.04 to 1.00 differs by -0.04 and counts as
        // 0.
        e.difference = RoundToDecimals(e.ratio - p, 1);
        if (e.difference >= e.upper || e.difference <= e.lower) {
            const double f = SnapRatio(e.ratio / p);
            // Entries 0 to k are this bar and all newer ones, unusable bars included. Their limits
            // scale along with the factor: at 0.5 they become 0.1 and -0.05.
            for (std::size_t j = 0; j <= k; ++j) {
                entries[j].factor *= f;
                entries[j].upper = entries[j].factor * 0.2;
                entries[j].lower = entries[j].factor * -0.1;
            }
        }
        // Each bar is compared with its nearest older usable one only, so slow drift does not add
        // up to a split.
        p = e.ratio;
    }
    // Only the four prices are rescaled; volume and adjustedClose keep the file's values.
    for (YahooEntry& e : entries) {
        e.bar.open /= e.factor;
        e.bar.high /= e.factor;
        e.bar.low /= e.factor;
        e.bar.close /= e.factor;
    }
}

short CYahooSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!IsInitialised())
        return kErrNotInitialised;
    if (request.periodicityKind < kDaily || request.periodicityKind > kMonthly)
        return kErrPeriodicity;
    const short code = CDataSourceBase::RequestHistory(request);
    if (code != kOk)
        return code;
    // Has to follow the base call, whose kOk means the request was accepted; the record is then
    // found by its dataId.
    HistoryRecord* record = FindRequest(request.dataId);
    const std::string url = BuildHistoryUrl(record->symbol, record->periodicity, record->start, record->end);
    std::vector<YahooEntry> entries;
    short result = kYahooBadReply;
    // Only a bad reply is tried again, and only once; starting from that code is what lets the
    // first attempt run. Connection and server errors end the loop at once.
    for (int attempt = 0; attempt < 2 && result == kYahooBadReply; ++attempt) {
        // Each attempt starts afresh, so a failed first read adds nothing twice.
        entries.clear();
        std::string body;
        result = OpenHistoryUrl(url, body);
        if (result == kOk)
            result = ReadHistoryCsv(body, record->dataId, record->symbol, entries);
    }
    if (result == kOk) {
        AdjustPrices(entries);
        for (const YahooEntry& e : entries)
            AddHistoricalBar(*record, e.bar.date, e.bar.open, e.bar.high, e.bar.low, e.bar.close, e.bar.volume, 0);
    }
    // Runs on success and failure alike, after any bars are in, so that a failed request is
    // completed too.
    CompleteRequest(*record);
    return result;
}
