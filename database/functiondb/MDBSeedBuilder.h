#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>

class CMDBDatabase;

namespace database {

// Makes the seed function database "BWVQSeed.mdb" that every new work directory starts from.
//
// The seed is built from reviewable text files of one source folder (database/functiondb/seed in the
// repository; database/functiondb/seed/README.md describes them):
//   definitions.vqf  a seed function file: groups and the built-in definitions (ids below 10000)
//                    with their inputs and steps, in the function-file lines;
//   topologies.csv   further rows of "Topologies";
//   components.csv   the "Components" rows of the topologies of topologies.csv.
// Every file is optional; a missing one adds no rows. The result holds every table of the
// function database in its current layout and the setting "MDB Version" = "9".
class MDBSeedBuilder {
public:
    static constexpr const char* kDefinitionsFile = "definitions.vqf";
    static constexpr const char* kTopologiesFile = "topologies.csv";
    static constexpr const char* kComponentsFile = "components.csv";

    // Adds rows that do not come from the source folder (the engine's topologies) and answers
    // the topology codes it added; topologies.csv may not list them again.
    using BuiltInRows = std::function<std::set<std::int32_t>(CMDBDatabase&)>;

    // Builds the seed from sourceFolder into outputFile, replacing it in one step when done.
    // False with the reason in error when an input is malformed or the file cannot be made;
    // the output is then left as it was.
    static bool Build(const std::string& sourceFolder, const std::string& outputFile, std::string& error,
                      const BuiltInRows& builtInRows = {});
};

} // namespace database
