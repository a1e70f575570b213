/*
 * Runs the browser for one kind of definition: a group list and a definition list side by side,
 * with buttons that open edit sheets, delete, and reorder. The embedded handler owns the lists and
 * the current selection; the dialog asks it for the selected ids, changes the database through the
 * catalog, then tells the handler to refill. A refill finds its row again by the ids the handler
 * holds, so a new selection is set before the refill. Dragging a definition onto a group moves the
 * handler's group selection temporarily, and the drop files the definition in whichever group is
 * selected at that moment.
 */
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "definitions/DefinitionCatalog.h"
#include "definitions/DefinitionKindNames.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/quantiset/QuantisetSheet.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/definitions/selection/FunctionGroupSheet.h"
#include "dialogs/definitions/sheets/AlertSheet.h"
#include "dialogs/definitions/sheets/EntryExitSystemSheet.h"
#include "dialogs/definitions/sheets/FunctionDefSheet.h"
#include "files/function/FieldsUsingDefinition.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cstdlib>

using definitions::DefinitionCatalog;

namespace {

// The window title, the title of the surrounding box and the labels above the two lists. The
// pointers refer to string literals, which outlive the struct.
struct BrowserTexts {
    const char* caption;
    const char* box;
    const char* groups;
    const char* definitions;
};

// A kind without a case of its own gets the function wording, although CreateDefinitionSheet
// returns null for such a kind.
BrowserTexts TextsOf(short kind)
{
    switch (kind) {
    case kFunctionDefSystem:
        return {"Define Entry/Exit Systems",
                "Select an entry/exit system group or an entry/exit system to modify, or add a new one.",
                "Entry/Exit System Groups:", "Entry/Exit Systems in the Selected Group:"};
    case kFunctionDefAlert:
        return {"Define Alert Definitions", "Select an alert group or an alert definition to modify, or add a new one.",
                "Alert Groups:", "Alert Definitions in the Selected Group:"};
    case kFunctionDefSolution:
        return {"Define Quantisets", "Select a quantiset group or quantiset to modify, or add a new one.",
                "Quantiset Groups:", "Quantisets in the Selected Group:"};
    default:
        return {"Define Functions", "Select a function group or function definition to modify, or add a new one.",
                "Function Groups:", "Function Definitions in the Selected Group:"};
    }
}

// The object name is the key by which Button() finds the button again, so renaming one here
// changes what callers must pass there.
QPushButton* MakeButton(const char* text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

// The caller owns the sheet even though it also gets a Qt parent. It has to be destroyed before
// that parent, which would otherwise delete it a second time; the callers here reset or drop it
// while the dialog is still alive.
std::unique_ptr<CDefinitionSheet> CreateDefinitionSheet(short kind, QWidget* parent, std::int32_t id,
                                                        std::int32_t groupId, bool readOnly, bool usedByOthers,
                                                        const dialogs::DefinitionContext& context)
{
    switch (kind) {
    case kFunctionDefFunction:
        return std::make_unique<CFunctionDefSheet>(parent, id, groupId, readOnly, usedByOthers, context);
    case kFunctionDefSystem:
        return std::make_unique<CEntryExitSystemSheet>(parent, id, groupId, readOnly, usedByOthers, context);
    case kFunctionDefAlert:
        return std::make_unique<CAlertSheet>(parent, id, groupId, readOnly, usedByOthers, context);
    case kFunctionDefSolution:
        return std::make_unique<CQuantisetSheet>(parent, id, groupId, readOnly, usedByOthers, context);
    default:
        return nullptr;
    }
}

// Builds the widgets, connects them, and fills the lists last, so that the signals sent during the
// first fill already reach the button updates.
CFunctionDefSelectDialog::CFunctionDefSelectDialog(short kind, const dialogs::DefinitionContext& context,
                                                   QWidget* parent)
    : QDialog(parent), m_kind(kind), m_context(context)
{
    const BrowserTexts texts = TextsOf(kind);
    setWindowTitle(texts.caption);
    resize(760, 520);
    // Taken under this dialog's own tag and given back under the same tag in the destructor. The
    // handler acquires its database separately with a tag of its own.
    if (m_context.pool)
        m_database = m_context.pool->AcquireFunctionDatabase(kOwnerTag);
    // Both "only" flags are offered so that functions limited to one use can be edited here too.
    // The "<All Groups>" flag puts that entry in row 0, and the index arithmetic in this dialog
    // depends on it: real groups begin at row 1.
    m_handler = new CFunctionDefSelectHandler(
        kind,
        CFunctionDefSelectHandler::kGroupDescription | CFunctionDefSelectHandler::kAllGroups |
            CFunctionDefSelectHandler::kOfferFunctionOnly | CFunctionDefSelectHandler::kOfferSystemOnly,
        context, this);
    m_handler->GroupList()->SetDragEnabled(true);
    // Mouse events of an item view arrive at its viewport, not at the view itself, so the filter
    // that follows a drag has to be installed there.
    m_handler->DefinitionList()->viewport()->installEventFilter(this);
    auto* box = new QGroupBox(texts.box, this);
    m_newGroup = MakeButton("New...", "newGroup", box);
    m_editGroup = MakeButton("Edit...", "editGroup", box);
    m_deleteGroup = MakeButton("Delete", "deleteGroup", box);
    m_upGroup = MakeButton("Slide Up", "upGroup", box);
    m_downGroup = MakeButton("Slide Down", "downGroup", box);
    m_newDefinition = MakeButton("New...", "newDefinition", box);
    m_editDefinition = MakeButton("Edit...", "editDefinition", box);
    m_deleteDefinition = MakeButton("Delete", "deleteDefinition", box);
    auto* grid = new QGridLayout(box);
    grid->addWidget(new QLabel(texts.groups, box), 0, 0);
    grid->addWidget(new QLabel(texts.definitions, box), 0, 1);
    grid->addWidget(m_handler, 1, 0, 1, 2);
    auto* groupButtons = new QHBoxLayout;
    for (QPushButton* b : {m_newGroup, m_editGroup, m_deleteGroup, m_upGroup, m_downGroup})
        groupButtons->addWidget(b);
    auto* definitionButtons = new QHBoxLayout;
    for (QPushButton* b : {m_newDefinition, m_editDefinition, m_deleteDefinition})
        definitionButtons->addWidget(b);
    grid->addLayout(groupButtons, 2, 0);
    grid->addLayout(definitionButtons, 2, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    if (m_context.HasHelp()) {
        QPushButton* video = dialogs::MakeVideoHelpButton(this);
        buttons->addButton(video, QDialogButtonBox::HelpRole);
        QPushButton* help = buttons->addButton(QDialogButtonBox::Help);
        for (QPushButton* b : {video, help}) {
            b->setEnabled(m_context.IsHelpInstalled(dialogs::DefinitionHelpContext(m_kind)));
            connect(b, &QPushButton::clicked, this,
                    [this] { m_context.ShowHelp(dialogs::DefinitionHelpContext(m_kind)); });
        }
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(buttons);

    connect(m_newGroup, &QPushButton::clicked, this, [this] { NewGroup(); });
    connect(m_editGroup, &QPushButton::clicked, this, [this] { ModifyGroup(); });
    connect(m_handler, &CFunctionDefSelectHandler::groupActivated, this, [this] { ModifyGroup(); });
    connect(m_deleteGroup, &QPushButton::clicked, this, [this] { DeleteGroup(); });
    // The confirmation is asked here and not in MoveGroup, because a drag calls MoveGroup once per
    // step and should ask only once.
    connect(m_upGroup, &QPushButton::clicked, this, [this] {
        if (m_context.ConfirmScreenshotChange())
            MoveGroup(true);
    });
    connect(m_downGroup, &QPushButton::clicked, this, [this] {
        if (m_context.ConfirmScreenshotChange())
            MoveGroup(false);
    });
    connect(m_newDefinition, &QPushButton::clicked, this, [this] { NewDefinition(); });
    connect(m_editDefinition, &QPushButton::clicked, this, [this] { ModifyDefinition(); });
    connect(m_handler, &CFunctionDefSelectHandler::definitionActivated, this, [this] { ModifyDefinition(); });
    connect(m_deleteDefinition, &QPushButton::clicked, this, [this] { DeleteDefinition(); });
    connect(m_handler, &CFunctionDefSelectHandler::groupSelected, this, [this] { UpdateGroupButtons(); });
    connect(m_handler, &CFunctionDefSelectHandler::definitionSelected, this, [this] { UpdateDefinitionButtons(); });
    // Turns a drop in the group list into single steps up or down. Row 0 is "<All Groups>", so it
    // can be neither the dragged row nor the target.
    connect(m_handler->GroupList(), &COrderListBox::dropRequested, this, [this] {
        auto* list = m_handler->GroupList();
        const int from = list->DraggedIndex();
        const int target = list->DropIndex();
        if (from < 1 || target < 1 || !m_context.ConfirmScreenshotChange())
            return;
        list->setCurrentItem(list->topLevelItem(from));
        // Each step swaps the group with its neighbour and refills the list, and the group stays
        // current. From row 4 to target 2, at goes 4, 3, 2 with two moves up; a refused move ends
        // the loop early.
        for (int at = from; at != target;) {
            if (!MoveGroup(target > at))
                break;
            at += target > at ? 1 : -1;
        }
    });
    if (!m_database)
        return;
    m_handler->Refresh();
    UpdateGroupButtons();
    UpdateDefinitionButtons();
}

// Returns the database only if one was acquired; the pool pointer is tested as well because the
// release goes through it.
CFunctionDefSelectDialog::~CFunctionDefSelectDialog()
{
    if (m_database && m_context.pool)
        m_context.pool->ReleaseDatabase(kOwnerTag, m_database);
}

// The search covers nested children too, so the handler's own buttons can be found by name as
// well. An unknown name gives null.
QPushButton* CFunctionDefSelectDialog::Button(const char* name) const
{
    return findChild<QPushButton*>(name);
}

// Works on list rows, where 0 is "<All Groups>" and -1 means no current row. With four rows, row 1
// can only slide down, row 3 only up, and row 2 both ways.
void CFunctionDefSelectDialog::UpdateGroupButtons()
{
    // While a definition is carried, the current group is only a drop target. The buttons are
    // brought up to date by the signal that follows the end of the hover.
    if (m_handler->IsHovering())
        return;
    auto* list = m_handler->GroupList();
    const int index = list->indexOfTopLevelItem(list->currentItem());
    const int count = list->topLevelItemCount();
    m_editGroup->setEnabled(index > 0);
    m_deleteGroup->setEnabled(index > 0 && !m_handler->IsGroupProtected());
    m_upGroup->setEnabled(index > 1);
    m_downGroup->setEnabled(index > 0 && index < count - 1);
}

// Id 0 means that no definition is selected. A protected definition can still be opened with Edit;
// only Delete is switched off.
void CFunctionDefSelectDialog::UpdateDefinitionButtons()
{
    m_editDefinition->setEnabled(m_handler->SelectedDefinitionId() != 0);
    m_deleteDefinition->setEnabled(m_handler->SelectedDefinitionId() != 0 && !m_handler->IsDefinitionProtected());
}

// Gives the lower-case kind name followed by the definition's name in quotes, for use in the
// middle of a message.
std::string CFunctionDefSelectDialog::Label() const
{
    return std::string(definitions::KindName(m_kind).lower) + " \"" + m_handler->SelectedDefinitionName() + "\"";
}

// Opens an empty sheet (id 0) for the selected group, then selects whatever the sheet created.
void CFunctionDefSelectDialog::NewDefinition()
{
    if (!m_context.ConfirmScreenshotChange())
        return;
    auto sheet = CreateDefinitionSheet(m_kind, this, 0, m_handler->SelectedGroupId(), false, false, m_context);
    if (!sheet)
        return;
    m_context.RunModal(*sheet);
    // Must be read before the sheet is destroyed. It stays 0 if nothing was created, and the
    // earlier selection is then kept.
    const std::int32_t id = sheet->GetDefinitionId();
    sheet.reset();
    if (id != 0) {
        m_handler->SetSelectedDefinitionId(id);
        // The definition may have ended up in a group other than the one shown, so the browser
        // follows it there. "<All Groups>" (id 0) is left alone because it lists the new
        // definition anyway.
        if (const auto row = DefinitionCatalog(*m_database).Definition(id))
            if (m_handler->SelectedGroupId() != 0 && m_handler->SelectedGroupId() != row->groupId)
                m_handler->SetSelectedGroupId(row->groupId);
    }
    m_handler->ApplyDescriptionSetting();
    // Restores the group by its id and, through the group selection, also refills the definitions,
    // where the new id is picked out.
    m_handler->FillGroupList(false);
}

// Also reached by double-clicking the definition list, so it checks for an empty selection itself
// and does not rely on the button state.
void CFunctionDefSelectDialog::ModifyDefinition()
{
    const std::int32_t id = m_handler->SelectedDefinitionId();
    if (id == 0)
        return;
    int users = 0;
    std::string names;
    // The last arguments are filled in by the call; only the count matters here, as it tells the
    // sheet whether other definitions use this one.
    DefinitionCatalog(*m_database).FindDefinitionUsers(id, 0, users, names);
    auto sheet = CreateDefinitionSheet(m_kind, this, id, m_handler->SelectedGroupId(), false, users > 0, m_context);
    if (!sheet)
        return;
    // Evaluated while the sheet still exists. Dependent fields are marked only if the sheet was
    // accepted and reports a change that affects processing; a cancelled sheet marks nothing.
    const bool processing = m_context.RunModal(*sheet) == QDialog::Accepted && sheet->IsProcessingChanged();
    sheet.reset();
    m_handler->ApplyDescriptionSetting();
    m_handler->FillDefinitionList(false);
    if (processing)
        files::MarkFieldsUsingFunctionDef(*m_database, m_context.pool, id);
}

// Refuses a protected definition first, then one that other definitions use, and only then asks
// the user. Protection is tested again although the button is disabled for it, since the method
// can be called directly.
void CFunctionDefSelectDialog::DeleteDefinition()
{
    const std::int32_t id = m_handler->SelectedDefinitionId();
    if (id == 0 || !m_context.dialogs)
        return;
    const auto& names = definitions::KindName(m_kind);
    const std::string label = Label();
    const std::string protectedTitle = std::string(names.capital) + " Protected";
    if (m_handler->IsDefinitionProtected()) {
        m_context.dialogs->Warn(this, protectedTitle,
                                "The " + label + "\ncannot be deleted since it is protected from changes.");
        return;
    }
    const std::string title = std::string("Delete ") + names.capital + "?";
    // Quantisets skip the search for users and get a shorter question, without the warning about
    // invalidated fields.
    if (m_kind == kFunctionDefSolution) {
        if (!m_context.dialogs->AskYesNo(this, title, "Are you sure that you want to delete the " + label + "?"))
            return;
    } else {
        int users = 0;
        std::string list;
        DefinitionCatalog(*m_database).FindDefinitionUsers(id, 0, users, list);
        if (users > 0) {
            // The dots are added as soon as the count reaches the listing limit.
            if (users >= DefinitionCatalog::kMaxListedNames)
                list += "...";
            m_context.dialogs->Warn(this, protectedTitle,
                                    "The " + label +
                                        "\ncannot be deleted since it is used in other definitions: " + list);
            return;
        }
        if (!m_context.dialogs->AskYesNo(this, title,
                                         "Are you sure that you want to delete\nthe " + label +
                                             "?\n\nAny quantisets or portfolio fields that\ncurrently use this "
                                             "function will be invalidated."))
            return;
    }
    // The fields are marked while the definition still exists; the deletion comes after.
    files::MarkFieldsUsingFunctionDef(*m_database, m_context.pool, id);
    m_database->DeleteFunctionDef(id);
    // Keeps the row position because the id is gone. Deleting row 3 selects the former row 4,
    // which has moved up; deleting the last row selects the new last one.
    m_handler->FillDefinitionList(true);
}

// After a cancelled sheet the selected id is unchanged, so the refill returns to the group that
// was selected before.
void CFunctionDefSelectDialog::NewGroup()
{
    if (!m_context.ConfirmScreenshotChange())
        return;
    CFunctionGroupSheet sheet(0, m_kind, m_context, this);
    if (m_context.RunModal(sheet) == QDialog::Accepted && sheet.GroupId() != 0)
        m_handler->SetSelectedGroupId(sheet.GroupId());
    m_handler->FillGroupList(false);
}

// Double-clicking "<All Groups>" ends up here as well; its id is 0 and there is nothing to edit,
// so ids of 0 and below are turned away.
void CFunctionDefSelectDialog::ModifyGroup()
{
    const std::int32_t group = m_handler->SelectedGroupId();
    if (group <= 0)
        return;
    CFunctionGroupSheet sheet(group, m_kind, m_context, this);
    m_context.RunModal(sheet);
    m_handler->FillGroupList(false);
}

// Deletes a group with all its definitions, or nothing: one protected or used member is enough to
// refuse the whole group.
void CFunctionDefSelectDialog::DeleteGroup()
{
    auto* list = m_handler->GroupList();
    // Converts the list row to a position in the catalog's groups. "<All Groups>" becomes -1 and a
    // missing current row -2, so both leave here.
    const int index = list->indexOfTopLevelItem(list->currentItem()) - 1;
    if (index < 0 || !m_context.dialogs)
        return;
    // The groups are read afresh and indexed by the list position, which requires the catalog to
    // return them in the order shown. The bounds check covers a list that has become shorter since
    // the last fill.
    const DefinitionCatalog catalog(*m_database);
    const auto groups = catalog.Groups(m_kind);
    if (index >= static_cast<int>(groups.size()))
        return;
    const auto& group = groups[index];
    const auto& names = definitions::KindName(m_kind);
    const std::string label = std::string(names.lower) + " group \"" + group.name + "\"";
    const std::string protectedTitle = std::string(names.shortLabel) + " Protected";
    if (group.lock > 0) {
        m_context.dialogs->Warn(this, std::string(names.shortLabel) + " Group Protected",
                                "The " + label + "\ncannot be deleted since it is protected from changes.");
        return;
    }
    const auto members = catalog.Definitions(m_kind, group.id);
    std::string lockedNames;
    int locked = 0;
    int users = 0;
    std::string userNames;
    // One pass collects both reasons for a refusal. Protected names stop being added at the
    // listing limit, while the search for users goes on through the remaining members.
    for (const auto& row : members) {
        if (IsProtectedDefinition(row.flags) && locked < DefinitionCatalog::kMaxListedNames) {
            lockedNames += (locked > 0 ? ",\n\t" : "\n\t") + row.name;
            ++locked;
        }
        // The same count and text are passed for each member, so that the test after the loop
        // speaks for the group as a whole.
        catalog.FindDefinitionUsers(row.id, group.id, users, userNames);
    }
    // Protection is reported before use, so a group with both problems shows the first message
    // only.
    if (locked > 0) {
        if (locked >= DefinitionCatalog::kMaxListedNames)
            lockedNames += "...";
        m_context.dialogs->Warn(this, protectedTitle,
                                "The " + label + "\ncannot be deleted since it contains " + names.lower +
                                    "s\nwhich are protected from changes: " + lockedNames);
        return;
    }
    if (users > 0) {
        if (users >= DefinitionCatalog::kMaxListedNames)
            userNames += "...";
        m_context.dialogs->Warn(this, protectedTitle,
                                "The " + label + "\ncannot be deleted since it contains " + names.lower +
                                    "s\nwhich are used in other definitions: " + userNames);
        return;
    }
    std::string question = "Are you sure that you want to delete the\n" + label;
    // An empty group gets a plain question; otherwise the text says that the members go too, with
    // the warning about dependent fields left out for quantisets.
    if (!members.empty()) {
        question += std::string("\nand all of its ") + names.lower + "s?";
        if (m_kind != kFunctionDefSolution)
            question += std::string("\n\nAny quantisets or portfolio fields that\ncurrently use these ") + names.lower +
                        "s will be invalidated.";
    } else {
        question += "?";
    }
    if (!m_context.dialogs->AskYesNo(this, std::string("Delete ") + names.shortLabel + " Group?", question))
        return;
    // All members are marked before the group is deleted, while their ids still belong to existing
    // definitions.
    for (const auto& row : members)
        files::MarkFieldsUsingFunctionDef(*m_database, m_context.pool, row.id);
    catalog.DeleteGroup(m_kind, group.id);
    // Keeps the row, so the next group moves into the selection, or the last remaining row if the
    // deleted group was at the end.
    m_handler->FillGroupList(true);
}

// Moves the current group by one place. It returns false without touching the database if no real
// group is current or if the group is already at that end of the list.
bool CFunctionDefSelectDialog::MoveGroup(bool up)
{
    auto* list = m_handler->GroupList();
    const int index = list->indexOfTopLevelItem(list->currentItem());
    if (index < 1)
        return false;
    const int other = up ? index - 1 : index + 1;
    // Row 0 is not a place a group can take, so row 1 cannot move up, and the last row cannot move
    // down.
    if (other < 1 || other >= list->topLevelItemCount())
        return false;
    // The catalog counts groups without the "<All Groups>" row: list row 3 is its position 2.
    DefinitionCatalog(*m_database).MoveGroup(m_kind, index - 1, up);
    // The moved group stays selected by its id.
    m_handler->FillGroupList(false);
    UpdateGroupButtons();
    return true;
}

// Goes through the same hover steps as a mouse drag, with the row given directly. Id and
// protection are read first, from the definition selected before the hover starts.
bool CFunctionDefSelectDialog::DropDefinitionOnGroup(int groupRow)
{
    const std::int32_t id = m_handler->SelectedDefinitionId();
    if (id == 0)
        return false;
    const bool isProtected = m_handler->IsDefinitionProtected();
    m_handler->BeginGroupHover();
    m_handler->HoverGroupAt(groupRow);
    const bool accepted = FileDefinition(id, isProtected);
    // Has to follow each BeginGroupHover, also after a refusal, as the definition list is not
    // refilled while the hover lasts.
    m_handler->EndGroupHover(accepted);
    return accepted;
}

// Watches the definition list without swallowing presses and releases, so normal clicking and
// selecting continue to work.
bool CFunctionDefSelectDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_handler->DefinitionList()->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // A press only arms the drag. The position is kept in global coordinates because
                // the pointer is later compared with a different widget.
                m_drag = kDragPending;
                m_dragStart = mouse->globalPosition().toPoint();
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_drag != kDragNone && (mouse->buttons() & Qt::LeftButton)) {
                TrackDefinitionDrag(mouse->globalPosition().toPoint());
                // The drag states are compared by order: kDragOutside and kDragOverGroups both
                // mean that a definition is being carried.
                if (m_drag >= kDragOutside)
                    return true; // no rubber-band selection while a definition is carried
            }
            break;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && m_drag != kDragNone)
                EndDefinitionDrag();
            break;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Starts the drag once the pointer has moved far enough, then makes the group under the pointer
// the current one on each move.
void CFunctionDefSelectDialog::TrackDefinitionDrag(const QPoint& global)
{
    if (m_drag == kDragPending) {
        // The distance is tested per axis, and exceeding it on one axis is enough to start.
        if (std::abs(global.x() - m_dragStart.x()) <= COrderListBox::kDragThreshold &&
            std::abs(global.y() - m_dragStart.y()) <= COrderListBox::kDragThreshold)
            return;
        // The press selected the definition that is carried.
        m_draggedId = m_handler->SelectedDefinitionId();
        m_draggedProtected = m_handler->IsDefinitionProtected();
        // Nothing was selected by the press, for instance in an empty list. The drag is dropped
        // before any hover begins.
        if (m_draggedId == 0) {
            m_drag = kDragNone;
            return;
        }
        m_drag = kDragOutside;
        m_handler->BeginGroupHover();
    }
    COrderListBox* groups = m_handler->GroupList();
    const QPoint local = groups->viewport()->mapFromGlobal(global);
    // The point is checked against the viewport first, so that a position outside the visible
    // group list counts as no row.
    const int row = groups->viewport()->rect().contains(local) ? groups->ItemFromPoint(local) : -1;
    if (row >= 0) {
        m_handler->HoverGroupAt(row);
        m_drag = kDragOverGroups;
    } else {
        m_drag = kDragOutside;
    }
    m_handler->DefinitionList()->viewport()->setCursor(m_drag == kDragOverGroups ? Qt::DragMoveCursor
                                                                                 : Qt::ForbiddenCursor);
}

// Finishes a drag on release. A press that never passed the threshold started no hover and set no
// cursor, so there is nothing to undo.
void CFunctionDefSelectDialog::EndDefinitionDrag()
{
    const int state = m_drag;
    // Cleared before filing, because filing can show a message box and mouse events handled
    // meanwhile must not continue the drag.
    m_drag = kDragNone;
    if (state < kDragOutside)
        return;
    m_handler->DefinitionList()->viewport()->unsetCursor();
    // Released away from a group row, the definition is not filed, and ending the hover as refused
    // brings back the group where the drag began.
    const bool accepted = state == kDragOverGroups && FileDefinition(m_draggedId, m_draggedProtected);
    m_handler->EndGroupHover(accepted);
    m_draggedId = 0;
}

// The target is the handler's selected group, so this must run between the start and the end of a
// hover. A protected definition is refused with a message; "<All Groups>" is refused silently,
// since its id is 0.
bool CFunctionDefSelectDialog::FileDefinition(std::int32_t id, bool isProtected)
{
    bool accepted = false;
    if (isProtected) {
        const auto& names = definitions::KindName(m_kind);
        if (m_context.dialogs)
            m_context.dialogs->Warn(this, std::string(names.capital) + " Locked",
                                    std::string("That ") + names.lower +
                                        " is protected from changes and cannot be moved.");
    } else if (m_handler->SelectedGroupId() > 0) {
        accepted = DefinitionCatalog(*m_database).MoveDefinitionToGroup(id, m_handler->SelectedGroupId());
        // Lets the refill at the end of the hover select the moved definition in its new list.
        m_handler->SetSelectedDefinitionId(id);
    }
    return accepted;
}
