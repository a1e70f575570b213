#pragma once

#include "foundation/time/DateTime.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class CDatabaseManager;
class CUDBDatabase;
class CUDBMessagesSet;

class CGlobalLockSet;

namespace processing {

class MainThreadDispatcher;
class MessageHost;
class MessageListView;
class MessageSoundPlayer;
struct MessageRow;

// Message flags.
enum MessageFlags : std::int32_t {
    kMessageChecked = 0x1,
    kMessageNoSourceName = 0x10,
    kMessageNoSound = 0x100,
    kMessageCompletionSound = 0x200,
    kMessageNote = 0x10000,
    kMessagePossibleSplit = 0x20000,
    kMessageAbnormalClose = 0x40000,
    kMessageDataDialogPage2 = 0x80000,
    kMessageImportLog = 0x100000,
};

// Parts of a display refresh.
enum MessageDisplayParts : unsigned {
    kDisplayCombo = 0x1,
    kDisplayGrid = 0x2,
    kDisplayBoth = 0x3,
};

} // namespace processing

// The arguments of one message.
struct CMessageRecord {
    long fieldId = 0;
    long dataId = 0;  // filled from the field when a field id is given
    long groupId = 0; // a group, or a message source code; filled from the field likewise
    std::string text;
    int type = 0;
    std::int32_t flags = 0;
    foundation::DateTime date = foundation::DateTime::Null(); // null or zero: now
    // The work directory whose portfolio the message belongs to (empty: the one open when it is
    // added); a message kept for one portfolio is never stored into another.
    std::string folder;
};

// The program's log of messages and alerts: rows of the portfolio's Messages table, added from
// any thread, trimmed past 500 rows, announced with the sound of their kind and shown in the
// Messages and Alerts window and the toolbar list. The displays are touched on the main thread
// only: a refresh asked elsewhere (or while the main thread holds a global lock) is recorded and
// one request is posted to the main thread.
//
// Calls it posted that run after its destruction do nothing.
class CMessageManager {
public:
    static constexpr int kTrimAbove = 500;
    static constexpr int kTrimKeep = 400;
    // More queued single rows than this refresh the grid in full.
    static constexpr std::size_t kMaxQueuedRows = 5;
    // A full grid fill of more rows shows progress.
    static constexpr int kProgressAboveRows = 100;
    static constexpr int kComboRows = 10;
    // Every this many re-posted requests the post loop is reported.
    static constexpr int kPostLoopReportEvery = 100;
    // How long a message's write waits for the portfolio's write lock: a message often reports a
    // write refused for that very lock, and must not wait for it again. Past it the message is
    // kept and stored once the portfolio is free.
    static constexpr std::chrono::milliseconds kStorePatience{250};
    // How often kept messages are tried again while the portfolio stays busy.
    static constexpr std::chrono::milliseconds kKeptRetry{500};

    // All borrowed; pool, dispatcher, host and sound may be null (nothing acquired, posted, asked
    // or played). clock: seconds, for the one-sound-per-second rule.
    CMessageManager(CGlobalLockSet& locks, CDatabaseManager* pool, processing::MainThreadDispatcher* dispatcher,
                    processing::MessageHost* host, processing::MessageSoundPlayer* sound,
                    std::function<double()> clock = {});
    ~CMessageManager();
    CMessageManager(const CMessageManager&) = delete;
    CMessageManager& operator=(const CMessageManager&) = delete;

    void AddMessage(CMessageRecord record);
    void AddSeriesMessage(long dataId, const std::string& text, int type, std::int32_t flags,
                          foundation::DateTime date = foundation::DateTime::Null());
    void AddFieldMessage(long fieldId, const std::string& text, int type, std::int32_t flags,
                         foundation::DateTime date = foundation::DateTime::Null());
    void AddGroupMessage(long groupId, const std::string& text, int type, std::int32_t flags,
                         foundation::DateTime date = foundation::DateTime::Null());

    // Stores the messages added while the portfolio was held by an operation that has it to itself,
    // or while another program held its write lock (each is stored by the next message added, too;
    // a message kept for the lock is tried again on a thread of the manager's until stored);
    // nothing while it is still held.
    void StoreKeptMessages();
    std::size_t GetKeptMessageCount() const;
    // The kept messages of the work directory (its path ends with "/") that could not be stored
    // are appended to its file of kept messages (kKeptFileName) and no longer kept: the end of the
    // program and a change of work directory leave them beside their portfolio. How many.
    std::size_t WriteOutKept(const std::string& folder);
    // The messages of the work directory's file of kept messages are kept again, ahead of those
    // kept since, the file removed, and stored when the portfolio can take them. How many.
    std::size_t ReadInKept(const std::string& folder);
    static constexpr const char* kKeptFileName = "VQMessages.kept";
    // The most messages read from one file of kept messages.
    static constexpr std::size_t kMaxKeptInFile = 2000;

    void RemoveOldMessages(CUDBDatabase* database);
    // Refreshes now when it can; otherwise records the refresh, posts one request and answers
    // false. messageId 0: every message.
    bool UpdateMessageList(CUDBDatabase* database, long messageId, unsigned parts);
    // The main thread's handler of the posted request.
    void HandleMessageUpdate();
    void BeginBatch();
    void EndBatch();
    void SetMessageChecked(long messageId, bool checked, CUDBDatabase* database);
    void RemoveMessage(long messageId, CUDBDatabase* database);
    // Rows whose checked flag equals checked; -1 without a database.
    int CountMessages(bool checked, CUDBDatabase* database);
    void AttachWindow(processing::MessageListView* window);
    void RequestRemoveChecked();
    bool Shutdown();

    long GetPendingMessage() const;
    bool HasPendingMessage() const { return GetPendingMessage() != 0; }
    long GetPendingCompactionMessage() const;
    void SetPendingCompactionMessage(long messageId);

    // The sound event of a message; -1 for none.
    static int SoundEventFor(int type, std::int32_t flags);

private:
    // Writes one message and announces it (its event, the displays, its sound); false when the
    // portfolio's write lock could not be had within kStorePatience: nothing written or announced.
    bool Store(CUDBDatabase* database, CMessageRecord record);
    void Keep(CMessageRecord record);
    // Kept for the lock (ahead of the kept ones, or after them): stored by the keeper thread once
    // the portfolio is free.
    void KeepForLock(std::vector<CMessageRecord> records, bool first);
    void RunKeeper();
    // Stores the kept line in order; false when the lock stopped it: the rest stay kept, in order.
    // A message of another work directory than the open one goes to that one's file instead.
    bool StoreKept(CUDBDatabase* database);
    // Appends the messages to the folder's file of kept messages; whether they were written.
    static bool AppendToKeptFile(const std::string& folder, const std::vector<CMessageRecord>& records);
    bool CanRefreshNow() const;
    // Runs the refresh on the main thread; whether every requested part was done.
    bool RefreshNow(CUDBDatabase* database, long messageId, unsigned parts);
    void FillGrid(CUDBDatabase* database);
    void FillCombo(CUDBDatabase* database);
    static processing::MessageRow RowOf(CUDBMessagesSet& set);
    void RecordRefresh(long messageId);
    // Posts the request unless one is waiting or a batch runs; under m_stateMutex.
    void PostRequestLocked();
    void Post(std::function<void()> call);
    void PlaySoundFor(const CMessageRecord& record);

    CGlobalLockSet& m_locks;
    CDatabaseManager* m_pool;
    processing::MainThreadDispatcher* m_dispatcher;
    processing::MessageHost* m_host;
    processing::MessageSoundPlayer* m_sound;
    std::function<double()> m_clock;
    // Posted calls hold it weakly: gone, the manager is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);

    // The members below are shared by adding threads and the main thread.
    mutable std::mutex m_stateMutex;
    processing::MessageListView* m_window = nullptr;
    long m_pendingMessage = 0;
    long m_pendingCompactionMessage = 0;
    bool m_batch = false;
    bool m_fullRefreshRequested = false;
    bool m_refreshing = false;
    bool m_updatePosted = false;
    int m_postCount = 0;
    std::vector<long> m_queuedMessageIds;
    // Added while the pool refused the portfolio to every thread but an operation's.
    std::vector<CMessageRecord> m_keptMessages;
    // A thread is storing the kept line (StoreKept); m_keptInStore of them are out of the list
    // while their row is written.
    bool m_storingKept = false;
    std::size_t m_keptInStore = 0;
    // Told when a thread stops storing the kept line.
    std::condition_variable m_keptStoreEnded;
    long long m_lastSoundSecond = 0;
    int m_lastSoundLevel = 0;
    // Tries kept messages again while any waits for the lock; ends with the manager.
    std::condition_variable m_keeperWake;
    bool m_keeperStop = false;
    bool m_keptForLock = false;
    std::thread m_keeper;
};
