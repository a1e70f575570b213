#pragma once

#include "feeds/quotesplus/QuotesPlusLibrary.h"

#include <memory>
#include <string>
#include <vector>

namespace feeds {

// What an installed Quotes Plus program offers the source: where its data and program live, its
// reading library (loaded around each operation) and its updater.
class QuotesPlusInstallation {
public:
    virtual ~QuotesPlusInstallation() = default;
    // The data folder and program folder of the installation; false when either is unknown.
    virtual bool ReadFolders(std::string& dataFolder, std::string& programFolder) = 0;
    // The library, or null when it cannot be loaded.
    virtual std::unique_ptr<QuotesPlusLibrary> LoadLibrary() = 0;
    // Runs the program with the arguments (no shell) and waits for its end; false when it could
    // not be started or waited for.
    virtual bool RunProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

} // namespace feeds
