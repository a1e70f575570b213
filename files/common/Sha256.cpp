/*
 * Computes SHA-256 over data that arrives in pieces of any size. Update gathers bytes in a 64-byte
 * buffer and passes each full one to Block, which folds it into the eight state words. HexDigest
 * sends the padding through the same Update and then prints the state, so it can be called only
 * once and no data may follow.
 */
#include "files/common/Sha256.h"

#include <algorithm>
#include <cstring>

namespace files {

namespace {

constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

constexpr std::uint32_t kInitialState[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                            0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlockSize = 64;
// Padding stops at byte 56 to leave 8 bytes for the message length: 56 + 8 = 64.
constexpr std::size_t kLengthOffset = 56;

// n must lie between 1 and 31, since 0 or 32 would shift a 32-bit value by its full width, which
// is undefined. The callers use 2 to 25.
std::uint32_t rotr(std::uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256()
{
    std::memcpy(m_state.data(), kInitialState, sizeof kInitialState);
}

void Sha256::Block(const std::uint8_t* block)
{
    std::uint32_t w[64];
    // Words are read high byte first whatever the host's byte order: bytes 61 62 63 80 give
    // 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[i] = (std::uint32_t(block[i * 4]) << 24) | (std::uint32_t(block[i * 4 + 1]) << 16) |
               (std::uint32_t(block[i * 4 + 2]) << 8) | std::uint32_t(block[i * 4 + 3]);
    // Each further word mixes those 2, 7, 15 and 16 places back, so starting at 16 never reads
    // before w[0].
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // These are copies: m_state must keep its old values for the additions after the rounds.
    auto [a, b, c, d, e, f, g, h] = m_state;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t s1 = rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25);
        const std::uint32_t ch = (e & f) ^ (~e & g);
        const std::uint32_t t1 = h + s1 + ch + kRoundConstants[i] + w[i];
        const std::uint32_t s0 = rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22);
        const std::uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
        const std::uint32_t t2 = s0 + maj;
        // The order matters: each variable is passed on before it is overwritten. Only e and a
        // receive new values.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    m_state[4] += e;
    m_state[5] += f;
    m_state[6] += g;
    m_state[7] += h;
}

void Sha256::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    m_length += size;
    // m_buffered is below 64 here, so take is at least 1 and the loop ends. With an empty buffer,
    // 100 bytes fill one block and leave 36 waiting.
    while (size > 0) {
        const std::size_t take = std::min(size, kBlockSize - m_buffered);
        std::memcpy(m_buffer.data() + m_buffered, bytes, take);
        m_buffered += take;
        bytes += take;
        size -= take;
        if (m_buffered == kBlockSize) {
            Block(m_buffer.data());
            m_buffered = 0;
        }
    }
}

std::string Sha256::HexDigest()
{
    // Taken before the padding, because Update adds the padding bytes to m_length too.
    const std::uint64_t bits = m_length * 8;
    const std::uint8_t pad = 0x80;
    Update(&pad, 1);
    const std::uint8_t zero = 0;
    // After a 3-byte message the marker makes 4 bytes and 52 zeros follow. With 56 bytes already
    // waiting, the zeros complete this block and run on to byte 56 of the next.
    while (m_buffered != kLengthOffset)
        Update(&zero, 1);
    std::uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
    // Fills the block exactly, so the last Block call happens inside this Update.
    Update(length, sizeof length);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string digest;
    // Eight digits for each word, highest first, so leading zeros are kept and the digest has 64
    // characters.
    for (const std::uint32_t word : m_state)
        for (int shift = 28; shift >= 0; shift -= 4)
            digest += kHex[(word >> shift) & 0xf];
    return digest;
}

} // namespace files
