#pragma once

namespace processing {

// Lets the C library's allocator keep memory that the worker threads free at the end of a field
// for the next field (once per process; later calls do nothing).
void KeepFreedMemoryForWorkers();

} // namespace processing
