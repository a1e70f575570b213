/*
 * Builds a tool button whose instant popup is a grid of swatch buttons, one per palette entry. A
 * click there runs Choose, which stores the colour and redraws the button's icon through SetColor,
 * then emits colorChosen.
 */
#include "views/viewdialogs/ChartColorWell.h"

#include "views/viewmodel/ViewModelTypes.h"

#include <QGridLayout>
#include <QMenu>
#include <QPixmap>
#include <QWidgetAction>

using namespace viewmodel;

namespace {

QColor ToQColor(Color c)
{
    return QColor(ColorRed(c), ColorGreen(c), ColorBlue(c));
}

QIcon Swatch(Color c, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(ToQColor(c));
    return QIcon(pixmap);
}

} // namespace

CChartColorWell::CChartColorWell(QWidget* parent) : QToolButton(parent)
{
    setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(this);
    auto* grid = new QWidget(menu);
    auto* layout = new QGridLayout(grid);
    layout->setSpacing(2);
    layout->setContentsMargins(4, 4, 4, 4);
    for (int row = 0; row < kRows; ++row)
        for (int column = 0; column < kColumns; ++column) {
            auto* cell = new QToolButton(grid);
            cell->setAutoRaise(true);
            cell->setIcon(Swatch(PaletteColor(row, column), 16));
            connect(cell, &QToolButton::clicked, this, [this, menu, row, column] {
                // A button held by a QWidgetAction does not close the menu when clicked, so the
                // popup is hidden here.
                menu->hide();
                Choose(row, column);
            });
            layout->addWidget(cell, row, column);
        }
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(grid);
    menu->addAction(action);
    setMenu(menu);
    SetColor(0);
}

Color CChartColorWell::PaletteColor(int row, int column)
{
    // Row 0 gives 1 * 64 - 1 = 63 and row 3 gives 4 * 64 - 1 = 255, the top of a channel's range.
    return ChannelMix(column, (row + 1) * 64 - 1);
}

// Emits no signal, so a caller can preset a colour without being notified of it.
void CChartColorWell::SetColor(Color color)
{
    m_color = color;
    setIcon(Swatch(color, 24));
}

void CChartColorWell::Choose(int row, int column)
{
    SetColor(PaletteColor(row, column));
    emit colorChosen(m_color);
}
