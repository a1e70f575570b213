/*
 * Shows a table of read-only cells, some of which act as buttons. The view's setters write text,
 * kind, colours and format into the model's cells, and the model's data() hands them to Qt role by
 * role. Reset comes first, since it sizes the cell store and blanks every cell. The setters
 * announce nothing themselves; Changed() reports the whole table to the view in one go.
 */
#include "dialogs/analysis/AnalysisGrid.h"

#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/NumberText.h"

#include <QApplication>
#include <QFont>
#include <QHeaderView>
#include <QPalette>

#include <cstdio>

namespace dialogs {

// The begin and end calls must enclose the change of size and cells, so that attached views drop
// their old indexes and read the table anew. Nothing of the earlier cells survives; 3 rows by 4
// columns give 12 default cells.
void AnalysisGridModel::Reset(int rows, int columns)
{
    beginResetModel();
    m_rows = rows;
    m_columns = columns;
    m_cells.assign(static_cast<std::size_t>(rows * columns), Cell());
    endResetModel();
}

void AnalysisGridModel::Changed()
{
    // An empty table has no valid corner cells to name in the signal.
    if (m_rows > 0 && m_columns > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
}

QVariant AnalysisGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Cell& cell = At(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::TextAlignmentRole:
        // Buttons are centred whatever alignment the cell holds, so a value's alignment does not
        // shift a caption.
        return QVariant::fromValue(cell.kind == Kind::Button ? Qt::Alignment(Qt::AlignCenter) : cell.alignment);
    case Qt::BackgroundRole:
        if (cell.background.isValid())
            return cell.background;
        // Without a colour of its own, a Static cell returns nothing and keeps the view's
        // background; the other kinds get the button face.
        return cell.kind == Kind::Static ? QVariant() : QVariant(AnalysisGrid::ButtonFace());
    case Qt::ForegroundRole:
        return cell.foreground.isValid() ? QVariant(cell.foreground) : QVariant();
    case Qt::FontRole:
        if (cell.bold) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    case Qt::ToolTipRole:
        return cell.toolTip.isEmpty() ? QVariant() : QVariant(cell.toolTip);
    default:
        return {};
    }
}

Qt::ItemFlags AnalysisGridModel::flags(const QModelIndex& index) const
{
    // Leaving out the editable flag keeps cells read-only at the model, besides the view's
    // NoEditTriggers.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

AnalysisGrid::AnalysisGrid(QWidget* parent) : QTableView(parent), m_model(this)
{
    setModel(&m_model);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(true);
    // The hidden vertical header still governs row heights: each row is one text line plus 6
    // pixels and does not grow with wrapped text.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // Qt reports clicks on any cell, so the kind is checked here; double clicks below are passed
    // on for every cell.
    connect(this, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (m_model.At(index.row(), index.column()).kind == AnalysisGridModel::Kind::Button)
            emit ButtonClicked(index.row(), index.column());
    });
    connect(this, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { emit CellDoubleClicked(index.row(), index.column()); });
}

// Reads the palette at each call, so a changed application palette shows at the next painting.
QColor AnalysisGrid::ButtonFace()
{
    return QApplication::palette().color(QPalette::Button);
}

void AnalysisGrid::Reset(int rows, int columns)
{
    // Joined areas belong to the view, not to the model's cells, so they are dropped separately
    // before the new layout.
    clearSpans();
    m_model.Reset(rows, columns);
}

// Replaces only the text and the numeric mark; kind, format, colours and alignment stay from
// earlier calls.
void AnalysisGrid::SetText(int row, int column, const QString& text)
{
    auto& cell = m_model.At(row, column);
    cell.text = text;
    cell.numeric = false;
}

void AnalysisGrid::SetLabel(int row, int column, const QString& text, bool bold)
{
    auto& cell = m_model.At(row, column);
    cell.text = text;
    cell.kind = AnalysisGridModel::Kind::Header;
    cell.bold = bold;
    cell.numeric = false;
}

void AnalysisGrid::SetButton(int row, int column, const QString& caption)
{
    auto& cell = m_model.At(row, column);
    cell.text = caption;
    cell.kind = AnalysisGridModel::Kind::Button;
}

// Does not rebuild the text of a value already in the cell. The format takes effect at the next
// SetValue, which is why the overload with a format sets it first.
void AnalysisGrid::SetFormat(int row, int column, std::uint32_t format)
{
    m_model.At(row, column).format = format;
}

void AnalysisGrid::SetValue(int row, int column, double value)
{
    auto& cell = m_model.At(row, column);
    cell.value = value;
    // A missing value reads "n/a" whatever the format says, and the colour and right alignment of
    // an earlier number are undone. SetPlainValue instead lets kFormatMissingAsNa choose between
    // "n/a" and an empty cell.
    if (foundation::IsMissing(value)) {
        cell.numeric = false;
        cell.text = QStringLiteral("n/a");
        cell.foreground = QColor();
        cell.alignment = Qt::AlignLeft | Qt::AlignVCenter;
        return;
    }
    SetPlainValue(row, column, value, cell.format);
}

void AnalysisGrid::SetValue(int row, int column, double value, std::uint32_t format)
{
    SetFormat(row, column, format);
    SetValue(row, column, value);
}

void AnalysisGrid::SetPlainValue(int row, int column, double value, std::uint32_t format)
{
    auto& cell = m_model.At(row, column);
    cell.format = format;
    cell.value = value;
    cell.numeric = true;
    // Stored as thirteen significant digits, as the cells of every analysis grid keep numbers.
    const std::string stored = foundation::FormatSignificant(value, 13);
    // The text is made from the rounded number, which hides binary noise: 0.1 + 0.2 is kept as
    // 0.3. The colour below is chosen from the unrounded value.
    if (foundation::IsMissing(value))
        cell.text = (format & kFormatMissingAsNa) ? QStringLiteral("n/a") : QString();
    else
        cell.text = QString::fromStdString(FormattedCellText(stored, format));
    const std::optional<CellColour> colour = FormattedCellColour(value, format);
    // An invalid colour makes data() return nothing for the foreground, so the view's own text
    // colour applies.
    cell.foreground = colour ? QColor(colour->red, colour->green, colour->blue) : QColor();
    cell.alignment = Qt::AlignRight | Qt::AlignVCenter;
}

void AnalysisGrid::SetBackground(int row, int column, const QColor& colour)
{
    m_model.At(row, column).background = colour;
}

// SetValue and SetPlainValue overwrite the foreground, so a colour of the caller's choice must be
// set after the value. The background is not touched by them.
void AnalysisGrid::SetForeground(int row, int column, const QColor& colour)
{
    m_model.At(row, column).foreground = colour;
}

void AnalysisGrid::SetBold(int row, int column, bool bold)
{
    m_model.At(row, column).bold = bold;
}

// The cell at row and column is shown across the whole area; covered cells keep their contents in
// the model.
void AnalysisGrid::Join(int row, int column, int rows, int columns)
{
    setSpan(row, column, rows, columns);
}

// Widths apply from column 0 onwards; columns beyond the end of the list keep their width.
void AnalysisGrid::SetColumnWidths(const std::vector<int>& widths)
{
    for (std::size_t c = 0; c < widths.size(); ++c)
        setColumnWidth(static_cast<int>(c), widths[c]);
}

} // namespace dialogs
