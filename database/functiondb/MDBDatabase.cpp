/*
 * Opens the function database of the work directory, creates it from the installation's seed files
 * when it is missing, and brings an older file up to the current version. OpenAndUpgrade drives
 * this and hands over to Validate, which checks the tables and picks the conversions by stored
 * version. The outcome travels in m_status and m_failureReason, which later steps test before
 * going on. Other methods delete definitions with everything that hangs from them, read names and
 * settings, and carry whole files inside text streams. Much of the database work runs inside
 * Guarded, which turns an exception into a false result.
 */
#include "database/functiondb/MDBDatabase.h"

#include "database/common/CompactionFiles.h"
#include "database/common/TableNames.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSettingsTable.h"
#include "database/functiondb/MDBSolutionFiles.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/functiondb/MDBTopologiesTable.h"
#include "database/functiondb/MDBUserQuestions.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/CrLfStreamBuffer.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "platform/CrashPoints.h"
#include "platform/DurableFiles.h"
#include "platform/SqliteConnection.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <utility>

namespace fs = std::filesystem;

namespace {

// The default of the database password setting.
constexpr const char* kDefaultDatabasePassword = "kmqvhzra";

// A local static is built on first use, so the mutex is ready even when another static initialiser
// asks for the password.
std::mutex& passwordMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Hands out a reference to shared state, so callers must hold passwordMutex for as long as they
// use it.
std::string& configuredPassword()
{
    static std::string password;
    return password;
}

// Empty when the exception carries no details, so callers can append the result without a test.
std::string errorSuffix(const CDaoException& e)
{
    return e.HasErrorInfo() ? "\nError:\t" + e.GetDescription() : std::string();
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// Files that the database layer keeps beside a database (its lock file, SQLite's journals): they
// belong to whoever has the seed open, not to the seed installation.
bool isDatabaseSidecar(std::string_view name)
{
    return endsWith(name, ".lock") || endsWith(name, "-wal") || endsWith(name, "-shm") || endsWith(name, "-journal");
}

// Declared early because copyNewFile calls it before its definition.
bool publishFile(const std::string& temp, const std::string& target, bool replace);

// Copies a file to a target that must not exist yet; the copy is readable by its owner only.
// It is written under a temporary name, synced and then renamed into place, so that a kill
// leaves either no target or the complete copy.
bool copyNewFile(const std::string& source, const std::string& target)
{
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    const std::string temp = target + ".creating";
    ::unlink(temp.c_str()); // left by an earlier copy that was killed
    // After the unlink above, O_EXCL makes sure that the bytes go into a file created by this
    // call, and O_NOFOLLOW refuses a symbolic link under that name.
    const int out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // A read of 0 bytes is the end of the file and the only good way out of the loop; a
        // negative result is an error.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // A write may take fewer bytes than asked. If 40000 of 65536 are taken, the next write
        // starts at offset 40000 and asks for the remaining 25536.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    // The contents have to be on disk before the rename gives them their final name, or a power
    // loss could leave a complete-looking file with missing data. The close is checked too,
    // because a write error may be reported only there.
    if (ok && ::fsync(out) != 0)
        ok = false;
    if (::close(out) != 0)
        ok = false;
    platform::CrashPoint("seed:copied");
    // With replace false, a target that has appeared in the meantime is left alone and the copy
    // fails.
    if (ok && !publishFile(temp, target, false))
        ok = false;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    // The rename changes the folder, so the folder is synced as well to make the new name last.
    platform::SyncParentFolder(target);
    return true;
}

// Reads the byte-count line of an embedded file; 0 when it is missing or not a usable count.
long long readEmbeddedCount(std::istream& in)
{
    std::string line;
    if (!database::ReadTextLine(in, line))
        return 0;
    // The stream now stands at the first byte of the embedded file. A count of zero, a negative
    // one or one above the limit gives 0, which every caller treats as failure.
    const long long count = foundation::StringToLong(line);
    if (count <= 0 || count > CMDBDatabase::kMaxEmbeddedFileSize)
        return 0;
    return count;
}

// Moves the finished temporary file to the target, replacing it only when asked.
bool publishFile(const std::string& temp, const std::string& target, bool replace)
{
    // A rename within one file system swaps the target in a single step, so a reader sees either
    // the old file or the new one.
    if (replace)
        return ::rename(temp.c_str(), target.c_str()) == 0;
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // Other errors are final, EEXIST for an existing target among them. Only a missing feature
    // leads on to the hard link.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename: a hard link never replaces either.
    if (::link(temp.c_str(), target.c_str()) != 0)
        return false;
    ::unlink(temp.c_str());
    // For a moment both names led to the same file; removing the temporary one completes the move,
    // and its result does not affect the target.
    return true;
}

// The sample portfolio's series were imported from the sample text files where the installation
// was built; their last file points at those files in this installation's own "Sample Data"
// folder, so that a re-import finds them. False when the copy could not be changed (a sample
// that is no portfolio is left to the portfolio's own open to report).
bool pointSampleFilesAtInstallation(const std::string& portfolio, const std::string& installFolder)
{
    const std::string folder = installFolder + CMDBDatabase::kSampleDataFolder + "/";
    return foundation::GuardedOr(false, [&] {
        platform::SqliteConnection connection(portfolio, {});
        connection.Configure(true);
        if (connection.QueryInt64("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'Data'") == 0)
            return false;
        // The rows are collected first, so that no read of the table is still running while its
        // rows are being updated.
        std::vector<std::pair<std::int64_t, std::string>> files;
        {
            auto read = connection.Prepare("SELECT [Data ID], [Last File Path] FROM [Data]");
            while (read->Step())
                if (!read->ColumnText(1).empty())
                    files.emplace_back(read->ColumnInt64(0), std::string(read->ColumnText(1)));
        }
        // Takes the write lock at once, so a busy file fails before a row has changed. If an
        // update throws, COMMIT is not reached and SQLite rolls the transaction back when the
        // connection closes, leaving the old paths in place.
        connection.Exec("BEGIN IMMEDIATE");
        auto write = connection.Prepare("UPDATE [Data] SET [Last File Path] = ? WHERE [Data ID] = ?");
        for (const auto& [id, path] : files) {
            std::string stored = path;
            // Stored paths may use backslashes, which filename() does not treat as separators
            // here. "D:\Build\Prices.txt" becomes "D:/Build/Prices.txt", the name is then
            // "Prices.txt", and the new path is that name in the installation's sample folder.
            std::replace(stored.begin(), stored.end(), '\\', '/');
            const std::string name = fs::path(stored).filename().string();
            const std::string target = folder + name;
            // A prepared statement has to be reset before it can take new values and run again.
            write->Reset();
            write->BindText(1, target);
            write->BindInt64(2, id);
            write->Run();
        }
        connection.Exec("COMMIT");
        return true;
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// password

void CMDBDatabase::SetDatabasePassword(const std::string& password)
{
    std::lock_guard lock(passwordMutex());
    configuredPassword() = password;
}

std::string CMDBDatabase::GetDatabasePassword()
{
    std::lock_guard lock(passwordMutex());
    // Returned as a copy, because the lock ends with this function. Until a password has been set,
    // or after an empty one was, the built-in default applies.
    return configuredPassword().empty() ? std::string(kDefaultDatabasePassword) : configuredPassword();
}

std::string CMDBDatabase::GetConnectText()
{
    return ";PWD=" + GetDatabasePassword();
}

// ---------------------------------------------------------------------------------------------
// open protocol

void CMDBDatabase::ReleaseAfterFailure()
{
    // A failed object keeps no claim on the file; the status and the reason stay.
    foundation::Guarded([&] { CDaoDatabase::Close(); });
}

// Sorts the errors of an open into outcomes for OpenAndUpgrade. A missing file clears existed and
// leaves the status alone, while the other errors set kKDBFailed with a reason. The flags for a
// file in use, a damaged file and an unexpected exception let callers tell these cases apart
// without parsing the text.
void CMDBDatabase::OpenWorkFile(const std::string& path, bool& existed)
{
    try {
        Open(path, true, false, GetConnectText());
    } catch (const CDaoException& e) {
        switch (e.GetErrorCode()) {
        case foundation::jet::kFileNotFound:
            // The file vanished between the caller's existence check and this open. It is handled
            // like a new work directory, not as a failure.
            existed = false;
            break;
        case foundation::jet::kFileInUse:
            m_status = kKDBFailed;
            m_failureReason = "The function database is currently being used by another application.";
            m_inUse = true;
            break;
        case foundation::jet::kFileReadOnly:
            m_status = kKDBFailed;
            m_failureReason =
                "The function database file is currently marked as read-only.\n\nIf you copied this work directory "
                "from a read-only media, such as a CD-ROM,\nyou will need to modify the properties of the files in "
                "the work directory to not be read-only.";
            break;
        default:
            m_status = kKDBFailed;
            m_failureReason = "The function database could not be opened." + errorSuffix(e);
            // Only this code marks the file as damaged; other errors may pass without the file
            // being at fault.
            if (e.GetErrorCode() == foundation::jet::kNotADatabase)
                m_corrupt = true;
            break;
        }
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
        m_status = kKDBFailed;
        m_failureReason = "An error occurred while opening the function database. (OC1)";
        m_exceptionMark = true;
    }
}

// Returns whether the sample portfolio should be copied along with the other seed files. Only
// Cancel sets proceed to false, which OpenAndUpgrade reports as a failed creation. The default
// work directory gets the sample without a question; elsewhere it is copied only after a Yes.
bool CMDBDatabase::DecidePreload(bool& proceed, unsigned options) const
{
    proceed = true;
    auto& app = foundation::App();
    if (app.GetWorkDirectory() == app.GetDefaultWorkDirectory())
        return true;
    // Without a sample portfolio in the installation there is nothing to offer.
    std::error_code ec;
    const std::string sample = app.GetInstallDirectory() + kSeedFolder + "/" + kSamplePortfolioFileName;
    if (!fs::is_regular_file(sample, ec))
        return false;
    auto* questions = database::GetMDBUserQuestions();
    // At the first start the interface may not be ready yet, so this option stands in for that
    // condition. The other conditions still hold: the ask option, an installed question handler
    // and a program that is not hidden in the tray.
    const bool firstStart = (options & kMDBOpenAskPreloadAtFirstStart) != 0;
    if (!(options & kMDBOpenAskPreload) || !questions || !(app.IsInterfaceReady() || firstStart) ||
        app.IsHiddenInTray())
        return false;
    switch (questions->AskYesNoCancel("Preload Sample Data?",
                                      "This appears to be a new Work directory.\n\nWould you like to have the "
                                      "sample data pre-loaded into your new portfolio?")) {
    case database::MDBUserQuestions::Answer::Yes:
        return true;
    case database::MDBUserQuestions::Answer::No:
        return false;
    case database::MDBUserQuestions::Answer::Cancel:
        proceed = false;
        return false;
    }
    // Reached only for an answer outside the three cases, which counts as No.
    return false;
}

bool CMDBDatabase::CopySeedFiles(bool preload)
{
    auto& app = foundation::App();
    const std::string seedFolder = app.GetInstallDirectory() + kSeedFolder;
    const std::string workDir = app.GetWorkDirectory();
    std::error_code ec;
    std::vector<std::string> names;
    // The error-code forms are used so that a missing or unreadable seed folder ends the loop
    // instead of throwing. Type errors go to a separate variable: an entry whose type cannot be
    // read is skipped without ending the listing.
    for (fs::directory_iterator it(seedFolder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (it->is_regular_file(typeError))
            names.push_back(it->path().filename().string());
    }
    if (ec)
        return false;
    // The function database goes last: once it exists, every other seed file is complete.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // The first part of the pair is true only for the function database, and false sorts
        // before true. A name such as "zzz.dat" therefore still comes ahead of it, and the rest
        // are in name order.
        return std::pair(a == kSeedFileName, a) < std::pair(b == kSeedFileName, b);
    });

    std::vector<std::string> created;
    bool ok = true;
    for (const auto& name : names) {
        if (name.empty() || name.back() == '.' || isDatabaseSidecar(name))
            continue;
        if (!preload && name == kSamplePortfolioFileName)
            continue;
        // The seed database takes on the name that OpenAndUpgrade looks for; other files keep
        // theirs.
        const std::string target = workDir + (name == kSeedFileName ? std::string(kFileName) : name);
        // A target that already exists also counts as a failure, since copyNewFile does not
        // replace.
        if (!copyNewFile(seedFolder + "/" + name, target)) {
            ok = false;
            break;
        }
        // Only files made by this call are listed, so the clean-up below cannot remove one that
        // was there before.
        created.push_back(target);
        // A sample whose files cannot be re-pointed is still a portfolio to start with.
        if (name == kSamplePortfolioFileName)
            pointSampleFilesAtInstallation(target, app.GetInstallDirectory());
    }
    if (!ok) {
        // A half set of seed files would block every later attempt.
        for (const auto& path : created)
            ::unlink(path.c_str());
    }
    return ok;
}

void CMDBDatabase::OpenAndUpgrade(unsigned options)
{
    auto& app = foundation::App();
    // The status starts as open before anything has been opened, and each failing step turns it to
    // kKDBFailed. The other fields are cleared so that a repeated call does not report an earlier
    // failure.
    m_status = kKDBOpen;
    m_corrupt = false;
    m_exceptionMark = false;
    m_failureReason.clear();
    bool existed = true;
    const std::string path = app.GetWorkDirectory() + kFileName;
    // Has to come before the existence check. Otherwise a database lost in a compaction would look
    // like a new work directory and be replaced by the seed.
    if (database::RestoreAfterInterruptedCompaction(path))
        app.AddMessage(0,
                       "The function database was missing from the work directory. The copy kept by an interrupted "
                       "compaction has been restored in its place.",
                       1);

    std::error_code ec;
    if (!fs::exists(path, ec)) {
        if (options & kMDBOpenCreate) {
            existed = false;
        } else {
            m_status = kKDBFailed;
            m_failureReason = "The function database does not exist.";
        }
    } else {
        OpenWorkFile(path, existed);
    }

    // Two paths lead here: the file was absent from the start, or OpenWorkFile found it gone. The
    // create option is tested again for the second one.
    if (!existed) {
        if (!(options & kMDBOpenCreate)) {
            m_status = kKDBFailed;
            m_failureReason = "The function database could not be found.";
        } else {
            bool proceed = true;
            const bool preload = DecidePreload(proceed, options);
            if (!proceed || !CopySeedFiles(preload)) {
                m_status = kKDBFailed;
                m_failureReason = "The function database files could not be created in the work directory.";
            } else {
                try {
                    Open(path, true, false, GetConnectText());
                } catch (const CDaoException&) {
                    m_status = kKDBFailed;
                    m_failureReason = "The function database could not be opened in the work directory.";
                } catch (const std::exception& e) {
                    app.ReportException(&e);
                    m_status = kKDBFailed;
                    m_failureReason = "An error occurred while opening the function database. (OC2)";
                    m_exceptionMark = true;
                }
                // The seed function file's modification time is stored in seconds since 1970. If
                // that file cannot be found, the setting is simply not written and the open still
                // succeeds.
                if (m_status != kKDBFailed) {
                    struct stat st {};
                    const std::string seedFile = app.GetInstallDirectory() + kSeedFunctionFileName;
                    if (::stat(seedFile.c_str(), &st) == 0)
                        SetSettingValue(kSeedFileDateKey, std::to_string(static_cast<long long>(st.st_mtime)));
                }
            }
        }
    }

    if (m_status != kKDBFailed && (options & kMDBOpenValidate))
        Validate(options);
    // Only kKDBFailed gives up the file. After kKDBNeedsConversion the database stays open,
    // unconverted.
    if (m_status == kKDBFailed)
        ReleaseAfterFailure();
}

// Works in a fixed order: the settings table, the stored version, the other tables, then the
// conversions. Each stage needs the one before it, and a failure returns before any conversion has
// touched the data.
void CMDBDatabase::Validate(unsigned options)
{
    long storedVersion = 0;
    {
        CMDBSettingsTable settings(this);
        settings.OpenOrCreate(false, 0);
        if (settings.GetState() != CKDBTable::kOpen) {
            m_status = kKDBFailed;
            m_failureReason = "The settings values in the function database have been corrupted.";
        } else {
            storedVersion = foundation::StringToLong(GetSettingValue(kVersionKey, ""));
            // Zero stands for a missing version row, as no conversion could be chosen without a
            // version.
            if (storedVersion == 0) {
                m_status = kKDBFailed;
                m_failureReason = "The settings values in the function database could not be found.";
            }
        }
        settings.Close();
    }
    if (m_status == kKDBFailed)
        return;

    const std::string workDir = foundation::App().GetWorkDirectory();
    // A file from a newer program is refused before the tables are checked, so its layout is not
    // touched.
    if (storedVersion > kCurrentVersion) {
        m_status = kKDBFailed;
        m_failureReason = std::string("The function database in the following Work directory") +
                          "\ncannot be opened by this version of Orvanta:\n\n" + workDir +
                          "\n\nThis database was previously converted by a more recent version.";
        return;
    }
    if (storedVersion < kCurrentVersion && !(options & kMDBOpenAllowUpgrade)) {
        m_status = kKDBNeedsConversion;
        return;
    }

    const int version = static_cast<int>(storedVersion);
    {
        // The last argument says whether a missing table may be created. It is true for the
        // function DLLs, solution info and topologies; the other tables must already be there. A
        // failure does not stop the later checks, and the status is tested once after the block.
        CMDBComponentsTable components(this);
        CheckTable(components, version, false);
        CMDBFunctionGroupsTable groups(this);
        CheckTable(groups, version, false);
        CMDBFunctionDefsTable defs(this);
        CheckTable(defs, version, false);
        CMDBFunctionDLLsTable dlls(this);
        CheckTable(dlls, version, true);
        CMDBFunctionDefInputsTable inputs(this);
        CheckTable(inputs, version, false);
        CMDBFunctionStepsTable steps(this);
        CheckTable(steps, version, false);
        CMDBFunctionStepInputsTable stepInputs(this);
        CheckTable(stepInputs, version, false);
        CMDBSolutionInfoTable solutionInfo(this);
        CheckTable(solutionInfo, version, true);
        CMDBTopologiesTable topologies(this);
        CheckTable(topologies, version, true);
    }
    if (m_status == kKDBFailed) {
        m_failureReason = "The function database tables could not be initialized.\n\nPlease delete the function "
                          "database (" +
                          workDir + kFileName + ") and restart the program.";
        return;
    }

    if (storedVersion < kCurrentVersion) {
        // These are separate tests, not alternatives, so the steps add up in order. A version 4
        // file runs all three, a version 5 file the last two and a version 7 file only
        // InitVersion8Columns.
        if (storedVersion < 5)
            ConvertTypeCodes();
        if (storedVersion < 6)
            ConvertSourcePeriodicity();
        if (storedVersion < 8)
            InitVersion8Columns();
        // The data conversions are done; should the refresh fail, the next open only repeats it
        // (the conversions must not run twice).
        if (storedVersion < 8)
            SetSettingValue(kVersionKey, "8");
        // Stores the current version itself once the rows are copied. If the seed cannot be
        // opened, the status stays open and the stored version stays behind, so the program can
        // work and the refresh is due again next time.
        RefreshComponentsAndTopologies();
    } else if (HoldsTopologyCodesAsBits()) {
        // Seeded when "[TopologyID]" held the code and "[Flags]" 0: no topology could be chosen.
        RefreshComponentsAndTopologies();
    }
}

bool CMDBDatabase::HoldsTopologyCodesAsBits()
{
    // A bit number of the 64-bit topology set is at most 63; every topology code is 0x100 or more.
    constexpr std::int32_t kLastTopologyBit = 63;
    // Stays false when the query fails, in which case no refresh is started.
    bool found = false;
    foundation::Guarded([&] {
        CMDBTopologiesSet set(this);
        set.m_filter = std::string(CMDBTopologiesTable::kTopologyId) + " > ?";
        set.m_filterParams = {foundation::DbValue(static_cast<std::int64_t>(kLastTopologyBit))};
        set.Open(kDaoReadOnly);
        // One row beyond the limit is enough to decide, so the set is not walked.
        found = !set.IsEOF();
        set.Close();
    });
    return found;
}

void CMDBDatabase::OpenExisting()
{
    // Works the other way round from OpenAndUpgrade: the status starts as failed and changes only
    // when IsOpen confirms the result. Nothing is created, restored or validated here.
    m_status = kKDBFailed;
    m_exceptionMark = false;
    try {
        Open(foundation::App().GetWorkDirectory() + kFileName, true, false, GetConnectText());
        if (!IsOpen())
            m_failureReason = "The function database open failed.";
        else
            m_status = kKDBOpen;
    } catch (const CDaoException& e) {
        m_failureReason = "The function database could not be opened." + errorSuffix(e);
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
        m_failureReason = "An error occurred while opening the function database. (OLC)";
        m_exceptionMark = true;
    }
    if (m_status == kKDBFailed)
        ReleaseAfterFailure();
}

void CMDBDatabase::OpenSeedDatabase()
{
    m_status = kKDBOpen;
    try {
        Open(foundation::App().GetInstallDirectory() + kSeedFolder + "/" + kSeedFileName, false, true,
             GetConnectText());
    } catch (const CDaoException& e) {
        m_status = kKDBFailed;
        m_failureReason = "Seed database could not opened.\n" + errorSuffix(e);
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
    }
}

void CMDBDatabase::CheckTable(CKDBTable& table, int storedVersion, bool create)
{
    // The outcome is read from the table's state, and the table is closed again either way; the
    // check leaves nothing open for the conversions that follow.
    table.OpenOrCreate(create, storedVersion);
    if (table.GetState() != CKDBTable::kOpen) {
        m_status = kKDBFailed;
        m_failureReason = "Could not open table \"" + table.GetTableName() + "\".";
    }
    table.Close();
}

// ---------------------------------------------------------------------------------------------
// conversions of older files

namespace {

// Walks every row of the set's table; edit(set) changes the row and says whether it changed, and
// only changed rows are written. A failure is reported and ends the walk of that table only.
template <typename Set, typename Edit> void editEveryRow(CMDBDatabase* db, Edit edit)
{
    foundation::Guarded([&] {
        Set set(db);
        set.Open(kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext()) {
            // Edit has to come before the callback changes any member. CancelUpdate then drops the
            // edit of a row that needs no write.
            set.Edit();
            if (edit(set))
                set.Update();
            else
                set.CancelUpdate();
        }
        set.Close();
    });
}

} // namespace

void CMDBDatabase::ConvertTypeCodes()
{
    // Codes 10 and 50 are mapped for definitions and groups alike, 20 and 30 for definitions only.
    // A group of type 20 thus keeps its 20, and codes not listed pass through unchanged.
    auto convert = [](short type, bool definitions) -> short {
        switch (type) {
        case 10:
            return kFunctionDefSystem;
        case 20:
            return definitions ? static_cast<short>(kFunctionDefRuleSet) : type;
        case 30:
            return definitions ? static_cast<short>(kFunctionDefRule) : type;
        case 50:
            return kFunctionDefSolution;
        default:
            return type;
        }
    };
    editEveryRow<CMDBFunctionDefsSet>(this, [&](CMDBFunctionDefsSet& set) {
        const short type = convert(set.m_type, true);
        // Compared before the assignment, which would make the two values equal and hide the
        // change.
        const bool changed = type != set.m_type;
        set.m_type = type;
        return changed;
    });
    editEveryRow<CMDBFunctionGroupsSet>(this, [&](CMDBFunctionGroupsSet& set) {
        const short type = convert(set.m_type, false);
        const bool changed = type != set.m_type;
        set.m_type = type;
        return changed;
    });
}

void CMDBDatabase::ConvertSourcePeriodicity()
{
    editEveryRow<CMDBSolutionInfoSet>(this, [](CMDBSolutionInfoSet& set) {
        // Every value other than 2 becomes daily, so this must see only values in the old coding.
        // Validate ensures that by running it for files below version 6 alone.
        set.m_sourcePeriodicity =
            set.m_sourcePeriodicity == 2 ? foundation::kPeriodOneMinute : foundation::kPeriodDaily;
        return true;
    });
}

void CMDBDatabase::InitVersion8Columns()
{
    // Returning true makes editEveryRow write each row, without comparing old and new values.
    editEveryRow<CMDBFunctionDefsSet>(this, [](CMDBFunctionDefsSet& set) {
        set.ClearDefaultFormatAndPreprocessing();
        return true;
    });
    editEveryRow<CMDBFunctionDefInputsSet>(this, [](CMDBFunctionDefInputsSet& set) {
        set.InitOptimizationRange();
        return true;
    });
}

namespace {

// Leaves the target table with exactly the source's rows. The delete comes first and exceptions
// are passed on, so the caller needs a savepoint around the call to get the old rows back after a
// failure.
template <typename Set> void copyAllRows(CMDBDatabase& from, CMDBDatabase& to, const char* table)
{
    to.Execute("DELETE FROM " + kdb::Bracketed(table));
    Set source(&from);
    source.Open(kDaoForwardOnly | kDaoReadOnly);
    Set target(&to);
    target.Open(kDaoForwardOnly);
    for (; !source.IsEOF(); source.MoveNext()) {
        target.AddNew();
        // Gives each new row a known start, so that a member CopyFrom leaves alone does not keep a
        // value from the row before.
        target.SetDefaults();
        target.CopyFrom(source);
        target.Update();
    }
    target.Close();
    source.Close();
}

} // namespace

bool CMDBDatabase::RefreshComponentsAndTopologies()
{
    CMDBDatabase seed;
    seed.OpenSeedDatabase();
    // Both tests are needed: OpenSeedDatabase leaves the status at kKDBOpen after an exception
    // that is not a CDaoException. Nothing has been changed yet, so this return needs no clean-up.
    if (seed.GetStatus() != kKDBOpen || !seed.IsOpen())
        return false;

    // The catalogue is replaced whole or not at all, and the version is stored with it, so that
    // a failed refresh is tried again at the next open instead of leaving empty tables behind.
    static constexpr const char* kOwner = "MDB:RCT";
    static const std::string kSavepoint = "mdb_refresh";
    std::string failure;
    bool begun = false;
    const bool started = foundation::Guarded([&] {
        BeginTrans(kOwner);
        // Set between the two calls on purpose. If only the savepoint fails, the transaction is
        // already running and still has to be ended below.
        begun = true;
        Connection()->Savepoint(kSavepoint);
    });
    if (!started)
        failure = "Could not update components.";
    // Each following step runs only while failure is empty, so the first error skips the rest and
    // its text is the one reported.
    if (failure.empty()) {
        const bool componentsCopied =
            foundation::Guarded([&] { copyAllRows<CMDBComponentsSet>(seed, *this, tables::kComponents); });
        if (!componentsCopied)
            failure = "Could not update components.";
    }
    if (failure.empty()) {
        const bool topologiesCopied =
            foundation::Guarded([&] { copyAllRows<CMDBTopologiesSet>(seed, *this, tables::kTopologies); });
        if (!topologiesCopied)
            failure = "Could not update topologies.";
    }
    if (failure.empty()) {
        const bool versionStored = foundation::Guarded([&] {
            CMDBSettingsSet settings(this);
            settings.StoreValue(kVersionKey, std::to_string(kCurrentVersion));
        });
        if (!versionStored)
            failure = "Could not update topologies.";
    }
    // On failure, going back to the savepoint undoes the deletes and inserts of this refresh
    // alone. CommitTrans follows in both cases, because it is what ends the transaction begun
    // above; after a rollback nothing of the refresh is left for it to store.
    if (begun) {
        const bool released = foundation::Guarded([&] {
            auto* connection = Connection();
            if (connection && !failure.empty())
                connection->RollbackSavepoint(kSavepoint);
            else if (connection)
                connection->ReleaseSavepoint(kSavepoint);
        });
        if (!released && failure.empty())
            failure = "Could not update topologies.";
        const bool committed = foundation::Guarded([&] { CommitTrans(kOwner); });
        if (!committed && failure.empty())
            failure = "Could not update topologies.";
    }
    // Closed ahead of the failure test so that both ways out release the seed.
    seed.Close();
    if (!failure.empty()) {
        m_status = kKDBFailed;
        m_failureReason = failure;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// definitions

void CMDBDatabase::DeleteFunctionDefChildren(std::int32_t functionDefId)
{
    std::vector<std::int32_t> path;
    DeleteChildren(functionDefId, path);
}

// Removes everything that hangs from a definition but not its own row, going down through owned
// definitions first. The path holds the ids from the starting definition to the present one and
// stops a loop of owners.
void CMDBDatabase::DeleteChildren(std::int32_t functionDefId, std::vector<std::int32_t>& path)
{
    // No definition has an id of 0 or below; "owned by 0" would be every definition of its own.
    if (functionDefId <= 0)
        return;
    path.push_back(functionDefId);
    const foundation::DbValue id(functionDefId);

    // The ids are collected and the set is closed before going deeper, so that no reader is open
    // on the table while the recursion deletes from it.
    std::vector<std::int32_t> children;
    foundation::Guarded([&] {
        CMDBFunctionDefsSet set(this);
        set.SetFilterId(CMDBFunctionDefsTable::kPrimaryFunctionDefId, functionDefId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            children.push_back(set.m_functionDefId);
        set.Close();
    });
    for (const auto child : children) {
        // A damaged file could make a definition its own owner.
        if (std::find(path.begin(), path.end(), child) == path.end())
            DeleteChildren(child, path);
    }
    // Removes the rows of the owned definitions themselves. The recursion above cleared only what
    // hung from each of them and still needed those rows to read their types.
    DeleteWhere(tables::kFunctionDefs, CMDBFunctionDefsTable::kPrimaryFunctionDefId, id);
    DeleteWhere(tables::kFunctionDefInputs, CMDBFunctionDefInputsTable::kFunctionDefId, id);

    // Step inputs are tied to a step id, not to the definition. The ids must be read while the
    // steps exist, as deleting the steps first would leave their inputs unreachable.
    std::vector<std::int32_t> steps;
    foundation::Guarded([&] {
        CMDBFunctionStepsSet set(this);
        set.SetFilterId(CMDBFunctionStepsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoForwardOnly | kDaoReadOnly);
        for (; !set.IsEOF(); set.MoveNext())
            steps.push_back(set.m_functionStepId);
        set.Close();
    });
    for (const auto step : steps)
        DeleteWhere(tables::kFunctionStepInputs, CMDBFunctionStepInputsTable::kFunctionStepId,
                    foundation::DbValue(step));
    DeleteWhere(tables::kFunctionSteps, CMDBFunctionStepsTable::kFunctionDefId, id);
    DeleteWhere(tables::kFunctionDlls, CMDBFunctionDLLsTable::kFunctionDefId, id);

    // The type comes from the definition's own row, which is still there at this point. Only a
    // solution has an info row and files in the work directory to remove.
    bool quantiset = false;
    foundation::Guarded([&] {
        CMDBFunctionDefsSet set(this);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        quantiset = !set.IsEOF() && set.m_type == kFunctionDefSolution;
        set.Close();
    });
    if (quantiset) {
        DeleteWhere(tables::kSolutionInfo, CMDBSolutionInfoTable::kFunctionDefId, id);
        DeleteSolutionFiles(functionDefId);
    }
    // The id leaves the path on the way out, so a definition is refused only below itself and not
    // when it turns up in another branch.
    path.pop_back();
}

void CMDBDatabase::DeleteFunctionDef(std::int32_t functionDefId)
{
    if (functionDefId <= 0)
        return;
    // Has to run before the row is deleted, because the check for solution files reads the type
    // from it.
    DeleteFunctionDefChildren(functionDefId);
    foundation::Guarded([&] {
        CMDBFunctionDefsSet set(this);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly);
        if (!set.IsEOF())
            set.Delete();
        set.Close();
    });
}

std::string CMDBDatabase::GetFunctionDefName(std::int32_t functionDefId, bool nameInFormula)
{
    std::string name;
    const bool read = foundation::Guarded([&] {
        CMDBFunctionDefsSet set(this);
        set.SetFilterId(CMDBFunctionDefsTable::kFunctionDefId, functionDefId);
        set.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!set.IsEOF())
            name = nameInFormula ? set.m_nameInFormula : set.m_nameInSelection;
        set.Close();
    });
    // A failure after the name was read, such as one while closing, also gives an empty name. An
    // id without a row gives the same result.
    if (!read)
        name.clear();
    return name;
}

std::string CMDBDatabase::FormatFunctionDefNameList(const std::vector<std::int32_t>& ids)
{
    constexpr std::size_t kMaxEntries = 10;
    std::string text;
    for (std::size_t i = 0; i < ids.size() && i < kMaxEntries; ++i) {
        if (i > 0)
            text += ",";
        // Ten ids list ten names. With eleven or more, the tenth place is taken by the closing
        // words, so nine names are shown.
        if (i == kMaxEntries - 1 && ids.size() > kMaxEntries) {
            text += "\n\tand others...";
            break;
        }
        text += "\n\t" + GetFunctionDefName(ids[i], false);
    }
    return text;
}

bool CMDBDatabase::NameIdListContains(const NameIdList& list, const std::string& name, std::int32_t id)
{
    // Name and id must match in the same entry, and the name comparison is case-sensitive.
    return std::any_of(list.begin(), list.end(),
                       [&](const auto& entry) { return entry.first == name && entry.second == id; });
}

// ---------------------------------------------------------------------------------------------
// settings

std::string CMDBDatabase::GetSettingValue(const std::string& key, const std::string& defaultValue)
{
    // Any other status, kKDBNeedsConversion included, gives the default without a query.
    // SetSettingValue makes no such test, so its callers need an open database.
    if (m_status != kKDBOpen)
        return defaultValue;
    CMDBSettingsSet set(this);
    return set.GetValue(key, defaultValue);
}

void CMDBDatabase::SetSettingValue(const std::string& key, const std::string& value)
{
    CMDBSettingsSet set(this);
    set.SetValue(key, value);
}

// ---------------------------------------------------------------------------------------------
// files

bool CMDBDatabase::WriteEmbeddedFile(const std::string& path, std::ostream& out)
{
    // Writes the size as a text line followed by exactly that many bytes, the layout that
    // SkipEmbeddedFile and ReadEmbeddedFile expect. On a false result the stream may already hold
    // the line and part of the bytes.
    return foundation::GuardedOr(false, [&] {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        std::error_code ec;
        const auto size = fs::file_size(path, ec);
        // The same limits as in readEmbeddedCount, so a size written here is not refused when it
        // is read back.
        if (ec || size == 0 || size > static_cast<std::uintmax_t>(kMaxEmbeddedFileSize))
            return false;
        database::WriteTextLine(out, std::to_string(size));
        char buffer[65536];
        std::uintmax_t copied = 0;
        // The size was fixed in the count line. A file that grows meanwhile is cut at that size,
        // and one that shrinks ends the loop early and fails the final test.
        while (copied < size && in) {
            const auto want = static_cast<std::streamsize>(std::min<std::uintmax_t>(sizeof buffer, size - copied));
            in.read(buffer, want);
            const auto got = in.gcount();
            if (got <= 0)
                break;
            // Raw even inside a text that stores its line ends as CR LF.
            if (!foundation::CrLfStreamBuffer::WriteRaw(out, buffer, got))
                break;
            copied += static_cast<std::uintmax_t>(got);
        }
        return copied == size && out.good();
    });
}

bool CMDBDatabase::SkipEmbeddedFile(std::istream& in)
{
    const long long count = readEmbeddedCount(in);
    if (count <= 0)
        return false;
    // At the end of the stream ignore stops early, so the number of bytes actually passed is
    // compared with the count to notice a shortened file.
    in.ignore(count);
    return in.gcount() == count;
}

bool CMDBDatabase::ReadEmbeddedFile(std::istream& in, const std::string& targetPath, bool replaceExisting)
{
    const std::string folder = foundation::GetDirectoryPart(targetPath);
    const std::string name = foundation::GetFileNamePart(targetPath, true);
    // Tested before the count line is read, so a target that cannot be used leaves the stream
    // where it was.
    if (name.empty() || (!folder.empty() && !foundation::EnsureDirectory(folder, true)))
        return false;
    const long long count = readEmbeddedCount(in);
    if (count <= 0)
        return false;

    // The bytes go to a file of our own first, so that a short read never leaves a broken
    // target and an existing target is replaced, if at all, in one step.
    std::string temp = (folder.empty() ? std::string("./") : folder) + "." + name + ".part-XXXXXX";
    // Fills in the X characters with a unique ending and creates the file. It lies in the target's
    // own folder because a rename cannot cross file systems.
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = true;
    char buffer[65536];
    for (long long left = count; left > 0 && ok;) {
        const auto want = static_cast<std::streamsize>(std::min<long long>(sizeof buffer, left));
        in.read(buffer, want);
        const auto got = in.gcount();
        // Fewer bytes than wanted mean that the stream ended inside the file, and nothing is
        // published then.
        if (got != want)
            ok = false;
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t w = ::write(fd, buffer + done, static_cast<std::size_t>(got - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                ok = false;
            else
                done += w;
        }
        left -= got;
    }
    if (::close(fd) != 0)
        ok = false;
    // Without replaceExisting, a target that is already there makes the call fail, although the
    // stream has moved past the embedded bytes. The unlink that follows removes the temporary file
    // after a failure and finds nothing after a rename.
    if (ok)
        ok = publishFile(temp, targetPath, replaceExisting);
    ::unlink(temp.c_str());
    return ok;
}

void CMDBDatabase::DeleteSolutionFiles(std::int32_t functionDefId)
{
    auto& app = foundation::App();
    const std::string base = app.GetWorkDirectory() + "VQ Solution " + std::to_string(functionDefId);
    const std::string internal = base + ".vqx";
    std::vector<std::int16_t> numbers;
    try {
        // The numbers of the weight files are known only from the internal file, so it is read
        // first and deleted last. For id 12 it is "VQ Solution 12.vqx", and number 3 in it stands
        // for "VQ Solution 12 Weights 3.pqw". A failed read is reported and does not stop the
        // deletion of the internal file.
        database::ReadSolutionWeightNumbers(internal, numbers);
    } catch (const std::exception& e) {
        app.ReportFileException(internal, e.what());
    }
    for (const std::int16_t n : numbers)
        app.DeleteFileIfExists(base + " Weights " + std::to_string(n) + ".pqw");
    app.DeleteFileIfExists(internal);
}
