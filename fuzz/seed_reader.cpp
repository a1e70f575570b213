// The seed sources (function file, topology and component tables): the first byte picks the
// file, the rest is its text. The build either makes the seed or says why not.

#include "fuzz/FuzzEntries.h"

#include "database/functiondb/MDBSeedBuilder.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

int fuzz::SeedReader(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const fs::path root = fs::temp_directory_path() / ("orvanta-fuzz-seed-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "src");
    const char* files[] = {database::MDBSeedBuilder::kDefinitionsFile, database::MDBSeedBuilder::kTopologiesFile,
                           database::MDBSeedBuilder::kComponentsFile};
    {
        std::ofstream out(root / "src" / files[data[0] % 3], std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    std::string error;
    database::MDBSeedBuilder::Build((root / "src").string(), (root / "seed.mdb").string(), error);
    std::error_code ec;
    fs::remove_all(root, ec);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::SeedReader)
