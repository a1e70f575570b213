/*
 * Feeds the information grid from the main frame: it starts with the frame's current selection,
 * and later selection messages, series and field notices and pending updates are passed on to the
 * grid. Services answers the pane's questions through the application and the frame, so both must
 * outlive the pane.
 */
#include "app/frame/InfoPane.h"

#include "app/OrvantaApp.h"
#include "app/frame/FrameHelp.h"
#include "app/frame/FrameViews.h"
#include "app/frame/MainFrame.h"
#include "app/services/AppDateTexts.h"
#include "app/services/ProgramDataDialogs.h"
#include "views/panes/info/InfoPaneServices.h"

namespace app {

// What the pane asks of the program, answered by the application and its frame.
class InfoPane::Services : public views::InfoPaneServices, public FrameHelp, public FrameViews, public AppDateTexts {
public:
    Services(COrvantaApp& app, CMainFrame& frame)
        : FrameHelp(app, frame), FrameViews(frame), AppDateTexts(app), m_app(app)
    {
    }

    bool IsVideoMode() const override { return m_app.Options().IsVideo(); }
    dialogs::ChangeNotices* RowNotices() override { return &m_app.DataDialogs(); }

private:
    COrvantaApp& m_app;
};

InfoPane::InfoPane(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs, QWidget* parent)
    : InfoPane(app, frame, dialogs, std::make_unique<Services>(app, frame), parent)
{
}

// The public constructor makes the services first because the CInfoWindow base takes a reference
// to them before the members exist. Moving the unique_ptr into m_services afterwards changes the
// owner, not the object's address, so that reference stays good.
InfoPane::InfoPane(COrvantaApp& app, CMainFrame& frame, DialogServices& dialogs, std::unique_ptr<Services> services,
                   QWidget* parent)
    : CInfoWindow(app.Pool(), dialogs, *services, parent), m_frame(frame), m_services(std::move(services))
{
    const CCurrentSelection selection = m_frame.GetCurrentSelection(false);
    Grid().InitializeGrid({selection.groupId, selection.dataId, selection.fieldId});
}

// Defined here because deleting m_services needs the complete Services type.
InfoPane::~InfoPane() = default;

void InfoPane::OnSelectionMessage(bool force)
{
    const CCurrentSelection selection = m_frame.GetCurrentSelection(false);
    Grid().OnSelectionMessage({selection.groupId, selection.dataId, selection.fieldId}, force);
}

void InfoPane::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    Grid().OnSeriesChanged(notice);
}

void InfoPane::OnFieldDataChanged(const foundation::FieldNotice& notice)
{
    Grid().OnFieldChangeNotice(static_cast<long>(notice.fieldId), notice.flags);
}

void InfoPane::ApplyPendingUpdates()
{
    Grid().ApplyPendingUpdates();
}

} // namespace app
