#pragma once

class QString;
class QTableView;

namespace dialogs {

// What the signal and prediction grids of the series sheet share.

// Whole rows selected, several at once, nothing edited, one line a row at a fixed height, no
// row header.
void SetUpFigureGrid(QTableView& grid);

// The widths of a grid of a name column followed by its figure columns up to lastColumn: each
// figure column an eighth of the width but never narrower than the widest text, the name the
// rest; the last column gives way to the scroll bar once the rows no longer fit. True when it
// gave way.
bool FitFigureColumns(QTableView& grid, int nameColumn, int lastColumn, const QString& widestText);

} // namespace dialogs
