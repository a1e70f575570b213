#pragma once

#include <cstdint>
#include <string>

class CKDBDatabase;
class CMDBDatabase;
class CTDBDatabase;

namespace database {

// What the portfolio upgrade borrows from outside the portfolio file: the pooled function and
// symbol databases, the program-wide settings kept there, and the formula engine's view of a
// function definition. The application installs an implementation backed by its connection pool
// and engine; without one (headless, tests) every borrowed database is unavailable and the steps
// that need one do what the upgrade does when the pool refuses it.
class UDBUpgradeServices {
public:
    virtual ~UDBUpgradeServices() = default;

    // Null when the database cannot be had; a non-null one is given back with Release and the
    // same owner tag.
    virtual CMDBDatabase* AcquireFunctionDatabase(const std::string& ownerTag) = 0;
    virtual CTDBDatabase* AcquireSymbolDatabase(const std::string& ownerTag) = 0;
    virtual void Release(const std::string& ownerTag, CKDBDatabase* database) = 0;
    // Writes a program-wide setting (the pool's settings service).
    virtual void SetProgramSetting(const std::string& key, const std::string& value) = 0;
    // Loads the definition from the function database; false when it cannot be loaded. On success
    // usesOwnPrevious tells whether it reads its own earlier outputs.
    virtual bool DefinitionUsesOwnPreviousValues(CMDBDatabase& functionDatabase, std::int32_t functionDefId,
                                                 bool& usesOwnPrevious) = 0;
};

// Installs the services (not owned; nullptr removes them). Returns the previous ones.
UDBUpgradeServices* InstallUDBUpgradeServices(UDBUpgradeServices* services);
// The installed services, or null.
UDBUpgradeServices* GetUDBUpgradeServices();

} // namespace database
