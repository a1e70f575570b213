#include "app/ProgramDataDialogs.h"

#include "app/AppSettings.h"
#include "app/ImportSetup.h"
#include "app/OrvantaApp.h"
#include "app/frame/MainFrame.h"
#include "app/help/WebPage.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "foundation/AppServices.h"
#include "import/manager/ImportManager.h"

#include <QProcess>

namespace app {

CUDBDatabase* ProgramDataDialogs::AcquirePortfolio(const std::string& tag)
{
    CDatabaseManager* pool = m_app.Pool();
    return pool ? pool->AcquirePortfolioDatabase(tag) : nullptr;
}

void ProgramDataDialogs::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    if (CDatabaseManager* pool = m_app.Pool())
        pool->ReleaseDatabase(tag, database);
}

CTDBDatabase* ProgramDataDialogs::AcquireSymbols(const std::string& tag)
{
    CDatabaseManager* pool = m_app.Pool();
    return pool ? pool->AcquireSymbolDatabase(tag) : nullptr;
}

void ProgramDataDialogs::ReleaseSymbols(const std::string& tag, CTDBDatabase* database)
{
    if (CDatabaseManager* pool = m_app.Pool())
        pool->ReleaseDatabase(tag, database);
}

dialogs::DialogServices& ProgramDataDialogs::Dialogs()
{
    return m_app.Dialogs();
}

void ProgramDataDialogs::ShowHelp(const std::string&)
{
    m_app.WinHelp(0, COrvantaApp::kHelpContext);
}

bool ProgramDataDialogs::OpenWebPage(const std::string& address)
{
    if (CMainFrame* frame = m_app.Frame())
        return frame->OpenWebPage(address);
    return help::OpenWebPage(QString::fromStdString(address));
}

bool ProgramDataDialogs::StartProgram(const std::string& path, const std::string& workingFolder)
{
    // Started directly: no shell reads the path, and no arguments are passed.
    return QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(workingFolder));
}

std::string ProgramDataDialogs::GetInstallDirectory() const
{
    return m_app.GetInstallDirectory();
}

std::string ProgramDataDialogs::GetWorkDirectory() const
{
    return m_app.GetWorkDirectory();
}

bool ProgramDataDialogs::IsDiagnosticMode() const
{
    return m_app.Options().IsDiagnostic();
}

bool ProgramDataDialogs::GetDataSourceAccount(long sourceId, std::string& user, std::string& password)
{
    return m_app.Settings().GetDataSourceAccount(static_cast<int>(sourceId), user, password);
}

bool ProgramDataDialogs::SetDataSourceAccount(long sourceId, const std::string& user, const std::string& password)
{
    return m_app.Settings().SetDataSourceAccount(static_cast<int>(sourceId), user, password);
}

bool ProgramDataDialogs::IsDataSourceInstalled(long sourceId)
{
    ImportSetup* import = m_app.Import();
    CImportManager* manager = import ? import->Manager() : nullptr;
    return manager && manager->IsDataSourceInstalled(sourceId);
}

void ProgramDataDialogs::ReleaseDataSource(long sourceId)
{
    if (ImportSetup* import = m_app.Import())
        if (CImportManager* manager = import->Existing())
            manager->ReleaseDataSource(sourceId);
}

void ProgramDataDialogs::NotifySeriesChanged(long dataId, long groupId, unsigned flags)
{
    foundation::App().NotifySeriesChanged(dataId, groupId, flags, foundation::DateTime::Null(),
                                          foundation::DateTime::Null(), 0);
}

bool ProgramDataDialogs::RunImportWizard(long groupId)
{
    return m_app.RunImportWizard(groupId);
}

} // namespace app
