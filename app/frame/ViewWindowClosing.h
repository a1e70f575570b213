#pragma once

class QMdiSubWindow;

namespace app {

// Closes the window-area child of a chart or spreadsheet whose series or fields are gone, but
// not under a dialog of its own (a date range, a view's properties, the split wizard, a field's
// sheet): those live on their opener's stack with the view as parent, and closing the view
// would destroy them while they run. Each ends first (most on their own, once they hear of the
// deletion); the window looks again after.
void CloseOnceNoDialogRuns(QMdiSubWindow* sub);

} // namespace app
