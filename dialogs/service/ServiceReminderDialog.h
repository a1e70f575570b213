#pragma once

#include <QDialog>

#include <string>

class QCheckBox;

namespace dialogs {

// Reminds the user to register for, or to update, the solution service; "&Yes" runs the update
// command. The check box asks never to be reminded again.
class CServiceReminderDialog : public QDialog {
    Q_OBJECT
public:
    CServiceReminderDialog(const std::string& caption, const std::string& text, QWidget* parent = nullptr);

    bool DoNotShowAgain() const { return m_doNotShowAgain; }
    // Closes as "&Yes" (true) or "&No", storing the check box as the buttons do.
    void Answer(bool yes);
    QCheckBox* CheckBox() const { return m_check; }
    // However the dialog ends (its buttons, Esc, the close box), the check box counts.
    void done(int result) override;

private:
    QCheckBox* m_check = nullptr;
    bool m_doNotShowAgain = false;
};

} // namespace dialogs
