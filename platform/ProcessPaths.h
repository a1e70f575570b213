#pragma once

#include <filesystem>

namespace platform {

// Folder that holds the running executable. The installation folder is derived from it, so the
// program runs the same from the build tree and from an installed tree.
std::filesystem::path executableDirectory();

// The installation root: the parent of the executable's "bin" folder, or the executable's own
// folder when it does not live in one (test binaries, benchmarks).
std::filesystem::path installationRoot();

} // namespace platform
