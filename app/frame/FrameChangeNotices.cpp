/*
 * Passes the main frame's notices on to dialog listeners that know nothing of the frame. Each
 * listener gets its own ListenerWindow, registered with the frame and owned by m_windows, where
 * the listener's address is the key.
 */
#include "app/frame/FrameChangeNotices.h"

#include "app/frame/MainFrame.h"
#include "app/frame/StatusProgress.h"

namespace app {

namespace {

// The frame's notices handed to one listener.
class ListenerWindow : public CNotificationWindow {
public:
    explicit ListenerWindow(dialogs::DataChangeListener& listener) : m_listener(listener) {}
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override { m_listener.OnSeriesChanged(notice); }
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override { m_listener.OnFieldChanged(notice); }
    void ApplyPendingUpdates() override { m_listener.ApplyPendingUpdates(); }

private:
    dialogs::DataChangeListener& m_listener;
};

} // namespace

FrameChangeNotices::FrameChangeNotices(std::function<CMainFrame*()> frame) : m_frame(std::move(frame)) {}

FrameChangeNotices::~FrameChangeNotices()
{
    // The windows are unregistered before the map deletes them, or the frame would keep dangling
    // pointers.
    if (CMainFrame* frame = m_frame())
        for (auto& [listener, window] : m_windows)
            frame->RemoveNotificationWindow(window.get());
}

void FrameChangeNotices::AddChangeListener(dialogs::DataChangeListener* listener)
{
    CMainFrame* frame = m_frame();
    // A second registration is ignored, so a listener is told once per notice and one removal is
    // enough.
    if (!frame || !listener || m_windows.count(listener))
        return;
    auto window = std::make_unique<ListenerWindow>(*listener);
    frame->AddNotificationWindow(window.get());
    // Moving the unique_ptr leaves the window at the address the frame was given.
    m_windows.emplace(listener, std::move(window));
}

void FrameChangeNotices::RemoveChangeListener(dialogs::DataChangeListener* listener)
{
    const auto found = m_windows.find(listener);
    if (found == m_windows.end())
        return;
    // Without a frame the window is only deleted.
    if (CMainFrame* frame = m_frame())
        frame->RemoveNotificationWindow(found->second.get());
    m_windows.erase(found);
}

} // namespace app
