#pragma once

#include "dialogs/common/options/VendorSettingsDialog.h"

namespace dialogs {

// "IQFeed Settings": where the IQFeed client program listens (level-1 and history sockets) and the
// registration key the vendor issued for the product; values of the profile's IQFeed section.
class IQFeedSettingsDialog : public VendorSettingsDialog {
public:
    IQFeedSettingsDialog(SourceSettingsServices& services, DialogServices& boxes, QWidget* parent = nullptr);

    struct Controls {
        QLineEdit* level1Host = nullptr;
        QLineEdit* level1Port = nullptr;
        QLineEdit* historyHost = nullptr;
        QLineEdit* historyPort = nullptr;
        QLineEdit* registrationKey = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    // "0." followed by eight digits, as the vendor issues it; empty: none.
    static bool IsRegistrationKey(const std::string& text);

protected:
    bool Check() override;
    bool Store() override;

private:
    Controls m_controls;
};

} // namespace dialogs
