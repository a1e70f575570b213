#pragma once

#include <QAbstractTableModel>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The table of a spreadsheet window without an item per cell: the row dates and one array of
// doubles per field column, formatted at paint time. Rows whose values have not been filled yet
// show "<Loading>" beside their true date. Column 0 holds the dates. Sorting reorders a row
// permutation, never the arrays.
class SeriesGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        std::string header;
        std::int32_t format = 0;
        bool editable = false;
        int shift = 0; // rows the values are shown lower
        // Optimisation subsets (training, cross validation, test) of a prediction or signal:
        // start and end days of each, 0 when the subset is not set. Cells of values dated
        // within one are tinted.
        std::array<std::array<double, 2>, 3> subsets{};
    };
    // The view's check and store of an edited value: (row, field column, text) -> accepted.
    using EditHandler = std::function<bool(int row, int column, const std::string& text)>;

    // values: per field column, the whole column when it is already known (one value per row),
    // else empty (the column starts empty and is filled by SetValues).
    // dateFormat: how the date column writes its dates (DateTime::Format).
    void Reset(std::vector<double> dates, int dataRows, std::vector<Column> columns, std::string dateFormat,
               std::vector<std::vector<double>> values = {});
    // Stores filled values of one column from a (data) row on and marks those rows loaded.
    void SetValues(int column, int firstRow, const std::vector<double>& values);
    void MarkLoaded(int firstRow, int lastRow);
    void SetValue(int row, int column, double value);
    void SetFinished(bool finished);
    void SetEditHandler(EditHandler handler) { m_editHandler = std::move(handler); }
    void SetColumnFormat(int column, std::int32_t format);

    // ---- reading (rows and columns as shown) ----
    int DataRows() const { return m_dataRows; }
    int FieldColumns() const { return static_cast<int>(m_columns.size()); }
    double RowDate(int row) const;
    // The date of a stored row, whatever the sort order: the blocks are filled by stored rows.
    double StoredDate(int storedRow) const { return m_dates[static_cast<std::size_t>(storedRow)]; }
    // The shown row of the first stored row dated on or after the date (the row count when none is).
    int RowOfDate(double date) const;
    double Value(int row, int column) const;
    bool IsLoaded(int row) const;
    bool IsFinished() const { return m_finished; }
    const Column& ColumnAt(int column) const { return m_columns[static_cast<std::size_t>(column - 1)]; }
    std::string CellText(int row, int column) const;
    // The cell's text as an editor starts with it (the shown text without thousands separators).
    std::string EditText(int row, int column) const;
    // The stored value as text ("%.13g"; status texts and the date column as shown).
    std::string ValueText(int row, int column) const;
    // What a copy takes: the shown text, except the raw value of a signal-icon column.
    std::string CopyText(int row, int column) const;
    // A field column drawn with signal icons.
    bool IsSignalColumn(int column) const;
    // The stored row behind a shown row (sorting permutes them).
    int StoredRow(int row) const { return m_order.empty() ? row : m_order[static_cast<std::size_t>(row)]; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

private:
    std::string CellText(int row, int column, bool forEditing) const;
    // The tint of a field cell by the subset its value's date lies in; none outside them.
    QVariant SubsetBackground(int row, int column) const;

    std::vector<double> m_dates;
    int m_dataRows = 0;
    std::string m_dateFormat;
    std::vector<Column> m_columns;
    std::vector<std::vector<double>> m_values; // [column - 1][stored row]
    std::vector<std::uint8_t> m_loaded;        // per stored row
    std::vector<int> m_order;                  // shown row -> stored row; empty: unsorted
    bool m_finished = false;
    EditHandler m_editHandler;
};
