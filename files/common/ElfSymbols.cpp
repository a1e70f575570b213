/*
 * Loads the whole file into memory and walks the ELF section headers for dynamic symbol tables,
 * comparing the name of each defined symbol with the wanted one. Offsets and sizes come from the
 * file itself, so header and symbol fields are fetched through one bounds-checked reader. A
 * section header that reaches past the end of the data ends the search with false.
 */
#include "files/common/ElfSymbols.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace files {

namespace {

constexpr unsigned char kElfMagic[4] = {0x7f, 'E', 'L', 'F'};
constexpr unsigned char kElfClass64 = 2;
constexpr unsigned char kElfLittleEndian = 1;
constexpr std::uint32_t kSectionDynSym = 11;
constexpr std::uint16_t kUndefinedSection = 0;
// Libraries larger than this are not inspected.
constexpr std::uint64_t kMaxInspectedSize = 512ull * 1024 * 1024;

// The subtraction runs only once offset is known to lie within the data, so it cannot wrap as
// offset + sizeof(T) could. With 100 bytes, a 4-byte read passes at offset 96 and fails at 97. The
// copy also allows unaligned offsets.
template <typename T> bool readAt(const std::vector<char>& data, std::uint64_t offset, T& value)
{
    if (offset > data.size() || data.size() - offset < sizeof(T))
        return false;
    std::memcpy(&value, data.data() + offset, sizeof(T));
    return true;
}

} // namespace

bool ElfExportsSymbol(const std::string& path, const std::string& symbol)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return false;
    // The stream was opened at its end, so the position is the file size. A failed tellg gives -1,
    // which turns into a huge unsigned value and is refused by the upper limit.
    const auto size = static_cast<std::uint64_t>(in.tellg());
    if (size < 64 || size > kMaxInspectedSize)
        return false;
    std::vector<char> data(size);
    in.seekg(0);
    if (!in.read(data.data(), static_cast<std::streamsize>(size)))
        return false;
    if (std::memcmp(data.data(), kElfMagic, sizeof kElfMagic) != 0 ||
        static_cast<unsigned char>(data[4]) != kElfClass64 || static_cast<unsigned char>(data[5]) != kElfLittleEndian)
        return false;
    std::uint64_t sectionOffset = 0;
    std::uint16_t sectionSize = 0;
    std::uint16_t sectionCount = 0;
    if (!readAt(data, 0x28, sectionOffset) || !readAt(data, 0x3a, sectionSize) || !readAt(data, 0x3c, sectionCount))
        return false;
    constexpr std::uint16_t kSectionHeaderSize = 64;
    // Larger headers are accepted because the walk steps by the file's own sectionSize; smaller
    // ones could not hold the fields read below.
    if (sectionSize < kSectionHeaderSize)
        return false;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::uint64_t header = sectionOffset + std::uint64_t(i) * sectionSize;
        std::uint32_t type = 0;
        std::uint32_t link = 0;
        std::uint64_t offset = 0, bytes = 0, entrySize = 0;
        if (!readAt(data, header + 4, type) || !readAt(data, header + 0x18, offset) ||
            !readAt(data, header + 0x20, bytes) || !readAt(data, header + 0x28, link) ||
            !readAt(data, header + 0x38, entrySize))
            return false;
        // An ELF64 symbol takes 24 bytes. The test also rules out an entry size of zero, with
        // which the loop below would not advance.
        if (type != kSectionDynSym || entrySize < 24)
            continue;
        std::uint64_t strings = 0, stringBytes = 0;
        // For a symbol table, link is the index of the section that holds its names.
        const std::uint64_t linked = sectionOffset + std::uint64_t(link) * sectionSize;
        if (!readAt(data, linked + 0x18, strings) || !readAt(data, linked + 0x20, stringBytes) ||
            strings > size || size - strings < stringBytes)
            return false;
        for (std::uint64_t entry = offset; entry + entrySize <= offset + bytes && entry + entrySize <= size;
             entry += entrySize) {
            std::uint32_t name = 0;
            std::uint16_t sectionIndex = 0;
            readAt(data, entry, name);
            readAt(data, entry + 6, sectionIndex);
            // Section index 0 marks a symbol that the library needs from elsewhere and does not
            // define. The name test keeps room below at 1 or more.
            if (sectionIndex == kUndefinedSection || name >= stringBytes)
                continue;
            const char* text = data.data() + strings + name;
            const std::size_t room = static_cast<std::size_t>(stringBytes - name);
            // strnlen stops at the end of the string table even if the last name has no
            // terminator. Comparing lengths first keeps "open" from matching "open64".
            if (strnlen(text, room) == symbol.size() && std::memcmp(text, symbol.data(), symbol.size()) == 0)
                return true;
        }
    }
    return false;
}

} // namespace files
