#pragma once

#include "automation/AutoResult.h"
#include "automation/app/AutoEventSink.h"
#include "automation/objects/AutoVQObject.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CUDBDatabase;

namespace automation {

class AutomationHost;
class CAutoVQCommonSignalAnalysisCollection;
class CAutoVQConstants;
class CAutoVQDataSeriesCollection;
class CAutoVQExchange;
class CAutoVQExchangeCollection;
class CAutoVQFunction;
class CAutoVQFunctionCollection;
class CAutoVQGroup;
class CAutoVQGroupCollection;
class CAutoVQTradingStyleCollection;

// The entry point of every automation client: the one application object of the program. It
// reads and changes the work directory, hands out the top-level objects and collections, imports
// function and quantiset files, adds messages, controls processing and raises the events.
//
// Long operations (compacting, repairing, imports, changing the work directory, stopping and
// restarting processing) hold the busy gate: the program dispatches further calls while it waits
// for its managers, and those calls are refused until the operation ends.
class CAutoVQApplication : public CAutoVQObject {
public:
    // The program's version and the revision of its automation interface.
    static constexpr float kVersion = 4.0F;
    static constexpr short kInterfaceRevision = 14;
    static constexpr short kInterfaceVersion = 4;
    // The steps per definition of a function-file import.
    static constexpr int kImportStepsPerDefinition = 2;

    explicit CAutoVQApplication(AutomationHost& host);
    ~CAutoVQApplication() override;

    AutoClassId ClassId() const override { return AutoClassId::kApplication; }
    long BoundId() const override { return 0; }

    AutomationHost& Host() { return m_host; }
    // The receiver of the events (not owned; null: nobody listens). Set on the main thread; once it
    // returns, no other thread uses the sink it replaced.
    void SetEventSink(AutoEventSink* sink);
    // Any thread (the event queue asks it on the workers that raise events).
    bool HasClients() const;
    // A long operation of a client's, or the portfolio held by one of the program's own.
    bool IsBusy() const;

    // ---- properties and methods, in the interface's order ----
    HRESULT get_CompactRecommended(bool& value);
    HRESULT get_Constants(std::shared_ptr<CAutoVQConstants>& constants);
    HRESULT get_DefaultExchange(std::shared_ptr<CAutoVQExchange>& exchange);
    // The argument must be an exchange object bound to an exchange.
    HRESULT put_DefaultExchange(const CAutoVQObject* exchange);
    HRESULT get_RootGroup(std::shared_ptr<CAutoVQGroup>& group);
    HRESULT get_ProcessingStopped(bool& value);
    HRESULT get_CanClosePortfolio(bool& value);
    HRESULT get_Streaming(bool& value);
    HRESULT get_TaskTableCount(long& value);
    HRESULT get_Version(float& value) const;
    HRESULT get_WorkDirectory(std::string& value) const;
    HRESULT get_BuildText(std::string& value) const;
    HRESULT get_TaskCount(long& value);
    HRESULT get_WorkDirectoryOpen(bool& value);
    HRESULT get_Alerts(std::shared_ptr<CAutoVQFunctionCollection>& collection);
    HRESULT get_CommonSignalAnalyses(std::shared_ptr<CAutoVQCommonSignalAnalysisCollection>& collection);
    HRESULT get_DataSeries(std::shared_ptr<CAutoVQDataSeriesCollection>& collection);
    HRESULT get_EntryExitSystems(std::shared_ptr<CAutoVQFunctionCollection>& collection);
    HRESULT get_Exchanges(std::shared_ptr<CAutoVQExchangeCollection>& collection);
    HRESULT get_Functions(std::shared_ptr<CAutoVQFunctionCollection>& collection);
    HRESULT get_Groups(std::shared_ptr<CAutoVQGroupCollection>& collection);
    HRESULT get_Quantisets(std::shared_ptr<CAutoVQFunctionCollection>& collection);
    HRESULT get_TradingStyles(std::shared_ptr<CAutoVQTradingStyleCollection>& collection);
    // path: an absolute folder; mode 0 to 3 (what to do with a portfolio of an earlier version).
    HRESULT OpenWorkDirectory(const std::string& path, long mode);
    HRESULT CompactPortfolio();
    // type: 0 error, 1 warning, 2 information, 3 alert, 4 older alert.
    HRESULT AddMessage(const std::string& text, long type);
    HRESULT RestartProcessing();
    HRESULT StartStreaming();
    HRESULT StopProcessing();
    HRESULT StopStreaming();
    HRESULT UpdateSolutionService();
    // fileName: a bare name in the client-file folder.
    HRESULT ImportQuantisetFile(const std::string& fileName, bool rename, std::shared_ptr<CAutoVQFunction>& quantiset);
    HRESULT ImportFunctionFile(const std::string& fileName, bool includeMarked);
    HRESULT ReopenWorkDirectory(long mode);
    HRESULT RaiseAlertEvent(long fieldId, double date, const std::string& text, short latest);
    HRESULT RaiseDataChangedEvent(long seriesId, long groupId, long flags, double first, double last);
    HRESULT RaiseFieldChangedEvent(long fieldId, long flags);
    HRESULT RaiseImportEvent(long code, long seriesId, double date);
    HRESULT RaiseMessageEvent(const std::string& text, double date, long seriesId, long groupId);
    HRESULT RaiseProcessingStateEvent(long state);
    HRESULT RaiseMessageEvent2(const std::string& text, short type, double date, long seriesId, long groupId);
    HRESULT get_DiagnosticBuild(bool& value) const;
    HRESULT RepairPortfolio();
    HRESULT get_InterfaceRevision(short& value) const;
    HRESULT get_InterfaceVersion(short& value) const;

    // The application's open mode for a client's mode; -1 for a mode outside 0 to 3.
    static int TranslateOpenMode(long clientMode);

private:
    class BusyHold;
    // EnsureWorkDirectoryOpen: S_OK or E_HANDLE.
    HRESULT Guard();
    HRESULT FunctionCollection(short storedType, std::shared_ptr<CAutoVQFunctionCollection>& collection);
    // A collection of the portfolio rows that the portfolio's listing names, in its order.
    template <typename Collection, typename Item>
    HRESULT PortfolioRows(const char* tag, std::vector<long> (CUDBDatabase::*list)(), HRESULT (Item::*bind)(long),
                          std::shared_ptr<Collection>& collection);
    // A control method: guard, the busy gate, then the operation.
    template <typename Operation> HRESULT Control(bool longOperation, Operation&& operation);
    // Common first steps of the event raisers: false when the event is dropped.
    bool MayRaise() const;

    AutomationHost& m_host;
    AutoEventSink* m_sink = nullptr;
    mutable std::mutex m_sinkMutex; // guards m_sink against the workers' HasClients
    bool m_busy = false;
};

} // namespace automation
