#pragma once

#include "database/pool/DatabaseManagerOpener.h"

#include <array>
#include <memory>

class CDatabaseManager;

namespace database {

// The program's opener of the pool. It opens the function database (CMDBDatabase: the first,
// full open with OpenAndUpgrade, later ones with OpenExisting; the settings rows through it) and
// the symbol database (CTDBDatabase::Open) itself. The portfolio database is made and opened by
// the opener installed for it with SetKindOpener (which can also replace the built-in function
// database opener); every service of that kind goes to it as well. Made for a pool, it starts
// with the portfolio opener of that pool installed; without one, an acquisition of the portfolio
// fails with the pool's "could not be opened" message and the reason that no opener is installed.
class DatabaseManagerStandardOpener : public DatabaseManagerOpener {
public:
    explicit DatabaseManagerStandardOpener(CDatabaseManager* pool = nullptr);

    void SetKindOpener(int kind, std::unique_ptr<DatabaseManagerOpener> opener);

    std::unique_ptr<CKDBDatabase> CreateDatabase(int kind) override;
    void OpenFull(CKDBDatabase& database, int kind, unsigned options) override;
    void OpenQuick(CKDBDatabase& database, int kind, unsigned options) override;

    std::string GetSettingValue(CKDBDatabase& functionDatabase, const std::string& key,
                                const std::string& defaultValue) override;
    void SetSettingValue(CKDBDatabase& functionDatabase, const std::string& key, const std::string& value) override;
    bool CheckSizeAndRemindCompact(CKDBDatabase& portfolio, bool post, bool skipReminder) override;
    bool IsNearSizeLimit(CKDBDatabase& portfolio) override;
    bool GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId, long& groupId) override;

private:
    DatabaseManagerOpener* KindOpener(int kind) const;

    std::array<std::unique_ptr<DatabaseManagerOpener>, 2> m_kindOpeners; // portfolio, function
};

} // namespace database
