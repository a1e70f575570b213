/*
 * Lets the data dialogs reach the program through one host object, which forwards each request to
 * the pool, the main frame, the settings, the help or the import manager. The pool, the frame and
 * the import setup may be missing, so they are looked up at each call and tested; without them a
 * request does nothing or returns null, false or 0, or takes another route. The Run methods open
 * their dialogs modally from the stack, and several pass this object on as the host, so a dialog
 * can open further dialogs through it.
 */
#include "app/services/ProgramDataDialogs.h"

#include "app/setup/ServiceSetup.h"

#include "app/AppSettings.h"
#include "app/OrvantaApp.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/MainFrame.h"
#include "app/frame/StatusProgress.h"
#include "app/help/WebPage.h"
#include "app/services/LowerLayerServices.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "database/pool/DatabaseManager.h"
#include "database/pool/PortfolioHold.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/symboldb/TDBDatabase.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/series/DataCreateDialog.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/SplitAdjustSheet.h"
#include "dialogs/service/ServiceSettingsDialog.h"
#include "dialogs/service/ServiceSheet.h"
#include "files/service/ServiceManager.h"
#include "import/manager/ImportManager.h"
#include "views/viewdialogs/ViewSaveDialog.h"

#include <QApplication>
#include <QProcess>

namespace app {

// The account decides which window opens: a registered one gets the settings dialog, otherwise the
// sheet is shown. The result of exec() is not passed on, so a caller that depends on the account
// has to read it again afterwards.
void ProgramDataDialogs::ConfigureSolutionService(QWidget* parent)
{
    CServiceManager& engine = m_app.Service().Engine();
    if (engine.Account().registered) {
        dialogs::CServiceSettingsDialog dialog(engine, Dialogs(), parent);
        dialog.exec();
    } else {
        dialogs::CServiceSheet sheet(engine, Dialogs(), parent);
        sheet.exec();
    }
}

// The notices get a function that looks the frame up, not a frame pointer, so this object can be
// built before the main window exists. The function holds the application by reference, which must
// therefore outlive this object.
ProgramDataDialogs::ProgramDataDialogs(COrvantaApp& app)
    : ProgramSettings(app), AppDialogs(app), AppDataSources(app), AppCommands(app), FrameChangeNotices([&app] { return app.Frame(); }), AppImports(app),
      AppWorkDirectory(app), m_app(app)
{
}

ProgramDataDialogs::~ProgramDataDialogs() = default;

// Returns null without a pool, so callers test the pointer. A database acquired here goes back
// through ReleasePortfolio with the same tag.
CUDBDatabase* ProgramDataDialogs::AcquirePortfolio(const std::string& tag)
{
    CDatabaseManager* pool = m_app.Pool();
    return pool ? pool->AcquirePortfolioDatabase(tag) : nullptr;
}

// Does nothing once the pool is gone, so a late release does not reach through a null pointer.
void ProgramDataDialogs::ReleasePortfolio(const std::string& tag, CUDBDatabase* database)
{
    if (CDatabaseManager* pool = m_app.Pool())
        pool->ReleaseDatabase(tag, database);
}

// Follows the same rule as AcquirePortfolio, but for the symbol database, which goes back through
// ReleaseSymbols.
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

// A help button passes its dialog's caption and gets the help file; a video button passes the
// name of a video help context and gets that context's topics, where their videos are installed.
void ProgramDataDialogs::ShowHelp(const std::string& topic)
{
    CMainFrame* frame = m_app.Frame();
    // Video help comes first and needs the frame; without a frame, or for a topic the frame does
    // not know, the help file's contents are opened instead.
    if (frame && frame->HasVideoHelp(topic)) {
        frame->ShowHelpContext(QApplication::activeWindow(), topic);
        return;
    }
    m_app.WinHelp(0, COrvantaApp::kHelpContext);
}

void ProgramDataDialogs::ShowHelpTopic(long topicId)
{
    m_app.WinHelp(static_cast<unsigned long>(topicId), COrvantaApp::kHelpContext);
}

bool ProgramDataDialogs::HasHelp(const std::string& topic)
{
    CMainFrame* frame = m_app.Frame();
    // Has to accept the same two cases that ShowHelp can serve, or a help button would be offered
    // or withheld wrongly. A change to one belongs in the other too.
    return (frame && frame->HasVideoHelp(topic)) || m_app.HasHelpFile();
}

// The id is ignored: the test is whether there is a help file, not whether it holds the topic.
bool ProgramDataDialogs::HasHelpTopic(long)
{
    return m_app.HasHelpFile();
}

bool ProgramDataDialogs::OpenWebPage(const std::string& address)
{
    // The frame opens the page when there is one; before it exists the address goes to the help
    // module's own function. Both report success to the caller.
    if (CMainFrame* frame = m_app.Frame())
        return frame->OpenWebPage(address);
    return help::OpenWebPage(QString::fromStdString(address));
}

bool ProgramDataDialogs::StartProgram(const std::string& path, const std::string& workingFolder)
{
    // Started directly: no shell reads the path, and no arguments are passed.
    return QProcess::startDetached(QString::fromStdString(path), {}, QString::fromStdString(workingFolder));
}

bool ProgramDataDialogs::IsDiagnosticMode() const
{
    return m_app.Options().IsDiagnostic();
}

bool ProgramDataDialogs::GetDataSourceAccount(long sourceId, std::string& user, std::string& password)
{
    // The settings take an int, so a source id must fit into one; a larger long would be cut by
    // the cast.
    return m_app.Settings().GetDataSourceAccount(static_cast<int>(sourceId), user, password);
}

bool ProgramDataDialogs::SetDataSourceAccount(long sourceId, const std::string& user, const std::string& password)
{
    return m_app.Settings().SetDataSourceAccount(static_cast<int>(sourceId), user, password);
}

void ProgramDataDialogs::ReleaseDataSource(long sourceId)
{
    // Without an import setup or an existing manager there is nothing to release, so each pointer
    // is tested in turn.
    if (ImportSetup* import = m_app.Import())
        if (CImportManager* manager = import->Existing())
            manager->ReleaseDataSource(sourceId);
}

bool ProgramDataDialogs::OpenSeriesView(long dataId, long groupId, bool chart)
{
    CMainFrame* frame = m_app.Frame();
    if (!frame)
        return false;
    // The last two arguments are the group and the view. Here the group is given and the view is
    // 0; OpenView does the reverse, so OpenView(7, 3, true) calls OpenChartView(0, 7, 0, 3).
    return chart ? frame->OpenChartView(0, dataId, groupId, 0) : frame->OpenSpreadsheetView(0, dataId, groupId, 0);
}

bool ProgramDataDialogs::OpenView(long dataId, long viewId, bool chart)
{
    CMainFrame* frame = m_app.Frame();
    if (!frame)
        return false;
    return chart ? frame->OpenChartView(0, dataId, 0, viewId) : frame->OpenSpreadsheetView(0, dataId, 0, viewId);
}

bool ProgramDataDialogs::RunViewRename(QWidget* parent, long dataId, short source, const std::string& current,
                                       std::string& entered)
{
    // Declared before the dialog, which works with the held portfolio, so that the hold ends only
    // after the dialog is destroyed.
    database::PortfolioHold held(*this, "DVP:VSD");
    // The source is reduced to 0 or 1, so any nonzero value, such as 2, counts as 1.
    CViewSaveDialog dialog(held.get(), Dialogs(), dataId, source != 0 ? 1 : 0, true, parent);
    dialog.SetViewName(current, current);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // Written only after OK; on cancel the caller's string keeps its value.
    entered = dialog.GetViewName();
    return true;
}

bool ProgramDataDialogs::CanOpenFieldSheets() const
{
    return true; // each runner does nothing before the frame exists
}

long ProgramDataDialogs::RunNewFieldSheet(QWidget* parent, long dataId, long groupId, int kindPreset,
                                          long presetFieldId)
{
    CMainFrame* frame = m_app.Frame();
    // Without a frame the result is 0, which callers must not take for a field id.
    return frame ? frame->Fields().AddField(dataId, groupId, kindPreset, parent, presetFieldId) : 0;
}

void ProgramDataDialogs::RunEditFieldSheet(QWidget* parent, long fieldId, long dataId, long groupId, int pageCode)
{
    if (CMainFrame* frame = m_app.Frame())
        frame->Fields().ModifyField(fieldId, dataId, groupId, pageCode, parent);
}

void ProgramDataDialogs::RunMultiFieldDialog(QWidget* parent, const std::vector<long>& fieldIds)
{
    if (CMainFrame* frame = m_app.Frame())
        frame->Fields().ModifyFields(fieldIds, parent);
}

bool ProgramDataDialogs::RunSignalOptions(QWidget* parent, long dataId, long groupId)
{
    dialogs::COptionsSheet sheet({m_app.Pool(), nullptr, &m_app.LowerLayers().Options(), &Dialogs()}, dataId, groupId,
                                 dialogs::COptionsSheet::kAnalysisPages, parent);
    // True only when OK was pressed and the range or the style changed. OK without a change gives
    // false just as Cancel does, so a caller can take true as the sign to refresh what depends on
    // these options.
    return sheet.exec() == QDialog::Accepted && (sheet.RangeChanged() || sheet.StyleChanged());
}

void ProgramDataDialogs::RunSeriesDialog(QWidget* parent, long dataId, long groupId, int startPage)
{
    dialogs::CDataDialog dialog(*this, dataId, groupId, startPage, parent);
    dialog.exec();
}

long ProgramDataDialogs::RunCreateSeriesDialog(QWidget* parent, long groupId)
{
    dialogs::CDataCreateDialog dialog(*this, groupId, parent);
    dialog.exec();
    // The id is read from the dialog whatever exec() returned, so the dialog itself has to report
    // 0 when nothing was created.
    return dialog.CreatedDataId();
}

bool ProgramDataDialogs::RunSplitAdjustSheet(QWidget* parent, long dataId, foundation::DateTime date, long newShares,
                                             long oldShares)
{
    dialogs::CSplitAdjustSheet sheet(*this, dataId, date, newShares, oldShares, parent);
    return sheet.exec() == QDialog::Accepted;
}

void ProgramDataDialogs::RunGroupDialog(QWidget* parent, long groupId, int startPage)
{
    dialogs::CGroupDialog dialog(*this, groupId, startPage, parent);
    dialog.exec();
}

} // namespace app
