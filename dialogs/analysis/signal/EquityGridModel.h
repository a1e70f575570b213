#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class CEquityByBarData;
class CEquityByBarDataPtrList;
class CEquityByTradeData;
class CEquityByTradeDataPtrList;
class CUDBTradingStyleData;

namespace dialogs {

// One cell of the equity grid as the simulator's records give it: a number in the column's format
// or a text, with the colour and bold mark some cells carry.
struct EquityCell {
    double value;        // the missing value for a text cell or an absent number
    std::string text;    // a text cell's text
    bool isText = false; // the column shows text (dates, exit reasons, counts written as text)
    QColor colour;       // invalid: the grid's own
    bool bold = false;
};

// The cells of one bar's row (columns 1 to 33) and one trade's row (columns 1 to 60), numbered as
// the grid numbers them (column 0 is the hidden row header).
EquityCell BarCell(const CEquityByBarData& bar, int column, const CUDBTradingStyleData& style,
                   const std::string& dateFormat);
EquityCell TradeCell(const CEquityByTradeData& trade, int column, const CUDBTradingStyleData& style,
                     const std::string& dateFormat);

// The equity grid's rows over the run's bar or trade list: one row per element, formatted when it
// is painted, so a long run costs nothing until it is seen. Rows past the loaded count show
// "<Loading>"; a closing message row ("No trades generated in date range.", the insufficient-funds
// row) may follow. Double-clicking a heading sorts by that column.
class EquityGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString heading;
        std::uint32_t format = 0; // DisplayFormatFlags
    };
    // A message row: its date-column text and its words in columns 3 onwards, bold.
    struct MessageRow {
        QString date;
        std::vector<QString> words;
    };

    using QAbstractTableModel::QAbstractTableModel;

    // Mode 0 trades, 1 bars; the lists are borrowed and may be null.
    void Setup(int mode, std::vector<Column> columns, const CEquityByBarDataPtrList* bars,
               const CEquityByTradeDataPtrList* trades, const CUDBTradingStyleData* style, std::string dateFormat);
    int Mode() const { return m_mode; }
    // Elements in the list.
    int ElementCount() const;
    int LoadedRows() const { return m_loaded; }
    void SetLoadedRows(int rows);
    void AddMessageRow(MessageRow row);
    const std::vector<MessageRow>& MessageRows() const { return m_messages; }
    // Sorts the element rows by a column (again: the other way round).
    void SortByColumn(int column);
    // The cell of a row as shown and as copied.
    QString DisplayText(int row, int column) const;
    QString CopyText(int row, int column) const;
    // The headings and the loaded rows, tab-separated, one line per row.
    QString CopyLoadedRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    EquityCell cell(int row, int column) const;
    int element(int row) const { return m_order.empty() ? row : m_order[static_cast<std::size_t>(row)]; }

    int m_mode = 1;
    std::vector<Column> m_columns;
    const CEquityByBarDataPtrList* m_bars = nullptr;
    const CEquityByTradeDataPtrList* m_trades = nullptr;
    const CUDBTradingStyleData* m_style = nullptr;
    std::string m_dateFormat;
    int m_loaded = 0;
    std::vector<MessageRow> m_messages;
    std::vector<int> m_order;
    int m_sortColumn = -1;
    bool m_sortDescending = false;
};

} // namespace dialogs
