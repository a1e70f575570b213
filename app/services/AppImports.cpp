#include "app/services/AppImports.h"

#include "app/OrvantaApp.h"
#include "app/setup/ImportSetup.h"
#include "import/manager/ImportManager.h"

namespace app {

bool AppImports::ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                      std::int32_t periodicity, const foundation::DateTime& first,
                                      const foundation::DateTime& last)
{
    ImportSetup* import = m_app.Import();
    CImportManager* manager = import ? import->Manager() : nullptr;
    return manager && manager->ImportFromDataSource(groupId, sourceType, symbols, periodicity, first, last);
}

bool AppImports::ImportDataFromFile(long groupId, const std::vector<std::string>& files, bool overwrite, long seriesId,
                                    std::string* refusal)
{
    ImportSetup* import = m_app.Import();
    CImportManager* manager = import ? import->Manager() : nullptr;
    return manager && manager->ImportDataFromFile(groupId, files, overwrite, seriesId, refusal);
}

} // namespace app
