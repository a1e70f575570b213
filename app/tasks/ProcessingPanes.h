#pragma once

#include "app/services/DialogServices.h"
#include <memory>

class CMessageManager;

namespace processing {
class CTaskManager;
}

namespace app {

class CMainFrame;
class LocaleFormats;
class MessageListWindow;
class TaskListWindow;
class TaskWindows;

// The windows of the background processing once they sit in the frame's panes. The frame owns
// the widgets; this holds the task display, which must outlive the task manager's use of it.
struct ProcessingPanes {
    TaskListWindow* tasks = nullptr;
    MessageListWindow* messages = nullptr;
    std::unique_ptr<TaskWindows> taskDisplay;

    ProcessingPanes();
    ~ProcessingPanes();
    ProcessingPanes(ProcessingPanes&&) noexcept;
    ProcessingPanes& operator=(ProcessingPanes&&) noexcept;
};

// Puts the Current Tasks and Messages and Alerts windows into the frame's panes and attaches them
// to the managers (either may be null: that window stays empty); the messages' times are written
// in formats. Detach with UninstallProcessingPanes before the managers stop.
ProcessingPanes InstallProcessingPanes(CMainFrame& frame, processing::CTaskManager* taskManager,
                                       CMessageManager* messageManager, DialogServices& dialogs,
                                       const LocaleFormats& formats);
void UninstallProcessingPanes(ProcessingPanes& panes, processing::CTaskManager* taskManager,
                              CMessageManager* messageManager);

} // namespace app
