#pragma once

#include "automation/AutoResult.h"

#include <string>

namespace automation {

class AutomationHost;

// The files an automation client names. A client is outside input: it names a file by a bare
// name only, inside the work directory's "Automation" folder, and a file written for it never
// replaces one that exists.
inline constexpr const char* kClientFileFolder = "Automation";

// The folder with its trailing "/".
std::string ClientFileDirectory(const AutomationHost& host);
// True for a name without folder parts: not empty, no "/" or "\", not "." or "..", no control
// characters.
bool IsBareFileName(const std::string& name);
// The full path of the named file: E_INVALIDARG for an empty or not bare name; for a file to be
// written, E_FILE_EXISTS when it exists already (the folder is made when missing); for a file to
// be read, E_INVALIDARG when it is missing.
HRESULT ResolveClientFile(const AutomationHost& host, const std::string& name, bool forWriting, std::string& path);

} // namespace automation
