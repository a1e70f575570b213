/*
 * Turns messages about series, fields and groups into rows of the Messages table and keeps the
 * grid, toolbar list, sounds and message events in step with them. A message goes through
 * AddMessage to Store; if the portfolio is held or locked it joins a kept line, which a later
 * message, the retry thread or StoreKeptMessages stores in order. Display changes pass through
 * UpdateMessageList, which refreshes at once when the main thread may do so and otherwise records
 * the work for HandleMessageUpdate to serve from a posted call. m_stateMutex guards the kept line,
 * the queues and the flags; database and window calls run without it.
 */
#include "processing/messages/MessageManager.h"

#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBMessagesTable.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "platform/WriteGate.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/messages/MessageListView.h"
#include "processing/messages/MessageSoundPlayer.h"
#include "processing/services/GlobalLockSet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>

using database::PortfolioHold;
using processing::kDisplayBoth;
using processing::kDisplayCombo;
using processing::kDisplayGrid;
using processing::MessageRow;

namespace {

// Jet's "object not found": a portfolio without a Messages table, not worth a report.
constexpr long kErrorObjectNotFound = 3011;

// An invalid date or the value 0.0 stands for "no date given"; AddMessage replaces it by the
// present time before the message can be kept, so a message stored later still shows when it
// arose.
bool isNow(const foundation::DateTime& date)
{
    return !date.IsValid() || date.Value() == 0.0;
}

// The first line of a file of kept messages: what it is, and the version of its lines.
constexpr const char* kKeptFileHeader = "Orvanta kept messages 1";

// A message's text on one line of the file: backslash, tab and line ends escaped.
std::string escaped(const std::string& text)
{
    // Tab separates the fields and a line feed ends the record, so neither may appear raw in the
    // text. The backslash is escaped too: a text holding a backslash followed by the letter t gets
    // a second backslash and comes back as it was, not as a tab.
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string unescaped(const std::string& text)
{
    // The inverse of escaped. The character after a backslash is consumed with it, so a doubled
    // backslash gives one. An unknown escape gives the character itself, and a lone backslash at
    // the very end of the text is kept.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 't' ? '\t' : next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

// One line: field, series, group, type, flags, date (days) and the text; numbers in the C locale.
std::string keptLine(const CMessageRecord& record)
{
    // The folder is not written, since the file lies in it; ReadInKept puts it back. For series 7,
    // type 1, no flags and the date 45000.5 the line starts with 0, 7, 0, 1, 0 and 45000.5, a tab
    // after each, and then the text.
    std::string line;
    // Room for the longest long long (20 characters) and for the shortest exact form of a double.
    // std::to_chars writes no terminating zero, so the returned end pointer gives the length.
    char number[64];
    for (const long long value : {static_cast<long long>(record.fieldId), static_cast<long long>(record.dataId),
                                  static_cast<long long>(record.groupId), static_cast<long long>(record.type),
                                  static_cast<long long>(record.flags)}) {
        line.append(number, std::to_chars(number, number + sizeof number, value).ptr);
        line += '\t';
    }
    // Without a precision std::to_chars writes the shortest digits that read back as the same
    // double, so the date survives the file unchanged.
    line.append(number, std::to_chars(number, number + sizeof number, record.date.Value()).ptr);
    return line + '\t' + escaped(record.text) + '\n';
}

// The message of a line; false for a line that is not one (it is skipped).
bool parseKeptLine(const std::string& line, CMessageRecord& record)
{
    // The record's fields are set after all six numbers have been read, so a line with a bad
    // number leaves the record untouched. The order of the numbers must stay that of keptLine.
    std::size_t start = 0;
    long long whole[5] = {};
    for (long long& value : whole) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string::npos)
            return false;
        const auto [end, error] = std::from_chars(line.data() + start, line.data() + tab, value);
        // The number must fill its field up to the tab: "12x" stops at the x and an empty field
        // gives an error, and both make the line invalid.
        if (error != std::errc() || end != line.data() + tab)
            return false;
        start = tab + 1;
    }
    const std::size_t tab = line.find('\t', start);
    double date = 0.0;
    if (tab == std::string::npos)
        return false;
    const auto [end, error] = std::from_chars(line.data() + start, line.data() + tab, date);
    if (error != std::errc() || end != line.data() + tab)
        return false;
    record.fieldId = static_cast<long>(whole[0]);
    record.dataId = static_cast<long>(whole[1]);
    record.groupId = static_cast<long>(whole[2]);
    record.type = static_cast<int>(whole[3]);
    record.flags = static_cast<std::int32_t>(whole[4]);
    record.date = foundation::DateTime(date);
    // Everything behind the sixth tab is text. A line with an empty text is refused like a
    // malformed one.
    record.text = unescaped(line.substr(tab + 1));
    return !record.text.empty();
}

std::string currentFolder()
{
    return foundation::App().GetWorkDirectory();
}

} // namespace

// The host, the dispatcher and the sound player may be null; their uses here are checked. The
// clock gives seconds and serves the once-a-second rule of PlaySoundFor; without one the system's
// time is used.
CMessageManager::CMessageManager(CGlobalLockSet& locks, CDatabaseManager* pool,
                                 processing::MainThreadDispatcher* dispatcher, processing::MessageHost* host,
                                 processing::MessageSoundPlayer* sound, std::function<double()> clock)
    : m_locks(locks), m_pool(pool), m_dispatcher(dispatcher), m_host(host), m_sound(sound), m_clock(std::move(clock))
{
    if (!m_clock)
        m_clock = [] { return foundation::GetCurrentTimeSeconds(); };
}

CMessageManager::~CMessageManager()
{
    {
        // The flag is set under the mutex, so the retry thread cannot test it and then fall asleep
        // past the notification. The mutex is released before the join because the thread needs it
        // to wake up and end.
        std::lock_guard lock(m_stateMutex);
        m_keeperStop = true;
    }
    m_keeperWake.notify_all();
    if (m_keeper.joinable())
        m_keeper.join();
}

// The first three values of the record are field, series and group; 0 stands for none. The three
// Add functions differ just in which of them they fill.
void CMessageManager::AddSeriesMessage(long dataId, const std::string& text, int type, std::int32_t flags,
                                       foundation::DateTime date)
{
    AddMessage({0, dataId, 0, text, type, flags, date});
}

// The series and group of the field stay 0 here; Store looks them up together with the field's
// name when the row is written.
void CMessageManager::AddFieldMessage(long fieldId, const std::string& text, int type, std::int32_t flags,
                                      foundation::DateTime date)
{
    AddMessage({fieldId, 0, 0, text, type, flags, date});
}

void CMessageManager::AddGroupMessage(long groupId, const std::string& text, int type, std::int32_t flags,
                                      foundation::DateTime date)
{
    AddMessage({0, 0, groupId, text, type, flags, date});
}

// Can be called on any thread, and from within Store by way of a report or the trimming notice.
// The message is stored, joins the kept line or, when the portfolio cannot be had for another
// reason, is shown in a box or passed on as a "Suppressed Message" event.
void CMessageManager::AddMessage(CMessageRecord record)
{
    if (isNow(record.date))
        record.date = foundation::DateTime::Now();
    // The folder ties the message to the portfolio that was current when it arose. StoreKept
    // compares it later, since the work directory may have changed while the message waited.
    if (record.folder.empty())
        record.folder = currentFolder();

    // While an operation has the portfolio to itself (compaction, repair, change of work
    // directory) the message waits for its end, neither boxed in front of the user nor lost.
    if (m_host && m_host->IsPortfolioHeldForOperation()) {
        Keep(std::move(record));
        return;
    }
    PortfolioHold database(m_pool, nullptr, "MM:AM");
    if (!database) {
        // The pool refuses this thread for the moment, which is a delay and not a failure: the
        // message is kept instead of being reported as lost.
        if (m_pool && m_pool->IsRefusingCurrentThread()) {
            Keep(std::move(record));
            return;
        }
        // A box needs the main thread and a visible main frame, and it stays until the user
        // answers. With a global lock held the other threads would wait for that answer too, so no
        // box is shown then.
        if (m_host && m_host->IsMainFrameVisible() && m_host->IsMainThread() && !m_locks.HoldsAnyGlobalLock())
            m_host->ShowErrorBox("Orvanta could not access the Portfolio database to add the following message:\n\n" +
                                     record.text,
                                 "Message Could Not Be Added");
        else if (m_host && m_host->HasAuto())
            m_host->FireMessageEvent("Suppressed Message: " + record.text, record.type, record.date, record.dataId,
                                     record.groupId);
        return;
    }
    // Messages kept while the portfolio was held go first, in the order they came: while kept ones
    // wait or are being stored, this one joins their line instead of passing them.
    bool drain = false;
    {
        std::lock_guard lock(m_stateMutex);
        // The thread that is storing empties the line until nothing is left, so a message appended
        // here is stored by it. This is also the way out for a message added from within Store: it
        // does not start a second loop.
        if (m_storingKept) {
            m_keptMessages.push_back(std::move(record));
            return;
        }
        if (!m_keptMessages.empty()) {
            m_keptMessages.push_back(std::move(record));
            drain = true;
        }
    }
    // StoreKept is called after the mutex has been released, because it locks the same mutex
    // itself. Its result needs no handling: on a locked database it has already put the message
    // back and asked for a retry.
    if (drain) {
        StoreKept(database.get());
        return;
    }
    // Store gets a copy, so the record kept after a refusal still has its original text. If the
    // copy's field name were kept with it, the next try would put the name in front a second time.
    if (!Store(database.get(), record))
        KeepForLock({std::move(record)}, false);
}

// The line is looked at first, so that with nothing kept the portfolio is not asked for. If it
// cannot be had, the messages stay in the line.
void CMessageManager::StoreKeptMessages()
{
    {
        std::lock_guard lock(m_stateMutex);
        if (m_keptMessages.empty())
            return;
    }
    PortfolioHold database(m_pool, nullptr, "MM:SKM");
    if (database)
        StoreKept(database.get());
}

std::size_t CMessageManager::GetKeptMessageCount() const
{
    std::lock_guard lock(m_stateMutex);
    // A message taken out to be stored is still kept until its row is written.
    return m_keptMessages.size() + (m_storingKept ? m_keptInStore : 0);
}

// Moves the kept messages of one folder into that folder's file and returns how many were written.
// It waits for a running store to end, so it must not be called from within a store on the same
// thread, which would wait for itself.
std::size_t CMessageManager::WriteOutKept(const std::string& folder)
{
    std::vector<CMessageRecord> out;
    {
        std::unique_lock lock(m_stateMutex);
        // A message another thread is storing is either written or back in the line when it ends
        // (within the store's short patience).
        m_keptStoreEnded.wait(lock, [&] { return !m_storingKept; });
        // The stable partition keeps the order within both groups. With messages kept for A, B and
        // A and the folder A, the line keeps B and both A messages go to the file in the order
        // they came.
        const auto theirs =
            std::stable_partition(m_keptMessages.begin(), m_keptMessages.end(),
                                  [&](const CMessageRecord& record) { return record.folder != folder; });
        out.assign(std::make_move_iterator(theirs), std::make_move_iterator(m_keptMessages.end()));
        m_keptMessages.erase(theirs, m_keptMessages.end());
    }
    if (out.empty())
        return 0;
    if (!AppendToKeptFile(folder, out)) {
        // Not written: they stay kept rather than lost.
        std::lock_guard lock(m_stateMutex);
        // The mutex was free during the write, so newer messages may have joined the line; the old
        // ones go back in front of them.
        m_keptMessages.insert(m_keptMessages.begin(), std::make_move_iterator(out.begin()),
                              std::make_move_iterator(out.end()));
        return 0;
    }
    return out.size();
}

bool CMessageManager::AppendToKeptFile(const std::string& folder, const std::vector<CMessageRecord>& records)
{
    if (folder.empty())
        return false;
    // Folder and file name are joined as they are; no separator is added.
    const std::string path = folder + kKeptFileName;
    std::error_code error;
    // This has to be asked before the stream is opened, since opening for append creates the file
    // and the header would then never be written.
    const bool fresh = !std::filesystem::exists(path, error);
    // Append keeps what an earlier call left there. Binary mode leaves the line feeds as written,
    // so the header compares equal when ReadInKept reads it, also in binary.
    std::ofstream file(path, std::ios::binary | std::ios::app);
    if (!file)
        return false;
    if (fresh)
        file << kKeptFileHeader << "\n";
    for (const CMessageRecord& record : records)
        file << keptLine(record);
    // The stream buffers its output: without the flush a full disk could go unnoticed until the
    // file is closed, after the result has been returned.
    file.flush();
    return static_cast<bool>(file);
}

// Returns the number of messages read, not the number stored: those that cannot be stored at once
// remain in the kept line.
std::size_t CMessageManager::ReadInKept(const std::string& folder)
{
    if (folder.empty())
        return 0;
    const std::string path = folder + kKeptFileName;
    std::vector<CMessageRecord> records;
    {
        // The stream lives in its own block so that the file is closed before it is removed;
        // Windows does not normally delete a file that is still open.
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return 0;
        std::string line;
        if (!std::getline(file, line) || line != kKeptFileHeader)
            return 0; // not a file of this program's: left as it is
        while (records.size() < kMaxKeptInFile && std::getline(file, line)) {
            CMessageRecord record;
            if (parseKeptLine(line, record)) {
                // The line in the file does not name its folder. Without this StoreKept would take
                // the message for another portfolio's and append it to a file again.
                record.folder = folder;
                records.push_back(std::move(record));
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    if (records.empty())
        return 0;
    const std::size_t count = records.size();
    {
        std::lock_guard lock(m_stateMutex);
        // Older than any kept since: they go first.
        m_keptMessages.insert(m_keptMessages.begin(), std::make_move_iterator(records.begin()),
                              std::make_move_iterator(records.end()));
    }
    StoreKeptMessages();
    return count;
}

void CMessageManager::Keep(CMessageRecord record)
{
    std::lock_guard lock(m_stateMutex);
    // The line grows here up to kTrimAbove messages; with that many waiting, a further one is
    // dropped. This bounds the memory used during a long operation.
    if (m_keptMessages.size() < static_cast<std::size_t>(kTrimAbove))
        m_keptMessages.push_back(std::move(record));
}

// Returns false when the database is still locked, with the retry already arranged. True means the
// line has been emptied or another call is emptying it.
bool CMessageManager::StoreKept(CUDBDatabase* db)
{
    // One thread stores the kept line at a time, front first; messages added meanwhile (by other
    // threads, or by a report from within Store) join the end and are stored by this same loop.
    std::unique_lock lock(m_stateMutex);
    if (m_storingKept)
        return true;
    m_storingKept = true;
    const std::string folder = currentFolder();
    while (!m_keptMessages.empty()) {
        CMessageRecord record = std::move(m_keptMessages.front());
        m_keptMessages.erase(m_keptMessages.begin());
        // The message is in neither the line nor the table now; this count lets
        // GetKeptMessageCount include it.
        m_keptInStore = 1;
        // Store takes the mutex itself for the display and the sound and may add messages, so it
        // must run without it. m_storingKept stays set and keeps other calls out meanwhile.
        lock.unlock();
        // Kept for another work directory's portfolio: it waits beside that one, never in this one
        // (a file that cannot be written there loses it: this portfolio may not hold it).
        const bool stored =
            record.folder != folder ? (AppendToKeptFile(record.folder, {record}), true) : Store(db, record);
        lock.lock();
        m_keptInStore = 0;
        if (!stored) {
            // The lock is still another's: this one and those after it wait, in their order.
            m_keptMessages.insert(m_keptMessages.begin(), std::move(record));
            m_storingKept = false;
            m_keptStoreEnded.notify_all();
            lock.unlock();
            // No record is passed, since the message is already back in the line; the call just
            // asks the retry thread for another try. It locks the mutex itself, hence the unlock
            // before it.
            KeepForLock({}, true);
            return false;
        }
    }
    m_storingKept = false;
    m_keptStoreEnded.notify_all();
    return true;
}

// Puts messages into the line, in front or at the end, and has the retry thread try again. Unlike
// Keep it sets no limit, so a message refused by a locked database is not dropped.
void CMessageManager::KeepForLock(std::vector<CMessageRecord> records, bool first)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_keptMessages.insert(first ? m_keptMessages.begin() : m_keptMessages.end(),
                              std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
        m_keptForLock = true;
        if (m_keeperStop)
            return;
        // The thread is started at the first need and then lives until the destructor. The stop
        // flag is tested before it under the same mutex, so none is started once the destructor
        // has set it.
        if (!m_keeper.joinable())
            m_keeper = std::thread([this] { RunKeeper(); });
    }
    m_keeperWake.notify_all();
}

void CMessageManager::RunKeeper()
{
    std::unique_lock lock(m_stateMutex);
    for (;;) {
        m_keeperWake.wait(lock, [&] { return m_keeperStop || m_keptForLock; });
        if (m_keeperStop)
            return;
        // A pause before each try gives the other holder time to finish. The predicate looks at
        // the stop flag alone: further kept messages do not shorten the pause, but the destructor
        // ends it at once.
        if (m_keeperWake.wait_for(lock, kKeptRetry, [&] { return m_keeperStop; }))
            return;
        // Cleared before the try and not after it: a store that finds the database locked again
        // sets it through KeepForLock, and the loop must see that.
        m_keptForLock = false;
        lock.unlock();
        StoreKeptMessages();
        lock.lock();
    }
}

// Returns false just when the database was locked, which asks the caller to keep the message and
// try again. Other database errors are reported and count as settled, since a retry would be no
// help. The record comes by value because the field's name, series and group are filled in here.
bool CMessageManager::Store(CUDBDatabase* db, CMessageRecord record)
{
    if (record.fieldId != 0) {
        long dataId = 0;
        long groupId = 0;
        const std::string name = db->GetFieldName(record.fieldId, &dataId, &groupId);
        record.dataId = dataId;
        record.groupId = groupId;
        // Alerts keep their text as it is; other field messages get the name in front, as in
        // "Name: text".
        if (record.type != foundation::kMessageAlert && record.type != foundation::kMessageAlertOld)
            record.text = name + ": " + record.text;
    }

    long newId = 0;
    long countBefore = 0;
    bool busy = false;
    {
        // The message lock covers just the table work. It must be free again before
        // UpdateMessageList, which cannot refresh while this thread holds a global lock and would
        // merely record the request.
        processing::GlobalLockHold rows(m_locks, CGlobalLockSet::kMessageLock, true);
        if (rows.held()) {
            try {
                // Limits how long this thread waits for a locked database, so that the caller
                // adding a message is not held up; the retry thread takes over the waiting.
                const platform::ScopedWritePatience brief(kStorePatience);
                CUDBMessagesSet set(db);
                set.SetSortOrder(CUDBMessagesSet::kMessageId, true);
                set.Open(kDaoCountRecords);
                countBefore = set.GetRecordCount();
                set.AddNew();
                set.SetDefaults();
                set.m_text = record.text;
                set.m_dateTime = record.date;
                set.m_type = static_cast<short>(record.type);
                set.m_fieldId = static_cast<std::int32_t>(record.fieldId);
                set.m_dataId = static_cast<std::int32_t>(record.dataId);
                set.m_groupId = static_cast<std::int32_t>(record.groupId);
                set.m_flags = record.flags;
                set.Update();
                // The rows are sorted by descending ID, so after the requery the new row should
                // come first. The text is compared in case another row has got in front; newId
                // then stays 0, which makes the display refresh a full one.
                set.Requery();
                if (!set.IsEOF() && set.m_text == record.text)
                    newId = set.m_messageId;
                set.Close();
            } catch (const CDaoException& e) {
                busy = e.GetErrorCode() == foundation::jet::kLocked;
                // False asks for no message about the failure: it would have to be stored in the
                // same table and could fail in the same way.
                if (m_host && !busy)
                    m_host->ReportDaoException(e, false);
            }
        }
    }
    if (busy)
        return false;

    if (m_host)
        m_host->FireMessageEvent(record.text, record.type, record.date, record.dataId, record.groupId);
    UpdateMessageList(db, newId, kDisplayBoth);
    PlaySoundFor(record);
    // The count was taken before the insert: with exactly kTrimAbove rows there the table now
    // holds one more, which is what RemoveOldMessages tests for.
    if (countBefore >= kTrimAbove)
        RemoveOldMessages(db);
    return true;
}

int CMessageManager::SoundEventFor(int type, std::int32_t flags)
{
    using namespace processing;
    // The flags come before the type, and silence before the completion sound. The result -1 means
    // no sound, also for a type not listed below.
    if (flags & kMessageNoSound)
        return -1;
    if (flags & kMessageCompletionSound)
        return kSoundProcessingComplete;
    switch (type) {
    case foundation::kMessageError:
        return kSoundError;
    case foundation::kMessageWarning:
        return kSoundWarning;
    case foundation::kMessageAlert:
        return kSoundNewAlert;
    case foundation::kMessageInfo:
    case foundation::kMessageAlertOld:
    case foundation::kMessageDiagnostic:
        return kSoundInformation;
    default:
        return -1;
    }
}

void CMessageManager::PlaySoundFor(const CMessageRecord& record)
{
    const int level = SoundEventFor(record.type, record.flags);
    if (level < 0)
        return;
    const auto second = static_cast<long long>(std::floor(m_clock()));
    {
        std::lock_guard lock(m_stateMutex);
        // Within one second a further sound plays just when its level is higher. After level 2 a
        // second 2 or a 1 stays silent, while a 3 still plays; a new second starts afresh.
        if (second == m_lastSoundSecond && level <= m_lastSoundLevel)
            return;
        m_lastSoundSecond = second;
        m_lastSoundLevel = level;
    }
    if (m_sound)
        m_sound->PlayEventSound(level);
}

void CMessageManager::RemoveOldMessages(CUDBDatabase* database)
{
    PortfolioHold hold(m_pool, database, "MM:ROM");
    if (!hold)
        return;
    long removed = 0;
    try {
        CUDBMessagesSet set(hold.get());
        set.SetSortOrder(CUDBMessagesSet::kMessageId, false);
        set.Open(kDaoCountRecords | kDaoReadOnly);
        const long count = set.GetRecordCount();
        if (count > kTrimAbove) {
            // The rows are in ascending order, so moving by this count from the first row lands on
            // the oldest one to keep. With 5 rows and 3 to keep, removed is 2, the third row is
            // reached and the two with lower IDs are deleted.
            removed = count - kTrimKeep;
            set.Move(removed);
            const long firstKept = set.m_messageId;
            set.Close();
            hold.get()->Execute("DELETE FROM [Messages] WHERE [Message ID] < ?", {foundation::DbValue(firstKept)});
        }
    } catch (const CDaoException& e) {
        if (m_host)
            m_host->ReportDaoException(e, false);
        return;
    }
    if (removed > 0) {
        // This goes through AddMessage and Store again. The trimming has brought the row count
        // down by then, so the notice does not set off another one.
        AddGroupMessage(foundation::kSourceProcessing,
                        "The " + std::to_string(removed) +
                            " oldest messages have been removed to keep the number of messages below " +
                            std::to_string(kTrimAbove) + ".",
                        foundation::kMessageInfo, 0);
        UpdateMessageList(hold.get(), 0, kDisplayBoth);
    }
}

// The window may be touched on the main thread alone, and not while this thread holds a global
// lock, since the fill reads the database and calls into the window.
bool CMessageManager::CanRefreshNow() const
{
    return m_host && m_host->HasMainFrame() && m_host->IsMainThread() && !m_locks.HoldsAnyGlobalLock();
}

// Message ID 0 asks for a full fill, another ID for that row. Returns true when the refresh was
// done here. Otherwise it is recorded for later, except without a window, where there is nothing
// to show and AttachWindow fills it anew.
bool CMessageManager::UpdateMessageList(CUDBDatabase* database, long messageId, unsigned parts)
{
    bool runNow = CanRefreshNow();
    {
        std::lock_guard lock(m_stateMutex);
        if (!m_window)
            return false;
        // m_refreshing stops a refresh from starting inside another: a message added while the
        // window is being filled, such as the report of a read error, is recorded and shown
        // afterwards.
        runNow = runNow && !m_batch && !m_refreshing;
        if (runNow) {
            m_postCount = 0;
            m_refreshing = true;
        }
    }
    if (runNow) {
        bool done = false;
        {
            PortfolioHold hold(m_pool, database, "MM:UML");
            if (hold)
                done = RefreshNow(hold.get(), messageId, parts);
        }
        {
            std::lock_guard lock(m_stateMutex);
            m_refreshing = false;
        }
        if (done)
            return true;
    }
    RecordRefresh(messageId);
    return false;
}

// Collects what is to be refreshed and posts at most one request for it. The parts are not
// recorded: HandleMessageUpdate refreshes both displays. During a batch nothing is posted, as
// EndBatch serves the collected work.
void CMessageManager::RecordRefresh(long messageId)
{
    std::lock_guard lock(m_stateMutex);
    if (messageId != 0) {
        if (std::find(m_queuedMessageIds.begin(), m_queuedMessageIds.end(), messageId) == m_queuedMessageIds.end())
            m_queuedMessageIds.push_back(messageId);
    } else {
        m_fullRefreshRequested = true;
    }
    if (!m_batch && !m_updatePosted) {
        ++m_postCount;
        PostRequestLocked();
    }
}

// The caller must hold m_stateMutex, which guards m_updatePosted.
void CMessageManager::PostRequestLocked()
{
    m_updatePosted = true;
    Post([this] { HandleMessageUpdate(); });
}

void CMessageManager::Post(std::function<void()> call)
{
    // The weak pointer lets a call that is still queued when the manager has been destroyed do
    // nothing instead of using a dead object.
    if (m_dispatcher)
        m_dispatcher->Post([alive = std::weak_ptr<int>(m_alive), call = std::move(call)] {
            if (alive.lock())
                call();
        });
}

MessageRow CMessageManager::RowOf(CUDBMessagesSet& set)
{
    MessageRow row;
    row.messageId = set.m_messageId;
    row.text = set.m_text;
    row.dateTime = set.m_dateTime;
    row.type = set.m_type;
    row.fieldId = set.m_fieldId;
    row.dataId = set.m_dataId;
    row.groupId = set.m_groupId;
    row.flags = set.m_flags;
    row.sourceName = set.GetSourceName();
    return row;
}

bool CMessageManager::RefreshNow(CUDBDatabase* database, long messageId, unsigned parts)
{
    processing::MessageListView* window = nullptr;
    {
        std::lock_guard lock(m_stateMutex);
        window = m_window;
    }
    if (!window)
        return false;
    try {
        if (parts & kDisplayGrid) {
            if (messageId != 0) {
                CUDBMessagesSet set(database);
                set.SetFilterId(CUDBMessagesSet::kMessageId, messageId);
                set.Open(kDaoReadOnly);
                // A message that is gone has no row to refresh: done (the next full fill drops it).
                if (!set.IsEOF())
                    window->UpdateMessageRow(RowOf(set), -1);
            } else {
                FillGrid(database);
            }
        }
        if (parts & kDisplayCombo)
            FillCombo(database);
    } catch (const CDaoException& e) {
        // A missing table is not reported, but it still gives false, so the refresh is recorded
        // again. For other errors a message may be posted; m_refreshing keeps it from refreshing
        // recursively.
        if (m_host && e.GetErrorCode() != kErrorObjectNotFound)
            m_host->ReportDaoException(e, true);
        return false;
    }
    return true;
}

void CMessageManager::FillGrid(CUDBDatabase* database)
{
    {
        std::lock_guard lock(m_stateMutex);
        // Cleared before the rows are read: a request that arrives during the fill may concern a
        // row already passed and must stay set for the next one.
        m_fullRefreshRequested = false;
    }
    CUDBMessagesSet set(database);
    set.SetSortOrder(CUDBMessagesSet::kMessageId, true);
    set.Open(kDaoCountRecords | kDaoReadOnly);
    const int rows = static_cast<int>(set.GetRecordCount());
    m_window->BeginFill(rows);
    const bool progress = m_host && !m_host->IsProgressActive() && rows > kProgressAboveRows;
    if (progress)
        m_host->BeginProgress("Loading:", rows);
    for (int index = 0; !set.IsEOF(); set.MoveNext(), ++index) {
        m_window->UpdateMessageRow(RowOf(set), index);
        if (progress)
            m_host->StepProgress();
    }
    if (progress)
        m_host->EndProgress();
    m_window->EndFill();
}

// Lists the newest unchecked messages, up to kComboRows, and remembers the first of them as the
// pending message. That is the one SetMessageChecked takes for the ID 0; with none listed it is 0.
void CMessageManager::FillCombo(CUDBDatabase* database)
{
    std::vector<std::string> items;
    long pending = 0;
    CUDBMessagesSet set(database);
    set.SetSortOrder(CUDBMessagesSet::kMessageId, true);
    set.Open(kDaoReadOnly);
    int listed = 0;
    bool more = false;
    for (; !set.IsEOF(); set.MoveNext()) {
        if (listed == kComboRows) {
            more = true;
            break;
        }
        if (set.m_flags & processing::kMessageChecked)
            continue;
        std::string item = std::string(MessageTypeName(set.m_type)) + ": ";
        if (!(set.m_flags & processing::kMessageNoSourceName))
            item += set.GetSourceName() + " - ";
        item += set.m_text;
        items.push_back(std::move(item));
        if (listed++ == 0)
            pending = set.m_messageId;
    }
    if (more)
        items.emplace_back("(additional messages...)");
    if (items.empty())
        items.emplace_back("No messages or alerts require attention.");
    {
        std::lock_guard lock(m_stateMutex);
        m_pendingMessage = pending;
    }
    m_window->SetComboItems(items);
}

void CMessageManager::HandleMessageUpdate()
{
    if (!m_host || !m_host->HasMainFrame() || !m_host->IsMainThread()) {
        // Nobody can serve it: what was recorded waits for the next refresh that can run.
        std::lock_guard lock(m_stateMutex);
        m_updatePosted = false;
        return;
    }
    if (m_locks.HoldsAnyGlobalLock()) {
        // Not servable inside a lock: ask again rather than leave the displays frozen.
        int count = 0;
        {
            std::lock_guard lock(m_stateMutex);
            count = ++m_postCount;
            // m_updatePosted stays set throughout, so the message added below records its refresh
            // without posting a second request beside this one.
            PostRequestLocked();
        }
        if (count % kPostLoopReportEvery == 0) {
            std::string text = "Message Manager in Post Loop (" + std::to_string(count) + ")";
            const int held = m_locks.GetHeldGlobalLock();
            if (held != CGlobalLockSet::kNoLockHeld)
                text += " - Holding Lock #" + std::to_string(held);
            AddGroupMessage(foundation::kSourceException, text, foundation::kMessageError, 0);
        }
        return;
    }

    bool full = false;
    std::vector<long> ids;
    {
        std::lock_guard lock(m_stateMutex);
        m_updatePosted = false;
        m_postCount = 0;
        // The recorded work is left untouched; EndBatch calls this function again once the batch
        // flag is cleared.
        if (m_batch)
            return;
    }
    PortfolioHold hold(m_pool, nullptr, "MM:HMU");
    // The queue is emptied after the portfolio has been obtained, so a refusal here loses none of
    // the recorded refreshes.
    if (!hold)
        return;
    {
        std::lock_guard lock(m_stateMutex);
        // Beyond kMaxQueuedRows single rows a full fill replaces them. The IDs are taken out in
        // either case, since a full fill covers them; should it fail, UpdateMessageList records a
        // full refresh again.
        full = m_fullRefreshRequested || m_queuedMessageIds.size() > kMaxQueuedRows;
        ids.swap(m_queuedMessageIds);
    }
    if (full) {
        UpdateMessageList(hold.get(), 0, kDisplayBoth);
    } else if (!ids.empty()) {
        // The toolbar list is rebuilt once for all the IDs, and then each row is refreshed in the
        // grid alone. Refreshing both per ID would read the list anew for each of them.
        UpdateMessageList(hold.get(), 0, kDisplayCombo);
        for (long id : ids)
            UpdateMessageList(hold.get(), id, kDisplayGrid);
    }
}

void CMessageManager::BeginBatch()
{
    std::lock_guard lock(m_stateMutex);
    m_batch = true;
}

void CMessageManager::EndBatch()
{
    {
        std::lock_guard lock(m_stateMutex);
        m_batch = false;
    }
    // Called after the mutex is released, since it locks it again. It serves directly what was
    // recorded during the batch, for which no request was posted.
    HandleMessageUpdate();
}

// The ID 0 means the pending message, the newest unchecked one in the toolbar list; with none
// pending nothing happens.
void CMessageManager::SetMessageChecked(long messageId, bool checked, CUDBDatabase* database)
{
    if (messageId == 0)
        messageId = GetPendingMessage();
    if (messageId == 0)
        return;
    PortfolioHold hold(m_pool, database, "MM:SMC");
    if (!hold)
        return;
    try {
        CUDBMessagesSet set(hold.get());
        set.SetFilterId(CUDBMessagesSet::kMessageId, messageId);
        set.Open();
        if (!set.IsEOF()) {
            set.Edit();
            set.m_flags =
                checked ? (set.m_flags | processing::kMessageChecked) : (set.m_flags & ~processing::kMessageChecked);
            set.Update();
        }
    } catch (const CDaoException& e) {
        if (m_host)
            m_host->ReportDaoException(e, false);
    }
    // Both displays are refreshed: the row shows its new state, and a checked message leaves the
    // toolbar list so that the next one becomes pending.
    UpdateMessageList(hold.get(), messageId, kDisplayBoth);
}

void CMessageManager::RemoveMessage(long messageId, CUDBDatabase* database)
{
    if (messageId == 0)
        return;
    PortfolioHold hold(m_pool, database, "MM:RM");
    if (hold) {
        try {
            hold.get()->Execute("DELETE FROM [Messages] WHERE [Message ID] = ?", {foundation::DbValue(messageId)});
        } catch (const CDaoException& e) {
            if (m_host)
                m_host->ReportDaoException(e, false);
        }
    }
    std::lock_guard lock(m_stateMutex);
    // A row that is gone cannot be refreshed by its ID, so a full fill is requested. It is posted
    // and not run here, which lets several removals in a row share one fill.
    m_fullRefreshRequested = true;
    if (!m_batch && !m_updatePosted)
        PostRequestLocked();
}

// Counts the rows whose checked flag equals the argument. The result -1 means that the portfolio
// could not be had, as opposed to 0 for no such message.
int CMessageManager::CountMessages(bool checked, CUDBDatabase* database)
{
    PortfolioHold hold(m_pool, database, "MM:NOMIS");
    if (!hold)
        return -1;
    int count = 0;
    try {
        CUDBMessagesSet set(hold.get());
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (((set.m_flags & processing::kMessageChecked) != 0) == checked)
                ++count;
    } catch (const CDaoException& e) {
        if (m_host)
            m_host->ReportDaoException(e, true);
    }
    return count;
}

void CMessageManager::AttachWindow(processing::MessageListView* window)
{
    {
        std::lock_guard lock(m_stateMutex);
        m_window = window;
    }
    // A null window detaches the display. A new one is filled at once if possible, or by a posted
    // request, but not when the host cannot open the work directory.
    if (window && (!m_host || m_host->EnsureWorkDirectoryOpen()))
        UpdateMessageList(nullptr, 0, kDisplayBoth);
}

void CMessageManager::RequestRemoveChecked()
{
    if (m_host && m_host->IsMainThread()) {
        // The pointer is copied under the mutex and used after its release, because the window's
        // operation calls back into this class, for instance BeginBatch, which locks the same
        // mutex.
        processing::MessageListView* window = nullptr;
        {
            std::lock_guard lock(m_stateMutex);
            window = m_window;
        }
        if (window)
            window->RemoveCheckedMessages();
        return;
    }
    Post([this] { RequestRemoveChecked(); });
}

bool CMessageManager::Shutdown()
{
    return true;
}

long CMessageManager::GetPendingMessage() const
{
    std::lock_guard lock(m_stateMutex);
    return m_pendingMessage;
}

long CMessageManager::GetPendingCompactionMessage() const
{
    std::lock_guard lock(m_stateMutex);
    return m_pendingCompactionMessage;
}

void CMessageManager::SetPendingCompactionMessage(long messageId)
{
    std::lock_guard lock(m_stateMutex);
    m_pendingCompactionMessage = messageId;
}
