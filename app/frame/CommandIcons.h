#pragma once

#include <QIcon>

namespace app {

struct CommandInfo;

// The icon of a command: the desktop theme's icon of that name when the theme has one, else a
// small drawn badge with the command's initials, so that every toolbar button shows something.
QIcon CommandIcon(const CommandInfo& command);
// The program's icon (frame, tray).
QIcon ProgramIcon();

} // namespace app
