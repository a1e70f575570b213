// The portfolio pane's commands: the context menus, copying and moving series and groups between
// groups, removing series, groups and display fields, new subgroups, and drag and drop.

#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/common/FieldTypes.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

#include <map>
#include <optional>

namespace views {

namespace {

using Answer = dialogs::DialogServices::Answer;
using Buttons = dialogs::DialogServices::Buttons;
using Icon = dialogs::DialogServices::Icon;

// Zero marks a separator line in the menu lists. BuildContextMenu tests for it before looking up a
// text, so it has no entry in CommandTexts, and no command shown in a menu may have the id 0.
constexpr int kSeparator = 0;

// The labels of one command. The second is null where one wording serves; an ampersand marks the
// letter that Qt underlines as the keyboard shortcut within the menu.
struct CommandText {
    const char* first;
    const char* second; // the text in the menus that name it differently
};

// The map is built on the first call and kept from then on. BuildContextMenu and HandleDrag look
// labels up with at(), which throws for an id that is not here, so a command added to a menu list
// needs an entry in this table too.
const std::map<int, CommandText>& CommandTexts()
{
    using W = CPortfolioTreeWindow;
    static const std::map<int, CommandText> texts = {
        {W::kCmdDisplayChart, {"Display in &Chart", nullptr}},
        {W::kCmdDisplayChartDialog, {"Display in &Chart...", nullptr}},
        {W::kCmdDisplaySpreadsheet, {"Display in &Spreadsheet...", "Display in &Spreadsheet"}},
        {W::kCmdAddNewField, {"&Add New Field...", nullptr}},
        {W::kCmdApplyQuantiset, {"Apply a &Quantiset...", nullptr}},
        {W::kCmdModifyField, {"Modify &Field...", nullptr}},
        {W::kCmdModifyFields, {"Modify &Fields...", nullptr}},
        {W::kCmdAnalyzePredictions, {"Analyze &Predictions...", nullptr}},
        {W::kCmdAnalyzeSignals, {"Analyze Si&gnals...", "Analyze Signal..."}},
        {W::kCmdAnalyzeCorrelations, {"Analyze Corre&lations...", "Analyze Correlations..."}},
        {W::kCmdProperties, {"Data Properties...", "Group &Properties..."}},
        {W::kCmdModifySubgroups, {"&Modify Subgroups...", nullptr}},
        {W::kCmdModifyDisplayFields, {"Modify &Display Fields...", nullptr}},
        {W::kCmdAddSubgroup, {"Add New Sub&group...", nullptr}},
        {W::kCmdCreateEmptySeries, {"&Create Empty Data Series...", nullptr}},
        {W::kCmdCopyToGroup, {"Copy to Another &Group...", "Copy All to Another &Group..."}},
        {W::kCmdMoveToGroup, {"Move &to Another Group...", "Move All &to Another Group..."}},
        {W::kCmdMoveGroup, {"Move &to Another Group", nullptr}},
        {W::kCmdRemoveData, {"&Remove Data", "&Remove All Selected Data"}},
        {W::kCmdRemoveGroup, {"&Remove Group", nullptr}},
        {W::kCmdRemoveDisplayField, {"&Remove Display Field", nullptr}},
        {W::kCmdSortAscending, {"&Sort Values Ascending", "&Sort Data Names"}},
        {W::kCmdSortDescending, {"S&ort Values Descending", nullptr}},
        {W::kCmdSplitAdjust, {"Ad&just For Stock Split...", nullptr}},
        {W::kCmdImportData, {"&Import Data...", nullptr}},
        {W::kCmdExportData, {"E&xport Data...", nullptr}},
        {W::kCmdUpdateService, {"&Update Solution Service...", nullptr}},
        {W::kCmdHelp, {"Portfolio View &Help...", nullptr}},
        {W::kCmdVideoHelp, {"&Video Help...", "&Video Help"}},
        {W::kCmdViewToday, {"View &Today", nullptr}},
        {W::kCmdSelectDisplayDate, {"Select Display &Date...", nullptr}},
        {W::kCmdNextDay, {"View &Next Day", nullptr}},
        {W::kCmdPreviousDay, {"View &Previous Day", nullptr}},
        {W::kCmdDropMove, {"&Move Data Series", nullptr}},
        {W::kCmdDropCopy, {"Insert &Copy", nullptr}},
        {W::kCmdDropGroupInto, {"Insert Group &Into Selection", nullptr}},
        {W::kCmdDropGroupAfter, {"Insert Group &After Selection", nullptr}},
        {W::kCmdDropCancel, {"Cancel", nullptr}},
    };
    return texts;
}

// The menus of the cells, by their number.
const std::vector<int>& MenuItems(int menu)
{
    using W = CPortfolioTreeWindow;
    // The keys are the numbers that BuildContextMenu settles on, and UsesSecondText tests the same
    // ones, so a renumbered menu has to change in all three places. Items appear in the order
    // listed.
    static const std::map<int, std::vector<int>> menus = {
        {165,
         {W::kCmdDisplayChartDialog,
          W::kCmdDisplaySpreadsheet,
          kSeparator,
          W::kCmdApplyQuantiset,
          W::kCmdAddNewField,
          W::kCmdModifyFields,
          W::kCmdAnalyzeCorrelations,
          W::kCmdAnalyzePredictions,
          W::kCmdAnalyzeSignals,
          kSeparator,
          W::kCmdProperties,
          W::kCmdCopyToGroup,
          W::kCmdMoveToGroup,
          W::kCmdRemoveData,
          kSeparator,
          W::kCmdExportData,
          W::kCmdSplitAdjust,
          kSeparator,
          W::kCmdHelp,
          W::kCmdVideoHelp}},
        {183,
         {W::kCmdImportData, W::kCmdUpdateService, kSeparator, W::kCmdExportData, kSeparator, W::kCmdHelp,
          W::kCmdVideoHelp}},
        {184,
         {W::kCmdDisplayChart, W::kCmdDisplaySpreadsheet, kSeparator, W::kCmdRemoveDisplayField, kSeparator,
          W::kCmdModifyField, W::kCmdAnalyzeCorrelations, W::kCmdAnalyzeSignals, kSeparator, W::kCmdHelp,
          W::kCmdVideoHelp}},
        {185,
         {W::kCmdSortAscending, W::kCmdSortDescending, kSeparator, W::kCmdModifyDisplayFields,
          W::kCmdRemoveDisplayField, kSeparator, W::kCmdModifyField, W::kCmdAnalyzeCorrelations, kSeparator,
          W::kCmdHelp, W::kCmdVideoHelp}},
        {201,
         {W::kCmdSortAscending, W::kCmdModifyDisplayFields, kSeparator, W::kCmdAddSubgroup, W::kCmdModifySubgroups,
          kSeparator, W::kCmdApplyQuantiset, W::kCmdAddNewField, W::kCmdModifyFields, W::kCmdAnalyzeCorrelations,
          kSeparator, W::kCmdProperties, kSeparator, W::kCmdImportData, W::kCmdExportData, W::kCmdCreateEmptySeries,
          kSeparator, W::kCmdHelp, W::kCmdVideoHelp}},
        {251,
         {W::kCmdViewToday, W::kCmdSelectDisplayDate, kSeparator, W::kCmdNextDay, W::kCmdPreviousDay, kSeparator,
          W::kCmdHelp, W::kCmdVideoHelp}},
        {424, {W::kCmdRemoveDisplayField, kSeparator, W::kCmdHelp, W::kCmdVideoHelp}},
        {442, {W::kCmdCopyToGroup, W::kCmdMoveToGroup, W::kCmdRemoveData}},
        {521, {W::kCmdModifyDisplayFields, kSeparator, W::kCmdHelp, W::kCmdVideoHelp}},
        {563,
         {W::kCmdUpdateService, kSeparator, W::kCmdSortAscending, W::kCmdModifyDisplayFields, kSeparator,
          W::kCmdApplyQuantiset, W::kCmdAddNewField, W::kCmdModifyFields, W::kCmdAnalyzeCorrelations, kSeparator,
          W::kCmdProperties, W::kCmdRemoveGroup, kSeparator, W::kCmdImportData, W::kCmdExportData, kSeparator,
          W::kCmdHelp, W::kCmdVideoHelp}},
        {575,
         {W::kCmdSortAscending,
          W::kCmdModifyDisplayFields,
          kSeparator,
          W::kCmdAddSubgroup,
          W::kCmdModifySubgroups,
          kSeparator,
          W::kCmdApplyQuantiset,
          W::kCmdAddNewField,
          W::kCmdModifyFields,
          W::kCmdAnalyzeCorrelations,
          kSeparator,
          W::kCmdProperties,
          W::kCmdMoveGroup,
          W::kCmdRemoveGroup,
          kSeparator,
          W::kCmdImportData,
          W::kCmdExportData,
          W::kCmdCreateEmptySeries,
          kSeparator,
          W::kCmdHelp,
          W::kCmdVideoHelp}},
    };
    // Static because the function returns a reference: a local empty vector would be gone by the
    // time the caller walks it. An unknown menu number thus gives an empty menu rather than a
    // failure.
    static const std::vector<int> none;
    const auto found = menus.find(menu);
    return found == menus.end() ? none : found->second;
}

// Menus that show a command under its second text.
bool UsesSecondText(int menu, int id)
{
    using W = CPortfolioTreeWindow;
    switch (id) {
    case W::kCmdSortAscending:
        // These three are the menus of group rows, where sorting the tree column orders the names
        // of the data; menu 185, on a display column, keeps the wording about values.
        return menu == 201 || menu == 563 || menu == 575;
    case W::kCmdProperties:
        // Of the menus that list this command, 165 belongs to a series row and 201, 563 and 575 to
        // group rows. Testing for "not 165" therefore gives the group wording to those three.
        return menu != 165;
    case W::kCmdRemoveData:
    case W::kCmdCopyToGroup:
    case W::kCmdMoveToGroup:
        // Menu 442 is the one for several selected rows, hence the texts that speak of "All".
        return menu == 442;
    case W::kCmdAnalyzeSignals:
        return menu == 184;
    case W::kCmdAnalyzeCorrelations:
        return menu == 184 || menu == 185;
    case W::kCmdDisplaySpreadsheet:
        return menu == 184;
    default:
        break;
    }
    return false;
}

// Commands whose dialogs are not built yet: in their menus, disabled.
bool IsNotBuilt(int id)
{
    using W = CPortfolioTreeWindow;
    switch (id) {
    case W::kCmdProperties:
    case W::kCmdModifySubgroups:
    case W::kCmdModifyDisplayFields:
    case W::kCmdSplitAdjust:
    case W::kCmdVideoHelp:
        return true;
    default:
        break;
    }
    return false;
}

} // namespace

// ---- menus ----

std::unique_ptr<QMenu> CPortfolioTreeWindow::BuildContextMenu(int row, int column)
{
    // The clicked cell is announced as current before anything is decided. IsCommandEnabled and
    // RunCommand take no row or column: they go by the current cell and the selected series and
    // group, so without this step the menu would judge and act on the cell that was current
    // earlier.
    OnCurrentCellMoved(row, column);
    int menu = 0;
    // Commands ruled out by the clicked cell or the selected rows. They are combined further down
    // with IsCommandEnabled, which judges the state of the pane and its host. The same id may be
    // added twice; the list is just searched, so that does no harm.
    std::vector<int> disabled;
    const long series = GetRowSeriesId(row);
    const long group = GetRowGroupId(row);
    // Zero means that the cell has no field. The value can also be negative, which the branch for
    // group rows treats separately.
    const long field = FieldIdFromRowCol(row, column, false);
    auto groupFlags = [this](long id) {
        const PortfolioCatalog::Group* g = m_catalog.FindGroup(id);
        // A group that the catalog does not know counts as having no flags, so none of the limits
        // for service or Active Solutions groups apply to it.
        return g ? g->flags : 0;
    };
    // The title and last-updated rows are tested before the size of the selection, so a click
    // there gives their own menu even while several data rows are selected.
    if (row == kTitleRow)
        menu = column < kFirstDisplayColumn ? 183 : 251;
    else if (row == kLastUpdatedRow)
        menu = 183;
    else if (CountSelectedRows() > 1) {
        // Several rows share one short menu. The loop below looks at the whole selection, since a
        // single unsuitable row is enough to disable a command for the lot.
        menu = 442;
        for (const QItemSelectionRange& range : selectionModel()->selection())
            for (int r = range.top(); r <= range.bottom(); ++r) {
                // A selection range can run across rows that are hidden at the moment; what the
                // user cannot see must not decide which commands are offered.
                if (IsRowHidden(r))
                    continue;
                // Copy and move take series, so one group row among the selected rows disables
                // both, while removal can still handle the mixture. With two series and one group
                // selected, Remove is the command left. A series in Active Solutions rules out
                // just the move: it may be copied out of that group.
                if (GetRowSeriesId(r) == 0)
                    disabled.insert(disabled.end(), {kCmdCopyToGroup, kCmdMoveToGroup});
                else if (groupFlags(GetRowGroupId(r)) & kGroupActiveSolutions)
                    disabled.push_back(kCmdMoveToGroup);
            }
    } else if (series == 0) {
        // A row with neither series nor group has nothing to act on. The null result makes
        // contextMenuEvent return without showing a menu.
        if (group == 0)
            return nullptr;
        if (field != 0) {
            // A group row's cell in a display column that carries a field: the commands for
            // sorting, changing and removing that column.
            menu = 185;
            // A negative id stands for a column that can be sorted and removed but has no field
            // that could be opened or analysed, so the two commands needing one are disabled.
            if (field < 0)
                disabled.insert(disabled.end(), {kCmdModifyField, kCmdAnalyzeCorrelations});
        } else if (column < kFirstDisplayColumn) {
            // The top group is tested first, so it gets menu 201 whatever its flags say. That menu
            // has no Move or Remove Group; the service menu 563 offers Remove Group but no move or
            // new subgroup, and 575 offers all of these.
            menu = group == database::GroupRow::kTopGroupId ? 201 : (groupFlags(group) & kGroupService) ? 563 : 575;
            bool hasSeries = false;
            const int level = LevelOf(row);
            // The rows of a group's subtree follow it directly and lie on deeper levels, so the
            // scan ends at the first row that is not deeper, or at the first series found. With
            // levels 1, 2, 3, 2, 1 and the group in the first row, the next three rows are looked
            // at and the fifth ends the search. Hidden rows are not skipped, so a collapsed group
            // is judged by its contents too.
            for (int r = row + 1; r < m_model->RowCount() && LevelOf(r) > level && !hasSeries; ++r)
                hasSeries = GetRowSeriesId(r) != 0;
            if (!hasSeries)
                disabled.insert(disabled.end(),
                                {kCmdModifyDisplayFields, kCmdAnalyzeCorrelations, kCmdExportData, kCmdModifyFields,
                                 kCmdAddNewField, kCmdApplyQuantiset, kCmdSortAscending, kCmdSortDescending});
        } else {
            // A group's cell in a display column without a field leaves little more to do than to
            // choose the display fields.
            menu = 521;
        }
    } else if (FieldIdFromRowCol(row, column, true) > 0) {
        // A series row's cell that shows a field with a positive id. The lookup passes true here,
        // unlike the one for group rows above.
        menu = 184;
        const PortfolioCatalog::Field* info = m_catalog.FindField(FieldIdFromRowCol(row, column, true));
        // Signal analysis is offered for fields of type 40 or with the 0x800 origin bit. A field
        // missing from the catalog cannot be checked and is refused as well.
        if (!info || (info->type != 40 && !(info->originFlags & 0x800)))
            disabled.push_back(kCmdAnalyzeSignals);
    } else if (column < kFirstDisplayColumn) {
        menu = 165;
        // With no subgroup under the top group there is no other group that could receive the
        // series.
        if (m_catalog.Subgroups(database::GroupRow::kTopGroupId).empty())
            disabled.insert(disabled.end(), {kCmdCopyToGroup, kCmdMoveToGroup});
        if (groupFlags(group) & kGroupActiveSolutions)
            disabled.push_back(kCmdMoveToGroup);
    } else {
        // What remains is a series row's display column without a positive field id, where the
        // column can be removed but no field opened.
        menu = 424;
    }
    // The menu is a child of the pane and is also owned by the unique_ptr. Deleting it through the
    // pointer takes it out of the pane's children, so it is not deleted twice.
    auto result = std::make_unique<QMenu>(this);
    // The object name carries the number, for example PortfolioMenu165, so a menu can be found or
    // told apart through Qt's object tree.
    result->setObjectName(QString("PortfolioMenu%1").arg(menu));
    for (int id : MenuItems(menu)) {
        if (id == kSeparator) {
            result->addSeparator();
            continue;
        }
        const CommandText& text = CommandTexts().at(id);
        // A menu that asks for the second text of a command without one falls back to the first,
        // as a null pointer cannot be shown.
        const char* shown = UsesSecondText(menu, id) && text.second ? text.second : text.first;
        QAction* action = result->addAction(QString::fromLatin1(shown));
        action->setData(id);
        // Both judgements have to agree: the command must be possible in the pane's present state,
        // and must not be ruled out by the clicked cell or the selection.
        action->setEnabled(IsCommandEnabled(id) && std::find(disabled.begin(), disabled.end(), id) == disabled.end());
        // The id is captured by value, as the loop variable is gone when the action fires. With
        // the pane as the context object, the connection ends if the pane is destroyed. RunCommand
        // checks again whether the command is enabled.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    return result;
}

void CPortfolioTreeWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The index is invalid where the click falls beside the cells; no menu opens there.
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
        return;
    std::unique_ptr<QMenu> menu = BuildContextMenu(index.row(), index.column());
    if (!menu)
        return;
    // The menu of a row ends unchosen once its series (or group) is deleted elsewhere: its
    // commands would act on whatever row is current once the pane has rebuilt. The menu itself is
    // the watched window, so that the watch is done once it closes (a command chosen runs its own
    // questions and dialogs, watched as they are).
    const long series = GetRowSeriesId(index.row());
    const long group = GetRowGroupId(index.row());
    // Declared after the menu on purpose: locals are destroyed in reverse order, so the watch goes
    // before the window it watches.
    std::unique_ptr<dialogs::SeriesGoneWatch> gone;
    if (series != 0 || group != 0) {
        // The guarded pointer turns null once the menu is destroyed, so a late call of the close
        // function finds nothing and does nothing.
        QPointer<QMenu> shown = menu.get();
        const auto close = [shown] {
            if (shown)
                shown->close();
        };
        gone = WatchRow(*menu, series, group, close, true);
    }
    menu->exec(event->globalPos());
}

// Finds the line edit in which a name is being typed, or null. Qt places a cell's editor as a
// direct child of a view's viewport, and the pane shows its cells through up to three views, so
// their viewports are searched in turn.
QLineEdit* CPortfolioTreeWindow::NameEditor() const
{
    if (state() != EditingState)
        return nullptr;
    // The frozen views may be null, which the loop checks before it asks for a viewport.
    const std::initializer_list<const QTableView*> views{this, m_frozenColumns, m_frozenRows};
    for (const QTableView* view : views)
        if (view)
            for (QLineEdit* editor : view->viewport()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
                if (!editor->isHidden())
                    return editor;
    // Reached when no view has a visible line edit. Hidden ones are passed over above because an
    // editor that has been closed can linger until Qt deletes it.
    return nullptr;
}

// The one test of whether a command may run now: the menus use it to grey out items, and
// RunCommand repeats it before acting. The first matching group of ids decides, so an id handled
// early is not seen by the tests below it.
bool CPortfolioTreeWindow::IsCommandEnabled(int id) const
{
    // Cut, Paste and Undo work inside the name editor only; Copy also takes the current cell.
    if (id == kCmdEditCopy || id == kCmdEditCut || id == kCmdEditPaste || id == kCmdEditUndo) {
        const QLineEdit* editor = NameEditor();
        switch (id) {
        case kCmdEditCopy:
            // While a name is being edited, Copy needs selected text in the editor and the current
            // cell does not count. Without an editor it is enough that the model has a cell at the
            // current position.
            return editor ? editor->hasSelectedText() : m_model->Cell(m_currentRow, m_currentColumn) != nullptr;
        case kCmdEditCut:
            // Cut and Paste also require m_hasFocus to be clear, a condition that Copy and Undo do
            // not have.
            return !m_hasFocus && editor && editor->hasSelectedText();
        case kCmdEditPaste:
            return !m_hasFocus && editor && !QGuiApplication::clipboard()->text().isEmpty();
        default:
            // Undo is the one id of the four that is left for the default branch.
            return editor && editor->isUndoAvailable();
        }
    }
    // A chart needs a selected series, while the spreadsheet below does not, so it can also be
    // opened from a group row.
    if (id == kCmdDisplayChart || id == kCmdDisplayChartDialog)
        return m_host.CanOpenViews() && m_selectedSeries != 0;
    if (id == kCmdDisplaySpreadsheet)
        return m_host.CanOpenViews();
    if (id == kCmdSplitAdjust)
        return m_host.CanAdjustForSplit();
    if (id == kCmdCreateEmptySeries)
        return m_host.CanCreateSeries();
    if (id == kCmdProperties || id == kCmdModifySubgroups || id == kCmdModifyDisplayFields)
        return m_host.CanOpenProperties();
    if (id == kCmdAddNewField || id == kCmdApplyQuantiset)
        return m_host.CanEditFields();
    // These open a dialog on existing fields and therefore need both abilities of the host. Adding
    // a field and analysing correlations ask just for the first.
    if (id == kCmdModifyField || id == kCmdModifyFields || id == kCmdAnalyzePredictions || id == kCmdAnalyzeSignals)
        return m_host.CanEditFields() && m_host.CanOpenProperties();
    if (id == kCmdAnalyzeCorrelations)
        return m_host.CanEditFields();
    // Help is offered where it is installed.
    if (id == kCmdHelp)
        return m_host.HasHelpTopic(kPortfolioViewHelpId);
    if (id == kCmdVideoHelp)
        return m_host.HasHelp(kPortfolioVideoContext);
    return !IsNotBuilt(id);
}

// Runs a command chosen in a context menu, a drop menu or elsewhere by its id. True means that the
// id was known and enabled, not that anything changed: a command the user cancels in its dialog
// also gives true. False means refused or unknown.
bool CPortfolioTreeWindow::RunCommand(int id)
{
    // The state may have changed since the menu was built, so it is judged afresh. This test also
    // carries the Cut, Paste and Undo cases below, which use the result of NameEditor without a
    // null check.
    if (!IsCommandEnabled(id))
        return false;
    switch (id) {
    case kCmdEditCopy:
        if (QLineEdit* editor = NameEditor())
            editor->copy();
        else
            QGuiApplication::clipboard()->setText(m_model->ShownText(m_currentRow, m_currentColumn));
        return true;
    case kCmdEditCut:
        // Enabled means here that IsCommandEnabled has just found an editor, so the pointer is not
        // null; the same holds for Paste and Undo.
        NameEditor()->cut();
        return true;
    case kCmdEditPaste:
        NameEditor()->paste();
        return true;
    case kCmdEditUndo:
        NameEditor()->undo();
        return true;
    case kCmdCopyToGroup:
        OnCopyToAnotherGroup();
        return true;
    case kCmdMoveToGroup:
        OnMoveToAnotherGroup();
        return true;
    case kCmdMoveGroup:
        OnMoveGroupToAnotherGroup();
        return true;
    case kCmdRemoveData:
    // One handler serves both removals. It goes by the selected rows and not by which of the two
    // commands was chosen.
    case kCmdRemoveGroup:
        RemoveDataOrGroup();
        return true;
    case kCmdRemoveDisplayField:
        RemoveDisplayField();
        return true;
    case kCmdSortAscending:
    case kCmdSortDescending:
        // The direction travels in the sign of the column: column 3 is passed as 3 for ascending
        // and as -3 for descending. Column 0 could not carry a sign and is left out, as is row 0.
        if (m_host.ConfirmScreenshotChange() && m_currentRow != 0 && m_currentColumn != 0)
            SetSortColumn(m_currentRow, id == kCmdSortAscending ? m_currentColumn : -m_currentColumn);
        return true;
    case kCmdAddSubgroup:
        OnAddNewSubgroup();
        return true;
    case kCmdImportData:
        OnImportData();
        return true;
    case kCmdCreateEmptySeries:
        OnCreateEmptyDataSeries();
        return true;
    case kCmdSplitAdjust:
        // The selection is tested first, so the user is not asked about the screenshot when there
        // is no series to adjust.
        if (m_selectedSeries != 0 && m_host.ConfirmScreenshotChange())
            m_host.AdjustForSplit(this, m_selectedSeries);
        return true;
    case kCmdProperties:
        // The series comes first because a series row also has a group; testing the group first
        // would open the group's properties for it.
        if (m_selectedSeries != 0)
            m_host.OpenSeriesProperties(this, m_selectedSeries, m_selectedGroup, 0);
        else if (m_selectedGroup != 0)
            m_host.OpenGroupProperties(this, m_selectedGroup, 0);
        return true;
    case kCmdModifySubgroups:
    case kCmdModifyDisplayFields:
        // The last argument picks the page of the group's dialog: 2 for the subgroups, 3 for the
        // display fields.
        if (m_selectedGroup != 0)
            m_host.OpenGroupProperties(this, m_selectedGroup, id == kCmdModifySubgroups ? 2 : 3);
        return true;
    case kCmdAddNewField:
    case kCmdApplyQuantiset:
        // Without a selection the field goes on the portfolio.
        m_host.AddField(this, m_selectedSeries,
                        m_selectedSeries == 0 && m_selectedGroup == 0 ? database::GroupRow::kTopGroupId
                                                                      : m_selectedGroup,
                        id == kCmdApplyQuantiset ? 7 : -1);
        return true;
    case kCmdModifyField:
    // Both texts lead to the same call. HandleModifyField finds out from the current cell whether
    // there is one field to open or a page of fields.
    case kCmdModifyFields:
        HandleModifyField(0);
        return true;
    case kCmdAnalyzePredictions:
        HandleModifyField(1);
        return true;
    case kCmdAnalyzeSignals:
        HandleModifyField(2);
        return true;
    case kCmdAnalyzeCorrelations:
        OnAnalyzeCorrelations();
        return true;
    case kCmdDisplayChart:
    case kCmdDisplayChartDialog:
        m_host.OpenChartView(FieldIdFromRowCol(m_currentRow, m_currentColumn, false), m_selectedSeries, m_selectedGroup,
                             0);
        return true;
    case kCmdDisplaySpreadsheet:
        // The field may be zero or negative here, when the cell has none; the host gets it as it
        // is, along with the selected series and group.
        m_host.OpenSpreadsheetView(FieldIdFromRowCol(m_currentRow, m_currentColumn, false), m_selectedSeries,
                                   m_selectedGroup, 0);
        return true;
    case kCmdExportData:
        OnExportData();
        return true;
    case kCmdUpdateService:
        m_host.UpdateSolutionService(this);
        return true;
    case kCmdHelp:
        m_host.ShowHelpTopic(kPortfolioViewHelpId);
        return true;
    case kCmdVideoHelp:
        m_host.ShowHelp(kPortfolioVideoContext);
        return true;
    case kCmdViewToday:
        SetDisplayDateToday(true);
        return true;
    case kCmdSelectDisplayDate:
        OnSelectDisplayDate(true);
        return true;
    case kCmdNextDay:
        OnNextDay(true);
        return true;
    case kCmdPreviousDay:
        OnPreviousDay(true);
        return true;
    case kCmdDropMove:
        OnDropMoveDataSeries();
        return true;
    case kCmdDropCopy:
        OnDropInsertCopy();
        return true;
    case kCmdDropGroupInto:
        OnDropInsertGroupInto();
        return true;
    case kCmdDropGroupAfter:
        OnDropInsertGroupAfter();
        return true;
    case kCmdDropCancel:
        OnDropCancel();
        return true;
    default:
        break;
    }
    return false;
}

// Carries what AdjustAnalysedSignal did across the time the field's dialog is open, for
// RestoreAnalysedSignal to undo. As long as stored is false no style has been written, and
// HandleModifyField does not call the restore.
struct CPortfolioTreeWindow::AnalysisStyleAdjustment {
    bool stored = false;           // the adjusted style was written
    std::int32_t adjustedId = 0;   // the style id the signal analyses with meanwhile
    CUDBTradingStyleData original; // the signal's own analysis style, put back afterwards
};

// mode 0 modify, 1 predictions, 2 signals: a field opens on its first page, or on its signal analysis
// for signals; without one, the series dialog opens on its fields, predictions or signals page.
// Analyze Signals on a signal analysis opens the analysed signal itself, its analysis shown for a
// while with the trading style of the analysis field.
void CPortfolioTreeWindow::HandleModifyField(int mode)
{
    // A cell showing a real field opens that field; otherwise the fields page of the series or group.
    long field = FieldIdFromRowCol(m_currentRow, m_currentColumn, true);
    // The second lookup is for group rows alone. On a series row a cell without a field of its own
    // leads to the series dialog.
    if (field <= 0 && m_selectedSeries == 0)
        field = FieldIdFromRowCol(m_currentRow, m_currentColumn, false);
    if (field <= 0) {
        // The mode is translated into a page of the series dialog: 0 gives page 1, 1 gives page 3,
        // and 2 gives page 4. The group dialog opens on page 1 whatever the mode, and on the top
        // group when none is selected.
        if (m_selectedSeries != 0)
            m_host.OpenSeriesProperties(this, m_selectedSeries, m_selectedGroup, mode == 1 ? 3 : mode == 2 ? 4 : 1);
        else
            m_host.OpenGroupProperties(this, m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId,
                                       1);
        return;
    }
    // The hold lasts until the method returns, so the database stays at hand while the dialog is
    // open and for the restore after it. get() can give null, and then nothing opens.
    database::PortfolioHold held(m_host, "PTW:HMF");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The field that will be opened. It starts as the one in the cell, and AdjustAnalysedSignal
    // may replace it by the signal which that field analyses.
    long open = field;
    AnalysisStyleAdjustment adjustment;
    const PortfolioCatalog::Field* info = m_catalog.FindField(field);
    // Starts as true so that an adjustment that fails does not keep the field from opening. It
    // becomes false in one case: the user cancels the question about the trading style.
    bool go = true;
    if (mode == 2 && info && (info->originFlags & kOriginSignalAnalysis))
        foundation::Guarded([&] { go = AdjustAnalysedSignal(*database, field, open, adjustment); });
    if (go) {
        // Mode 2 opens the field on page 5 and the other modes on page 0. The call has to return
        // before the original style is put back, as the dialog is meant to show the adjusted one.
        m_host.ModifyField(this, open, m_selectedSeries, m_selectedGroup, mode == 2 ? 5 : 0);
        // A style is stored only after open has been set to the signal, so open names the field
        // whose style must be restored.
        if (adjustment.stored)
            foundation::Guarded([&] { RestoreAnalysedSignal(*database, open, adjustment); });
    }
}

bool CPortfolioTreeWindow::AdjustAnalysedSignal(CUDBDatabase& database, long field, long& open,
                                                AnalysisStyleAdjustment& adjustment)
{
    // The way to the signal: from the clicked field to the field that defines it, from there to
    // its input field, and then to the field of the same name that belongs to the selected series
    // or group.
    const long definition = database.GetDefinitionFieldId(field, true, true);
    const long signal = database.ReadTradingInputFieldId(definition);
    const long same = signal > 0 ? database.FindSameNamedField(signal, m_selectedSeries, m_selectedGroup) : 0;
    // Without such a signal, open keeps its value and true is returned, so the analysis field
    // itself is opened with no style touched.
    if (same <= 0)
        return true;
    // Set before the styles are compared, so the signal is also the field opened when its style
    // already matches and nothing has to be adjusted.
    open = same;
    CUDBTradingStyleData current; // the signal's analysis style (A)
    database.GetFieldTradingStyle(same, database::TradingUsage::kAnalysis, current, 0, true);
    CUDBTradingStyleData wanted; // the analysis field's trading style (B)
    database.GetFieldTradingStyle(definition, database::TradingUsage::kTrading, wanted, 0, true);
    // Two ids are placeholders and not styles, and have to be resolved before the comparison. The
    // first stands for the signal's present analysis style: if that is 12, wanted becomes 12 as
    // well and no adjustment follows. The second is replaced by the whole trading style of the
    // signal.
    if (wanted.m_tradingStyleId == CUDBDatabase::kChildCurrentStyle)
        wanted.m_tradingStyleId = current.m_tradingStyleId;
    else if (wanted.m_tradingStyleId == CUDBDatabase::kChildDefaultStyle)
        database.GetFieldTradingStyle(same, database::TradingUsage::kTrading, wanted, 0, true);
    // Equal ids mean that the analysis already runs with the right style; there is no question and
    // stored stays false.
    if (wanted.m_tradingStyleId == current.m_tradingStyleId)
        return true;
    // The question names the field the user clicked, not the signal that is about to be opened.
    const std::string name = database.GetFieldName(field);
    if (m_host.Dialogs().Ask(this, "Trading Style Adjustment",
                             "The trading style used in \"" + name +
                                 "\"\ndoes not match the current signal analysis settings for the signal.\n\nThe "
                                 "analysis will be temporarily adjusted to match the selected signal analysis.",
                             Icon::Warning, Buttons::OkCancel) == Answer::Cancel)
        return false;
    // The whole style is kept: storing another style's id in its place deletes a private style.
    adjustment.original = current;
    // Starts from the signal's present style so that settings not named below stay as they are.
    // The new id and usage dates come from the analysis field, and the parent and inherited marks
    // are cleared so that the style is written as the signal's own.
    CUDBTradingStyleData adjusted = current;
    adjusted.m_tradingStyleId = wanted.m_tradingStyleId;
    adjusted.m_parentFieldId = 0;
    adjusted.m_inherited = false;
    adjusted.m_usageDates = wanted.m_usageDates;
    adjustment.stored = database.SetFieldTradingStyle(same, database::TradingUsage::kAnalysis, adjusted, true, false);
    // Read after the write, from the same object that was handed to it. RestoreAnalysedSignal
    // compares against this id to tell whether the user has since picked another style.
    adjustment.adjustedId = adjusted.m_tradingStyleId;
    return true;
}

void CPortfolioTreeWindow::RestoreAnalysedSignal(CUDBDatabase& database, long signal,
                                                 const AnalysisStyleAdjustment& adjustment)
{
    // A style the user chose in the sheet stays.
    CUDBTradingStyleData now;
    // The style is read again since the dialog may have changed it. With an original style 12 and
    // an adjusted style 30, finding 30 puts 12 back, while finding 45 means a choice made in the
    // dialog, which is kept.
    database.GetFieldTradingStyle(signal, database::TradingUsage::kAnalysis, now, 0, true);
    if (now.m_tradingStyleId != adjustment.adjustedId)
        return;
    // The whole saved style is written back and not just its id, so that its parent field,
    // inherited mark and usage dates return with it.
    CUDBTradingStyleData original = adjustment.original;
    (void)database.SetFieldTradingStyle(signal, database::TradingUsage::kAnalysis, original, true, false);
}

// Correlations of the current field, or of one the user chooses.
void CPortfolioTreeWindow::OnAnalyzeCorrelations()
{
    // The user is asked to choose a field only when the current cell has none with a positive id.
    long field = FieldIdFromRowCol(m_currentRow, m_currentColumn, true);
    if (field <= 0)
        field = m_host.ChooseField(this, "Select a Field to Analyze",
                                   "Select the primary field to analyze for correlations.", m_selectedSeries,
                                   m_selectedGroup, dialogs::kSelectOneSource);
    // No field was chosen, so nothing is opened.
    if (field <= 0)
        return;
    m_host.ModifyField(this, field, m_selectedSeries, m_selectedGroup, 3);
}

void CPortfolioTreeWindow::OnImportData()
{
    // Into the group of the selection (the root when none is selected).
    m_host.RunImportWizard(m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId);
}

void CPortfolioTreeWindow::OnCreateEmptyDataSeries()
{
    // Without a selected group the new series goes into the top group.
    const long group = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    const long created = m_host.CreateEmptySeries(this, group);
    // Zero means that no series was created; the selection stays as it was.
    if (created == 0)
        return;
    // This succeeds if the tree already has the row, and m_selectedSeries then equals the new id.
    // Otherwise the wish is left in m_restoreSelection for the rebuild to fulfil.
    SelectRowOf(created, group);
    // The new row arrives with the rebuild that the creation's notice starts.
    if (created != m_selectedSeries)
        m_restoreSelection = {group, created, 0, true};
}

// Shown wherever data is about to enter Active Solutions: by TransferToChosenGroup after a group
// was chosen, and by HandleDrag when a series is dropped there.
void CPortfolioTreeWindow::ShowActiveSolutionsDropWarning()
{
    m_host.Dialogs().Warn(this, "Data Cannot Be Added To Active Solutions",
                          "Data cannot be moved or copied into the Active Solutions group.\n\n"
                          "The Active Solutions group is a special group in your portfolio\n"
                          "that contains only the stocks currently being updated by the\n"
                          "Orvanta Solution Service.\n\n"
                          "To import and update your own data, select \"Import Data...\"\n"
                          "from the toolbar, \"Data\" menu, or context menu for a group.");
}

// ---- copy and move ----

bool CPortfolioTreeWindow::ConfirmGroupFieldCopy(CUDBDatabase& database, long oldGroupId, long newGroupId,
                                                 const CIDList& series, long movedGroup)
{
    // False tells the caller to give up the move, because the user declined here or chose Cancel
    // below. A No to the copying still returns true: the move goes on and the fields are lost.
    if (!m_host.ConfirmScreenshotChange())
        return false;
    // The fields that the data has through its old group and would lose in the new one. Callers
    // moving series pass them with movedGroup 0; MoveGroupTo passes an empty list and the group.
    // If the search fails before finding a field, the list stays empty and the move goes on
    // without a question.
    CIDList lost;
    foundation::Guarded([&] { database.FindInheritedGroupFields(oldGroupId, newGroupId, series, movedGroup, lost); });
    if (lost.empty())
        return true;
    const std::string text = "You have selected to move data that has fields defined at the group level.\n\n"
                             "Would you like to preserve these fields by copying their definitions along\n"
                             "with the data being moved?\n\n"
                             "Note: If you do not do this, the following field" +
                             std::string(lost.size() > 1 ? "s" : "") + " will be lost for this data:\n" +
                             database.DescribeFieldList(lost, false, false) +
                             "\n\nCopy these group fields with this data?";
    const Answer answer =
        m_host.Dialogs().Ask(this, "Copy Group Fields with Data?", text, Icon::Warning, Buttons::YesNoCancel);
    if (answer == Answer::Cancel)
        return false;
    // The copies are made before the caller moves anything, while the data still belongs to the
    // group it has the fields from.
    if (answer == Answer::Yes) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The total has to match the steps counted below. Three series with two fields make 3 x 2
        // = 6 steps; a moved group has an empty series list, which counts as one, so two fields
        // make 2 steps.
        m_host.BeginProgress("Processing:",
                             static_cast<unsigned>(std::max<std::size_t>(series.size(), 1) * lost.size()));
        for (long field : lost) {
            // With no series listed, the definition is copied once, to the moved group itself, and
            // the loop over the series below has nothing to do.
            if (series.empty()) {
                // A definition that was not copied leaves the field as it was; the others still follow.
                foundation::Guarded([&] { (void)database.CopyFieldDefinition(field, 0, movedGroup); });
                m_host.StepProgress();
            }
            for (long s : series) {
                foundation::Guarded([&] { (void)database.CopyFieldDefinition(field, s, 0); });
                m_host.StepProgress();
            }
        }
        // The wait cursor and the progress display are opened and closed by hand. The copies run
        // guarded one by one, so that a failing copy does not jump past these two calls.
        m_host.EndProgress();
        QApplication::restoreOverrideCursor();
    }
    return true;
}

// A copy is a further membership of the same series and not a second set of data, so the id stays
// the same and the row to select is told apart by its group.
bool CPortfolioTreeWindow::CopySeriesToGroup(CUDBDatabase& database, long dataId, long groupId, bool select)
{
    // Missing ids are refused before the host is asked, so no question appears for a copy that
    // cannot happen.
    if (dataId == 0 || groupId == 0 || !m_host.ConfirmScreenshotChange())
        return false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool added = foundation::GuardedOr(false, [&] { return database.AddSeriesToGroup(dataId, groupId); });
    QApplication::restoreOverrideCursor();
    // The new row does not exist until the tree is rebuilt, so the selection is noted for that
    // moment instead of being made here.
    if (added && select)
        m_restoreSelection = {groupId, dataId, 0, true};
    return added;
}

bool CPortfolioTreeWindow::MoveSeriesToGroup(CUDBDatabase& database, long dataId, long oldGroupId, long newGroupId,
                                             bool select)
{
    // This also asks the host's screenshot question, which is why the method does not ask it
    // itself.
    if (!ConfirmGroupFieldCopy(database, oldGroupId, newGroupId, {dataId}, 0))
        return false;
    foundation::TaskScope task(foundation::App().AddTask(0, 15, "Selected Data", 1));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The row of the series is about to leave its old group, so the selection is dropped before
    // the tree changes.
    selectionModel()->clearSelection();
    // The same call as in CopySeriesToGroup; passing the old group as well is what makes it a move
    // and takes the series out of there.
    const bool moved =
        foundation::GuardedOr(false, [&] { return database.AddSeriesToGroup(dataId, newGroupId, oldGroupId, task); });
    QApplication::restoreOverrideCursor();
    // Completed on failure too, with true standing for a move that did not happen.
    task.Complete(!moved);
    if (moved && select)
        m_restoreSelection = {newGroupId, dataId, 0, true};
    return moved;
}

void CPortfolioTreeWindow::MoveGroupTo(CUDBDatabase& database, long groupId, long newParentId)
{
    if (!m_host.ConfirmScreenshotChange())
        return;
    const PortfolioCatalog::Group* group = m_catalog.FindGroup(groupId);
    // Zero when the group is unknown or has no parent. The question about group fields is then
    // skipped, as there is no group that fields could have been inherited from; a group without
    // series is not asked about either.
    const long parent = group ? group->parentId : 0;
    if (parent != 0 && foundation::GuardedOr(false, [&] { return database.GroupHasSeries(groupId); }) &&
        !ConfirmGroupFieldCopy(database, parent, newParentId, {}, groupId))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The group arrives with order 1 under its new parent, whereas OnDropInsertGroupAfter works
    // out a position behind the target.
    foundation::Guarded([&] { database.MoveGroup(groupId, newParentId, 1); });
    QApplication::restoreOverrideCursor();
}

void CPortfolioTreeWindow::ReportCopyMoveConflict(CUDBDatabase& database, const CIDList& fields, bool copy)
{
    const std::string word = copy ? "copy" : "move";
    std::string text = "The " + word + " could not be performed.\n\n";
    // The list can be empty, since a check may fail or refuse without naming a field. The message
    // then does without the field list.
    if (!fields.empty())
        text += "The following field definition" + std::string(fields.size() > 1 ? "s" : "") +
                " would conflict with existing fields:" + database.DescribeFieldList(fields, true, false);
    else
        text += "The selected group cannot be moved.";
    m_host.Dialogs().Warn(this, copy ? "Copy Not Allowed" : "Move Not Allowed", text);
}

// The shared course of the commands that ask for a group: note the selected series, let the user
// choose, take the database, check that the series still exist, refuse Active Solutions, and then
// run the given transfer. The transfer is called at most once, while the hold is still in place.
void CPortfolioTreeWindow::TransferToChosenGroup(const char* title, const char* prompt, const char* lock, long current,
                                                 bool groupItself,
                                                 const std::function<void(CUDBDatabase&, long)>& transfer)
{
    // The series the command was chosen on; one deleted while the group is chosen ends it.
    std::vector<long> chosen;
    // When a group itself is moved the list stays empty, and the check for deleted series further
    // down has nothing to look at.
    if (!groupItself) {
        for (const QItemSelectionRange& range : selectionModel()->selection())
            for (int r = range.top(); r <= range.bottom(); ++r)
                if (!IsRowHidden(r) && GetRowSeriesId(r) != 0)
                    chosen.push_back(GetRowSeriesId(r));
        // With no visible series row selected, the command stands for the current series.
        if (chosen.empty() && m_selectedSeries != 0)
            chosen.push_back(m_selectedSeries);
    }
    const long target = m_host.ChooseGroup(this, title, prompt, nullptr, current);
    // Zero means that no group was chosen, and choosing the current group changes nothing. The
    // last condition stops both the top group and a missing selection (0) from being moved as a
    // group.
    if (target == 0 || target == current || (groupItself && current <= database::GroupRow::kTopGroupId))
        return;
    // A named local, declared before the hold, so that the characters behind c_str() live longer
    // than the hold that was given them.
    const std::string lockName = std::string("PTW:") + lock;
    database::PortfolioHold held(m_host, lockName.c_str());
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // Checked under the hold and before the first change, so one missing series ends the whole
    // command. A query that fails counts as "exists": trouble with the database is not reported as
    // a deletion.
    for (long series : chosen)
        if (!foundation::GuardedAllOr(true, [&] { return database->SeriesExists(series); })) {
            m_host.Dialogs().Warn(this, "Data Series Deleted",
                                  "A selected data series was deleted while the group was being chosen.\n\n"
                                  "Nothing was copied or moved.");
            return;
        }
    const PortfolioCatalog::Group* group = m_catalog.FindGroup(target);
    if (group && (group->flags & kGroupActiveSolutions))
        ShowActiveSolutionsDropWarning();
    else
        transfer(*database, target);
}

CIDList CPortfolioTreeWindow::FieldClashes(CUDBDatabase& database,
                                           const std::vector<std::pair<long, long>>& seriesInGroups, long target)
{
    // Joins the clashes of several series and names a field once: lists of 5, 8 and 8, 9 give 5,
    // 8, 9. The pairs carry the group next to the series because the copied rows may lie in
    // different groups. A check that fails before finding a clash adds nothing.
    CIDList clashes;
    for (const auto& [series, group] : seriesInGroups) {
        CIDList one;
        foundation::Guarded([&] { (void)database.FindGroupFieldNameClashes(series, group, target, one, false); });
        for (long id : one)
            AddUniqueId(clashes, id);
    }
    return clashes;
}

void CPortfolioTreeWindow::OnCopyToAnotherGroup()
{
    const long current = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    TransferToChosenGroup("Select Group To Copy To", "Select the group to copy to.", "OPMCD", current, false,
                          [&](CUDBDatabase& database, long target) {
                              // The rows are read after the group was chosen, as rows that already
                              // lie in the target are left out and the target is not known
                              // earlier.
                              std::vector<int> rows;
                              for (const QItemSelectionRange& range : selectionModel()->selection())
                                  for (int r = range.top(); r <= range.bottom(); ++r)
                                      if (!IsRowHidden(r) && GetRowSeriesId(r) != 0 && GetRowGroupId(r) != target)
                                          rows.push_back(r);
                              if (rows.empty() && m_selectedSeries != 0)
                                  rows.push_back(m_currentRow);
                              std::vector<std::pair<long, long>> sources;
                              for (int r : rows)
                                  sources.emplace_back(GetRowSeriesId(r), GetRowGroupId(r));
                              // The clashes of all sources are looked up before the first copy.
                              // One clash stops the command as a whole, so no part of the
                              // selection is copied and the rest left behind.
                              const CIDList clashes = FieldClashes(database, sources, target);
                              if (!clashes.empty()) {
                                  ReportCopyMoveConflict(database, clashes, true);
                                  return;
                              }
                              const foundation::UpdateScope update("OPMCD");
                              // Only the copy of the current row asks to be selected after the
                              // rebuild. The others pass false, so they do not overwrite that
                              // wish.
                              for (int r : rows)
                                  CopySeriesToGroup(database, GetRowSeriesId(r), target, r == m_currentRow);
                          });
}

void CPortfolioTreeWindow::OnMoveToAnotherGroup()
{
    const long current = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    TransferToChosenGroup("Select Group To Move To", "Select the group to move to.", "OPMMD", current, false,
                          [&](CUDBDatabase& database, long target) {
                              // Ids are gathered and not rows, and a series selected in more than
                              // one place is listed once, so it is moved once.
                              CIDList series;
                              for (const QItemSelectionRange& range : selectionModel()->selection())
                                  for (int r = range.top(); r <= range.bottom(); ++r)
                                      if (!IsRowHidden(r) && GetRowSeriesId(r) != 0)
                                          AddUniqueId(series, GetRowSeriesId(r));
                              if (series.empty() && m_selectedSeries != 0)
                                  series.push_back(m_selectedSeries);
                              // The pairs name current as the source, the same group that the
                              // calls below take the series out of.
                              std::vector<std::pair<long, long>> sources;
                              for (long s : series)
                                  sources.emplace_back(s, current);
                              const CIDList clashes = FieldClashes(database, sources, target);
                              if (!clashes.empty()) {
                                  ReportCopyMoveConflict(database, clashes, false);
                              } else if (series.size() == 1) {
                                  // A single series goes through MoveSeriesToGroup, which asks
                                  // about the group fields itself and selects the moved row. For
                                  // several series the question is asked once for all of them, and
                                  // no new selection is noted.
                                  MoveSeriesToGroup(database, series.front(), current, target, true);
                              } else if (ConfirmGroupFieldCopy(database, current, target, series, 0)) {
                                  const foundation::UpdateScope update("OPMMD");
                                  for (long s : series)
                                      // A refused membership is reported where it happens; the other series still move.
                                      foundation::Guarded([&] { (void)database.AddSeriesToGroup(s, target, current); });
                              }
                          });
}

void CPortfolioTreeWindow::OnMoveGroupToAnotherGroup()
{
    // No test for zero or the top group is needed here: passing true for groupItself makes
    // TransferToChosenGroup turn both away.
    const long current = m_selectedGroup;
    TransferToChosenGroup("Select Group To Move To", "Select the group to move to.", "OPMMG", current, true,
                          [&](CUDBDatabase& database, long target) {
                              CIDList clashes;
                              // A series id of 0 makes the check look at the group itself. True
                              // means that nothing clashes; a failed check counts as false, so in
                              // doubt the group stays where it is.
                              if (foundation::GuardedOr(false, [&] {
                                      return database.FindGroupFieldNameClashes(0, current, target, clashes, false);
                                  }))
                                  MoveGroupTo(database, current, target);
                              else
                                  ReportCopyMoveConflict(database, clashes, false);
                          });
}

// ---- removal ----

std::unique_ptr<dialogs::SeriesGoneWatch> CPortfolioTreeWindow::WatchRow(QWidget& window, long series, long group,
                                                                         std::function<void()> cancel, bool quiet)
{
    // Watches a series or a group, not both: once a series is given, the group is passed as 0. One
    // existence callback serves both cases and uses the captured series to tell which of the two
    // the id belongs to.
    return std::make_unique<dialogs::SeriesGoneWatch>(
        window, dialogs::SeriesGoneWatch::Setup{.notices = &m_host,
                                               .boxes = &m_host.Dialogs(),
                                               .dataId = series,
                                               .groupId = series != 0 ? 0 : group,
                                               .seriesExists =
                                                   [this, series](long id) {
                                                       // A hold is taken for the length of one look and not
                                                       // for the life of the watch, so an open menu or
                                                       // question does not keep the database held.
                                                       database::PortfolioHold held(m_host, "PTW:ROW");
                                                       CUDBDatabase* database = held.get();
                                                       // Without a database, or when the query fails, the
                                                       // row counts as still there. Otherwise a passing
                                                       // fault would close a window over data that nobody
                                                       // deleted.
                                                       return !database || foundation::GuardedAllOr(true, [&] {
                                                           return series != 0 ? database->SeriesExists(id)
                                                                              : database->GroupExists(id);
                                                       });
                                                   },
                                               .cancel = std::move(cancel),
                                               .quietAlone = quiet});
}

// Asks a yes or no question about one row and gives true only if the answer was Yes and the row
// has not gone meanwhile. After a No the existence is not looked up again.
bool CPortfolioTreeWindow::AskAboutRow(long series, long group, const std::string& title, const std::string& text)
{
    // The pane stays; only the question ends.
    const auto gone = WatchRow(*this, series, group, [] {}, false);
    const bool yes = m_host.Dialogs().AskYesNo(this, title, text);
    // A Yes that came before the deletion's notice is looked at again.
    return yes && !gone->Gone() && !gone->CheckNow();
}

// Works in three steps: collect the fields that other fields still need as input, refuse if there
// are any, and otherwise ask and then delete. Several selected rows are handled together with one
// question; a single row distinguishes a series, one copy of a series, and a group.
void CPortfolioTreeWindow::RemoveDataOrGroup()
{
    if (!m_host.ConfirmScreenshotChange())
        return;
    database::PortfolioHold held(m_host, "PTW:RDOG");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // Gives the name in quotes for use in the messages. If it cannot be read the quotes stay
    // empty, and the message is shown all the same.
    auto name = [&](long series, long group) {
        return "\"" +
               foundation::GuardedOr(
                   std::string(),
                   [&] { return database->GetSeriesOrGroupName(series, series != 0 ? 0 : group, true, false); }) +
               "\"";
    };
    // The groups a series belongs to. Their number decides whether removing a row takes away one
    // copy or the series itself.
    auto groupsHolding = [&](long series) {
        CIDList groups;
        foundation::Guarded([&] { database->GetSeriesGroupIds(series, groups, false); });
        return groups;
    };
    CIDList blocking;
    std::vector<int> rows;
    // Rows above the root are headings and not data, so they do not count as selected here, and
    // neither do hidden rows.
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            if (!IsRowHidden(r) && r >= kRootRow)
                rows.push_back(r);
    // Sorting puts the rows in tree order, so that a group comes before the series listed under
    // it; the passes below rely on that. It also brings repeated rows together, which std::unique
    // needs to drop them.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    if (rows.size() > 1) {
        // Several rows: groups go whole, series lose the selected memberships (or go whole). The
        // rows are read once: while the question is up the pane may be rebuilt (a client deleted
        // one of them), and a row read again afterwards could name another series or group.
        std::vector<std::pair<long, long>> items;
        for (int r : rows)
            items.emplace_back(GetRowSeriesId(r), GetRowGroupId(r));
        // Stays true while nothing goes completely, and chooses the wording of the question.
        bool copiesOnly = true;
        long lastGroup = 0;
        // How many of the selected rows show this series, one for each selected membership.
        auto selectedCopies = [&](long series) {
            int n = 0;
            for (const auto& item : items)
                n += item.first == series ? 1 : 0;
            return n;
        };
        for (const auto& [series, group] : items) {
            if (series == 0) {
                // Remembers the group whose row came last. Series rows of that same group that
                // follow are skipped, because they are dealt with together with the group.
                lastGroup = group;
                copiesOnly = false;
                foundation::Guarded([&] { database->CollectFieldsOfGroupData(group, blocking, false); });
            } else if (group != lastGroup && selectedCopies(series) >= static_cast<int>(groupsHolding(series).size())) {
                // At least as many rows of the series are selected as it has groups, for example
                // two rows for two memberships. Fields that depend on its data are therefore
                // collected as well.
                copiesOnly = false;
                foundation::Guarded([&] { database->CollectFieldsDependingOnData(series, blocking, false, false); });
            }
        }
        // A second pass over the items, run once the list is complete: a field that belongs to
        // something being removed along with the rest is no obstacle. Doing this during the first
        // pass would miss fields that a later item adds.
        for (const auto& [series, group] : items)
            foundation::Guarded([&] { database->RemoveFieldsOfSeriesOrGroup(series, group, blocking); });
        if (!blocking.empty()) {
            m_host.Dialogs().Warn(this, "Remove Multiple",
                                  "The selected items cannot currently be removed since they contain\n"
                                  "definitions for fields used as inputs to" +
                                      database->DescribeFieldList(blocking, true, true));
        } else if (m_host.Dialogs().AskYesNo(
                       this, copiesOnly ? "Remove Multiple Copies" : "Remove Multiple Items",
                       copiesOnly ? "Are you sure that you want to remove\nthe selected copies of data series?"
                                  : "Are you sure that you want to completely\nremove the selected items?")) {
            const foundation::UpdateScope update("RDOG");
            // Reset because the items are walked a second time from the top; a value left over
            // from the first walk could skip series by mistake.
            lastGroup = 0;
            for (const auto& [series, group] : items) {
                if (series == 0) {
                    if (group != database::GroupRow::kTopGroupId)
                        // A group that stays has its own warning; nothing after depends on it.
                        foundation::Guarded([&] { (void)database->DeleteGroup(group, 0, true); });
                    lastGroup = group;
                } else if (group != lastGroup) {
                    if (selectedCopies(series) < static_cast<int>(groupsHolding(series).size()))
                        foundation::Guarded([&] { database->RemoveSeriesFromGroup(series, group, false, 0, true); });
                    else
                        foundation::Guarded([&] { (void)database->DeleteSeries(series, 0, true); });
                }
            }
        }
        m_selectedSeries = m_selectedGroup = 0;
    } else {
        // Without a selected row the command applies to the current one.
        const int row = rows.empty() ? m_currentRow : rows.front();
        const long series = GetRowSeriesId(row);
        const long group = GetRowGroupId(row);
        if (series != 0) {
            const CIDList holding = groupsHolding(series);
            // With fewer than two memberships, removing the row would leave the series in no
            // group, so the series itself is deleted and the dependent fields matter. With two or
            // more, the branch further down takes away the membership in this group and the data
            // remains.
            if (holding.size() < 2) {
                foundation::Guarded([&] { database->CollectFieldsDependingOnData(series, blocking, true, false); });
                if (!blocking.empty())
                    m_host.Dialogs().Warn(this, "Remove Data Series",
                                          "The " + name(series, 0) +
                                              " data series cannot currently be removed since it\n"
                                              "contains definitions for fields used as inputs to" +
                                              database->DescribeFieldList(blocking, true, true));
                else if (AskAboutRow(series, 0, "Remove Data Series",
                                     "Are you sure that you want to completely remove\nthe " + name(series, 0) +
                                         " data series?")) {
                    // A refused deletion keeps the series, and the pane its selection.
                    if (foundation::GuardedOr(false, [&] { return database->DeleteSeries(series, 0, true); }))
                        m_selectedSeries = 0;
                }
            } else if (AskAboutRow(series, 0, "Remove Data Series",
                                   "Are you sure that you want to remove the copy\nof the " + name(series, 0) +
                                       " data series from " + name(0, group) + "?")) {
                // Removes the series from the group of the chosen row; its other memberships are
                // not touched. No check for dependent fields comes before this.
                foundation::Guarded([&] { database->RemoveSeriesFromGroup(series, group, false, 0, true); });
            }
        } else if (group != 0 && group != database::GroupRow::kTopGroupId) {
            // The top group does not get here, and neither does a row without a group; for both,
            // nothing is asked or removed.
            foundation::Guarded([&] { database->CollectFieldsOfGroupData(group, blocking, true); });
            // Affects the wording of the question alone. If the lookup fails, the group is
            // described as empty.
            const bool hasSeries = foundation::GuardedOr(false, [&] { return database->GroupHasSeries(group); });
            if (!blocking.empty())
                m_host.Dialogs().Warn(this, "Remove Group",
                                      "The " + name(0, group) +
                                          " group cannot currently be removed since it\n"
                                          "contains definitions for fields used as inputs to" +
                                          database->DescribeFieldList(blocking, true, true));
            else if (AskAboutRow(0, group, "Remove Group",
                                 "Are you sure that you want to remove the " +
                                     (hasSeries ? name(0, group) + " group\nalong with any subgroups and data it has?"
                                                : "empty group " + name(0, group) + "?"))) {
                // A refused deletion keeps the group, and the pane its selection.
                if (foundation::GuardedOr(false, [&] { return database->DeleteGroup(group, 0, true); }))
                    m_selectedGroup = 0;
            }
        }
    }
    // Also reached after a refusal or a No, since the branches above do not return early.
    foundation::Guarded([&] { (void)database->CheckSizeAndRemindCompact(true, false); });
}

// Takes a column's field off the display of the nearest group that shows it. That may be a group
// further up than the clicked row, so other rows can lose the column along with it.
void CPortfolioTreeWindow::RemoveDisplayField()
{
    if (m_currentRow == 0 || m_currentColumn == 0 || !m_host.ConfirmScreenshotChange())
        return;
    database::PortfolioHold held(m_host, "PTW:RF");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // Optional so that the scope can be ended by hand before the message at the end, instead of
    // lasting until the method returns.
    std::optional<foundation::UpdateScope> update(std::in_place, "RF");
    long group = 0, field = 0;
    // Climbs from the current row towards the root. If series row 7 lies under group row 5, and
    // row 5 has no text in this column but its parent group row 3 does, the field is taken off the
    // group of row 3, provided it is displayed there.
    for (int r = m_currentRow;; r = GetParentRow(r)) {
        const TreeCell* cell = m_model->Cell(r, m_currentColumn);
        const long g = GetRowGroupId(r);
        // Series rows are passed over, because their cells hold values; in a group row the text of
        // the cell is the name of the field shown in that column.
        if (g != 0 && GetRowSeriesId(r) == 0 && cell && !cell->text.empty()) {
            const long f = m_catalog.FindGroupFieldId(g, cell->text);
            // Finding a field of that name is not enough: the group must also list it for display
            // with an order other than 0. Otherwise the climb goes on.
            for (const PortfolioCatalog::DisplayEntry& entry : m_catalog.Display(g))
                if (f != 0 && entry.fieldId == f && entry.order != 0) {
                    group = g;
                    field = f;
                }
        }
        // A row that is its own parent is the top of the tree. Without this test the loop would
        // not end when no group shows the field.
        if (group != 0 || GetParentRow(r) == r)
            break;
    }
    if (group != 0) {
        foundation::Guarded([&] { database->RemoveGroupDisplayField(group, field); });
        // The tree is rebuilt while the database is still held, since the rebuild reads from it.
        RebuildTree(database, false);
    }
    // Both are ended before the message box, so that neither stays open while the user reads it.
    held.Release();
    update.reset();
    if (group == 0)
        m_host.Dialogs().Tell(this, "No Display Field To Remove",
                              "This cell does not have a display field to remove.\n\nTo remove this column, remove the "
                              "display fields\nfrom the groups that have data in this column.");
}

void CPortfolioTreeWindow::OnAddNewSubgroup()
{
    if (!m_host.ConfirmScreenshotChange())
        return;
    // Without a selected group the new one is created under the top group.
    const long parent = m_selectedGroup != 0 ? m_selectedGroup : database::GroupRow::kTopGroupId;
    // Held while the name is asked: the name rule reads the parent's subgroups through it.
    database::PortfolioHold held(m_host, "PTW:OPMNG");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    std::string name;
    const bool named = m_host.AskGroupName(
        this,
        [database, parent](const std::string& typed) {
            // The dialog calls this for typed names. A check that fails counts as an invalid name,
            // so a name that could not be checked is not taken as free.
            return foundation::GuardedOr(database::GroupNameCheck::kInvalidName,
                                         [&] { return database->CheckNewGroupName(parent, typed); });
        },
        name);
    if (!named) {
        return;
    }
    // Cleared before the group is added: if adding fails, no earlier wish is left to move the
    // selection at the next rebuild.
    m_restoreSelection = PortfolioSelection{};
    // Zero stands for a failure here, and just a positive id is noted for selection.
    const long added = foundation::GuardedOr(0L, [&] { return database->AddGroup(name, parent); });
    if (added > 0)
        m_restoreSelection = {added, 0, 0, true};
}

// ---- drag and drop ----

bool CPortfolioTreeWindow::HandleDrag(int row, int column, DragPhase phase)
{
    // Press notes the source, the moves keep the target up to date, and the release builds the
    // menu from both. The result tells whether the phase was taken up: a press on the root, on a
    // heading or outside the tree column gives false.
    if (phase == kDragPress) {
        if (column != kTreeColumn || row <= kRootRow)
            return false;
        m_dragSourceRow = row;
        // The target starts as the source's own group, or as the group itself when a group is
        // dragged. A release without any move in between is thereby recognised as no drop.
        m_dropTargetRow = GetRowSeriesId(row) != 0 ? GetParentRow(row) : row;
        return true;
    }
    if (m_dragSourceRow <= kRootRow)
        return false;
    const bool groupDragged = GetRowSeriesId(m_dragSourceRow) == 0;
    // The group in which the dragged item already lies, or the dragged group itself. Dropping
    // there would change nothing.
    const int ownGroupRow = groupDragged ? m_dragSourceRow : GetParentRow(m_dragSourceRow);
    if (phase == kDragMove) {
        if (column != kTreeColumn) {
            setCursor(Qt::ForbiddenCursor);
            return true;
        }
        if (row == m_dragSourceRow)
            return true;
        // A series cannot contain anything, so pointing at one means the group it lies in.
        int target = GetRowSeriesId(row) != 0 ? GetParentRow(row) : row;
        // A group must not land inside itself. If group row 4 is dragged over a series whose group
        // is row 6, a subgroup of row 4, the climb goes from 6 to 4, finds the source, and makes
        // it the target; the release then treats this as no drop.
        if (groupDragged)
            for (int r = target; r > kRootRow; r = GetParentRow(r)) {
                if (r == m_dragSourceRow) {
                    target = m_dragSourceRow;
                    break;
                }
                // Ends the climb at a row that is its own parent, which would otherwise repeat for
                // ever.
                if (GetParentRow(r) == r)
                    break;
            }
        // While the pointer stays within the same target group there is nothing to redraw.
        if (target == m_dropTargetRow)
            return true;
        setCursor(groupDragged ? Qt::DragMoveCursor : Qt::DragCopyCursor);
        selectionModel()->clearSelection();
        m_dropTargetRow = target;
        // The target is highlighted only if a drop there would have an effect; over the item's own
        // group the selection stays empty.
        if (target != ownGroupRow)
            selectionModel()->select(m_model->index(target, kTreeColumn), QItemSelectionModel::Select);
        return true;
    }
    // Release.
    delete m_dropMenu;
    // The menu of an earlier drop is deleted at this point and not when it closes. Setting the
    // pointer to null keeps the early returns below from leaving it aimed at a deleted menu.
    m_dropMenu = nullptr;
    // No drop: the item is back on itself, the target is its own group, or the target lies above
    // the root row.
    if (m_dropTargetRow == m_dragSourceRow || m_dropTargetRow == ownGroupRow || m_dropTargetRow < kRootRow) {
        unsetCursor();
        return false;
    }
    // For a series this is the group it comes from; for a dragged group it is the group itself, so
    // sourceFlags describes what is being moved.
    const long source = GetRowGroupId(ownGroupRow);
    const long target = GetRowGroupId(m_dropTargetRow);
    const PortfolioCatalog::Group* sourceGroup = m_catalog.FindGroup(source);
    const PortfolioCatalog::Group* targetGroup = m_catalog.FindGroup(target);
    const int sourceFlags = sourceGroup ? sourceGroup->flags : 0;
    const int targetFlags = targetGroup ? targetGroup->flags : 0;
    // Adds a command under its first text. The enabled state comes from the drop and not from the
    // menu's own lists; RunCommand applies its general test as well when the item is chosen.
    auto add = [this](int id, bool enabled) {
        QAction* action = m_dropMenu->addAction(QString::fromLatin1(CommandTexts().at(id).first));
        action->setData(id);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    };
    if (!groupDragged) {
        if (targetFlags & kGroupActiveSolutions) {
            ShowActiveSolutionsDropWarning();
            unsetCursor();
            return false;
        }
        m_dropMenu = new QMenu(this);
        m_dropMenu->setObjectName("DragData");
        // Data in Active Solutions may be copied out but not moved, the same limit that
        // BuildContextMenu sets.
        add(kCmdDropMove, !(sourceFlags & kGroupActiveSolutions));
        add(kCmdDropCopy, true);
    } else {
        // Refused before a menu is built, as neither placing the group inside the target nor after
        // it would be allowed.
        if (sourceFlags & kGroupService) {
            m_host.Dialogs().Warn(this, "Drag Not Allowed", "Solution Service groups cannot be moved.");
            unsetCursor();
            return false;
        }
        m_dropMenu = new QMenu(this);
        m_dropMenu->setObjectName("DragGroup");
        add(kCmdDropGroupInto, !(targetFlags & kGroupActiveSolutions));
        // Nothing can stand beside the root, so after it is no valid place, while into it is.
        add(kCmdDropGroupAfter, m_dropTargetRow != kRootRow);
    }
    m_dropMenu->addSeparator();
    add(kCmdDropCancel, true);
    // The menu is ready but not yet shown. The source and target rows stay in their members, where
    // the drop handlers read them once an item is chosen.
    return true;
}

void CPortfolioTreeWindow::OnDropInsertCopy()
{
    // Clears the highlight that HandleDrag put on the target group; the other drop handlers begin
    // the same way.
    selectionModel()->clearSelection();
    if (!m_host.ConfirmScreenshotChange())
        return;
    database::PortfolioHold held(m_host, "PTW:OPMDDC");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The rows were noted during the drag. They are turned into ids here, ahead of the change that
    // may lead to a new tree with other row numbers.
    const long series = GetRowSeriesId(m_dragSourceRow);
    const long target = GetRowGroupId(m_dropTargetRow);
    CIDList clashes;
    // True means that no field name clashes in the target. A failed check gives false, so the copy
    // is refused rather than risked.
    if (foundation::GuardedOr(false, [&] {
            return database->FindGroupFieldNameClashes(series, GetRowGroupId(m_dragSourceRow), target, clashes, false);
        }))
        CopySeriesToGroup(*database, series, target, true);
    else
        ReportCopyMoveConflict(*database, clashes, true);
}

void CPortfolioTreeWindow::OnDropMoveDataSeries()
{
    // The host's screenshot question is not asked here, since MoveSeriesToGroup puts it by way of
    // ConfirmGroupFieldCopy.
    selectionModel()->clearSelection();
    database::PortfolioHold held(m_host, "PTW:OPMDDM");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    // The group is needed along with the series: a series can lie in several groups, and just the
    // membership that was dragged is to be moved.
    const long series = GetRowSeriesId(m_dragSourceRow);
    const long source = GetRowGroupId(m_dragSourceRow);
    const long target = GetRowGroupId(m_dropTargetRow);
    CIDList clashes;
    if (foundation::GuardedOr(
            false, [&] { return database->FindGroupFieldNameClashes(series, source, target, clashes, false); }))
        MoveSeriesToGroup(*database, series, source, target, true);
    else
        ReportCopyMoveConflict(*database, clashes, false);
}

void CPortfolioTreeWindow::OnDropInsertGroupInto()
{
    // As with a dragged series, the question about the screenshot is left to the method that does
    // the work, here MoveGroupTo.
    selectionModel()->clearSelection();
    database::PortfolioHold held(m_host, "PTW:OPMDII");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    const long group = GetRowGroupId(m_dragSourceRow);
    const long target = GetRowGroupId(m_dropTargetRow);
    CIDList clashes;
    if (foundation::GuardedOr(false,
                              [&] { return database->FindGroupFieldNameClashes(0, group, target, clashes, false); }))
        MoveGroupTo(*database, group, target);
    else
        ReportCopyMoveConflict(*database, clashes, false);
}

void CPortfolioTreeWindow::OnDropInsertGroupAfter()
{
    selectionModel()->clearSelection();
    // Asked here because this handler calls the database's MoveGroup itself and does not pass
    // through MoveGroupTo.
    if (!m_host.ConfirmScreenshotChange())
        return;
    database::PortfolioHold held(m_host, "PTW:OPMDIA");
    CUDBDatabase* database = held.get();
    if (!database)
        return;
    const long group = GetRowGroupId(m_dragSourceRow);
    const long target = GetRowGroupId(m_dropTargetRow);
    // After the target means beside it, so the new parent is the target's parent, and the clashes
    // are checked against that group and not against the target.
    const long parent = GetRowGroupId(GetParentRow(m_dropTargetRow));
    const PortfolioCatalog::Group* found = m_catalog.FindGroup(target);
    // A target with order 3 gives the moved group order 4. If the catalog does not know the
    // target, 0 is assumed and the group gets order 1.
    const short order = static_cast<short>(found ? found->order : 0);
    CIDList clashes;
    if (foundation::GuardedOr(false,
                              [&] { return database->FindGroupFieldNameClashes(0, group, parent, clashes, false); }))
        foundation::Guarded([&] { database->MoveGroup(group, parent, static_cast<short>(order + 1)); });
    else
        ReportCopyMoveConflict(*database, clashes, false);
}

void CPortfolioTreeWindow::OnDropCancel()
{
    // Nothing was changed during the drag, so removing the highlight from the target is all there
    // is to undo.
    selectionModel()->clearSelection();
}

} // namespace views
