#pragma once

#include <string>

namespace dialogs {

// The data sources as the data dialogs and the import wizard ask about them: whether a source's
// client is installed on this machine, and the symbol database's name of a ticker. Hosts that
// offer them derive from it (virtually, as the other roles); headless no client is installed and
// no symbol known.
class DataSourceLookup {
public:
    virtual ~DataSourceLookup() = default;
    virtual bool IsDataSourceInstalled(long sourceType) { return (void)sourceType, false; }
    // The name of a ticker, empty when unknown; marketType goes in as the chosen type (0 lets the
    // look-up determine it) and comes back as the type found.
    virtual std::string LookupSymbol(const std::string& ticker, short& marketType, long exchangeId, long sourceType)
    {
        return (void)ticker, (void)marketType, (void)exchangeId, (void)sourceType, std::string();
    }
};

} // namespace dialogs
