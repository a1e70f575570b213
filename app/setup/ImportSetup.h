#pragma once

#include "feeds/source/VendorSettingNames.h"

#include <functional>
#include <memory>
#include <string>

class CImportManager;
class ImportManagerHost;
class CDatabaseManager;
namespace processing {
class MainThreadDispatcher;
}

namespace app {

class COrvantaApp;

// The vendor settings' names of the profile and keyring (see feeds/source/VendorSettingNames.h).
using feeds::kIQFeedHistoryHost;
using feeds::kIQFeedHistoryPort;
using feeds::kIQFeedLevel1Host;
using feeds::kIQFeedLevel1Port;
using feeds::kIQFeedRegistrationKey;
using feeds::kIQFeedSection;
using feeds::kProphetDataServer;
using feeds::kProphetLoginServer;
using feeds::kProphetSection;
using feeds::kProphetStreamingServer;
using feeds::kProphetTokenName;

// Puts the import in place: the symbol database's names and trading settings for imported
// symbols, the sink of the import's automation events, and the one import manager, made on first
// use, whose host is the program (the main frame's import timer, the import wizard, the question
// about files of many tickers). Destroying it stops the manager and takes the services out again.
class ImportSetup {
public:
    ImportSetup(COrvantaApp& app, CDatabaseManager& pool, processing::MainThreadDispatcher& dispatcher);
    ~ImportSetup();
    ImportSetup(const ImportSetup&) = delete;
    ImportSetup& operator=(const ImportSetup&) = delete;

    // The manager, made now when there is none yet (null once shut down).
    CImportManager* Manager();
    // The manager only when it exists (forwarders that only read).
    CImportManager* Existing() { return m_manager.get(); }
    bool RunImportWizard(long groupId);
    // Starts streaming the marked intraday series, or says why it cannot (quiet: no boxes).
    bool StartStreaming(bool quiet);
    bool StopStreaming(bool quiet);
    bool IsStreaming() const;
    // The program as the manager's host.
    ImportManagerHost& Host();
    void OnImportTimer();
    // Stops the manager's work; true when it ended in time. The manager stays and refuses work
    // until the managers start again (ClearShutdown).
    bool Shutdown(bool temporary);
    void ClearShutdown();

    // Where the import's automation events go once an automation server listens; none: nowhere.
    using EventForwarder = std::function<void(int code, long dataId, double date)>;
    void SetEventForwarder(EventForwarder forwarder);

    struct Parts;

private:
    COrvantaApp& m_app;
    CDatabaseManager& m_pool;
    processing::MainThreadDispatcher& m_dispatcher;
    std::unique_ptr<Parts> m_parts;
    std::unique_ptr<CImportManager> m_manager;
    class SeriesListener;
    std::unique_ptr<SeriesListener> m_seriesListener;
};

} // namespace app
