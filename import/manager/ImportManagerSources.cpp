// The import manager's data-source slots and the handlers of the sources' callbacks.

#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/request/ImportRequest.h"
#include "import/source/DataSource.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

namespace {

using foundation::App;

using foundation::kSourceDiagnostic;
using foundation::kSourceImport;
// The one source type that may be initialised with a blank username even though its row asks for a
// login.
constexpr long kSolutionService = 1;
constexpr std::int32_t kSourceNeedsLogin = 0x1;
// Taken from the source's "Flags" column once it has initialised: set means streaming bar mode 1,
// clear means mode 0.
constexpr std::int32_t kSourceBarModeOne = 0x100000;
constexpr int kEventSourceFailed = 1;
// Recorded when Initialise throws, so that a thrown failure and a returned error code take the
// same path in GetDataSource.
constexpr short kUnknownException = -666;
constexpr int kProgramVersion = 40;
// The stages of a stream's gap fill, as GetStreamStage counts them (3 is live).
constexpr int kGapFillFirstStage = 1;
constexpr int kGapFillSecondStage = 2;
// Codes of source messages handled apart.
constexpr short kCodeVerbose = -10016;
// Handled like the verbose code: shown in diagnostic mode, otherwise dropped, and in neither case
// does it reach a request.
constexpr short kCodeLateTick = -10043;
constexpr short kCodeDelayedAccount = -10041;
// This code and the next two mean a partial result. OnDataSourceMessage keeps their text as a note
// on the request's node and does not call OnSourceError.
constexpr short kCodeTooManyBars = -10020;
constexpr short kCodeTruncated = -15005;
// A bar or tick that no market can send was left out; the rest of the request stands.
constexpr short kCodeRefusedValue = -10046;
constexpr short kCodeInvalidSymbol = -10034;

// Some texts name the source and others stand alone. A code without a case still shows its number,
// so -42 ends in "(error = -42)".
std::string initialisationText(short code, const std::string& name)
{
    switch (code) {
    case -16000:
        return "Unable to connect to Interactive Brokers. Be sure Trader Workstation is installed and that it can "
               "connect to the Internet.";
    case -13000:
        return "The IQFeed installation information could not be located. IQFeed support may not be installed.";
    case -12004:
        return "The Quotes Plus installation information could not be located. Quotes Plus may not be installed.";
    case -10011:
        return "Orvanta could not connect to " + name +
               ". If the associated data manager is already started, try stopping and restarting it to resolve the "
               "problem.";
    case -10007:
        return "The files associated with " + name + " support are out-of-date.";
    case -10003:
        return "Data source could not be initialized with the current settings.";
    case kUnknownException:
        return "An unknown exception occurred trying to initialize support for " + name + ".";
    default:
        return "An unknown error occurred trying to initialize support for " + name +
               " (error = " + std::to_string(code) + ").";
    }
}

// Counts a handler as running for its whole scope (shut-down waits for them).
class CallbackScope {
public:
    explicit CallbackScope(std::atomic<int>& counter) : m_counter(counter) { ++m_counter; }
    ~CallbackScope() { --m_counter; }
    // A copy would lower the counter a second time without having raised it, and shut-down could
    // then stop waiting while a handler still runs.
    CallbackScope(const CallbackScope&) = delete;
    CallbackScope& operator=(const CallbackScope&) = delete;

private:
    std::atomic<int>& m_counter;
};

} // namespace

// An intraday period is the intraday bit plus the bar length in whole minutes, so kind 3 with 300
// seconds gives the bit plus 5. A remainder is cut off: 90 seconds counts as 1 minute. An unknown
// kind gives 0.
std::int32_t CImportManager::MakePeriodFlags(int kind, long barSeconds)
{
    switch (kind) {
    case 0:
        return foundation::kPeriodDaily;
    case 1:
        return foundation::kPeriodWeekly;
    case 2:
        return foundation::kPeriodMonthly;
    case 3:
        return foundation::kPeriodIntradayBit + static_cast<std::int32_t>(barSeconds / foundation::kSecondsPerMinute);
    default:
        return 0;
    }
}

// A positive id files the message under that series; zero or a negative id makes it a general
// import message.
void CImportManager::ReportMessage(long dataId, const std::string& text, int type)
{
    if (dataId > 0)
        App().AddSeriesMessage(dataId, text, type, 0, foundation::DateTime(0.0));
    else
        App().AddMessage(kSourceImport, text, type, 0, foundation::DateTime(0.0));
}

// Sources are built on first use and then owned by their slot, so the pointer returned is valid
// until ReleaseDataSource empties it. A null result has two meanings: `failed` becomes true when
// Initialise reported an error or threw, and stays false for a bad type, an absent row, a missing
// username or a factory that made nothing. StartStreamingSeries relies on that difference. `quiet`
// silences the initialisation error but not the message about the username.
CDataSource* CImportManager::GetDataSource(long type, bool create, bool* failed, bool quiet)
{
    if (failed)
        *failed = false;
    // The type is the slot index, and 0 stands for no source, so valid types run from 1 to
    // kSourceSlots - 1.
    if (type <= 0 || type >= kSourceSlots)
        return nullptr;
    const auto slot = static_cast<size_t>(type);
    if (m_sources[slot] || !create)
        return m_sources[slot].get();
    std::int32_t flags = 0;
    bool found = false;
    // `found` is set when a row is reached. A type without a row therefore ends the call below
    // before an account is asked for or a source created.
    auto readRow = [&](CUDBDatabase* db) {
        foundation::Guarded([&] {
            auto statement = db->Connection()->Prepare(
                "SELECT \"Name\", \"Flags\" FROM \"Data Sources\" WHERE \"Data Source ID\" = ? LIMIT 1");
            statement->BindDouble(1, static_cast<double>(type));
            if (statement->Step()) {
                found = true;
                m_sourceNames[slot] = std::string(statement->ColumnText(0));
                flags = static_cast<std::int32_t>(statement->ColumnDouble(1));
            }
        });
    };
    // The manager's own database is used as it is. One borrowed from the pool must go back under
    // the same tag, which is why the two cases are kept apart.
    if (m_database) {
        readRow(m_database);
    } else if (m_pool) {
        if (CUDBDatabase* db = m_pool->AcquirePortfolioDatabase("IM:pDSFDSID", kAcquireCloseOnRelease)) {
            readRow(db);
            m_pool->ReleaseDatabase("IM:pDSFDSID", db);
        }
    }
    if (!found)
        return nullptr;
    const std::string& name = m_sourceNames[slot];
    std::string user;
    std::string password;
    if ((flags & kSourceNeedsLogin) != 0) {
        App().GetDataSourceAccount(type, user, password);
        // A blank username alone stops the source; a blank password is passed on to Initialise.
        if (type != kSolutionService && user.empty()) {
            App().AddMessage(kSourceImport, "The username for the " + name + " data source is not currently set.",
                             foundation::kMessageError);
            import::FireImportEvent(kEventSourceFailed, 0, 0.0);
            return nullptr;
        }
    }
    std::unique_ptr<CDataSource> source = m_factory ? m_factory->Create(type) : nullptr;
    if (!source)
        return nullptr;
    CDataSourceCallbacks callbacks;
    // The callbacks hold a bare `this`, so a source must not call them after the manager is gone.
    // The message callback carries no source pointer and captures the type instead, which
    // OnDataSourceMessage uses to find the slot. A message sent during Initialise finds that slot
    // still empty and so cancels no request.
    callbacks.streamUpdate = [this](CDataSource* s, long id) { OnStreamUpdated(s, id); };
    callbacks.streamingBarDataReady = [this](CDataSource* s, long id) { StreamingBarDataReady(s, id); };
    callbacks.historicalBarDataReady = [this](CDataSource* s, long id) { HistoricalBarDataReady(s, id); };
    callbacks.requestProgress = [this](long id, float percent) { OnRequestProgress(id, percent); };
    callbacks.message = [this, type](short code, long id, const std::string& symbol, const std::string& text) {
        OnDataSourceMessage(type, code, id, symbol, text);
    };
    short code = kUnknownException;
    try {
        const foundation::DateTime built = foundation::DateTime::Now();
        code = source->Initialise(user, password, kProgramVersion, built.GetMonth(), built.GetDay(), built.GetYear(),
                                  callbacks);
    } catch (const std::exception&) {
        code = kUnknownException;
    }
    // Nothing has been put in the slot yet, so returning here destroys the source and a later call
    // starts from the beginning.
    if (code != 0) {
        if (failed)
            *failed = true;
        if (!quiet) {
            App().AddMessage(kSourceImport, initialisationText(code, name), foundation::kMessageError);
            import::FireImportEvent(kEventSourceFailed, 0, 0.0);
        }
        return nullptr;
    }
    // The mode is set before the source goes into its slot, so no caller can get it from there
    // without its mode.
    source->SetStreamingBarMode((flags & kSourceBarModeOne) != 0 ? 1 : 0);
    m_sources[slot] = std::move(source);
    return m_sources[slot].get();
}

// An empty slot counts as success. The source is destroyed even when Disconnect fails or throws;
// the result then is false, but the slot is free all the same. Pointers obtained from
// GetDataSource are dead afterwards.
bool CImportManager::ReleaseDataSource(long type)
{
    if (type < 0 || type >= kSourceSlots)
        return false;
    auto& slot = m_sources[static_cast<size_t>(type)];
    if (!slot)
        return true;
    const short code = foundation::GuardedOr<short>(-1, [&] { return slot->Disconnect(); });
    slot.reset();
    return code == 0;
}

// A message takes one of four ways: diagnostic codes go to the diagnostic log, a message for a
// node of the active request goes to that request, one without a series id is shown as a general
// error, and one for another series is filed under that series.
void CImportManager::OnDataSourceMessage(long sourceType, short code, long dataId, const std::string& symbol,
                                         const std::string& text)
{
    (void)symbol;
    if (m_shutdown)
        return;
    std::string message = text.empty() ? "The data server has reported a problem." : text;
    if (code == kCodeDelayedAccount)
        message += " Also, please verify a delayed account is not being used.";
    message += " (error code = " + std::to_string(code) + ")";
    // This returns before the active request is fetched, so there is nothing to give back with
    // RemoveRequest.
    if (code == kCodeVerbose || code == kCodeLateTick) {
        if (App().IsDiagnosticMode())
            App().AddMessage(kSourceDiagnostic, "BWMode: " + message, foundation::kMessageDiagnostic);
        return;
    }
    CallbackScope scope(m_callbacksInProgress);
    CImportRequest* request = GetActiveRequest();
    CImportDataTreeNode* node =
        request && dataId != 0 && request->GetTree() ? request->GetTree()->FindRequestById(dataId) : nullptr;
    if (request && node) {
        // Messages for a request that is already cancelled are dropped, since its errors no longer
        // matter to the import.
        if (request->GetState() != kRequestCancelled) {
            // A node holds a single note. An earlier note with different text is reported as a
            // warning before it is replaced, while the same message repeated leaves one note and
            // no warning.
            if (code == kCodeTooManyBars || code == kCodeTruncated || code == kCodeRefusedValue) {
                if (!node->GetNote().empty() && node->GetNote() != message)
                    ReportMessage(dataId, node->GetNote(), foundation::kMessageWarning);
                node->SetNote(message);
            } else {
                request->OnSourceError(node, message, code == kCodeInvalidSymbol);
            }
        }
    } else if (dataId <= 0) {
        App().AddMessage(kSourceImport, message, foundation::kMessageError);
        // Only the reporting source's own request is cancelled: a general message of another
        // source says nothing about it.
        const CDataSource* reporting =
            sourceType > 0 && sourceType < kSourceSlots ? m_sources[static_cast<size_t>(sourceType)].get() : nullptr;
        // The active request is compared by its source object. An error from source 3, for
        // example, leaves a request running on source 5 untouched.
        if (request && reporting && request->GetDataSource() == reporting) {
            // The failure is recorded before the cancel, so the request is already marked as
            // failed when Cancel runs.
            request->SetImportFailed();
            request->Cancel();
        }
    } else {
        ReportMessage(dataId, message, foundation::kMessageError);
    }
    if (request)
        RemoveRequest(request);
}

// Accepts 0 to 100 inclusive and drops anything outside, as well as progress without a series id.
void CImportManager::OnRequestProgress(long dataId, float percent)
{
    constexpr float kFull = 100.0F;
    if (dataId == 0 || percent < 0 || percent > kFull || m_shutdown)
        return;
    CallbackScope scope(m_callbacksInProgress);
    if (CImportRequest* request = GetActiveRequest()) {
        request->OnRequestProgress(dataId, percent);
        RemoveRequest(request);
    }
}

// Called when a source has finished a historical request. If the source holds a history for the
// id, its bars are imported, either by the active request that asked for them or by a temporary
// request when they fill a stream's gap. Without a history, a streamed series just has its
// gap-fill stage passed to the host.
void CImportManager::HistoricalBarDataReady(CDataSource* source, long dataId)
{
    if (!source || dataId == 0 || m_shutdown)
        return;
    CUDBDatabase* database = m_database;
    if (!database && m_pool)
        database = m_pool->AcquirePortfolioDatabase("IM:C_HBDR", kAcquireCloseOnRelease);
    if (!database)
        return;
    CallbackScope scope(m_callbacksInProgress);
    CStreamingDataFieldRecord streamRecord;
    long streamType = 0;
    const bool streaming = findStreamRecord(dataId, streamRecord, streamType);
    // The stream's gap-fill stage (1 and 2, 3 live) and whether it is behind; -1 without a stream.
    bool notCurrent = false;
    // The stream counts its state from 0, the host from 1: state 0 is reported as stage 1 and
    // state 2 as stage 3. The state is read under the stream's guard because the source may be
    // changing it.
    const auto stage = [&] {
        CStreamRecord* stream = source->FindStream(dataId);
        if (!stream)
            return -1;
        notCurrent = !source->IsStreamCurrent(dataId);
        std::lock_guard<std::mutex> lock(stream->guard);
        return stream->state + 1;
    };
    if (const CHistoryRequest* history = source->FindHistory(dataId)) {
        CImportRequest* request = GetActiveRequest();
        CImportDataTreeNode* node =
            request && request->GetTree() ? request->GetTree()->FindRequestById(dataId) : nullptr;
        // This is a trace only; the bars still go on to the import below.
        if (node && App().IsDiagnosticMode() &&
            (request->GetState() == kRequestDone || request->GetState() == kRequestFinished))
            ReportMessage(dataId, "BWMode: Received HistoricalBarDataReady for completed/closed request.",
                          foundation::kMessageDiagnostic);
        // Bars no queued request asked for fill a stream's gap: a request of their own imports them.
        std::unique_ptr<CImportRequest> gapFill;
        if (!node) {
            if (request) {
                // The active request does not contain this series, so it is given back at once.
                // Clearing the pointer keeps the end of the block from giving it back a second
                // time.
                RemoveRequest(request);
                request = nullptr;
            }
            if (streaming) {
                const int streamStage = stage();
                if (history->received > 0 && !history->bars.empty()) {
                    gapFill = std::make_unique<CImportRequest>(0, database, nullptr);
                    // The temporary request does not come from GetActiveRequest, so its use is
                    // counted by hand here and taken back before it is destroyed.
                    ++gapFill->UseCount();
                    gapFill->InitializeTree();
                    if (gapFill->CreateDataSourceNode(database, streamType, 0))
                        node = gapFill->AddGapFillNode(database, dataId);
                } else if (App().IsDiagnosticMode()) {
                    ReportMessage(dataId, "BWMode: Empty gap fill received, stage = " + std::to_string(streamStage),
                                  foundation::kMessageDiagnostic);
                }
            } else if (App().IsDiagnosticMode()) {
                ReportMessage(dataId, "BWMode: HistoricalBarDataReady() without active request or stream.",
                              foundation::kMessageDiagnostic);
            }
        }
        CImportRequest* importer = gapFill ? gapFill.get() : request;
        // `node` is still null when the gap-fill tree could not be built, and then the bars are
        // not imported.
        if (importer && node)
            foundation::GuardedAll([&] { importer->OnHistoricalData(database, *history, node); });
        // Runs after the import has read the history, and also when there was nothing to import,
        // so that an empty gap fill is still reported to the source.
        source->ProcessGapFill(dataId);
        if (gapFill) {
            --gapFill->UseCount();
            gapFill.reset();
        }
        if (request)
            RemoveRequest(request);
    } else if (streaming) {
        const int streamStage = stage();
        const std::int32_t periodFlags = database->GetPeriodFlags(dataId, 0);
        // Stage 3 (live) and -1 (no stream) are not passed on, as neither is a step of a gap fill.
        if (streamStage == kGapFillFirstStage || streamStage == kGapFillSecondStage)
            m_host->OnStreamingClusterUpdated(periodFlags, streamType, dataId, streamStage, notCurrent);
    }
    if (!m_database && m_pool)
        m_pool->ReleaseDatabase("IM:C_HBDR", database);
}
