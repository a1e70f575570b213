// Opening and creating the portfolio file: the stored schema version decides whether the file is
// current, may be upgraded, or belongs to a newer program.

#include "database/UDBDatabase.h"

#include "database/MDBDatabase.h"
#include "database/UDBDataGroupsTable.h"
#include "database/UDBDataSourcesTable.h"
#include "database/UDBDataTable.h"
#include "database/UDBDataTradingTable.h"
#include "database/UDBDataViewFieldsTable.h"
#include "database/UDBDataViewSubchartsTable.h"
#include "database/UDBDataViewsTable.h"
#include "database/UDBExchangesTable.h"
#include "database/UDBFieldAnalysisTable.h"
#include "database/UDBFieldComponentsTable.h"
#include "database/UDBFieldCorrelationDataTable.h"
#include "database/UDBFieldCorrelationFieldsTable.h"
#include "database/UDBFieldCorrelationTable.h"
#include "database/UDBFieldDependencyTable.h"
#include "database/UDBFieldDisplayTable.h"
#include "database/UDBFieldFunctionStateTable.h"
#include "database/UDBFieldGeneticTable.h"
#include "database/UDBFieldInputsTable.h"
#include "database/UDBFieldOptimizationRangeTable.h"
#include "database/UDBFieldOptimizationTable.h"
#include "database/UDBFieldPerfectTable.h"
#include "database/UDBFieldPostprocessingTable.h"
#include "database/UDBFieldSignalAnalysisTable.h"
#include "database/UDBFieldTrainingTable.h"
#include "database/UDBFieldUpdatesTable.h"
#include "database/UDBFieldsTable.h"
#include "database/UDBFormatsTable.h"
#include "database/UDBGroupsTable.h"
#include "database/UDBMessagesTable.h"
#include "database/UDBNotesTable.h"
#include "database/UDBProfitOptionsTable.h"
#include "database/UDBServiceDatesTable.h"
#include "database/UDBSettingsTable.h"
#include "database/UDBSigAnalSettingsTable.h"
#include "database/UDBTradingFieldsTable.h"
#include "database/UDBTradingFitnessTable.h"
#include "database/UDBTradingStylesTable.h"
#include "database/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "foundation/DaoException.h"

#include <sys/stat.h>

#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPortfolioFileName = "BWVQPort.mdb";
constexpr const char* kVersionKey = "UDB Version";

// Adds the engine's own description to a failure text when there is one, and nothing otherwise, so
// the callers can append the result without a check.
std::string errorSuffix(const CDaoException& e)
{
    return e.HasErrorInfo() ? "\nError:\t" + e.GetDescription() : std::string();
}

// The C library's decimal reading: leading digits count, anything else reads as 0.
long parseVersion(const std::string& text)
{
    // A setting of "23" or "23b" reads as 23, and an empty one as 0, which Open treats as a file
    // without a version.
    return std::strtol(text.c_str(), nullptr, 10);
}

// The table object lives only for this call. Its purpose is to have the table checked or created;
// the outcome stays behind in the database's status.
template <typename Table> void openTable(CUDBDatabase& db, long version)
{
    Table table(&db);
    db.OpenTableForVersion(table, version);
}

} // namespace

// ---- open, create and upgrade ----

std::string CUDBDatabase::GetPortfolioPath()
{
    std::string dir = foundation::App().GetWorkDirectory();
    // The separator is added only when the directory lacks one. An empty work directory gives the
    // bare file name.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir + kPortfolioFileName;
}

// Opens or creates the file, then with kOpenCheckSchema checks the stored version, every table and
// the default rows. Nothing is thrown for the failures handled here; callers read m_nStatus and
// m_strFailureReason.
void CUDBDatabase::Open(int flags)
{
    m_nStatus = kKDBOpen;
    m_bCorrupt = false;
    // Set when the file is missing on disk or the engine reports it as not found. It later decides
    // which default rows are written.
    bool created = false;

    const std::string path = GetPortfolioPath();
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        if (!(flags & kOpenCreate)) {
            m_strFailureReason = "The portfolio database does not exist.\n";
            m_nStatus = kKDBFailed;
            return;
        }
        created = true;
    }

    if (!created) {
        try {
            CDaoDatabase::Open(path, true, false, CMDBDatabase::GetConnectText());
        } catch (const CDaoException& e) {
            // The engine can still report a missing file after the check above found one. With
            // kOpenCreate this leads to creation and is not treated as an error.
            if (e.HasErrorInfo() && e.GetErrorCode() == foundation::jet::kFileNotFound && (flags & kOpenCreate)) {
                created = true;
            } else {
                m_strFailureReason = "The portfolio database could not be opened.\n" + errorSuffix(e);
                // Only a file the engine does not recognise as a database is marked corrupt; other
                // open errors leave the mark off.
                if (e.GetErrorCode() == foundation::jet::kNotADatabase)
                    m_bCorrupt = true;
                m_nStatus = kKDBFailed;
            }
        } catch (const std::exception& e) {
            foundation::App().ReportException(&e);
            m_strFailureReason = "An error occurred while opening the portfolio database. (OC)";
            m_nStatus = kKDBFailed;
        }
    }

    if (created) {
        try {
            // Any connection left from the failed open is closed before the file is created.
            CKDBDatabase::Close();
            Create(path, CMDBDatabase::GetConnectText());
            m_nStatus = kKDBOpen;
        } catch (const CDaoException& e) {
            m_strFailureReason = "The portfolio database could not be created.\n" + errorSuffix(e);
            m_nStatus = kKDBFailed;
        } catch (const std::exception& e) {
            foundation::App().ReportException(&e);
            m_strFailureReason = "An error occurred while creating the portfolio database.";
            m_nStatus = kKDBFailed;
        }
    }

    // Callers that did not ask for the schema check stop here, so a file created without that flag
    // has no tables set up by this method.
    if (m_nStatus == kKDBFailed || !(flags & kOpenCheckSchema))
        return;

    long version = 0;
    {
        // The settings table comes first because the version stored in it decides how all the
        // other tables are opened.
        CUDBSettingsTable settings(this);
        if (!settings.OpenOrCreate(true, 0)) {
            m_strFailureReason = "The settings values in the portfolio database have been corrupted.";
            m_nStatus = kKDBFailed;
            return;
        }
        settings.Close();
        version = parseVersion(GetSetting(kVersionKey, {}));
    }

    // A file from a newer program is refused before any of the data tables is touched.
    if (version > kCurrentVersion) {
        m_strFailureReason = "The portfolio database in the following Work directory\n"
                             "cannot be opened by this version of Orvanta:\n\n" +
                             foundation::App().GetWorkDirectory() +
                             "\n\nThis database was previously converted by a more recent version.";
        m_nStatus = kKDBFailed;
        return;
    }
    // An older file is left as it is and reported as needing conversion, so the caller can open
    // again with kOpenAllowUpgrade. Version 0 passes, since there is no earlier version to convert
    // from.
    if (version != 0 && version < kCurrentVersion && !(flags & kOpenAllowUpgrade)) {
        m_nStatus = kKDBNeedsConversion;
        return;
    }

    // The tables are opened one after another without stopping at a failure. Each failure sets
    // m_nStatus, which is checked once after the last table.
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
    // The default formats need the formats table, which was opened just above, and are added only
    // to a file created in this call.
    if (created && m_nStatus != kKDBFailed)
        CreateDefaultFormats();
    openTable<CUDBGroupsTable>(*this, version);
    openTable<CUDBMessagesTable>(*this, version);
    openTable<CUDBNotesTable>(*this, version);
    // This table is opened only for files of versions 1 to 23, so a new file with version 0 never
    // gets it.
    if (version >= 1 && version <= 23)
        openTable<CUDBProfitOptionsTable>(*this, version);
    openTable<CUDBServiceDatesTable>(*this, version);
    openTable<CUDBSigAnalSettingsTable>(*this, version);
    openTable<CUDBTradingFieldsTable>(*this, version);
    openTable<CUDBTradingFitnessTable>(*this, version);
    openTable<CUDBTradingStylesTable>(*this, version);
    openTable<CUDBTradingUsageTable>(*this, version);

    // The general text replaces the name of the single table that OpenTableForVersion recorded.
    // Returning here also keeps the version from being written to an incomplete file.
    if (m_nStatus == kKDBFailed) {
        m_strFailureReason = "The portfolio database does not contain the expected tables.";
        return;
    }
    if (created)
        CreateDefaultTradingStyles();

    // A new file and an older one both get the current version written, unless the conversion
    // below reports a failure.
    bool stamp = version < kCurrentVersion;
    // Version 0 skips the conversion steps and is stamped directly. For an older file, the steps
    // run only after all its tables have opened.
    if (version >= 1 && version < kCurrentVersion && !RunUpgradeLadder(version)) {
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

    // This depends on the version and not on `created`, so an existing file with no readable
    // version gets these defaults as well.
    if (version == 0) {
        UpgradeDataSourcesAndExchanges(false);
        CreateDefaultSignalAnalysisSettings();
        CreateDefaultGroup();
    }
    ClearInterruptedProcessingFlags();
}

// Opens or creates one table for the given stored version and closes it again. A failure is
// recorded in the status, which is never set back to open here, so a later success cannot hide it.
void CUDBDatabase::OpenTableForVersion(CKDBTable& table, long storedVersion)
{
    table.OpenOrCreate(true, static_cast<int>(storedVersion));
    // The state is examined before Close, while it still tells how the open went.
    if (table.GetState() != CKDBTable::kOpen) {
        m_strFailureReason = "Could not open table \"" + table.GetTableName() + "\".";
        m_nStatus = kKDBFailed;
    }
    table.Close();
}

// Opens an existing file without creating it, checking its version or touching its tables.
void CUDBDatabase::OpenFile()
{
    // The status starts as failed and changes only once the file is known to be open, so each
    // early exit leaves it failed.
    m_nStatus = kKDBFailed;
    try {
        CDaoDatabase::Open(GetPortfolioPath(), true, false, CMDBDatabase::GetConnectText());
        // Covers an open that returns without an exception and still leaves no open database.
        if (!IsOpen()) {
            m_strFailureReason = "The portfolio database open failed.";
            return;
        }
        m_nStatus = kKDBOpen;
    } catch (const CDaoException& e) {
        m_strFailureReason = "The portfolio database could not be opened." + errorSuffix(e);
        m_nStatus = kKDBFailed;
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
        m_strFailureReason = "An error occurred while opening the portfolio database. (OLC)";
        m_nStatus = kKDBFailed;
    }
}
