#pragma once

#include <string>

namespace files {
class ServiceHost;
}

// The user's registration with the solution service. The profile keeps the contact data; the
// password, which the server assigned, lives in the keyring with the e-mail address.
struct CServiceAccount {
    bool registered = false;
    std::string email;
    std::string prefix; // "Mr.", "Mrs.", "Ms." or "Dr."
    std::string firstName;
    std::string lastName;
    std::string phone;
    bool notify = true; // notify of product updates
    std::string password;

    // The profile value "Settings"/"Controls" of the account.
    static constexpr const char* kProfileKey = "Controls";

    // The password comes from the keyring, or else from what this session kept of it.
    void Load(files::ServiceHost& host);
    // False when the keyring did not take the password: it is then kept for the session only.
    bool Save(files::ServiceHost& host) const;
    bool IsEqual(const CServiceAccount& other) const;

    // The profile text (scrambled), without the password.
    std::string ToProfileText() const;
    void FromProfileText(const std::string& text);
};
