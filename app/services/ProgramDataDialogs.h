#pragma once

#include "app/frame/FrameChangeNotices.h"
#include "app/services/AppCommands.h"
#include "app/services/AppDataSources.h"
#include "app/services/AppDialogs.h"
#include "app/services/AppImports.h"
#include "app/services/AppWorkDirectory.h"
#include "app/services/ProgramSettings.h"
#include "dialogs/data/DataDialogHost.h"
#include "foundation/time/DateTime.h"

#include <memory>

namespace app {

class COrvantaApp;

// The program behind the data-series, group, exchange and data-source dialogs: the pool, the
// boxes, help, the browser, programs started without a shell, the keyring's accounts and the
// import manager.
class ProgramDataDialogs : public dialogs::DataDialogHost,
                           public ProgramSettings,
                           public AppDialogs,
                           public AppDataSources,
                           public AppCommands,
                           public FrameChangeNotices,
                           public AppImports,
                           public AppWorkDirectory {
public:
    explicit ProgramDataDialogs(COrvantaApp& app);
    ~ProgramDataDialogs() override;

    CUDBDatabase* AcquirePortfolio(const std::string& tag) override;
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;
    CTDBDatabase* AcquireSymbols(const std::string& tag) override;
    void ReleaseSymbols(const std::string& tag, CTDBDatabase* database) override;
    // The help contents, whatever the topic.
    void ShowHelp(const std::string& topic) override;
    void ShowHelpTopic(long topicId) override;
    bool HasHelp(const std::string& topic) override;
    bool HasHelpTopic(long topicId) override;
    bool OpenWebPage(const std::string& address) override;
    bool CanConfigureSolutionService() const override { return true; }
    void ConfigureSolutionService(QWidget* parent) override;
    bool StartProgram(const std::string& path, const std::string& workingFolder) override;
    bool IsDiagnosticMode() const override;
    bool GetDataSourceAccount(long sourceId, std::string& user, std::string& password) override;
    bool SetDataSourceAccount(long sourceId, const std::string& user, const std::string& password) override;
    void ReleaseDataSource(long sourceId) override;
    bool CanOpenSeriesViews() const override { return true; }
    bool OpenSeriesView(long dataId, long groupId, bool chart) override;
    bool OpenView(long dataId, long viewId, bool chart) override;
    bool RunViewRename(QWidget* parent, long dataId, short source, const std::string& current,
                       std::string& entered) override;
    bool CanOpenFieldSheets() const override;
    long RunNewFieldSheet(QWidget* parent, long dataId, long groupId, int kindPreset, long presetFieldId) override;
    void RunEditFieldSheet(QWidget* parent, long fieldId, long dataId, long groupId, int pageCode) override;
    void RunMultiFieldDialog(QWidget* parent, const std::vector<long>& fieldIds) override;
    bool CanChangeSignalOptions() const override { return true; }
    bool RunSignalOptions(QWidget* parent, long dataId, long groupId) override;

    // Opens "Modify Data Series" (start page 0..5) or "Modify Group" (0..3) modally.
    void RunSeriesDialog(QWidget* parent, long dataId, long groupId, int startPage);
    void RunGroupDialog(QWidget* parent, long groupId, int startPage);
    // "Create Empty Data Series" in the group: the new series' id, 0 when none was created.
    long RunCreateSeriesDialog(QWidget* parent, long groupId);
    // The stock split adjustment wizard of the series, preset to the last date to adjust (zero:
    // the series' last date) and the ratio; false when it was cancelled.
    bool RunSplitAdjustSheet(QWidget* parent, long dataId, foundation::DateTime date, long newShares, long oldShares);

private:
    COrvantaApp& m_app;
};

} // namespace app
