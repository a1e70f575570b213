// Opening and creating the portfolio file: the stored schema version decides whether the file is
// current, may be upgraded, or belongs to a newer program.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/CompactionFiles.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/portfolio/tables/UDBDataGroupsTable.h"
#include "database/portfolio/tables/UDBDataSourcesTable.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBDataTradingTable.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "database/portfolio/tables/UDBExchangesTable.h"
#include "database/portfolio/tables/UDBFieldAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationDataTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationFieldsTable.h"
#include "database/portfolio/tables/UDBFieldCorrelationTable.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationRangeTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldPerfectTable.h"
#include "database/portfolio/tables/UDBFieldPostprocessingTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldTrainingTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBMessagesTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "database/portfolio/tables/UDBProfitOptionsTable.h"
#include "database/portfolio/tables/UDBServiceDatesTable.h"
#include "database/portfolio/tables/UDBSettingsTable.h"
#include "database/portfolio/tables/UDBSigAnalSettingsTable.h"
#include "database/portfolio/tables/UDBTradingFieldsTable.h"
#include "database/portfolio/tables/UDBTradingFitnessTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoSchema.h"
#include "foundation/dao/DaoSql.h"
#include "platform/CrashPoints.h"
#include "platform/SqliteConnection.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Opens the portfolio database, creates it when it is missing and allowed to be, and brings its
// tables in line with the program. Open runs the whole path: restore, open or create, read the
// version stamp, then build, upgrade or refuse. BuildNewSchema and OpenTablesForVersion do the
// table work, and the two share OpenTableForVersion. Results travel through m_status and
// m_failureReason rather than return values, so a caller has to look at m_status after every step.
// The settings table comes before the other tables, because the version stamp that decides their
// treatment is stored there.
constexpr const char* kPortfolioFileName = "BWVQPort.mdb";
constexpr const char* kVersionKey = "UDB Version";

std::string errorSuffix(const CDaoException& e)
{
    // Gives an empty string when the exception carries no error record, so the message simply ends
    // after its first sentence.
    return e.HasErrorInfo() ? "\nError:\t" + e.GetDescription() : std::string();
}

// The C library's decimal reading: leading digits count, anything else reads as 0.
long parseVersion(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 10);
}

// The table object lives just for this call. OpenTableForVersion closes it again, and what remains
// is the table in the file plus a possible failure in m_status.
template <typename Table> void openTable(CUDBDatabase& db, long version)
{
    Table table(&db);
    db.OpenTableForVersion(table, version);
}

} // namespace

// ---- open, create and upgrade ----

std::string CUDBDatabase::GetPortfolioPath()
{
    // The work directory may come with or without its final slash: "/data" and "/data/" both give
    // "/data/BWVQPort.mdb". With no directory set, the bare file name is returned, which resolves
    // against the current directory of the process.
    std::string dir = foundation::App().GetWorkDirectory();
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + kPortfolioFileName;
}

// The flags widen what may happen. kOpenCreate allows a missing file to be made, kOpenCheckSchema
// goes on to the version and the tables, and kOpenAllowUpgrade permits the conversion of an older
// file. m_status starts as open and is changed by the step that fails or finds that a conversion
// is needed.
void CUDBDatabase::Open(int flags)
{
    m_status = kKDBOpen;
    m_corrupt = false;
    bool created = false;

    const std::string path = GetPortfolioPath();
    // Must come before the existence test below. Otherwise a portfolio whose file was left under
    // another name by a broken compaction would count as missing, and with kOpenCreate an empty
    // one would be made in its place.
    if (database::RestoreAfterInterruptedCompaction(path))
        foundation::App().AddMessage(0,
                                     "The portfolio database was missing from the work directory. The copy kept by an "
                                     "interrupted compaction has been restored in its place.",
                                     1);
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (!(flags & kOpenCreate)) {
            m_failureReason = "The portfolio database does not exist.\n";
            m_status = kKDBFailed;
            return;
        }
        created = true;
    }

    if (!created) {
        try {
            // The same connect text is used here, in Create below and in OpenFile, so a file made
            // by one of them can be opened by the others.
            CDaoDatabase::Open(path, true, false, CMDBDatabase::GetConnectText());
        } catch (const CDaoException& e) {
            // The file can vanish between the stat above and this open. That case joins the
            // creation path below instead of failing.
            if (e.HasErrorInfo() && e.GetErrorCode() == foundation::jet::kFileNotFound && (flags & kOpenCreate)) {
                created = true;
            } else {
                m_failureReason = "The portfolio database could not be opened.\n" + errorSuffix(e);
                // m_corrupt singles out the one error that says the file is not a database at all.
                // Other open failures leave it false and differ just in the reason text.
                if (e.GetErrorCode() == foundation::jet::kNotADatabase)
                    m_corrupt = true;
                m_status = kKDBFailed;
            }
        } catch (const std::exception& e) {
            foundation::App().ReportException(&e);
            m_failureReason = "An error occurred while opening the portfolio database. (OC)";
            m_status = kKDBFailed;
        }
    }

    // A separate test and not an else branch, because the failed open above may have set created
    // as well.
    if (created) {
        try {
            // Lets go of whatever the failed open may have left behind before the same object is
            // used for the new file.
            CKDBDatabase::Close();
            Create(path, CMDBDatabase::GetConnectText());
            m_status = kKDBOpen;
        } catch (const CDaoException& e) {
            m_failureReason = "The portfolio database could not be created.\n" + errorSuffix(e);
            m_status = kKDBFailed;
        } catch (const std::exception& e) {
            foundation::App().ReportException(&e);
            m_failureReason = "An error occurred while creating the portfolio database.";
            m_status = kKDBFailed;
        }
    }

    // Without kOpenCheckSchema a file just created stays without tables and without a stamp. The
    // next open that does check the schema reads version 0 from it and builds it then.
    if (m_status == kKDBFailed || !(flags & kOpenCheckSchema))
        return;

    long version = 0;
    {
        CUDBSettingsTable settings(this);
        // The table is opened for version 0, since the real version is not known before the
        // settings can be read. It is closed again before GetSetting asks for the stamp.
        if (!settings.OpenOrCreate(true, 0)) {
            m_failureReason = "The settings values in the portfolio database have been corrupted.";
            m_status = kKDBFailed;
            return;
        }
        settings.Close();
        // A missing stamp reads as 0, the value that stands for an unfinished file from here on.
        version = parseVersion(GetSetting(kVersionKey, {}));
    }

    // From here the stored version picks one path. If the current version were 30, a stored 31 is
    // refused, 29 without kOpenAllowUpgrade returns as needing conversion, 29 with it goes on to
    // the upgrade, and 30 goes on without one. The first two return before a table other than the
    // settings has been opened.
    if (version > kCurrentVersion) {
        m_failureReason = "The portfolio database in the following Work directory\n"
                          "cannot be opened by this version of Orvanta:\n\n" +
                          foundation::App().GetWorkDirectory() +
                          "\n\nThis database was previously converted by a more recent version.";
        m_status = kKDBFailed;
        return;
    }
    // Version 0 is left out on purpose: an unstamped file is built, not converted, so it needs no
    // kOpenAllowUpgrade.
    if (version != 0 && version < kCurrentVersion && !(flags & kOpenAllowUpgrade)) {
        m_status = kKDBNeedsConversion;
        return;
    }
    // BuildNewSchema writes the stamp itself and leaves its outcome in m_status, so the upgrade
    // and clean-up steps below are passed over for a new file.
    if (version == 0) {
        BuildNewSchema();
        return;
    }
    // The tables are opened with the old version before the upgrade ladder runs, so the ladder
    // finds them present.
    OpenTablesForVersion(version);
    if (m_status == kKDBFailed) {
        m_failureReason = "The portfolio database does not contain the expected tables.";
        return;
    }

    // Stays true just for an older file whose ladder succeeds. A file already at the current
    // version skips the ladder and is not stamped again.
    bool stamp = version < kCurrentVersion;
    if (version < kCurrentVersion && !RunUpgradeLadder(version)) {
        // The stored version stays, so the failed conversion is tried again on the next open
        // instead of being passed over for good.
        stamp = false;
        foundation::App().AddMessage(0,
                                     "The portfolio database could not be completely converted from version " +
                                         std::to_string(version) +
                                         ". The conversion will be tried again the next time it is opened.",
                                     1);
    }
    if (stamp)
        SetSetting(kVersionKey, std::to_string(kCurrentVersion));
    // Reached after a failed conversion too: such a portfolio remains in use with its old stamp,
    // and flags left by an interrupted run must not linger in it.
    ClearInterruptedProcessingFlags();
    // A field's column whose drop the last run left half done (the data manager drops in steps).
    foundation::Guarded([&] { foundation::daoschema::FinishInterruptedColumnDrops(*Connection()); });
}

// Everything from the first drop to the commit runs under one transaction owner, so the same name
// has to be passed to BeginTrans and CommitTrans.
void CUDBDatabase::BuildNewSchema()
{
    // A file without a version stamp never finished its first open: nothing in it was committed
    // by a complete creation. Its tables are rebuilt and every column, default row and the stamp
    // are written in one transaction, so that a kill leaves either this state again or the
    // finished file.
    static constexpr const char* kOwner = "UDB:CREATE";
    // Set right after BeginTrans returns. While it is false there is no transaction to end, which
    // is why the early return below does not go through the closing branch.
    bool begun = false;
    foundation::Guarded([&] {
        BeginTrans(kOwner);
        begun = true;
        // The names are gathered first and the statement ends with its block, because SQLite
        // refuses to drop a table while a query is still running on the same connection.
        std::vector<std::string> tables;
        {
            // The underscore is a wildcard in LIKE, hence the escape: "sqlite_sequence" is left
            // out, while a table called "sqlitedata" would still be listed. SQLite does not allow
            // its own sqlite_ tables to be dropped.
            auto list = Connection()->Prepare(
                "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
            while (list->Step())
                tables.emplace_back(list->ColumnText(0));
        }
        for (const auto& table : tables)
            Connection()->Exec("DROP TABLE " + foundation::daosql::QuoteName(table));
        // The drops went straight to the connection, so the table definitions are refreshed before
        // the tables are opened anew.
        RefreshTableDefs();
    });
    if (!begun) {
        m_failureReason = "The portfolio database could not be created.";
        m_status = kKDBFailed;
        return;
    }

    if (m_status != kKDBFailed) {
        // OpenTablesForVersion does not include the settings table, so it is made here. SetSetting
        // needs it further down.
        CUDBSettingsTable settings(this);
        OpenTableForVersion(settings, 0);
    }
    if (m_status != kKDBFailed)
        OpenTablesForVersion(0);
    platform::CrashPoint("create:tables");
    if (m_status != kKDBFailed) {
        CreateDefaultFormats();
        CreateDefaultTradingStyles();
        platform::CrashPoint("create:defaults");
        // The stamp may precede the remaining default rows because they share its transaction: a
        // kill before the commit loses both.
        SetSetting(kVersionKey, std::to_string(kCurrentVersion));
        // A fresh file has no series; the default rows are written stepwise like those above.
        (void)UpgradeDataSourcesAndExchanges(false);
        CreateDefaultSignalAnalysisSettings();
        CreateDefaultGroup();
        platform::CrashPoint("create:stamped");
    }
    if (m_status == kKDBFailed) {
        // A reason naming the table, set by OpenTableForVersion, is kept. The general text fills
        // in when there is none.
        if (m_failureReason.empty())
            m_failureReason = "The portfolio database does not contain the expected tables.";
        // Closing ends the transaction without commit; the owner is released after it.
        const std::string reason = m_failureReason;
        foundation::Guarded([&] {
            CKDBDatabase::Close();
            CommitTrans(kOwner);
        });
        m_failureReason = reason;
        m_status = kKDBFailed;
        return;
    }
    // If the commit fails, nothing of the new schema is kept, and the database is closed so that
    // nobody works on it. The close has its own guard, so a second error does not escape.
    if (!foundation::Guarded([&] { CommitTrans(kOwner); })) {
        m_failureReason = "The portfolio database could not be created.";
        m_status = kKDBFailed;
        foundation::Guarded([&] { CKDBDatabase::Close(); });
        return;
    }
    platform::CrashPoint("create:committed");
}

// Does not stop at a failing table, so the caller checks m_status once at the end. Version 0
// stands for a new file.
void CUDBDatabase::OpenTablesForVersion(long version)
{
    openTable<CUDBDataTable>(*this, version);
    openTable<CUDBDataGroupsTable>(*this, version);
    openTable<CUDBDataSourcesTable>(*this, version);
    openTable<CUDBDataTradingTable>(*this, version);
    openTable<CUDBDataViewsTable>(*this, version);
    openTable<CUDBDataViewFieldsTable>(*this, version);
    openTable<CUDBDataViewSubchartsTable>(*this, version);
    openTable<CUDBExchangesTable>(*this, version);
    openTable<CUDBFieldsTable>(*this, version);
    openTable<CUDBFieldAnalysisTable>(*this, version);
    openTable<CUDBFieldComponentsTable>(*this, version);
    openTable<CUDBFieldCorrelationTable>(*this, version);
    openTable<CUDBFieldCorrelationDataTable>(*this, version);
    openTable<CUDBFieldCorrelationFieldsTable>(*this, version);
    openTable<CUDBFieldDependencyTable>(*this, version);
    openTable<CUDBFieldDisplayTable>(*this, version);
    openTable<CUDBFieldFunctionStateTable>(*this, version);
    openTable<CUDBFieldGeneticTable>(*this, version);
    openTable<CUDBFieldInputsTable>(*this, version);
    openTable<CUDBFieldOptimalTable>(*this, version);
    openTable<CUDBFieldOptimizationTable>(*this, version);
    openTable<CUDBFieldOptimizationRangeTable>(*this, version);
    openTable<CUDBFieldPostprocessingTable>(*this, version);
    openTable<CUDBFieldSigAnalTable>(*this, version);
    openTable<CUDBFieldTrainingTable>(*this, version);
    openTable<CUDBFieldUpdatesTable>(*this, version);
    openTable<CUDBFormatsTable>(*this, version);
    openTable<CUDBGroupsTable>(*this, version);
    openTable<CUDBMessagesTable>(*this, version);
    openTable<CUDBNotesTable>(*this, version);
    // This table belongs to stored versions 1 to 23: a file at 23 opens it, while one at 24 or a
    // new file at 0 does not get it.
    if (version >= 1 && version <= 23)
        openTable<CUDBProfitOptionsTable>(*this, version);
    openTable<CUDBServiceDatesTable>(*this, version);
    openTable<CUDBSigAnalSettingsTable>(*this, version);
    openTable<CUDBTradingFieldsTable>(*this, version);
    openTable<CUDBTradingFitnessTable>(*this, version);
    openTable<CUDBTradingStylesTable>(*this, version);
    openTable<CUDBTradingUsageTable>(*this, version);
}

// Success is judged by the table's state, not by a return value. m_status is lowered here but
// never raised, so one failure survives the tables that follow, and m_failureReason names the last
// one that failed.
void CUDBDatabase::OpenTableForVersion(CKDBTable& table, long storedVersion)
{
    table.OpenOrCreate(true, static_cast<int>(storedVersion));
    if (table.GetState() != CKDBTable::kOpen) {
        m_failureReason = "Could not open table \"" + table.GetTableName() + "\".";
        m_status = kKDBFailed;
    }
    table.Close();
}

// The plain way in for an existing file: no restore, no creation and no look at the version.
void CUDBDatabase::OpenFile()
{
    // Starts from failure, unlike Open, and turns to open once IsOpen confirms it.
    m_status = kKDBFailed;
    try {
        CDaoDatabase::Open(GetPortfolioPath(), true, false, CMDBDatabase::GetConnectText());
        if (!IsOpen()) {
            m_failureReason = "The portfolio database open failed.";
            return;
        }
        m_status = kKDBOpen;
    } catch (const CDaoException& e) {
        m_failureReason = "The portfolio database could not be opened." + errorSuffix(e);
        m_status = kKDBFailed;
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
        m_failureReason = "An error occurred while opening the portfolio database. (OLC)";
        m_status = kKDBFailed;
    }
}
