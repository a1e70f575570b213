#pragma once

class QMdiSubWindow;

namespace app {

// Closes the window-area child of a chart whose every field is gone (its deleted series is its
// watch's), but not under a dialog of its own (a date range, a view's properties, a field's
// sheet): those live on their opener's stack with the view as parent, and closing the view
// would destroy them while they run. Each ends first and has returned; the window looks again after.
void CloseOnceNoDialogRuns(QMdiSubWindow* sub);

} // namespace app
