#pragma once

#include <string>

namespace platform {

// File steps that survive a power loss or a kill: what they report done is on disk.

// Flushes the file's contents to disk. False when it cannot be opened or synced.
bool SyncFile(const std::string& path);

// Flushes the folder's entries (new names, renames, removals) to disk.
bool SyncFolder(const std::string& folder);

// Flushes the folder that holds path.
bool SyncParentFolder(const std::string& path);

// Replaces target by source in one atomic rename(2) after syncing source, then syncs the folder:
// at every moment target is either the old file or the complete new one.
bool ReplaceDurably(const std::string& source, const std::string& target);

} // namespace platform
