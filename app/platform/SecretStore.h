#pragma once

#include <string>

namespace app {

// Where passwords of data-source and service accounts live: the desktop keyring. There is no
// plain-text fallback: when the keyring is not available, nothing is stored and nothing is read.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // False when the keyring refused or is not available.
    virtual bool Write(const std::string& key, const std::string& secret) = 0;
    // False when there is no entry or the keyring is not available.
    virtual bool Read(const std::string& key, std::string& secret) = 0;
    virtual bool Remove(const std::string& key) = 0;
};

// The desktop keyring through QtKeychain (Secret Service, KWallet), service "Orvanta".
class KeychainSecretStore : public SecretStore {
public:
    bool Write(const std::string& key, const std::string& secret) override;
    bool Read(const std::string& key, std::string& secret) override;
    bool Remove(const std::string& key) override;
};

} // namespace app
