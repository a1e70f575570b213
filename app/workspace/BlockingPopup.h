#pragma once

#include <string>

class QWidget;

namespace reminders {

// Dynamic property that marks a task detail dialog: such a dialog does not block closing the
// portfolio unless one of them is modal.
inline constexpr const char* kTaskDetailProperty = "orvantaTaskDetail";
inline constexpr const char* kServerBusyTitle = "Server Busy";

// Whether a popup window of the frame blocks closing the portfolio; title says which. With
// closeServerBusy a "Server Busy" popup is closed first and the question asked again.
bool GetBlockingPopupTitle(QWidget* frame, std::string& title, bool closeServerBusy);

} // namespace reminders
