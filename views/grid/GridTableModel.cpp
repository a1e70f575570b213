#include "views/grid/GridTableModel.h"

#include <QFont>

CGridTableModel::CGridTableModel(int rows, int columns, QObject* parent)
    : QAbstractTableModel(parent), m_rows(rows), m_columns(columns), m_cells(Offset(rows, 0))
{
}

int CGridTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CGridTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

const GridCell& CGridTableModel::Cell(int row, int column) const
{
    return m_cells[Offset(row, column)];
}

QVariant CGridTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const GridCell& cell = Cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case views::kValueTextRole:
        return cell.value;
    case views::kFormatFlagsRole:
        return QVariant::fromValue<quint32>(cell.flags);
    case views::kControlRole:
        return cell.control;
    case views::kIconAttributeRole:
        return QVariant::fromValue(cell.icon);
    case views::kTreeAttributeRole:
        return QVariant::fromValue(cell.tree);
    case Qt::BackgroundRole:
        return cell.background.isValid() ? QVariant(cell.background) : QVariant();
    case Qt::ForegroundRole:
        return cell.foreground.isValid() ? QVariant(cell.foreground) : QVariant();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(cell.alignment);
    case Qt::FontRole:
        if (cell.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        break;
    }
    return {};
}

bool CGridTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid())
        return false;
    GridCell& cell = m_cells[Offset(index.row(), index.column())];
    switch (role) {
    case Qt::EditRole:
    case views::kValueTextRole:
        cell.value = value.toString();
        emit dataChanged(index, index);
        emit CellEdited(index.row(), index.column());
        return true;
    case views::kTreeAttributeRole:
        cell.tree = value.value<CGridTreeControlAttribute>();
        emit dataChanged(index, index);
        return true;
    case views::kIconAttributeRole:
        cell.icon = value.value<CGridIconControlAttribute>();
        emit dataChanged(index, index);
        return true;
    default:
        break;
    }
    return false;
}

Qt::ItemFlags CGridTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!Cell(index.row(), index.column()).readOnly)
        flags |= Qt::ItemIsEditable;
    return flags;
}

void CGridTableModel::SetCell(int row, int column, const GridCell& cell)
{
    ChangeCell(row, column, [&cell](GridCell& c) { c = cell; });
}

void CGridTableModel::AppendRows(int count)
{
    if (count <= 0)
        return;
    beginInsertRows({}, m_rows, m_rows + count - 1);
    m_rows += count;
    m_cells.resize(Offset(m_rows, 0));
    endInsertRows();
}

void CGridTableModel::TruncateRows(int row)
{
    if (row >= m_rows)
        return;
    beginRemoveRows({}, row, m_rows - 1);
    m_rows = row;
    m_cells.resize(Offset(m_rows, 0));
    endRemoveRows();
}
