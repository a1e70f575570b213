#pragma once

class QTableView;

namespace views {

// The one rule for a column of automatic width (one the user has not sized), in the series
// spreadsheet and in the Portfolio View: it is as wide as what it shows, up to
// kMaxFittedColumnWidth (a wider one would crowd out the others; the user may drag it wider).
inline constexpr int kMaxFittedColumnWidth = 100;

// Fits the column to its contents within the cap; may narrow it (a load, a rebuild).
void FitColumn(QTableView& view, int column);
// Widens the column to `wanted` within the cap, never narrows it (values that arrive while the
// column is shown, so that it does not jump); true when it changed.
bool WidenColumn(QTableView& view, int column, int wanted);

} // namespace views
