#pragma once

#include "views/grid/GridCells.h"
#include "views/grid/GridIconControlAttribute.h"
#include "views/grid/GridTreeControlAttribute.h"

#include <QAbstractTableModel>
#include <QColor>

#include <cstdint>
#include <vector>

// One cell of a small grid: its value text, display flags, control and look.
struct GridCell {
    QString value;           // value text, caption of a button, or text
    std::uint32_t flags = 0; // DisplayFormatFlags of formatted cells
    int control = views::kStandardControl;
    QColor background; // invalid: the view's
    QColor foreground; // invalid: the view's
    bool bold = false;
    bool readOnly = true;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    CGridIconControlAttribute icon;
    CGridTreeControlAttribute tree;
};

// A grid of plain cells in one array, row after row, for the panes' small grids. Cells are drawn by
// the controls their control ids name; numbers stay value texts until a control draws them.
class CGridTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CGridTableModel(int rows, int columns, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const GridCell& Cell(int row, int column) const;
    // Replaces a cell and tells the views.
    void SetCell(int row, int column, const GridCell& cell);
    // Changes a cell in place and tells the views.
    template <typename Change> void ChangeCell(int row, int column, Change change)
    {
        change(m_cells[Offset(row, column)]);
        const QModelIndex at = index(row, column);
        emit dataChanged(at, at);
    }
    void AppendRows(int count);
    // Removes every row from row on.
    void TruncateRows(int row);

signals:
    // A value text changed through an editor (not through SetCell or ChangeCell).
    void CellEdited(int row, int column);

private:
    size_t Offset(int row, int column) const
    {
        return static_cast<size_t>(row) * static_cast<size_t>(m_columns) + static_cast<size_t>(column);
    }

    int m_rows;
    int m_columns;
    std::vector<GridCell> m_cells;
};
