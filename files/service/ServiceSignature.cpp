/*
 * Verifies Ed25519 signatures over messages and hashes bytes with SHA-256. Key and signature
 * arrive as hex, are decoded and length-checked, and only then reach OpenSSL. A failure in
 * decoding, setup or verification gives the same plain false, so callers can't tell the causes
 * apart.
 */
#include "files/service/ServiceSignature.h"

#include "files/common/Sha256.h"

#include <openssl/evp.h>

#include <memory>
#include <vector>

namespace files {

namespace {

// Takes both letter cases; "4f" gives 4 * 16 + 15 = 79. Empty text succeeds with no bytes, so the
// caller must check the length, and a failure can leave bytes partly filled.
bool fromHex(const std::string& hex, std::vector<unsigned char>& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    const auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    bytes.clear();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = nibble(hex[i]);
        const int low = nibble(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes.push_back(static_cast<unsigned char>(high * 16 + low));
    }
    return true;
}

} // namespace

bool VerifyServiceSignature(const std::string& publicKeyHex, const std::string& message,
                            const std::string& signatureHex)
{
    std::vector<unsigned char> key;
    std::vector<unsigned char> signature;
    if (!fromHex(publicKeyHex, key) || key.size() != 32 || !fromHex(signatureHex, signature) || signature.size() != 64)
        return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()), EVP_PKEY_free);
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // The digest argument stays null because Ed25519 does its own hashing.
    if (!pkey || !context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, pkey.get()) != 1)
        return false;
    // OpenSSL can also return negative values on error, so only exactly 1 counts as a match.
    return EVP_DigestVerify(context.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::string Sha256Hex(const std::string& bytes)
{
    Sha256 digest;
    digest.Update(bytes.data(), bytes.size());
    return digest.HexDigest();
}

} // namespace files
