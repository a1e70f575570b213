#include "dialogs/data/exchanges/SourceSettingsDialog.h"

#include "dialogs/common/widgets/ThemedButtons.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/widgets/NameLength.h"
#include "dialogs/data/exchanges/SourceConfigurationDialog.h"
#include "foundation/Guarded.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace dialogs {

namespace {

constexpr const char* kCaption = "Modify Data Source Settings";
constexpr const char* kOwnerTag = "SSetD";

std::string Text(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

} // namespace

CSourceSettingsDialog::CSourceSettingsDialog(DataDialogHost& host, long sourceId, QWidget* parent)
    : QDialog(parent), m_host(host), m_database(host, kOwnerTag), m_sourceId(sourceId)
{
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Modify the settings for this data source.", this));
    auto* grid = new QGridLayout;
    m_nameEdit = new QLineEdit(this);
    dialogs::LimitToNameColumn(m_nameEdit);
    m_nameEdit->setReadOnly(true);
    m_userLabel = new QLabel("Username:", this);
    m_userEdit = new QLineEdit(this);
    m_passwordLabel = new QLabel("Password:", this);
    m_passwordEdit = new QLineEdit(this);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_streamingLabel = new QLabel("Streaming Data:", this);
    m_streamingCombo = new QComboBox(this);
    m_streamingCombo->addItem("Build new streaming bars from ticks when entire bar available.");
    m_streamingCombo->addItem("Download streaming bars from historical data when completed.");
    m_serverLabel = new QLabel("Server Name:", this);
    m_serverEdit = new QLineEdit(this);
    grid->addWidget(new QLabel("Data Source:", this), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(m_userLabel, 1, 0);
    grid->addWidget(m_userEdit, 1, 1);
    grid->addWidget(m_passwordLabel, 2, 0);
    grid->addWidget(m_passwordEdit, 2, 1);
    grid->addWidget(m_serverLabel, 3, 0);
    grid->addWidget(m_serverEdit, 3, 1);
    grid->addWidget(m_streamingLabel, 4, 0);
    grid->addWidget(m_streamingCombo, 4, 1);
    layout->addLayout(grid);
    m_noLoginNote = new QLabel("A username and password are not required to be entered into Orvanta in order to "
                               "access the data available from this data source.",
                               this);
    m_noLoginNote->setWordWrap(true);
    layout->addWidget(m_noLoginNote);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    m_configButton = buttons->addButton("BWMode:Config", QDialogButtonBox::ActionRole);
    m_configButton->setVisible(m_host.IsDiagnosticMode());
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSourceSettingsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    OfferHelpContext(buttons->button(QDialogButtonBox::Help), &m_host, kCaption);
    connect(m_configButton, &QPushButton::clicked, this, &CSourceSettingsDialog::OnAdvancedConfig);
    LoadSettings(false);
}

CSourceSettingsDialog::~CSourceSettingsDialog() = default;

void CSourceSettingsDialog::LoadSettings(bool keepEntries)
{
    if (m_sourceId == 0)
        return;
    m_sourceName = "<error>";
    if (!keepEntries) {
        m_user.clear();
        m_password.clear();
        m_server.clear();
    }
    m_flags = 0;
    std::string user;
    std::string password;
    m_host.GetDataSourceAccount(m_sourceId, user, password);
    if (!keepEntries) {
        m_user = user;
        m_password = password;
    }
    if (CUDBDatabase* database = m_database.get()) {
        foundation::GuardedAll([&] {
            if (const auto row = database->ReadDataSourceRow(m_sourceId)) {
                m_sourceName = row->name;
                if (!keepEntries)
                    m_server = row->server;
                m_flags = row->flags;
            }
        });
    }
    m_nameEdit->setText(QString::fromStdString(m_sourceName));
    const bool login = (m_flags & database::DataSourceRow::kFlagNeedsLogin) != 0;
    for (QWidget* widget : {static_cast<QWidget*>(m_userLabel), static_cast<QWidget*>(m_userEdit),
                            static_cast<QWidget*>(m_passwordLabel), static_cast<QWidget*>(m_passwordEdit)})
        widget->setVisible(login);
    m_userLabel->setEnabled(login);
    m_passwordLabel->setEnabled(login);
    m_noLoginNote->setVisible(!login);
    if (login && !keepEntries) {
        m_userEdit->setText(QString::fromStdString(m_user));
        m_passwordEdit->setText(QString::fromStdString(m_password));
    }
    const bool streaming = (m_flags & database::DataSourceRow::kFlagIntradayAlt) != 0;
    m_streamingLabel->setVisible(streaming);
    m_streamingCombo->setVisible(streaming);
    const bool fromHistory = (m_flags & database::DataSourceRow::kFlagStreamingBarsFromHistory) != 0;
    m_streamingCombo->setCurrentIndex(streaming && fromHistory ? 1 : 0);
    const bool server = (m_flags & database::DataSourceRow::kFlagNeedsServer) != 0;
    m_serverLabel->setVisible(server);
    m_serverEdit->setVisible(server);
    if (server && !keepEntries)
        m_serverEdit->setText(QString::fromStdString(m_server));
}

void CSourceSettingsDialog::OnAdvancedConfig()
{
    bool accepted = false;
    if (m_runConfiguration) {
        accepted = m_runConfiguration(m_sourceId, this);
    } else {
        CSourceConfigurationDialog dialog(m_host, m_sourceId, this);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (accepted)
        LoadSettings(true);
}

bool CSourceSettingsDialog::SaveSettings()
{
    if (m_sourceId == 0)
        return true;
    DialogServices& boxes = m_host.Dialogs();
    bool changed = false;
    std::string storedUser;
    std::string storedPassword;
    m_host.GetDataSourceAccount(m_sourceId, storedUser, storedPassword);
    if (m_user != storedUser || m_password != storedPassword) {
        if (!m_host.SetDataSourceAccount(m_sourceId, m_user, m_password)) {
            // Never written anywhere else: the user can retry once the keyring is available.
            boxes.Warn(this, "Account Not Stored",
                       "The account could not be stored in the desktop keyring.\n\n"
                       "Please make sure the keyring is available and unlocked, then try again.");
            return false;
        }
        changed = true;
    }
    bool written = true;
    if (CUDBDatabase* database = m_database.get()) {
        using database::DataSourceStore;
        const DataSourceStore answer = database->StoreDataSourceConnection(m_sourceId, m_server, m_flags);
        written = answer != DataSourceStore::kFailed;
        changed = changed || answer == DataSourceStore::kStored;
    }
    if (changed)
        m_host.ReleaseDataSource(m_sourceId);
    if (!written) {
        boxes.Warn(this, "Settings Not Saved",
                   "The settings of this data source could not be saved.\n\n"
                   "Please check the messages for the reason and try again.");
        return false;
    }
    return true;
}

void CSourceSettingsDialog::accept()
{
    m_user = Text(m_userEdit);
    m_password = Text(m_passwordEdit);
    m_server = Text(m_serverEdit);
    if (m_streamingCombo->currentIndex() == 1)
        m_flags |= database::DataSourceRow::kFlagStreamingBarsFromHistory;
    else
        m_flags &= ~database::DataSourceRow::kFlagStreamingBarsFromHistory;
    if (SaveSettings())
        QDialog::accept();
}

} // namespace dialogs
