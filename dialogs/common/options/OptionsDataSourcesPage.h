#pragma once

#include "dialogs/common/options/OptionsSheet.h"

#include <string>

class QLineEdit;
class QPushButton;

namespace dialogs {

// "Data Sources": where the program downloads from (the history server's address) and where it
// reaches Trader Workstation (host, port, client id, installation folder). Values are checked
// when the page is left and stored on OK. Buttons open the IQFeed and Prophet settings dialogs.
class COptionsDataSourcesPage : public COptionsPage {
public:
    explicit COptionsDataSourcesPage(COptionsSheet& sheet);
    bool OnSetActive() override;
    bool OnKillActive() override;
    bool OnApply() override;

    // The address as stored ("/" added at the end), or empty when the text is no usable address:
    // https, or http to this machine only. An empty text stays empty (no server).
    static bool NormaliseServer(const std::string& text, std::string& address);

    struct Controls {
        QLineEdit* historyServer = nullptr;
        QLineEdit* twsHost = nullptr;
        QLineEdit* twsPort = nullptr;
        QLineEdit* twsClientId = nullptr;
        QLineEdit* twsFolder = nullptr;
        QPushButton* iqFeedSettings = nullptr;
        QPushButton* prophetSettings = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

private:
    bool Check();

    Controls m_controls;
    bool m_loaded = false;
};

} // namespace dialogs
