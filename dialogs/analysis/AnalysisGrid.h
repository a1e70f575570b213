#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QTableView>

#include <cstdint>
#include <vector>

namespace dialogs {

// The cells of a small display-only analysis grid: plain values in one array, formatted when they
// are written. Rows and columns count from 0; there are no header lines of Qt's own.
class AnalysisGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Static, Header, Button };
    struct Cell {
        QString text;             // what the cell shows
        double value = 0.0;       // a number cell's value
        bool numeric = false;     // written as a number
        std::uint32_t format = 0; // DisplayFormatFlags of a number cell
        Kind kind = Kind::Static; // a label (header look) or a push button
        bool bold = false;        // bold font
        QColor background;        // invalid: the grid's own
        QColor foreground;        // invalid: the grid's own
        Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
        QString toolTip; // plain text
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Empties the grid to rows x columns static cells.
    void Reset(int rows, int columns);
    Cell& At(int row, int column) { return m_cells[static_cast<std::size_t>(row * m_columns + column)]; }
    const Cell& At(int row, int column) const { return m_cells[static_cast<std::size_t>(row * m_columns + column)]; }
    // Tells the views that cells changed (after a batch of writes).
    void Changed();

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    int m_rows = 0;
    int m_columns = 0;
    std::vector<Cell> m_cells;
};

// A display-only analysis grid: a table view over its own cell model, without Qt's header lines,
// with joined cells, label and button cells, and the number-cell rules of the analysis pages.
class AnalysisGrid : public QTableView {
    Q_OBJECT
public:
    explicit AnalysisGrid(QWidget* parent = nullptr);

    AnalysisGridModel& Cells() { return m_model; }
    const AnalysisGridModel& Cells() const { return m_model; }

    // Empties the grid to rows x columns static cells with no joins.
    void Reset(int rows, int columns);
    void SetText(int row, int column, const QString& text);
    // A label: header look on the button face.
    void SetLabel(int row, int column, const QString& text, bool bold = false);
    void SetButton(int row, int column, const QString& caption);
    // The display format a later number in the cell is shown in.
    void SetFormat(int row, int column, std::uint32_t format);
    // A number in the cell's format; the missing value shows "n/a" as plain text.
    void SetValue(int row, int column, double value);
    void SetValue(int row, int column, double value, std::uint32_t format);
    // A number whose missing value shows as the format says (empty unless the format asks for
    // "n/a").
    void SetPlainValue(int row, int column, double value, std::uint32_t format);
    void SetBackground(int row, int column, const QColor& colour);
    void SetForeground(int row, int column, const QColor& colour);
    void SetBold(int row, int column, bool bold = true);
    void Join(int row, int column, int rows, int columns);
    // Fills the column widths in proportion to the given ones so that they take the whole width.
    void SetColumnWidths(const std::vector<int>& widths);
    // The text of a cell as shown.
    QString CellText(int row, int column) const { return m_model.At(row, column).text; }
    // Applies a batch of writes.
    void Refresh() { m_model.Changed(); }

    static QColor ButtonFace();

signals:
    void ButtonClicked(int row, int column);
    void CellDoubleClicked(int row, int column);

private:
    AnalysisGridModel m_model;
};

} // namespace dialogs
