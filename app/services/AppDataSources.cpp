#include "app/services/AppDataSources.h"

#include "app/OrvantaApp.h"
#include "app/setup/ImportSetup.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"

namespace app {

bool AppDataSources::IsDataSourceInstalled(long sourceType)
{
    ImportSetup* import = m_app.Import();
    CImportManager* manager = import ? import->Manager() : nullptr;
    return manager ? manager->IsDataSourceInstalled(sourceType)
                   : CImportManager::IsDataSourceInstalled(nullptr, sourceType);
}

std::string AppDataSources::LookupSymbol(const std::string& ticker, short& marketType, long exchangeId, long sourceType)
{
    if (import::SymbolLookup* lookup = import::GetSymbolLookup())
        return lookup->LookupSymbol(ticker, marketType, exchangeId, sourceType);
    return {};
}

} // namespace app
