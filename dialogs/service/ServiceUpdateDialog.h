#pragma once

#include <QDialog>

class CServiceManager;
class QCheckBox;
class QPushButton;

namespace dialogs {

class DialogServices;

// The introduction before an update: "Start Update", "Modify Settings" (the settings dialog),
// "Cancel", the box that hides this dialog from now on, and in the diagnostic mode the button
// that clears the registration.
class CServiceUpdateDialog : public QDialog {
    Q_OBJECT
public:
    CServiceUpdateDialog(CServiceManager& engine, DialogServices& dialogs, bool diagnostic, QWidget* parent = nullptr);

    bool ClearRegistration() const { return m_clearRegistration; }
    void StartUpdate();
    void ModifySettings();
    void ClearRegistrationAndClose();
    QCheckBox* HideBox() const { return m_hide; }

private:
    CServiceManager& m_engine;
    DialogServices& m_dialogs;
    QCheckBox* m_hide = nullptr;
    bool m_clearRegistration = false;
};

} // namespace dialogs
