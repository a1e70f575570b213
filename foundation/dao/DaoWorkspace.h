#pragma once

#include <string>

// Compaction of database files, owned by each database object. Compacting writes a fresh copy
// of a closed (or idle) file without its free pages (VACUUM INTO); the caller swaps the files.
class CDaoWorkspace {
public:
    CDaoWorkspace() = default;
    virtual ~CDaoWorkspace() = default;

    // Nothing when either path is empty. The destination must not exist or be empty; it is created
    // readable by its owner only and then given the source's permissions before it is filled.
    // options and the connect strings are accepted and not used.
    void CompactDatabase(const std::string& sourcePath, const std::string& destinationPath,
                         const std::string& destinationConnect = {}, int options = 0,
                         const std::string& sourceConnect = {});
};
