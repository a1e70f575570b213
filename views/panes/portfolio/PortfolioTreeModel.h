#pragma once

// moc reads no further: the system headers these pull in are beyond its parser.
#ifndef Q_MOC_RUN
#include "views/panes/portfolio/PortfolioTreeTypes.h"
#endif

#include <QAbstractTableModel>

#include <vector>

namespace views {

// The portfolio tree's rows in the grid's own row and column numbers (rows 0 and 1 the header,
// row 2 the widths, row 3 the root; columns 0 to 2 the hidden ids, 3 the tree, 4 on the display
// fields): one row store, no item per cell. Numbers are kept as their stored text and formatted
// when they are shown.
class PortfolioTreeModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // Roles beyond Qt's: the row's level, expanded and has-children flags, for the tree cell.
    // kSignalIconRole: the signal icon a value cell draws as the grid's cells draw it (-1 none);
    // kFormatFlagsRole: a value cell's display format flags.
    enum Role : int {
        kLevelRole = Qt::UserRole + 1,
        kExpandedRole,
        kHasChildrenRole,
        kStoredTextRole,
        kSignalIconRole,
        kFormatFlagsRole
    };

    explicit PortfolioTreeModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // The column header is a thin bar for resizing: it shows no text.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    int RowCount() const { return static_cast<int>(m_rows.size()); }
    int ColumnCount() const { return m_columns; }
    int LastRow() const { return RowCount() - 1; }
    int LastColumn() const { return m_columns - 1; }
    TreeRow& Row(int row) { return m_rows[static_cast<std::size_t>(row)]; }
    const TreeRow& Row(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
    // The cell of column 3 or a display column; null for the id columns or outside the grid.
    TreeCell* Cell(int row, int column);
    const TreeCell* Cell(int row, int column) const;
    // Column 0, 1 or 2 as the grid keeps it (0 beyond the last row).
    long IdAt(int row, int column) const;

    // Whole-grid changes: the views are told once at the end.
    void BeginRebuild();
    void EndRebuild();
    // Cuts or grows the grid (rows and columns); new cells are empty.
    void Resize(int rows, int columns);
    // Inserts an empty row at row; an empty column at column.
    void InsertRow(int row);
    void InsertColumn(int column);
    void SwapRows(int a, int b);
    // Tells the views that cells changed.
    void CellsChanged(int row, int firstColumn, int lastColumn);
    void RowChanged(int row) { CellsChanged(row, 0, LastColumn()); }

    // The text a cell shows (formatted numbers, status texts, captions as they stand).
    QString ShownText(int row, int column) const;

    // While the tree is rebuilt the views are not told about each cell.
    bool IsRebuilding() const { return m_rebuilding > 0; }
    // While one row is filled its cells are told about once, at the end.
    void BeginRowUpdate(int row) { m_batchRow = row; }
    void EndRowUpdate();
    // While a loading step fills rows, the views are told once, of the rows it changed.
    void BeginRowsUpdate();
    void EndRowsUpdate();

signals:
    // An in-place rename was typed into the tree column (the window validates and stores it).
    void renameRequested(int row, const QString& text);

private:
    std::vector<TreeRow> m_rows;
    int m_columns = 0;
    int m_rebuilding = 0;
    int m_batchRow = -1;
    // The rows changed within BeginRowsUpdate and EndRowsUpdate (first above last: none yet).
    struct ChangedRows {
        int depth = 0;
        int first = 0;
        int last = -1;
    } m_changedRows;
};

} // namespace views
