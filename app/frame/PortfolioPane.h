/*
 * Ties the portfolio window to the frame in two halves: an adapter that answers the window's
 * requests through the application object and the main frame, and a pane class that is the
 * portfolio window itself plus the frame's notification and selection interfaces. Requests leave
 * the pane through the adapter. Change notices enter through the CNotificationWindow overrides,
 * possibly on a worker thread, and wait for ApplyPendingUpdates on the main thread. The pane
 * relies on the adapter throughout its life, so the adapter is created first and destroyed last.
 */
#pragma once

#include "app/frame/FrameHelp.h"
#include "app/frame/FrameProgress.h"
#include "app/frame/FrameViews.h"
#include "app/frame/StatusProgress.h"
#include "app/services/AppCommands.h"
#include "app/services/AppDateTexts.h"
#include "app/services/AppDialogs.h"
#include "app/services/AppGroupChooser.h"
#include "app/services/ProgramSettings.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"
#include "views/panes/portfolio/PortfolioWindow.h"

#include <memory>

namespace app {

// Both classes appear here only as references, so forward declarations are enough; code that calls
// into them needs their full headers.
class CMainFrame;
class COrvantaApp;

// The portfolio pane's view of the program: the pool, the frame's status bar, progress and panes,
// the dialogs, the settings and the import wizard.
class PortfolioPaneServices : public views::PortfolioPaneHost,
                              public FrameProgress,
                              public ProgramSettings,
                              public FrameHelp,
                              public AppDialogs,
                              public AppGroupChooser,
                              public AppCommands,
                              public FrameViews,
                              public AppDateTexts {
public:
    PortfolioPaneServices(COrvantaApp& app, CMainFrame& frame);

    CUDBDatabase* AcquirePortfolio(const std::string& tag) override;
    // The program's change notices: the pane's questions end with the series they ask about.
    void AddChangeListener(dialogs::DataChangeListener* listener) override;
    // The listener travels as a plain pointer, so one that was added has to be removed before it
    // is destroyed.
    void RemoveChangeListener(dialogs::DataChangeListener* listener) override;
    CUDBDatabase* AcquireOwnPortfolio(const std::string& tag) override;
    CUDBDatabase* AcquirePortfolioWithoutFailureBox(const std::string& tag) override;
    // Takes the tag as well as the pointer, so a caller has to keep the tag it acquired the
    // database under.
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;
    bool IsUserInputPending() const override;
    void PostLoadingStep() override;
    void PostViewToday() override;
    void SetStatusPaneText(int pane, const std::string& text) override;
    void RestoreStatusBar() override;
    void ShowStatusDate(const foundation::DateTime& date) override;
    void PostInfoUpdate(bool force) override;
    void ShowPane(bool show) override;
    void WidenPane(int width) override;
    void WarnScreenshotChange() override;
    std::string GetDateTimeFormat(bool withTime, unsigned options) override;
    // The pane's notes on its shown values are not posted to the Messages list.
    void AddMessage(int, const std::string&, int, int) override {}
    bool ChooseDisplayDate(QWidget* parent, const foundation::DateTime& current, std::int32_t periodFlags,
                           foundation::DateTime& chosen) override;
    bool AskGroupName(QWidget* parent, const GroupNameRule& rule, std::string& name) override;
    // `first` and `last` are read only; the chosen range comes back through `start` and `end`,
    // which count only when the result is true.
    bool ChooseExportSelection(QWidget* parent, CCheckTreeNode& root, bool fields, const foundation::DateTime& first,
                               const foundation::DateTime& last, std::int32_t periodFlags, foundation::DateTime& start,
                               foundation::DateTime& end) override;
    std::string ChooseExportFile(QWidget* parent, const std::string& folder, const std::string& name) override;
    // Constant true, like CanCreateSeries, CanOpenProperties and CanEditFields below. Each answer
    // stands beside the overrides that do the work, so whoever takes one of those away has to
    // change the answer with it.
    bool CanAdjustForSplit() const override { return true; }
    void AdjustForSplit(QWidget* parent, long dataId) override;
    bool CanCreateSeries() const override { return true; }
    long CreateEmptySeries(QWidget* parent, long groupId) override;
    bool CanOpenProperties() const override { return true; }
    void OpenSeriesProperties(QWidget* parent, long dataId, long groupId, int startPage) override;
    void OpenGroupProperties(QWidget* parent, long groupId, int startPage) override;
    bool CanEditFields() const override { return true; }
    long AddField(QWidget* parent, long dataId, long groupId, int kindPreset) override;
    void ModifyField(QWidget* parent, long fieldId, long dataId, long groupId, int pageCode) override;
    long ChooseField(QWidget* parent, const std::string& title, const std::string& prompt, long dataId, long groupId,
                     unsigned contentFlags) override;

private:
    CUDBDatabase* AcquireFromPool(const std::string& tag, unsigned options);

    // Held as references: neither can be null or replaced later, and both objects must outlive
    // this one.
    COrvantaApp& m_app;
    CMainFrame& m_frame;
};

// The Portfolio View pane of the program: the portfolio window, told of the frame's notices and
// reporting its selection.
class PortfolioPane : public views::CPortfolioWindow, public CNotificationWindow, public SelectionSource {
public:
    // The services are the frame's and outlive the pane.
    PortfolioPane(PortfolioPaneServices& services, QWidget* parent);

    // ---- CNotificationWindow (the notices come on any thread) ----
    void OnSeriesChanged(const foundation::SeriesNotice& notice) override;
    // May run on a worker thread, so it must not touch widgets; the visible work belongs in
    // ApplyPendingUpdates.
    void OnFieldDataChanged(const foundation::FieldNotice& notice) override;
    void ApplyPendingUpdates() override;
    void OnSignalFieldChanged(long dataId, long slot, long value) override;
    void OnProcessingStateChanged(int code) override;
    // Comes on the main thread, unlike the change notices above. The flags combine, so 3 means a
    // trade and a quote in one tick.
    void OnStreamingTick(long dataId, long tickFlags) override;
    // ---- SelectionSource ----
    void GetSelectionInfo(CCurrentSelection& selection) const override;
};

} // namespace app
