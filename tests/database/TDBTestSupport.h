#pragma once

#include "foundation/AppServices.h"
#include "BuildDir.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

namespace tdbtest {

// The data folder of the build tree, where the build writes the symbol database.
inline std::string BuildDataFolder()
{
    return testsupport::BuildDataDir().string();
}

// A fresh folder of its own for one test.
inline std::filesystem::path UniqueTempFolder(const std::string& stem)
{
    std::random_device rd;
    auto dir = std::filesystem::temp_directory_path() / (stem + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace tdbtest
