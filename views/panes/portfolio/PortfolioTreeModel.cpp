/*
 * Keeps the grid in a flat vector of rows and answers the views' questions about it, so the tree
 * shape is told only through the level, expanded and has-children roles. The owner writes through
 * Row and Cell and then calls CellsChanged, because a write alone tells the views nothing. Three
 * nested or batched states hold those calls back: a rebuild ends in one model reset, a row batch
 * in one change of that row, and a rows batch in one change spanning the rows touched. Each begin
 * call therefore needs its matching end call. Edits go the other way, out as a signal, and the
 * model itself stores nothing from them.
 */
#include "views/panes/portfolio/PortfolioTreeModel.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/text/StringHelpers.h"

#include <QBrush>
#include <QColor>
#include <QFont>

#include <algorithm>
#include <utility>

namespace views {

namespace {

// The lowest byte is red: 0xFFBFBF gives red 0xBF, green 0xBF and blue 0xFF, a light blue.
// kNoColour must be sorted out by the caller, since it would come out as white here.
QColor ToQColor(Colour colour)
{
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

} // namespace

PortfolioTreeModel::PortfolioTreeModel(QObject* parent) : QAbstractTableModel(parent) {}

int PortfolioTreeModel::rowCount(const QModelIndex& parent) const
{
    // A table has no child rows, so any valid parent answers 0; otherwise a view would look for
    // the whole grid again beneath each cell.
    return parent.isValid() ? 0 : RowCount();
}

int PortfolioTreeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

// The writable lookup grows a row that is too short to the full column count, so a display column
// inside the grid has a cell to write. The pointer lasts only until the row's cells or the row
// store change size.
TreeCell* PortfolioTreeModel::Cell(int row, int column)
{
    if (row < 0 || row >= RowCount() || column < kTreeColumn || column >= m_columns)
        return nullptr;
    TreeRow& r = Row(row);
    if (column == kTreeColumn)
        return &r.tree;
    // Display cells are stored from 0: grid column 6 is cells[2].
    const auto index = static_cast<std::size_t>(column - kFirstDisplayColumn);
    if (r.cells.size() <= index)
        r.cells.resize(static_cast<std::size_t>(m_columns - kFirstDisplayColumn));
    return &r.cells[index];
}

const TreeCell* PortfolioTreeModel::Cell(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < kTreeColumn || column >= m_columns)
        return nullptr;
    const TreeRow& r = Row(row);
    if (column == kTreeColumn)
        return &r.tree;
    const auto index = static_cast<std::size_t>(column - kFirstDisplayColumn);
    // A read cannot grow the row, so a cell that was never made gives null and the callers treat
    // it as empty.
    return index < r.cells.size() ? &r.cells[index] : nullptr;
}

long PortfolioTreeModel::IdAt(int row, int column) const
{
    if (row < 0 || row >= RowCount())
        return 0;
    const TreeRow& r = Row(row);
    switch (column) {
    case kSeriesIdColumn:
        return r.seriesId;
    case kGroupIdColumn:
        return r.groupId;
    case kSortCodeColumn:
        return r.sortCode;
    default:
        break;
    }
    return 0;
}

QString PortfolioTreeModel::ShownText(int row, int column) const
{
    if (column < kTreeColumn)
        return QString::number(IdAt(row, column));
    const TreeCell* cell = Cell(row, column);
    if (!cell)
        return {};
    // Captions, tree names and plain texts are shown as stored, unless a status bit in the flags
    // calls for the formatted text instead. Numbers take the formatter in either case.
    if (cell->caption || column == kTreeColumn || !cell->number)
        return QString::fromStdString(cell->flags & dialogs::kFormatStatusBits
                                          ? dialogs::FormattedCellText(cell->text, cell->flags)
                                          : cell->text);
    return QString::fromStdString(dialogs::FormattedCellText(cell->text, cell->flags));
}

QVariant PortfolioTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int row = index.row();
    const int column = index.column();
    const TreeCell* cell = Cell(row, column);
    switch (role) {
    case Qt::DisplayRole:
        return ShownText(row, column);
    case Qt::EditRole:
    case kStoredTextRole:
        // The stored text is given unformatted, so an editor starts from the real name. The id
        // columns have no cell and fall back to their number as text.
        return cell ? QString::fromStdString(cell->text) : ShownText(row, column);
    case Qt::BackgroundRole:
        if (cell && cell->interior != kNoColour)
            return QBrush(ToQColor(cell->interior));
        return {};
    case Qt::ForegroundRole: {
        if (!cell)
            return {};
        if (cell->number && !cell->caption) {
            // A colour that the format derives from the value goes before the cell's own text
            // colour, which is used only when the format yields none.
            const auto colour = dialogs::FormattedCellColour(foundation::StringToDouble(cell->text), cell->flags);
            if (colour)
                return QBrush(QColor(colour->red, colour->green, colour->blue));
        }
        if (cell->textColour != kNoColour)
            return QBrush(ToQColor(cell->textColour));
        return {};
    }
    case Qt::FontRole:
        if (cell && cell->bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (cell && cell->number && !cell->caption)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    case kLevelRole:
        // An index can outlive the row it was made for, so the row is checked before Row, which
        // has no bounds check.
        return row < RowCount() ? Row(row).attr.level : 0;
    case kExpandedRole:
        return row < RowCount() && Row(row).attr.expanded;
    case kHasChildrenRole:
        return row < RowCount() && Row(row).attr.hasChildren;
    case kSignalIconRole:
        if (cell && cell->number && !cell->caption && column > kTreeColumn)
            return dialogs::SignalIconIndex(foundation::StringToDouble(cell->text), cell->flags);
        return -1;
    case kFormatFlagsRole:
        return cell ? cell->flags : 0u;
    case Qt::ToolTipRole:
        // An icon-only signal is told in words, as the grid's signal cells tell it.
        if (cell && cell->number && !cell->caption && (cell->flags & dialogs::kFormatSignalIconOnly) &&
            !(cell->flags & dialogs::kFormatStatusBits))
            return QString::fromStdString(
                dialogs::SignalCellDescription(foundation::StringToDouble(cell->text), cell->flags));
        return {};
    default:
        break;
    }
    return {};
}

QVariant PortfolioTreeModel::headerData(int, Qt::Orientation, int) const
{
    return {};
}

Qt::ItemFlags PortfolioTreeModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Names are renamed in place in the tree column of group and series rows.
    if (index.column() == kTreeColumn && index.row() >= kRootRow)
        result |= Qt::ItemIsEditable;
    return result;
}

bool PortfolioTreeModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != kTreeColumn)
        return false;
    // The window decides; it writes the cell itself when it accepts.
    emit renameRequested(index.row(), value.toString());
    return false;
}

void PortfolioTreeModel::BeginRebuild()
{
    // Rebuilds may nest: only the outermost begin and the matching last end reach the views.
    if (m_rebuilding++ == 0)
        beginResetModel();
}

void PortfolioTreeModel::EndRebuild()
{
    // An end without a begin is ignored, so the depth cannot fall below zero.
    if (m_rebuilding > 0 && --m_rebuilding == 0)
        endResetModel();
}

void PortfolioTreeModel::Resize(int rows, int columns)
{
    // Within a rebuild the reset is already open, and a second one must not be started inside it.
    const bool reset = !IsRebuilding();
    if (reset)
        beginResetModel();
    m_rows.resize(static_cast<std::size_t>(std::max(rows, 0)));
    m_columns = std::max(columns, 0);
    // Only display columns have stored cells: 10 columns give 6 cells per row, and 4 or fewer give
    // none.
    const auto cells = static_cast<std::size_t>(std::max(m_columns - kFirstDisplayColumn, 0));
    for (TreeRow& row : m_rows)
        row.cells.resize(cells);
    if (reset)
        endResetModel();
}

void PortfolioTreeModel::InsertRow(int row)
{
    // A row equal to RowCount appends, and values outside the range are moved to the nearest end.
    row = std::clamp(row, 0, RowCount());
    if (!IsRebuilding())
        beginInsertRows(QModelIndex(), row, row);
    TreeRow fresh;
    fresh.cells.resize(static_cast<std::size_t>(std::max(m_columns - kFirstDisplayColumn, 0)));
    m_rows.insert(m_rows.begin() + row, std::move(fresh));
    if (!IsRebuilding())
        endInsertRows();
}

void PortfolioTreeModel::InsertColumn(int column)
{
    // The id columns and the tree column are fixed fields of a row, so the earliest place for a
    // new column is column 4.
    column = std::clamp(column, kFirstDisplayColumn, std::max(m_columns, kFirstDisplayColumn));
    if (!IsRebuilding())
        beginInsertColumns(QModelIndex(), column, column);
    const auto at = static_cast<std::size_t>(column - kFirstDisplayColumn);
    for (TreeRow& row : m_rows) {
        // Short rows are first brought to the present width; otherwise the insert position could
        // lie past their end.
        row.cells.resize(static_cast<std::size_t>(std::max(m_columns - kFirstDisplayColumn, 0)));
        row.cells.insert(row.cells.begin() + static_cast<std::ptrdiff_t>(at), TreeCell{});
    }
    m_columns = std::max(m_columns, kFirstDisplayColumn) + 1;
    if (!IsRebuilding())
        endInsertColumns();
}

// Exchanges whole rows, with ids, attributes and cells. The views hear of changed data and not of
// a move, so selections and indexes stay with the row number. Both rows must exist, as neither is
// checked.
void PortfolioTreeModel::SwapRows(int a, int b)
{
    if (a == b)
        return;
    std::swap(m_rows[static_cast<std::size_t>(a)], m_rows[static_cast<std::size_t>(b)]);
    RowChanged(a);
    RowChanged(b);
}

void PortfolioTreeModel::EndRowUpdate()
{
    const int row = m_batchRow;
    // The batch row is cleared before the row is announced, because CellsChanged drops every call
    // for the row still being batched.
    m_batchRow = -1;
    RowChanged(row);
}

void PortfolioTreeModel::BeginRowsUpdate()
{
    if (m_changedRows.depth++ == 0)
        m_changedRows.first = 0, m_changedRows.last = -1;
}

void PortfolioTreeModel::EndRowsUpdate()
{
    if (m_changedRows.depth == 0 || --m_changedRows.depth > 0)
        return;
    // Rows may have been cut since they were noted, so the range is held to the rows that still
    // exist.
    const int last = std::min(m_changedRows.last, RowCount() - 1);
    if (IsRebuilding() || m_changedRows.first > last || m_columns == 0)
        return;
    emit dataChanged(index(m_changedRows.first, 0), index(last, LastColumn()));
}

void PortfolioTreeModel::CellsChanged(int row, int firstColumn, int lastColumn)
{
    if (IsRebuilding() || row == m_batchRow || row < 0 || row >= RowCount() || m_columns == 0)
        return;
    // Only rows are gathered here, not columns. Changes to row 12 and then row 7 give the range 7
    // to 12, which also covers untouched rows between them, at the price of some extra painting.
    if (m_changedRows.depth > 0) {
        if (m_changedRows.first > m_changedRows.last) {
            m_changedRows.first = m_changedRows.last = row;
        } else {
            m_changedRows.first = std::min(m_changedRows.first, row);
            m_changedRows.last = std::max(m_changedRows.last, row);
        }
        return;
    }
    emit dataChanged(index(row, std::clamp(firstColumn, 0, LastColumn())),
                     index(row, std::clamp(lastColumn, 0, LastColumn())));
}

} // namespace views
