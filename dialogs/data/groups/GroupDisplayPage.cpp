#include "dialogs/data/groups/GroupDisplayPage.h"

#include "database/common/FieldReferences.h"
#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

constexpr int kInheritedRole = Qt::UserRole + 1;
// The new-field wizard's signal-analysis kind.
// Groups above a group are few; a deeper chain can only be a loop in damaged rows.
constexpr int kMaxDepth = 64;

long ItemId(const QListWidgetItem* item)
{
    return item ? static_cast<long>(item->data(Qt::UserRole).toLongLong()) : 0;
}

} // namespace

CGroupDisplayPage::CGroupDisplayPage(DataDialogHost& host) : CDataGroupPage(host, "Display")
{
    auto* layout = new QHBoxLayout(this);
    auto* available = new QGroupBox("Available Fields", this);
    auto* left = new QVBoxLayout(available);
    m_treeDatabase = std::make_unique<database::PortfolioHold>(m_host, "GDP");
    m_tree = new CSelectionTreeCtrl(nullptr, m_treeDatabase->get(), available);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    left->addWidget(m_tree, 1);
    m_add = new QPushButton("Add to Display", available);
    left->addWidget(m_add);
    layout->addWidget(available, 1);
    auto* current = new QGroupBox("Current Display (from left to right)", this);
    auto* right = new QVBoxLayout(current);
    m_list = new QListWidget(current);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    right->addWidget(m_list, 1);
    auto* row = new QHBoxLayout;
    m_up = new QPushButton("Slide Up", current);
    m_down = new QPushButton("Slide Down", current);
    m_remove = new QPushButton("Remove from Display", current);
    row->addWidget(m_up);
    row->addWidget(m_down);
    row->addWidget(m_remove);
    right->addLayout(row);
    layout->addWidget(current, 1);
    m_add->setEnabled(false);
    connect(m_add, &QPushButton::clicked, this, &CGroupDisplayPage::OnAddToDisplay);
    connect(m_remove, &QPushButton::clicked, this, &CGroupDisplayPage::OnRemoveFromDisplay);
    connect(m_up, &QPushButton::clicked, this, [this] { OnSlide(true); });
    connect(m_down, &QPushButton::clicked, this, [this] { OnSlide(false); });
    connect(m_list, &QListWidget::itemSelectionChanged, this, &CGroupDisplayPage::UpdateButtons);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] {
        m_add->setEnabled(m_tree->GetSelectedFieldId() != 0 ||
                          m_tree->GetSelectedItemKind() == kSelectionCreateAnalysis);
    });
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_tree->GetSelectedFieldId() != 0 || m_tree->GetSelectedItemKind() == kSelectionCreateAnalysis)
            OnAddToDisplay();
    });
}

CGroupDisplayPage::~CGroupDisplayPage()
{
    // One notice for every edit the page made, as the windows have always heard it: when it closes,
    // not with each of the writes.
    if (m_displayChanged || m_orderChanged) {
        database::PortfolioHold held(m_host, "GDP:OD");
        if (CUDBDatabase* database = held.get())
            database->FinishGroupDisplayEdits(m_groupId, m_displayChanged);
    }
}

bool CGroupDisplayPage::OnSetActive()
{
    {
        database::PortfolioHold held(m_host, "GDP:OSA");
        if (CUDBDatabase* database = held.get()) {
            foundation::GuardedAll([&] {
                if (const auto row = database->ReadGroupRow(m_groupId))
                    m_parentPosition = row->parentDisplayOrder;
            });
            FillDisplayList(database);
        }
    }
    m_tree->SetSource(0, m_groupId);
    m_tree->SetContentFlags(kSelectOneSource | kSelectCommonDisplay | kSelectSignals, false);
    m_tree->Reload(false);
    return true;
}

void CGroupDisplayPage::FillDisplayList(CUDBDatabase* database)
{
    database::PortfolioHold held(m_host, "GDP:UDL");
    if (!database)
        database = held.get();
    const int remembered = std::max(0, m_list->currentRow());
    m_list->setUpdatesEnabled(false);
    m_list->clear();
    m_inheritedCount = 0;
    if (database)
        Compose(database, m_groupId, 0);
    m_placeholder = !FinishOrderedList(m_list, remembered, "No fields selected for display.");
    m_list->setUpdatesEnabled(true);
    UpdateButtons();
}

void CGroupDisplayPage::Compose(CUDBDatabase* database, long groupId, int depth)
{
    if (depth > kMaxDepth)
        return;
    std::string name;
    long parent = 0;
    int position = 0;
    const bool haveRow = foundation::GuardedAll([&] {
        if (const auto row = database->ReadGroupRow(groupId)) {
            name = row->name;
            parent = row->parentId;
            position = row->parentDisplayOrder;
        }
    });
    if (!haveRow)
        parent = 0; // composed without its parent's display
    OwnRows own;
    foundation::GuardedAll([&] { own = database->ReadGroupDisplayFields(groupId); });
    if (own.empty()) {
        if (parent != 0)
            Compose(database, parent, depth + 1);
        return;
    }
    if (position == 0 && parent != 0)
        Compose(database, parent, depth + 1);
    const bool inherited = groupId != m_groupId;
    for (size_t k = 0; k < own.size(); ++k) {
        long id = own[k].first;
        std::string text;
        foundation::GuardedAll([&] { text = database->GetFieldName(id, nullptr, nullptr, true); });
        if (text.empty())
            text = "(error)";
        if (inherited) {
            if (id > 0)
                id = foundation::GuardedAllOr(0L, [&] { return database->FindGroupFieldId(m_groupId, text); });
            text += "   (from " + name + (id == 0 ? " (n/a)" : "") + ")";
            ++m_inheritedCount;
        }
        auto* item = new QListWidgetItem(QString::fromStdString(text));
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(id));
        item->setData(kInheritedRole, inherited);
        m_list->addItem(item);
        if (static_cast<int>(k) + 1 == position && parent != 0)
            Compose(database, parent, depth + 1);
    }
}

int CGroupDisplayPage::OwnIndex(int position) const
{
    return position > m_parentPosition ? position - m_inheritedCount : position;
}

bool CGroupDisplayPage::IsInherited(int position) const
{
    const QListWidgetItem* item = m_list->item(position);
    return item && item->data(kInheritedRole).toBool();
}

void CGroupDisplayPage::UpdateButtons()
{
    const QList<QListWidgetItem*> selected = m_placeholder ? QList<QListWidgetItem*>() : m_list->selectedItems();
    bool anyInherited = false;
    for (const QListWidgetItem* item : selected)
        anyInherited = anyInherited || item->data(kInheritedRole).toBool();
    m_remove->setEnabled(!selected.isEmpty() && !anyInherited);
    const int row = selected.size() == 1 && !anyInherited ? m_list->row(selected.front()) : -1;
    m_up->setEnabled(row > 0);
    m_down->setEnabled(row >= 0 && row < m_list->count() - 1);
}

CGroupDisplayPage::OwnRows CGroupDisplayPage::ReadOwnRows(CUDBDatabase* database) const
{
    return database->ReadGroupDisplayFields(m_groupId);
}

bool CGroupDisplayPage::WriteOwnRows(CUDBDatabase* database, const OwnRows& rows, int parentPosition)
{
    // The group's own rows and the place of the inherited block change together (announced when
    // the page closes).
    long deleted = 0;
    const bool stored = database->StoreGroupDisplayFields(m_groupId, rows, parentPosition, &deleted);
    if (stored) {
        m_parentPosition = parentPosition;
    } else if (deleted != 0) {
        // A field deleted since the tree listed it (by a client, another window): the display
        // stays as it was, and the list and the tree show what is there now.
        m_host.Dialogs().Warn(this, database::kFieldDeletedTitle,
                              "A field of this display was deleted (in another window or by an automation client); "
                              "the display was not changed.");
        FillDisplayList(database);
        m_tree->Reload(true);
        UpdateButtons();
    } else {
        m_host.Dialogs().Warn(this, "Display Not Changed", "The display of this group could not be changed.");
    }
    return stored;
}

void CGroupDisplayPage::OnAddToDisplay()
{
    if (!m_host.ConfirmScreenshotChange())
        return;
    const int position = m_placeholder ? 0 : m_list->count();
    if (m_tree->GetSelectedItemKind() == kSelectionCreateAnalysis) {
        CreateSignalAnalysis(position);
        return;
    }
    AddDisplayEntry(m_tree->GetSelectedFieldId(), position);
}

void CGroupDisplayPage::CreateSignalAnalysis(int position)
{
    // The entry stands in its signal's folder, after the signal's own entry.
    long signal = 0;
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    if (!selected.isEmpty() && selected.front()->parent() && selected.front()->parent()->childCount() > 0)
        if (const SelectionNode* node = m_tree->NodeOf(selected.front()->parent()->child(0)))
            signal = node->data.id;
    const long created = m_host.RunNewFieldSheet(this, 0, m_groupId, kWizardSignalAnalysis, signal);
    if (created > 0) {
        std::vector<long> outputs;
        {
            database::PortfolioHold held(m_host, "GDP:CA");
            if (CUDBDatabase* database = held.get())
                foundation::GuardedAll([&] {
                    CFieldEdit made;
                    if (made.Load(database, created, 0, 0, 0))
                        for (const auto& output : made.GetOutputs())
                            if (output->m_fieldId != 0)
                                outputs.push_back(output->m_fieldId);
                });
        }
        for (long output : outputs)
            AddDisplayEntry(output, position);
    }
    m_tree->Reload(true);
    EndIfCloseRequested();
}

void CGroupDisplayPage::AddDisplayEntry(long fieldId, int position)
{
    if (fieldId == 0)
        return;
    database::PortfolioHold held(m_host, "GDP:AF");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // A field deleted since the tree listed it is no choice: the user is told, the tree reloads.
    if (fieldId > 0 && !foundation::GuardedAllOr(true, [&] { return database->FieldExists(fieldId, true); })) {
        m_host.Dialogs().Warn(this, database::kFieldDeletedTitle,
                              "This field was deleted (in another window or by an automation client); it can no "
                              "longer be displayed.");
        m_tree->Reload(true);
        return;
    }
    if (!m_placeholder)
        for (int i = 0; i < m_list->count(); ++i)
            if (ItemId(m_list->item(i)) == fieldId) {
                std::string name;
                foundation::GuardedAll([&] { name = database->GetQualifiedFieldName(fieldId, false, true); });
                if (!m_host.Dialogs().AskYesNo(this, "Add Duplicate Field?",
                                               foundation::QuoteText(name) +
                                                   " is already in the current display.\n\nDisplay it again?",
                                               DialogServices::Icon::Warning))
                    return;
                break;
            }
    const int ownIndex = OwnIndex(position);
    bool narrow = false;
    if (fieldId > 0) {
        foundation::GuardedAll([&] {
            CUDBFieldTypeInfo info;
            database->GetFieldNameAndTypeInfo(fieldId, info);
            narrow = info.type == kFieldTypeSignal;
        });
    } else {
        narrow = fieldId <= kBuiltInFieldPrimarySignal && fieldId >= kBuiltInFieldServiceSignal;
    }
    const short width = CUDBDatabase::NewDisplayColumnWidth(narrow);
    OwnRows own;
    if (!foundation::GuardedAll([&] { own = ReadOwnRows(database); }))
        return;
    const size_t at = std::min(static_cast<size_t>(std::max(ownIndex, 0)), own.size());
    own.insert(own.begin() + static_cast<long>(at), {fieldId, width});
    int parentPosition = m_parentPosition;
    if (position <= m_parentPosition && m_inheritedCount != 0)
        ++parentPosition;
    if (!WriteOwnRows(database, own, parentPosition))
        return;
    m_displayChanged = true;
    FillDisplayList(database);
    m_list->setCurrentRow(std::min(position, m_list->count() - 1), QItemSelectionModel::ClearAndSelect);
    m_list->scrollToItem(m_list->currentItem());
    UpdateButtons();
}

void CGroupDisplayPage::OnRemoveFromDisplay()
{
    if (m_placeholder || !m_host.ConfirmScreenshotChange())
        return;
    std::vector<int> positions;
    for (int i = 0; i < m_list->count(); ++i)
        if (m_list->item(i)->isSelected()) {
            if (IsInherited(i))
                return;
            positions.push_back(i);
        }
    if (positions.empty())
        return;
    database::PortfolioHold held(m_host, "GDP:OR");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    OwnRows own;
    if (!foundation::GuardedAll([&] { own = ReadOwnRows(database); }))
        return;
    int parentPosition = m_parentPosition;
    long topmost = 0;
    for (auto it = positions.rbegin(); it != positions.rend(); ++it) {
        const int index = OwnIndex(*it);
        if (index < 0 || index >= static_cast<int>(own.size()))
            continue;
        topmost = own[index].first;
        own.erase(own.begin() + index);
        if (index < parentPosition)
            --parentPosition;
    }
    if (!WriteOwnRows(database, own, parentPosition))
        return;
    m_displayChanged = true;
    // The removed field is selected in the tree, ready to be added again.
    m_tree->SetSelectedFieldId(topmost);
    FillDisplayList(database);
}

bool CGroupDisplayPage::SlideEntry(CUDBDatabase* database, bool up)
{
    const int row = m_list->currentRow();
    if (row < 0 || m_placeholder)
        return false;
    if (IsInherited(row)) {
        m_host.Dialogs().Warn(this, "Slide Not Allowed",
                              "Inherited display fields cannot be moved.\n\n"
                              "To move these fields, move them in the containing group.");
        return false;
    }
    const int target = up ? row - 1 : row + 1;
    if (target < 0 || target >= m_list->count())
        return false;
    OwnRows own;
    if (!foundation::GuardedAll([&] { own = ReadOwnRows(database); }))
        return false;
    int parentPosition = m_parentPosition;
    int selection = target;
    if (m_inheritedCount != 0 && IsInherited(target)) {
        // Next to the inherited block: the block moves past the entry instead.
        parentPosition += up ? 1 : -1;
        selection = up ? row - m_inheritedCount : row + m_inheritedCount;
    } else {
        const int index = OwnIndex(row);
        const int other = OwnIndex(target);
        if (index < 0 || other < 0 || index >= static_cast<int>(own.size()) || other >= static_cast<int>(own.size()))
            return false;
        std::swap(own[index], own[other]);
    }
    if (!WriteOwnRows(database, own, parentPosition))
        return false;
    m_orderChanged = true;
    FillDisplayList(database);
    m_list->setCurrentRow(selection, QItemSelectionModel::ClearAndSelect);
    m_list->scrollToItem(m_list->currentItem());
    return true;
}

void CGroupDisplayPage::OnSlide(bool up)
{
    if (!m_host.ConfirmScreenshotChange())
        return;
    database::PortfolioHold held(m_host, up ? "GDP:SU" : "GDP:SD");
    if (CUDBDatabase* database = held.get())
        SlideEntry(database, up);
    UpdateButtons();
}

} // namespace dialogs
