#pragma once

#include <string>

namespace files {

// Whether the shared object at path exports a dynamic symbol of that name, read from the file's
// own symbol table: the library is never loaded to find out. False also for a file that is not a
// 64-bit little-endian ELF object or cannot be read.
bool ElfExportsSymbol(const std::string& path, const std::string& symbol);

} // namespace files
