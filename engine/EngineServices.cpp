#include "engine/EngineServices.h"

#include "database/portfolio/UDBDatabase.h"
#include "engine/processing/FieldSignalAnalysis.h"

#include "database/pool/DatabaseManager.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/MDBPoolFormatNames.h"
#include "engine/functions/CalculationFunction.h"
#include "engine/UpgradeServices.h"

#include <memory>
#include <mutex>

namespace engine {

namespace {

std::mutex& servicesMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The installed upgrade services; kept until replaced or removed, as the upgrade holds only a
// borrowed pointer.
std::unique_ptr<UpgradeServices>& installedUpgrade()
{
    static std::unique_ptr<UpgradeServices> services;
    return services;
}

// The display-format look-up of definition lines over the same pool.
std::unique_ptr<database::MDBPoolFormatNames>& installedFormatNames()
{
    static std::unique_ptr<database::MDBPoolFormatNames> lookup;
    return lookup;
}

} // namespace

void InstallEngineServices(CDatabaseManager& pool)
{
    std::lock_guard lock(servicesMutex());
    RegisterCalculationFunction();
    // A series' default style change analyses its "Date" field at once.
    CUDBDatabase::SetSignalAnalyzer([](CUDBDatabase& database, long fieldId, foundation::TaskHandle task) {
        return AnalyzeSignalField(database, fieldId, task);
    });

    auto& upgrade = installedUpgrade();
    if (upgrade && &upgrade->Pool() == &pool &&
        database::GetUDBUpgradeServices() == static_cast<database::UDBUpgradeServices*>(upgrade.get()))
        return;

    CDatabaseManager* target = &pool;
    SetFunctionDatabaseAccess(
        {[target](const std::string& tag) -> CKDBDatabase* { return target->AcquireFunctionDatabase(tag); },
         [target](const std::string& tag, CKDBDatabase* database) { target->ReleaseDatabase(tag, database); }});
    auto next = std::make_unique<UpgradeServices>(pool);
    database::InstallUDBUpgradeServices(next.get());
    auto formats = std::make_unique<database::MDBPoolFormatNames>(pool);
    database::InstallMDBFormatNames(formats.get());
    // The old services are deleted only after the new ones are in place.
    upgrade = std::move(next);
    installedFormatNames() = std::move(formats);
}

void RemoveEngineServices()
{
    std::lock_guard lock(servicesMutex());
    auto& upgrade = installedUpgrade();
    if (!upgrade)
        return;
    if (database::GetUDBUpgradeServices() == static_cast<database::UDBUpgradeServices*>(upgrade.get()))
        database::InstallUDBUpgradeServices(nullptr);
    SetFunctionDatabaseAccess({});
    upgrade.reset();
    auto& formats = installedFormatNames();
    if (formats && database::GetMDBFormatNames() == formats.get())
        database::InstallMDBFormatNames(nullptr);
    formats.reset();
}

} // namespace engine
