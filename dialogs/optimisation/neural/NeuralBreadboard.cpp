/*
 * Paints a network as a grid of cells and maps a point back to the component drawn there.
 * Initialize sets the field edit and the cell size and asks for a repaint; paintEvent works out
 * where the grid starts, and HitTest reads that same origin, so its answers fit the picture last
 * painted. Both ask HasPicture before they touch the components, because the edit may be null. The
 * edit is held by plain pointer and only read, so it must outlive its use here.
 */
#include "dialogs/optimisation/neural/NeuralBreadboard.h"

#include "fieldmodel/edit/FieldEdit.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace dialogs {

namespace {

// Pixel offsets from a cell's top left corner. Line i of a connection runs from source[i] in the
// cell of the component that lists the input to target[i] in the cell of the input itself, so both
// arrays must keep the same order.
struct Connectors {
    std::array<QPoint, 6> source;
    std::array<QPoint, 6> target;
};
// Where the six lines of a connection leave and enter a cell, by mode and component kind.
const Connectors kCompactAxon = {
    {QPoint(7, 6), QPoint(1, 13), QPoint(7, 19), QPoint(13, 2), QPoint(10, 6), QPoint(14, 10)},
    {QPoint(8, 6), QPoint(14, 13), QPoint(8, 19), QPoint(14, 2), QPoint(18, 6), QPoint(15, 10)}};
const Connectors kCompactSynapse = {
    {QPoint(1, 6), QPoint(1, 13), QPoint(1, 19), QPoint(10, 2), QPoint(10, 6), QPoint(10, 10)},
    {QPoint(14, 6), QPoint(14, 13), QPoint(14, 19), QPoint(18, 2), QPoint(18, 6), QPoint(18, 10)}};
const Connectors kLargeAxon = {
    {QPoint(18, 17), QPoint(1, 34), QPoint(17, 51), QPoint(33, 7), QPoint(23, 17), QPoint(35, 28)},
    {QPoint(19, 17), QPoint(36, 34), QPoint(20, 51), QPoint(35, 7), QPoint(46, 17), QPoint(36, 28)}};
const Connectors kLargeSynapse = {
    {QPoint(1, 17), QPoint(1, 34), QPoint(1, 51), QPoint(23, 7), QPoint(23, 17), QPoint(23, 28)},
    {QPoint(36, 17), QPoint(36, 34), QPoint(36, 51), QPoint(46, 7), QPoint(46, 17), QPoint(46, 28)}};

// A colour per picture: inputs and outputs, hidden layers, memories, criteria, synapses.
QColor pictureColour(short picture)
{
    switch (picture) {
    case 0:
        return QColor(70, 130, 180);
    case 1:
        return QColor(46, 139, 87);
    case 2:
    case 3:
        return QColor(218, 165, 32);
    case 4:
        return QColor(178, 34, 34);
    case 5:
    case 6:
    case 7:
        return QColor(123, 104, 238);
    case 8:
    case 9:
        return QColor(105, 105, 105);
    default:
        return QColor(205, 92, 92);
    }
}

} // namespace

CNeuralBreadboard::CNeuralBreadboard(QWidget* parent) : QWidget(parent)
{
    // Room for the large cells until Initialize sets the size for its mode: 8 * 50 + 4 = 404 by 3
    // * 53 + 4 = 163 pixels. The compact mode lowers this to 164 by 67.
    setMinimumSize(kColumns * 50 + 4, kRows * 53 + 4);
}

void CNeuralBreadboard::Initialize(CFieldEdit* edit, bool compact)
{
    m_edit = edit;
    m_compact = compact;
    m_cell = compact ? QSize(20, 21) : QSize(50, 53);
    setMinimumSize(kColumns * m_cell.width() + 4, kRows * m_cell.height() + 4);
    update();
}

void CNeuralBreadboard::DrawComponent(QPainter& painter, const QPoint& at, short picture) const
{
    // Our own drawing of the component kinds: a board part with pins, coloured by kind; synapses
    // are drawn as a bundle of wires, memories with taps, the criterion as a comparator.
    const int w = m_cell.width();
    const int h = m_cell.height();
    // In a 50 by 53 cell the body is 28 by 31.8, starting 11 right and 10.6 down, which leaves
    // margins for the pins.
    const QRectF body(at.x() + w * 0.22, at.y() + h * 0.2, w * 0.56, h * 0.6);
    const QColor colour = pictureColour(picture);
    painter.setPen(QPen(colour.darker(140), 1));
    if (picture == 8 || picture == 9) {
        for (int i = 0; i < 3; ++i) {
            const double y = at.y() + h * (0.3 + 0.2 * i);
            painter.drawLine(QPointF(at.x() + w * 0.1, y), QPointF(at.x() + w * 0.9, y));
        }
        painter.setBrush(colour.lighter(150));
        painter.drawEllipse(QRectF(at.x() + w * 0.4, at.y() + h * 0.4, w * 0.2, h * 0.2));
        return;
    }
    painter.setBrush(colour);
    painter.drawRoundedRect(body, 2, 2);
    painter.setPen(QPen(Qt::white, 1));
    if (picture >= 5 && picture <= 7) {
        for (int i = 1; i < 4; ++i) {
            const double x = body.left() + body.width() * i / 4.0;
            painter.drawLine(QPointF(x, body.top() + 2), QPointF(x, body.bottom() - 2));
        }
    } else if (picture == 4) {
        painter.drawLine(QPointF(body.left() + 3, body.center().y()), QPointF(body.right() - 3, body.center().y()));
        painter.drawLine(QPointF(body.center().x(), body.top() + 3), QPointF(body.center().x(), body.bottom() - 3));
    } else {
        painter.drawEllipse(body.center(), body.width() / 5, body.height() / 5);
    }
    // Three pins a side, at a quarter, half and three quarters of the body's height, each ending
    // one pixel inside the cell.
    painter.setPen(QPen(colour.darker(160), 1));
    for (int i = 0; i < 3; ++i) {
        const double y = body.top() + body.height() * (i + 1) / 4.0;
        painter.drawLine(QPointF(at.x() + 1, y), QPointF(body.left(), y));
        painter.drawLine(QPointF(body.right(), y), QPointF(at.x() + w - 1, y));
    }
}

void CNeuralBreadboard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // Centres the full 8 by 3 grid; at the large minimum size this gives (404 - 400) / 2 = 2
    // pixels across and (163 - 159) / 2 = 2 down.
    m_origin = QPoint((width() - kColumns * m_cell.width()) / 2, (height() - kRows * m_cell.height()) / 2);
    if (!HasPicture())
        return;
    const auto& components = m_edit->GetComponents();
    int lastColumn = 0;
    int lastRow = 0;
    for (const auto& component : components) {
        lastColumn = std::max<int>(lastColumn, component->m_positionX);
        lastRow = std::max<int>(lastRow, component->m_positionY);
    }
    // Moves the used part of the grid to the middle, by half a cell per unused column and row.
    // With 50 pixel cells and a last column of 4 that is 25 * (8 - 1 - 4) = 75 to the right.
    m_origin += QPoint(m_cell.width() / 2 * (kColumns - 1 - lastColumn), m_cell.height() / 2 * (kRows - 1 - lastRow));
    auto cellOf = [this](const CFieldComponentEdit& component) {
        return m_origin + QPoint(component.m_positionX * m_cell.width(), component.m_positionY * m_cell.height());
    };
    painter.setRenderHint(QPainter::Antialiasing, false);
    // The highlight is filled before the lines and components, or it would cover them.
    if (!m_compact)
        if (const CFieldComponentEdit* current = m_edit->GetCurrentComponent()) {
            const QPoint at = cellOf(*current) + QPoint(-1, 1);
            painter.fillRect(QRect(at, m_cell), QColor(255, 236, 139));
        }
    painter.setPen(QPen(QColor(128, 128, 128), 1));
    for (const auto& component : components) {
        const Connectors& from = component->IsSynapse() ? (m_compact ? kCompactSynapse : kLargeSynapse)
                                                        : (m_compact ? kCompactAxon : kLargeAxon);
        // Inputs are 1-based positions in the component list; a value outside 1 to the count is
        // skipped, which keeps the index below in range.
        for (short position : component->m_inputs) {
            if (position <= 0 || position > static_cast<int>(components.size()))
                continue;
            const CFieldComponentEdit& connected = *components[static_cast<std::size_t>(position - 1)];
            const Connectors& to = connected.IsSynapse() ? (m_compact ? kCompactSynapse : kLargeSynapse)
                                                         : (m_compact ? kCompactAxon : kLargeAxon);
            for (std::size_t i = 0; i < 6; ++i)
                painter.drawLine(cellOf(*component) + from.source[i], cellOf(connected) + to.target[i]);
        }
    }
    // Components come after all connections so that their bodies lie on top of the lines. A
    // negative picture index draws no component, though its connections are still there.
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (const auto& component : components)
        if (component->m_pictureIndex >= 0)
            DrawComponent(painter, cellOf(*component), component->m_pictureIndex);
}

bool CNeuralBreadboard::HasPicture() const
{
    // The network of a user-supplied engine library has no picture (and nothing to click).
    if (!m_edit)
        return false;
    const std::string library = m_edit->GetPredictionDllName();
    return library.empty() || library == CFieldEdit::kNoDll;
}

int CNeuralBreadboard::HitTest(const QPoint& point) const
{
    // Points left of or above the grid must be refused before dividing: integer division truncates
    // towards zero, so -10 / 50 would give column 0.
    if (!HasPicture() || point.x() < m_origin.x() || point.y() < m_origin.y())
        return 0;
    const int column = (point.x() - m_origin.x()) / m_cell.width();
    const int row = (point.y() - m_origin.y()) / m_cell.height();
    const auto& components = m_edit->GetComponents();
    // A cell without a component falls through to 0; if two components share a cell, the first in
    // the list wins.
    for (std::size_t i = 0; i < components.size(); ++i)
        if (components[i]->m_positionX == column && components[i]->m_positionY == row)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace dialogs
