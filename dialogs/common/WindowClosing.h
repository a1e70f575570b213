#pragma once

class QWidget;

namespace dialogs {

// The event loop level the calling (main) thread runs at now.
int CurrentLoopLevel();

// Closes a window that runs no loop of its own once control is back in the event loop it was
// opened from (openLevel, CurrentLoopLevel() then), at once when it is. A dialog opened from the
// window lives on its opener's stack with the window as parent: even once ended it is still
// returning while a deeper loop runs, and closing the window there would destroy it under its
// caller. The window looks again every short while.
void CloseOnceBackInItsLoop(QWidget* window, int openLevel);

// The level a modal window opened over another one returns to: its caller's, recorded when it
// was shown (its own loop runs one above); -1 when it is not modal or was shown before the
// recording started. A window opened from a menu's command or a dialog's button is made inside
// that loop and lives on below it once it ends: the loop of a dialog over it can stand at the
// level it was made at, so that level alone does not say that dialog has returned.
int ModalReturnLevel(const QWidget* window);
// Starts recording ModalReturnLevel (once for the application).
void RecordModalReturnLevels();

} // namespace dialogs
