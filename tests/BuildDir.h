#pragma once

// The build tree the tests run against: where the build writes the seed databases and the engine
// libraries. Compiled in, so that a test binary started by hand finds them as it does under ctest;
// ORVANTA_BUILD_DIR still overrides it (a relocated build tree, an installed copy).

#include "TestPaths.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

inline std::filesystem::path BuildDir()
{
    if (const char* build = std::getenv("ORVANTA_BUILD_DIR"); build && *build)
        return build;
    return TestBuildDir();
}

// The data folder of the build tree ("share/orvanta").
inline std::filesystem::path BuildDataDir()
{
    return BuildDir() / "share/orvanta";
}

} // namespace testsupport
