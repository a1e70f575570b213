#pragma once

#include <string>

namespace files {

// Whether signatureHex (64 bytes as hex) is the Ed25519 signature of message by the key whose
// 32 raw bytes publicKeyHex holds. False for any malformed key or signature.
bool VerifyServiceSignature(const std::string& publicKeyHex, const std::string& message,
                            const std::string& signatureHex);

// Lower-case hex SHA-256 of the bytes.
std::string Sha256Hex(const std::string& bytes);

} // namespace files
