#pragma once

#include "files/quantiset/SolutionFileFormat.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

class CMDBDatabase;

namespace files {

// Writes one quantiset into a quantiset file for a chosen target version: its header, its
// field-definition text (rewritten or refused where an older reader cannot take a line), its
// weight files, the user functions its fields compute with and its Kelvatra libraries. Lines end
// with CR LF; embedded library bytes stand unchanged between them. Works with the function
// database object the caller holds; the database is never changed.
class SolutionFileWriter {
public:
    explicit SolutionFileWriter(CMDBDatabase& database);

    // True when no step failed (also after a cancel, which sets cancelled: callers delete the
    // file then). errorText is emptied first and says why on false.
    bool WriteSolutionFile(std::int32_t solutionId, std::ostream& out, int targetVersion, bool& cancelled,
                           std::string& errorText);
    // Into the file at path (by default in the current version, as automation asks), which is
    // replaced only by a whole file; on failure (or a cancel) a file that was there keeps its bytes
    // and none is left otherwise.
    bool ExportSolutionToFile(std::int32_t solutionId, const std::string& path, bool& cancelled, std::string& errorText,
                              int targetVersion = solution::kCurrentVersion);
    // Closes the list under "a step performs", without internal (seed) definitions. False when a
    // listed or performed definition is missing.
    bool ExpandSolutionFunctionList(std::vector<long>& ids);

private:
    struct Exclusion {
        std::string field; // the "FIELD: " value
        long input;        // -1: the whole field
    };

    bool ScanPass(const std::string& internalPath, int targetVersion, std::vector<long>& functionIds,
                  std::vector<Exclusion>& exclusions, std::string& errorText);
    bool CopyPass(const std::string& internalPath, std::ostream& out, int targetVersion,
                  const std::vector<Exclusion>& exclusions, const std::string& quantisetName,
                  std::vector<std::string>& libraries, std::vector<int>& weightNumbers, std::string& errorText);

    CMDBDatabase& m_database;
};

} // namespace files
