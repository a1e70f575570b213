#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace import {

// Queues imports into a group of the portfolio with the program's import manager: the download of
// symbols (the quantiset data page imports the symbols its quantiset needs through it, the split
// wizard the series it adjusts, an automation client what it names) and the import of files (the
// split wizard's re-import, an automation client's files). Hosts that offer it derive from it
// (virtually, as the other roles); headless nothing is queued.
class SolutionImportHost {
public:
    virtual ~SolutionImportHost() = default;
    // True when a request was queued; the import itself runs in the background.
    virtual bool ImportFromDataSource(long groupId, long sourceType, const std::vector<std::string>& symbols,
                                      std::int32_t periodicity, const foundation::DateTime& first,
                                      const foundation::DateTime& last)
    {
        return (void)groupId, (void)sourceType, (void)symbols, (void)periodicity, (void)first, (void)last, false;
    }
    // Queues an import of the files (overwrite: existing dates take the file's values; seriesId: the
    // series the file goes into, 0 any); false when it could not be queued, with the reason in
    // `refusal` when given and when the import said.
    virtual bool ImportDataFromFile(long groupId, const std::vector<std::string>& files, bool overwrite, long seriesId,
                                    std::string* refusal)
    {
        return (void)groupId, (void)files, (void)overwrite, (void)seriesId, (void)refusal, false;
    }
};

} // namespace import
