#pragma once

#include <chrono>

class QWidget;

namespace dialogs {

// Marks, from now on, every window shown (a dialog, a box, a menu) with the event loop level it
// was shown at: CloseOnceNothingOfItRuns reads it. Called before a window's first dialog shows
// (by every watch, made with its window); later calls do nothing.
void MarkShownWindowLevels();

// Closes a window that runs no loop of its own once nothing opened from it still runs: no dialog,
// box or menu of it (by parent) is still returning into a loop deeper than the one it was shown
// from. Those live on their opener's stack with the window as parent: even once ended, closing
// the window while they return destroys them under their caller. At once when none runs; else
// the window looks again every short while.
void CloseOnceNothingOfItRuns(QWidget* window);
// How long such a window waits before it looks again (kCloseRecheckInterval; process-wide).
// Tests shorten it: a test that waits for the window's end waits for the fact, not the look.
inline constexpr std::chrono::milliseconds kCloseRecheckInterval{200};
void SetCloseRecheckInterval(std::chrono::milliseconds interval);

// The level a modal window opened over another one returns to: its caller's, recorded when it
// was shown (its own loop runs one above); -1 when it is not modal or was shown before the
// recording started. A window opened from a menu's command or a dialog's button is made inside
// that loop and lives on below it once it ends: the loop of a dialog over it can stand at the
// level it was made at, so that level alone does not say that dialog has returned.
int ModalReturnLevel(const QWidget* window);
// Starts recording ModalReturnLevel (once for the application).
void RecordModalReturnLevels();

} // namespace dialogs
