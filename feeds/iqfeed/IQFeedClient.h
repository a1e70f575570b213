#pragma once

#include <functional>
#include <string>

namespace feeds {

// What the source asks of the vendor's client library: log the account in and start the client
// program, whose sockets the source then reads. The library exists only for Windows; the program
// installs none (the client must already be running), tests install a fake.
class IQFeedClient {
public:
    // The library's status report (both 0: connected; both non-zero: the connection was lost).
    using StatusCallback = std::function<void(int, int)>;

    virtual ~IQFeedClient() = default;
    // 0 when the client program was asked to start.
    virtual int RegisterClientApp(const std::string& product, const std::string& key, const std::string& version) = 0;
    virtual void RemoveClientApp() = 0;
    virtual void SetAutoLogin(const std::string& user, const std::string& password) = 0;
    virtual void ClearAutoLogin() = 0;
    virtual void SetCallbackFunction(StatusCallback callback) = 0;
};

} // namespace feeds
