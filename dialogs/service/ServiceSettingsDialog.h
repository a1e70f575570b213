#pragma once

#include <QDialog>

class CServiceManager;
struct CServiceAccount;
class QCheckBox;
class QComboBox;
class QLineEdit;

namespace dialogs {

class DialogServices;

// "Modify Solution Service Settings": the account's contact data, sent to the service when they
// changed, and whether price data are updated for series bound to another data source.
class CServiceSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CServiceSettingsDialog(CServiceManager& engine, DialogServices& dialogs, QWidget* parent = nullptr);

    // OK: checks, sends and stores; false (the dialog stays open) when refused or the request failed.
    bool Commit();

    QComboBox* Prefix() const { return m_prefix; }
    QLineEdit* FirstName() const { return m_firstName; }
    QLineEdit* LastName() const { return m_lastName; }
    QLineEdit* Email() const { return m_email; }
    QLineEdit* Phone() const { return m_phone; }
    QCheckBox* SourceBox() const { return m_source; }

private:
    void Show(const CServiceAccount& account);

    CServiceManager& m_engine;
    DialogServices& m_dialogs;
    QComboBox* m_prefix = nullptr;
    QLineEdit* m_firstName = nullptr;
    QLineEdit* m_lastName = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_source = nullptr;
};

} // namespace dialogs
