#pragma once

#include <memory>
#include <string>

class CKDBDatabase;

namespace database {

// How the connection pool makes and opens the database object of each kind (0 portfolio,
// 1 function, 2 symbol database), and the few services of those objects that the pool's own
// small look-ups call. The program installs the standard opener; tests install simple objects.
//
// Open operations leave their outcome in the object's status, failure reason and IsOpen; they
// may throw database exceptions, which the pool reports and then judges the object by the same
// three answers.
class DatabaseManagerOpener {
public:
    virtual ~DatabaseManagerOpener() = default;

    // A new, unopened object of the kind; null when none can be made.
    virtual std::unique_ptr<CKDBDatabase> CreateDatabase(int kind) = 0;
    // The first open of a kind, with every check that the options ask for (bit 0x8 asks for all
    // of them; the portfolio database also reads bits 0x2 and 0x4).
    virtual void OpenFull(CKDBDatabase& database, int kind, unsigned options) = 0;
    // The open of a kind whose file has already been validated: no checks.
    virtual void OpenQuick(CKDBDatabase& database, int kind, unsigned options) = 0;

    // ---- services of the opened objects (defaults: the neutral answers) ----

    // A program-wide setting of the function database; defaultValue when it has no row.
    virtual std::string GetSettingValue(CKDBDatabase& functionDatabase, const std::string& key,
                                        const std::string& defaultValue);
    virtual void SetSettingValue(CKDBDatabase& functionDatabase, const std::string& key, const std::string& value);
    // Whether the portfolio files have grown enough to recommend compaction (post: tell the user).
    virtual bool CheckSizeAndRemindCompact(CKDBDatabase& portfolio, bool post, bool skipReminder);
    // Whether the portfolio file is too close to its size limit for an import.
    virtual bool IsNearSizeLimit(CKDBDatabase& portfolio);
    // The symbol source group of a portfolio exchange; false when the exchange is not found.
    virtual bool GetExchangeSymbolSourceGroup(CKDBDatabase& portfolio, long exchangeId, long& groupId);
};

} // namespace database
