#include "dialogs/import/ImportTypePage.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/data/groups/GroupDialog.h"

#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/import/ImportSourcePage.h"
#include "foundation/text/StringHelpers.h"
#include "import/request/ImportRequest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <array>
#include <charconv>
#include <utility>

namespace dialogs {

namespace {

constexpr const char* kPageCaption = "Import Data Wizard";
constexpr long kAllBars = -1;
constexpr long kDefaultOverwrite = 1;

// The choices of the overwrite combo: text and bars (-1 all).
const std::array<std::pair<const char*, long>, 12> kOverwriteChoices = {{
    {"Last Bar", 1},
    {"Last 2 Bars", 2},
    {"Last 5 Bars", 5},
    {"Last 10 Bars", 10},
    {"Last 20 Bars", 20},
    {"Last 40 Bars", 40},
    {"Last 80 Bars", 80},
    {"Last 120 Bars", 120},
    {"Last 250 Bars", 250},
    {"Last 500 Bars", 500},
    {"Last 1000 Bars", 1000},
    {"All Data", kAllBars},
}};

} // namespace

CImportTypePage::CImportTypePage() : CImportPage(kPageCaption)
{
    auto* layout = new QVBoxLayout(this);
    QHBoxLayout* groupRow = MakeTargetGroupRow(m_targetGroup);
    m_select = new QPushButton("Select...", this);
    groupRow->addWidget(m_select);
    layout->addLayout(groupRow);

    m_update = new QRadioButton("Update data in the target group.", this);
    m_download = new QRadioButton("Download new data from the Internet.", this);
    m_files = new QRadioButton("Import data from files on your computer.", this);
    m_update->setChecked(true);
    layout->addWidget(m_update);
    layout->addWidget(m_download);
    layout->addWidget(m_files);

    auto* buttons = new QHBoxLayout;
    m_groupSettings = new QPushButton("Group Settings...", this);
    m_dataSources = new QPushButton("Data Sources...", this);
    m_options = new QPushButton("Update Options...", this);
    m_groupSettings->setEnabled(false);
    m_dataSources->setEnabled(false);
    buttons->addWidget(m_groupSettings);
    buttons->addWidget(m_dataSources);
    buttons->addWidget(m_options);
    layout->addLayout(buttons);
    m_summary = new QLabel(this);
    m_summary->setTextFormat(Qt::PlainText);
    layout->addWidget(m_summary);
    m_note = new QLabel(this);
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    layout->addStretch(1);

    connect(m_select, &QPushButton::clicked, this, &CImportTypePage::OnSelectGroup);
    connect(m_options, &QPushButton::clicked, this, &CImportTypePage::OnUpdateOptions);
    connect(m_groupSettings, &QPushButton::clicked, this, &CImportTypePage::OnGroupSettings);
    connect(m_dataSources, &QPushButton::clicked, this, &CImportTypePage::OnDataSources);
    for (QRadioButton* radio : {m_update, m_download, m_files})
        connect(radio, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            UpdateOptionsSummary();
            UpdateKindControls();
        });
}

int CImportTypePage::ImportKind() const
{
    if (m_download->isChecked())
        return CImportSheet::kKindDownload;
    if (m_files->isChecked())
        return CImportSheet::kKindFiles;
    return CImportSheet::kKindUpdate;
}

void CImportTypePage::SetImportKind(int kind)
{
    (kind == CImportSheet::kKindDownload ? m_download
     : kind == CImportSheet::kKindFiles  ? m_files
                                         : m_update)
        ->setChecked(true);
}

void CImportTypePage::refreshTargetGroup()
{
    m_targetGroup->setText(QString::fromStdString(foundation::EscapeAmpersands(ImportSheet()->GetTargetGroupName())));
}

bool CImportTypePage::OnSetActive()
{
    ImportSheet()->SetWizardButtons(PropertySheet::WizardNext);
    refreshTargetGroup();
    CUDBDatabase* database = GetDatabase();
    m_select->setEnabled(database && database->GroupHasChildren(database::GroupRow::kTopGroupId));
    m_dataSources->setEnabled(Services().DataDialogs() != nullptr);
    m_groupSettings->setEnabled(Services().DataDialogs() != nullptr && Request() && Request()->GetGroupId() > 0);
    UpdateKindControls();
    UpdateOptionsSummary();
    return CImportPage::OnSetActive();
}

void CImportTypePage::OnGroupSettings()
{
    DataDialogHost* host = Services().DataDialogs();
    if (!host || !Request())
        return;
    CGroupDialog dialog(*host, Request()->GetGroupId(), 0, this);
    dialog.exec();
    UpdateKindControls();
}

void CImportTypePage::OnDataSources()
{
    DataDialogHost* host = Services().DataDialogs();
    if (!host)
        return;
    CSourceSelectionDialog dialog(*host, this);
    dialog.exec();
    // A source configured just now may make a download possible.
    UpdateKindControls();
}

bool CImportTypePage::downloadPossible()
{
    return !ReadUsableDataSources(GetDatabase(), Services()).empty();
}

void CImportTypePage::UpdateKindControls()
{
    CUDBDatabase* database = GetDatabase();
    CImportRequest* request = Request();
    const bool updatePossible = database && request && database->GroupHasSeries(request->GetGroupId());
    const bool download = downloadPossible();
    m_update->setEnabled(updatePossible);
    m_download->setEnabled(download);
    if (!updatePossible && !download) {
        m_files->setChecked(true);
        m_note->setText("Note: Internet import options are only available after an Internet data source is "
                        "configured for use.");
    } else {
        m_note->clear();
        if (m_update->isChecked() && !updatePossible)
            m_download->setChecked(true);
        else if (m_download->isChecked() && !download)
            m_update->setChecked(true);
    }
    m_options->setEnabled(m_update->isChecked());
}

void CImportTypePage::UpdateOptionsSummary()
{
    std::string text;
    if (m_update->isChecked()) {
        const CImportSheet::Options& options = ImportSheet()->State();
        if (options.includeUnmarked)
            text += "Include All Data\n";
        if (options.overwriteBars != 0)
            text += "Overwrite " + (options.overwriteBars == kAllBars ? "All" : std::to_string(options.overwriteBars)) +
                    " Bar" + (options.overwriteBars == 1 ? "" : "s") + "\n";
        if (!text.empty())
            text = "Update Options\n---------------------------\n" + text;
    }
    m_summary->setText(QString::fromStdString(text));
}

void CImportTypePage::GetUpdateOptions(bool& includeUnmarked, long& overwriteBars, bool& keepSettings) const
{
    const CImportSheet::Options& options = ImportSheet()->State();
    includeUnmarked = options.includeUnmarked;
    overwriteBars = options.overwriteBars;
    keepSettings = options.keepSettings;
}

void CImportTypePage::SetUpdateOptions(bool includeUnmarked, long overwriteBars, bool keepSettings)
{
    CImportSheet::Options& options = ImportSheet()->State();
    options.includeUnmarked = includeUnmarked;
    options.overwriteBars = overwriteBars;
    options.keepSettings = keepSettings;
    UpdateOptionsSummary();
}

void CImportTypePage::OnSelectGroup()
{
    if (!SelectTargetGroup())
        return;
    refreshTargetGroup();
    UpdateKindControls();
}

void CImportTypePage::OnUpdateOptions()
{
    CImportUpdateDialog dialog(this);
    dialog.exec();
}

PropertyPage::WizardMove CImportTypePage::OnWizardNext()
{
    CImportPage::OnWizardNext();
    CImportRequest* request = Request();
    CUDBDatabase* database = GetDatabase();
    const int kind = ImportKind();
    if (request && database && kind != CImportSheet::kKindUpdate &&
        (database->GetGroupFlags(request->GetGroupId()) & database::GroupRow::kFlagActiveSolutions) != 0) {
        Dialogs().Ask(this, "Data Cannot Be Imported To Active Solutions",
                      "Data cannot be imported directly into the Active Solutions group.\n\n"
                      "The Active Solutions group is a special group in your portfolio\n"
                      "that contains only the stocks currently being updated by the\n"
                      "Orvanta Solution Service.\n\n"
                      "The target group for this import will be changed to " +
                          database->GetSeriesOrGroupName(0, database::GroupRow::kTopGroupId, false, false) + ".",
                      DialogServices::Icon::Warning, DialogServices::Buttons::Ok);
        request->SetGroupId(database::GroupRow::kTopGroupId);
    }
    if (!ImportSheet()->SetImportType(kind))
        return WizardMove::Stay();
    return WizardMove::Default();
}

// ---- the update options ----

CImportUpdateDialog::CImportUpdateDialog(CImportTypePage* typePage) : QDialog(typePage), m_typePage(typePage)
{
    setWindowTitle("Import Data Update Options");
    auto* layout = new QVBoxLayout(this);
    auto* box = new QGroupBox("Specify any special settings for this update.", this);
    auto* inner = new QVBoxLayout(box);
    m_include = new QCheckBox("Include data that is not marked for updating with this group.", box);
    m_overwrite = new QCheckBox("Re-import and overwrite previous data:", box);
    m_bars = new QComboBox(box);
    m_keep = new QCheckBox("Keep these settings for future updates.", box);
    inner->addWidget(m_include);
    auto* row = new QHBoxLayout;
    row->addWidget(m_overwrite);
    row->addWidget(m_bars);
    inner->addLayout(row);
    inner->addWidget(m_keep);
    layout->addWidget(box);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (const auto& [text, bars] : kOverwriteChoices)
        m_bars->addItem(text, QVariant::fromValue(static_cast<qlonglong>(bars)));

    bool include = false;
    long count = 0;
    bool keep = false;
    m_typePage->GetUpdateOptions(include, count, keep);
    m_include->setChecked(include);
    m_overwrite->setChecked(count != 0);
    m_keep->setChecked(keep);
    if (count == 0) {
        const std::string stored =
            m_typePage->Services().GetSetting(CImportSheet::kOverwriteKey, std::to_string(kDefaultOverwrite));
        long value = 0;
        std::from_chars(stored.data(), stored.data() + stored.size(), value);
        count = value == 0 ? kDefaultOverwrite : value;
    }
    for (int i = 0; i < m_bars->count(); ++i) {
        const long bars = static_cast<long>(m_bars->itemData(i).toLongLong());
        if (bars == kAllBars || (count != kAllBars && bars >= count)) {
            m_bars->setCurrentIndex(i);
            break;
        }
    }
    m_bars->setEnabled(m_overwrite->isChecked());
    connect(m_overwrite, &QCheckBox::toggled, m_bars, &QComboBox::setEnabled);
}

void CImportUpdateDialog::accept()
{
    long count = 0;
    if (m_overwrite->isChecked() && m_bars->currentIndex() >= 0) {
        count = static_cast<long>(m_bars->currentData().toLongLong());
        m_typePage->Services().SetSetting(CImportSheet::kOverwriteKey, std::to_string(count));
    }
    m_typePage->SetUpdateOptions(m_include->isChecked(), count, m_keep->isChecked());
    QDialog::accept();
}

} // namespace dialogs
