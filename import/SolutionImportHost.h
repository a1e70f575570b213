#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <string>
#include <vector>

namespace import {

// Starts the download of symbols into a group of the portfolio (the program's import manager):
// the quantiset data page imports the symbols its quantiset needs through it, the split wizard the
// series it adjusts, an automation client what it names. Hosts that offer it derive from it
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
};

} // namespace import
