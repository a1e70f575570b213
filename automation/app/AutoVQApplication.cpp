/*
 * Answers automation clients on behalf of the AutomationHost: a call is checked here, passed to
 * the host or to a database borrowed for its duration, and answered with an HRESULT. Calls that
 * need an open work directory go through Guard; operations that must not overlap test IsBusy
 * first, and the long ones then hold m_busy through BusyHold. Collection getters read their rows
 * while the database is borrowed and build the client's objects from them. Events run the other
 * way, from the program through MayRaise to m_sink, and are dropped when MayRaise says no.
 */
#include "automation/app/AutoVQApplication.h"

#include "automation/AutomationHost.h"
#include "automation/ClientFiles.h"
#include "automation/FunctionLease.h"
#include "automation/objects/AutoVQConstants.h"
#include "automation/objects/RowCollection.h"
#include "automation/objects/RowExists.h"
#include "automation/objects/fields/AutoVQCommonSignalAnalysis.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQExchange.h"
#include "automation/objects/portfolio/AutoVQFunction.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "automation/objects/portfolio/AutoVQTradingStyle.h"
#include "database/common/ChangeFlags.h"
#include "database/common/FieldAutomationClass.h"
#include "database/common/IDList.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "files/common/FunctionTree.h"
#include "files/function/FunctionFileSelection.h"
#include "files/quantiset/SolutionFileImport.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLockState.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "processing/tasks/Task.h"

#include <filesystem>

namespace automation {

namespace {

// Message type 5 (diagnostic) reaches clients as an error.
constexpr long kDiagnosticMessageType = 5;

// Maps a message type to the one clients are sent: 5 becomes 0, while 3 stays 3.
// RaiseMessageEvent2 uses it on the way out; AddMessage, which brings messages in, does not.
long ClientMessageType(long type)
{
    return type == kDiagnosticMessageType ? 0 : type;
}

// Names an object to a client by class and id without creating it. Ids below zero become 0, so an
// event without a series still carries a reference of the right class: seriesId -1 gives
// {kDataSeries, 0}.
AutoObjectRef Ref(AutoClassId classId, long id)
{
    return {classId, id > 0 ? id : 0};
}

// An absolute folder path without "." or ".." parts or control characters.
// Why a client's open mode is refused.
std::string OpenModeRefusal(long mode)
{
    return std::to_string(mode) + " is no open mode (0 to 3)";
}

// Judges a folder by its spelling and leaves the disk alone, so a path that passes may still not
// exist. "/data/vq" passes; "data/vq", "/data/../vq" and an empty path do not.
bool IsPlainAbsoluteFolder(const std::string& path)
{
    if (path.empty() || path.front() != '/')
        return false;
    // The cast matters where char is signed: a UTF-8 byte such as 0xC3 would read as -61, fall
    // below 0x20 and refuse a folder name with accented letters.
    for (const char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // Compares whole path parts, so a folder named "a..b" passes while a part that is exactly ".."
    // does not.
    for (const auto& part : std::filesystem::path(path))
        if (part == "." || part == "..")
            return false;
    return true;
}

} // namespace

// Holds the busy gate for one long operation.
class CAutoVQApplication::BusyHold {
public:
    // Ties the gate to the object's lifetime, so an early return or an exception opens it again.
    // It is a flag and not a count: a second hold inside the first would open the gate too soon,
    // which is why the code that creates one tests IsBusy beforehand.
    explicit BusyHold(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyHold() { m_busy = false; }
    // A copy would clear the flag when it died, while the first hold was still running.
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

private:
    bool& m_busy;
};

CAutoVQApplication::CAutoVQApplication(AutomationHost& host) : m_host(host) {}

bool CAutoVQApplication::IsBusy() const
{
    return m_busy || m_host.IsPortfolioHeldForOperation();
}

CAutoVQApplication::~CAutoVQApplication() = default;

void CAutoVQApplication::SetEventSink(AutoEventSink* sink)
{
    std::lock_guard lock(m_sinkMutex);
    m_sink = sink;
}

bool CAutoVQApplication::HasClients() const
{
    // The lock covers the call into the sink, not just the read of the pointer, so SetEventSink
    // waits for a query in progress. std::mutex is not recursive: a sink's HasClients must not
    // call back into either method.
    std::lock_guard lock(m_sinkMutex);
    return m_sink && m_sink->HasClients();
}

HRESULT CAutoVQApplication::Guard()
{
    return m_host.EnsureWorkDirectoryOpen() ? S_OK : E_HANDLE;
}

// Shared body of the control methods; the operation returns bool, and false becomes E_FAIL. The
// gate is tested before Guard, so a busy program answers RPC_E_CALL_REJECTED even if no work
// directory is open. Short operations are refused at a closed gate but do not close it themselves.
template <typename Operation> HRESULT CAutoVQApplication::Control(bool longOperation, Operation&& operation)
{
    if (IsBusy())
        return RPC_E_CALL_REJECTED;
    if (Guard() != S_OK)
        return E_HANDLE;
    if (!longOperation)
        return operation() ? S_OK : E_FAIL;
    BusyHold hold(m_busy);
    return operation() ? S_OK : E_FAIL;
}

HRESULT CAutoVQApplication::get_CompactRecommended(bool& value)
{
    // Set before the guard can fail, so a caller that ignores the result reads false and not an
    // uninitialised variable. The other guarded getters set or reset their output first too.
    value = false;
    if (Guard() != S_OK)
        return E_HANDLE;
    value = m_host.IsCompactRecommended();
    return S_OK;
}

// Needs no Guard, so a client can have the constants before a work directory is open.
HRESULT CAutoVQApplication::get_Constants(std::shared_ptr<CAutoVQConstants>& constants)
{
    constants = std::make_shared<CAutoVQConstants>();
    if (constants->Reserved() != S_OK) {
        constants.reset();
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CAutoVQApplication::get_DefaultExchange(std::shared_ptr<CAutoVQExchange>& exchange)
{
    exchange.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    // The import manager's default, which put_DefaultExchange sets.
    const long id = m_host.GetDefaultExchange();
    return MakeBoundRow(m_host, id, &CAutoVQExchange::SetID, exchange);
}

HRESULT CAutoVQApplication::put_DefaultExchange(const CAutoVQObject* exchange)
{
    if (Guard() != S_OK)
        return E_HANDLE;
    // Null is tested first because ClassId is called through the pointer; the class test then
    // turns away other automation objects, which the parameter type lets through.
    if (!exchange || exchange->ClassId() != AutoClassId::kExchange)
        return RefuseArgument("exchange", "is no exchange object");
    // The object may still carry an id whose row is gone, so the row is looked up again. Id 0 is
    // refused without a lookup.
    if (exchange->BoundId() == 0 || !RowExists(m_host, RowKind::kExchange, exchange->BoundId()))
        return RefuseArgument("exchange", "the exchange is not in the portfolio (deleted, or never stored)");
    return m_host.SetDefaultExchange(exchange->BoundId()) ? S_OK : E_FAIL;
}

HRESULT CAutoVQApplication::get_RootGroup(std::shared_ptr<CAutoVQGroup>& group)
{
    group.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    return MakeBoundRow(m_host, CUDBGroupsSet::kTopGroupId, &CAutoVQGroup::SetID, group);
}

HRESULT CAutoVQApplication::get_ProcessingStopped(bool& value)
{
    // Starts from true, unlike get_Streaming: without an open work directory the caller gets
    // E_HANDLE together with "stopped".
    value = true;
    if (Guard() != S_OK)
        return E_HANDLE;
    value = m_host.IsProcessingStopped();
    return S_OK;
}

HRESULT CAutoVQApplication::get_CanClosePortfolio(bool& value)
{
    value = m_host.CanClosePortfolio();
    return S_OK;
}

HRESULT CAutoVQApplication::get_Streaming(bool& value)
{
    value = false;
    if (Guard() != S_OK)
        return E_HANDLE;
    value = m_host.IsStreaming();
    return S_OK;
}

// Reports the host's high-water figure for the task table, which is a different question from
// get_TaskCount; the two are not interchangeable.
HRESULT CAutoVQApplication::get_TaskTableCount(long& value)
{
    value = 0;
    if (Guard() != S_OK)
        return E_HANDLE;
    value = m_host.GetTaskTableHighWater();
    return S_OK;
}

HRESULT CAutoVQApplication::get_Version(float& value) const
{
    value = kVersion;
    return S_OK;
}

HRESULT CAutoVQApplication::get_WorkDirectory(std::string& value) const
{
    value = m_host.GetWorkDirectory();
    return S_OK;
}

HRESULT CAutoVQApplication::get_BuildText(std::string& value) const
{
    value = m_host.GetBuildText();
    return S_OK;
}

HRESULT CAutoVQApplication::get_TaskCount(long& value)
{
    value = 0;
    if (Guard() != S_OK)
        return E_HANDLE;
    value = m_host.GetTaskCount();
    return S_OK;
}

// The host's answer is the value here and not a condition, so a work directory that is not open
// gives false with S_OK, where Guard would give E_HANDLE.
HRESULT CAutoVQApplication::get_WorkDirectoryOpen(bool& value)
{
    value = m_host.EnsureWorkDirectoryOpen();
    return S_OK;
}

// Serves the four getters below, which differ in the stored type alone. The lease is a local and
// lasts until the return, so the function database stays borrowed while the collection is built.
HRESULT CAutoVQApplication::FunctionCollection(short storedType, std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    collection.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    FunctionLease db(m_host, "VQAPP:GFTC");
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL, [&] {
        return BuildRowCollection(m_host, db->ListFunctionDefIdsOfType(storedType), &CAutoVQFunction::put_ID,
                                  collection);
    });
}

HRESULT CAutoVQApplication::get_Alerts(std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    return FunctionCollection(CAutoVQFunction::kStoredAlert, collection);
}

HRESULT CAutoVQApplication::get_EntryExitSystems(std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    return FunctionCollection(CAutoVQFunction::kStoredEntryExit, collection);
}

HRESULT CAutoVQApplication::get_Functions(std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    return FunctionCollection(CAutoVQFunction::kStoredFunction, collection);
}

HRESULT CAutoVQApplication::get_Quantisets(std::shared_ptr<CAutoVQFunctionCollection>& collection)
{
    return FunctionCollection(CAutoVQFunction::kStoredQuantiset, collection);
}

// Calls a listing of the portfolio database through a member pointer and passes its ids on with
// the method that binds an item. It fits listings that take no arguments and return a vector of
// ids; get_Groups and get_CommonSignalAnalyses need other calls and so have bodies of their own.
template <typename Collection, typename Item>
HRESULT CAutoVQApplication::PortfolioRows(const char* tag, std::vector<long> (CUDBDatabase::*list)(),
                                          HRESULT (Item::*bind)(long), std::shared_ptr<Collection>& collection)
{
    collection.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    database::PortfolioHold db(m_host.Databases(), tag);
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL,
                                 [&] { return BuildRowCollection(m_host, (db.get()->*list)(), bind, collection); });
}

HRESULT CAutoVQApplication::get_CommonSignalAnalyses(std::shared_ptr<CAutoVQCommonSignalAnalysisCollection>& collection)
{
    collection.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    database::PortfolioHold db(m_host.Databases(), "VQA:GCSA");
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL, [&] {
        const std::vector<database::SignalAnalysisSetting> rows = db->ListCommonSignalAnalyses();
        // Filled aside and moved to the output at the end: a failure at the third of five rows
        // leaves the caller with null, not with a partial collection.
        auto made = std::make_shared<CAutoVQCommonSignalAnalysisCollection>();
        if (made->Initialize(static_cast<long>(rows.size())) != S_OK)
            return E_FAIL;
        for (const database::SignalAnalysisSetting& row : rows) {
            auto item = std::make_shared<CAutoVQCommonSignalAnalysis>();
            if (Failed(item->Initialize(row.name, row.flags)) || Failed(made->Append(item)))
                return E_FAIL;
        }
        collection = std::move(made);
        return S_OK;
    });
}

HRESULT CAutoVQApplication::get_DataSeries(std::shared_ptr<CAutoVQDataSeriesCollection>& collection)
{
    return PortfolioRows("VQA:GDS", &CUDBDatabase::ListSeriesIdsByName, &CAutoVQDataSeries::SetID, collection);
}

HRESULT CAutoVQApplication::get_Exchanges(std::shared_ptr<CAutoVQExchangeCollection>& collection)
{
    return PortfolioRows("VQA:GX", &CUDBDatabase::ListExchangeIdsByName, &CAutoVQExchange::SetID, collection);
}

HRESULT CAutoVQApplication::get_Groups(std::shared_ptr<CAutoVQGroupCollection>& collection)
{
    collection.reset();
    if (Guard() != S_OK)
        return E_HANDLE;
    database::PortfolioHold db(m_host.Databases(), "VQA:GG");
    if (!db)
        return E_HANDLE;
    return foundation::GuardedOr(E_FAIL, [&] {
        const long rows = db->CountGroups();
        // The top group comes first, followed by the ids that GetChildGroupIds reports for it. The
        // row count is taken separately from CountGroups and is not the length of this list.
        CIDList ids{CUDBGroupsSet::kTopGroupId};
        CIDList below;
        db->GetChildGroupIds(CUDBGroupsSet::kTopGroupId, below, true);
        ids.insert(ids.end(), below.begin(), below.end());
        return BuildRowCollection(m_host, rows, ids, &CAutoVQGroup::SetID, collection);
    });
}

HRESULT CAutoVQApplication::get_TradingStyles(std::shared_ptr<CAutoVQTradingStyleCollection>& collection)
{
    return PortfolioRows("VQA:GTS", &CUDBDatabase::ListTradingStyleIdsByName, &CAutoVQTradingStyle::put_ID, collection);
}

// The two numberings share no order: 0, 1, 2, 3 become 4, 2, 0, 1. Because 0 is a valid result,
// for client mode 2, callers test for a value below zero.
int CAutoVQApplication::TranslateOpenMode(long clientMode)
{
    switch (clientMode) {
    case 0:
        return 4;
    case 1:
        return 2;
    case 2:
        return 0;
    case 3:
        return 1;
    default:
        return -1;
    }
}

HRESULT CAutoVQApplication::OpenWorkDirectory(const std::string& path, long mode)
{
    if (IsBusy())
        return RPC_E_CALL_REJECTED;
    // Mode and folder are checked before the gate closes and the host is called, so a refused
    // argument changes nothing. There is no Guard, as this call must also work when no directory
    // is open.
    const int appMode = TranslateOpenMode(mode);
    if (appMode < 0)
        return RefuseArgument("mode", OpenModeRefusal(mode));
    if (!IsPlainAbsoluteFolder(path))
        return RefuseArgument("folder", path.empty() ? std::string("no folder is given")
                                                     : "is no plain full path (from /, without . or .. or control "
                                                       "characters)");
    BusyHold hold(m_busy);
    return m_host.ChangeWorkDirectory(path, appMode) ? S_OK : E_FAIL;
}

HRESULT CAutoVQApplication::ReopenWorkDirectory(long mode)
{
    if (IsBusy())
        return RPC_E_CALL_REJECTED;
    // An open directory ends the call with success before the mode is looked at: mode 9 gives S_OK
    // here, but is refused once the directory is not open.
    if (m_host.EnsureWorkDirectoryOpen())
        return S_OK;
    const int appMode = TranslateOpenMode(mode);
    if (appMode < 0)
        return RefuseArgument("mode", OpenModeRefusal(mode));
    BusyHold hold(m_busy);
    return m_host.ChangeWorkDirectory(m_host.GetWorkDirectory(), appMode) ? S_OK : E_FAIL;
}

HRESULT CAutoVQApplication::CompactPortfolio()
{
    // The true marks a long operation. While it runs, calls that test the gate are refused,
    // whereas a getter such as get_TaskCount does not test it.
    return Control(true, [&] { return m_host.CompactPortfolio(); });
}

HRESULT CAutoVQApplication::RepairPortfolio()
{
    return Control(true, [&] { return m_host.RepairPortfolio(); });
}

HRESULT CAutoVQApplication::RestartProcessing()
{
    return Control(true, [&] { return m_host.RestartProcessing(); });
}

HRESULT CAutoVQApplication::StopProcessing()
{
    return Control(true, [&] { return m_host.StopProcessing(); });
}

HRESULT CAutoVQApplication::StartStreaming()
{
    return Control(false, [&] { return m_host.StartStreaming(); });
}

HRESULT CAutoVQApplication::StopStreaming()
{
    return Control(false, [&] { return m_host.StopStreaming(); });
}

HRESULT CAutoVQApplication::UpdateSolutionService()
{
    return Control(false, [&] { return m_host.UpdateSolutionServiceQuietly(); });
}

HRESULT CAutoVQApplication::AddMessage(const std::string& text, long type)
{
    if (Guard() != S_OK)
        return E_HANDLE;
    // The message is stored and sent to every client: it must fit the message column.
    if (text.empty())
        return RefuseArgument("text", "is empty");
    if (!FitsColumn(text, kMaxMessageLength))
        return RefuseArgument("text", "is longer than " + std::to_string(kMaxMessageLength) + " characters");
    // A client's message comes from the source "External", stamped with the current time.
    m_host.AddMessage(foundation::kSourceExternal, text, static_cast<int>(type));
    return S_OK;
}

HRESULT CAutoVQApplication::ImportFunctionFile(const std::string& fileName, bool includeMarked)
{
    if (IsBusy())
        return RPC_E_CALL_REJECTED;
    if (Guard() != S_OK)
        return E_HANDLE;
    if (fileName.empty())
        return RefuseArgument("fileName", "no file name is given");
    std::string path;
    if (const HRESULT checked = ResolveClientFile(m_host, fileName, false, path); checked != S_OK)
        return checked;
    // Declared before the lease and so destroyed after it: the gate opens once the function
    // database has been given back.
    BusyHold hold(m_busy);
    FunctionLease db(m_host, "VQAPP:IFF");
    if (!db)
        return E_HANDLE;
    files::FunctionTreeNode root(files::kTreeRoot, "Root");
    // The node is handed over to the tree, and file is a plain pointer into it, so root has to
    // stay until the import is done.
    files::FunctionTreeNode* file = root.AddChild(std::make_unique<files::FunctionTreeNode>(files::kTreeFile, path));
    if (!foundation::GuardedOr(false, [&] { return files::LoadFunctionFileTree(*db.get(), *file); }))
        return E_FAIL;
    if (includeMarked)
        file->CheckFlaggedNodes();
    const int count = file->CountCheckedDefinitions();
    // Nothing checked in the file counts as success, and no task is created for it.
    if (count == 0)
        return S_OK;
    auto& app = foundation::App();
    const foundation::UpdateScope update("HIF");
    // The task's size is two steps per definition: 12 checked definitions make 24.
    foundation::TaskScope task(app.AddTask(0, processing::kKindImporting,
                                           file->IsSeedFile() ? "System Functions" : "Selected Functions",
                                           kImportStepsPerDefinition * count));
    app.DisableTaskCancel(task);
    std::string errorText;
    const bool imported = foundation::GuardedOr(false, [&] {
        return files::ImportFunctionFiles(*db.get(), m_host.Pool(), *file, task, errorText, false, nullptr);
    });
    // False covers both an import that reports failure and one that ends in GuardedOr's fallback;
    // the task is marked as failed in either case.
    if (!imported)
        task.Fail();
    return imported ? S_OK : E_FAIL;
}

HRESULT CAutoVQApplication::ImportQuantisetFile(const std::string& fileName, bool rename,
                                                std::shared_ptr<CAutoVQFunction>& quantiset)
{
    quantiset.reset();
    if (IsBusy())
        return RPC_E_CALL_REJECTED;
    if (Guard() != S_OK)
        return E_HANDLE;
    if (fileName.empty())
        return RefuseArgument("fileName", "no file name is given");
    std::string path;
    if (const HRESULT checked = ResolveClientFile(m_host, fileName, false, path); checked != S_OK)
        return checked;
    BusyHold hold(m_busy);
    FunctionLease db(m_host, "VQAPP:ISF");
    if (!db)
        return E_HANDLE;
    // The fallback -1 meets the same test below as an id of 0, so both end in E_FAIL.
    const long id = foundation::GuardedOr(-1L, [&] {
        std::string messageText;
        files::SolutionFileImport import(*db.get(), m_host.Pool());
        return import.ImportSolutionFile(path, messageText, 0, true, rename, "Selected Solutions");
    });
    if (id <= 0)
        return E_FAIL;
    // The import is already done at this point: an error from here concerns the returned object,
    // not the file.
    return MakeBoundRow(m_host, id, &CAutoVQFunction::put_ID, quantiset);
}

// ---- events ----

bool CAutoVQApplication::MayRaise() const
{
    // An event that fails these tests is lost and not postponed. The raisers return S_OK for it,
    // so their caller cannot tell a dropped event from a sent one.
    return HasClients() && !foundation::HoldsAnyGlobalLock() && !m_host.IsExiting();
}

HRESULT CAutoVQApplication::RaiseAlertEvent(long fieldId, double date, const std::string& text, short latest)
{
    if (!MayRaise())
        return S_OK;
    m_sink->Alert(text, Ref(AutoClassId::kAlertField, fieldId), date, latest);
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseImportEvent(long code, long seriesId, double date)
{
    if (!MayRaise())
        return S_OK;
    m_sink->ImportEvent(code, Ref(AutoClassId::kDataSeries, seriesId), date);
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseMessageEvent(const std::string& text, double date, long seriesId, long groupId)
{
    if (!MayRaise())
        return S_OK;
    m_sink->Message(text, date, Ref(AutoClassId::kDataSeries, seriesId), Ref(AutoClassId::kGroup, groupId));
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseMessageEvent2(const std::string& text, short type, double date, long seriesId,
                                               long groupId)
{
    if (!MayRaise())
        return S_OK;
    m_sink->MessageEx(text, ClientMessageType(type), date, Ref(AutoClassId::kDataSeries, seriesId),
                      Ref(AutoClassId::kGroup, groupId));
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseProcessingStateEvent(long state)
{
    if (!MayRaise())
        return S_OK;
    m_sink->ProcessingStateChanged(state);
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseFieldChangedEvent(long fieldId, long flags)
{
    // Filtered before the portfolio is held, so a change that is neither a rename nor one of
    // values costs no database read. Raisers that use Ref turn an id below zero into 0; this one
    // drops the event.
    if (!MayRaise() || fieldId <= 0 || (flags & (database::kChangeFieldRenamed | database::kChangeFieldValues)) == 0)
        return S_OK;
    // kField is the fallback class, kept when FindClass has no entry for the class that the
    // field's origin flags lead to.
    AutoObjectRef field{AutoClassId::kField, fieldId};
    {
        // The hold ends with this block, before the sink is called, so this method does not notify
        // clients while holding the portfolio. The failures are told apart: no hold gives
        // E_HANDLE, a failed read E_FAIL, a missing row E_OBJECT_REQUIRED.
        database::PortfolioHold db(m_host.Databases(), "VQA:NFC");
        if (!db)
            return E_HANDLE;
        bool found = false;
        const bool read = foundation::Guarded([&] {
            database::FieldStateRow state;
            found = db->ReadFieldState(fieldId, state);
            if (found) {
                const FieldAutomationClass& kind = FieldAutomationClassForOrigin(state.originFlags);
                if (const AutoClassEntry* entry = FindClass(kind.progId))
                    field.classId = entry->id;
            }
        });
        if (!read)
            return E_FAIL;
        if (!found)
            return E_OBJECT_REQUIRED;
    }
    // Both flags can be set at once; clients then get two events, code 0 for the rename and code 1
    // for the values.
    if (flags & database::kChangeFieldRenamed)
        m_sink->FieldChanged(field, 0);
    if (flags & database::kChangeFieldValues)
        m_sink->FieldChanged(field, 1);
    return S_OK;
}

HRESULT CAutoVQApplication::RaiseDataChangedEvent(long seriesId, long groupId, long flags, double first, double last)
{
    if (!MayRaise())
        return S_OK;
    constexpr long kSeriesFlags =
        kChangeRenamed | kChangeImported | kChangeValues | kChangeRowsDeleted | kChangeStreaming | kChangeSettings;
    constexpr long kGroupFlags = kChangeRenamed | kChangeImported | kChangeMembership | kChangeGroupAdded;
    // A call reports a series or a group, not both, and the series goes first. With seriesId 7,
    // groupId 3 and only kChangeMembership set, no series flag matches and group 3 is reported
    // with code 2. If kChangeRenamed is set as well, series 7 is reported with code 2 and the
    // group is passed over.
    if (seriesId > 0 && (flags & kSeriesFlags) != 0) {
        const AutoObjectRef series{AutoClassId::kDataSeries, seriesId};
        // Code 0 goes out ahead of the codes in the table below. The range event follows it unless
        // either date is 0.0, which counts as no range.
        if (flags & kChangeValues) {
            m_sink->SeriesChanged(series, 0);
            if (first != 0.0 && last != 0.0)
                m_sink->SeriesValuesChanged(series, first, last);
        }
        // The remaining series flags, each with its change code, in the order clients see them.
        constexpr std::pair<long, long> kCodes[] = {{kChangeRowsDeleted, 1},
                                                    {kChangeRenamed, 2},
                                                    {kChangeImported, 3},
                                                    {kChangeSettings, 4},
                                                    {kChangeStreaming, 5}};
        for (const auto& [flag, code] : kCodes)
            if (flags & flag)
                m_sink->SeriesChanged(series, code);
    } else if (groupId >= 1 && (flags & kGroupFlags) != 0) {
        const AutoObjectRef group{AutoClassId::kGroup, groupId};
        // Group codes are numbered apart from series codes: a rename is 0 here and 2 for a series.
        constexpr std::pair<long, long> kCodes[] = {
            {kChangeRenamed, 0}, {kChangeImported, 1}, {kChangeMembership, 2}, {kChangeGroupAdded, 3}};
        for (const auto& [flag, code] : kCodes)
            if (flags & flag)
                m_sink->GroupChanged(group, code);
    }
    return S_OK;
}

// A fixed answer that depends on neither the host nor an open work directory.
HRESULT CAutoVQApplication::get_DiagnosticBuild(bool& value) const
{
    value = false;
    return S_OK;
}

HRESULT CAutoVQApplication::get_InterfaceRevision(short& value) const
{
    value = kInterfaceRevision;
    return S_OK;
}

HRESULT CAutoVQApplication::get_InterfaceVersion(short& value) const
{
    value = kInterfaceVersion;
    return S_OK;
}

} // namespace automation
