/*
 * Lists the fields of a series or group in a tree and runs new, modify, copy and delete on the
 * selection. OnSetActive points the tree at the current series or group and loads it; from then on
 * OnTreeSelChanged derives the state of the buttons from the selection. Handlers that change
 * fields open their own PortfolioHold for copying and deleting, or go through the opener for the
 * field sheets, then set the selection and call Refresh. Notices from elsewhere only raise an
 * atomic flag, which ApplyPendingUpdates turns into one reload on the main thread.
 */
#include "dialogs/data/series/DataFieldsPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogQuestions.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/DataGroupSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/StringHelpers.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {

// Fields, built-in columns and folders of the series or group, one selection mode.

} // namespace

CDataFieldsPage::CDataFieldsPage(DataDialogHost& host) : CDataGroupPage(host, "Data Fields")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Select a field to modify or add a new one.", this);
    auto* row = new QHBoxLayout(box);
    // Kept as a member, not a local, because the tree receives the raw database pointer and goes
    // on using it after the constructor.
    m_database = std::make_unique<database::PortfolioHold>(m_host, "DFP");
    m_tree = new CSelectionTreeCtrl(nullptr, m_database->get(), box);
    m_tree->installEventFilter(this);
    row->addWidget(m_tree, 1);
    auto* side = new QVBoxLayout;
    m_new = new QPushButton("New...", box);
    m_modify = new QPushButton("Modify...", box);
    m_copy = new QPushButton("Copy", box);
    m_delete = new QPushButton("Delete", box);
    for (QPushButton* button : {m_new, m_modify, m_copy, m_delete})
        side->addWidget(button);
    side->addStretch();
    row->addLayout(side);
    layout->addWidget(box);
    // The field sheets open through an opener that the program sets once they exist.
    m_new->hide();
    m_modify->hide();
    // Modify, Copy and Delete start disabled and wait for OnTreeSelChanged to find a selection
    // they can work on.
    m_modify->setEnabled(false);
    m_copy->setEnabled(false);
    m_delete->setEnabled(false);
    connect(m_new, &QPushButton::clicked, this, &CDataFieldsPage::OnNewField);
    connect(m_modify, &QPushButton::clicked, this, &CDataFieldsPage::OnModifyField);
    connect(m_copy, &QPushButton::clicked, this, &CDataFieldsPage::OnCopyFields);
    connect(m_delete, &QPushButton::clicked, this, &CDataFieldsPage::OnDeleteFields);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CDataFieldsPage::OnTreeSelChanged);
    // A double click counts as "Modify..." only when an opener is set and the row is a field; rows
    // with id 0 are left to the tree.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_opener && m_tree->GetSelectedFieldId() != 0)
            OnModifyField();
    });
    // The opener tells its three cases apart by the field id: negative for a new field, 0 for the
    // whole selection, positive for editing that one field. OnNewField and OnModifyField pass
    // these values.
    if (m_host.CanOpenFieldSheets())
        SetFieldSheetOpener([this](QWidget* parent, long dataId, long groupId, long fieldId) -> long {
            if (fieldId < 0)
                return m_host.RunNewFieldSheet(parent, dataId, groupId, kWizardProposeCalculation);
            if (fieldId == 0) {
                // Several fields selected: one set of settings for all of them.
                std::vector<long> ids = m_tree->CollectSelection();
                // Id 0 stands for no field, so it is dropped before the ids reach the dialog; if
                // nothing else was selected, no dialog opens.
                std::erase(ids, 0L);
                if (!ids.empty())
                    m_host.RunMultiFieldDialog(parent, ids);
                return 0;
            }
            m_host.RunEditFieldSheet(parent, fieldId, dataId, groupId, kEditPageFirst);
            return fieldId;
        });
}

CDataFieldsPage::~CDataFieldsPage() = default;

// An empty opener is allowed and hides both buttons again.
void CDataFieldsPage::SetFieldSheetOpener(FieldSheetOpener opener)
{
    m_opener = std::move(opener);
    m_new->setVisible(static_cast<bool>(m_opener));
    m_modify->setVisible(static_cast<bool>(m_opener));
}

bool CDataFieldsPage::OnSetActive()
{
    // Source and content flags have to be in place before the reload, which fills the tree from
    // them.
    m_tree->SetSource(m_dataId, m_groupId);
    m_tree->SetContentFlags(kSelectOneSource | kSelectVirtual, true);
    m_tree->Reload(true);
    // A data id of 0 means that the page shows a group. New fields are then offered only if the
    // group has at least one series; without a database the button is disabled as well.
    if (m_dataId == 0) {
        database::PortfolioHold held(m_host, "DFP:OSA");
        m_new->setEnabled(held &&
                          foundation::GuardedAllOr(false, [&] { return held.get()->GroupHasSeries(m_groupId); }));
    }
    OnTreeSelChanged();
    return true;
}

void CDataFieldsPage::Refresh()
{
    ++m_reloads;
    m_tree->Reload(true);
    // The buttons are recomputed explicitly, so they fit the reloaded tree even if the reload
    // emitted no selection signal.
    OnTreeSelChanged();
}

bool CDataFieldsPage::eventFilter(QObject* watched, QEvent* event)
{
    // The tree's Delete key does the same as the Delete button. Returning true consumes the key,
    // so the tree doesn't handle it a second time.
    if (watched == m_tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        OnDeleteFields();
        return true;
    }
    return CDataGroupPage::eventFilter(watched, event);
}

void CDataFieldsPage::OnTreeSelChanged()
{
    // Kind 0 is no selection, 1 a single one and 2 several. The other handlers test the same
    // values.
    const int kind = m_tree->GetSelectionKind();
    m_delete->setEnabled(kind > 0);
    m_modify->setEnabled(kind > 0);
    m_modify->setText(kind == 2 ? "Modify Multiple..." : "Modify...");
    bool copyable = false;
    if (kind > 0) {
        database::PortfolioHold held(m_host, "DFP:OTSC");
        if (CUDBDatabase* database = held.get()) {
            const std::vector<long> ids = m_tree->CollectSelection();
            // One unsuitable field blocks copying for the whole selection. Raw data fields are
            // refused on both kinds of page, and on a group so is a field without inputs: two
            // calculated fields selected together with one raw field leave Copy disabled.
            copyable = !ids.empty();
            foundation::GuardedAll([&] {
                for (long id : ids) {
                    CUDBFieldTypeInfo info;
                    database->GetFieldNameAndTypeInfo(id, info);
                    if ((info.originFlags & kOriginRawData) ||
                        (m_dataId == 0 && !(info.originFlags & kOriginHasInputs)))
                        copyable = false;
                }
            });
        }
    }
    m_copy->setEnabled(copyable);
}

void CDataFieldsPage::OnNewField()
{
    if (!m_opener)
        return;
    // The opener returns the new field's id, or 0 if none was created, in which case the selection
    // stays as it was. The page reloads either way.
    const long created = m_opener(this, m_dataId, m_groupId, -1);
    if (created != 0)
        m_tree->SetSelectedFieldId(created);
    Refresh();
    // Comes last, after the page is up to date, because it may end the dialog that owns this page.
    EndIfCloseRequested();
}

void CDataFieldsPage::OnModifyField()
{
    const long field = m_tree->GetSelectedFieldId();
    // A single selected row with id 0 is no field, so there is nothing to open. With several rows
    // selected the id is not checked, since 0 is passed on purpose below.
    if (!m_opener || (m_tree->GetSelectionKind() == 1 && field == 0))
        return;
    // With kind 2 the opener gets 0 and collects the selected ids from the tree itself; with kind
    // 1 it gets the field's own id.
    m_opener(this, m_dataId, m_groupId, m_tree->GetSelectionKind() == 2 ? 0 : field);
    if (field != 0)
        m_tree->SetSelectedFieldId(field);
    Refresh();
    EndIfCloseRequested();
}

void CDataFieldsPage::OnCopyFields()
{
    if (m_tree->GetSelectionKind() == 0)
        return;
    database::PortfolioHold held(m_host, "DFP:OC");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    CIDList definitions;
    std::string subject;
    foundation::GuardedAll([&] {
        for (long id : m_tree->CollectSelection()) {
            if (id == 0)
                continue;
            // Copies are made of definitions, not of the selected rows, and AddUniqueId refuses
            // one that is already listed. Three selected fields that resolve to two definitions
            // therefore give two copies.
            const long definition = database->GetDefinitionFieldId(id, true, false);
            if (definition == 0 || !AddUniqueId(definitions, definition))
                continue;
            // The question names the field while there is just one definition; from the second on
            // the text becomes "the selected fields".
            subject = definitions.size() == 1
                          ? foundation::QuoteText(database->GetQualifiedFieldName(definition, false, true))
                          : "the selected fields";
        }
    });
    if (definitions.empty() ||
        !m_host.Dialogs().AskYesNo(this, "Copy Selected Fields?",
                                   "Are you sure that you want to make a copy\nof " + subject + "?"))
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    foundation::AppServices& app = foundation::App();
    // The task belongs to the series, or to the group when the data id is 0, and its step count is
    // the number of definitions, not of selected rows.
    foundation::TaskScope task(
        m_dataId != 0 ? app.AddSeriesTask(0, kTaskCopyingFields, m_dataId, static_cast<int>(definitions.size()), "")
                      : app.AddGroupTask(0, kTaskCopyingFields, m_groupId, static_cast<int>(definitions.size()), ""));
    long lastCopy = 0;
    bool failed = false;
    for (long definition : definitions) {
        // An exception and a returned 0 are treated alike: the failed field is named to the user
        // and the loop ends without trying the remaining definitions.
        lastCopy = foundation::GuardedAllOr(0L, [&] { return database->CopyField(definition, task); });
        if (lastCopy == 0) {
            failed = true;
            std::string name;
            foundation::GuardedAll([&] { name = database->GetQualifiedFieldName(definition, false, true); });
            // The wait cursor is lifted while the warning is open and set again afterwards, so
            // that the single restore at the end of the method still has its counterpart.
            QGuiApplication::restoreOverrideCursor();
            m_host.Dialogs().Warn(this, "Copy Failed", foundation::QuoteText(name) + " could not be copied.");
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            break;
        }
    }
    if (lastCopy != 0) {
        m_tree->SetSelectedFieldId(lastCopy);
        Refresh();
    }
    task.Complete(failed);
    QGuiApplication::restoreOverrideCursor();
}

void CDataFieldsPage::OnDeleteFields()
{
    if (m_tree->GetSelectionKind() == 0)
        return;
    database::PortfolioHold held(m_host, "DFP:OD");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    const std::vector<long> ids = m_tree->CollectSelection();
    // "ALL" is asked only when the selection takes every field the page lists.
    const std::vector<long> listed = m_tree->CollectAll();
    // Ids of 0 or below are no fields and don't count. With 0, 11 and 12 listed, selecting 11 and
    // 12 is every field, while selecting only 11 is not. An empty list never counts as every
    // field.
    const bool everyField = !listed.empty() && std::ranges::all_of(listed, [&](long id) {
        return id <= 0 || std::ranges::find(ids, id) != ids.end();
    });
    DialogQuestions questions(m_host.Dialogs(), this);
    // A refused deletion has told the user why; nothing of it went.
    if (foundation::GuardedAllOr(
            false, [&] { return database->DeleteFieldsWithConfirmation(ids, everyField, &questions).done; })) {
        // The deleted items can't stay selected, so the selection moves to a remaining one before
        // the reload.
        m_tree->SelectNearestValidItem();
        Refresh();
    }
}

bool CDataFieldsPage::ListsField(long fieldId) const
{
    const std::vector<long> listed = m_tree->CollectAll();
    return fieldId > 0 && std::ranges::find(listed, fieldId) != listed.end();
}

void CDataFieldsPage::OnFieldChanged(long, unsigned flags)
{
    // Only the flag is set here, because widgets may be touched on the main thread alone. The
    // field id is not looked at: a matching change to any field reloads the whole tree.
    if (flags & (CUDBDatabase::kChangeFieldAdded | CUDBDatabase::kChangeFieldDeleted |
                 CUDBDatabase::kChangeFieldRenamed | CUDBDatabase::kChangeFieldValues))
        m_refreshNeeded = true;
}

void CDataFieldsPage::ApplyPendingUpdates()
{
    // On another thread this returns with the flag still set, so the reload is left for a later
    // call on the main thread.
    if (QThread::currentThread() != qApp->thread())
        return;
    // Testing and clearing in one step means that several notices cause one reload, and that a
    // notice arriving during Refresh raises the flag again instead of being lost.
    if (m_refreshNeeded.exchange(false))
        Refresh();
}

} // namespace dialogs
