#pragma once

#include <QString>

namespace help {

// Whether the address is one the program opens: an absolute http:// or https:// address with a
// host. Anything else (files, scripts, other schemes) is never handed to the desktop.
bool IsOpenableWebAddress(const QString& address);
// Opens the address in the user's browser through the desktop services (never a shell); false
// when it is not openable or the desktop refused it.
bool OpenWebPage(const QString& address);

} // namespace help
