#pragma once

#include <string>

// Registration of the automation server with the session bus: a D-Bus service file, so that a
// client that calls the program's bus name while it is not running starts it as an automation
// start. The program registers on every start that a client did not make, and on "/regserver";
// "/unregserver" removes the file.
namespace automation {

// "$XDG_DATA_HOME/dbus-1/services/" (or "~/.local/share/dbus-1/services/"), with its trailing "/".
std::string ServiceFileDirectory();
// The path of the program's service file in the folder.
std::string ServiceFilePath(const std::string& directory);
// The file's text: the bus name and the program started with "-automation".
std::string ServiceFileText(const std::string& programPath);
// Writes the file (replacing the program's own older one as a whole); false when it could not be
// written or the program path cannot be named in it.
bool RegisterServer(const std::string& programPath, const std::string& directory);
// Removes the program's file; true when none is left.
bool UnregisterServer(const std::string& directory);

} // namespace automation
