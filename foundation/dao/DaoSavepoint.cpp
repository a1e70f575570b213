#include "foundation/dao/DaoSavepoint.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoSupport.h"
#include "platform/SqliteConnection.h"

#include <utility>

CDaoSavepoint::CDaoSavepoint(CDaoDatabase& database, std::string name) : m_database(database), m_name(std::move(name))
{
    m_database.PrepareForWrite();
    // Outside a transaction this is the outermost writing scope: it takes the write lock before
    // its first read, waiting for another connection's commit as the busy timeout says.
    foundation::dao::Guarded("Savepoint:" + m_name, [&] { m_database.Connection()->Savepoint(m_name); });
    m_open = true;
    m_database.OnWriteScopeOpened();
}

void CDaoSavepoint::Finish(bool keep)
{
    if (!m_open)
        return;
    m_open = false;
    const bool ended = foundation::Guarded([&] {
        m_database.PrepareForWrite();
        if (keep)
            m_database.Connection()->ReleaseSavepoint(m_name);
        else
            m_database.Connection()->RollbackSavepoint(m_name);
    });
    // What the derived object does with it (the portfolio raises its notices) is reported too.
    foundation::Guarded([&] { m_database.OnWriteScopeClosed(keep && ended); });
}
