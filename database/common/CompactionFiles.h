#pragma once

#include <string>

namespace database {

// The files a compaction keeps beside a database while it swaps the compacted copy in.
inline constexpr const char* kCompactedSuffix = "_compacted";
inline constexpr const char* kBackupSuffix = "_backup";

// When the database file at path is missing but an interrupted compaction left its backup (or,
// without one, its compacted copy), moves that file back into place so that the next open finds
// the committed rows instead of creating an empty database. True when a file was restored.
bool RestoreAfterInterruptedCompaction(const std::string& path);

} // namespace database
