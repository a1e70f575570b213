#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <cstdint>
#include <vector>

namespace dialogs {

// The rows of the signals grid as plain values: field id, origin flags, the decorated name with
// its icon and tooltip, and three figures that are formatted when they are painted.
class CDataSignalsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { kFieldIdColumn = 0, kFlagsColumn, kNameColumn, kReturnColumn, kTradesColumn, kWinsColumn };
    // Icon indices of the name cell.
    enum Icon { kNoIcon = 0, kPrimaryIcon = 3, kSecondaryIcon = 4, kServiceIcon = 5 };

    struct Row {
        long fieldId = 0;              // 0 for the comparison rows
        std::uint32_t originFlags = 0; // the field's [Origin Flags]
        QString name;                  // as shown, decorations included
        QString toolTip;               // plain text
        int icon = kNoIcon;
        bool bold = false;
        double figures[3] = {0, 0, 0}; // return, trades, wins
        std::uint32_t status = 0;      // a DisplayFormatFlags status bit drawn instead of the figures
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Headers of return and trades: "Overall" for intraday series, else "Annualized"/"Annual".
    void SetIntraday(bool intraday);
    void SetRows(std::vector<Row> rows);
    const std::vector<Row>& Rows() const { return m_rows; }
    // Orders the rows by a column: figures and field ids descending, names ascending; rows showing
    // a status count as 0, as their cells hold "0".
    void SortByColumn(int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The display format of a figure column.
    static std::uint32_t ColumnFormat(int column);
    // What a cell shows (figures formatted, statuses as their texts).
    QString CellText(int row, int column) const;

private:
    std::vector<Row> m_rows;
    bool m_intraday = false;
};

} // namespace dialogs
