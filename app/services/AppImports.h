#pragma once

#include "import/SolutionImportHost.h"

namespace app {

class COrvantaApp;

// The import role of the program's hosts: the request goes to the import manager (none while the
// import layer is not set up: nothing is queued). A host class derives from it beside
// its host interface.
class AppImports : public virtual import::SolutionImportHost {
public:
    explicit AppImports(COrvantaApp& app) : m_app(app) {}

    bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                              std::int32_t periodicity, const foundation::DateTime& first,
                              const foundation::DateTime& last) override;
    bool ImportDataFromFile(long groupId, const std::vector<std::string>& files, bool overwrite, long seriesId,
                            std::string* refusal) override;

private:
    COrvantaApp& m_app;
};

} // namespace app
