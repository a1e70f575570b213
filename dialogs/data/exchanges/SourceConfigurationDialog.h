#pragma once

#include "database/pool/PortfolioHold.h"
#include "dialogs/data/DataDialogHost.h"

#include <QDialog>

#include <array>
#include <cstdint>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace dialogs {

// "Modify Data Source Advanced Settings" (diagnostic mode): the definition of one row of the
// portfolio's data sources: name, description, capability flags, the end-of-day delay and the
// information and sign-up links. Id 0 creates a new row on OK.
class CSourceConfigurationDialog : public QDialog {
    Q_OBJECT
public:
    CSourceConfigurationDialog(DataDialogHost& host, long sourceId, QWidget* parent = nullptr);
    ~CSourceConfigurationDialog() override;

    long SourceId() const { return m_sourceId; }
    short Delay() const { return m_delay; }

    void OnDelayChanged();
    // Steps the delay by 15 minutes up (positive) or down.
    void OnDelaySpin(int direction);
    void OnBrowseInfoLink();
    void OnBrowseSignupLink();
    void UpdateDelayControls();

    QLineEdit* NameEdit() const { return m_nameEdit; }
    QLineEdit* DelayEdit() const { return m_delayEdit; }
    QLineEdit* InfoLinkEdit() const { return m_infoEdit; }
    QLineEdit* SignupLinkEdit() const { return m_signupEdit; }
    QPushButton* InfoBrowse() const { return m_infoBrowse; }
    // The flag boxes in the order of FlagBits().
    QCheckBox* FlagBox(std::size_t index) const { return m_flagBoxes[index]; }
    static const std::array<std::int32_t, 8>& FlagBits();

public slots:
    void accept() override;

private:
    void LoadSource();
    bool SaveSource();
    std::string BrowseProgram();

    DataDialogHost& m_host;
    database::PortfolioHold m_database;
    long m_sourceId;
    std::string m_name;
    std::int32_t m_flags = 0;
    std::string m_infoLink;
    std::string m_signupLink;
    std::string m_notes;
    short m_delay = 0;

    QLineEdit* m_nameEdit = nullptr;
    QPlainTextEdit* m_notesEdit = nullptr;
    std::array<QCheckBox*, 8> m_flagBoxes{};
    QLabel* m_delayLabel = nullptr;
    QLineEdit* m_delayEdit = nullptr;
    QToolButton* m_delayUp = nullptr;
    QToolButton* m_delayDown = nullptr;
    QLabel* m_minutesLabel = nullptr;
    QLineEdit* m_infoEdit = nullptr;
    QPushButton* m_infoBrowse = nullptr;
    QLineEdit* m_signupEdit = nullptr;
    QPushButton* m_signupBrowse = nullptr;
};

} // namespace dialogs
