/*
 * Lets the user build the list of fields to correlate with the analysed field, kept in the sheet's
 * working settings. A choice in the tree is resolved to field ids, paired with preprocessing flags
 * and appended to that list, and the list widget is then rebuilt from it. Adding or removing also
 * resets the sheet's common date range, because the checks made on leaving the page and on Next
 * depend on which fields are listed. OnSetActive has to run before the page is used: it fills the
 * combo box and loads the tree. Database lookups run inside foundation::Guarded with a fallback
 * value set beforehand.
 */
#include "dialogs/correlation/CorrFieldsPage.h"

#include "database/portfolio/CorrelationByLag.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace dialogs {

namespace {
constexpr std::uint32_t kFieldsContent = 8;
// Compared with bits 16 to 23 of the common period flags in OnKillActive.
constexpr std::int32_t kMixedKind = 3;
constexpr long kPortfolioGroupId = 1;
} // namespace

// Widgets get Qt parents, which delete them, so the members are plain pointers. The preprocessing
// box is left empty here and gets its items in OnSetActive.
CCorrFieldsPage::CCorrFieldsPage(const TradingContext& context) : CCorrPage("Analysis Fields")
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Select which fields to analyze for correlation.", this));
    auto* boxes = new QHBoxLayout;
    auto* available = new QGroupBox("Available fields:", this);
    auto* a = new QVBoxLayout(available);
    m_tree = new CSelectionTreeCtrl(context.pool, context.given, available);
    a->addWidget(m_tree);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Preprocessing:", available));
    m_preprocessing = new QComboBox(available);
    row->addWidget(m_preprocessing, 1);
    a->addLayout(row);
    m_add = new QPushButton("Add Selected Fields...", available);
    a->addWidget(m_add);
    boxes->addWidget(available, 1);
    auto* chosen = new QGroupBox("Currently selected fields:", this);
    auto* c = new QVBoxLayout(chosen);
    m_list = new QListWidget(chosen);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    c->addWidget(m_list);
    m_remove = new QPushButton("Remove Selected Fields", chosen);
    c->addWidget(m_remove);
    boxes->addWidget(chosen, 1);
    layout->addLayout(boxes, 1);
    connect(m_add, &QPushButton::clicked, this, [this] { AddSelectedFields(); });
    // A double click takes the same path as the button, so it asks the same questions and gives
    // the same warnings.
    connect(m_tree, &QTreeWidget::itemDoubleClicked, this, [this] { AddSelectedFields(); });
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateAddButton(); });
    connect(m_remove, &QPushButton::clicked, this, [this] { OnRemoveFields(); });
    connect(m_list, &QListWidget::itemSelectionChanged, this,
            [this] { m_remove->setEnabled(!m_list->selectedItems().isEmpty()); });
}

std::string CCorrFieldsPage::FormatTitle() const
{
    return "Correlation Analysis: " + FieldEdit().GetOutputName(true) + ": Analysis Fields";
}

// Takes a PreprocessingItem, the numbering used both by the combo box and for the answer of
// GetDefaultPreprocessing. Items 1 and 2 have flags of their own, while 0, 3 and other values give
// 0. "Default for Selection" is thus indistinguishable from "None" here, which is why AddFieldIds
// looks up the default first.
short CCorrFieldsPage::PreprocessingFlagsFromKind(int kind)
{
    if (kind == kPercentChangeItem)
        return database::kCorrelatePercentChange;
    if (kind == kChangeItem)
        return database::kCorrelateChange;
    return 0;
}

bool CCorrFieldsPage::OnSetActive()
{
    // Filled on the first showing only, otherwise a return to the page would list the four choices
    // again. Their order must match PreprocessingItem, since the index is used as the kind.
    if (!m_filled) {
        m_preprocessing->addItems({"Default for Selection", "Percent Change", "Change", "None"});
        m_preprocessing->setCurrentIndex(kDefaultForSelection);
        m_filled = true;
    }
    CFieldEdit& edit = FieldEdit();
    // The tree loads here: nothing else loads it, and a page shown again shows what changed since.
    m_tree->SetSource(edit.m_dataID, edit.m_groupID);
    // The source and the content flags are set before Reload so that the loaded tree reflects
    // them.
    m_tree->Model().SetContentFlags(kFieldsContent, true);
    m_tree->Reload(true);
    UpdateAddButton();
    RefreshFieldList();
    MarkVisited();
    return true;
}

// Runs on every selection change in the tree, so a preprocessing picked by hand holds only until
// another selection is made: the box goes back to the default of the new one.
void CCorrFieldsPage::UpdateAddButton()
{
    m_add->setEnabled(m_tree->GetSelectionKind() != 0);
    ShowDefaultPreprocessing();
}

// Shows the database's own default for a single field. For other selections the box says "Default
// for Selection", which makes AddFieldIds look the default up id by id.
void CCorrFieldsPage::ShowDefaultPreprocessing()
{
    int item = kDefaultForSelection;
    CUDBDatabase* db = CorrSheet().GetDatabase();
    if (db && m_tree->GetSelectionKind() == 1 && m_tree->GetSelectedFieldId() > 0)
        foundation::Guarded([&] {
            const int kind = db->GetDefaultPreprocessing(m_tree->GetSelectedFieldId(), false);
            // Only 1 to 3 name a real preprocessing. An answer of 0 or 4, for example, leaves the
            // box on "Default for Selection".
            if (kind >= kPercentChangeItem && kind <= kNoneItem)
                item = kind;
        });
    m_preprocessing->setCurrentIndex(item);
}

// Rebuilds the widget from the working list, storing the vector index in the item's UserRole.
// OnRemoveFields erases by that index, so this must run after each change to the vector, or the
// indexes would point at the wrong entries.
void CCorrFieldsPage::RefreshFieldList()
{
    CUDBDatabase* db = CorrSheet().GetDatabase();
    const auto& fields = CorrSheet().Working().fields;
    // Read before clear(), which loses the current row.
    int selected = m_list->currentRow();
    m_list->clear();
    for (size_t i = 0; i < fields.size(); ++i) {
        // This text stays in the row when there is no database or the lookup yields no name, so
        // the entry can still be seen and removed.
        std::string name = "<error>";
        if (db)
            foundation::Guarded([&] { name = db->GetQualifiedFieldName(fields[i].fieldId, false, true); });
        if (fields[i].flags == database::kCorrelateChange)
            name = "Change in " + name;
        else if (fields[i].flags == database::kCorrelatePercentChange)
            name = "%Change in " + name;
        auto* item = new QListWidgetItem(QString::fromStdString(name));
        item->setData(Qt::UserRole, static_cast<int>(i));
        m_list->addItem(item);
    }
    if (!fields.empty()) {
        m_list->setEnabled(true);
        // Keeps the cursor near its old place. With three rows, row 2 current and the last one
        // removed, two rows remain and clamp(2, 0, 1) gives row 1; a former -1, for no current
        // row, becomes 0.
        selected = std::clamp(selected, 0, m_list->count() - 1);
        m_list->setCurrentRow(selected);
        m_list->scrollToItem(m_list->item(selected));
    } else {
        // The placeholder row carries no index. Disabling the list also tells OnRemoveFields that
        // its row is not a field.
        m_list->addItem("No fields selected.");
        m_list->setEnabled(false);
    }
    // Next is offered only while at least one field is listed, so the wizard cannot go on with an
    // empty list. The two-page sheet has no such buttons to set.
    if (CorrSheet().GetMode() == PropertySheet::Mode::Wizard)
        CorrSheet().SetWizardButtons(fields.empty() ? PropertySheet::WizardBack
                                                    : PropertySheet::WizardBack | PropertySheet::WizardNext);
    m_remove->setEnabled(!fields.empty() && !m_list->selectedItems().isEmpty());
}

void CCorrFieldsPage::OnRemoveFields()
{
    auto& fields = CorrSheet().Working().fields;
    std::vector<int> rows;
    // An item without UserRole data converts to 0, so without the enabled test the placeholder
    // would pass for the first field.
    for (QListWidgetItem* item : m_list->selectedItems())
        if (m_list->isEnabled())
            rows.push_back(item->data(Qt::UserRole).toInt());
    // Sorting through reverse iterators puts the highest index first. For rows 1 and 3, erasing 3
    // leaves entry 1 in place; erasing 1 first would move entry 3 to index 2 and the second erase
    // would miss it.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows)
        if (row >= 0 && row < static_cast<int>(fields.size()))
            fields.erase(fields.begin() + row);
    if (!rows.empty()) {
        CorrSheet().ResetCommonRange();
        RefreshFieldList();
    }
}

// Tells whether a field listed as change or percent change comes from data whose period differs
// from that of the analysed field. Fields without such preprocessing don't count.
// AddSelectedFields calls it before and after adding and compares the answers.
bool CCorrFieldsPage::HasOtherPeriodicityInputs(CUDBDatabase* database)
{
    if (!database)
        return false;
    CFieldEdit& edit = FieldEdit();
    bool result = false;
    foundation::Guarded([&] {
        // Leaves the lambda only. Result is still false, so a field that is itself of mixed
        // periodicity never counts as having other inputs.
        if (edit.HasMixedPeriodicities())
            return;
        const std::int32_t own = edit.GetDataPeriodicity();
        long previous = 0;
        for (const CUDBFieldCorrelationFieldData& entry : CorrSheet().Working().fields) {
            if (entry.flags != database::kCorrelateChange && entry.flags != database::kCorrelatePercentChange)
                continue;
            long dataId = 0;
            database->GetFieldName(entry.fieldId, &dataId);
            // Neighbouring entries of the same data are merged once. Only the last id is
            // remembered, so the order A, A, B, A costs three merges, not four.
            if (dataId == 0 || dataId == previous)
                continue;
            previous = dataId;
            // Declared inside the loop so that the dates and period of one data don't carry over
            // into the next merge. Only the period is used.
            foundation::DateTime first(0.0), last(0.0);
            std::int32_t period = 0;
            database->MergeSeriesDateRange(dataId, first, last, period, CUDBDatabase::kMergeCommonSpan);
            if (period != own) {
                result = true;
                return;
            }
        }
    });
    return result;
}

// Appends entries in the order of the ids. The result reports matches, not additions: it is also
// true when the matching fields were already listed, and false for no ids, no database or no field
// of that name.
bool CCorrFieldsPage::AddFieldIds(const std::vector<long>& ids, const std::string* onlyName)
{
    CUDBDatabase* db = CorrSheet().GetDatabase();
    if (!db)
        return false;
    auto& fields = CorrSheet().Working().fields;
    const int choice = m_preprocessing->currentIndex();
    bool matched = false;
    auto& app = foundation::App();
    app.BeginProgress("Loading:", static_cast<int>(ids.size()));
    for (const long id : ids) {
        if (id <= 0)
            continue;
        app.StepProgress();
        // The comparison is exact, against the plain name and not the qualified one shown in the
        // list. A failed lookup leaves the name empty and so doesn't match a chosen name.
        if (onlyName) {
            std::string plain;
            foundation::Guarded([&] { plain = db->GetFieldName(id, nullptr, nullptr, true); });
            if (plain != *onlyName)
                continue;
        }
        matched = true;
        short flags = PreprocessingFlagsFromKind(choice);
        // The default is looked up for each id, so one addition can give its fields different
        // flags. If the lookup fails, the 0 from the line above stands, which is no preprocessing.
        if (choice == kDefaultForSelection)
            foundation::Guarded([&] { flags = PreprocessingFlagsFromKind(db->GetDefaultPreprocessing(id, false)); });
        // An entry is a duplicate only when both id and flags agree. The same field may be listed
        // once as its change and once as its percent change.
        const bool present = std::any_of(fields.begin(), fields.end(), [&](const CUDBFieldCorrelationFieldData& e) {
            return e.fieldId == id && e.flags == flags;
        });
        if (!present)
            fields.push_back({static_cast<std::int32_t>(id), flags});
    }
    app.EndProgress();
    if (matched) {
        RefreshFieldList();
        CorrSheet().ResetCommonRange();
    }
    return matched;
}

// Collects the tree's selection and hands it to AddFieldIds. For a selection of kind 2 the user
// may narrow it to one field name: Yes opens the name chooser, No takes every field in the
// selection, and Cancel adds nothing.
void CCorrFieldsPage::AddSelectedFields()
{
    const int kind = m_tree->GetSelectionKind();
    if (kind == 0)
        return;
    DialogServices& boxes = CorrSheet().Dialogs();
    bool singleName = false;
    if (kind == 2) {
        const auto answer = boxes.Ask(this, "Select Single Field Name?",
                                      "Would you like to select a single field name from this selection?",
                                      DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Cancel)
            return;
        singleName = answer == DialogServices::Answer::Yes;
    }
    CUDBDatabase* db = CorrSheet().GetDatabase();
    if (!db)
        return;
    // Taken before the list changes, so the warning below appears only when this addition brings
    // in the first input of another periodicity, not on every later one.
    const bool otherBefore = HasOtherPeriodicityInputs(db);
    std::string name;
    if (singleName) {
        // The chooser opens on the portfolio's own Close, the name most often looked for.
        long close = 0;
        foundation::Guarded([&] { close = db->FindGroupFieldId(kPortfolioGroupId, "Close"); });
        TradingContext::Pick picked;
        if (!CorrSheet().Context().PickItem(TradingContext::PickKind::Field, "Select a Field Name to Add",
                                            "Select the field name to add.", this, picked, close) ||
            picked.name.empty())
            return;
        name = picked.name;
    }
    const std::vector<long> ids = m_tree->CollectSelection();
    // The message is for a name that matched nothing. An empty result without a name passes
    // silently.
    if (!AddFieldIds(ids, singleName ? &name : nullptr) && singleName) {
        boxes.Tell(this, "No Matches Found",
                   "The field name " + foundation::QuoteText(name) + " was not found in the selected data.");
        return;
    }
    if (!otherBefore && HasOtherPeriodicityInputs(db))
        boxes.Tell(this, "Selecting Fields Include Other Periodicities",
                   "The selected fields include changes in data with another periodicity."
                   "\n\nChange and percent change processing examines the inputs at the"
                   "\nperiodicity of the prediction. Therefore, longer periodicity inputs"
                   "\nwill have zero change for most bars and shorter periodicity inputs"
                   "\nwill return multi-bar changes. This may yield unexpected results."
                   "\n\nPress the Help button on this dialog for more information.");
}

// Asks before the page is left when the common period is mixed, which shows in either of two ways:
// the kind in bits 16 to 23 is 3, as in 0x00030000, or the mixed-lengths bit is set. Anything but
// Yes returns false.
bool CCorrFieldsPage::OnKillActive()
{
    const std::int32_t period = CorrSheet().CommonPeriodFlags();
    const bool mixed = ((period >> 16) & 0xFF) == kMixedKind || (period & foundation::kPeriodMixedLengthsBit) != 0;
    if (!mixed)
        return true;
    return CorrSheet().Dialogs().Ask(this, "Analysis Contains Mixed Data",
                                     "Warning: The selected data contains multiple periodicities."
                                     "\n\nCorrelation analysis is most effective when it is used on data with the "
                                     "same periodicity.\nIt may not be possible to generate a meaningful analysis "
                                     "using these inputs.\n\nContinue with these inputs?",
                                     DialogServices::Icon::Warning,
                                     DialogServices::Buttons::YesNo) == DialogServices::Answer::Yes;
}

// Deleted fields are dropped before the date range is checked, so the range is not judged on rows
// that are gone. When some were dropped the wizard stays, letting the user look at the shorter
// list first. CheckCommonDateRange returns true for a failure, hence Stay on true.
PropertyPage::WizardMove CCorrFieldsPage::OnWizardNext()
{
    if (CorrSheet().DropDeletedFields())
        return WizardMove::Stay();
    return CorrSheet().CheckCommonDateRange() ? WizardMove::Stay() : WizardMove::Default();
}

// Nothing has to be gathered here, because adding and removing write straight into the working
// settings.
bool CCorrFieldsPage::OnApply()
{
    return CorrSheet().ApplySettings();
}

} // namespace dialogs
