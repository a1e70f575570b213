#include "views/grid/FittedColumns.h"

#include <QTableView>

#include <algorithm>

namespace views {

void FitColumn(QTableView& view, int column)
{
    view.resizeColumnToContents(column);
    if (view.columnWidth(column) > kMaxFittedColumnWidth)
        view.setColumnWidth(column, kMaxFittedColumnWidth);
}

bool WidenColumn(QTableView& view, int column, int wanted)
{
    const int width = std::min(wanted, kMaxFittedColumnWidth);
    if (width <= view.columnWidth(column))
        return false;
    view.setColumnWidth(column, width);
    return true;
}

} // namespace views
