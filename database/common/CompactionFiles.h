#pragma once

#include <string>
#include <vector>

namespace database {

// The files a compaction keeps beside a database while it swaps the compacted copy in.
inline constexpr const char* kCompactedSuffix = "_compacted";
inline constexpr const char* kBackupSuffix = "_backup";

// When the database file at path is missing but an interrupted compaction left its backup (or,
// without one, its compacted copy), moves that file back into place so that the next open finds
// the committed rows instead of creating an empty database. True when a file was restored.
bool RestoreAfterInterruptedCompaction(const std::string& path);

// When the database file at path is in place, removes what an interrupted compaction left beside
// it (its compacted copy, empty or whole, and its backup): a second copy of the database that
// nothing reads. The names of the files removed.
std::vector<std::string> RemoveCompactionLeftovers(const std::string& path);

} // namespace database
