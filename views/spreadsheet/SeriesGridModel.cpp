/*
 * Feeds a Qt table view with a date column and value columns held as one array per column, in date
 * order. Reset sets up the arrays, SetValues and MarkLoaded fill them piece by piece, and
 * SetFinished opens editable cells. Sorting moves no values: it builds m_order, a list of stored
 * rows in display order, which is empty while the table is unsorted. SetValues and MarkLoaded take
 * stored rows, whereas the cell methods take displayed rows and translate them with StoredRow.
 * Column 0 is the date, so value column c lies at index c - 1.
 */
#include "views/spreadsheet/SeriesGridModel.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
#include "views/grid/GridCells.h"

#include <QBrush>
#include <QColor>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>

namespace {
const char* const kLoadingText = "<Loading>";
// Training, cross validation and test subsets.
const QColor kSubsetBackgrounds[3] = {QColor(223, 191, 191), QColor(191, 223, 191), QColor(191, 191, 223)};
} // namespace

void SeriesGridModel::Reset(std::vector<double> dates, int dataRows, std::vector<Column> columns,
                            std::string dateFormat, std::vector<std::vector<double>> values)
{
    beginResetModel();
    m_dates = std::move(dates);
    m_dataRows = dataRows;
    m_dateFormat = std::move(dateFormat);
    m_columns = std::move(columns);
    // Value reads without checking bounds, so each column must have an array exactly as long as
    // the dates. With 3 columns, 100 dates and only 2 arrays given, the third becomes 100 missing
    // values. An array of the wrong length is replaced whole, not padded.
    values.resize(m_columns.size());
    for (auto& column : values)
        if (column.size() != m_dates.size())
            column.assign(m_dates.size(), foundation::kMissingValue);
    m_values = std::move(values);
    m_loaded.assign(m_dates.size(), 0);
    // An old order would point to rows of the previous data, so a reset table is always unsorted.
    m_order.clear();
    m_finished = false;
    endResetModel();
}

// Emits no signal: the rows show their values once MarkLoaded announces them. Values that run past
// the last row are dropped.
void SeriesGridModel::SetValues(int column, int firstRow, const std::vector<double>& values)
{
    auto& target = m_values[static_cast<std::size_t>(column - 1)];
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t row = static_cast<std::size_t>(firstRow) + i;
        if (row < target.size())
            target[row] = values[i];
    }
}

void SeriesGridModel::MarkLoaded(int firstRow, int lastRow)
{
    // The end is cut to the last row. An empty table gives -1 here, so the next test returns
    // before the fill.
    lastRow = std::min(lastRow, static_cast<int>(m_loaded.size()) - 1);
    if (firstRow > lastRow)
        return;
    std::fill(m_loaded.begin() + firstRow, m_loaded.begin() + lastRow + 1, std::uint8_t{1});
    // In a sorted table neighbouring stored rows may be displayed far apart, so the whole table is
    // announced instead of one range.
    if (m_order.empty())
        emit dataChanged(index(firstRow, 0), index(lastRow, FieldColumns()));
    else
        emit dataChanged(index(0, 0), index(rowCount() - 1, FieldColumns()));
}

// The row is a displayed one here, unlike in SetValues. The order is not rebuilt, so an edited row
// keeps its place in a sorted table until the next sort.
void SeriesGridModel::SetValue(int row, int column, double value)
{
    m_values[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(StoredRow(row))] = value;
    emit dataChanged(index(row, column), index(row, column));
}

void SeriesGridModel::SetFinished(bool finished)
{
    m_finished = finished;
    if (rowCount() > 0)
        emit dataChanged(index(0, 1), index(rowCount() - 1, FieldColumns()), {});
}

void SeriesGridModel::SetColumnFormat(int column, std::int32_t format)
{
    m_columns[static_cast<std::size_t>(column - 1)].format = format;
}

double SeriesGridModel::RowDate(int row) const
{
    if (row < 0 || row >= rowCount())
        return 0.0;
    return m_dates[static_cast<std::size_t>(StoredRow(row))];
}

// Finds the first row whose date is not before the given one. With dates 10, 20 and 30, date 15
// gives stored row 1, and date 40 gives 3, one past the end, which callers must expect. If the
// order is {2, 0, 1}, stored row 1 is displayed at position 2, and that is returned.
int SeriesGridModel::RowOfDate(double date) const
{
    // Stored rows are in date order; a sorted table shows that row elsewhere.
    const int stored = static_cast<int>(std::lower_bound(m_dates.begin(), m_dates.end(), date) - m_dates.begin());
    if (m_order.empty() || stored >= rowCount())
        return stored;
    return static_cast<int>(std::find(m_order.begin(), m_order.end(), stored) - m_order.begin());
}

double SeriesGridModel::Value(int row, int column) const
{
    return m_values[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(StoredRow(row))];
}

bool SeriesGridModel::IsLoaded(int row) const
{
    return m_loaded[static_cast<std::size_t>(StoredRow(row))] != 0;
}

std::string SeriesGridModel::CellText(int row, int column) const
{
    return CellText(row, column, false);
}

std::string SeriesGridModel::EditText(int row, int column) const
{
    return CellText(row, column, true);
}

std::string SeriesGridModel::CellText(int row, int column, bool forEditing) const
{
    if (column == 0) {
        const foundation::DateTime date(RowDate(row));
        return date.Format(m_dateFormat);
    }
    // This test has to come before the value is read: a row still waiting usually holds missing
    // values and would look empty instead of loading. Dates are known from Reset on, so column 0
    // is answered before it.
    if (!IsLoaded(row))
        return kLoadingText;
    const double x = Value(row, column);
    if (foundation::IsMissing(x))
        return {};
    if (std::isinf(x) && x > 0)
        return "<infinity>";
    // A NaN that does not count as missing shares the text of negative infinity.
    if (std::isinf(x) || std::isnan(x))
        return "<-infinity>";
    // What an editor starts with has no thousands separators: a typed number's reading refuses
    // them, so taking the text back stores the same number.
    const auto format = static_cast<std::uint32_t>(ColumnAt(column).format);
    return dialogs::FormatNumber(x, forEditing ? format & ~dialogs::kFormatThousands : format);
}

std::string SeriesGridModel::ValueText(int row, int column) const
{
    if (column == 0 || !IsLoaded(row))
        return CellText(row, column);
    const double x = Value(row, column);
    if (foundation::IsMissing(x) || std::isinf(x) || std::isnan(x))
        return CellText(row, column);
    // The number is written with up to 13 significant digits whatever the column's format, so 1/3
    // gives 0.3333333333333 and 0.1 + 0.2 gives 0.3. Missing and infinite values have left above
    // with their cell text.
    constexpr int kValueDigits = 13;
    char buffer[32];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, kValueDigits);
    return error == std::errc() ? std::string(buffer, end) : CellText(row, column);
}

bool SeriesGridModel::IsSignalColumn(int column) const
{
    constexpr std::uint32_t kSignalBits = dialogs::kFormatSignal | dialogs::kFormatSignalIconOnly;
    return column > 0 && column <= FieldColumns() &&
           (static_cast<std::uint32_t>(ColumnAt(column).format) & kSignalBits) != 0;
}

// A signal column shows an icon, so the copy takes the number behind it.
std::string SeriesGridModel::CopyText(int row, int column) const
{
    // As the cell shows it, thousands separators included: a paste takes them back.
    return IsSignalColumn(column) ? ValueText(row, column) : CellText(row, column);
}

int SeriesGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_dates.size());
}

int SeriesGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FieldColumns() + 1;
}

QVariant SeriesGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(CellText(index.row(), index.column()));
    case Qt::EditRole:
        return QString::fromStdString(EditText(index.row(), index.column()));
    case views::kValueTextRole:
        return QString::fromStdString(ValueText(index.row(), index.column()));
    case views::kFormatFlagsRole:
        return index.column() > 0 ? QVariant(static_cast<quint32>(ColumnAt(index.column()).format)) : QVariant();
    case views::kControlRole:
        // Signal columns draw their icons; the other cells are the view's own text cells.
        return IsSignalColumn(index.column()) ? views::kFormattedStaticControl : views::kStandardControl;
    case Qt::TextAlignmentRole:
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                   : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        if (index.column() == 0)
            return {};
        // The subset tint is tried first and so wins over the grey of a read-only column.
        if (QVariant tint = SubsetBackground(index.row(), index.column()); tint.isValid())
            return tint;
        // Read-only columns (and the projected rows) on the button face; editable ones white.
        if (!ColumnAt(index.column()).editable || index.row() >= m_dataRows)
            return QBrush(QColor(0xF0, 0xF0, 0xF0));
        return {};
    case Qt::ForegroundRole:
        if (index.column() > 0 && IsLoaded(index.row())) {
            const auto colour = dialogs::FormattedCellColour(
                Value(index.row(), index.column()), static_cast<std::uint32_t>(ColumnAt(index.column()).format));
            if (colour)
                return QBrush(QColor(colour->red, colour->green, colour->blue));
        }
        return {};
    default:
        return {};
    }
}

QVariant SeriesGridModel::SubsetBackground(int row, int column) const
{
    const Column& c = ColumnAt(column);
    // A shifted value stands lower than its own date's row.
    const int source = StoredRow(row) - c.shift;
    if (source < 0 || !IsLoaded(row))
        return {};
    const double date = m_dates[static_cast<std::size_t>(source)];
    for (std::size_t k = 0; k < c.subsets.size(); ++k) {
        const auto& [start, end] = c.subsets[k];
        // A start of 0.0 marks a subset that is not set. Both ends belong to the range, and where
        // ranges overlap the first one wins. Its position also picks the colour, so the subsets
        // must come in the order of kSubsetBackgrounds.
        if (start != 0.0 && date >= start && date <= end)
            return QBrush(kSubsetBackgrounds[k]);
    }
    return {};
}

QVariant SeriesGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Numbers the displayed positions, so the header still reads 1, 2, 3 after a sort.
    if (orientation == Qt::Vertical)
        return section + 1;
    if (section == 0)
        return QStringLiteral("Date");
    if (section <= FieldColumns())
        return QString::fromStdString(ColumnAt(section).header);
    return {};
}

Qt::ItemFlags SeriesGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags; // the space outside the cells takes nothing
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() > 0 && m_finished && index.row() < m_dataRows && ColumnAt(index.column()).editable)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// Nothing is stored here. The handler gets the displayed row, the column and the typed text, and
// its answer tells the view whether the edit was taken. Without a handler every edit is refused.
bool SeriesGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable) || !m_editHandler)
        return false;
    return m_editHandler(index.row(), index.column(), value.toString().toStdString());
}

void SeriesGridModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column > FieldColumns())
        return;
    emit layoutAboutToBeChanged();
    // Each sort starts from the stored order, not from the current one, so equal values always end
    // up in date order under the stable sort.
    std::vector<int> rows(m_dates.size());
    std::iota(rows.begin(), rows.end(), 0);
    const bool ascending = order == Qt::AscendingOrder;
    // Dates by date, fields by value; empty cells last either way.
    auto key = [&](int stored) {
        return column == 0 ? m_dates[static_cast<std::size_t>(stored)]
                           : m_values[static_cast<std::size_t>(column - 1)][static_cast<std::size_t>(stored)];
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        const double x = key(a);
        const double y = key(b);
        const bool xEmpty = foundation::IsMissing(x) || std::isnan(x);
        const bool yEmpty = foundation::IsMissing(y) || std::isnan(y);
        // When just one of the two is empty, the filled one goes first whatever the direction.
        // Values 5, missing, 2 give the order {2, 0, 1} ascending and {0, 2, 1} descending.
        if (xEmpty != yEmpty)
            return yEmpty;
        // Two empty cells count as equal. Comparing a NaN by size would break the consistent
        // ordering that the sort relies on.
        if (xEmpty)
            return false;
        return ascending ? x < y : x > y;
    });
    m_order = std::move(rows);
    emit layoutChanged();
}
