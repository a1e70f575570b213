#pragma once

#include "database/portfolio/UDBDatabaseUpgradeServices.h"

class CDatabaseManager;

namespace engine {

// What the portfolio upgrade borrows, served by the program's connection pool and the formula
// engine: the pooled function and symbol databases under the upgrade's owner tags, program-wide
// settings through the pool's settings service, and a definition compiled from the function
// database to tell whether it reads its own earlier outputs. The pool is borrowed and must
// outlive the object.
class UpgradeServices : public database::UDBUpgradeServices {
public:
    explicit UpgradeServices(CDatabaseManager& pool) : m_pool(pool) {}

    CMDBDatabase* AcquireFunctionDatabase(const std::string& ownerTag) override;
    CTDBDatabase* AcquireSymbolDatabase(const std::string& ownerTag) override;
    void Release(const std::string& ownerTag, CKDBDatabase* database) override;
    void SetProgramSetting(const std::string& key, const std::string& value) override;
    bool DefinitionUsesOwnPreviousValues(CMDBDatabase& functionDatabase, std::int32_t functionDefId,
                                         bool& usesOwnPrevious) override;

    CDatabaseManager& Pool() const { return m_pool; }

private:
    CDatabaseManager& m_pool;
};

} // namespace engine
