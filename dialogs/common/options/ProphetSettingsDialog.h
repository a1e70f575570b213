#pragma once

#include "dialogs/common/options/VendorSettingsDialog.h"

class QCheckBox;
class QLabel;

namespace dialogs {

// "Prophet Settings": the addresses of the service's login, data and streaming servers (profile)
// and its access token (keyring). The stored token is never shown: the dialog says whether one is
// stored, and a token typed here replaces it; "Forget" removes it.
class ProphetSettingsDialog : public VendorSettingsDialog {
public:
    ProphetSettingsDialog(SourceSettingsServices& services, DialogServices& boxes, QWidget* parent = nullptr);

    struct Controls {
        QLineEdit* loginServer = nullptr;
        QLineEdit* dataServer = nullptr;
        QLineEdit* streamingServer = nullptr;
        QLineEdit* token = nullptr; // echo mode: password; empty: keep the stored one
        QLabel* tokenState = nullptr;
        QCheckBox* forgetToken = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    // 32 letters and digits, as the service issues it.
    static bool IsAccessToken(const std::string& text);

protected:
    bool Check() override;
    bool Store() override;

private:
    Controls m_controls;
};

} // namespace dialogs
