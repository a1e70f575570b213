/*
 * Fills the widget with one information grid in a margin-free layout; as its Qt parent, the widget
 * deletes the grid.
 */
#include "views/panes/info/InfoWindow.h"

#include <QVBoxLayout>

CInfoWindow::CInfoWindow(CDatabaseManager* pool, dialogs::DialogServices& dialogs, views::InfoPaneServices& services,
                         QWidget* parent)
    : QWidget(parent), m_grid(new CInfoGridWindow(pool, dialogs, services, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_grid);
}
