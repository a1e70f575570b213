#include "database/symboldb/TDBDatabase.h"

#include "database/functiondb/MDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"

void CTDBDatabase::Open()
{
    m_status = kKDBOpen;
    const std::string path = foundation::App().GetInstallDirectory() + kFileName;
    // The one database password of the program, kept by the function database.
    const std::string connect = CMDBDatabase::GetConnectText();
    try {
        Open(path, false, true, connect);
    } catch (CDaoException& e) {
        m_failureReason = "The symbol database could not be opened.\n";
        if (e.HasErrorInfo() && !e.GetDescription().empty())
            m_failureReason += "\nError:\t" + e.GetDescription();
        m_status = kKDBFailed;
    } catch (std::exception& e) {
        // Leaves the status as it is with the database not open; the pool tests IsOpen.
        foundation::App().ReportException(&e);
    }
}

CTDBDatabase::OnDemand::OnDemand(CTDBDatabase& database) : m_database(database)
{
    if (m_database.IsOpen())
        return;
    m_database.Open();
    m_opened = m_database.IsOpen();
}

CTDBDatabase::OnDemand::~OnDemand()
{
    if (m_opened)
        m_database.Close();
}
