#pragma once

#include "database/common/IDList.h"
#include "foundation/AppServices.h"
#include "foundation/ScopedPairs.h"
#include "foundation/time/DateTime.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class CDatabaseManager;
class CDataSource;
struct CHistoryRequest;
class CExchangeInfo;
class CImportDataTreeNode;
class CUDBDatabase;
class CUDBImportDataTable;
class CTextFileValidator;
namespace import::metastock {
class Folder;
}

// The states of a queued import.
enum ImportRequestState : int {
    kRequestNew = 0,
    kRequestReady = 1,
    kRequestRunning = 2,
    kRequestDone = 3,
    kRequestCancelled = 4,
    kRequestFinished = 5,
};

// One entry of a request's file list.
struct CImportFileData {
    std::string path;
    foundation::DateTime date{0.0}; // zero: from the beginning
    CIDList seriesIds;
};

// One queued import: text files, MetaStock folders, downloads or a group update, as a tree of
// import nodes below an empty root (a top node per source, a request node per target series).
// The import manager queues it and runs it on its worker thread; Finish reports the results.
class CImportRequest {
public:
    // database may be null: one is then acquired from the pool (when there is one).
    CImportRequest(long groupId, CUDBDatabase* database, CDatabaseManager* pool = nullptr);
    ~CImportRequest();
    CImportRequest(const CImportRequest&) = delete;
    CImportRequest& operator=(const CImportRequest&) = delete;

    void CopySettingsFrom(const CImportRequest& other);
    bool InitializeTree();

    // ---- creation ----
    bool CreateForFiles(const std::vector<std::string>& fileNames, bool overwrite, long seriesId);
    // Brings every series of the group up to date: barsBack 0 from one bar after its last bar,
    // 1 re-fetching the last bar, n from n-1 bars before it, negative from its first bar.
    bool CreateForGroupUpdate(bool updateAll, int barsBack);
    bool CreateGroupUpdateNodes(bool updateAll, int barsBack, bool& skippedSeries, bool& unchangedFiles);
    bool AddUpdateFileNode(const std::string& path, const std::string& symbol, const std::string& name, long seriesId,
                           std::int32_t periodicity);
    CImportDataTreeNode* AddGapFillNode(CUDBDatabase* database, long seriesId);
    // Whether a request node uses a source whose external downloader keeps local data; asks the
    // sources once and presets the update-needed flag when one's data are behind.
    bool CheckDataSourceUpdates();
    bool IsUpdateNeeded() const { return m_updateNeeded; }
    // The user's choice whether the sources' external downloader runs before the download.
    void SetUpdateNeeded(bool needed) { m_updateNeeded = needed; }
    CExchangeInfo* GetExchangeInfo(CUDBDatabase* database, long exchangeId);
    bool CreateForDataSource(long sourceType, const std::vector<std::string>& symbols, std::int32_t periodicity,
                             foundation::DateTime start, foundation::DateTime end);

    // ---- the tree ----
    void AddFileToList(const std::string& path, foundation::DateTime date, long seriesId);
    void RemoveFileEntry(const std::string& path);
    bool GeneralFile_CreateFileNodesFromList(bool noTargetSeries);
    CImportDataTreeNode* CreateFileNode(const std::string& path);
    CImportDataTreeNode* CreateDataSourceNode(CUDBDatabase* database, long sourceId, std::int32_t periodicity);
    bool AddSeriesNode(const std::string& symbol, const std::string& name, short marketType, long exchangeId);
    CImportDataTreeNode* CreateRequestNode(CImportDataTreeNode* parent, const std::string& symbol,
                                           const std::string& name, long exchangeId, long seriesId,
                                           std::int32_t periodicity, foundation::DateTime start,
                                           foundation::DateTime end, short marketType);
    bool HasImportItems() const;
    bool NeedsSplit() const;
    // The next part of a request that must be split; null when nothing more moves.
    std::unique_ptr<CImportRequest> SplitOff();
    int CountNodesWithTable(const std::string& name) const;
    void AssignTargetSeriesIds(CUDBDatabase* database);

    // ---- MetaStock folders ----
    bool OpenMetaStockDirectory(CImportDataTreeNode* node);
    bool AddMetaStockSecurityNodes(CUDBDatabase* database, CImportDataTreeNode* folderNode, const CIDList& targetIds,
                                   bool noTargetSeries);
    bool FindMetaStockSecurity(CImportDataTreeNode* requestNode);
    bool ImportMetaStockDirectory(CUDBDatabase* database, CImportDataTreeNode* folderNode);
    bool ReadMetaStockSecurities(CUDBDatabase* database, CImportDataTreeNode* folderNode);
    bool ImportMetaStockSecurity(CUDBDatabase* database, CImportDataTreeNode* securityNode,
                                 CImportDataTreeNode* folderNode);
    void CloseMetaStockDirectories();

    // ---- running ----
    // Runs the queued request on the import worker: first the whole-file pass of its text files
    // (PrepareTextFiles), then the import.
    void Run(foundation::TaskHandle parentTask);
    // The pass over the whole of each text file that creation only checked from its first lines:
    // its working copy and the test attach that finds its series. A file that fails here fails
    // as its import would (its node failed with the reason, the request's import failed). Does
    // nothing for files the wizard has prepared already.
    bool PrepareTextFiles();
    // Where Run hands the parts of a request that the pass found too large for one (the queue,
    // behind the running request); none: the request imports every series itself.
    using PartSink = std::function<void(std::unique_ptr<CImportRequest> part)>;
    void SetPartSink(PartSink sink) { m_partSink = std::move(sink); }
    bool ImportFiles(CUDBDatabase* database);
    bool ImportTextFileNode(CImportDataTreeNode* node);
    bool ReattachTable(CUDBDatabase* database, CImportDataTreeNode* node);
    bool ImportTableNode(CUDBDatabase* database, CImportDataTreeNode* requestNode, CImportDataTreeNode* fileNode);
    void RecordLastFile(CUDBDatabase* database, CImportDataTreeNode* requestNode, CImportDataTreeNode* fileNode);
    bool PrepareTextFileNode(CUDBDatabase* database, CImportDataTreeNode* fileNode, bool updateMatchingOnly,
                             bool canAsk);
    bool MatchGroupTickers(CUDBDatabase* database, CImportDataTreeNode* fileNode);
    bool UpdateState(CUDBDatabase* database, bool keepPending);
    void CheckCancelled();
    void Cancel();
    bool Finish(CUDBDatabase* database);
    bool ReportResults(CUDBDatabase* database);
    void AddListMessages(const std::string& prefix, const std::string& names, int count);
    // Warns where imported bars meet older ones with a jump that looks like a missed split.
    void PostSplitNotices(CUDBDatabase* database);
    void CheckSplitAtSeam(CUDBDatabase* database, const std::string& ticker, std::int32_t periodicity,
                          foundation::DateTime seam, bool withPrevious, foundation::DateTime otherSeam);

    // ---- downloads from a data source ----
    bool RequestFromDataSource(CUDBDatabase* database);
    bool CheckSourceNeedsUpdate(CUDBDatabase* database, CDataSource* source, long sourceId, int delayForEod);
    bool OnHistoricalData(CUDBDatabase* database, const CHistoryRequest& history, CImportDataTreeNode* node);
    bool CreateDownloadTable(CUDBDatabase* database, CImportDataTreeNode* node, const CHistoryRequest& history);
    bool MergeDownloadedBars(CImportDataTreeNode* node);
    void OnSourceError(CImportDataTreeNode* node, const std::string& text, bool asNote);
    void OnRequestProgress(long dataId, float percent);
    void SetImportFailed() { m_importFailed = true; }

    // ---- what the manager reads and writes ----
    CImportDataTreeNode* GetTree() const { return m_tree.get(); }
    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    std::atomic<int>& UseCount() { return m_useCount; }
    bool IsImportFailed() const { return m_importFailed; }
    bool GetOverwrite() const { return m_overwrite; }
    void SetOverwrite(bool overwrite) { m_overwrite = overwrite; }
    long GetExchangeId() const { return m_exchangeId; }
    void SetExchangeId(long id) { m_exchangeId = id; }
    long GetGroupId() const { return m_groupId; }
    CDataSource* GetDataSource() const { return m_dataSource; }
    void SetDataSource(CDataSource* source) { m_dataSource = source; }
    foundation::TaskHandle GetTask() const { return m_task; }
    int GetWizardChoice() const { return m_wizardChoice; }
    void SetWizardChoice(int choice) { m_wizardChoice = choice; }
    // How a file that holds many tickers on one date is split when the user must be asked:
    // true to update only the group's matching series. Without an answerer the matching ones.
    using TickerQuestion = std::function<bool(const std::string& fileName)>;
    void SetTickerQuestion(TickerQuestion question) { m_tickerQuestion = std::move(question); }
    const std::vector<CImportFileData>& GetFiles() const { return m_files; }

    // ---- what the import wizard edits ----
    // The request's own portfolio object (lent or acquired at construction); the wizard reads
    // through it on the main thread before the request is queued.
    CUDBDatabase* GetDatabase() const { return m_database; }
    void SetGroupId(long groupId) { m_groupId = groupId; }
    void SetDateRange(foundation::DateTime start, foundation::DateTime end)
    {
        m_startDate = start;
        m_endDate = end;
    }
    void SetAddDisplayField(bool add) { m_addDisplayField = add; }
    bool GetAddDisplayField() const { return m_addDisplayField; }
    // The first error text a creation step left.
    const std::string& GetFirstError() const { return m_firstError; }
    // Why the files were refused, file by file ("ABC.csv - <reason>", a line each); empty when
    // none was.
    std::string GetRefusalText() const;
    // Sets a validator up for a text-file node: opens its file (or readFrom, the copy a client's
    // call took of it), assigns the default settings, names a fresh working copy and attaches it as
    // a test through this request when validated. False, with the node failed, when the file
    // cannot be opened.
    bool LoadTextFileNode(CImportDataTreeNode* node, CTextFileValidator& validator, const std::string& readFrom = {});

    // Whether a text file's rows may stay in its working copy until the merge (true, the default):
    // a new series then takes them straight from the file. False reads every file into its import
    // table first, as imports into existing series do.
    void SetDeferTextRows(bool defer) { m_deferTextRows = defer; }

    // The program-wide counter that names import tables ("Import Data:<n>").
    static long NextTableNumber();

private:
    const import::metastock::Folder* metaStockFolder(const CImportDataTreeNode* node) const;
    // Drops the temporary import tables of the tree from the connection.
    void dropImportTables(CUDBDatabase* database);
    CUDBDatabase* acquire(const char* tag);
    void release(const char* tag, CUDBDatabase* database);
    // Takes each text file as it is now (a plain copy) and checks it from its first lines; the
    // whole pass waits for Run, kept on the file's node.
    bool validateTextFiles(bool stopAtFirstFailure);
    // The validator's test attach goes through this request, for the node.
    void bindTestAttacher(CImportDataTreeNode* node, CTextFileValidator& validator);
    void reportValidationFailure(CImportDataTreeNode* node, const CTextFileValidator& validator);

    PartSink m_partSink;

    CUDBDatabase* m_database = nullptr;
    CDatabaseManager* m_pool = nullptr;
    bool m_lentDatabase = false;
    std::unique_ptr<CImportDataTreeNode> m_tree;
    bool m_overwrite = false;
    std::vector<CImportFileData> m_files;
    foundation::HeldTask m_task;
    long m_exchangeId = 0;
    bool m_keepEmptyRecords = false;
    bool m_deferTextRows = true;
    foundation::DateTime m_startDate{0.0};
    foundation::DateTime m_endDate{0.0};
    bool m_addDisplayField = false;
    long m_groupId = 0;
    bool m_groupChanged = false;
    int m_wizardChoice = -1;
    CDataSource* m_dataSource = nullptr;
    float m_progressTotal = 0;
    std::atomic<int> m_state{kRequestNew};
    std::atomic<int> m_pendingCallbacks{0};
    std::atomic<int> m_useCount{0};
    bool m_sourceError = false;
    bool m_importFailed = false;
    // The data manager held off while the request runs; ended when it is over or the request goes.
    std::optional<foundation::DataManagerSuspension> m_dataManagerSuspension;
    std::string m_firstError;
    bool m_finished = false;
    bool m_sourcesChecked = false;
    bool m_usesUpdatableSource = false;
    bool m_updateNeeded = false;
    std::unique_ptr<CExchangeInfo> m_exchange;
    std::vector<std::unique_ptr<import::metastock::Folder>> m_metaStockFolders;
    long m_exchangeCacheId = 0;
    TickerQuestion m_tickerQuestion;
};
