/*
 * Holds the services installed for the field model and decides which database an operation works
 * on. The Install functions swap process-wide pointers, while the bound portfolio is kept per
 * thread. PortfolioScope takes the database handed in, then the bound one, then one acquired from
 * the installed access; FunctionScope skips the middle step. Either scope gives back only what it
 * acquired itself.
 */
#include "fieldmodel/FieldModelServices.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"

#include <atomic>
#include <utility>

namespace fieldmodel {

namespace {

// The atomic exchange covers the pointer, not the object: whoever installs a service keeps it
// alive while it may still be used.
std::atomic<DatabaseAccess*> g_access{nullptr};
std::atomic<PredictionLibraryProber*> g_prober{nullptr};
std::atomic<FieldModelQuestions*> g_questions{nullptr};
std::atomic<FieldProcessingServices*> g_processing{nullptr};
// A binding is seen only on the thread that made it, so work passed to another thread has to bind
// there again.
thread_local CUDBDatabase* t_boundPortfolio = nullptr;

} // namespace

void DatabaseAccess::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    Release(tag, database);
}

DatabaseAccess* InstallDatabaseAccess(DatabaseAccess* access)
{
    return g_access.exchange(access);
}

PredictionLibraryProber* InstallLibraryProber(PredictionLibraryProber* prober)
{
    return g_prober.exchange(prober);
}

FieldModelQuestions* InstallQuestions(FieldModelQuestions* questions)
{
    return g_questions.exchange(questions);
}

DatabaseAccess* GetDatabaseAccess()
{
    return g_access.load();
}

FieldProcessingServices* InstallProcessingServices(FieldProcessingServices* services)
{
    return g_processing.exchange(services);
}

FieldProcessingServices* GetProcessingServices()
{
    return g_processing.load();
}

PredictionLibraryProber* GetLibraryProber()
{
    return g_prober.load();
}

FieldModelQuestions* GetQuestions()
{
    return g_questions.load();
}

CUDBDatabase* PoolDatabaseAccess::AcquirePortfolio(const std::string& tag)
{
    return m_pool.AcquirePortfolioDatabase(tag, kAcquireCloseOnRelease);
}

CMDBDatabase* PoolDatabaseAccess::AcquireFunctions(const std::string& tag)
{
    return m_pool.AcquireFunctionDatabase(tag);
}

void PoolDatabaseAccess::Release(const std::string& tag, CKDBDatabase* database)
{
    m_pool.ReleaseDatabase(tag, database);
}

bool PoolDatabaseAccess::IsPortfolioTooLarge()
{
    return m_pool.IsPortfolioTooLargeForImport();
}

BoundPortfolio::BoundPortfolio(CUDBDatabase* database) : m_previous(t_boundPortfolio)
{
    // Bindings nest: with A bound, binding B and leaving that scope brings A back. Binding null
    // hides A for the inner scope.
    t_boundPortfolio = database;
}

BoundPortfolio::~BoundPortfolio()
{
    t_boundPortfolio = m_previous;
}

PortfolioScope::PortfolioScope(CUDBDatabase* given, std::string tag) : m_database(given), m_tag(std::move(tag))
{
    if (!m_database)
        m_database = t_boundPortfolio;
    if (m_database)
        return;
    if (DatabaseAccess* access = GetDatabaseAccess()) {
        m_database = access->AcquirePortfolio(m_tag);
        // Set only when the acquire succeeded, so neither a borrowed database nor a null is
        // released.
        m_acquired = m_database != nullptr;
    }
}

PortfolioScope::~PortfolioScope()
{
    // The access is looked up again, so the one that acquired the database has to stay installed
    // until the scope ends.
    if (m_acquired)
        if (DatabaseAccess* access = GetDatabaseAccess())
            access->Release(m_tag, m_database);
}

FunctionScope::FunctionScope(CMDBDatabase* given, std::string tag) : m_database(given), m_tag(std::move(tag))
{
    if (m_database)
        return;
    if (DatabaseAccess* access = GetDatabaseAccess()) {
        m_database = access->AcquireFunctions(m_tag);
        m_acquired = m_database != nullptr;
    }
}

FunctionScope::~FunctionScope()
{
    if (m_acquired)
        if (DatabaseAccess* access = GetDatabaseAccess())
            access->Release(m_tag, m_database);
}

} // namespace fieldmodel
