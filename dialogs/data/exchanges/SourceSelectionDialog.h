#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"

#include <QDialog>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace dialogs {

// "Configure Data Sources": the portfolio's data sources with their state ("Not Installed",
// "Configured", "No Account"), the description of the selected one, its account settings and the
// vendor's pages. Always ends as if "Done" was pressed.
class CSourceSelectionDialog : public QDialog {
    Q_OBJECT
public:
    // Runs the settings dialog of a source; tests script it. By default the program's own runs.
    using SettingsRunner = std::function<void(long sourceId, QWidget* parent)>;

    CSourceSelectionDialog(DataDialogHost& host, QWidget* parent = nullptr);
    ~CSourceSelectionDialog() override;

    void SetSettingsRunner(SettingsRunner runner) { m_runSettings = std::move(runner); }

    void RefreshList();
    void UpdateControls();
    void OnModifySettings();
    void OnSignUp();
    void OnViewWebsite();
    // Opens a link of a source: http/https addresses in the browser; an existing executable file
    // only after the user confirmed its full path, without a shell or arguments.
    void OpenLink(const std::string& link);

    long SelectedId() const { return m_selectedId; }
    QTreeWidget* List() const { return m_list; }
    QPlainTextEdit* Notes() const { return m_notes; }
    QPushButton* ModifyButton() const { return m_modify; }
    QPushButton* SignUpButton() const { return m_signUp; }
    QPushButton* WebsiteButton() const { return m_website; }

public slots:
    void reject() override { accept(); }

private:
    void ReadSelection();

    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    SettingsRunner m_runSettings;
    long m_selectedId = 0;
    std::string m_infoLink;
    std::string m_signupLink;
    std::string m_notesText;
    bool m_configured = false;
    bool m_needsLogin = false;

    QTreeWidget* m_list = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QPushButton* m_modify = nullptr;
    QPushButton* m_signUp = nullptr;
    QPushButton* m_website = nullptr;
};

} // namespace dialogs
