#pragma once

#include "app/frame/StatusProgress.h"
#include "app/services/DialogServices.h"
#include "views/panes/info/InfoWindow.h"

#include <memory>

namespace app {

class COrvantaApp;
class CMainFrame;

// The content of the frame's "Information View" dock: the information pane, told of the frame's
// selection and of the program's change announcements.
class InfoPane : public CInfoWindow, public CNotificationWindow {
    Q_OBJECT
public:
    InfoPane(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs, QWidget* parent = nullptr);
    ~InfoPane() override;

    // The frame's selection changed (force: reread even when it names the same item).
    void OnSelectionMessage(bool force);

    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;

private:
    class Services;
    InfoPane(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs, std::unique_ptr<Services> services,
             QWidget* parent);

    CMainFrame& m_frame;
    std::unique_ptr<Services> m_services;
};

} // namespace app
