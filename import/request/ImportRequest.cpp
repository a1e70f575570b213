/*
 * Carries an import from its files or data source to the portfolio by way of a tree: top nodes
 * stand for sources, request nodes below them for series. The Create calls build the tree and take
 * copies of the text files; Run makes the whole pass over those copies, hands surplus series on
 * through SplitOff, and then imports the files or asks the data source. The steps leave their
 * outcome in the nodes' states and notes, which ReportResults turns into messages. m_state goes
 * from ready through running to done or cancelled, and Finish closes the request once at most one
 * user still holds it.
 */
#include "import/request/ImportRequest.h"

#include "database/common/ChangeFlags.h"
#include "database/common/DataSourceTypes.h"
#include "database/common/FieldTypes.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/ExchangeInfo.h"
#include "foundation/time/Period.h"
#include "import/ImportServices.h"
#include "import/metastock/MetaStockFolder.h"
#include "import/request/DividedFileReport.h"
#include "import/table/UDBImportDataTable.h"
#include "import/text/PendingFilePass.h"
#include "import/text/TakenFile.h"
#include "import/text/TextFileValidator.h"
#include "import/text/WorkingCopies.h"
#include "import/tree/ImportDataTreeNode.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <filesystem>

namespace {

using foundation::App;
using foundation::DateTime;

using foundation::kSourceImport;
constexpr long kSolutionService = 1;
// The number of checked series one request may keep: exactly 100 still run together, 101 are
// divided.
constexpr int kSplitLimit = 100;
constexpr int kSplitLimitESignalIntraday = 25;
constexpr std::int32_t kHourly = 0x10000 + 60;
constexpr short kMarketForex = 4;
// MatchGroupTickers passes over a series of the group that lacks this bit.
constexpr std::int32_t kFlagUpdate = 0x10;
// Tickers of a one-date file: up to this many are one request each; above the upper bound only
// the group's matching series are updated; between them the user chooses.
constexpr long kTickersOneEach = 10;
constexpr long kTickersMatchOnly = 500;
constexpr int kTaskKindImport = 12;
// Names per message of a list.
constexpr int kNamesPerMessage = 10;
// AddListMessages puts this on the second and later messages of one list; the first goes out with
// 0.
constexpr int kFollowUpMessage = 0x100;
constexpr int kWarningSummaryFlag = 0x100000;
// Import events.
constexpr int kEventTopFailed = 1;
constexpr int kEventImported = 3;
constexpr int kEventRequestFailed = 4;
constexpr int kEventNoNewData = 5;
// Step weights of a request's task.
constexpr int kStepsMetaStock = 2;
constexpr int kStepsDataSource = 13;
// The pseudo-field that a finished request adds to its group's display columns.
constexpr long kDisplayFieldImported = kBuiltInFieldTickPrice;
// The notice that series joined the request's group.

std::atomic<long> g_tableCounter{0};

// A zero date means "not given" to the code below, which then takes a value from elsewhere. An
// invalid date is not zero, so it does not set off those fallbacks.
bool isZeroDate(const DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

// The system clock counts from the Unix epoch, so whole and part days are added to that day's
// number: 43200 seconds after the epoch give kUnixEpochDays + 0.5.
template <typename Duration> DateTime systemTime(std::chrono::time_point<std::chrono::system_clock, Duration> time)
{
    const double seconds = std::chrono::duration<double>(time.time_since_epoch()).count();
    return DateTime(foundation::kUnixEpochDays + seconds / foundation::kSecondsPerDay);
}

DateTime fileTime(const std::string& path)
{
    // The error_code form does not throw when the file is gone; the caller gets the zero date
    // instead.
    std::error_code ec;
    const auto time = std::filesystem::last_write_time(path, ec);
    if (ec)
        return DateTime(0.0);
    // The file clock has an epoch of its own that differs between platforms, so its time must
    // become system time before systemTime can count days from 1970.
    return systemTime(std::chrono::file_clock::to_sys(time));
}

// A new working copy in the work folder under a generated name: the user's file name never becomes
// a schema.ini section name, and no file of the user's is written over.
std::string workingCopyPath()
{
    // LoadTextFileNode takes an empty path as the sign that no copy could be created.
    return import::ClaimWorkingCopy(App().GetWorkDirectory());
}

// Goes through the tree depth first. A request node is visited but not entered, column nodes are
// passed over, and a null node does nothing. The visitor may change a node but must not remove it
// from its parent, because the next sibling would move into its index and be missed.
template <typename Visit> void forEachRequestNode(CImportDataTreeNode* node, Visit&& visit)
{
    for (int i = 0; node && i < node->GetChildCount(); ++i) {
        CImportDataTreeNode* child = node->GetChild(i);
        if (child->GetType() == kNodeRequest)
            visit(child);
        else if (child->GetType() != kNodeColumn)
            forEachRequestNode(child, visit);
    }
}

} // namespace

long CImportRequest::NextTableNumber()
{
    // One atomic counter serves all requests, which may run on several threads, so two import
    // tables do not get the same name. The first number is 1. AssignTargetSeriesIds draws from the
    // same counter, so the numbers of the tables can have gaps.
    return ++g_tableCounter;
}

// A database that is passed in is lent: the request works on it and does not give it back. Without
// one the request takes its own from the pool and keeps it until the destructor. With neither,
// m_database stays null and Run cancels the request.
CImportRequest::CImportRequest(long groupId, CUDBDatabase* database, CDatabaseManager* pool)
    : m_database(database), m_pool(pool), m_lentDatabase(database != nullptr), m_groupId(groupId)
{
    if (!m_database && m_pool)
        m_database = m_pool->AcquirePortfolioDatabase("IR", kAcquireNotShareable);
}

CImportRequest::~CImportRequest()
{
    // A request that was not run to its end is cancelled first, so that Finish can still report
    // its results and drop its tables. The tree goes before the connection because the import
    // tables on its nodes were made with a database.
    if (m_state == kRequestReady || m_state == kRequestRunning)
        Cancel();
    if (m_state == kRequestDone || m_state == kRequestCancelled)
        Finish(m_database);
    m_task.Complete(m_sourceError || m_importFailed);
    CloseMetaStockDirectories();
    m_tree.reset();
    if (!m_lentDatabase && m_database && m_pool) {
        // Run may have claimed the connection on another thread, so this one claims it before
        // handing it back.
        m_pool->ClaimForCurrentThread(m_database);
        m_pool->ReleaseDatabase("IR", m_database);
    }
    m_dataManagerSuspension.reset();
}

CUDBDatabase* CImportRequest::acquire(const char* tag)
{
    // Gives the lent database, or m_database when there is no pool; otherwise a further connection
    // that closes when released. The result can be null, so callers test it. Each successful call
    // needs a release with the same tag on every way out.
    if (m_lentDatabase || !m_pool)
        return m_database;
    return m_pool->AcquirePortfolioDatabase(tag, kAcquireCloseOnRelease);
}

void CImportRequest::release(const char* tag, CUDBDatabase* database)
{
    // Does nothing for a lent or null database, so callers can release whatever acquire gave them
    // without asking where it came from.
    if (!m_lentDatabase && m_pool && database)
        m_pool->ReleaseDatabase(tag, database);
}

void CImportRequest::CopySettingsFrom(const CImportRequest& other)
{
    // Takes over the settings and the outcome so far, but not the files, the tree, the state or
    // the task. The group and the database reach a part through its constructor in SplitOff. As
    // m_importFailed comes along, a part split off after one of the files failed its pass
    // completes its own task as failed too.
    m_overwrite = other.m_overwrite;
    m_exchangeId = other.m_exchangeId;
    m_keepEmptyRecords = other.m_keepEmptyRecords;
    m_deferTextRows = other.m_deferTextRows;
    m_startDate = other.m_startDate;
    m_endDate = other.m_endDate;
    m_addDisplayField = other.m_addDisplayField;
    m_wizardChoice = other.m_wizardChoice;
    m_sourceError = other.m_sourceError;
    m_importFailed = other.m_importFailed;
    m_sourcesChecked = other.m_sourcesChecked;
    m_tickerQuestion = other.m_tickerQuestion;
}

bool CImportRequest::InitializeTree()
{
    m_tree = std::make_unique<CImportDataTreeNode>(kNodeRoot);
    return true;
}

// ---- creation ----

bool CImportRequest::CreateForFiles(const std::vector<std::string>& fileNames, bool overwrite, long seriesId)
{
    // The order is fixed: the paths go into m_files, where a path given twice becomes one entry;
    // then each entry gets its top node; then the text files are copied and checked, for which the
    // nodes must exist.
    if (fileNames.empty())
        return false;
    bool result = true;
    for (const std::string& path : fileNames) {
        if (path.empty())
            result = false;
        else
            AddFileToList(path, DateTime(0.0), seriesId);
    }
    m_overwrite = overwrite;
    // One empty path refuses the whole call. The other paths are in m_files by now, but no node
    // has been made and no file opened.
    if (!result)
        return false;
    if (!InitializeTree() || !GeneralFile_CreateFileNodesFromList(seriesId == 0))
        return false;
    return validateTextFiles(false);
}

std::string CImportRequest::GetRefusalText() const
{
    std::string text;
    for (int i = 0; m_tree && i < m_tree->GetChildCount(); ++i) {
        const CImportDataTreeNode* node = m_tree->GetChild(i);
        // Only failed top nodes with a note give a line, such as "prices.csv - The file could not
        // be opened."; the lines are joined with line breaks. When there is none, the answer is
        // m_firstError, which a MetaStock folder that could not be opened has set.
        if (node->GetState() != kStateFailed || node->GetNote().empty())
            continue;
        text += (text.empty() ? "" : "\n") + std::filesystem::path(node->GetText()).filename().string() + " - " +
                node->GetNote();
    }
    return text.empty() ? m_firstError : text;
}

bool CImportRequest::LoadTextFileNode(CImportDataTreeNode* node, CTextFileValidator& validator,
                                      const std::string& readFrom)
{
    // A node can be loaded again, so tables left from an earlier attach are closed before it gets
    // a new working copy.
    node->CloseImportTables(false);
    const std::string copy = workingCopyPath();
    if (copy.empty()) {
        node->SetFailed("The working copy of the file could not be created in the work directory.");
        return false;
    }
    // From here on GetName gives the path of the working copy, which PrepareTextFileNode and
    // ReattachTable read. GetText keeps the user's path, which messages and the last file record
    // need.
    node->SetNameField(copy);
    validator.ResetSettings();
    validator.SetSchemaFolder(App().GetWorkDirectory());
    // The validator is told the user's path but reads the contents from readFrom, the copy that
    // was taken of the file.
    if (!validator.OpenSourceFile(node->GetText(), readFrom)) {
        node->SetFailed("The file could not be opened.");
        return false;
    }
    validator.AssignDefaultSettings();
    if (!validator.SetWorkingCopyPath(node->GetName())) {
        node->SetFailed("Internal Error. Could not create import table.");
        return false;
    }
    bindTestAttacher(node, validator);
    return true;
}

// Gives the validator a way to try its working copy as an import table. The callback holds this
// request, the node and the validator without owning them, so it may run only while all three
// exist. It answers false with a text in error, which is the node's note when the attach itself
// failed.
void CImportRequest::bindTestAttacher(CImportDataTreeNode* node, CTextFileValidator& validator)
{
    validator.SetTestAttacher([this, node, &validator](bool updateMatchingOnly, std::string& error) {
        node->data().recordCount = validator.GetNodeResult().recordCount;
        node->data().periodicity = validator.GetNodeResult().periodicity;
        node->data().fileDate = validator.GetNodeResult().fileDate;
        // The fixed date starts as the date found for the file; ImportTextFileNode passes it on to
        // the checked series below the node.
        node->data().fixedDate = validator.GetNodeResult().fileDate;
        // What the import of the file leaves out is its node's note: the wizard's tree shows it
        // and the results name it.
        std::string note;
        for (const std::string& warning : validator.GetNodeResult().warnings)
            note += (note.empty() ? "" : " ") + warning;
        // Set even when there are no warnings, so that a repeated attach does not keep the note of
        // the one before.
        node->SetNote(note);
        CUDBDatabase* database = acquire("TFV:TAID");
        if (!database) {
            error = "No portfolio database is available.";
            return false;
        }
        const bool attached = PrepareTextFileNode(database, node, updateMatchingOnly, true);
        // The connection goes back on the next line, so the table made with it must be closed
        // first. The import later opens the data again through ReattachTable.
        node->CloseImportTables(false);
        release("TFV:TAID", database);
        if (!attached)
            error = node->GetNote();
        return attached;
    });
}

bool CImportRequest::validateTextFiles(bool stopAtFirstFailure)
{
    (void)stopAtFirstFailure;
    bool result = true;
    // Ends with the first file that fails: the files after it are neither copied nor checked, and
    // CreateForFiles refuses the whole set. Data sources and MetaStock nodes are passed over.
    for (int i = 0; m_tree && i < m_tree->GetChildCount() && result; ++i) {
        CImportDataTreeNode* node = m_tree->GetChild(i);
        const int kind = node->data().kind;
        if (kind != kSourceKindTextFile && kind != kSourceKindEndOfDayFile)
            continue;
        // The caller's answer says the file was taken: it is copied as it is now, and only the copy
        // is read from here on, whatever becomes of the file.
        auto pass = std::make_unique<import::PendingFilePass>();
        import::TakenFile::Failure failure = import::TakenFile::Failure::None;
        pass->taken = import::TakenFile::Take(node->GetText(), App().GetWorkDirectory(), failure);
        if (!pass->taken) {
            // The two reasons are kept apart because GetRefusalText shows them to the caller: one
            // concerns the user's file, the other the work directory.
            node->SetFailed(failure == import::TakenFile::Failure::SourceUnreadable
                                ? "The file could not be opened."
                                : "The file could not be copied into the work directory.");
            result = false;
            break;
        }
        node->data().takenWriteTime = systemTime(pass->taken->GetWriteTime());
        pass->validator = std::make_unique<CTextFileValidator>();
        if (!LoadTextFileNode(node, *pass->validator, pass->taken->Path())) {
            result = false;
            break;
        }
        // This check decides only whether the file is accepted; the whole pass waits until Run. On
        // success the validator and the taken copy are parked together on the node for
        // PrepareTextFiles. On failure both go away at the end of this turn of the loop.
        result = pass->validator->CheckSettings(false);
        if (result)
            node->SetPendingPass(std::move(pass));
        else
            reportValidationFailure(node, *pass->validator);
    }
    return result;
}

void CImportRequest::reportValidationFailure(CImportDataTreeNode* node, const CTextFileValidator& validator)
{
    // A node that has failed already keeps its reason, since LoadTextFileNode or the attach knows
    // it more exactly than the validator's last error.
    if (node->GetState() != kStateFailed)
        node->SetFailed(validator.GetLastError());
    if (App().IsDiagnosticMode())
        App().AddMessage(foundation::kSourceException,
                         "BWMode: ValidateAndPrepareFile \"" +
                             std::filesystem::path(node->GetText()).filename().string() +
                             "\" failedValidateAndPrepareFile failed: " + validator.GetLastError(),
                         foundation::kMessageError);
}

bool CImportRequest::PrepareTextFiles()
{
    // Goes on after a failed file, unlike validateTextFiles: the files were accepted when the
    // request was created, so each one now succeeds or fails for itself.
    bool result = true;
    for (int i = 0; m_tree && i < m_tree->GetChildCount(); ++i) {
        CImportDataTreeNode* node = m_tree->GetChild(i);
        // Taken off the node: a pass runs once, and its copy of the file goes when it has run.
        const std::unique_ptr<import::PendingFilePass> pass = node->TakePendingPass();
        if (!pass)
            continue;
        // Without a task nobody can ask for a stop. For a cancelled file the pass has been taken
        // off the node already, so its validator and copy are dropped here without having run.
        if (m_task != 0 && App().ShouldTaskStop(m_task, false)) {
            node->SetCancelled();
            continue;
        }
        // The test attach goes through the request that runs the pass, whichever request took the
        // file before a split moved the node.
        bindTestAttacher(node, *pass->validator);
        if (pass->validator->PrepareImport())
            continue;
        // Found only by the whole pass (a line far down, a copy that could not be written): the
        // file fails as an import fails, with its reason in its node's note.
        reportValidationFailure(node, *pass->validator);
        m_importFailed = true;
        result = false;
    }
    return result;
}

bool CImportRequest::CreateForDataSource(long sourceType, const std::vector<std::string>& symbols,
                                         std::int32_t periodicity, DateTime start, DateTime end)
{
    // A start equal to the end is accepted and asks for a single point in time. Zero dates are
    // refused because CreateRequestNode would read them as "not given".
    if (sourceType <= 0 || symbols.empty() || periodicity == 0 || !start.IsValid() || !end.IsValid() ||
        start.Value() == 0.0 || end.Value() == 0.0 || start > end)
        return false;
    // The dates must be stored before the nodes are made: CreateDataSourceNode and AddSeriesNode
    // both read them from these members.
    m_startDate = start;
    m_endDate = end;
    m_addDisplayField = false;
    CUDBDatabase* database = acquire("IR:CFDS");
    if (!database)
        return false;
    if (!m_tree)
        InitializeTree();
    CImportDataTreeNode* top = CreateDataSourceNode(database, sourceType, periodicity);
    release("IR:CFDS", database);
    if (!top)
        return false;
    // A false result does not empty the tree. With the symbols "A", "" and "B" the call returns
    // false, yet A and B have their nodes.
    bool result = true;
    for (const std::string& symbol : symbols) {
        if (symbol.empty()) {
            result = false;
            continue;
        }
        short marketType = 0;
        std::string name;
        // Without a lookup service the name stays empty and CreateRequestNode uses the symbol as
        // the name.
        if (import::SymbolLookup* lookup = import::GetSymbolLookup())
            name = lookup->LookupSymbol(symbol, marketType, m_exchangeId, sourceType);
        if (!AddSeriesNode(symbol, name, marketType, m_exchangeId))
            result = false;
    }
    return result;
}

// ---- the tree ----

void CImportRequest::AddFileToList(const std::string& path, DateTime date, long seriesId)
{
    // Paths are compared without regard to case, so "C:\A.csv" and "c:\a.csv" share one entry,
    // which keeps the spelling that came first.
    auto it = std::find_if(m_files.begin(), m_files.end(), [&](const CImportFileData& entry) {
        return foundation::Lower(entry.path) == foundation::Lower(path);
    });
    // For a path already listed the earlier date wins, and zero counts as the earliest of all:
    // 45000 followed by 44000 becomes 44000, a zero after that makes it zero, and a zero entry
    // does not change again.
    if (it == m_files.end()) {
        m_files.push_back({path, date, {}});
        it = m_files.end() - 1;
    } else if (!isZeroDate(it->date) && (isZeroDate(date) || date < it->date)) {
        it->date = date;
    }
    // Series ids pile up on the shared entry; an entry without any id has no target series.
    if (seriesId != 0)
        AddUniqueId(it->seriesIds, seriesId);
}

void CImportRequest::RemoveFileEntry(const std::string& path)
{
    // The comparison is exact here, so the path must be spelled as the entry holds it.
    std::erase_if(m_files, [&](const CImportFileData& entry) { return entry.path == path; });
}

bool CImportRequest::GeneralFile_CreateFileNodesFromList(bool noTargetSeries)
{
    (void)noTargetSeries;
    for (const CImportFileData& entry : m_files) {
        CImportDataTreeNode* node = CreateFileNode(entry.path);
        if (!node)
            return false;
        // The series of a MetaStock folder are listed at once from the folder. Those of a text
        // file are found later by its whole pass, so its top node stays without them here.
        if (node->data().kind == kSourceKindMetaStock) {
            if (node->data().metaStockFolder != 0) {
                CUDBDatabase* database = acquire("IR:GF_CFNFL");
                const bool listed =
                    database && AddMetaStockSecurityNodes(database, node, entry.seriesIds, noTargetSeries);
                release("IR:GF_CFNFL", database);
                if (!listed)
                    return false;
            } else {
                // A folder handle of zero means that CreateFileNode could not open the directory.
                // The first such reason is kept for GetRefusalText, and the remaining entries get
                // no nodes.
                if (m_firstError.empty())
                    m_firstError = node->GetNote();
                return false;
            }
        }
    }
    return true;
}

CImportDataTreeNode* CImportRequest::CreateFileNode(const std::string& path)
{
    if (path.empty() || !m_tree)
        return nullptr;
    auto node = std::make_unique<CImportDataTreeNode>(kNodeTop);
    const std::string fileName = std::filesystem::path(path).filename().string();
    node->SetNameField(path);
    node->SetText(path);
    node->SetName(fileName);
    node->data().sourceId = 0;
    node->data().exchangeId = m_exchangeId;
    node->SetState(kStateChecked);
    // The bare file name decides, in any case: "MASTER" is opened as a MetaStock directory, while
    // "master.csv" is a text file. A text file can still become an end-of-day file in
    // PrepareTextFileNode.
    if (foundation::Lower(fileName) == "master") {
        node->data().kind = kSourceKindMetaStock;
        node->SetName("MetaStock File");
        // The tree owns the node after this line and the local pointer is empty, so the directory
        // is opened through the pointer that AddChild returned.
        CImportDataTreeNode* added = m_tree->AddChild(std::move(node));
        OpenMetaStockDirectory(added);
        return added;
    } else {
        node->data().kind = kSourceKindTextFile;
    }
    return m_tree->AddChild(std::move(node));
}

CImportDataTreeNode* CImportRequest::CreateDataSourceNode(CUDBDatabase* database, long sourceId,
                                                          std::int32_t periodicity)
{
    if (!database || sourceId == 0 || !m_tree)
        return nullptr;
    // Stays as the name when the table has no row for this source id.
    std::string name = "Internet";
    foundation::Guarded([&] {
        auto statement = database->Connection()->Prepare(
            "SELECT \"Name\" FROM \"Data Sources\" WHERE \"Data Source ID\" = ? LIMIT 1");
        statement->BindDouble(1, static_cast<double>(sourceId));
        if (statement->Step())
            name = std::string(statement->ColumnText(0));
    });
    auto node = std::make_unique<CImportDataTreeNode>(kNodeTop);
    node->SetNameField(name);
    node->SetText(name);
    node->SetName(name);
    node->data().kind = kSourceKindDataSource;
    node->data().sourceId = sourceId;
    node->data().periodicity = periodicity;
    // Zero here means that the exchange of a series comes from what AddSeriesNode passes for it;
    // there is nothing to inherit from this node.
    node->data().exchangeId = 0;
    node->data().requestStart = m_startDate;
    node->data().requestEnd = m_endDate;
    node->SetState(kStateChecked);
    return m_tree->AddChild(std::move(node));
}

bool CImportRequest::AddSeriesNode(const std::string& symbol, const std::string& name, short marketType,
                                   long exchangeId)
{
    if (!m_tree || !m_tree->GetFirstChild())
        return false;
    // New series go below the first top node and take its periodicity, so CreateDataSourceNode has
    // to come before this call.
    CImportDataTreeNode* top = m_tree->GetFirstChild();
    return CreateRequestNode(top, symbol, name, exchangeId, 0, top->data().periodicity, m_startDate, m_endDate,
                             marketType) != nullptr;
}

CImportDataTreeNode* CImportRequest::CreateRequestNode(CImportDataTreeNode* parent, const std::string& symbol,
                                                       const std::string& name, long exchangeId, long seriesId,
                                                       std::int32_t periodicity, DateTime start, DateTime end,
                                                       short marketType)
{
    if (!parent)
        return nullptr;
    // One missing date replaces both. With a start of 45000 and an end of zero, the given start is
    // dropped too and the node takes the whole range of its parent, which keeps the two ends
    // matched.
    if (isZeroDate(start) || isZeroDate(end)) {
        start = parent->data().requestStart;
        end = parent->data().requestEnd;
    }
    auto node = std::make_unique<CImportDataTreeNode>(kNodeRequest);
    if (!name.empty()) {
        std::string cleaned = name;
        // A name is changed only if it fails the check for object names; a valid one is stored as
        // it came.
        if (!foundation::IsValidObjectName(cleaned, true))
            foundation::ReplaceQuotesAndBars(cleaned);
        node->SetName(cleaned);
    } else {
        node->SetName(symbol);
    }
    node->data().targetId = seriesId;
    node->SetSymbol(symbol);
    node->SetText(symbol);
    node->SetState(kStateChecked);
    node->data().marketType = marketType;
    // Zero means "as the parent" for the periodicity and for the exchange below, while the source
    // is always the parent's. MatchGroupTickers relies on this when it passes zeros.
    node->data().periodicity = periodicity != 0 ? periodicity : parent->data().periodicity;
    node->data().sourceId = parent->data().sourceId;
    node->data().exchangeId = exchangeId != 0 ? exchangeId : parent->data().exchangeId;
    node->data().requestStart = start;
    node->data().requestEnd = end;
    // A note on a series is not just decoration: ReportResults shows it as a warning and then
    // words the result of the source as "the remainder". The end-of-day case tests one bit, the
    // hourly case the whole periodicity word.
    if (parent->data().sourceId == kSourceInteractiveBrokers) {
        const std::int32_t period = node->data().periodicity;
        if ((period & foundation::kPeriodEndOfDayBit) != 0 && marketType == kMarketForex)
            node->SetNote("Interactive Brokers FOREX end-of-day data contains data from 5pm to 5pm. See \"Importing "
                          "Data from Interactive Brokers\" in the help for more information.");
        else if (period == kHourly && marketType != kMarketForex)
            node->SetNote("Interactive Brokers hourly historical data does not include partial hours. See "
                          "\"Importing Data from Interactive Brokers\" in the help for more information.");
    }
    // The new series has not been through the source check, so an earlier answer no longer holds
    // for this tree.
    m_sourcesChecked = false;
    return parent->AddChild(std::move(node));
}

bool CImportRequest::HasImportItems() const
{
    for (int i = 0; m_tree && i < m_tree->GetChildCount(); ++i) {
        // MetaStock folders and data sources do not count here, even when they hold checked
        // series.
        const int kind = m_tree->GetChild(i)->data().kind;
        if (kind == kSourceKindTextFile || kind == kSourceKindEndOfDayFile)
            return true;
    }
    return false;
}

namespace {

int splitLimit(const CImportDataTreeNode& root)
{
    // Looks at the source of the first top node only. NeedsSplit asks for mixed sources before it
    // comes here, so there the first one speaks for all.
    const CImportDataTreeNode* first = root.GetFirstChild();
    return first && first->data().sourceId == kSourceESignal && root.HasIntradayRequest() ? kSplitLimitESignalIntraday
                                                                                          : kSplitLimit;
}

} // namespace

bool CImportRequest::NeedsSplit() const
{
    if (!m_tree || !m_tree->GetFirstChild())
        return false;
    // Mixed sources must be parted however few series they have.
    if (m_tree->HasMixedSources())
        return true;
    const long source = m_tree->GetFirstChild()->data().sourceId;
    // Source 0 is what CreateFileNode gives to files. Apart from files and kSourceESignal, a
    // request of one source is left whole at any size.
    if (source != 0 && source != kSourceESignal)
        return false;
    // With one file of 250 checked series and a limit of 100, Run splits off 100 and again 100,
    // and keeps the last 50.
    return m_tree->CountCheckedById(kNodeRequest) > splitLimit(*m_tree);
}

std::unique_ptr<CImportRequest> CImportRequest::SplitOff()
{
    if (!m_tree || !m_tree->GetFirstChild())
        return nullptr;
    CImportDataTreeNode* first = m_tree->GetFirstChild();
    const long source = first->data().sourceId;
    if (!m_tree->HasMixedSources() && source != 0 && source != kSourceESignal)
        return nullptr;
    // A file's series can be divided among parts only once its whole pass has found them and
    // attached its table: until then the file moves whole, its pass with it, and the request runs
    // the pass before it hands on the rest (Run).
    const int limit = splitLimit(*m_tree);
    if (!m_tree->HasMixedSources() && first->CountCheckedById(kNodeRequest) > limit && first->HasPendingPass())
        return nullptr;
    // The part works for the same group. It shares a lent database, but otherwise takes a
    // connection of its own from the pool.
    auto part = std::make_unique<CImportRequest>(m_groupId, m_lentDatabase ? m_database : nullptr, m_pool);
    part->InitializeTree();
    part->CopySettingsFrom(*this);
    if (m_tree->HasMixedSources()) {
        // The nodes are collected before any is moved, because RemoveChild shifts the indices that
        // the loop above runs over. The part gets all top nodes that share the first one's source,
        // and the other sources stay here for the next call.
        std::vector<CImportDataTreeNode*> moving;
        for (int i = 0; i < m_tree->GetChildCount(); ++i)
            if (m_tree->GetChild(i)->data().sourceId == source)
                moving.push_back(m_tree->GetChild(i));
        for (CImportDataTreeNode* node : moving)
            part->m_tree->AddChild(m_tree->RemoveChild(node));
        return part;
    }
    int moved = 0;
    // Whole files move as long as the part stays within the limit. With files of 60, 30 and 20
    // series the first two go, 90 in all, and the third stays because it would make 110. A file
    // with nothing checked counts as 0 and goes along.
    while (m_tree->GetFirstChild()) {
        CImportDataTreeNode* top = m_tree->GetFirstChild();
        const int checked = top->CountCheckedById(kNodeRequest);
        if (moved + checked > limit)
            break;
        moved += checked;
        part->m_tree->AddChild(m_tree->RemoveChild(top));
    }
    // No checked series has moved although a file is left, so this file alone is above the limit
    // and must be divided. The part gets a copy of its top node, and the series themselves are
    // moved, not copied, so none is imported twice.
    if (moved == 0 && m_tree->GetFirstChild()) {
        CImportDataTreeNode* top = m_tree->GetFirstChild();
        auto copy = std::make_unique<CImportDataTreeNode>(kNodeTop);
        copy->CopyFrom(*top);
        // The parts of the file tell its result once between them.
        if (!top->GetDividedReport())
            top->SetDividedReport(
                std::make_shared<import::DividedFileReport>(top->GetDisplayName(), top->GetText(), top->data().kind));
        // Both nodes now share one report. The file's own lines appear when the last node that
        // holds it is gone, and a further split of the same file uses the same report.
        copy->SetDividedReport(top->GetDividedReport());
        CImportDataTreeNode* target = part->m_tree->AddChild(std::move(copy));
        // Unchecked series move along without being counted. The loop ends with the checked series
        // that reaches the limit, so what follows it stays with this request.
        while (top->GetFirstChild() && moved < limit) {
            CImportDataTreeNode* child = top->GetFirstChild();
            if (child->IsChecked())
                ++moved;
            target->AddChild(top->RemoveChild(child));
        }
    }
    return part;
}

int CImportRequest::CountNodesWithTable(const std::string& name) const
{
    return m_tree ? m_tree->CountChildrenWithTarget(name) : 0;
}

void CImportRequest::AssignTargetSeriesIds(CUDBDatabase* database)
{
    forEachRequestNode(m_tree.get(), [&](CImportDataTreeNode* node) {
        node->SetText(node->GetSymbol());
        // A target that was set earlier is kept, for instance the id MatchGroupTickers gave; only
        // the text of such a node is refreshed.
        if (node->data().targetId != 0)
            return;
        long id = database ? database->FindOrAddSeries(node->GetSymbol(), node->data().periodicity, false) : 0;
        // A series without an id gets a negative number of its own. With the counter at 5 the id
        // is -7 and the counter goes to 6. The result is at most -2, so it cannot be mistaken for
        // a real id or for zero; other code tests for ids of 0 or below to tell such series.
        if (id == 0)
            id = -(g_tableCounter++ + 2);
        node->data().targetId = id;
    });
}

// ---- running ----

void CImportRequest::Run(foundation::TaskHandle parentTask)
{
    // Without a usable database, or when the pool reports the portfolio as too large, the request
    // is cancelled but still goes through Finish, so that its files are reported as cancelled.
    if (!m_database || (m_pool && !m_pool->ClaimForCurrentThread(m_database)))
        m_state = kRequestCancelled;
    if (m_pool && m_pool->IsPortfolioTooLargeForImport())
        m_state = kRequestCancelled;
    if (m_state == kRequestCancelled) {
        Finish(m_database);
        return;
    }
    // A request runs once: a second call finds another state and leaves without touching the tree.
    if (m_state != kRequestReady)
        return;
    m_state = kRequestRunning;
    m_pendingCallbacks = 0;
    if (m_exchangeId == 0)
        m_exchangeId = m_database->GetDefaultExchangeId();
    // Held beyond this method, since a data source answers after Run has returned. Finish ends the
    // suspension, and the destructor does so if Finish did not.
    if (!m_dataManagerSuspension)
        m_dataManagerSuspension.emplace();
    const CImportDataTreeNode* first = m_tree ? m_tree->GetFirstChild() : nullptr;
    const bool fromSource = first && first->data().kind == kSourceKindDataSource;
    // The task must exist before PrepareTextFiles, which asks it between files whether to stop.
    m_task = foundation::HeldTask(
        App().AddTask(parentTask, kTaskKindImport,
                      fromSource ? "From " + first->GetDisplayName() : std::string("From Selected Files"), 1));
    // The files' whole pass, which finds the series they hold; a file that holds more of them than
    // one request takes hands the rest to the queue as its own parts, as the queue splits a
    // request whose series are known when it is queued.
    PrepareTextFiles();
    // Each turn moves series out of this tree until the rest fits. SplitOff gives null when
    // nothing can be divided, and the break then prevents an endless loop. Without a sink the
    // request keeps all its series and runs them itself.
    while (m_partSink && NeedsSplit()) {
        std::unique_ptr<CImportRequest> part = SplitOff();
        if (!part)
            break;
        m_partSink(std::move(part));
    }
    // Nothing is left to import, for instance because every file failed its pass; the reasons are
    // on the nodes and Finish reports them.
    if (!m_tree || m_tree->CountCheckedById(kNodeRequest) == 0) {
        m_state = kRequestDone;
    } else if (App().ShouldTaskStop(m_task, false)) {
        m_state = kRequestCancelled;
    } else {
        int steps = 0;
        for (int i = 0; i < m_tree->GetChildCount(); ++i) {
            const CImportDataTreeNode* top = m_tree->GetChild(i);
            const int weight = top->data().kind == kSourceKindMetaStock    ? kStepsMetaStock
                               : top->data().kind == kSourceKindDataSource ? kStepsDataSource
                                                                           : 1;
            // Counts checked series by weight: three from a MetaStock folder and four from a text
            // file give 3 * 2 + 4 * 1 = 10 steps. It is done after the pass and the split, as the
            // number of series is not settled before.
            steps += weight * top->CountCheckedById(kNodeRequest);
        }
        App().SetTaskStepCount(m_task, steps);
        if (fromSource) {
            // The downloads are answered by the data sources' callbacks; without a source object
            // nothing can be requested.
            if (!m_dataSource) {
                m_state = kRequestCancelled;
            } else if (!RequestFromDataSource(m_database)) {
                // A refused request ends here, because no callback will come to end it. An
                // accepted one stays in the running state.
                m_importFailed = true;
                if (m_state == kRequestRunning)
                    m_state = kRequestDone;
            }
        } else {
            if (!ImportFiles(m_database))
                m_importFailed = true;
            // ImportFiles sets the cancelled state itself when the user stops it, and that must
            // not be overwritten with done.
            if (m_state != kRequestCancelled)
                m_state = kRequestDone;
        }
    }
    // A request waiting for its data source is still running at this point; UpdateState or
    // CheckCancelled finishes it later.
    if (m_state == kRequestDone || m_state == kRequestCancelled)
        Finish(m_database);
}

bool CImportRequest::ImportFiles(CUDBDatabase* database)
{
    bool result = true;
    for (int i = 0; m_tree && i < m_tree->GetChildCount(); ++i) {
        CImportDataTreeNode* top = m_tree->GetChild(i);
        // After a stop the loop goes on instead of breaking off, so that each remaining file is
        // marked as cancelled and ReportResults can name it.
        if (App().ShouldTaskStop(m_task, false)) {
            top->SetCancelled();
            m_state = kRequestCancelled;
            continue;
        }
        if (top->data().kind == kSourceKindDataSource) {
            result = false;
        } else if (top->data().kind == kSourceKindMetaStock) {
            if (top->IsChecked() && !ImportMetaStockDirectory(database, top))
                result = false;
        } else if (top->IsChecked() && !ImportTextFileNode(top)) {
            result = false;
        }
        // Asked again because the stop may have come during this file's import, after the check
        // above had passed.
        if (App().ShouldTaskStop(m_task, false)) {
            top->SetCancelled();
            m_state = kRequestCancelled;
        }
    }
    // Done even after a failure or a stop, since some of the series may have been written by then.
    database->UpdateAllGroupDateRanges(false);
    return result;
}

bool CImportRequest::ReattachTable(CUDBDatabase* database, CImportDataTreeNode* node)
{
    auto table = std::make_unique<CUDBImportDataTable>(database, node->GetTargetName());
    // SQLite keeps temporary tables per connection, so a table made by the test attach may not
    // exist for the database used now.
    bool ok = table->VerifyTableExists();
    if (!ok && !node->GetName().empty() && std::filesystem::exists(node->GetName())) {
        // The table of a text file stands for a link to its working copy: another connection
        // reads the copy again.
        const std::filesystem::path copy(node->GetName());
        ok = table->AttachTextFile(copy.parent_path().string(), copy.filename().string());
        // Reading the copy again produces new row data, which the node must hold from now on. In
        // the other branch the table still exists, and the rows go the opposite way, from the node
        // to the new table object.
        node->SetTextRows(table->GetTextRows());
    } else if (ok) {
        table->SetTextRows(node->GetTextRows());
        table->AnalyzeFields();
    }
    // The node gets the table even when the attach failed, so CloseImportTables in the caller
    // deals with it in either case.
    node->SetImportTable(std::move(table));
    return ok;
}

bool CImportRequest::ImportTextFileNode(CImportDataTreeNode* node)
{
    // The name is set by the attach during the whole pass, so an empty one means that no table was
    // ever made for this file.
    if (node->GetTargetName().empty()) {
        node->SetFailed("Internal Error. Internal table not set.");
        return false;
    }
    CUDBDatabase* database = acquire("TF_IFN");
    if (!database)
        return false;
    bool result = false;
    if (!ReattachTable(database, node)) {
        // ReattachTable may have left a reason on the node already; the general text is only for
        // when it did not.
        if (node->GetState() != kStateFailed && node->GetState() != kStateNoNewData)
            node->SetFailed("Internal Error. Could not reattach data.");
    } else if (node->GetFirstChild() && node->GetFirstChild()->GetType() == kNodeRequest) {
        // All series of the file are read from the one table attached above. A series that fails
        // makes the result false, but the series after it are still imported.
        result = true;
        for (int i = 0; i < node->GetChildCount(); ++i) {
            CImportDataTreeNode* child = node->GetChild(i);
            if (!child->IsChecked())
                continue;
            child->data().fixedDate = node->data().fixedDate;
            if (!ImportTableNode(database, child, node))
                result = false;
        }
    } else if (node->GetFirstChild()) {
        // The first child is a column, not a series: the file holds a single series and its own
        // node plays both parts, the request and the file.
        result = ImportTableNode(database, node, node);
    } else {
        node->SetFailed(node->data().kind == kSourceKindEndOfDayFile
                            ? "No data series in the target group were found in this end-of-day file."
                            : "Internal error. No data selected for import.");
    }
    // The table uses the connection, so it must be closed before the connection is released.
    node->CloseImportTables(true);
    release("TF_IFN", database);
    return result;
}

bool CImportRequest::ImportTableNode(CUDBDatabase* database, CImportDataTreeNode* requestNode,
                                     CImportDataTreeNode* fileNode)
{
    CUDBImportDataTable* table = fileNode->GetImportTable();
    if (!table)
        return false;
    std::unique_ptr<CUDBImportDataTable> copy;
    // A table belongs to the connection it was made with. When the caller works on another one, a
    // copy bound to that database serves for this call alone, and the node keeps its own table.
    if (table->GetPortfolio() != database) {
        copy = std::make_unique<CUDBImportDataTable>(database, *table);
        table = copy.get();
    }
    // Checked before each series, so a stop takes effect inside a large file. It returns true
    // because a stop is not a failure; m_state and the node's state carry it.
    if (App().ShouldTaskStop(m_task, false)) {
        requestNode->SetCancelled();
        m_state = kRequestCancelled;
        return true;
    }
    // ReportResults looks the series up by the node's text, so the text has to be the symbol
    // wherever there is one.
    requestNode->SetText(requestNode->GetSymbol().empty() ? requestNode->GetText() : requestNode->GetSymbol());
    // Membership is asked before the import, which is given the group and may itself add the
    // series. A target of zero or below is a series that does not exist yet. Finish sends the
    // notice for the group.
    if (m_groupId > 0) {
        CIDList members;
        database->GetGroupSeriesIds(m_groupId, members, true);
        if (requestNode->data().targetId <= 0 || !ContainsId(members, requestNode->data().targetId))
            m_groupChanged = true;
    }
    if (table->ImportTableIntoSeries(m_task, requestNode, m_groupId, m_overwrite, m_keepEmptyRecords)) {
        // A state that the import set itself, such as a cancellation, is kept.
        if (requestNode->GetState() == kStateChecked)
            requestNode->SetState(kStateImported);
        RecordLastFile(database, requestNode, fileNode);
        return true;
    }
    const int status = table->GetStatus();
    // Finding nothing to add is told apart from an error, as ReportResults words them differently.
    // Where the file held data but none of it new, the file is recorded as read; a file with no
    // data for the series is not.
    if (status == CUDBImportDataTable::kStatusNoData || status == CUDBImportDataTable::kStatusNoNewData) {
        requestNode->SetNote(table->GetErrorText());
        requestNode->SetState(kStateNoNewData);
        if (status == CUDBImportDataTable::kStatusNoNewData)
            RecordLastFile(database, requestNode, fileNode);
    } else if (requestNode->GetState() != kStateFailed) {
        requestNode->SetFailed(table->GetErrorText());
    }
    // The other series of the file use the same table. Without this they would start with the
    // status that this one left behind.
    table->SetStatus(CUDBImportDataTable::kStatusReady);
    return false;
}

void CImportRequest::RecordLastFile(CUDBDatabase* database, CImportDataTreeNode* requestNode,
                                    CImportDataTreeNode* fileNode)
{
    const long seriesId = requestNode->data().targetId;
    const std::string path = fileNode->GetText();
    // A placeholder id has no row in the data table, and without a path there is nothing to
    // record.
    if (seriesId <= 0 || path.empty())
        return;
    // The file as it was when the call took it: a change the client made since is new to the
    // next group update.
    const DateTime taken = fileNode->data().takenWriteTime;
    // The present time of the file serves only where no time was recorded when it was taken.
    const DateTime time = isZeroDate(taken) ? fileTime(path) : taken;
    const int kind = fileNode->data().kind;
    const short type = kind == kSourceKindTextFile       ? CUDBDataSet::kLastFileText
                       : kind == kSourceKindEndOfDayFile ? CUDBDataSet::kLastFileEndOfDay
                       : kind == kSourceKindMetaStock    ? CUDBDataSet::kLastFileMetaStock
                                                         : 0;
    foundation::Guarded([&] {
        CUDBDataSet set(database);
        set.SetFilterId(CUDBDataSet::kDataId, seriesId);
        set.Open(kFirstRowEditable);
        if (set.IsEOF())
            return;
        // Between end-of-day files only a newer one replaces the record: with 45010.5 stored, a
        // file of 45009.5, or one of exactly 45010.5, changes nothing. Importing older daily files
        // afterwards thus does not move the mark back. A file of another kind always replaces it.
        if (type == CUDBDataSet::kLastFileEndOfDay && set.m_lastFileType == CUDBDataSet::kLastFileEndOfDay &&
            !(time > set.m_lastFileTime))
            return;
        set.Edit();
        set.m_lastFilePath = path;
        set.m_lastFileTime = time;
        set.m_lastFileType = type;
        set.Update();
    });
}

bool CImportRequest::PrepareTextFileNode(CUDBDatabase* database, CImportDataTreeNode* fileNode, bool updateMatchingOnly,
                                         bool canAsk)
{
    // A node that already has a table name keeps it on a repeated attach; a new one gets a name
    // such as "Import Data:7".
    std::string tableName = fileNode->GetTargetName();
    if (tableName.empty())
        tableName = "Import Data:" + std::to_string(NextTableNumber());
    auto owned = std::make_unique<CUDBImportDataTable>(database, tableName);
    const std::filesystem::path copy(fileNode->GetName());
    owned->AttachTextFile(copy.parent_path().string(), copy.filename().string(), m_deferTextRows);
    fileNode->SetTextRows(owned->GetTextRows());
    // The pointer is taken before the node becomes the owner, and stays good as long as the node
    // keeps this table.
    CUDBImportDataTable* table = owned.get();
    fileNode->SetImportTable(std::move(owned));
    if (table->GetStatus() == CUDBImportDataTable::kStatusFailed) {
        fileNode->SetFailed(table->GetErrorText());
        return false;
    }
    if (table->GetStatus() != CUDBImportDataTable::kStatusReady) {
        fileNode->SetFailed("Internal Error. Attach failed for unknown reason.");
        return false;
    }
    // Detects the periodicity of the attached table and stores it on the file node and its
    // children. It answers false with the reason on the node, so its result can be returned
    // directly.
    auto detectPeriodicity = [&] {
        const std::int32_t flags = table->DetectPeriodicity(fileNode);
        if (table->GetStatus() == CUDBImportDataTable::kStatusFailed) {
            fileNode->SetFailed(table->GetErrorText());
            return false;
        }
        std::int32_t word = flags;
        // A word without a length is replaced as a whole by a default: one minute if its intraday
        // bit is set, daily if not.
        if ((word & foundation::kPeriodLengthMask) == 0)
            word =
                (word & foundation::kPeriodIntradayBit) != 0 ? foundation::kPeriodOneMinute : foundation::kPeriodDaily;
        fileNode->data().periodicity = word;
        for (int i = 0; i < fileNode->GetChildCount(); ++i)
            fileNode->GetChild(i)->data().periodicity = word;
        return true;
    };
    // The series are known already, from an earlier attach or from the caller. They get the
    // columns of the new table and are not searched for again. With updateMatchingOnly their
    // periodicity stays as it is.
    if (fileNode->GetChildCount() > 0 && fileNode->GetFirstChild()->GetType() == kNodeRequest) {
        for (int i = 0; i < fileNode->GetChildCount(); ++i)
            table->AddColumnNodes(fileNode->GetChild(i));
        return updateMatchingOnly || detectPeriodicity();
    }
    bool matchOnly = updateMatchingOnly;
    // Only a file with at most one date is a candidate, and whether there is more than one is all
    // that matters here. Then 10 tickers are one request each, 11 to 500 are put to the user, and
    // 501 are matched to the group without asking. Where no question is possible, the middle range
    // is matched too.
    if (!matchOnly && table->CountDistinctDates(2) <= 1) {
        const long tickers = table->CountDistinctTickers();
        if (tickers > kTickersMatchOnly)
            matchOnly = true;
        else if (tickers > kTickersOneEach)
            matchOnly = !canAsk || !m_tickerQuestion ||
                        m_tickerQuestion(std::filesystem::path(fileNode->GetText()).filename().string());
    }
    if (!matchOnly) {
        table->ScanTickers(fileNode);
        if (table->GetStatus() == CUDBImportDataTable::kStatusFailed) {
            fileNode->SetFailed(table->GetErrorText());
            return false;
        }
        // Comes after the scan because it writes the periodicity to the children of the node.
        return detectPeriodicity();
    }
    const bool matched = MatchGroupTickers(database, fileNode);
    if (m_tree->GetState() == kStateNone)
        m_tree->SetState(kStateChecked);
    if (fileNode->GetState() == kStateNone)
        fileNode->SetState(kStateChecked);
    // The kind is changed only on this path. It selects another message for a file without
    // matching series, and in RecordLastFile the rule that an older file does not replace a newer
    // one.
    fileNode->data().kind = kSourceKindEndOfDayFile;
    return matched;
}

bool CImportRequest::MatchGroupTickers(CUDBDatabase* database, CImportDataTreeNode* fileNode)
{
    CUDBImportDataTable* table = fileNode->GetImportTable();
    CIDList ids;
    // The group's series are the starting point, not the tickers of the file, so a ticker that no
    // series of the group has is left out.
    database->GetGroupSeriesIds(m_groupId, ids, true);
    App().BeginProgress("Loading:", static_cast<int>(ids.size()));
    for (const long id : ids) {
        App().StepProgress();
        foundation::Guarded([&] {
            CUDBDataSet set(database);
            set.SetFilterId(CUDBDataSet::kDataId, id);
            set.Open(kFirstRowReadOnly);
            // A series qualifies only if it has the update flag and is an end-of-day series. The
            // return leaves just the lambda, and the loop goes on with the next id.
            if (set.IsEOF() || (set.m_flags & kFlagUpdate) == 0 ||
                (set.m_periodFlags & foundation::kPeriodEndOfDayBit) == 0)
                return;
            const std::string ticker = database->GetSeriesTicker(id);
            if (table && table->HasTicker(ticker)) {
                // The zeros for the exchange and the dates make CreateRequestNode take these from
                // the file node. The id is known here, so the import goes to this very series and
                // not to one found by its symbol.
                CImportDataTreeNode* node = CreateRequestNode(
                    fileNode, ticker, set.m_name, 0, id, fileNode->data().periodicity, DateTime(0.0), DateTime(0.0), 0);
                if (node)
                    table->AddColumnNodes(node);
            }
        });
    }
    App().EndProgress();
    // No match is not an error at this stage: the file node simply stays without series, for which
    // ImportTextFileNode has its own message.
    return true;
}

// Called as answers arrive; tells whether the request is finished. Finish can decline while others
// still use the request, in which case the state stays done or cancelled, the answer is false, and
// CheckCancelled tries again later.
bool CImportRequest::UpdateState(CUDBDatabase* database, bool keepPending)
{
    if (m_state == kRequestDone || m_state == kRequestCancelled || m_state == kRequestFinished)
        return m_state == kRequestFinished;
    // Completion is tested before the stop, so a request whose series are all done is not reported
    // as cancelled because of a late stop. The counter goes down only while it is above zero.
    if (m_tree && m_tree->AreAllRequestsDone())
        m_state = kRequestDone;
    else if (App().ShouldTaskStop(m_task, false))
        m_state = kRequestCancelled;
    else if (!keepPending && m_state == kRequestRunning && m_pendingCallbacks > 0)
        --m_pendingCallbacks;
    if (m_state == kRequestDone || m_state == kRequestCancelled)
        Finish(database);
    return m_state == kRequestFinished;
}

void CImportRequest::CheckCancelled()
{
    // A stop is acted on here only when no answer is outstanding; otherwise UpdateState notices it
    // with the next one. The second branch finishes a request that had to wait for its other
    // users.
    if (m_state == kRequestRunning && m_pendingCallbacks == 0) {
        if (App().ShouldTaskStop(m_task, false)) {
            m_state = kRequestCancelled;
            Finish(nullptr);
        }
    } else if ((m_state == kRequestDone || m_state == kRequestCancelled) && m_useCount <= 1) {
        Finish(nullptr);
    }
}

void CImportRequest::Cancel()
{
    // A result that is already settled is not turned into a cancellation.
    if (m_state == kRequestDone || m_state == kRequestCancelled)
        return;
    // Only marks the request and passes the wish on to its task. Messages and cleaning up are left
    // to Finish, which the destructor calls as well.
    m_state = kRequestCancelled;
    if (m_task != 0)
        foundation::App().RequestTaskRestart(m_task);
}

bool CImportRequest::Finish(CUDBDatabase* database)
{
    // Makes repeated calls harmless: Run, the callbacks and the destructor may all end up here,
    // but the results are told once.
    if (m_finished)
        return true;
    // Callers without a database at hand pass null, and one is borrowed for this call. If there is
    // none, the request stays unfinished and a later call can try again.
    CUDBDatabase* own = database ? nullptr : acquire("IR:HC");
    CUDBDatabase* db = database ? database : own;
    if (!db)
        return false;
    bool result = false;
    if ((m_state == kRequestDone || m_state == kRequestCancelled) && m_useCount <= 1) {
        // The results are reported while the tree and its tables are intact, and the tables are
        // dropped after that. The group's listeners are told last, when the display field and the
        // date ranges are in place.
        ReportResults(db);
        PostSplitNotices(db);
        dropImportTables(db);
        if (m_state != kRequestCancelled && m_addDisplayField && m_groupId > 0)
            (void)db->AddFieldToGroupDisplay(m_groupId, kDisplayFieldImported, false);
        db->UpdateAllGroupDateRanges(false);
        if (m_groupChanged) {
            App().NotifySeriesChanged({.groupId = m_groupId, .flags = kChangeMembership});
            m_groupChanged = false;
        }
        m_dataManagerSuspension.reset();
        m_task.Complete(m_sourceError || m_importFailed);
        m_state = kRequestFinished;
        result = true;
    }
    if (own)
        release("IR:HC", own);
    // Stays false when the request was not ready or was still in use, so that the next call does
    // the work.
    m_finished = result;
    return result;
}

void CImportRequest::dropImportTables(CUDBDatabase* database)
{
    std::vector<std::string> names;
    // The lambda gets itself as an argument because it has no name to call itself by. Columns are
    // left out, as they have no table of their own to drop.
    auto collect = [&](auto& self, const CImportDataTreeNode* node) -> void {
        if (!node->GetTargetName().empty())
            names.push_back(node->GetTargetName());
        for (int i = 0; i < node->GetChildCount(); ++i)
            if (node->GetChild(i)->GetType() != kNodeColumn)
                self(self, node->GetChild(i));
    };
    if (m_tree)
        collect(collect, m_tree.get());
    if (m_tree)
        m_tree->CloseImportTables(true);
    // SQLite refuses to drop a table that an open statement is still reading, hence the closing
    // before this loop. IF EXISTS covers tables that belong to another connection's temporary
    // schema and are not visible here.
    for (const std::string& name : names)
        foundation::Guarded([&] {
            database->Connection()->ExecInTemporarySchema("DROP TABLE IF EXISTS temp." +
                                                          foundation::daosql::QuoteName(name));
        });
}

bool CImportRequest::ReportResults(CUDBDatabase* database)
{
    // Goes through the top nodes one by one. Cancelled files and plain successes are only
    // collected and told together at the end, while failures and warnings go out at once. The
    // result is true if a failure, a warning or a remark on a series was reported for a file;
    // success or cancellation of whole files alone does not count.
    bool reported = false;
    std::string successful;
    int successfulCount = 0;
    std::string cancelledTops;
    int cancelledTopCount = 0;
    auto join = [](std::string& list, const std::string& name) { list += (list.empty() ? "" : ",") + name; };
    auto message = [](const std::string& text, int type, int flags = 0) {
        App().AddMessage(kSourceImport, text, type, flags);
    };
    auto typeFor = [](const std::string& note, int type) {
        // A note that contains this word is meant for diagnosis and is not shown as an ordinary
        // error or warning.
        return note.find("BWMode") != std::string::npos ? foundation::kMessageDiagnostic : type;
    };
    for (int t = 0; m_tree && t < m_tree->GetChildCount(); ++t) {
        CImportDataTreeNode* top = m_tree->GetChild(t);
        const std::string name = top->GetDisplayName();
        std::string cancelledList;
        int cancelledCount = 0;
        CImportDataTreeNode* lastCancelled = nullptr;
        std::string noNewList;
        int noNewCount = 0;
        CImportDataTreeNode* lastNoNew = nullptr;
        bool somethingReported = false;
        bool somethingImported = false;
        // The request was stopped before this file reached a final state. It counts as cancelled
        // as a whole unless at least one of its series was imported; then the series are reported
        // one by one below.
        if (m_state == kRequestCancelled && (top->GetState() < kStateCancelled || top->GetState() > kStateNoNewData)) {
            bool anyImported = false;
            for (int i = 0; i < top->GetChildCount(); ++i)
                anyImported = anyImported || top->GetChild(i)->GetState() == kStateImported;
            if (!anyImported)
                top->SetCancelled();
        }
        // A file that a split divided among requests tells its own result once, through the
        // report its parts share; each part tells of its own series here.
        import::DividedFileReport* divided = top->GetDividedReport().get();
        if (top->GetState() == kStateCancelled) {
            if (divided) {
                divided->AddCancelled();
                continue;
            }
            join(cancelledTops, name);
            ++cancelledTopCount;
            continue;
        }
        // A file that failed as a whole is told in one line, and its series are not listed.
        if (top->GetState() == kStateFailed || top->GetState() == kStateNoNewData) {
            const int type = typeFor(top->GetNote(), foundation::kMessageError);
            if (divided) {
                divided->AddFailure(top->GetNote(), type);
            } else {
                message(name + " - " + top->GetNote(), type);
                import::FireImportEvent(kEventTopFailed, 0, 0.0);
            }
            reported = true;
            continue;
        }
        if (top->GetFirstChild() && top->GetFirstChild()->GetType() == kNodeRequest) {
            for (int i = 0; i < top->GetChildCount(); ++i) {
                CImportDataTreeNode* node = top->GetChild(i);
                const long seriesId = database->FindOrAddSeries(node->GetText(), node->data().periodicity, false);
                // This series was still waiting for its download when the request was stopped.
                // Without the change it would be counted as imported further down, because the
                // checked state passes for success there.
                if (top->data().kind == kSourceKindDataSource && m_state == kRequestCancelled &&
                    node->GetState() == kStateChecked)
                    node->SetCancelled();
                // The order of the branches matters. Cancelled series come first, then those
                // without new data, then failures and series with remarks, and what is left is
                // plain success. When old data is being overwritten, a series without new data
                // falls through to the third branch and is treated as an error.
                const int state = node->GetState();
                const bool hasNote = !node->GetNote().empty() || !node->GetWarnings().empty();
                if (state == kStateCancelled) {
                    join(cancelledList, node->GetText());
                    ++cancelledCount;
                    lastCancelled = node;
                    import::FireImportEvent(kEventRequestFailed, seriesId, 0.0);
                } else if (state == kStateNoNewData && !m_overwrite) {
                    join(noNewList, node->GetText());
                    ++noNewCount;
                    lastNoNew = node;
                    import::FireImportEvent(kEventNoNewData, seriesId, 0.0);
                } else if (state == kStateFailed || state == kStateNoNewData || hasNote) {
                    const bool error = state == kStateFailed || state == kStateNoNewData;
                    const int type =
                        typeFor(node->GetNote(), error ? foundation::kMessageError : foundation::kMessageWarning);
                    // A message can be tied to a series only if the series has an id; otherwise it
                    // goes out under the name of the file with the caption of the node.
                    if (seriesId < 1) {
                        message(name + " - " + node->GetMessageCaption() + " - " + node->GetNote(), type);
                    } else {
                        if (!node->GetNote().empty())
                            App().AddSeriesMessage(seriesId, node->GetNote(), type);
                        if (type == foundation::kMessageWarning) {
                            const std::string summary = node->GetWarningSummary();
                            if (!summary.empty()) {
                                App().AddSeriesMessage(seriesId, summary, foundation::kMessageWarning,
                                                       kWarningSummaryFlag);
                                node->WriteWarningsToLog();
                            }
                        }
                    }
                    if (error || type == foundation::kMessageDiagnostic)
                        import::FireImportEvent(kEventRequestFailed, seriesId, 0.0);
                    somethingReported = true;
                    // The series has a remark but was imported, so it counts on both sides, which
                    // later gives the line about the remainder.
                    if (state == kStateImported || state == kStateChecked || state == kStateCheckedFixed)
                        somethingImported = true;
                } else if (state == kStateChecked || state == kStateImported || state == kStateCheckedFixed) {
                    somethingImported = true;
                    import::FireImportEvent(kEventImported, seriesId, 0.0);
                }
            }
        }
        // A single cancelled or unchanged series is told with its own note. From two on, the names
        // are listed without their notes.
        auto single = [&](CImportDataTreeNode* node) {
            const long seriesId = database->FindOrAddSeries(node->GetText(), node->data().periodicity, false);
            if (seriesId < 1)
                message(name + " - " + node->GetMessageCaption() + " - " + node->GetNote(), foundation::kMessageInfo);
            else
                App().AddSeriesMessage(seriesId, node->GetNote(), foundation::kMessageInfo);
        };
        if (cancelledCount == 1)
            single(lastCancelled);
        else if (cancelledCount > 1)
            AddListMessages(name + " - Cancelled import for: ", cancelledList, cancelledCount);
        if (cancelledCount > 0)
            somethingReported = true;
        if (noNewCount == 1) {
            single(lastNoNew);
        } else if (noNewCount > 1) {
            // If nothing at all was imported, one line for the file replaces the list of names.
            if (!somethingImported) {
                std::string text = name + " - No new data is available.";
                if (top->data().kind < 6 && !m_overwrite)
                    text += " The option to overwrite old data was turned off and no new data was available.";
                message(text, foundation::kMessageInfo);
            } else {
                AddListMessages(name + " - No new data available for: ", noNewList, noNewCount);
            }
        }
        if (noNewCount > 0)
            somethingReported = true;
        const long unreadable = top->GetTextRows() ? top->GetTextRows()->unreadableValues : 0;
        // A part hands over what it found and prints none of the closing lines below; the shared
        // report prints them for the whole file.
        if (divided) {
            divided->AddPart(somethingImported, somethingReported, top->GetNote(), unreadable, m_task != 0);
            reported = reported || somethingReported;
            continue;
        }
        // A text file's own warnings: lines and values left out, columns renamed.
        const std::string fileNote =
            import::FileWarnings(top->data().kind, top->GetNote(), unreadable, somethingImported);
        if (!fileNote.empty()) {
            // Kept in the import log too, beside the data warnings.
            top->AppendToLog({fileNote});
            message(name + " - " + fileNote, foundation::kMessageWarning);
            somethingReported = true;
        }
        if (somethingImported && somethingReported) {
            // "Remainder" is used as soon as something else was said about the file. A file
            // without any remark joins the list of successes, so that ten good files make one
            // message and not ten.
            message(name + " - The remainder of the import was successful.", foundation::kMessageInfo);
        } else if (somethingImported) {
            join(successful, name);
            ++successfulCount;
        } else if (!somethingReported && m_task != 0) {
            message(name + " - No action was performed.", foundation::kMessageInfo);
        }
        reported = reported || somethingReported;
    }
    if (successfulCount == 1)
        message(successful + " - Import successful.", foundation::kMessageInfo);
    else if (successfulCount > 1)
        AddListMessages("Import successful for: ", successful, successfulCount);
    if (cancelledTopCount == 1)
        message(cancelledTops + " - Import cancelled.", foundation::kMessageInfo);
    else if (cancelledTopCount > 1)
        AddListMessages("Import cancelled for: ", cancelledTops, cancelledTopCount);
    return reported;
}

void CImportRequest::AddListMessages(const std::string& prefix, const std::string& names, int count)
{
    std::string rest = names;
    int counted = 0;
    int flags = 0;
    // Cuts the joined names into messages of ten. With 23 names the chunks hold 10, 10 and 3 names
    // while counted goes 10, 20, 30, and the third chunk empties the rest.
    while (counted < count && !rest.empty()) {
        const int start = foundation::FindTokenStart(rest, ',', kNamesPerMessage - 1, true, false);
        std::string chunk;
        const size_t comma = start < 0 ? std::string::npos : rest.find(',', static_cast<size_t>(start));
        constexpr size_t kShortest = 3;
        // No further full chunk can be cut off, so everything left goes into this message, and
        // emptying rest ends the loop.
        if (start < 0 || comma == std::string::npos || comma < kShortest) {
            chunk = rest;
            rest.clear();
        } else {
            chunk = rest.substr(0, comma);
            // Skips the comma as well, so the next chunk starts with a name.
            rest = rest.substr(comma + 1);
        }
        App().AddMessage(kSourceImport, prefix + chunk, foundation::kMessageInfo, flags);
        flags = kFollowUpMessage;
        counted += kNamesPerMessage;
    }
}
