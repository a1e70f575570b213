#pragma once

#include "dialogs/data/DataDialogHost.h"

namespace app {

class COrvantaApp;

// The program behind the data-series, group, exchange and data-source dialogs: the pool, the
// boxes, help, the browser, programs started without a shell, the keyring's accounts and the
// import manager.
class ProgramDataDialogs : public dialogs::DataDialogHost {
public:
    explicit ProgramDataDialogs(COrvantaApp& app) : m_app(app) {}

    CUDBDatabase* AcquirePortfolio(const std::string& tag) override;
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;
    CTDBDatabase* AcquireSymbols(const std::string& tag) override;
    void ReleaseSymbols(const std::string& tag, CTDBDatabase* database) override;
    dialogs::DialogServices& Dialogs() override;
    void ShowHelp(const std::string& topic) override;
    bool OpenWebPage(const std::string& address) override;
    bool StartProgram(const std::string& path, const std::string& workingFolder) override;
    std::string GetInstallDirectory() const override;
    std::string GetWorkDirectory() const override;
    bool IsDiagnosticMode() const override;
    bool GetDataSourceAccount(long sourceId, std::string& user, std::string& password) override;
    bool SetDataSourceAccount(long sourceId, const std::string& user, const std::string& password) override;
    bool IsDataSourceInstalled(long sourceId) override;
    void ReleaseDataSource(long sourceId) override;
    void NotifySeriesChanged(long dataId, long groupId, unsigned flags) override;
    bool RunImportWizard(long groupId) override;

private:
    COrvantaApp& m_app;
};

} // namespace app
