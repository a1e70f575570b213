#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"

#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dialogs {

// "Modify Data Source Settings": the user's account at a data source (kept in the keyring only),
// its server name and how streaming bars are formed. When anything changed, the import manager's
// client of that source is dropped so that the next use reads the new settings.
class CSourceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CSourceSettingsDialog(DataDialogHost& host, long sourceId, QWidget* parent = nullptr);
    ~CSourceSettingsDialog() override;

    // Runs the advanced configuration of the source (diagnostic mode); true on OK. Tests script it.
    using ConfigurationRunner = std::function<bool(long sourceId, QWidget* parent)>;
    void SetConfigurationRunner(ConfigurationRunner runner) { m_runConfiguration = std::move(runner); }

    // Reads the account and the row; keepEntries leaves what the user typed in the edits.
    void LoadSettings(bool keepEntries);
    // Stores what changed; false (after telling the user) when the keyring or the database refused.
    bool SaveSettings();
    void OnAdvancedConfig();

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* UserEdit() const { return m_userEdit; }
    QLineEdit* PasswordEdit() const { return m_passwordEdit; }
    QLineEdit* ServerEdit() const { return m_serverEdit; }
    QComboBox* StreamingCombo() const { return m_streamingCombo; }
    QLabel* NoLoginNote() const { return m_noLoginNote; }
    QPushButton* ConfigButton() const { return m_configButton; }

public slots:
    void accept() override;

private:
    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    ConfigurationRunner m_runConfiguration;
    long m_sourceId;
    std::string m_sourceName;
    std::string m_user;
    std::string m_password;
    std::string m_server;
    std::int32_t m_flags = 0;

    QLineEdit* m_nameEdit = nullptr;
    QLabel* m_userLabel = nullptr;
    QLineEdit* m_userEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLabel* m_noLoginNote = nullptr;
    QLabel* m_streamingLabel = nullptr;
    QComboBox* m_streamingCombo = nullptr;
    QLabel* m_serverLabel = nullptr;
    QLineEdit* m_serverEdit = nullptr;
    QPushButton* m_configButton = nullptr;
};

} // namespace dialogs
