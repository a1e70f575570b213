/*
 * Builds the task and message windows, puts them into the frame's panes and links them to the two
 * managers. Task news runs from the manager to TaskWindows, which reaches the frame through
 * callbacks for the title, the minimised state and the status combo box. Requests from the task
 * list go the other way, to the frame's field commands or to the database. Uninstalling undoes the
 * links before the display is destroyed.
 */
#include "app/tasks/ProcessingPanes.h"

#include "app/frame/FieldCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/MainFrame.h"
#include "app/messages/MessageListWindow.h"
#include "app/tasks/TaskListWindow.h"
#include "app/tasks/TaskWindows.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogQuestions.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "processing/messages/MessageManager.h"

#include <QComboBox>

namespace app {

// These are defined here because the header only declares TaskWindows, and unique_ptr needs the
// complete type to destroy it.
ProcessingPanes::ProcessingPanes() = default;
ProcessingPanes::~ProcessingPanes() = default;
ProcessingPanes::ProcessingPanes(ProcessingPanes&&) noexcept = default;
ProcessingPanes& ProcessingPanes::operator=(ProcessingPanes&&) noexcept = default;

ProcessingPanes InstallProcessingPanes(CMainFrame& frame, processing::CTaskManager* taskManager,
                                       CMessageManager* messageManager, DialogServices& dialogs,
                                       const LocaleFormats& formats)
{
    ProcessingPanes panes;
    panes.tasks = new TaskListWindow;
    frame.SetPaneContent(kPaneTasks, panes.tasks);
    panes.messages = new MessageListWindow(dialogs, formats);
    panes.messages->SetWorkDirectory(foundation::App().GetWorkDirectory());
    panes.messages->SetComboTarget(frame.MessageCombo());
    frame.SetPaneContent(kPaneMessages, panes.messages);

    if (taskManager) {
        panes.taskDisplay = std::make_unique<TaskWindows>(*taskManager, *panes.tasks, &frame);
        // The callbacks hold the frame by reference, so the frame must outlive taskDisplay.
        panes.taskDisplay->m_isFrameMinimised = [&frame] { return frame.isMinimized(); };
        panes.taskDisplay->m_onMinimisedTitle = [&frame](const std::string& title) { frame.SetTitleIfIconic(title); };
        panes.taskDisplay->m_onStatusLines = [&frame](const std::vector<std::string>& lines) {
            QComboBox* box = frame.TaskCombo();
            if (!box)
                return;
            box->clear();
            for (const auto& line : lines)
                box->addItem(QString::fromStdString(line));
            box->setCurrentIndex(0);
        };
        TaskListWindow* list = panes.tasks;
        // The list is also the context object, so the connection ends with the list and the
        // captured pointer cannot outlast it.
        QObject::connect(list, &TaskListWindow::ModifyFieldRequested, list,
                         [&frame, list](long fieldId) { frame.Fields().ModifyField(fieldId, 0, 0, 0, list); });
        QObject::connect(list, &TaskListWindow::DeleteFieldRequested, list, [&frame, &dialogs, list](long fieldId) {
            const dialogs::FieldContext context = frame.Fields().Context();
            // The hold lasts to the end of the handler, so the portfolio stays held while the user
            // answers the question. Without a database the request is dropped.
            database::PortfolioHold held(context.pool, context.given, "TLGW:OTMDF");
            if (CUDBDatabase* database = held.get()) {
                dialogs::DialogQuestions questions(dialogs, list);
                // The answer says whether anything was deleted; the panes follow the notices.
                foundation::GuardedAll(
                    [&] { (void)database->DeleteFieldsWithConfirmation({fieldId}, false, &questions); });
            }
        });
        // The display is attached once its callbacks are set, and the refresh then shows the tasks
        // that already exist. The manager's pointer survives the return of panes, as moving a
        // unique_ptr leaves its object where it is.
        taskManager->SetDisplay(panes.taskDisplay.get());
        panes.taskDisplay->RefreshTaskList();
    }
    if (messageManager) {
        panes.messages->SetManager(messageManager);
        messageManager->AttachWindow(panes.messages);
    }
    return panes;
}

void UninstallProcessingPanes(ProcessingPanes& panes, processing::CTaskManager* taskManager,
                              CMessageManager* messageManager)
{
    // The managers let go first: were the display destroyed while still attached, the task manager
    // would be left with a dangling pointer. Null managers are skipped, as they are on installing.
    if (messageManager)
        messageManager->AttachWindow(nullptr);
    if (panes.messages)
        panes.messages->SetManager(nullptr);
    if (taskManager)
        taskManager->SetDisplay(nullptr);
    if (panes.taskDisplay)
        panes.taskDisplay->CloseAllDetailDialogs();
    panes.taskDisplay.reset();
}

} // namespace app
