/*
 * Shows a group's child groups in their stored order and lets the user add, delete and reorder
 * them, writing each action to the database at once. Each action takes its own short
 * PortfolioHold, changes the database, then has FillSubgroupList read the order back, so the list
 * shows what was stored and not what was asked for. Both the slide buttons and a drag end in
 * SlideEntry, which moves one subgroup by one place. m_placeholder marks a list without real
 * entries, and m_filling makes the page ignore row moves while it works on the list itself.
 */
#include "dialogs/data/groups/GroupSubgroupPage.h"

#include "database/common/ChangeFlags.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/groups/NewGroupDialog.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/StringHelpers.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace dialogs {

namespace {

// Returns 0 when there is no item. The id is stored as a qlonglong under Qt::UserRole, so it is
// read back through toLongLong and narrowed here.
long ItemId(const QListWidgetItem* item)
{
    return item ? static_cast<long>(item->data(Qt::UserRole).toLongLong()) : 0;
}

// The group's children in their order (ties by id, so that the order is stable).
std::vector<long> ChildIds(CUDBDatabase* database, long groupId, std::vector<std::string>* names = nullptr)
{
    // When names is given it grows in step with the ids, so names[i] belongs to ids[i].
    std::vector<long> ids;
    for (const database::GroupRow& child : database->ReadChildGroupRows(groupId)) {
        ids.push_back(child.groupId);
        if (names)
            names->push_back(child.name);
    }
    return ids;
}

} // namespace

CGroupSubgroupPage::CGroupSubgroupPage(DataDialogHost& host) : CDataGroupPage(host, "Subgroups")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Add a new subgroup or modify the order of existing ones.", this);
    auto* row = new QHBoxLayout(box);
    m_list = new QListWidget(box);
    // Several rows can be selected for Delete; sliding needs exactly one, which UpdateButtons
    // enforces.
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setDragDropMode(QAbstractItemView::InternalMove);
    row->addWidget(m_list, 1);
    auto* side = new QVBoxLayout;
    m_new = new QPushButton("New...", box);
    m_delete = new QPushButton("Delete", box);
    m_up = new QPushButton("Slide Up", box);
    m_down = new QPushButton("Slide Down", box);
    for (QPushButton* button : {m_new, m_delete, m_up, m_down})
        side->addWidget(button);
    side->addStretch();
    row->addLayout(side);
    layout->addWidget(box);
    connect(m_new, &QPushButton::clicked, this, &CGroupSubgroupPage::OnNewSubgroup);
    connect(m_delete, &QPushButton::clicked, this, &CGroupSubgroupPage::OnDeleteSubgroups);
    connect(m_up, &QPushButton::clicked, this, [this] { OnSlide(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnSlide(false); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CGroupSubgroupPage::UpdateButtons);
    // Qt reports the destination as the row before which the item is inserted, counted before the
    // item is taken out. Dragging row 0 below row 2 gives start 0 and destination 3, so the final
    // row is 2. Dragging row 2 to the top gives destination 0, which is used as it is. The timer
    // has the page as its context, so a pending call is dropped if the page is destroyed first.
    connect(m_list->model(), &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int start, int, const QModelIndex&, int destination) {
                // Handled once the list has finished its own move.
                if (!m_filling)
                    QTimer::singleShot(0, this,
                                       [this, start, to = destination > start ? destination - 1 : destination] {
                                           OnItemMoved(start, to);
                                       });
            });
    // The default way to get a name is the modal dialog; SetNameAsker replaces it.
    m_askName = [this](std::string& name) {
        CNewGroupDialog dialog(m_host.Dialogs(), this);
        // The rule takes a hold for each check and releases it on return, so none is kept while
        // the user is typing. Without a database the name passes here, and OnNewSubgroup stops by
        // itself when it gets no database either.
        dialog.SetNameRule([this](const std::string& name) {
            database::PortfolioHold held(m_host, "GSP:ON");
            CUDBDatabase* database = held.get();
            return database ? database->CheckNewGroupName(m_groupId, name) : database::GroupNameCheck::kAccepted;
        });
        if (dialog.exec() != QDialog::Accepted)
            return false;
        name = dialog.GetName();
        return true;
    };
}

bool CGroupSubgroupPage::OnSetActive()
{
    database::PortfolioHold held(m_host, "GSP:OSA");
    if (CUDBDatabase* database = held.get()) {
        // If the flags cannot be read, 0 stands in and New stays enabled. The active solutions
        // flag disables New alone; the existing subgroups are still listed.
        const short flags = foundation::GuardedAllOr<short>(0, [&] { return database->GetGroupFlags(m_groupId); });
        m_new->setEnabled(!(flags & database::GroupRow::kFlagActiveSolutions));
        FillSubgroupList(database);
    }
    return true;
}

void CGroupSubgroupPage::Refresh()
{
    database::PortfolioHold held(m_host, "GSP:R");
    if (CUDBDatabase* database = held.get())
        FillSubgroupList(database);
}

void CGroupSubgroupPage::FillSubgroupList(CUDBDatabase* database)
{
    m_filling = true;
    // Taken before clear(), which loses the current row. With no current row, currentRow() is -1
    // and becomes 0.
    const int remembered = std::max(0, m_list->currentRow());
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    std::vector<std::string> names;
    std::vector<long> ids;
    // ids is assigned only once the whole read has succeeded. A read that throws midway may leave
    // some names behind but no ids, and since the loop below counts by ids, no half-read list is
    // shown.
    foundation::GuardedAll([&] { ids = ChildIds(database, m_groupId, &names); });
    for (size_t i = 0; i < ids.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(names[i]));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(ids[i]));
        m_list->addItem(item);
    }
    // A false result means the list holds no real entries. The flag has to be set before
    // UpdateButtons runs, or the buttons would be judged by the previous content.
    m_placeholder = !FinishOrderedList(m_list, remembered, "No subgroups specified.");
    m_list->setUpdatesEnabled(true);
    m_filling = false;
    UpdateButtons();
}

void CGroupSubgroupPage::UpdateButtons()
{
    // The placeholder row counts as no selection, so it can be neither deleted nor moved.
    const QList<QListWidgetItem*> selected = m_placeholder ? QList<QListWidgetItem*>() : m_list->selectedItems();
    m_delete->setEnabled(!selected.isEmpty());
    // The row is -1 unless exactly one entry is selected, which disables both slide buttons. With
    // three entries, row 0 can only go down, row 1 both ways and row 2 only up.
    const int row = selected.size() == 1 ? m_list->row(selected.front()) : -1;
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
}

void CGroupSubgroupPage::OnNewSubgroup()
{
    std::string name;
    // The name is asked for before the hold is taken, so the portfolio is not held while the
    // dialog is open.
    if (!m_askName(name))
        return;
    database::PortfolioHold held(m_host, "GSP:ON");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The new subgroup comes last; the portfolio object announces it for the parent.
    foundation::GuardedAll([&] { database->AddGroup(name, m_groupId); });
    FillSubgroupList(database);
    if (!m_placeholder) {
        // Works on the refilled list, where the new subgroup is the last row.
        m_list->setCurrentRow(m_list->count() - 1, QItemSelectionModel::ClearAndSelect);
        m_list->scrollToItem(m_list->currentItem());
    }
}

void CGroupSubgroupPage::OnDeleteSubgroups()
{
    if (m_placeholder)
        return;
    database::PortfolioHold held(m_host, "GSP:OD");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    DialogServices& boxes = m_host.Dialogs();
    // Ids and texts are copied out first, so the later steps don't depend on the list's items or
    // selection.
    std::vector<std::pair<long, std::string>> selected;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected())
            selected.emplace_back(ItemId(m_list->item(i)), m_list->item(i)->text().toStdString());
    int counted = 0;
    std::string subject;
    // All selected subgroups are checked before any is deleted. If the third of three holds fields
    // that serve as inputs elsewhere, the warning names it and the first two are kept as well.
    for (const auto& [id, text] : selected) {
        if (id == 0)
            continue;
        ++counted;
        // After the loop this holds the last name checked. The question below uses it only when
        // one subgroup was counted, so it is then the right name.
        subject = foundation::QuoteText(text);
        CIDList users;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        foundation::GuardedAll([&] { database->CollectFieldsOfGroupData(id, users, true); });
        QGuiApplication::restoreOverrideCursor();
        if (!users.empty()) {
            std::string list;
            foundation::GuardedAll([&] { list = database->DescribeFieldList(users, true, false); });
            boxes.Warn(this, "Delete Subgroup",
                       subject +
                           " cannot currently be deleted since it contains\n"
                           "definitions for fields used as inputs to" +
                           list);
            return;
        }
    }
    if (counted == 0)
        return;
    const bool yes = counted == 1 ? boxes.AskYesNo(this, "Delete Subgroup",
                                                   "Are you sure that you want to delete the " + subject +
                                                       " group\nalong with any subgroups and data it has?")
                                  : boxes.AskYesNo(this, "Delete Subgroups",
                                                   "Are you sure that you want to delete the selected groups\n"
                                                   "along with any subgroups and data they have?");
    if (!yes)
        return;
    foundation::AppServices& app = foundation::App();
    foundation::TaskScope task(app.AddGroupTask(0, kTaskDeleting, m_groupId, counted, ""));
    bool failed = false;
    // A failed delete does not stop the others; it only marks the whole task as failed at the end.
    for (const auto& entry : selected) {
        if (entry.first == 0)
            app.AdvanceTaskProgress(task, 1);
        else if (!foundation::GuardedAllOr(false, [&] { return database->DeleteGroup(entry.first, task, true); }))
            failed = true;
    }
    FillSubgroupList(database);
    task.Complete(failed);
}

bool CGroupSubgroupPage::SlideEntry(CUDBDatabase* database, bool up)
{
    // Works from the current row, not from the selection, so callers must set the current row
    // first.
    const int row = m_list->currentRow();
    const int other = up ? row - 1 : row + 1;
    bool moved = false;
    foundation::GuardedAll([&] {
        // The order is read afresh from the database, so the swap applies to what is stored now.
        // With ids 10, 20, 30 and row 2 going up, other is 1 and 10, 30, 20 is stored. A neighbour
        // outside the list, or an empty group, leaves everything as it was and returns false.
        std::vector<long> ids = ChildIds(database, m_groupId);
        if (row < 0 || other < 0 || other >= static_cast<int>(ids.size()))
            return;
        std::swap(ids[row], ids[other]);
        // Announced for the parent once stored.
        moved = database->StoreSubgroupOrder(m_groupId, ids);
    });
    // The current row follows the moved subgroup. OnItemMoved relies on this to go on from the new
    // place, and OnSlide's refill uses it as the row to remember.
    if (moved)
        m_list->setCurrentRow(other, QItemSelectionModel::ClearAndSelect);
    return moved;
}

void CGroupSubgroupPage::OnSlide(bool up)
{
    database::PortfolioHold held(m_host, up ? "GSP:OU" : "GSP:OD2");
    if (CUDBDatabase* database = held.get()) {
        SlideEntry(database, up);
        FillSubgroupList(database);
    }
}

void CGroupSubgroupPage::OnItemMoved(int from, int to)
{
    database::PortfolioHold held(m_host, "GSP:OOLOC");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The list already shows the drop; the stored order moves one place at a time from the source.
    m_filling = true;
    // Puts the list back into the stored order, so that row from is the dragged subgroup again.
    // The refill clears m_filling when it ends, hence it is set once more below.
    FillSubgroupList(database);
    m_filling = true;
    m_list->setCurrentRow(from, QItemSelectionModel::ClearAndSelect);
    // Each pass stores one swap. Moving row 0 to row 2 of 10, 20, 30 stores 20, 10, 30 and then
    // 20, 30, 10. The item texts stay put meanwhile; only the current row advances. A slide that
    // fails ends the loop, which would otherwise never reach its target.
    while (m_list->currentRow() != to && SlideEntry(database, to < m_list->currentRow())) {
    }
    m_filling = false;
    // Shows the order really reached, also when the loop stopped halfway.
    FillSubgroupList(database);
}

} // namespace dialogs
