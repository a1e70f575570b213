#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace files {

// SHA-256 of a byte stream, fed in pieces; shows the user which library a file embeds.
class Sha256 {
public:
    Sha256();
    void Update(const void* data, std::size_t size);
    // The lower-case hex digest; the object is spent afterwards.
    std::string HexDigest();

private:
    void Block(const std::uint8_t* block);

    std::array<std::uint32_t, 8> m_state;
    std::array<std::uint8_t, 64> m_buffer{};
    std::size_t m_buffered = 0;
    std::uint64_t m_length = 0;
};

} // namespace files
