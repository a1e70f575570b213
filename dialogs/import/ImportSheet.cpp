/*
 * Drives a wizard that edits one import request which the sheet points to but does not own. The
 * sheet builds its seven pages up front, yet the page list starts with the type page alone;
 * SetImportType then adds the pages of the chosen kind behind it. Pages reach the request,
 * database, dialogs and services through the sheet, so SetSheet must run before they are used, and
 * they share choices through the sheet's options. Whatever replaces the request's tree first makes
 * the text and tree pages let go of its nodes.
 */
#include "dialogs/import/ImportSheet.h"

#include "database/common/UserSettingKeys.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSelectPage.h"
#include "dialogs/import/ImportSourcePage.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTextPage.h"
#include "dialogs/import/ImportTreePage.h"
#include "dialogs/import/ImportTypePage.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/NumberText.h"
#include "import/request/ImportRequest.h"
#include "import/tree/ImportDataTreeNode.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <charconv>

namespace dialogs {

namespace {

constexpr const char* kSheetCaption = "Import File Wizard";
// Stands in for a group name wherever none can be found, so GetTargetGroupName never returns an
// empty string; a caller that wants to detect the failure has to compare with this text.
constexpr const char* kNoGroupName = "~error~";

} // namespace

const char* const CImportSheet::kUpdateFlagsKey = UserSettingKeys::kImportUpdateFlags.key;
const char* const CImportSheet::kOverwriteKey = UserSettingKeys::kInternetOverwrite.key;

// ---- the program's services, as far as the wizard needs them ----

// ---- the page base ----

QHBoxLayout* CImportPage::MakeTargetGroupRow(QLabel*& targetGroup)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Target Group:", this));
    targetGroup = new QLabel(this);
    // Group names are user data; without the plain format QLabel would guess, and a name that
    // looks like markup would be rendered as rich text.
    targetGroup->setTextFormat(Qt::PlainText);
    row->addWidget(targetGroup, 1);
    return row;
}

// Null until SetSheet has run, and also when the sheet was given no request; GetDatabase passes
// that null on, so callers test one result.
CImportRequest* CImportPage::Request() const
{
    return m_importSheet ? m_importSheet->Request() : nullptr;
}

CUDBDatabase* CImportPage::GetDatabase() const
{
    CImportRequest* request = Request();
    return request ? request->GetDatabase() : nullptr;
}

// Unlike Request, this dereferences the sheet directly, as Services does: call either only once
// SetSheet has been given a sheet.
DialogServices& CImportPage::Dialogs() const
{
    return m_importSheet->Dialogs();
}

ImportWizardServices& CImportPage::Services() const
{
    return m_importSheet->Services();
}

bool CImportPage::RunExchangeList()
{
    DataDialogHost* host = Services().DataDialogs();
    if (!host)
        return false;
    CExchangeSelectionDialog dialog(*host, this);
    dialog.exec();
    // True says only that the list was shown. The dialog's result is dropped, so a caller should
    // reread its data however the user closed it.
    return true;
}

bool CImportPage::RunDataSourceList()
{
    DataDialogHost* host = Services().DataDialogs();
    if (!host)
        return false;
    CSourceSelectionDialog dialog(*host, this);
    dialog.exec();
    return true;
}

bool CImportPage::RememberSettings(const std::vector<std::pair<std::string, std::string>>& settings)
{
    CUDBDatabase* database = GetDatabase();
    if (!database)
        return true;
    // An empty string means stored. Otherwise it is the reason, placed in mid-sentence after
    // "because" and followed by a period, so it should read as a clause without its own full stop.
    const std::string refusal = database->StoreSettings(settings);
    if (refusal.empty())
        return true;
    Dialogs().Ask(this, "Import Settings Not Saved",
                  "The settings of this page were not saved because " + refusal +
                      ".\n\nNothing of them was stored. Please try again later.",
                  DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
    return false;
}

bool CImportPage::SelectTargetGroup()
{
    CImportRequest* request = Request();
    if (!request)
        return false;
    const long chosen = Services().ChooseGroup(this, "Select Target Group", "Select the group to import into.",
                                               GetDatabase(), request->GetGroupId());
    // Only positive ids count as a choice; on anything else the request keeps the group it had.
    if (chosen <= 0)
        return false;
    request->SetGroupId(chosen);
    return true;
}

// The id is both input and output: with exchanges 3 and 5 listed and 7 passed in, the lookup
// fails, the first row is selected and the id becomes 3. If there is no database or no row, the
// box stays empty and no row's id is written. Clearing and filling a QComboBox emits index
// changes, so a page with a connected slot must expect calls during the fill.
void CImportPage::FillExchangeChoice(QComboBox* box, long& exchangeId) const
{
    box->clear();
    CUDBDatabase* database = GetDatabase();
    if (!database)
        return;
    if (exchangeId == 0)
        exchangeId = database->GetDefaultExchangeId();
    foundation::Guarded([&] {
        for (const database::ExchangeRow& exchange : database->ReadExchangeRows(true))
            box->addItem(QString::fromStdString(exchange.name),
                         QVariant::fromValue(static_cast<qlonglong>(exchange.exchangeId)));
    });
    // The id is wrapped in the same qlonglong type the items were stored with, so that the
    // variants compare as equal numbers.
    const int at = box->findData(QVariant::fromValue(static_cast<qlonglong>(exchangeId)));
    if (at >= 0) {
        box->setCurrentIndex(at);
    } else if (box->count() > 0) {
        box->setCurrentIndex(0);
        exchangeId = static_cast<long>(box->itemData(0).toLongLong());
    }
}

bool CImportPage::OnSetActive()
{
    // A derived page with one-time set-up has to test IsActivated before it calls this base
    // method, since afterwards the answer is true.
    m_activated = true;
    return true;
}

PropertyPage::WizardMove CImportPage::OnWizardBack()
{
    if (m_importSheet)
        m_importSheet->State().movingForward = false;
    return WizardMove::Default();
}

PropertyPage::WizardMove CImportPage::OnWizardNext()
{
    if (m_importSheet)
        m_importSheet->State().movingForward = true;
    return WizardMove::Default();
}

// ---- the sheet ----

CImportSheet::CImportSheet(QWidget* owner, CImportRequest* request, DialogServices& dialogs,
                           ImportWizardServices* services)
    : PropertySheet(Mode::Wizard, kSheetCaption, owner), m_services(services), m_dialogs(dialogs), m_request(request)
{
    SetDialogServices(&m_dialogs);
    // Without services from the caller, the sheet owns a default set; m_services then points into
    // m_ownServices, so Services can always dereference it.
    if (!m_services) {
        m_ownServices = std::make_unique<ImportWizardServices>();
        m_services = m_ownServices.get();
    }
    m_filePage = std::make_unique<CImportFilePage>();
    m_selectPage = std::make_unique<CImportSelectPage>();
    m_sourcePage = std::make_unique<CImportSourcePage>();
    m_startPage = std::make_unique<CImportStartPage>();
    m_textPage = std::make_unique<CImportTextPage>();
    m_treePage = std::make_unique<CImportTreePage>(dialogs);
    m_typePage = std::make_unique<CImportTypePage>();

    // Update options kept from an earlier update; without the keep bit the value is ignored.
    const std::string flagsText = m_services->GetSetting(kUpdateFlagsKey, "");
    if (!flagsText.empty()) {
        // The bits are independent of each other but all hang on the keep bit: 0x10000003 restores
        // both other options, while 0x3 restores nothing.
        const auto flags = static_cast<unsigned long>(foundation::WholeNumberOr(flagsText, 0));
        if ((flags & kUpdateKeepSettings) != 0) {
            m_options.keepSettings = true;
            m_options.includeUnmarked = (flags & kUpdateIncludeUnmarked) != 0;
            // The flag only says that bars are overwritten; how many is kept under a second key.
            // Text there that is not a whole number gives 0, which means none.
            if ((flags & kUpdateOverwrite) != 0)
                m_options.overwriteBars = foundation::WholeNumberOr(m_services->GetSetting(kOverwriteKey, "1"), 0);
        }
    }

    // Runs after the services and the restored options are in place, because SetSheet is virtual
    // and a page may use both at once; the select page takes its symbol database there.
    for (CImportPage* page :
         std::initializer_list<CImportPage*>{m_filePage.get(), m_selectPage.get(), m_sourcePage.get(),
                                             m_startPage.get(), m_textPage.get(), m_treePage.get(), m_typePage.get()})
        page->SetSheet(this);
    AddPage(m_typePage.get());
}

CImportSheet::~CImportSheet()
{
    // The pages are members: give them back before they go. The active page goes last, so that no
    // other page is entered (and runs its checks) while the sheet is taken down.
    while (PageCount() > 1) {
        const int last = PageCount() - 1;
        // With three pages and index 2 active, index 1 is removed first. The loop stops at one
        // page, so last - 1 cannot fall below 0.
        RemovePage(last == ActiveIndex() ? last - 1 : last);
    }
    if (PageCount() == 1)
        RemovePage(0);
}

void CImportSheet::RemoveImportPage(CImportPage* page)
{
    // The page object survives removal, as the sheet's members own it. Its flag must therefore be
    // cleared by hand, or the page would skip its set-up when added again.
    page->ClearActivated();
    RemovePage(page);
}

bool CImportSheet::SetImportType(int kind)
{
    if (!m_request)
        return false;
    // Choosing the same kind again keeps the pages and the tree already built. An update is
    // rebuilt every time, since its series depend on options that may have changed in between.
    if (kind == m_request->GetWizardChoice() && kind != kKindUpdate)
        return true;
    m_request->SetWizardChoice(kind);
    // A group update builds its tree here; the other kinds on their pages' Next.
    forgetRequestTree();
    // Peels pages off the end until only the type page at index 0 is left. The cast relies on
    // every page of this sheet being a CImportPage.
    while (PageCount() > 1)
        RemoveImportPage(static_cast<CImportPage*>(Page(PageCount() - 1)));

    switch (kind) {
    case kKindFiles:
        AddPage(m_filePage.get());
        AddPage(m_textPage.get());
        AddPage(m_treePage.get());
        break;
    case kKindDownload:
        m_request->SetOverwrite(true);
        AddPage(m_sourcePage.get());
        AddPage(m_selectPage.get());
        break;
    case kKindUpdate: {
        // Cleared before each build, because the messages below read them and a value left from an
        // earlier attempt would give the wrong reason.
        m_options.skippedUnmarked = false;
        m_options.skippedUnchanged = false;
        if (!m_request->CreateGroupUpdateNodes(m_options.includeUnmarked, static_cast<int>(m_options.overwriteBars),
                                               m_options.skippedUnmarked, m_options.skippedUnchanged)) {
            m_dialogs.Ask(this, "Internal Error", "An error occurred trying to determine which data series to update.",
                          DialogServices::Icon::Error, DialogServices::Buttons::Ok);
            m_request->SetWizardChoice(kKindNone);
            return false;
        }
        const CImportDataTreeNode* tree = m_request->GetTree();
        const CImportDataTreeNode* top = tree ? tree->GetFirstChild() : nullptr;
        // A top node alone is not enough: without a child beneath it there is nothing to update,
        // and the user stays on the type page.
        if (!top || !top->GetFirstChild()) {
            std::string text = "All of the data series in the target group appears to be up-to-date.";
            if (m_options.skippedUnmarked)
                text += "\n\nSome data series in this group are marked to not be updated during import.\n"
                        "You can override this setting by pressing \"Update Options...\" and\n"
                        "selecting \"Include data that is not marked for updating with this group.\".";
            if (m_options.skippedUnchanged)
                text += std::string(m_options.skippedUnmarked ? "\n\nAlso, some" : "\n\nSome") +
                        " data series in this group were imported from files that have not\n"
                        "changed or are no longer available. If you would like to update this data from\n"
                        "an Internet data source, please change the Data Source in \"Group Settings\".";
            m_dialogs.Ask(this, "Selected Data is Up-to-Date", text, DialogServices::Icon::Information,
                          DialogServices::Buttons::Ok);
            // The kind was recorded before the build, so a failed or empty update takes it back.
            m_request->SetWizardChoice(kKindNone);
            return false;
        }
        if (m_request->HasImportItems())
            AddPage(m_textPage.get());
        break;
    }
    default:
        return false;
    }
    // The start page closes every sequence: files give type, file, text, tree, start; a download
    // gives type, source, select, start; an update has the text page in between only when there
    // are import items.
    AddPage(m_startPage.get());
    return true;
}

void CImportSheet::forgetRequestTree()
{
    // The request's tree is about to be replaced: no page may keep a node of the old one, which
    // a Back followed by another Next (or the sheet's own end) would reach after it is gone.
    m_textPage->ClearCurrentFile();
    m_treePage->ReleaseTree();
}

bool CImportSheet::PrepareFileNodes()
{
    forgetRequestTree();
    if (!m_request || !m_request->InitializeTree())
        return false;
    bool anyTarget = false;
    // One file with target series is enough to turn the argument below false; it is true only when
    // no file names any, which includes an empty file list.
    for (const CImportFileData& entry : m_request->GetFiles())
        anyTarget = anyTarget || !entry.seriesIds.empty();
    return m_request->GeneralFile_CreateFileNodesFromList(!anyTarget);
}

bool CImportSheet::PrepareDataSourceNode()
{
    forgetRequestTree();
    if (!m_request || !m_request->InitializeTree())
        return false;
    // The data source type and periodicity come from the shared options, so the source page's
    // choices must be stored there before this call.
    return m_request->CreateDataSourceNode(m_request->GetDatabase(), m_options.dataSourceType,
                                           static_cast<std::int32_t>(m_options.periodicity)) != nullptr;
}

std::string CImportSheet::GetTargetGroupName() const
{
    CUDBDatabase* database = m_request ? m_request->GetDatabase() : nullptr;
    if (!database || m_request->GetGroupId() <= 0)
        return kNoGroupName;
    std::string name = database->GetSeriesOrGroupName(0, m_request->GetGroupId(), false, false);
    return name.empty() ? kNoGroupName : name;
}

std::string CImportSheet::GetRequestError() const
{
    return m_request ? m_request->GetFirstError() : std::string();
}

unsigned CImportSheet::UpdateFlags() const
{
    // Mirrors the decoding in the constructor. Any nonzero bar count, including -1 for all, sets
    // the overwrite bit: 5 bars with keep on and unmarked off gives 0x10000002. The count itself
    // is not in the value and has to be saved under kOverwriteKey.
    return (m_options.overwriteBars != 0 ? kUpdateOverwrite : 0u) |
           (m_options.includeUnmarked ? kUpdateIncludeUnmarked : 0u) |
           (m_options.keepSettings ? kUpdateKeepSettings : 0u);
}

} // namespace dialogs
