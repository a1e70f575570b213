#pragma once

#include "database/pool/PortfolioAccess.h"

#include <cstdint>
#include <string>

class CDatabaseManager;
class CKDBDatabase;
class CMDBDatabase;
class CUDBDatabase;

namespace fieldmodel {

// How the field edit model reaches the databases: pooled objects acquired and released under an
// owner tag ("FE:L", "FIE:SFID", ...). The program installs the pool at start-up; tests install
// fixed objects. Without anything installed no database can be had, and the model answers as the
// program does when the pool refuses (an operation handed a database still uses that one).
// Its portfolio side is the portfolio access role, so that a PortfolioHold holds one from it.
class DatabaseAccess : public virtual database::PortfolioAccess {
public:
    ~DatabaseAccess() override = default;
    // Null when none can be had; a non-null one is given back with Release and the same tag.
    CUDBDatabase* AcquirePortfolio(const std::string& tag) override = 0;
    virtual CMDBDatabase* AcquireFunctions(const std::string& tag) = 0;
    virtual void Release(const std::string& tag, CKDBDatabase* database) = 0;
    // The role's release is Release.
    void ReleasePortfolio(const std::string& tag, CUDBDatabase* database) override;
    // Whether the portfolio file has grown too large for a new group field.
    virtual bool IsPortfolioTooLarge() { return false; }
};

// What a probe of an external prediction library found: whether the wrapper could be made at
// all, then whether the library loaded and a network was created, the wrapper's status (0 ok,
// 1 not loaded, 2 binding or creation failed), its capability level (-1 a required function
// missing, 0 recall only, 1 learning, 2 the full set of the program's own engine libraries) and
// the network's input and output counts.
struct LibraryProbe {
    bool created = false;
    bool loaded = false;
    bool hasNetwork = false;
    int status = 1;
    int capability = -1;
    int inputs = 0;
    int outputs = 0;
};

// Opens a prediction library only to learn what it offers. The prediction layer implements it
// with its network wrappers; without one nothing is ever loaded.
class PredictionLibraryProber {
public:
    virtual ~PredictionLibraryProber() = default;
    virtual LibraryProbe Probe(const std::string& path) = 0;
};

// The questions the model asks the user. The program answers through its dialogs; headless the
// answers are the cautious ones (see each).
class FieldModelQuestions {
public:
    virtual ~FieldModelQuestions() = default;
    // A Yes/No question with a question-mark icon; headless: no.
    virtual bool AskYesNo(const std::string& title, const std::string& text) = 0;
    // Whether the user allows loading a library that the program did not install; headless: no.
    virtual bool ConfirmForeignLibrary(const std::string& path) = 0;
};

// The processing work the model starts or asks about, which lives above its layer: the program
// installs the data manager's and the engine's. Without one a name is never pending and a signal
// field is marked for its analysis instead of analysed at once.
class FieldProcessingServices {
public:
    virtual ~FieldProcessingServices() = default;
    // Whether the data manager has a field of that name waiting or in work.
    virtual bool IsFieldNamePending(CUDBDatabase* database, const std::string& name) = 0;
    // Analyses the signal field now (the work of processing code 576); false when it could not
    // run, and the caller then marks the field for it.
    virtual bool AnalyzeSignalField(CUDBDatabase& database, long fieldId, std::intptr_t task) = 0;
};

// Installs each service (not owned; nullptr removes it) and returns the one before.
DatabaseAccess* InstallDatabaseAccess(DatabaseAccess* access);
PredictionLibraryProber* InstallLibraryProber(PredictionLibraryProber* prober);
FieldModelQuestions* InstallQuestions(FieldModelQuestions* questions);
FieldProcessingServices* InstallProcessingServices(FieldProcessingServices* services);

DatabaseAccess* GetDatabaseAccess();
PredictionLibraryProber* GetLibraryProber();
FieldModelQuestions* GetQuestions();
FieldProcessingServices* GetProcessingServices();

// The database access over the program's connection pool (acquired with the close-on-release
// flag, as the model's operations ask).
class PoolDatabaseAccess : public DatabaseAccess {
public:
    explicit PoolDatabaseAccess(CDatabaseManager& pool) : m_pool(pool) {}
    CUDBDatabase* AcquirePortfolio(const std::string& tag) override;
    CMDBDatabase* AcquireFunctions(const std::string& tag) override;
    void Release(const std::string& tag, CKDBDatabase* database) override;
    bool IsPortfolioTooLarge() override;

private:
    CDatabaseManager& m_pool;
};

// Binds a portfolio database to the calling thread for the scope's lifetime: the model's
// operations that are handed no database use it before they acquire one (a caller that holds a
// database, as the portfolio's own copy of a field does, so keeps every step on its object).
class BoundPortfolio {
public:
    explicit BoundPortfolio(CUDBDatabase* database);
    ~BoundPortfolio();
    BoundPortfolio(const BoundPortfolio&) = delete;
    BoundPortfolio& operator=(const BoundPortfolio&) = delete;

private:
    CUDBDatabase* m_previous;
};

// A portfolio database for one operation: the one handed in, else the one bound to the thread,
// else one acquired under the tag
// (and given back when the scope ends); null when none can be had.
class PortfolioScope {
public:
    PortfolioScope(CUDBDatabase* given, std::string tag);
    ~PortfolioScope();
    PortfolioScope(const PortfolioScope&) = delete;
    PortfolioScope& operator=(const PortfolioScope&) = delete;

    CUDBDatabase* get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }
    CUDBDatabase* operator->() const { return m_database; }
    CUDBDatabase& operator*() const { return *m_database; }

private:
    CUDBDatabase* m_database = nullptr;
    std::string m_tag;
    bool m_acquired = false;
};

// The same for the function database (always acquired unless one is handed in).
class FunctionScope {
public:
    FunctionScope(CMDBDatabase* given, std::string tag);
    ~FunctionScope();
    FunctionScope(const FunctionScope&) = delete;
    FunctionScope& operator=(const FunctionScope&) = delete;

    CMDBDatabase* get() const { return m_database; }
    explicit operator bool() const { return m_database != nullptr; }

private:
    CMDBDatabase* m_database = nullptr;
    std::string m_tag;
    bool m_acquired = false;
};

} // namespace fieldmodel
