#pragma once

// Profile sections and value names of the vendor sources whose settings live in the user's profile
// (the program reads them when it makes a source; the settings dialogs write them).
namespace feeds {

// Where the IQFeed client program listens and the key the vendor issued for the product
// (defaults: this machine, ports 5009 and 9100, no key).
inline constexpr const char* kIQFeedSection = "IQFeed";
inline constexpr const char* kIQFeedLevel1Host = "Level1 Host";
inline constexpr const char* kIQFeedLevel1Port = "Level1 Port";
inline constexpr const char* kIQFeedHistoryHost = "History Host";
inline constexpr const char* kIQFeedHistoryPort = "History Port";
inline constexpr const char* kIQFeedRegistrationKey = "Registration Key";

// Where the program finds the Prophet servers (each an https address) and the keyring name of the
// service's access token (never in the profile).
inline constexpr const char* kProphetSection = "Prophet";
inline constexpr const char* kProphetLoginServer = "Login Server";
inline constexpr const char* kProphetDataServer = "Data Server";
inline constexpr const char* kProphetStreamingServer = "Streaming Server";
inline constexpr const char* kProphetTokenName = "Prophet Access Token";

} // namespace feeds
