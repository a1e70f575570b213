#pragma once

#include <functional>
#include <string>
#include <vector>

class CUDBDatabase;
class QWidget;
class WorkspaceHost;

namespace workspace {

// One saved view to reopen.
struct SavedView {
    long viewId = 0;      // [Data View ID]
    long dataId = 0;      // [Data ID]
    bool chart = false;   // [Source] 1; a spreadsheet otherwise
    int restoreOrder = 0; // 1 the window that was active; 0 not to be reopened
};

// The saved views of the portfolio, highest restore order first, up to the first one not to
// be reopened.
std::vector<SavedView> ReadViewsToRestore(CUDBDatabase& database);

// The main frame's workspace and its open views: loads and saves the workspace file with its
// fallbacks, reopens the views of the last run and records them at closing.
class WorkspaceController {
public:
    static constexpr const char* kRestoreNever = "Never";
    static constexpr const char* kRestoreSometimes = "Sometimes";
    static constexpr const char* kRestoreViewsTag = "MF:RCV";
    static constexpr const char* kCloseViewsTag = "MF:CACW";
    // The frame's size in video mode.
    static constexpr int kVideoWidth = 768;
    static constexpr int kVideoHeight = 576;

    explicit WorkspaceController(WorkspaceHost& host);

    // Loads the workspace file (or, asked for or as a fallback, the seed) into the frame. An
    // oversized or unreadable file, or one whose restore the last start did not get through, is
    // reported and the defaults are saved over it at once.
    void LoadWorkspace(bool useDefaults);
    // Saves the frame's workspace; a failure is reported and keeps the old file.
    void SaveWorkspace();
    // Reopens the views recorded at the last close; force ignores "Never".
    void RestoreViews(bool force);
    // Closes every chart and spreadsheet, recording them for the next restore when asked.
    void CloseAllViews(bool record, bool forWorkDirectory, bool quiet);
    // False when the portfolio may not be closed now (reason says why); nothing is closed then.
    bool ClosePortfolioViews(bool saveWorkspace, bool forWorkDirectory, bool quiet, std::string& reason);
    // The last chart or spreadsheet met from the active child on, or null.
    QWidget* FindOpenView();
    // After an upgrade that brought new toolbar buttons: offers the default toolbars.
    void OfferNewToolbarButtons(bool newButtons);

    // Whether the last load fell back to the defaults.
    bool DefaultsUsed() const { return m_defaultsUsed; }
    std::string WorkspacePath() const;
    std::string SeedPath() const;
    // The file that marks a start in the middle of putting a workspace into the frame.
    std::string StartMarkerPath() const;
    // The reader of the saved views (tests give their own rows).
    void SetViewReader(std::function<std::vector<SavedView>(CUDBDatabase&)> reader) { m_readViews = std::move(reader); }

private:
    bool TryOpen(const std::string& path);

    WorkspaceHost& m_host;
    bool m_defaultsUsed = false;
    std::function<std::vector<SavedView>(CUDBDatabase&)> m_readViews;
};

} // namespace workspace
