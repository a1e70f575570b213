/*
 * Reads daily bars from an installed program's data files and starts that program's updater.
 * Initialise must succeed before history can be asked for: it stores the data folder and the
 * updater path that the later operations use. RequestHistory lets the base check and register the
 * request, then loads the library, finds out whether the symbol is a security or a fund, and feeds
 * the records to the base, all before it returns. IsUpdateDue reaches the newest record the same
 * way and compares the session after it with the clock.
 */
#include "feeds/quotesplus/QuotesPlusSource.h"

#include "foundation/time/DateTime.h"

#include <algorithm>
#include <cmath>
#include <vector>

using foundation::DateTime;
using namespace feeds;

namespace {

constexpr int kSecuritySet = 1;
constexpr int kFundSet = 10;
constexpr int kHistorySet = 17;
constexpr int kSecurity = 1;
constexpr int kFund = 2;

// A zeroed record fails these tests, so a record the library left untouched reads as "no data";
// the callers rely on this instead of the load calls' return codes.
DateTime recordDate(const QuotesPlusRecord& record)
{
    if (record.year <= 0 || record.month < 1 || record.month > 12 || record.day < 1 || record.day > 31)
        return DateTime::Invalid();
    return DateTime(record.year, record.month, record.day);
}

// The library is loaded around each operation and its work ended (Done) on every way out.
class LibraryUse {
public:
    explicit LibraryUse(std::unique_ptr<QuotesPlusLibrary> library) : m_library(std::move(library)) {}
    ~LibraryUse()
    {
        // Done answers a successful InitReadStock only; the library object itself goes afterwards,
        // when the members are destroyed.
        if (m_library && m_started)
            m_library->Done();
    }
    LibraryUse(const LibraryUse&) = delete;
    LibraryUse& operator=(const LibraryUse&) = delete;

    QuotesPlusLibrary* Get() const { return m_library.get(); }
    bool Start(const std::string& dataFolder)
    {
        m_started = m_library->InitReadStock(dataFolder, 1, 0, 0) == 0;
        return m_started;
    }

private:
    std::unique_ptr<QuotesPlusLibrary> m_library;
    bool m_started = false;
};

} // namespace

CQuotesPlusSource::CQuotesPlusSource(std::unique_ptr<QuotesPlusInstallation> installation)
    : m_installation(std::move(installation))
{
}

CQuotesPlusSource::~CQuotesPlusSource() = default;

std::string CQuotesPlusSource::UpdaterPath(const std::string& programFolder)
{
    const std::string path = programFolder + "\\qpdl.exe";
    std::string doubled;
    for (std::size_t i = 0; i < path.size(); ++i) {
        doubled += path[i];
        if (i > 0 && path[i] == '\\')
            doubled += '\\';
    }
    return doubled;
}

bool CQuotesPlusSource::IsInstalled()
{
    std::string data, program;
    return m_installation && m_installation->ReadFolders(data, program);
}

short CQuotesPlusSource::Initialise(const std::string& user, const std::string& password, int version, int month,
                                    int day, int year, const CDataSourceCallbacks& callbacks)
{
    if (m_ready)
        return kErrAlreadyInitialised;
    std::string programFolder;
    if (!m_installation || !m_installation->ReadFolders(m_dataFolder, programFolder))
        return kErrQuotesPlusNotInstalled;
    m_programPath = UpdaterPath(programFolder);
    const short code = CDataSourceBase::Initialise(user, password, version, month, day, year, callbacks);
    m_ready = code == kOk;
    return code;
}

short CQuotesPlusSource::Disconnect()
{
    if (!m_ready)
        return kErrNotInitialised;
    const short code = CDataSourceBase::Disconnect();
    // The folder and the updater path stay set, and IsUpdateDue and RunDataUpdate test those and
    // not m_ready, so both still run after a disconnect.
    m_ready = false;
    return code;
}

// A symbol known in both file sets counts as a security, since the funds are asked just when the
// security read gave no valid date. If either set fails to open, the kind is 0.
int CQuotesPlusSource::GetSymbolKind(QuotesPlusLibrary& library, const std::string& symbol)
{
    const bool securities = library.OpenFiles(kSecuritySet, m_dataFolder) == 0;
    const bool funds = library.OpenFiles(kFundSet, m_dataFolder) == 0;
    int kind = 0;
    if (securities && funds) {
        QuotesPlusRecord record;
        library.LoadSymbol(symbol, &record, 1, 0, 1, 0);
        if (recordDate(record).IsValid()) {
            kind = kSecurity;
        } else {
            // Cleared so that nothing of the security read can pass for a fund record.
            record = QuotesPlusRecord{};
            library.LoadFundSymbol(symbol, &record, 1, 0, 1);
            kind = recordDate(record).IsValid() ? kFund : 0;
        }
    }
    // Only what was opened is closed.
    if (securities)
        library.CloseFiles(kSecuritySet);
    if (funds)
        library.CloseFiles(kFundSet);
    return kind;
}

// Asks for one record, and the newest comes first. When a set fails to open, the record stays
// zeroed and the date comes out invalid.
DateTime CQuotesPlusSource::GetLatestDate(QuotesPlusLibrary& library, const std::string& symbol, int kind)
{
    if (kind != kSecurity && kind != kFund)
        return DateTime::Invalid();
    const bool securities = library.OpenFiles(kSecuritySet, m_dataFolder) == 0;
    const bool funds = library.OpenFiles(kFundSet, m_dataFolder) == 0;
    QuotesPlusRecord record;
    if (securities && funds) {
        if (kind == kSecurity)
            library.LoadSymbol(symbol, &record, 1, 0, 1, 0);
        else
            library.LoadFundSymbol(symbol, &record, 1, 0, 1);
    }
    if (securities)
        library.CloseFiles(kSecuritySet);
    if (funds)
        library.CloseFiles(kFundSet);
    return recordDate(record);
}

short CQuotesPlusSource::RequestHistory(const CHistoryRequestArgs& request)
{
    if (!m_ready)
        return kErrNotInitialised;
    // Refused before the base registers anything, so no request is left under the data id.
    if (request.periodicityKind != kDaily)
        return kErrQuotesPlusUnsupported;
    const short code = CDataSourceBase::RequestHistory(request);
    if (code != kOk)
        return code;
    LibraryUse use(m_installation->LoadLibrary());
    QuotesPlusLibrary* library = use.Get();
    if (!library)
        return kErrQuotesPlusLibrary;
    if (!use.Start(m_dataFolder))
        return kErrQuotesPlusCall;
    const int kind = GetSymbolKind(*library, request.ticker);
    if (kind == 0 || !GetLatestDate(*library, request.ticker, kind).IsValid())
        return kErrQuotesPlusUnknownSymbol;
    if (library->OpenFiles(kHistorySet, m_dataFolder) != 0)
        return kErrQuotesPlusCall;
    HistoryRecord* record = FindRequest(request.dataId);
    // The library counts back from its newest record, so the buffer has to span start to today
    // even if the request ends earlier; later bars are dropped by AddHistoricalBar. A start nine
    // days back gives 11, and the buffer holds 12.
    const long n = record ? EstimateBarCountToNow(kDaily, 0, record->start, record->zone) : 0;
    if (record && n > 0) {
        std::vector<QuotesPlusRecord> buffer(static_cast<std::size_t>(n) + 1);
        const int count = static_cast<int>(buffer.size());
        if (kind == kSecurity)
            library->LoadSymbol(request.ticker, buffer.data(), count, 0, 1, 0);
        else
            library->LoadFundSymbol(request.ticker, buffer.data(), count, 0, 1);
        // The library gives the newest first; the request holds its bars oldest first.
        std::reverse(buffer.begin(), buffer.end());
        for (const QuotesPlusRecord& r : buffer) {
            const DateTime date = recordDate(r);
            // Slots the library did not fill have no valid date and are skipped. The flag passes
            // through uint8 first, so -1 arrives as 255 and not as 65535.
            if (date.IsValid())
                AddHistoricalBar(*record, date, r.open, r.high, r.low, r.close, r.volume, 0,
                                 static_cast<std::uint16_t>(static_cast<std::uint8_t>(r.flag)));
        }
    }
    // Reported complete even with no bars. A callback may release the request, so record must not
    // be used after this.
    if (record)
        CompleteRequest(*record);
    library->CloseFiles(kHistorySet);
    return kOk;
}

bool CQuotesPlusSource::IsUpdateDue(const std::string& ticker, const CExchangeWeek& exchange, int delayForEod)
{
    if (!m_installation || m_dataFolder.empty())
        return false;
    foundation::TimeZoneInformation zone;
    if (!ResolveZone(exchange.zoneName, zone))
        return false;
    LibraryUse use(m_installation->LoadLibrary());
    QuotesPlusLibrary* library = use.Get();
    if (!library || !use.Start(m_dataFolder))
        return false;
    const DateTime latest = GetLatestDate(*library, ticker, GetSymbolKind(*library, ticker));
    // Without a trading weekday in the mask the loop below would not end.
    if (!latest.IsValid() || (exchange.weekdayMask & foundation::kAllWeekdaysMask) == 0)
        return false;
    DateTime next(std::floor(latest.Value()) + 1);
    while (!IsTradingDay(exchange.weekdayMask, next))
        next = DateTime(next.Value() + 1);
    // With Monday to Friday trading, a newest bar of Friday and a 16:00 close without delay, the
    // update is due from Monday 16:00 exchange time.
    const DateTime& close = exchange.closes[static_cast<std::size_t>(WeekdayIndex(next))];
    next =
        DateTime(next.Value() + (close.Value() - std::floor(close.Value())) + delayForEod / foundation::kMinutesPerDay);
    DateTime now;
    if (!LocalToExchangeTime(LocalNow(), zone, now))
        return false;
    return SecondsBetween(now, next) >= 0;
}

short CQuotesPlusSource::RunDataUpdate()
{
    if (!m_installation || m_programPath.empty())
        return kErrQuotesPlusNotInstalled;
    // The library is loaded for the run as the vendor expects.
    LibraryUse use(m_installation->LoadLibrary());
    if (!use.Get())
        return kErrQuotesPlusLibrary;
    // Blocks until the updater ends. The library is held but not started, so no Done follows.
    return m_installation->RunProgram(m_programPath, {"/go", "/update"}) ? kOk : kErrQuotesPlusUpdater;
}
