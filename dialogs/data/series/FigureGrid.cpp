/*
 * Gives figure grids a common look and divides their width between a name column and the figure
 * columns after it.
 */
#include "dialogs/data/series/FigureGrid.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>

namespace dialogs {

void SetUpFigureGrid(QTableView& grid)
{
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setWordWrap(false);
    grid.verticalHeader()->hide();
    grid.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid.verticalHeader()->setDefaultSectionSize(grid.fontMetrics().height() + 6);
}

bool FitFigureColumns(QTableView& grid, int nameColumn, int lastColumn, const QString& widestText)
{
    const QScrollBar* bar = grid.verticalScrollBar();
    // A visible bar narrows the viewport; adding it back keeps the widths steady when it appears.
    const int width = grid.viewport()->width() + (bar->isVisible() ? bar->width() : 0);
    const int eighth = std::max(width / 8, grid.fontMetrics().horizontalAdvance(widestText) + 12);
    const int figures = lastColumn - nameColumn;
    // With width 800, columns 0 to 4 and an eighth of 100, the name gets 800 - 400 - 1 = 399.
    grid.setColumnWidth(nameColumn, std::max(width - figures * eighth - 1, 0));
    for (int column = nameColumn + 1; column < lastColumn; ++column)
        grid.setColumnWidth(column, eighth);
    const bool gaveWay = bar->isVisible();
    // Only this column shrinks, here from 100 to 84.
    grid.setColumnWidth(lastColumn, gaveWay ? std::max(eighth - 16, 0) : eighth);
    return gaveWay;
}

} // namespace dialogs
