/*
 * Routes the pool's calls to the opener installed for a kind, and handles the symbol and function
 * databases itself where none is installed. The portfolio kind gets its opener in the constructor
 * when a pool is given, and SetKindOpener can replace it. Install openers before objects are made:
 * creating and opening look the opener up separately, and the direct path recognises an object
 * only by its class.
 */
#include "database/pool/DatabaseManagerStandardOpener.h"

#include "database/pool/DatabaseManagerPortfolioOpener.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"

namespace database {

namespace {

// The stand-in object of a kind whose opener is not installed: never open, with the reason.
class UnavailableDatabase : public CKDBDatabase {
public:
    // Neither OpenFull nor OpenQuick has a direct branch for this class, so the reason set here
    // still stands when the pool judges the object.
    explicit UnavailableDatabase(int kind) : m_kind(kind)
    {
        m_failureReason = "No opener is installed for this database.";
    }
    int GetDatabaseKind() const override { return m_kind; }

private:
    int m_kind;
};

} // namespace

DatabaseManagerStandardOpener::DatabaseManagerStandardOpener(CDatabaseManager* pool)
{
    if (pool)
        m_kindOpeners[kPortfolioDatabase] = std::make_unique<DatabaseManagerPortfolioOpener>(*pool);
}

void DatabaseManagerStandardOpener::SetKindOpener(int kind, std::unique_ptr<DatabaseManagerOpener> opener)
{
    if (kind == kPortfolioDatabase || kind == kFunctionDatabase)
        m_kindOpeners[kind] = std::move(opener);
}

// The kind is tested before it serves as an index, so a number outside these two never reaches the
// array.
DatabaseManagerOpener* DatabaseManagerStandardOpener::KindOpener(int kind) const
{
    return kind == kPortfolioDatabase || kind == kFunctionDatabase ? m_kindOpeners[kind].get() : nullptr;
}

std::unique_ptr<CKDBDatabase> DatabaseManagerStandardOpener::CreateDatabase(int kind)
{
    // An installed opener's answer is final: if it returns null, no built-in object takes its
    // place.
    if (DatabaseManagerOpener* opener = KindOpener(kind))
        return opener->CreateDatabase(kind);
    if (kind == kSymbolDatabase)
        return std::make_unique<CTDBDatabase>();
    if (kind == kFunctionDatabase)
        return std::make_unique<CMDBDatabase>();
    return std::make_unique<UnavailableDatabase>(kind);
}

void DatabaseManagerStandardOpener::OpenFull(CKDBDatabase& database, int kind, unsigned options)
{
    if (DatabaseManagerOpener* opener = KindOpener(kind)) {
        opener->OpenFull(database, kind, options);
    } else if (auto* symbols = dynamic_cast<CTDBDatabase*>(&database)) {
        symbols->Open();
    } else if (auto* functions = dynamic_cast<CMDBDatabase*>(&database)) {
        functions->OpenAndUpgrade(options);
    }
}

void DatabaseManagerStandardOpener::OpenQuick(CKDBDatabase& database, int kind, unsigned options)
{
    if (DatabaseManagerOpener* opener = KindOpener(kind)) {
        opener->OpenQuick(database, kind, options);
    } else if (auto* symbols = dynamic_cast<CTDBDatabase*>(&database)) {
        // The symbol database has one way to open, the same as in OpenFull; only the function
        // database skips its upgrade step here.
        symbols->Open();
    } else if (auto* functions = dynamic_cast<CMDBDatabase*>(&database)) {
        functions->OpenExisting();
    }
}

std::string DatabaseManagerStandardOpener::GetSettingValue(CKDBDatabase& functionDatabase, const std::string& key,
                                                           const std::string& defaultValue)
{
    // An installed function opener is asked even if it does not override this service; the
    // inherited version then gives defaultValue without reading the database, and its counterpart
    // below drops the write.
    if (DatabaseManagerOpener* opener = KindOpener(kFunctionDatabase))
        return opener->GetSettingValue(functionDatabase, key, defaultValue);
    auto* functions = dynamic_cast<CMDBDatabase*>(&functionDatabase);
    return functions ? functions->GetSettingValue(key, defaultValue) : defaultValue;
}

void DatabaseManagerStandardOpener::SetSettingValue(CKDBDatabase& functionDatabase, const std::string& key,
                                                    const std::string& value)
{
    if (DatabaseManagerOpener* opener = KindOpener(kFunctionDatabase))
        opener->SetSettingValue(functionDatabase, key, value);
    else if (auto* functions = dynamic_cast<CMDBDatabase*>(&functionDatabase))
        functions->SetSettingValue(key, value);
}

bool DatabaseManagerStandardOpener::CheckSizeAndRemindCompact(CKDBDatabase& portfolio, bool post, bool skipReminder)
{
    // Portfolio services have no direct path: without an opener the answer is false.
    DatabaseManagerOpener* opener = KindOpener(kPortfolioDatabase);
    return opener && opener->CheckSizeAndRemindCompact(portfolio, post, skipReminder);
}

bool DatabaseManagerStandardOpener::IsNearSizeLimit(CKDBDatabase& portfolio)
{
    DatabaseManagerOpener* opener = KindOpener(kPortfolioDatabase);
    return opener && opener->IsNearSizeLimit(portfolio);
}

bool DatabaseManagerStandardOpener::GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId,
                                                                 long& groupId)
{
    // When no opener is installed, groupId is left untouched, so the caller must check the result
    // before using it.
    DatabaseManagerOpener* opener = KindOpener(kPortfolioDatabase);
    return opener && opener->GetExchangeSymbolSourceGroup(portfolio, exchangeId, groupId);
}

} // namespace database
