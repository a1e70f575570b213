/*
 * Supplies the main frame's docking panes with their fixed descriptions and with the widgets they
 * show at first. A PaneIndex value selects both: GetPaneInfo looks up the description,
 * MakeDefaultPaneContent builds an empty tree, table or message list under the given parent. The
 * message list then grows through Append, one row per message.
 */
#include "app/frame/FramePanes.h"

#include "foundation/AppServices.h"

#include <QDateTime>
#include <QHeaderView>
#include <QTreeWidget>

namespace app {

namespace {

// The rows stand in the order of PaneIndex, since the index is the subscript: kPaneTasks (2) finds
// "Current Tasks". A pane added to the enum needs its row here, or its title and object name would
// be null pointers.
constexpr PaneInfo kPanes[kPaneCount] = {
    {"Portfolio View", "PortfolioView", 129},
    {"Information View", "InformationView", 132},
    {"Current Tasks", "CurrentTasks", 579},
    {"Messages and Alerts", "MessagesAndAlerts", 599},
};

// An alert and an old alert read the same, and a type without a case of its own reads
// "Information".
const char* TypeText(int type)
{
    switch (type) {
    case foundation::kMessageError:
        return "Error";
    case foundation::kMessageWarning:
        return "Warning";
    case foundation::kMessageAlert:
    case foundation::kMessageAlertOld:
        return "Alert";
    case foundation::kMessageDiagnostic:
        return "Diagnostic";
    default:
        break;
    }
    return "Information";
}

QTableWidget* MakeTable(const QStringList& columns, QWidget* parent)
{
    auto* table = new QTableWidget(0, static_cast<int>(columns.size()), parent);
    table->setHorizontalHeaderLabels(columns);
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    return table;
}

} // namespace

// The index must lie from 0 to kPaneCount - 1; it goes unchecked into the array.
const PaneInfo& GetPaneInfo(int index)
{
    return kPanes[index];
}

MessageListPane::MessageListPane(QWidget* parent) : QTableWidget(0, 3, parent)
{
    setHorizontalHeaderLabels({tr("Date"), tr("Type"), tr("Message")});
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

void MessageListPane::Append(const foundation::RecordedMessage& message)
{
    // The row count before the insertion is the new row's index: with 2 rows, the message goes
    // into row 2. The row has to exist before setItem can fill it.
    const int row = rowCount();
    insertRow(row);
    // Table items show their text as it is: no markup is interpreted.
    setItem(row, 0, new QTableWidgetItem(QDateTime::currentDateTime().toString(Qt::ISODate)));
    setItem(row, 1, new QTableWidgetItem(QString::fromLatin1(TypeText(message.type))));
    setItem(row, 2, new QTableWidgetItem(QString::fromStdString(message.text)));
    scrollToBottom();
}

QWidget* MakeDefaultPaneContent(int index, QWidget* parent)
{
    switch (index) {
    case kPanePortfolio: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderLabels({QObject::tr("Portfolio")});
        return tree;
    }
    case kPaneInformation:
        return MakeTable({QObject::tr("Item"), QObject::tr("Value")}, parent);
    case kPaneTasks:
        return MakeTable({QObject::tr("Task"), QObject::tr("Status"), QObject::tr("Progress")}, parent);
    default:
        break;
    }
    return new MessageListPane(parent);
}

} // namespace app
