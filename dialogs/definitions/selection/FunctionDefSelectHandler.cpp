/*
 * Shows the groups of a kind next to the definitions of the selected group, with their
 * descriptions, and keeps the selected ids, names and protection for its owner. Control runs one
 * way: filling the groups selects a group, which fills the definitions, which selects a
 * definition, and each selection step emits a signal. While a list is rebuilt, m_filling silences
 * the widgets' own change signals, and the selection step is then called explicitly. During a
 * group hover the chain stops after the group, so the definition being carried stays selected.
 */
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"

#include "database/common/UserSettingKeys.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/pool/DatabaseManager.h"
#include "definitions/DefinitionKindNames.h"
#include "dialogs/common/widgets/OrderListBox.h"
#include "dialogs/definitions/FunctionDefMoreDialog.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTreeWidget>

#include <algorithm>

// A locked definition is protected in any mode. One that came from the seed is protected too,
// except in diagnostic mode, where only the lock counts.
bool IsProtectedDefinition(std::int32_t flags)
{
    return (flags & kFunctionDefLocked) != 0 ||
           ((flags & kFunctionDefFromSeed) != 0 && !foundation::App().IsDiagnosticMode());
}

// Creates the widgets and reads the description setting but leaves the lists empty; the owner
// fills them, normally through Refresh, after setting kind and source.
CFunctionDefSelectHandler::CFunctionDefSelectHandler(short kind, unsigned flags,
                                                     const dialogs::DefinitionContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), m_kind(kind), m_flags(flags)
{
    if (m_context.pool)
        m_database = m_context.pool->AcquireFunctionDatabase(kOwnerTag);
    m_groupList = new COrderListBox(this);
    m_groupList->setObjectName("groupList");
    m_definitionList = new QTreeWidget(this);
    m_definitionList->setObjectName("definitionList");
    m_definitionList->setHeaderLabels({"Names"});
    m_definitionList->setRootIsDecorated(false);
    m_definitionList->setUniformRowHeights(true);
    m_groupText = new QLabel(this);
    m_groupText->setWordWrap(true);
    // Descriptions are shown literally; with automatic detection a text containing tags could be
    // rendered as markup.
    m_groupText->setTextFormat(Qt::PlainText);
    m_definitionText = new QLabel(this);
    m_definitionText->setWordWrap(true);
    m_definitionText->setTextFormat(Qt::PlainText);
    m_moreButton = new QPushButton("MORE", this);
    m_moreButton->setObjectName("more");
    m_descriptionsBox = new QCheckBox("Display Descriptions", this);
    m_descriptionsBox->setObjectName("displayDescriptions");

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_groupList, 0, 0);
    layout->addWidget(m_definitionList, 0, 1, 1, 2);
    layout->addWidget(m_groupText, 1, 0, 2, 1);
    layout->addWidget(m_definitionText, 1, 1, 2, 1);
    layout->addWidget(m_moreButton, 1, 2);
    layout->addWidget(m_descriptionsBox, 3, 0);
    layout->setColumnStretch(1, 1);
    m_groupList->viewport()->installEventFilter(this);
    m_definitionList->viewport()->installEventFilter(this);

    // Rebuilding a list changes its current item while rows and stored data do not match yet, so
    // such changes are ignored here and in the definition list.
    connect(m_groupList, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            OnGroupSelected();
    });
    connect(m_definitionList, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_filling)
            OnDefinitionSelected();
    });
    connect(m_definitionList, &QTreeWidget::itemDoubleClicked, this, [this] { emit definitionActivated(); });
    connect(m_groupList, &QTreeWidget::itemDoubleClicked, this, [this] { emit groupActivated(); });
    connect(m_descriptionsBox, &QCheckBox::toggled, this, [this] { StoreDescriptionSetting(); });
    connect(m_moreButton, &QPushButton::clicked, this, [this] { ShowMoreInformation(); });
    ApplyDescriptionSetting();
}

// Matches the acquisition in the constructor, with the same tag.
CFunctionDefSelectHandler::~CFunctionDefSelectHandler()
{
    if (m_database && m_context.pool)
        m_context.pool->ReleaseDatabase(kOwnerTag, m_database);
}

// First fill, or a full restart. It asks for the source row (-1); if no row has that id, the fill
// falls back to the first one.
void CFunctionDefSelectHandler::Refresh()
{
    m_selectedGroupId = -1;
    if (!m_layoutDone) {
        m_layoutDone = true;
        m_groupList->SetupColumn();
    }
    FillGroupList(false);
    // The source row was selected but lists nothing, so the row after it is shown instead,
    // provided there is one.
    if (m_selectedGroupId == -1 && m_definitionList->topLevelItemCount() == 0 && m_groupList->topLevelItemCount() > 1) {
        m_groupList->setCurrentItem(m_groupList->topLevelItem(1));
        OnGroupSelected();
    }
    // Writes the box's present state back, so that a setting that was missing is stored from now
    // on.
    StoreDescriptionSetting();
}

// Selects a definition by id and changes the group only when the current one would not list it.
// With group 3 shown and a definition of group 5, the group becomes 5 and both lists are refilled.
// Id 0 or an unknown id refills the current list, which then selects its first row.
void CFunctionDefSelectHandler::SelectDefinition(std::int32_t id)
{
    if (id == m_selectedDefinitionId && id != 0)
        return;
    m_selectedDefinitionId = id;
    if (!m_database || id == 0) {
        FillDefinitionList(false);
        return;
    }
    const auto row = definitions::DefinitionCatalog(*m_database).Definition(id);
    const std::int32_t group = row ? row->groupId : m_selectedGroupId;
    // "<All Groups>" lists it too.
    if (group == m_selectedGroupId || m_selectedGroupId == 0)
        FillDefinitionList(false);
    else {
        m_selectedGroupId = group;
        FillGroupList(false);
    }
}

// Only stores the kind. The lists keep their old contents until the next fill.
void CFunctionDefSelectHandler::SetKind(short kind)
{
    m_kind = kind;
}

// Only stores the source. LoadSourceQuantisets has to run before the next fill, or the source row
// is filtered against the ids of the previous source.
void CFunctionDefSelectHandler::SetSource(const std::string& ticker, std::int32_t periodicity)
{
    m_sourceTicker = ticker;
    m_sourcePeriodicity = periodicity;
}

// Clears the ids first, so that a missing ticker, a missing database or a read that throws leaves
// an empty list and not that of an earlier source.
void CFunctionDefSelectHandler::LoadSourceQuantisets()
{
    m_sourceQuantisetIds.clear();
    if (m_sourceTicker.empty() || !m_database)
        return;
    foundation::GuardedAll(
        [&] { m_sourceQuantisetIds = m_database->GetSourceQuantisetIds(m_sourceTicker, m_sourcePeriodicity); });
}

// The button is enabled only for a definition with notes, so the id passed on belongs to a
// selected definition.
void CFunctionDefSelectHandler::ShowMoreInformation()
{
    CFunctionDefMoreDialog dialog(m_selectedDefinitionId, m_context, this);
    dialog.exec();
}

// Saves the box and then reads the setting back, so that the box and the panes follow what is
// stored.
void CFunctionDefSelectHandler::StoreDescriptionSetting()
{
    if (m_database)
        m_database->SetSettingValue(UserSettingKeys::kFunctionDescriptions.key,
                                    m_descriptionsBox->isChecked() ? "True" : "False");
    ApplyDescriptionSetting();
}

void CFunctionDefSelectHandler::ApplyDescriptionSetting()
{
    std::string value;
    if (m_database)
        value = m_database->GetSettingValue(UserSettingKeys::kFunctionDescriptions.key, "");
    // Only the exact text "False" hides the descriptions; a missing setting counts as on.
    const bool show = value != "False";
    {
        // Without the blocker, setting the box would emit toggled, which stores the setting and
        // calls this method again.
        const QSignalBlocker block(m_descriptionsBox);
        m_descriptionsBox->setChecked(show);
    }
    UpdateDescriptionPanes();
}

void CFunctionDefSelectHandler::UpdateDescriptionPanes()
{
    const bool show = m_descriptionsBox->isChecked();
    // The group text also needs its flag; the definition text and the button follow the box alone.
    m_groupText->setVisible(show && (m_flags & kGroupDescription));
    m_definitionText->setVisible(show);
    m_moreButton->setVisible(show);
}

// Rebuilds the group rows in a fixed order: source row, "<All Groups>", then the catalog's groups.
// With keepSelection the row number is kept, which suits a deleted group; without it the row is
// found by m_selectedGroupId, or is row 0 if that id is not listed.
void CFunctionDefSelectHandler::FillGroupList(bool keepSelection)
{
    // Has to be read before the list is cleared, which also loses the current item.
    int target = keepSelection ? std::max(0, m_groupList->indexOfTopLevelItem(m_groupList->currentItem())) : 0;
    m_filling = true;
    m_groupList->clear();
    int index = 0;
    if (!m_sourceTicker.empty()) {
        m_groupList->addTopLevelItem(
            new QTreeWidgetItem({QString::fromStdString("<Quantisets For " + m_sourceTicker + ">")}));
        if (m_selectedGroupId == -1 && !keepSelection)
            target = index;
        ++index;
    }
    if (m_flags & kAllGroups) {
        m_groupList->addTopLevelItem(new QTreeWidgetItem({"<All Groups>"}));
        if (m_selectedGroupId == 0 && !keepSelection)
            target = index;
        ++index;
    }
    // Kept in the same order as the rows, because OnGroupSelected uses a row's position to index
    // it.
    m_groups = m_database ? definitions::DefinitionCatalog(*m_database).Groups(m_kind) : decltype(m_groups){};
    for (const auto& group : m_groups) {
        m_groupList->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(group.name)}));
        if (group.id == m_selectedGroupId && !keepSelection)
            target = index;
        ++index;
    }
    m_filling = false;
    const int count = m_groupList->topLevelItemCount();
    // With no rows there is nothing to make current, but the selection must still be reset and the
    // definitions emptied.
    if (count == 0) {
        OnGroupSelected();
        return;
    }
    // After the last of six rows is deleted, the kept row 5 becomes 4, the new last row.
    target = std::min(target, count - 1);
    // The signal is suppressed and the step called directly, so it runs exactly once, whether or
    // not the widget reports a change.
    m_filling = true;
    m_groupList->setCurrentItem(m_groupList->topLevelItem(target));
    m_filling = false;
    m_groupList->scrollToItem(m_groupList->topLevelItem(target));
    OnGroupSelected();
}

// Turns the current row into the selected group's id, name, description and protection. The
// defaults stand for no valid row and count as protected, so nothing can be deleted through them.
void CFunctionDefSelectHandler::OnGroupSelected()
{
    int index = m_groupList->indexOfTopLevelItem(m_groupList->currentItem());
    m_selectedGroupId = 0;
    m_groupProtected = true;
    m_groupName = "<error>";
    const auto& name = definitions::KindName(m_kind);
    if (index >= 0) {
        // Adds one for each special row that is not shown, so that -2, -1 and 0 upwards mean
        // source, "<All Groups>" and real groups. With only "<All Groups>" present, row 0 gives -1
        // and row 3 gives position 2; with neither, row 0 gives position 0.
        if (m_sourceTicker.empty())
            ++index;
        if (!(m_flags & kAllGroups))
            ++index;
        const int position = index - 2;
        if (position == -2) {
            m_selectedGroupId = -1;
            m_groupDescription = "All quantisets, regardless of group, that were created with the " + m_sourceTicker +
                                 " data series and match the periodicity of the selected data.";
        } else if (position == -1) {
            m_selectedGroupId = 0;
            m_groupProtected = false;
            m_groupDescription = std::string("All ") + name.lower + "s, regardless of group.";
        } else if (position < static_cast<int>(m_groups.size())) {
            const auto& group = m_groups[position];
            m_selectedGroupId = group.id;
            m_groupName = group.name;
            m_groupDescription = group.description;
            m_groupProtected = group.lock > 0;
        }
    }
    m_groupText->setText(QString::fromStdString(m_groupDescription));
    // Refilling during a hover would replace the list from which the definition is being dragged.
    if (!m_hovering)
        FillDefinitionList(false);
    // Sent after the definitions are filled, so outside a hover a listener finds group and
    // definition already in step.
    emit groupSelected();
}

// Decides whether a catalog row is listed. The excluded id is dropped for any kind; the two "only"
// flags are looked at for functions alone.
bool CFunctionDefSelectHandler::IsSelectable(const definitions::DefinitionRow& row) const
{
    if (row.id == m_excludedDefinitionId)
        return false;
    if (m_kind == kFunctionDefFunction) {
        if ((row.flags & kFunctionDefFunctionOnly) && !(m_flags & kOfferFunctionOnly))
            return false;
        if ((row.flags & kFunctionDefSystemOnly) && !(m_flags & kOfferSystemOnly))
            return false;
    }
    // In the source row, only quantisets found by LoadSourceQuantisets are kept; an empty id list
    // therefore shows none.
    if (m_kind == kFunctionDefSolution && m_selectedGroupId == -1 && !m_sourceTicker.empty())
        return std::find(m_sourceQuantisetIds.begin(), m_sourceQuantisetIds.end(), row.id) !=
               m_sourceQuantisetIds.end();
    return true;
}

// Keeps the current row in view when a list changes size. The event is always passed on.
bool CFunctionDefSelectHandler::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize)
        for (QTreeWidget* list : {static_cast<QTreeWidget*>(m_groupList), m_definitionList})
            if (watched == list->viewport() && list->currentItem())
                list->scrollToItem(list->currentItem());
    return QWidget::eventFilter(watched, event);
}

// Refills the definitions of the selected group. A row with the id in m_selectedDefinitionId wins;
// otherwise the old row number is used with keepSelection, and the first row without it.
void CFunctionDefSelectHandler::FillDefinitionList(bool keepSelection)
{
    int target =
        keepSelection ? std::max(0, m_definitionList->indexOfTopLevelItem(m_definitionList->currentItem())) : 0;
    m_filling = true;
    m_definitionList->clear();
    m_definitions.clear();
    if (m_database)
        for (auto& row : definitions::DefinitionCatalog(*m_database).Definitions(m_kind, m_selectedGroupId))
            if (IsSelectable(row)) {
                // The size before the append is the index this row is about to get. Skipped rows
                // are not counted, so list rows and m_definitions stay parallel.
                if (row.id == m_selectedDefinitionId)
                    target = static_cast<int>(m_definitions.size());
                m_definitionList->addTopLevelItem(new QTreeWidgetItem({QString::fromStdString(row.name)}));
                // The row is moved from here, so its name and id have to be used before this line.
                m_definitions.push_back(std::move(row));
            }
    const int count = m_definitionList->topLevelItemCount();
    if (count > 0) {
        target = std::min(target, count - 1);
        m_definitionList->setCurrentItem(m_definitionList->topLevelItem(target));
        m_definitionList->scrollToItem(m_definitionList->topLevelItem(target));
    }
    m_filling = false;
    // Replaces the wanted id with that of the row really selected, or with 0 for an empty list.
    OnDefinitionSelected();
}

// Copies the current row's data into the members the owner reads. With no row the id is 0, the
// definition counts as protected, and the description explains why the list is empty.
void CFunctionDefSelectHandler::OnDefinitionSelected()
{
    const int index = m_definitionList->indexOfTopLevelItem(m_definitionList->currentItem());
    m_selectedDefinitionId = 0;
    m_definitionProtected = true;
    m_definitionName = "<error>";
    const auto& name = definitions::KindName(m_kind);
    bool hasNotes = false;
    if (index < 0 || m_definitions.empty()) {
        m_definitionDescription =
            m_groupList->topLevelItemCount() > 1
                ? std::string("There are no ") + name.lower + "s available in the currently selected group."
                : std::string("No ") + name.shortLabel + " groups or " + name.lower + "s have been defined.";
    } else if (index < static_cast<int>(m_definitions.size())) {
        const auto& row = m_definitions[index];
        m_selectedDefinitionId = row.id;
        m_definitionName = row.name;
        m_definitionDescription = row.description;
        m_definitionProtected = IsProtectedDefinition(row.flags);
        hasNotes = !row.notes.empty();
    } else {
        m_definitionDescription = "Internal Error. Definition Not Found.";
    }
    m_definitionText->setText(QString::fromStdString(m_definitionDescription));
    m_moreButton->setEnabled(hasNotes);
    emit definitionSelected();
}

// Remembers the group to return to and holds back definition refills until EndGroupHover.
void CFunctionDefSelectHandler::BeginGroupHover()
{
    m_hovering = true;
    m_hoverStartGroupIndex = m_groupList->indexOfTopLevelItem(m_groupList->currentItem());
}

// Makes a group current as a drop target. Its id becomes the selected one at once, which is what
// the drop then uses; a row outside the list changes nothing.
void CFunctionDefSelectHandler::HoverGroupAt(int index)
{
    if (index < 0 || index >= m_groupList->topLevelItemCount())
        return;
    m_filling = true;
    m_groupList->setCurrentItem(m_groupList->topLevelItem(index));
    m_filling = false;
    OnGroupSelected();
}

// Without a hover in progress this does nothing. A refused drop goes back to the starting row,
// while an accepted one stays on the target group.
void CFunctionDefSelectHandler::EndGroupHover(bool accepted)
{
    if (!m_hovering)
        return;
    // Must be cleared before OnGroupSelected, which otherwise leaves the definition list as it
    // was.
    m_hovering = false;
    if (!accepted && m_hoverStartGroupIndex >= 0 && m_hoverStartGroupIndex < m_groupList->topLevelItemCount()) {
        m_filling = true;
        m_groupList->setCurrentItem(m_groupList->topLevelItem(m_hoverStartGroupIndex));
        m_filling = false;
        m_groupList->scrollToItem(m_groupList->currentItem());
    }
    OnGroupSelected();
}
