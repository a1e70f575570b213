#pragma once

#include "foundation/dao/KDBDatabase.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class CKDBTable;

// Options of CMDBDatabase::OpenAndUpgrade; other bits are the connection pool's own.
enum MDBOpenOptions : unsigned {
    kMDBOpenCreate = 0x2,        // create a missing function database from the seed installation
    kMDBOpenAllowUpgrade = 0x4,  // an older database may be upgraded
    kMDBOpenValidate = 0x8,      // check the settings and the version, open every table, convert
    kMDBOpenAskPreload = 0x2000, // the user may be asked whether to preload the sample data
    // The user chose this folder at the first start and is asked there, before the main window is
    // ready (a new folder of the first start would otherwise never be offered the sample data).
    kMDBOpenAskPreloadAtFirstStart = 0x4000,
};

// What a client asks of a definition: its stored "[Type]" and its "[Name In Formula]".
struct MDBFunctionDefSummary {
    short type = 0;
    std::string nameInFormula;
};

// The function database "BWVQMain.mdb" of the work directory: the library of definitions with
// their groups, inputs, steps and external libraries, the network topologies with their
// components, the source data of quantisets and the program-wide settings.
//
// The connection pool makes one object per thread: the first of a run is opened with
// OpenAndUpgrade (which creates a missing file from the installation's "Seed" folder, validates
// it and brings an older file up to version 9), later ones with OpenExisting.
class CMDBDatabase : public CKDBDatabase {
public:
    // The schema version this program writes.
    static constexpr int kCurrentVersion = 9;

    static constexpr const char* kFileName = "BWVQMain.mdb";
    static constexpr const char* kSeedFolder = "Seed";
    static constexpr const char* kSeedFileName = "BWVQSeed.mdb";
    static constexpr const char* kSamplePortfolioFileName = "BWVQPort.mdb";
    // The installation's folder of the sample portfolio's text files.
    static constexpr const char* kSampleDataFolder = "Sample Data";
    static constexpr const char* kSeedFunctionFileName = "BWVQSeed.vqf";
    static constexpr const char* kVersionKey = "MDB Version";
    static constexpr const char* kSeedFileDateKey = "Function Seed File Date";

    // The database password: the files carry none here, the value is passed through to the
    // connection layer, which accepts and ignores it. It is a setting of the program (the
    // application sets it from its configuration at start-up); empty restores the default.
    static void SetDatabasePassword(const std::string& password);
    static std::string GetDatabasePassword();
    // ";PWD=" and the password.
    static std::string GetConnectText();

    CMDBDatabase() = default;
    ~CMDBDatabase() override = default;

    int GetDatabaseKind() const override { return kFunctionDatabase; }

    // ---- open protocol ----

    // Opens, creates, validates and upgrades as the options say; never throws. The outcome is
    // the status: open (2), needs conversion (1) or failed (3) with the failure reason.
    void OpenAndUpgrade(unsigned options);
    // Plain open of the work directory's function database, without checks: status 2 or 3.
    void OpenExisting();
    // Opens the installation's seed database, shared and read-only: status 2 or 3.
    void OpenSeedDatabase();
    // Opens or creates the table and closes it again; a table that is not open afterwards fails
    // the database with "Could not open table "<name>".".
    void CheckTable(CKDBTable& table, int storedVersion, bool create);

    // Data conversions of older files; each catches and reports its own failures.
    void ConvertTypeCodes();
    void ConvertSourcePeriodicity();
    void InitVersion8Columns();
    // Replaces "Components" and "Topologies" by the seed's rows and stores the current version,
    // all in one transaction: true when it was done; otherwise nothing is changed (a failure also
    // fails the database with its reason).
    bool RefreshComponentsAndTopologies();
    // True when a "Topologies" row holds a topology code where its bit number belongs.
    bool HoldsTopologyCodesAsBits();

    // ---- definitions ----

    // Deletes a definition with its owned definitions (depth first), inputs, steps and their
    // arguments, library row and, for a quantiset, its source row and files. Never throws.
    void DeleteFunctionDef(std::int32_t functionDefId);
    // The same without the definition's own row.
    void DeleteFunctionDefChildren(std::int32_t functionDefId);
    // "[Name In Selection]" (or "[Name In Formula]") of a definition; empty when not found.
    std::string GetFunctionDefName(std::int32_t functionDefId, bool nameInFormula = false);
    // Names of the definitions for a message: "\n\t" before each, "," between them, at most ten
    // entries; a longer list shows nine names and ",\n\tand others...".
    std::string FormatFunctionDefNameList(const std::vector<std::int32_t>& ids);

    // The quantisets made from the series of that ticker and periodicity ("Solution Info"), in
    // stored order. Throws on a database failure.
    std::vector<std::int32_t> GetSourceQuantisetIds(const std::string& ticker, std::int32_t periodicity);

    using NameIdList = std::vector<std::pair<std::string, std::int32_t>>;
    // True when an entry has exactly that name (case-sensitive) and that id.
    static bool NameIdListContains(const NameIdList& list, const std::string& name, std::int32_t id);

    // ---- queries of the automation objects (MDBDatabaseAutomationQueries.cpp) ----
    // Failure: thrown; the object that asked reports it and tells the client apart from a missing row.

    // The definition's type and name in formulas (empty when it has none); false, with the summary
    // left as it was, when no row has the id.
    [[nodiscard]] bool ReadFunctionDefSummary(long functionDefId, MDBFunctionDefSummary& summary);
    // The definitions of the stored type, in the order of "[Name In Selection]".
    std::vector<long> ListFunctionDefIdsOfType(short type);

    // ---- settings ----

    // The stored value of the key; the default when the database is not open and valid, the key
    // has no row or the read failed.
    std::string GetSettingValue(const std::string& key, const std::string& defaultValue);
    // Stores the value; an empty value deletes the key. Failures are reported.
    void SetSettingValue(const std::string& key, const std::string& value);

    // ---- files ----

    // Writes a line with the file's size in bytes, then its bytes. False when the file cannot
    // be read whole.
    static bool WriteEmbeddedFile(const std::string& path, std::ostream& out);
    // Reads the size line and that many bytes into a new file at the target path (its folder is
    // created when missing). An existing file is replaced only with replaceExisting; otherwise the
    // read fails and the file stays. Nothing of a failed read is left behind.
    static bool ReadEmbeddedFile(std::istream& in, const std::string& targetPath, bool replaceExisting = false);
    // Reads the size line and that many bytes and drops them.
    static bool SkipEmbeddedFile(std::istream& in);
    // Largest embedded file accepted from a file.
    static constexpr std::int64_t kMaxEmbeddedFileSize = 512LL * 1024 * 1024;

    // Deletes a quantiset's internal file "VQ Solution <id>.vqx" of the work directory and the
    // weight files its weight-file lines name.
    void DeleteSolutionFiles(std::int32_t functionDefId);

    // ---- state kept for the connection pool and the function-file import ----
    bool IsInUse() const { return m_inUse; }
    void SetInUse(bool inUse) { m_inUse = inUse; }
    std::int32_t GetImportWord() const { return m_importWord; }
    void SetImportWord(std::int32_t word) { m_importWord = word; }

private:
    void OpenWorkFile(const std::string& path, bool& existed);
    bool CopySeedFiles(bool preload);
    bool DecidePreload(bool& proceed, unsigned options) const;
    // Also writes: creates missing tables and, with kMDBOpenAllowUpgrade, converts an older file.
    void Validate(unsigned options);
    void DeleteChildren(std::int32_t functionDefId, std::vector<std::int32_t>& path);
    void ReleaseAfterFailure();

    bool m_inUse = false;
    std::int32_t m_importWord = 0;
};
