// Builds the installation's seed files from the reviewable sources of database/functiondb/seed:
//   <share>/Seed/BWVQSeed.mdb  the seed function database every new work directory starts from;
//   <share>/BWVQSeed.vqf       the seed function file (the built-in definitions as a function file).
// Usage: orvanta_seedgen <source folder> <share folder>

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "tools/seedgen/TopologyRows.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <seed source folder> <share folder>\n", argv[0]);
        return 2;
    }
    const fs::path source(argv[1]);
    const fs::path share(argv[2]);
    const fs::path seed = share / CMDBDatabase::kSeedFolder / CMDBDatabase::kSeedFileName;

    std::string error;
    if (!database::MDBSeedBuilder::Build(source.string(), seed.string(), error, seedgen::AddEngineTopologies)) {
        std::fprintf(stderr, "seedgen: %s\n", error.c_str());
        return 1;
    }
    // Installation data: readable by every user; the copies in work directories are private.
    const auto readable =
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;
    std::error_code permissionError;
    fs::permissions(seed, readable, permissionError);

    // The seed function file is the definitions source itself, which the build has just checked.
    const fs::path definitions = source / database::MDBSeedBuilder::kDefinitionsFile;
    const fs::path functionFile = share / CMDBDatabase::kSeedFunctionFileName;
    const fs::path temp = functionFile.string() + ".building";
    std::error_code ec;
    if (fs::exists(definitions, ec)) {
        fs::copy_file(definitions, temp, fs::copy_options::overwrite_existing, ec);
        if (!ec)
            fs::rename(temp, functionFile, ec);
        if (ec) {
            fs::remove(temp);
            std::fprintf(stderr, "seedgen: cannot write %s: %s\n", functionFile.c_str(), ec.message().c_str());
            return 1;
        }
    } else {
        fs::remove(functionFile, ec);
    }
    return 0;
}
