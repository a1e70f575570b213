#pragma once

#include "dialogs/common/DataSourceLookup.h"

namespace app {

class COrvantaApp;

// The data-source role of the program's hosts: the import manager's source clients (none while
// the import layer is not set up: only the solution service counts as installed) and the import
// layer's symbol look-up. A host class derives from it beside its host interface.
class AppDataSources : public virtual dialogs::DataSourceLookup {
public:
    explicit AppDataSources(COrvantaApp& app) : m_app(app) {}

    bool IsDataSourceInstalled(long sourceType) override;
    std::string LookupSymbol(const std::string& ticker, short& marketType, long exchangeId, long sourceType) override;

private:
    COrvantaApp& m_app;
};

} // namespace app
