#pragma once

#include "views/panes/info/InfoGridWindow.h"

#include <QWidget>

// The content of the "Information View" dock: the information grid filling it.
class CInfoWindow : public QWidget {
    Q_OBJECT
public:
    CInfoWindow(CDatabaseManager* pool, dialogs::DialogServices& dialogs, views::InfoPaneServices& services,
                QWidget* parent = nullptr);

    CInfoGridWindow& Grid() const { return *m_grid; }

private:
    CInfoGridWindow* m_grid;
};
