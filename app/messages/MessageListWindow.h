#pragma once

// moc cannot parse the standard headers the date class brings in; it needs none of them.
#ifndef Q_MOC_RUN
#include "app/services/DialogServices.h"
#include "processing/messages/MessageListView.h"
#endif

#include <QAbstractTableModel>
#include <QComboBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class CMessageManager;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;

namespace app {

class LocaleFormats;

// The sort orders of the Messages and Alerts window, in the order the list offers them.
enum MessageSortChoice : int {
    kSortWhenGenerated = 0,
    kSortWhenDated = 1,
    kSortNotChecked = 2,
    kSortSource = 3,
    kSortType = 4,
    kSortText = 5,
    kSortChoiceCount = 6,
};

// The message rows as the table shows them, in the current sort order. Holds its rows as plain
// records: the Messages table stays small (the manager trims it), but no widget per cell.
class MessageListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column : int { kColumnCheck = 0, kColumnType, kColumnWhen, kColumnSource, kColumnText, kColumnCount };

    // The time texts follow the program's date format and the user's clock (formats outlives the
    // model).
    explicit MessageListModel(const LocaleFormats& formats, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    void Reset(std::vector<processing::MessageRow> rows);
    // Replaces the row with the same id, or adds it; returns its position (before sorting).
    int Upsert(const processing::MessageRow& row);
    void Sort(int choice);
    const processing::MessageRow& Row(int row) const { return m_rows.at(static_cast<std::size_t>(row)); }
    int Count() const { return static_cast<int>(m_rows.size()); }
    int CountUnchecked() const;
    void SetChecked(int row, bool checked);
    // The day the "today" rule of the time texts uses; the table re-formats when it changes.
    void SetToday(foundation::DateTime now);

signals:
    // The user toggled a check box in the table.
    void CheckToggled(int row, bool checked);

private:
    const LocaleFormats& m_formats;
    std::vector<processing::MessageRow> m_rows;
    foundation::DateTime m_now = foundation::DateTime::Now();
};

// Texts of the window, kept free of widgets so that they can be checked directly.
std::string MessageTypeName(int type);
// "<unknown>" for a zero or invalid date; the time alone for a message of today that is not at
// midnight; otherwise the date, with eight blanks and the time when asked and not at midnight;
// in the program's date format and the user's time format without seconds.
std::string FormatMessageTime(const LocaleFormats& formats, foundation::DateTime date, bool withTime,
                              foundation::DateTime now);
// One message as a line: "[x]" or "[-]", the time, the type name, the source and the text.
std::string FormatMessageRowText(const LocaleFormats& formats, const processing::MessageRow& row,
                                 foundation::DateTime now);
// " Messages: unchecked / all", or " Msgs: " when the numbers are large.
std::string MessageStatusLine(int unchecked, int total);
const std::vector<std::string>& MessageSortNames();

// The Messages and Alerts pane: a title, the status line with the sort list and the two buttons,
// and the table of messages. The message manager fills it (MessageListView); everything the user
// does goes back through the manager.
class MessageListWindow : public QWidget, public processing::MessageListView {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 490;
    // Long walks show progress from this many rows on.
    static constexpr int kProgressFromRows = 26;

    // formats: the program's date and time formats (they outlive the window).
    MessageListWindow(DialogServices& dialogs, const LocaleFormats& formats, QWidget* parent = nullptr);

    void SetManager(CMessageManager* manager) { m_manager = manager; }
    // Where exports start; the program's work directory.
    void SetWorkDirectory(const std::string& folder) { m_workDirectory = folder; }

    // processing::MessageListView
    void BeginFill(int rows) override;
    void UpdateMessageRow(const processing::MessageRow& row, int index) override;
    void EndFill() override;
    void SetComboItems(const std::vector<std::string>& items) override;
    void RemoveCheckedMessages() override;

    void SortMessages(int choice = -1);
    int SortChoice() const { return m_sortChoice; }
    void CheckAllMessages();
    void ToggleCheck(int row);
    void ExportMessages();
    // Writes the rows in the current order; false when the file cannot be written.
    bool WriteMessages(const std::string& path) const;
    void CopyMessageToClipboard(int row) const;
    // The daily re-formatting of the time texts.
    void RefreshFromTimer();
    // Asks the manager for the row's details or action; sourceOnly when the source was clicked.
    void ShowDetails(int row, bool sourceOnly, bool performAction);

    MessageListModel& Model() { return m_model; }
    QTableView* Table() const { return m_table; }
    std::string StatusText() const;
    bool IsNarrowLayout() const { return m_narrow; }
    const std::vector<std::string>& ComboItems() const { return m_comboItems; }
    // Where the lines go as well: the toolbar's message list.
    void SetComboTarget(QComboBox* combo);

    // The help topic of the window ("Messages and Alerts Window").
    static constexpr unsigned long kHelpTopic = 0x20257;
    // The right-button menu of a table row (-1: none).
    void FillContextMenu(QMenu& menu, int row);
    // Whether the window's help topic and the help videos of its context are installed: the menu
    // offers only those (none without the program's answer).
    void SetHelpAvailable(std::function<bool(unsigned long topic)> topic,
                          std::function<bool(const QString& context)> videos)
    {
        m_topicAvailable = std::move(topic);
        m_videosAvailable = std::move(videos);
    }
    static constexpr const char* kVideoContext = "MessageMenu";

signals:
    // The user asks for a message's details or action; the program connects the message actions.
    void DetailsRequested(long messageId, bool sourceOnly, bool performAction);
    // The window's help topic, or the help videos of a named help context.
    void HelpRequested(unsigned long topic);
    void VideoHelpRequested(const QString& context);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::function<bool(unsigned long topic)> m_topicAvailable;
    std::function<bool(const QString& context)> m_videosAvailable;
    void UpdateStatusLine();
    void ShowContextMenu(const QPoint& at);
    void ApplyLayout(int width);

    DialogServices& m_dialogs;
    const LocaleFormats& m_formats;
    CMessageManager* m_manager = nullptr;
    std::string m_workDirectory;
    MessageListModel m_model;
    QLabel* m_emptyLabel = nullptr;
    QWidget* m_statusRow = nullptr;
    QLabel* m_statusLabel = nullptr;
    QComboBox* m_sortBox = nullptr;
    QPushButton* m_checkAll = nullptr;
    QPushButton* m_removeChecked = nullptr;
    QWidget* m_secondButtonRow = nullptr;
    QTableView* m_table = nullptr;
    std::vector<std::string> m_comboItems;
    QPointer<QComboBox> m_comboTarget;
    std::vector<processing::MessageRow> m_fillRows;
    int m_sortChoice = kSortWhenGenerated;
    bool m_filling = false;
    bool m_narrow = false;
};

} // namespace app
