/*
 * Makes the pool's portfolio objects, opens them with or without checks, and measures their file
 * for the compact reminder. Such an object keeps a reference to the pool, and its two look-ups
 * borrow a function database from it for the length of one call, so the pool must outlive the
 * object. The opener's methods receive the base class and cast down: an object of another class is
 * left unopened or gets the answer false.
 */
#include "database/pool/DatabaseManagerPortfolioOpener.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/ExchangeInfo.h"

#include <cmath>
#include <cstdint>
#include <ctime>

namespace database {

namespace {

// Owner tags of the function database acquisitions.
constexpr const char* kFunctionNameTag = "FS:E";
constexpr const char* kPreprocessingTag = "UDB:DPTFID";

// Sizes in bytes, counted in decimal: the limit value leaves 250,000,000 bytes below
// 2,000,000,000.
constexpr std::uint64_t kReclaimableWorthCompacting = 10'000'000;
constexpr std::uint64_t kWarningSize = 1'500'000'000;
constexpr std::uint64_t kLimitSize = 1'750'000'000;
constexpr const char* kLastReminderKey = "Remind Compact Last Date";
constexpr int kProcessingStateChanged = 2;

// The date is stored with the size warnings too, so a warning also restarts the interval of the
// plain reminder.
void postCompactMessage(CUDBDatabase& portfolio, const std::string& text, int type, double now)
{
    foundation::App().AddMessage(foundation::kSourceCompact, text, type);
    portfolio.SetSetting(kLastReminderKey, foundation::FormatDoubleFull(now));
    foundation::App().SetProcessingState(kProcessingStateChanged);
}

} // namespace

bool CheckPortfolioSizeAndRemindCompact(CUDBDatabase& portfolio, bool post, bool ignoreInterval, double now)
{
    std::uint64_t reclaimable = 0;
    std::uint64_t fileSize = 0;
    double ratio = 0;
    portfolio.GetSpaceUsage(reclaimable, fileSize, ratio);
    // Tested before the size: a file of 1,900,000,000 bytes with 9,999,999 reclaimable gives false
    // and no warning, as compacting would hardly shrink it.
    if (reclaimable < kReclaimableWorthCompacting)
        return false;
    if (fileSize >= kWarningSize) {
        if (post)
            postCompactMessage(portfolio,
                               fileSize >= kLimitSize ? "The portfolio database is about to reach the 2GB size limit. "
                                                        "Please compact the portfolio now."
                                                      : "The portfolio database is larger than 1.5GB. The largest it "
                                                        "can be is 2GB. Please compact the portfolio soon.",
                               foundation::kMessageWarning, now);
        return true;
    }
    // The interval matters only when a message would be posted. With post false the answer is true
    // as soon as enough is reclaimable, however recent the last message.
    if (post && !ignoreInterval) {
        const double last = foundation::StringToDouble(portfolio.GetSetting(kLastReminderKey, {}));
        // Whole days after the first 86,399 seconds: due two days less one second after the last.
        if (std::trunc((now - last - (foundation::kSecondsPerDay - 1)) / foundation::kSecondsPerDay) < 1)
            return false;
    }
    if (post)
        postCompactMessage(portfolio, "Compacting the portfolio files will reclaim unused disk space.",
                           foundation::kMessageInfo, now);
    return true;
}

// Only the size of the file counts here, not what compacting could free: 1,800,000,000 bytes are
// too many even if most are reclaimable.
bool IsPortfolioNearSizeLimit(CUDBDatabase& portfolio)
{
    std::uint64_t reclaimable = 0;
    std::uint64_t fileSize = 0;
    double ratio = 0;
    portfolio.GetSpaceUsage(reclaimable, fileSize, ratio);
    return fileSize >= kLimitSize;
}

// True says that a function database could be acquired, not that the id has a name. The name is
// cleared first, so the caller never sees an older text.
bool PooledPortfolioDatabase::LookupFunctionDefName(long functionDefId, std::string& name)
{
    name.clear();
    CMDBDatabase* functions = m_pool.AcquireFunctionDatabase(kFunctionNameTag);
    if (!functions)
        return false;
    foundation::Guarded([&] { name = functions->GetFunctionDefName(static_cast<std::int32_t>(functionDefId)); });
    m_pool.ReleaseDatabase(kFunctionNameTag, functions);
    return true;
}

// Unlike the name look-up, this one answers true only when a row was found; otherwise value stays
// 0.
bool PooledPortfolioDatabase::LookupFunctionDefPreprocessing(long functionDefId, short& value)
{
    value = 0;
    CMDBDatabase* functions = m_pool.AcquireFunctionDatabase(kPreprocessingTag);
    if (!functions)
        return false;
    bool found = false;
    foundation::Guarded([&] {
        // The set lives inside the lambda, so it is gone before the database it reads goes back to
        // the pool.
        CMDBFunctionDefsSet set(functions);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF()) {
            value = set.m_defaultPreprocessing;
            found = true;
        }
        set.Close();
    });
    m_pool.ReleaseDatabase(kPreprocessingTag, functions);
    return found;
}

std::unique_ptr<CKDBDatabase> DatabaseManagerPortfolioOpener::CreateDatabase(int kind)
{
    if (kind != kPortfolioDatabase)
        return nullptr;
    return std::make_unique<PooledPortfolioDatabase>(m_pool);
}

void DatabaseManagerPortfolioOpener::OpenFull(CKDBDatabase& database, int, unsigned options)
{
    if (auto* portfolio = dynamic_cast<CUDBDatabase*>(&database))
        portfolio->Open(static_cast<int>(options));
}

void DatabaseManagerPortfolioOpener::OpenQuick(CKDBDatabase& database, int, unsigned)
{
    if (auto* portfolio = dynamic_cast<CUDBDatabase*>(&database))
        portfolio->OpenFile();
}

bool DatabaseManagerPortfolioOpener::CheckSizeAndRemindCompact(CKDBDatabase& portfolio, bool post, bool skipReminder)
{
    auto* udb = dynamic_cast<CUDBDatabase*>(&portfolio);
    // The pool's skipReminder becomes ignoreInterval: true lets a message be posted however recent
    // the last one is.
    return udb && CheckPortfolioSizeAndRemindCompact(*udb, post, skipReminder, static_cast<double>(std::time(nullptr)));
}

bool DatabaseManagerPortfolioOpener::IsNearSizeLimit(CKDBDatabase& portfolio)
{
    auto* udb = dynamic_cast<CUDBDatabase*>(&portfolio);
    return udb && IsPortfolioNearSizeLimit(*udb);
}

bool DatabaseManagerPortfolioOpener::GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId,
                                                                  long& groupId)
{
    auto* udb = dynamic_cast<CUDBDatabase*>(&portfolio);
    CExchangeInfo exchange;
    // The null test must stay first, as the look-up goes through the pointer. On failure groupId
    // keeps the caller's value.
    if (!udb || !udb->GetExchange(exchangeId, exchange))
        return false;
    groupId = exchange.m_symbolSourceGroupId;
    return true;
}

} // namespace database
