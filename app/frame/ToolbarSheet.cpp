/*
 * Lets the user edit copies of the frame's toolbars and writes them back in one step. The
 * constructor reads the live toolbars into m_edits, and both pages and the public edit methods
 * change only those copies. A row of the selection list, an entry of the toolbar choice and an
 * index into m_edits are the same number. The button list is refilled from the selected Edit after
 * a change to its buttons, so list rows match positions in that vector. Apply then hands actions
 * and visibility to the toolbars, which the sheet borrows and does not own.
 */
#include "app/frame/ToolbarSheet.h"

#include "app/frame/FrameCommands.h"
#include "app/workspace/WorkspaceManager.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace app {
namespace {

// The button groups of the buttons page, in the order they are offered.
constexpr int kGroupOrder[] = {kToolbarStandard,   kToolbarData,      kToolbarEdit,    kToolbarField,
                               kToolbarGeneral,    kToolbarHelp,      kToolbarMessage, kToolbarTask,
                               kToolbarProcessing, kToolbarPortfolio, kToolbarView};
constexpr const char* kCommandPrefix = "Command";
constexpr const char* kSeparatorText = "(Separator)";

// The result points into the caller's vector; null makes the constructor leave the group out.
const ToolbarInfo* FindToolbarInfo(const std::vector<ToolbarInfo>& defaults, int id)
{
    for (const ToolbarInfo& info : defaults)
        if (info.id == id)
            return &info;
    return nullptr;
}

} // namespace

// Each Edit keeps a pointer into defaults that ResetButtons reads later, so that vector must
// outlive the sheet. The toolbar callback is used only here, while command is kept for later
// lookups.
ToolbarSheet::ToolbarSheet(const std::vector<ToolbarInfo>& defaults, std::function<QToolBar*(int)> toolbar,
                           std::function<QAction*(int)> command, QWidget* parent)
    : QDialog(parent), m_command(std::move(command))
{
    setWindowTitle(tr("Customize Toolbars"));
    // A default without a toolbar gets no Edit, so indexes can differ from those of defaults: if
    // the second of three has none, the third becomes index 1.
    for (const ToolbarInfo& info : defaults) {
        QToolBar* bar = toolbar(info.id);
        if (bar == nullptr)
            continue;
        // Shown on the frame, whether or not the frame itself is on screen yet.
        Edit edit{&info, bar, !bar->isHidden(), {}};
        // Separators are stored as null rather than as their own action, the form that CommandOf,
        // FillButtonList and ResetButtons share.
        for (QAction* action : bar->actions())
            edit.buttons.push_back(action->isSeparator() ? nullptr : action);
        m_edits.push_back(std::move(edit));
    }

    m_pages = new QTabWidget(this);
    // ---- toolbar selection ----
    m_selection = new QListWidget;
    for (const Edit& edit : m_edits) {
        auto* item = new QListWidgetItem(QString::fromLatin1(edit.info->title), m_selection);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(edit.shown ? Qt::Checked : Qt::Unchecked);
    }
    // Connected after the rows are filled, so setting the first check marks does not run it. From
    // then on a click and SetToolbarShown both reach m_edits through this handler.
    connect(m_selection, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int row = m_selection->row(item);
        if (row >= 0 && row < static_cast<int>(m_edits.size()))
            m_edits[static_cast<std::size_t>(row)].shown = item->checkState() == Qt::Checked;
    });
    m_pages->addTab(m_selection, tr("Toolbar Selection"));

    // ---- toolbar buttons ----
    auto* buttonsPage = new QWidget;
    auto* grid = new QGridLayout(buttonsPage);
    m_toolbarChoice = new QComboBox;
    for (const Edit& edit : m_edits)
        m_toolbarChoice->addItem(QString::fromLatin1(edit.info->title));
    grid->addWidget(new QLabel(tr("Toolbar:")), 0, 0);
    grid->addWidget(m_toolbarChoice, 0, 1, 1, 2);
    m_groups = new QTreeWidget;
    m_groups->setHeaderLabel(tr("Buttons"));
    for (int groupId : kGroupOrder) {
        const ToolbarInfo* group = FindToolbarInfo(defaults, groupId);
        if (group == nullptr)
            continue;
        // A group node carries no UserRole data, only its leaves hold a command id. The Add
        // handler relies on this to ignore a selected group heading.
        auto* node = new QTreeWidgetItem(m_groups, {QString::fromLatin1(group->title)});
        for (int id : group->buttons) {
            // The two lists live in their own toolbars only: a widget has one place.
            if (id == kToolbarSeparator || id == kCmdMessageCombo || id == kCmdTaskCombo)
                continue;
            if (QAction* action = m_command(id)) {
                auto* leaf = new QTreeWidgetItem(node, {action->text()});
                leaf->setIcon(0, action->icon());
                leaf->setData(0, Qt::UserRole, id);
            }
        }
    }
    m_buttons = new QListWidget;
    grid->addWidget(m_groups, 1, 0, 1, 2);
    grid->addWidget(m_buttons, 1, 2);
    auto* column = new QVBoxLayout;
    // The helper runs only inside the constructor, so it may capture locals by reference. The
    // handlers passed to it live on with the buttons and capture nothing but this.
    const auto addButton = [&](const QString& text, auto handler) {
        auto* button = new QPushButton(text);
        connect(button, &QPushButton::clicked, this, handler);
        column->addWidget(button);
    };
    addButton(tr("&Add"), [this] {
        if (QTreeWidgetItem* item = m_groups->currentItem(); item && item->data(0, Qt::UserRole).isValid())
            AddButton(item->data(0, Qt::UserRole).toInt());
    });
    addButton(tr("&Remove"), [this] { RemoveButton(CurrentRow()); });
    addButton(tr("&Separator"), [this] { AddSeparator(); });
    addButton(tr("Move &Up"), [this] { MoveButton(CurrentRow(), -1); });
    addButton(tr("Move &Down"), [this] { MoveButton(CurrentRow(), 1); });
    addButton(tr("R&eset"), [this] { ResetButtons(); });
    column->addStretch();
    grid->addLayout(column, 1, 3);
    // The lambda drops the signal's new index, which FillButtonList would otherwise take as the
    // row to select. The entries were added before this connection, hence the explicit fill at the
    // end of the constructor.
    connect(m_toolbarChoice, &QComboBox::currentIndexChanged, this, [this] { FillButtonList(); });
    m_pages->addTab(buttonsPage, tr("Toolbar Buttons"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // OK and Cancel only end the dialog with a result; neither calls Apply.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
    FillButtonList();
}

// Reads the id back from the action's object name: "Command57" gives 57, and a name without the
// prefix gives -1.
int ToolbarSheet::CommandOf(const QAction* action) const
{
    if (action == nullptr)
        return kToolbarSeparator;
    const QString name = action->objectName();
    return name.startsWith(QLatin1String(kCommandPrefix)) ? name.mid(int(qstrlen(kCommandPrefix))).toInt() : -1;
}

int ToolbarSheet::CurrentRow() const
{
    return m_buttons->currentRow();
}

// Makes selectRow the current row if it exists; the default of -1 sets none. While no row is
// current, AddButton and AddSeparator append at the end.
void ToolbarSheet::FillButtonList(int selectRow)
{
    m_buttons->clear();
    const int index = SelectedToolbar();
    if (index < 0)
        return;
    for (QAction* action : m_edits[static_cast<std::size_t>(index)].buttons) {
        auto* item = new QListWidgetItem(action ? action->iconText() : QString::fromLatin1(kSeparatorText), m_buttons);
        if (action != nullptr) {
            item->setText(action->text().isEmpty() ? action->objectName() : action->text());
            item->setIcon(action->icon());
        }
    }
    if (selectRow >= 0 && selectRow < m_buttons->count())
        m_buttons->setCurrentRow(selectRow);
}

void ToolbarSheet::SelectToolbar(int index)
{
    if (index >= 0 && index < static_cast<int>(m_edits.size()))
        m_toolbarChoice->setCurrentIndex(index);
}

int ToolbarSheet::SelectedToolbar() const
{
    return m_toolbarChoice->currentIndex();
}

// Changes only the check mark; the itemChanged handler copies it into the Edit, so page and data
// stay in step.
void ToolbarSheet::SetToolbarShown(int index, bool shown)
{
    if (index >= 0 && index < m_selection->count())
        m_selection->item(index)->setCheckState(shown ? Qt::Checked : Qt::Unchecked);
}

bool ToolbarSheet::IsToolbarShown(int index) const
{
    return index >= 0 && index < static_cast<int>(m_edits.size()) && m_edits[static_cast<std::size_t>(index)].shown;
}

void ToolbarSheet::AddButton(int commandId)
{
    const int index = SelectedToolbar();
    QAction* action = m_command(commandId);
    if (index < 0 || action == nullptr)
        return;
    auto& buttons = m_edits[static_cast<std::size_t>(index)].buttons;
    // A button shows once per toolbar: adding it again moves it to the new place.
    buttons.erase(std::remove(buttons.begin(), buttons.end(), action), buttons.end());
    // The list widget still has its rows from before the removal, so the new row is capped at the
    // shortened size. With three buttons and row 2 current, adding that same button again gives 3,
    // capped to 2, and it stays last.
    const int row = CurrentRow() >= 0 ? std::min(CurrentRow() + 1, static_cast<int>(buttons.size()))
                                      : static_cast<int>(buttons.size());
    buttons.insert(buttons.begin() + row, action);
    FillButtonList(row);
}

void ToolbarSheet::AddSeparator()
{
    const int index = SelectedToolbar();
    if (index < 0)
        return;
    auto& buttons = m_edits[static_cast<std::size_t>(index)].buttons;
    // Separators may repeat, so nothing is removed first, and the row after the current one is at
    // most the vector's size, which is a valid insert position.
    const int row = CurrentRow() >= 0 ? CurrentRow() + 1 : static_cast<int>(buttons.size());
    buttons.insert(buttons.begin() + row, nullptr);
    FillButtonList(row);
}

void ToolbarSheet::RemoveButton(int row)
{
    const int index = SelectedToolbar();
    if (index < 0)
        return;
    auto& buttons = m_edits[static_cast<std::size_t>(index)].buttons;
    if (row < 0 || row >= static_cast<int>(buttons.size()))
        return;
    buttons.erase(buttons.begin() + row);
    // Selects the button that moved up into the gap, or else the new last one: removing row 2 of
    // three selects row 1. Emptying the list gives -1, which selects nothing.
    FillButtonList(std::min(row, static_cast<int>(buttons.size()) - 1));
}

void ToolbarSheet::MoveButton(int row, int delta)
{
    const int index = SelectedToolbar();
    if (index < 0)
        return;
    auto& buttons = m_edits[static_cast<std::size_t>(index)].buttons;
    // A move past either end is ignored: row 0 with delta -1 gives target -1.
    const int target = row + delta;
    if (row < 0 || row >= static_cast<int>(buttons.size()) || target < 0 || target >= static_cast<int>(buttons.size()))
        return;
    std::swap(buttons[static_cast<std::size_t>(row)], buttons[static_cast<std::size_t>(target)]);
    // The moved button stays current, so repeated clicks on Move Up or Move Down carry the same
    // one along.
    FillButtonList(target);
}

// Replaces only the buttons of the Edit; its shown state stays as edited. An id for which neither
// lookup finds an action is left out.
void ToolbarSheet::ResetButtons()
{
    const int index = SelectedToolbar();
    if (index < 0)
        return;
    Edit& edit = m_edits[static_cast<std::size_t>(index)];
    edit.buttons.clear();
    for (int id : edit.info->buttons) {
        if (id == kToolbarSeparator) {
            edit.buttons.push_back(nullptr);
            continue;
        }
        // The lists are the toolbar's own widget actions, kept by it while they are out.
        QAction* action = m_command(id);
        if (action == nullptr)
            action = edit.toolbar->findChild<QAction*>(QString::fromLatin1(kCommandPrefix) + QString::number(id));
        if (action != nullptr)
            edit.buttons.push_back(action);
    }
    FillButtonList();
}

// An index out of range gives an empty list, the same answer as for a toolbar without buttons.
std::vector<int> ToolbarSheet::Buttons(int index) const
{
    std::vector<int> ids;
    if (index < 0 || index >= static_cast<int>(m_edits.size()))
        return ids;
    for (const QAction* action : m_edits[static_cast<std::size_t>(index)].buttons)
        ids.push_back(CommandOf(action));
    return ids;
}

std::vector<std::string> ToolbarSheet::GroupTitles() const
{
    std::vector<std::string> titles;
    for (int i = 0; i < m_groups->topLevelItemCount(); ++i)
        titles.push_back(m_groups->topLevelItem(i)->text(0).toStdString());
    return titles;
}

// Writes every toolbar, edited or not; those left alone get the actions and visibility that the
// constructor read from them.
void ToolbarSheet::Apply()
{
    for (const Edit& edit : m_edits) {
        workspace::SetToolbarActions(*edit.toolbar, edit.buttons);
        edit.toolbar->setVisible(edit.shown);
    }
}

} // namespace app
