#include "dialogs/data/exchanges/SourceConfigurationDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/common/DataSourceTypes.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "foundation/Guarded.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <charconv>
#include <limits>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Modify Data Source Advanced Settings";
constexpr const char* kOwnerTag = "SCD";
constexpr int kDelayStep = 15;
constexpr std::size_t kEndOfDayBox = 2;
constexpr std::size_t kDownloaderBox = 7;

constexpr std::array<const char*, 8> kFlagTexts = {
    "Requires Username/Password", "Requires Server Name", "Historical End-of-Day", "Historical Weekly",
    "Historical Monthly",         "Historical Intraday",  "Streaming Intraday",    "Invokes External Downloader"};

// The decimal number at the start of the text (0 without digits), as a 16-bit value.
short LeadingNumber(const std::string& text)
{
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ')
        ++start;
    long long value = 0;
    std::from_chars(text.data() + start, text.data() + text.size(), value);
    value = std::clamp<long long>(value, std::numeric_limits<short>::min(), std::numeric_limits<short>::max());
    return static_cast<short>(value);
}

} // namespace

const std::array<std::int32_t, 8>& CSourceConfigurationDialog::FlagBits()
{
    using Row = database::DataSourceRow;
    static const std::array<std::int32_t, 8> bits = {
        Row::kFlagNeedsLogin, Row::kFlagNeedsServer, Row::kFlagEndOfDay,    Row::kFlagWeekly,
        Row::kFlagMonthly,    Row::kFlagIntraday,    Row::kFlagIntradayAlt, Row::kFlagExternalDownloader};
    return bits;
}

CSourceConfigurationDialog::CSourceConfigurationDialog(DataDialogHost& host, long sourceId, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kOwnerTag), m_sourceId(sourceId)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Configure the information for this data source.", this));
    auto* form = new QGridLayout;
    m_nameEdit = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_nameEdit);
    m_notesEdit = new QPlainTextEdit(this);
    form->addWidget(new QLabel("Name:", this), 0, 0);
    form->addWidget(m_nameEdit, 0, 1);
    form->addWidget(new QLabel("Information:", this), 1, 0);
    form->addWidget(m_notesEdit, 1, 1);
    layout->addLayout(form);
    auto* user = new QGroupBox("User Settings", this);
    auto* userLayout = new QVBoxLayout(user);
    auto* data = new QGroupBox("Data Available", this);
    auto* dataLayout = new QVBoxLayout(data);
    for (std::size_t i = 0; i < m_flagBoxes.size(); ++i) {
        m_flagBoxes[i] = new QCheckBox(kFlagTexts[i], i < 2 ? user : data);
        (i < 2 ? userLayout : dataLayout)->addWidget(m_flagBoxes[i]);
    }
    auto* delayRow = new QHBoxLayout;
    m_delayLabel = new QLabel("Delay after Close:", data);
    m_delayEdit = new QLineEdit(data);
    m_delayUp = new QToolButton(data);
    m_delayUp->setArrowType(Qt::UpArrow);
    m_delayDown = new QToolButton(data);
    m_delayDown->setArrowType(Qt::DownArrow);
    m_minutesLabel = new QLabel("min.", data);
    delayRow->addWidget(m_delayLabel);
    delayRow->addWidget(m_delayEdit);
    delayRow->addWidget(m_delayUp);
    delayRow->addWidget(m_delayDown);
    delayRow->addWidget(m_minutesLabel);
    dataLayout->addLayout(delayRow);
    layout->addWidget(user);
    layout->addWidget(data);
    auto* links = new QGridLayout;
    m_infoEdit = new QLineEdit(this);
    m_infoBrowse = new QPushButton("Browse...", this);
    m_signupEdit = new QLineEdit(this);
    m_signupBrowse = new QPushButton("Browse...", this);
    links->addWidget(new QLabel("Website for additional information:", this), 0, 0, 1, 2);
    links->addWidget(m_infoEdit, 1, 0);
    links->addWidget(m_infoBrowse, 1, 1);
    links->addWidget(new QLabel("Program or website to sign-up/modify account:", this), 2, 0, 1, 2);
    links->addWidget(m_signupEdit, 3, 0);
    links->addWidget(m_signupBrowse, 3, 1);
    layout->addLayout(links);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSourceConfigurationDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    connect(m_flagBoxes[kEndOfDayBox], &QCheckBox::clicked, this, &CSourceConfigurationDialog::UpdateDelayControls);
    connect(m_delayEdit, &QLineEdit::textEdited, this, &CSourceConfigurationDialog::OnDelayChanged);
    connect(m_delayUp, &QToolButton::clicked, this, [this] { OnDelaySpin(1); });
    connect(m_delayDown, &QToolButton::clicked, this, [this] { OnDelaySpin(-1); });
    connect(m_infoBrowse, &QPushButton::clicked, this, &CSourceConfigurationDialog::OnBrowseInfoLink);
    connect(m_signupBrowse, &QPushButton::clicked, this, &CSourceConfigurationDialog::OnBrowseSignupLink);
    LoadSource();
}

CSourceConfigurationDialog::~CSourceConfigurationDialog() = default;

void CSourceConfigurationDialog::LoadSource()
{
    m_name.clear();
    m_infoLink.clear();
    m_signupLink.clear();
    m_notes.clear();
    m_flags = 0;
    m_delay = 0;
    if (CUDBDatabase* database = m_database.get(); database && m_sourceId != 0) {
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadDataSourceRow(m_sourceId)) {
                m_name = row->name;
                m_flags = row->flags;
                m_infoLink = row->linkForInfo;
                m_signupLink = row->linkForSignup;
                m_notes = row->notes;
                m_delay = row->delayForEod;
            }
        });
    }
    m_nameEdit->setText(QString::fromStdString(m_name));
    m_notesEdit->setPlainText(QString::fromStdString(m_notes));
    for (std::size_t i = 0; i < m_flagBoxes.size(); ++i)
        m_flagBoxes[i]->setChecked((m_flags & FlagBits()[i]) != 0);
    m_delayEdit->setText(QString::number(m_delay));
    m_infoEdit->setText(QString::fromStdString(m_infoLink));
    m_signupEdit->setText(QString::fromStdString(m_signupLink));
    if (m_sourceId == kSourceSolutionService)
        for (QWidget* widget : {static_cast<QWidget*>(m_infoEdit), static_cast<QWidget*>(m_infoBrowse),
                                static_cast<QWidget*>(m_signupEdit), static_cast<QWidget*>(m_signupBrowse)})
            widget->setEnabled(false);
    UpdateDelayControls();
}

void CSourceConfigurationDialog::UpdateDelayControls()
{
    const bool endOfDay = m_flagBoxes[kEndOfDayBox]->isChecked();
    for (QWidget* widget : {static_cast<QWidget*>(m_delayLabel), static_cast<QWidget*>(m_delayEdit),
                            static_cast<QWidget*>(m_delayUp), static_cast<QWidget*>(m_delayDown),
                            static_cast<QWidget*>(m_minutesLabel), static_cast<QWidget*>(m_flagBoxes[kDownloaderBox])})
        widget->setEnabled(endOfDay);
}

void CSourceConfigurationDialog::OnDelayChanged()
{
    m_delay = LeadingNumber(m_delayEdit->text().toStdString());
    if (m_delay < 0) {
        m_delay = 0;
        m_delayEdit->setText("0");
    }
}

void CSourceConfigurationDialog::OnDelaySpin(int direction)
{
    const int delay = LeadingNumber(m_delayEdit->text().toStdString()) + (direction > 0 ? kDelayStep : -kDelayStep);
    m_delay = static_cast<short>(std::clamp(delay, 0, static_cast<int>(std::numeric_limits<short>::max())));
    m_delayEdit->setText(QString::number(m_delay));
}

std::string CSourceConfigurationDialog::BrowseProgram()
{
    return m_host.Dialogs().ChooseOpenFile(this, "Select Program File To Use", m_host.GetWorkDirectory(),
                                           "Programs (*)");
}

void CSourceConfigurationDialog::OnBrowseInfoLink()
{
    const std::string path = BrowseProgram();
    if (path.empty())
        return;
    m_infoLink = path;
    m_infoEdit->setText(QString::fromStdString(path));
}

void CSourceConfigurationDialog::OnBrowseSignupLink()
{
    const std::string path = BrowseProgram();
    if (path.empty())
        return;
    m_signupLink = path;
    m_signupEdit->setText(QString::fromStdString(path));
}

bool CSourceConfigurationDialog::SaveSource()
{
    using database::DataSourceStore;
    // Without a portfolio there is nothing to store into; a name is asked for all the same.
    DataSourceStore answer = DataSourceStore::kUnchanged;
    if (m_name.empty())
        answer = DataSourceStore::kNameMissing;
    else if (CUDBDatabase* database = m_database.get())
        answer = database->StoreDataSourceSettings(m_sourceId, {.name = m_name,
                                                                .notes = m_notes,
                                                                .flags = m_flags,
                                                                .linkForInfo = m_infoLink,
                                                                .linkForSignup = m_signupLink,
                                                                .delayForEod = m_delay});
    DialogServices& boxes = m_host.Dialogs();
    switch (answer) {
    case DataSourceStore::kNameMissing:
        boxes.Warn(this, "Name Missing", "Please specify a name for this data source.");
        return false;
    case DataSourceStore::kNameTaken:
        boxes.Warn(this, "Name In Use", "That data source name is already in use. Please select another one.");
        return false;
    case DataSourceStore::kFailed:
        boxes.Warn(this, "Data Source Not Saved",
                   "The data source could not be saved.\n\nPlease check the messages for the reason and try again.");
        return false;
    case DataSourceStore::kStored:
    case DataSourceStore::kUnchanged:
    case DataSourceStore::kSourceMissing: // no row to store into
        break;
    }
    return true;
}

void CSourceConfigurationDialog::accept()
{
    m_name = m_nameEdit->text().toStdString();
    m_notes = m_notesEdit->toPlainText().toStdString();
    m_infoLink = m_infoEdit->text().toStdString();
    m_signupLink = m_signupEdit->text().toStdString();
    for (std::size_t i = 0; i < m_flagBoxes.size(); ++i) {
        if (m_flagBoxes[i]->isChecked())
            m_flags |= FlagBits()[i];
        else
            m_flags &= ~FlagBits()[i];
    }
    if (!SaveSource())
        return;
    QDialog::accept();
}

} // namespace dialogs
