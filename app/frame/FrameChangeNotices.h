#pragma once

#include "dialogs/common/ChangeNotices.h"

#include <functional>
#include <map>
#include <memory>

namespace app {

class CMainFrame;
class CNotificationWindow;

// The change-notice role of the program's hosts: each listener gets a notification window of the
// main frame that hands it the series and field notices, for as long as it is registered (or
// until the host ends). Nothing is registered while there is no frame. A host class derives from
// it beside its host interface.
class FrameChangeNotices : public virtual dialogs::ChangeNotices {
public:
    // The frame of each call; null while there is none.
    explicit FrameChangeNotices(std::function<CMainFrame*()> frame);
    ~FrameChangeNotices() override;
    FrameChangeNotices(const FrameChangeNotices&) = delete;
    FrameChangeNotices& operator=(const FrameChangeNotices&) = delete;

    void AddChangeListener(dialogs::DataChangeListener* listener) override;
    void RemoveChangeListener(dialogs::DataChangeListener* listener) override;

private:
    std::function<CMainFrame*()> m_frame;
    std::map<dialogs::DataChangeListener*, std::unique_ptr<CNotificationWindow>> m_windows;
};

} // namespace app
