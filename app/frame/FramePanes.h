#pragma once

#include <QTableWidget>

class QWidget;

namespace foundation {
struct RecordedMessage;
} // namespace foundation

namespace app {

// The four docking panes of the main frame.
enum PaneIndex : int { kPanePortfolio = 0, kPaneInformation = 1, kPaneTasks = 2, kPaneMessages = 3, kPaneCount = 4 };

struct PaneInfo {
    const char* title;
    const char* objectName;
    int controlId;
};
const PaneInfo& GetPaneInfo(int index);

// The Messages and Alerts pane until the message manager's window takes its place: every message
// of the application in the order added, newest last, as plain text.
class MessageListPane : public QTableWidget {
    Q_OBJECT
public:
    explicit MessageListPane(QWidget* parent = nullptr);
    void Append(const foundation::RecordedMessage& message);
};

// The content a pane shows until its own window is plugged in: an empty list with the pane's
// columns.
QWidget* MakeDefaultPaneContent(int index, QWidget* parent);

} // namespace app
