/*
 * Holds the rows as plain values and turns them into text, icons, fonts and alignment when the
 * view asks for them. SetRows swaps the whole list and SortByColumn reorders it in place, so a row
 * number taken before either call may name another row afterwards. A non-zero status takes the
 * place of a row's figures both in CellText and in the sort key, which keeps the order in step
 * with what the cells show. The intraday flag changes two header texts and leaves the figures
 * alone.
 */
#include "dialogs/data/series/DataSignalsModel.h"

#include "dialogs/common/formats/DisplayFormat.h"

#include <QFont>
#include <QIcon>

#include <algorithm>

namespace dialogs {

namespace {

constexpr std::uint32_t kPercentFormat = 0xDB1; // percent, 1 decimal
constexpr std::uint32_t kTradesFormat = 0xC31;  // 1 decimal

const QIcon& IconOf(int icon)
{
    // The icons are built on the first call and live until the program ends, so the returned
    // reference stays valid and a repaint does not look them up in the theme again.
    static const QIcon primary = QIcon::fromTheme("starred");
    static const QIcon secondary = QIcon::fromTheme("semi-starred");
    static const QIcon service = QIcon::fromTheme("network-server");
    static const QIcon none;
    switch (icon) {
    case CDataSignalsModel::kPrimaryIcon:
        return primary;
    case CDataSignalsModel::kSecondaryIcon:
        return secondary;
    case CDataSignalsModel::kServiceIcon:
        return service;
    default:
        return none;
    }
}

} // namespace

void CDataSignalsModel::SetIntraday(bool intraday)
{
    m_intraday = intraday;
    emit headerDataChanged(Qt::Horizontal, kReturnColumn, kTradesColumn);
}

void CDataSignalsModel::SetRows(std::vector<Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Equal keys keep their present order, so sorting by name and then by return leaves equal returns
// in name order. A column outside the table changes nothing.
void CDataSignalsModel::SortByColumn(int column)
{
    if (column < 0 || column > kWinsColumn)
        return;
    emit layoutAboutToBeChanged();
    auto key = [column](const Row& row) -> double {
        switch (column) {
        case kFieldIdColumn:
            return static_cast<double>(row.fieldId);
        case kFlagsColumn:
            return static_cast<double>(row.originFlags);
        default:
            // The figures start at kReturnColumn, so trades read figures[1]. With returns of 12
            // and -5 and a third row showing a status, the order is 12, the status row, -5.
            return row.status != 0 ? 0.0 : row.figures[column - kReturnColumn];
        }
    };
    // Names need their own comparison: the numeric key would fall to its default case and index
    // figures with -1.
    if (column == kNameColumn)
        std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return a.name < b.name; });
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) { return key(a) > key(b); });
    emit layoutChanged();
}

int CDataSignalsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

// A valid parent gets 0 because the cells of a table have no children. The count takes in the
// field id and flags columns too.
int CDataSignalsModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kWinsColumn + 1;
}

std::uint32_t CDataSignalsModel::ColumnFormat(int column)
{
    return column == kTradesColumn ? kTradesFormat : kPercentFormat;
}

QString CDataSignalsModel::CellText(int row, int column) const
{
    const Row& r = m_rows[static_cast<std::size_t>(row)];
    switch (column) {
    case kFieldIdColumn:
        return QString::number(r.fieldId);
    case kFlagsColumn:
        return QString::number(r.originFlags);
    case kNameColumn:
        return r.name;
    default:
        // The status bits are combined with the column's format, so one call carries both the
        // state and the number format.
        if (r.status != 0)
            return QString::fromStdString(FormattedCellText("0", r.status | ColumnFormat(column)));
        return QString::fromStdString(FormatNumber(r.figures[column - kReturnColumn], ColumnFormat(column)));
    }
}

QVariant CDataSignalsModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the present list because CellText indexes m_rows without a check
    // of its own.
    if (!index.isValid() || index.row() >= static_cast<int>(m_rows.size()))
        return {};
    const Row& row = m_rows[static_cast<std::size_t>(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), column);
    case Qt::ToolTipRole:
        return column == kNameColumn && !row.toolTip.isEmpty() ? QVariant(row.toolTip) : QVariant();
    case Qt::DecorationRole:
        if (column == kNameColumn && row.icon != kNoIcon)
            return IconOf(row.icon);
        return {};
    case Qt::FontRole:
        if (column == kNameColumn && row.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        return column >= kReturnColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                       : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CDataSignalsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::TextAlignmentRole)
        return section == kNameColumn ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case kFieldIdColumn:
        return QStringLiteral("(Field ID)");
    case kFlagsColumn:
        return QStringLiteral("(Flags)");
    case kNameColumn:
        return QStringLiteral("Entry / Exit Signals");
    case kReturnColumn:
        return m_intraday ? QStringLiteral("Overall\nReturn") : QStringLiteral("Annualized\nReturn");
    case kTradesColumn:
        return m_intraday ? QStringLiteral("Overall\nTrades") : QStringLiteral("Annual\nTrades");
    default:
        return QStringLiteral("Percent\nWins");
    }
}

Qt::ItemFlags CDataSignalsModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

} // namespace dialogs
