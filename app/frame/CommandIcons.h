#pragma once

#include <QIcon>

namespace app {

struct CommandInfo;

// Where a command's icon comes from: the desktop's icon theme (Adwaita where the desktop's own
// theme lacks the name), one of the program's own drawings (a name starting with ":"), or, for a
// command with neither, a badge with its initials.
enum class CommandIconKind { Theme, Drawing, Badge };
CommandIconKind CommandIconSource(const CommandInfo& command);
// The command's icon from that source, so that every toolbar button shows something.
QIcon CommandIcon(const CommandInfo& command);
// The program's icon (frame, tray).
QIcon ProgramIcon();

} // namespace app
