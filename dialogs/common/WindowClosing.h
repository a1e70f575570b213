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

} // namespace dialogs
