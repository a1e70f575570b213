#include "dialogs/import/ImportTreePage.h"

#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <set>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard: Select Data";
constexpr double kFirstColumnShare = 0.6;
// Tree icons of the items whose names may be edited: series, fields and text columns.
constexpr std::array<int, 4> kEditableIcons = {6, 9, 10, 11};

// Checked request nodes that would write the same series: the same display name.
bool HasDuplicateRequests(const CImportDataTreeNode* root)
{
    std::set<std::string> seen;
    for (const CImportDataTreeNode* top = root ? root->GetFirstChild() : nullptr; top; top = top->GetNextSibling())
        for (const CImportDataTreeNode* node = top->GetFirstChild(); node; node = node->GetNextSibling())
            if (node->GetType() == kNodeRequest && node->IsChecked() &&
                !seen.insert(foundation::Upper(node->GetDisplayName())).second)
                return true;
    return false;
}

} // namespace

CImportTreePage::CImportTreePage(DialogServices& dialogs) : CImportPage(kPageCaption), CCheckTreeHandler(dialogs)
{
    auto* layout = new QVBoxLayout(this);
    CheckTreeWidget* tree = CreateTree(this);
    tree->setHeaderLabels({"Import Selection", "Import From"});
    layout->addWidget(tree, 1);
    auto* buttons = new QHBoxLayout;
    m_selectAll = new QPushButton("Select All Symbols", this);
    m_clearAll = new QPushButton("Clear All Selections", this);
    m_selectGroup = new QPushButton("Select to Update Any Symbols in the Target Group", this);
    buttons->addWidget(m_selectAll);
    buttons->addWidget(m_clearAll);
    buttons->addWidget(m_selectGroup);
    layout->addLayout(buttons);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { OnCheckAll(); });
    connect(m_clearAll, &QPushButton::clicked, this, [this] { OnUncheckAll(); });
    connect(m_selectGroup, &QPushButton::clicked, this, &CImportTreePage::OnSelectGroupSymbols);
}

bool CImportTreePage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardNext);
    if (!IsActivated()) {
        const int width = Tree()->viewport()->width();
        Tree()->setColumnWidth(0, static_cast<int>(width * kFirstColumnShare));
        Tree()->setColumnWidth(1, static_cast<int>(width * (1.0 - kFirstColumnShare)));
    }
    CImportRequest* request = Request();
    InitTree(this, request ? request->GetTree() : nullptr);
    CImportPage::OnSetActive();
    const CImportSheet::Options& options = ImportSheet()->State();
    if (options.selectItems)
        return true;
    if (!options.movingForward)
        return false;
    // Without the option the choice is checked silently; a refusal shows the page to correct it.
    return OnWizardNext().kind == WizardMove::Kind::Stay;
}

bool CImportTreePage::OnBeginLabelEdit(QTreeWidgetItem* item)
{
    const int icon = Icon(item);
    const int image = StateImage(item);
    const bool editable = std::find(kEditableIcons.begin(), kEditableIcons.end(), icon) != kEditableIcons.end() &&
                          (image == kImageUnchecked || image == kImageChecked || image == kImagePartly);
    if (!editable)
        RefuseLabelEdit();
    return editable;
}

PropertyPage::WizardMove CImportTreePage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    CImportRequest* request = Request();
    CImportDataTreeNode* root = request ? request->GetTree() : nullptr;
    if (!root)
        return WizardMove::Stay();
    if (ReadTreeAndFindDuplicates(root->GetFirstChild()) || HasDuplicateRequests(root)) {
        CImportPage::Dialogs().Ask(
            this, "Duplicate Names",
            "There are items with duplicate names.\n\nPlease rename the items with duplicate names before "
            "proceeding.",
            DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        return WizardMove::Stay();
    }
    if (root->CountCheckedById(kNodeRequest) > 0)
        return WizardMove::Default();
    std::string text = "There are no valid items to import.\n\n";
    bool allEndOfDay = root->GetFirstChild() != nullptr;
    for (const CImportDataTreeNode* top = root->GetFirstChild(); top; top = top->GetNextSibling())
        allEndOfDay = allEndOfDay && top->data().kind == kSourceKindEndOfDayFile;
    if (allEndOfDay)
        text += "All of the selected files are end-of-day files.\n\n"
                "Symbols are only imported from end-of-day files if\n"
                "they are currently in the target group and have the\n"
                "option to be updated with the group turned on.\n\n"
                "To add a desired symbol to the target group, use\n"
                "\"Create New Data Series...\" in the context menu\n"
                "of the target group in the Portfolio View.";
    else
        text += "Please check the data selection tree to make sure\n"
                "that at least one item is selected.";
    CImportPage::Dialogs().Ask(this, "No Data Selected", text, DialogServices::Icon::Warning,
                               DialogServices::Buttons::Ok);
    return WizardMove::Stay();
}

void CImportTreePage::OnSelectGroupSymbols()
{
    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    if (!database || !request)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CIDList ids;
    database->GetGroupSeriesIds(request->GetGroupId(), ids, true);
    foundation::App().BeginProgress("Loading:", static_cast<int>(ids.size()));
    for (const long id : ids) {
        CheckByTypeAndName(foundation::Upper(database->GetSeriesTicker(id)), kNodeRequest);
        foundation::App().StepProgress();
    }
    foundation::App().EndProgress();
    QApplication::restoreOverrideCursor();
}

} // namespace dialogs
