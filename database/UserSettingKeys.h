#pragma once

#include <string>

namespace database {

// The password of the three database files: a configuration value of the program's profile.
// The files carry no password here; the value is passed in the connect text and ignored.
inline constexpr const char* kDatabasePasswordKey = "Database Password";
std::string GetDatabasePassword();

} // namespace database
