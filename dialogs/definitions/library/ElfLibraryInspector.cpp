/*
 * Judges a library by reading its file: the header shows whether it can be loaded, the symbol
 * table what it exports.
 */
#include "dialogs/definitions/library/ElfLibraryInspector.h"

#include "files/common/ElfSymbols.h"

#include <array>
#include <fstream>

bool CElfLibraryInspector::IsLoadable(const std::string& path)
{
    // A 64-bit little-endian ELF shared object, the kind this program loads.
    std::ifstream in(path, std::ios::binary);
    // Eighteen bytes reach through the ELF type field at offset 16; a shorter file fails the read.
    std::array<char, 18> header{};
    if (!in.read(header.data(), header.size()))
        return false;
    constexpr char kSharedObject = 3;
    return header[0] == 0x7f && header[1] == 'E' && header[2] == 'L' && header[3] == 'F' && header[4] == 2 &&
           header[5] == 1 && header[16] == kSharedObject;
}

bool CElfLibraryInspector::Exports(const std::string& path, const std::string& symbol)
{
    return files::ElfExportsSymbol(path, symbol);
}

void CElfLibraryInspector::Install()
{
    static CElfLibraryInspector inspector;
    definitions::SetLibraryInspector(&inspector);
}
