/*
 * Shows what the import will touch and, on Finish, asks before values in extra raw data fields are
 * overwritten. OnSetActive rebuilds the list from the request's tree at each visit, so changes
 * made on earlier pages show up. OnWizardFinish runs the overwrite check first and passes the
 * user's choices to the request and the settings only once that check lets it go on.
 */
#include "dialogs/import/ImportStartPage.h"

#include "database/common/FieldTypes.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <array>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Start Import";
constexpr int kNameWidth = 200;
// Fields an overwrite warning names before "...".
constexpr int kListedFields = 5;
const std::array<const char*, 6> kStandardFields = {"High", "Low", "Open", "Close", "Volume", "Open Interest"};

// Leaves (request nodes) to import, depth first.
void CollectRows(const CImportDataTreeNode* node, QTreeWidget* list)
{
    // Siblings are walked in the loop and children by recursion, so the depth of the calls follows
    // the depth of the tree and not the number of series. A null node ends it at once, which lets
    // callers pass a missing first child.
    for (; node; node = node->GetNextSibling()) {
        if (node->GetType() == kNodeRequest) {
            if (node->IsChecked()) {
                const CImportDataTreeNode* parent = node->GetParent();
                // The row adds itself to the list through its parent argument, and the list owns
                // it from then on.
                auto* row = new QTreeWidgetItem(
                    list, {QString::fromStdString(node->GetSymbol()), QString::fromStdString(node->GetLabel()),
                           QString::fromStdString(parent ? parent->GetDisplayText() : std::string())});
                (void)row;
            }
            continue;
        }
        CollectRows(node->GetFirstChild(), list);
    }
}

} // namespace

CImportStartPage::CImportStartPage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    QHBoxLayout* groupRow = MakeTargetGroupRow(m_targetGroup);
    layout->addLayout(groupRow);
    m_list = new QTreeWidget(this);
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({"Symbol", "Name", "Source"});
    m_list->setColumnWidth(0, kSymbolWidth);
    m_list->setColumnWidth(1, kNameWidth);
    m_list->setSortingEnabled(true);
    m_list->sortByColumn(0, Qt::AscendingOrder);
    layout->addWidget(m_list, 1);
    m_externalDownloader = new QCheckBox("Invoke external data downloader to request any missing data.", this);
    m_externalDownloader->hide();
    layout->addWidget(m_externalDownloader);
    layout->addWidget(new QLabel("Press the \"Finish\" button to start the import.", this));
}

bool CImportStartPage::OnSetActive()
{
    m_list->clear();
    m_targetGroup->setText(QString::fromStdString(foundation::EscapeAmpersands(ImportSheet()->GetTargetGroupName())));
    const CImportSheet::Options& options = ImportSheet()->State();
    // Sorting is off while rows go in; otherwise each insertion would be sorted at once. Turning
    // it on again below sorts the whole list by the current column.
    m_list->setSortingEnabled(false);
    // With the symbols in ascending order, the leading "!" puts these rows ahead of symbols that
    // start with letters or digits.
    const auto note = [this](const char* source) {
        auto* row = new QTreeWidgetItem(m_list, {"!  Note  !", "Some data series were not included.", source});
        for (int c = 0; c < row->columnCount(); ++c)
            row->setBackground(c, palette().highlight());
    };
    if (options.skippedUnchanged)
        note("Data Source is set to unchanged file. See Help.");
    if (options.skippedUnmarked)
        note("Data is set to not update with group. See Help.");
    CImportRequest* request = Request();
    // Sources whose own downloader program fetches missing data first offer to run it.
    {
        // Override cursors form a stack, so each one set needs its restore before control leaves
        // this block.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const bool external = request && request->CheckDataSourceUpdates();
        QApplication::restoreOverrideCursor();
        m_externalDownloader->setVisible(external);
        if (external)
            m_externalDownloader->setChecked(request->IsUpdateNeeded());
    }
    if (request && request->GetTree())
        CollectRows(request->GetTree()->GetFirstChild(), m_list);
    m_list->setSortingEnabled(true);
    // An empty list leaves just Back, so an import of nothing cannot be finished.
    ImportSheet()->SetWizardButtons(m_list->topLevelItemCount() > 0
                                        ? PropertySheet::WizardBack | PropertySheet::WizardFinish
                                        : PropertySheet::WizardBack);
    return CImportPage::OnSetActive();
}

bool CImportStartPage::CheckOverwriteOfRawFields()
{
    CImportRequest* request = Request();
    CUDBDatabase* database = GetDatabase();
    // Without an overwrite there is nothing to warn of, and false lets the finish go on.
    if (!request || !database || !request->GetOverwrite() || !request->GetTree())
        return false;
    std::string list;
    int counted = 0;
    for (const CImportDataTreeNode* top = request->GetTree()->GetFirstChild(); top; top = top->GetNextSibling()) {
        for (const CImportDataTreeNode* node = top->GetFirstChild(); node; node = node->GetNextSibling()) {
            const std::string ticker = node->GetSymbol().empty() ? node->GetText() : node->GetSymbol();
            const long seriesId = database->FindOrAddSeries(ticker, node->data().periodicity, false);
            if (seriesId <= 0)
                continue;
            foundation::Guarded([&] {
                for (const database::FieldRow& field : database->ReadSeriesFieldRows(seriesId)) {
                    const std::string& name = field.name;
                    // Only raw data counts, and neither markers nor the standard price and volume
                    // fields. The names are compared exactly, so a field called "close" would be
                    // listed.
                    if ((field.originFlags & kOriginRawData) == 0 || field.type == kFieldTypeMarker ||
                        std::find(kStandardFields.begin(), kStandardFields.end(), name) != kStandardFields.end())
                        continue;
                    ++counted;
                    // With 8 such fields the first five are named, the sixth adds "..." and the
                    // last two are merely counted.
                    if (counted <= kListedFields)
                        list += "\n\t" + database->GetQualifiedFieldName(field.fieldId, false, true);
                    else if (counted == kListedFields + 1)
                        list += "...";
                }
            });
        }
    }
    if (counted == 0)
        return false;
    // Yes means go on, while a result of true means stop, hence the negation.
    return !Dialogs().AskYesNo(this, "Non-Standard Data Fields Found",
                               "The selected data will overwrite any existing\nvalues for the date range being "
                               "imported,\nincluding values in the following raw data fields:" +
                                   list + "\n\nDo you want to continue?",
                               DialogServices::Icon::Warning);
}

bool CImportStartPage::OnWizardFinish()
{
    // Comes before anything is stored, so a refusal leaves the request and the settings as they
    // were.
    if (CheckOverwriteOfRawFields())
        return false;
    CImportRequest* request = Request();
    // Asks the same question that decided whether the box was shown, so that an unseen box does
    // not write its state.
    if (request && request->CheckDataSourceUpdates())
        request->SetUpdateNeeded(m_externalDownloader->isChecked());
    if (request && request->GetWizardChoice() == CImportSheet::kKindUpdate)
        Services().SetSetting(UserSettingKeys::kImportUpdateFlags.key, std::to_string(ImportSheet()->UpdateFlags()));
    return true;
}

} // namespace dialogs
