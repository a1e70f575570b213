/*
 * Lets the user bind each external data entry of a quantiset to a portfolio series, one entry at a
 * time, and hand the names still unbound to an import host. Activation fills the entry list; a row
 * change makes that entry the solution's current data and reloads the series tree; Select writes
 * the tree's series into the current entry and moves on to the next. The bindings live in the
 * solution edit, not in the widgets, so the list is rebuilt from it after a choice. Field inputs
 * are resolved against the bindings when the page is left. m_filling keeps list changes made by
 * code from being handled as user selections.
 */
#include "dialogs/fields/signal/NewFieldSolutionDataPage.h"

#include "database/common/IDList.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/common/selection/SelectionTreeModel.h"
#include "dialogs/fields/signal/QuantisetSummaryBox.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/edit/SolutionEdit.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cctype>

namespace dialogs {

namespace {

// Longest name accepted, inclusive: 32 characters pass the length test, 33 do not.
constexpr std::size_t kLongestSymbol = 32;
// Used both to look the import's subgroup up and to create it, so the two uses must keep the same
// text; otherwise an earlier group would not be found again.
constexpr const char* kSolutionGroup = "Solution Data";

} // namespace

CNewFieldSolutionDataPage::CNewFieldSolutionDataPage(const FieldContext& context, QWidget* parent)
    : CFieldPage(FieldPageId::NewSolutionData, "External Data", context, parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox("Specify the external data values for this quantiset.", this);
    auto* grid = new QGridLayout(frame);
    m_selected = new QuantisetSummaryBox(frame);
    auto* required = new QGroupBox("External Data Required By This Quantiset", frame);
    auto* requiredLayout = new QVBoxLayout(required);
    m_entries = new QListWidget(required);
    requiredLayout->addWidget(m_entries);
    auto* choose = new QGroupBox("Select a data series for the current data.", frame);
    auto* chooseLayout = new QVBoxLayout(choose);
    m_tree = new CSelectionTreeCtrl(context.pool, context.given, choose);
    m_select = new QPushButton("Select", choose);
    chooseLayout->addWidget(m_tree);
    chooseLayout->addWidget(m_select);
    m_import = new QPushButton("Import Unresolved Symbols...", frame);
    m_import->hide();
    grid->addWidget(m_selected, 0, 0, 1, 2);
    grid->addWidget(required, 1, 0);
    grid->addWidget(choose, 1, 1);
    grid->addWidget(m_import, 2, 0);
    layout->addWidget(frame);
    // Clearing the list or setting its row from code also emits currentRowChanged. Without the
    // m_filling test, a refill would run the handler on a half-built list and reload the tree
    // several times.
    connect(m_entries, &QListWidget::currentRowChanged, this, [this] {
        if (!m_filling)
            OnEntrySelectionChange();
    });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { OnTreeSelectionChange(); });
    // A double click on a node that is not a series is ignored here, because OnSelect would answer
    // it with a warning.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (m_tree->GetSelectedSeriesId() != 0)
            OnSelect();
    });
    connect(m_select, &QPushButton::clicked, this, [this] { OnSelect(); });
    connect(m_import, &QPushButton::clicked, this, [this] { OnImportUnresolved(); });
    // SetImportHost shows or hides m_import, so this has to come after the button has been created
    // and hidden.
    if (Context().Host().CanImportFromDataSource())
        SetImportHost(&Context().Host());
}

void CNewFieldSolutionDataPage::SetWizardTitle()
{
    SetTitleText(QString::fromStdString(
        "Apply a Quantiset for " + (Edit() ? Edit()->GetParentName(true) : std::string()) + ": Select External Data"));
}

void CNewFieldSolutionDataPage::SetImportHost(import::SolutionImportHost* host)
{
    m_importHost = host;
    m_import->setVisible(host != nullptr);
}

bool CNewFieldSolutionDataPage::OnSetActive()
{
    // Without an edit only the base class runs, since the summary box, the tree source and the
    // entry list all read from it.
    CFieldEdit* edit = Edit();
    if (!edit)
        return CFieldPage::OnSetActive();
    m_selected->Show(*edit);
    const bool result = CFieldPage::OnSetActive();
    edit->SetCurrentInput(0);
    // The tree gets its source and content flags before FillEntryList, because that call ends in
    // OnEntrySelectionChange, which reloads the tree with them.
    m_tree->SetSource(edit->m_dataID, edit->m_groupID);
    m_tree->SetContentFlags(kSelectSeries, false);
    FillEntryList();
    return result;
}

void CNewFieldSolutionDataPage::FillEntryList()
{
    CSolutionEdit* solution = Edit()->GetSolutionEdit();
    // The row is read before clear(), which drops it, so a refill can put the user back on the
    // same entry.
    const int keep = m_entries->currentRow();
    m_filling = true;
    m_entries->setUpdatesEnabled(false);
    m_entries->clear();
    // An error or "none required" text is a plain row with no data entry behind it. No row is made
    // current for it, and OnEntrySelectionChange tests the same conditions before it uses a row as
    // an index.
    if (!solution || !solution->m_resolved) {
        m_entries->addItem("The solution contains an error the prevents it from being applied.");
        if (solution && !solution->GetErrorMessage().empty())
            m_entries->addItem(QString::fromStdString(solution->GetErrorMessage()));
    } else if (solution->m_data.empty()) {
        m_entries->addItem("No external data required.");
    } else {
        for (const auto& entry : solution->m_data)
            m_entries->addItem(QString::fromStdString(entry->m_name + " = " + entry->m_dataName));
        // A kept row that no longer fits falls back to the first: with 3 entries, row 2 is kept,
        // while -1 (nothing was selected) or 3 becomes 0.
        m_entries->setCurrentRow(keep >= 0 && keep < m_entries->count() ? keep : 0);
    }
    m_entries->setUpdatesEnabled(true);
    m_filling = false;
    // Called directly because the signal was held back by m_filling; this one call brings the
    // solution's current data and the tree in line with the row.
    OnEntrySelectionChange();
}

void CNewFieldSolutionDataPage::OnEntrySelectionChange()
{
    CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution || !solution->m_resolved || solution->m_data.empty())
        return;
    // List rows and m_data share their order, so the row serves directly as the data index. No
    // selection (-1) counts as row 0, and the list is then moved there too, with the handler held
    // back so that it does not run again.
    const int row = std::max(0, m_entries->currentRow());
    solution->SetCurrentSolutionData(row);
    if (m_entries->currentRow() != row) {
        m_filling = true;
        m_entries->setCurrentRow(row);
        m_filling = false;
    }
    // For a bound entry the model is given an empty selection to restore before the reload, as the
    // entry's own series is selected below. For an unbound entry the model's setting is left
    // untouched.
    if (solution->m_currentData && solution->m_currentData->m_dataId != 0)
        m_tree->Model().SetSelectionToRestore({});
    m_tree->Reload(true);
    // The reload comes first so that the search runs over the items now in the tree. Only
    // top-level items are compared; a bound series that is not among them leaves the tree's
    // selection as the reload left it.
    if (solution->m_currentData && solution->m_currentData->m_dataId != 0)
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = m_tree->topLevelItem(i);
            const SelectionNode* node = m_tree->NodeOf(item);
            if (node && node->data.seriesId == solution->m_currentData->m_dataId)
                m_tree->setCurrentItem(item);
        }
    // Selecting an item may or may not have emitted a change, so the Select button is brought up
    // to date explicitly.
    OnTreeSelectionChange();
}

void CNewFieldSolutionDataPage::OnTreeSelectionChange()
{
    m_select->setEnabled(m_tree->GetSelectedSeriesId() != 0);
}

// Binds the tree's series to the current entry and steps to the next one, so that repeated Selects
// walk through the whole list. Choosing the series the entry already has skips the database and
// only steps on.
void CNewFieldSolutionDataPage::OnSelect()
{
    CSolutionEdit* solution = Edit()->GetSolutionEdit();
    if (!solution || solution->m_data.empty() || !solution->m_currentData)
        return;
    const long series = m_tree->GetSelectedSeriesId();
    if (series == 0) {
        Dialogs().Warn(this, "External Data Error", "Please select a data series to use for this external data.");
        return;
    }
    CSolutionDataEdit& entry = *solution->m_currentData;
    if (series != entry.m_dataId) {
        // The id and its display name change together inside the hold. If the portfolio cannot be
        // held, the entry keeps its old binding.
        database::PortfolioHold db(Context().pool, Context().given, "NFDP:GS");
        if (db) {
            entry.m_dataId = series;
            entry.m_dataName = foundation::GuardedAllOr<std::string>(
                {}, [&] { return db.get()->GetSeriesOrGroupName(series, 0, true, false); });
        }
    }
    // Steps from the entry just bound and wraps at the end: with 3 entries, index 0 leads to 1,
    // and index 2 gives 3, which is out of range and becomes 0.
    const int next = solution->m_currentDataIndex + 1;
    // Rebuilds the rows so that the new series name shows. It also selects the old row again, so
    // the move to the next row has to follow it.
    FillEntryList();
    m_filling = true;
    m_entries->setCurrentRow(next < static_cast<int>(solution->m_data.size()) ? next : 0);
    m_filling = false;
    OnEntrySelectionChange();
}

bool CNewFieldSolutionDataPage::OnKillActive()
{
    // Series chosen on this page reach the field's inputs here, in one pass on leaving, rather
    // than at each Select.
    if (CSolutionEdit* solution = Edit() ? Edit()->GetSolutionEdit() : nullptr) {
        database::PortfolioHold db(Context().pool, Context().given, "NFDP:KA");
        solution->ResolveFieldInputs(*Edit(), db.get());
    }
    return CFieldPage::OnKillActive();
}

// Works as a list of permitted characters, with extra rules on position. "AB.C", "^ABC" and "AB=F"
// pass; an empty name, ".AB", "/AB", "A..B" and "A B" do not. A slash or a single dot is accepted
// after the first character.
bool CNewFieldSolutionDataPage::IsAcceptableSymbol(const std::string& symbol)
{
    if (symbol.empty() || symbol.size() > kLongestSymbol || symbol.front() == '.' || symbol.front() == '/' ||
        symbol.find("..") != std::string::npos)
        return false;
    // The unsigned type matters: std::isalnum is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    for (const unsigned char c : symbol)
        if (!std::isalnum(c) && c != '.' && c != '-' && c != '^' && c != '=' && c != '_' && c != '/' && c != '$' &&
            c != '#' && c != ':')
            return false;
    return true;
}

// Collects the target's dates, periodicity and data source, then the names to import, then finds
// or creates the destination group, and only then calls the host. Each question can end the run,
// and the group is touched only after the last one, so cancelling leaves the portfolio unchanged.
void CNewFieldSolutionDataPage::OnImportUnresolved()
{
    CFieldEdit* edit = Edit();
    CSolutionEdit* solution = edit ? edit->GetSolutionEdit() : nullptr;
    if (!m_importHost || !solution)
        return;
    if (!Dialogs().AskYesNo(this, "Import Unresolved Data?",
                            "You have selected to import unresolved data.\n\nThis button will scan the required data "
                            "series and\nattempt to import data for any unresolved symbols.\n\nIt will use the data "
                            "source, date ranges and periodicity\nof the target for the quantiset and place the\ndata "
                            "in a custom subgroup.\n\nAny cases which do not match these requirements will\nneed to be "
                            "imported manually.\n\nWould you like to continue?"))
        return;
    database::PortfolioHold db(Context().pool, Context().given, "NFSP:OIU");
    foundation::DateTime first(0.0), last(0.0);
    std::int32_t periodicity = 0;
    // Zero means that no source was found. It stays so when the portfolio cannot be held or the
    // rows are missing, and the test further down then stops the import.
    long sourceType = 0;
    if (db)
        foundation::GuardedAll([&] {
            // Takes from a series row just the parts asked for, but its data source in every case.
            // A missing row leaves all the values as they were.
            auto readSeries = [&](long dataId, bool datesToo, bool periodToo) {
                const auto row = db.get()->ReadSeriesRow(dataId);
                if (!row)
                    return;
                if (datesToo) {
                    first = row->startDate;
                    last = row->endDate;
                }
                if (periodToo)
                    periodicity = row->periodFlags;
                sourceType = row->dataSourceId;
            };
            // A single series supplies everything from its own row. A group supplies dates and
            // periodicity, but the data source has to come from one of its members, and the first
            // is used.
            if (edit->m_dataID != 0) {
                readSeries(edit->m_dataID, true, true);
                return;
            }
            const auto group = db.get()->ReadGroupRow(edit->m_groupID);
            if (!group)
                return;
            first = group->earliestFirst;
            last = group->latestLast;
            periodicity = group->periodFlags;
            CIDList members;
            db.get()->GetGroupSeriesIds(edit->m_groupID, members, true);
            // Flags that mix period lengths or hold both kinds do not describe one periodicity to
            // request, so the first member's flags then replace the group's.
            const bool mixed = (periodicity & foundation::kPeriodMixedLengthsBit) ||
                               (periodicity & foundation::kPeriodKindMask) == foundation::kPeriodBothKinds;
            if (!members.empty())
                readSeries(members.front(), false, mixed);
        });

    std::vector<std::string> symbols, outOfDate;
    if (solution->m_resolved)
        for (const auto& entry : solution->m_data) {
            // An unbound entry is always a candidate. A bound one counts as out of date when its
            // data ends before the target's last date, and joins only if the user says Yes; No
            // goes on without these, Cancel ends the import.
            if (entry->m_dataId == 0)
                symbols.push_back(entry->m_name);
            else if (entry->m_lastDate < last)
                outOfDate.push_back(entry->m_name);
        }
    if (!outOfDate.empty()) {
        const auto answer =
            Dialogs().Ask(this, "Include Out-of-Date Symbols?",
                          "Would you also like to import symbols that\nhave data which ends before the target?",
                          DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Cancel)
            return;
        if (answer == DialogServices::Answer::Yes)
            symbols.insert(symbols.end(), outOfDate.begin(), outOfDate.end());
    }
    // The names come from the quantiset's file: they are shown before anything is downloaded,
    // and only bare tickers go to the data source.
    std::vector<std::string> refused;
    // Runs after the out-of-date names were added, so both groups pass the same test. The
    // predicate also records what it removes, for the message below.
    std::erase_if(symbols, [&refused](const std::string& symbol) {
        if (IsAcceptableSymbol(symbol))
            return false;
        refused.push_back(symbol);
        return true;
    });
    if (!refused.empty()) {
        std::string list;
        for (const std::string& name : refused)
            list += "\n" + name;
        Dialogs().Warn(this, "Symbols Not Imported",
                       "The following names of the quantiset's data are not valid symbols and will not be "
                       "imported:" +
                           list);
    }
    if (symbols.empty()) {
        Dialogs().Tell(this, "No Data To Import", "All of the symbols appear to be resolved.");
        return;
    }
    if (sourceType == 0) {
        Dialogs().Warn(this, "Data Source Not Set",
                       "There is no data source associated with the selected data, so the import cannot be completed.");
        return;
    }
    std::string list;
    for (const std::string& symbol : symbols)
        list += "\n" + symbol;
    if (!Dialogs().AskYesNo(this, "Import Unresolved Data?",
                            "The following symbols will be imported:" + list + "\n\nContinue with the import?"))
        return;
    // A single series has the import placed under the top group, a group target under that group
    // itself.
    long destination = edit->m_dataID != 0 ? database::GroupRow::kTopGroupId : edit->m_groupID;
    if (db)
        foundation::GuardedAll([&] {
            const long existing = db.get()->FindGroupId(kSolutionGroup);
            CIDList ancestors;
            if (existing != 0)
                db.get()->AddAncestorGroupIds(existing, ancestors);
            // An existing subgroup is reused only if it lies below the wanted destination; one
            // elsewhere in the portfolio leads to a new group here. When AddGroup returns 0, the
            // symbols go directly into the destination.
            if (existing != 0 && ContainsId(ancestors, destination)) {
                destination = existing;
            } else {
                const long added = db.get()->AddGroup(kSolutionGroup, destination);
                if (added != 0)
                    destination = added;
            }
        });
    // The hold ends before the host is called, so it is not kept through the import call or the
    // message that follows.
    db.Release();
    if (m_importHost->ImportFromDataSource(destination, sourceType, symbols, periodicity, first, last))
        Dialogs().Tell(this, "Import Started",
                       "The import of the missing symbols has been started.\n\nThis process may take some time. Exit "
                       "out of this wizard and\nre-apply this quantiset after the import has completed.");
    else
        Dialogs().Warn(this, "Import Could Not Be Started",
                       "The import could not be started.\n\nYou will need to import the symbols manually.");
}

} // namespace dialogs
