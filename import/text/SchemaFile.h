#pragma once

#include <mutex>

namespace import {

// The one hold over the work folder's schema.ini inside this process. The wizard writes its file's
// section on the main thread while the import worker writes a client's file's section and reads
// the sections it loads; the file lock beside schema.ini keeps other processes out but never
// conflicts inside one process, and a rewrite (a copy renamed over the file) that ran beside an
// append lost the appended section. Every read and write of the file takes this hold first, for
// as long as the file is open, and never around a wait of its retries.
std::unique_lock<std::mutex> HoldSchemaFile();
// The hold only when it is free at once (owns_lock() tells): for a caller that must not wait.
std::unique_lock<std::mutex> HoldSchemaFile(std::try_to_lock_t);

} // namespace import
