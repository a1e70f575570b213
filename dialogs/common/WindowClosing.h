#pragma once

class QWidget;

namespace dialogs {

// Marks, from now on, every window shown (a dialog, a box, a menu) with the event loop level it
// was shown at: CloseOnceNothingOfItRuns reads it. Called before a window's first dialog shows
// (by the series watch and the chart window); later calls do nothing.
void MarkShownWindowLevels();

// Closes a window that runs no loop of its own once nothing opened from it still runs: no dialog,
// box or menu of it (by parent) is still returning into a loop deeper than the one it was shown
// from. Those live on their opener's stack with the window as parent: even once ended, closing
// the window while they return destroys them under their caller. At once when none runs; else
// the window looks again every short while.
void CloseOnceNothingOfItRuns(QWidget* window);

} // namespace dialogs
