/*
 * Lists the saved views of one series in a tree and displays, renames or deletes what is selected
 * there. Activation points the tree at the series and reloads it; each selection change then
 * re-evaluates the three buttons. The button handlers ask the tree for the selection again instead
 * of relying on the button states, and take a database hold of their own for the work. Rename and
 * delete reload the tree afterwards. The tree carries view ids negated, so the sign flips whenever
 * an id passes between tree and database.
 */
#include "dialogs/data/series/DataViewsPage.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/data/DataDialogHost.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/DataGroupSheet.h"
#include "foundation/Guarded.h"

#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace dialogs {

namespace {

// Compared exactly, quotes and spaces included. OnRenameView puts the second text in its place
// before the user sees the name.
constexpr const char* kLastView = "' LAST '";
constexpr const char* kLastViewShown = "* Most Recent View";

// The stored row of a saved view; all empty when there is none.
struct ViewRow {
    long dataId = 0;
    short source = 0; // not 0: a composite chart
    std::string name;
};
// Without a stored row the defaults come back, so callers test for a dataId of 0 or an empty name.
ViewRow ReadViewRow(CUDBDatabase& database, long viewId)
{
    ViewRow row;
    foundation::GuardedAll([&] {
        if (const auto stored = database.ReadSavedViewRow(viewId))
            row = {stored->dataId, stored->source, stored->name};
    });
    return row;
}

} // namespace

CDataViewsPage::CDataViewsPage(DataDialogHost& host) : CDataGroupPage(host, "Data Views")
{
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Select a view to display or modify.", this);
    auto* row = new QHBoxLayout(box);
    // Taken before the tree is built, because the tree's constructor is given this hold's database
    // pointer.
    m_database = std::make_unique<database::PortfolioHold>(m_host, "DVP");
    m_tree = new CSelectionTreeCtrl(nullptr, m_database->get(), box);
    row->addWidget(m_tree, 1);
    auto* side = new QVBoxLayout;
    m_display = new QPushButton("Display...", box);
    m_rename = new QPushButton("Rename...", box);
    m_delete = new QPushButton("Delete", box);
    for (QPushButton* button : {m_display, m_rename, m_delete}) {
        button->setEnabled(false);
        side->addWidget(button);
    }
    side->addStretch();
    row->addLayout(side);
    layout->addWidget(box);
    connect(m_display, &QPushButton::clicked, this, &CDataViewsPage::OnDisplayView);
    connect(m_rename, &QPushButton::clicked, this, &CDataViewsPage::OnRenameView);
    connect(m_delete, &QPushButton::clicked, this, &CDataViewsPage::OnDeleteViews);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &CDataViewsPage::UpdateViewButtons);
    // A double click does not pass through the Display button, so its enabled state does not guard
    // this path; OnDisplayView checks CanDisplay itself.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedViewId() > 0)
            OnDisplayView();
    });
}

// Defined here, where PortfolioHold is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
CDataViewsPage::~CDataViewsPage() = default;

bool CDataViewsPage::OnSetActive()
{
    // Source and content flags are set before Reload, so that the reload works from the current
    // series.
    m_tree->SetSource(m_dataId, m_groupId);
    m_tree->SetContentFlags(kSelectOneSource | kSelectViews | kSelectViewsOnly, true);
    m_tree->Reload(true);
    UpdateViewButtons();
    return true;
}

long CDataViewsPage::SelectedViewId() const
{
    // Any selection kind but 1 gives 0. Of kind 1, a field id of -42 means view 42, while a
    // positive id is not a view and gives 0.
    if (m_tree->GetSelectionKind() != 1)
        return 0;
    const long id = m_tree->GetSelectedFieldId();
    return id < 0 ? -id : 0;
}

bool CDataViewsPage::CanDisplay() const
{
    // A view opens in the main window in the dialog's place: not when another dialog opened it.
    if (!m_host.CanOpenSeriesViews())
        return false;
    const QWidget* dialog = m_owner ? m_owner->OwningDialog() : nullptr;
    // The walk starts at the parent of the owning dialog, so that dialog does not count against
    // itself. Without an owner the loop is skipped and the answer is true.
    for (const QWidget* above = dialog ? dialog->parentWidget() : nullptr; above; above = above->parentWidget())
        if (qobject_cast<const QDialog*>(above))
            return false;
    return true;
}

void CDataViewsPage::UpdateViewButtons()
{
    const bool one = SelectedViewId() > 0;
    m_display->setEnabled(one && CanDisplay());
    m_rename->setEnabled(one);
    // Delete accepts any selection, several items included; the other two need exactly one view.
    m_delete->setEnabled(m_tree->GetSelectionKind() != 0);
}

void CDataViewsPage::OnDisplayView()
{
    const long viewId = SelectedViewId();
    if (viewId <= 0 || !CanDisplay())
        return;
    ViewRow view;
    {
        // This hold ends with the inner block, before OpenView runs; only the copied row is used
        // after it.
        database::PortfolioHold held(m_host, "DVP:OD2");
        CUDBDatabase* database = held.get();
        if (!database)
            return;
        view = ReadViewRow(*database, viewId);
    }
    // The order matters: a missing row stops before OpenView, and the dialog is closed only once
    // OpenView has reported success.
    if (view.dataId != 0 && m_host.OpenView(view.dataId, viewId, view.source != 0) && m_owner &&
        m_owner->OwningDialog())
        m_owner->OwningDialog()->EndWithCancel();
}

void CDataViewsPage::OnRenameView()
{
    const long viewId = SelectedViewId();
    if (viewId <= 0)
        return;
    m_tree->SetSelectedFieldId(-viewId);
    database::PortfolioHold held(m_host, "DVP:OR");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    const ViewRow view = ReadViewRow(*database, viewId);
    std::string name = view.name;
    const short source = view.source;
    // The replacement also serves the comparison below: accepting the shown text unchanged equals
    // name, so it is not written over the stored special name.
    if (name == kLastView)
        name = kLastViewShown;
    if (name.empty())
        return;
    std::string entered;
    if (!m_host.RunViewRename(this, m_dataId, source, name, entered) || entered == name)
        return;
    // The name is a bound value, whatever the user typed.
    foundation::GuardedAll([&] { database->RenameDataView(viewId, entered); });
    m_tree->Reload(true);
    UpdateViewButtons();
}

void CDataViewsPage::OnDeleteViews()
{
    if (m_tree->GetSelectionKind() == 0)
        return;
    if (m_host.Dialogs().Ask(this, "Delete Views?", "Delete the selected views?", DialogServices::Icon::Question,
                             DialogServices::Buttons::YesNo) != DialogServices::Answer::Yes)
        return;
    database::PortfolioHold held(m_host, "DVP:OD");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The ids are collected before the selection moves to another item; the other way round, the
    // wrong items would be deleted.
    const std::vector<long> ids = m_tree->CollectSelection();
    m_tree->SelectNearestValidItem();
    foundation::GuardedAll([&] {
        // Ids that are not negative are no views and are skipped; -42 deletes view 42. An
        // exception from one deletion leaves the loop, so the ids after it are not tried.
        for (long id : ids)
            if (id < 0)
                database->DeleteDataView(-id);
    });
    m_tree->Reload(true);
    UpdateViewButtons();
}

} // namespace dialogs
