#pragma once

#include "dialogs/common/DataSourceLookup.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// The data sources as a test sets them: the installed source types, and the symbols the look-up
// knows (ticker: name and market type), with every look-up recorded (ticker and the market type
// asked). A fake host derives from it beside its host interface.
class RecordingDataSources : public virtual dialogs::DataSourceLookup {
public:
    bool IsDataSourceInstalled(long sourceType) override { return installed.count(sourceType) != 0; }
    std::string LookupSymbol(const std::string& ticker, short& marketType, long, long) override
    {
        lookups.push_back({ticker, marketType});
        const auto it = symbols.find(ticker);
        if (it == symbols.end())
            return {};
        marketType = it->second.second;
        return it->second.first;
    }

    std::set<long> installed;
    std::map<std::string, std::pair<std::string, short>> symbols;
    std::vector<std::pair<std::string, short>> lookups;
};

} // namespace testsupport
