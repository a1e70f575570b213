// The main frame's commands: the command table's handlers, which commands are enabled and checked,
// and the views, help topics and web pages the commands open.

#include "app/frame/MainFrame.h"

#include "app/OrvantaApp.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/CommandIcons.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FrameSeams.h"
#include "app/frame/FunctionFileCommands.h"
#include "app/frame/InfoPane.h"
#include "app/frame/MainFrameParts.h"
#include "app/frame/PortfolioPane.h"
#include "app/frame/SpreadsheetWindow.h"
#include "app/frame/SystemTray.h"
#include "app/frame/ToolbarSheet.h"
#include "app/help/HelpContextManager.h"
#include "app/platform/Profile.h"
#include "app/services/DialogServices.h"
#include "app/services/LowerLayerServices.h"
#include "app/services/ProgramDataDialogs.h"
#include "app/services/TradingStyleDialogs.h"
#include "app/setup/ImportSetup.h"
#include "app/setup/ProcessingControl.h"
#include "app/setup/ServiceSetup.h"
#include "app/workspace/WorkspaceController.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/common/SeriesGoneWatch.h"
#include "dialogs/common/formats/FormatDialogs.h"
#include "dialogs/common/formats/FormatStore.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/data/exchanges/SourceSelectionDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/definitions/FunctionDefMoreDialog.h"
#include "dialogs/definitions/library/ElfLibraryInspector.h"
#include "dialogs/definitions/quantiset/QuantisetExportDialog.h"
#include "dialogs/definitions/selection/FunctionDefSelectDialog.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldPageRegistry.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "foundation/time/DateTime.h"
#include "import/manager/ImportManager.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/spreadsheet/SeriesGridView.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <tuple>

namespace app {

using mainframe::kPercent;
using mainframe::OnMainThread;

namespace {

// "Modify Group" opens on its fields page.
constexpr int kGroupFieldsPage = 1;
// The owner tag of the formats dialog's portfolio object.
constexpr const char* kFormatsTag = "FSD";

// Frame commands that the portfolio pane carries out on its own selection and display date (and,
// while it has the focus, in its name editor); 0 for the others.
int PortfolioPaneCommandOf(int id)
{
    using Tree = views::CPortfolioTreeWindow;
    // Each frame id maps to the tree's own id for the same action, because the two number their
    // commands separately. The result doubles as a test: IsCommandEnabled sends a nonzero answer
    // to the pane, so a command added here is no longer judged by the switch there.
    switch (id) {
    case kCmdExportData:
        return Tree::kCmdExportData;
    case kCmdViewToday:
        return Tree::kCmdViewToday;
    case kCmdSelectDisplayDate:
        return Tree::kCmdSelectDisplayDate;
    case kCmdViewNextDay:
        return Tree::kCmdNextDay;
    case kCmdViewPreviousDay:
        return Tree::kCmdPreviousDay;
    case kCmdEditCut:
        return Tree::kCmdEditCut;
    case kCmdEditCopy:
        return Tree::kCmdEditCopy;
    case kCmdEditPaste:
        return Tree::kCmdEditPaste;
    default:
        return 0;
    }
}

// These three depend on the keyboard focus as well as on the pane. IsCommandEnabled uses the test
// to turn them off while the focus is outside the pane, whereas the export and display date
// commands work from anywhere in the frame.
bool IsEditCommand(int id)
{
    return id == kCmdEditCut || id == kCmdEditCopy || id == kCmdEditPaste;
}

// The spreadsheet that has the focus itself (not a cell editor of it, whose text the keys edit), for
// Copy and Paste; Cut stays the pane's, as a spreadsheet offers it only on cells that take values.
CSeriesGridView* FocusedSpreadsheet(int id)
{
    // The cast yields null when nothing has the focus or when the focus is on some other kind of
    // widget, a cell editor inside the sheet included. The caller then falls back to the portfolio
    // pane.
    return id == kCmdEditCopy || id == kCmdEditPaste ? qobject_cast<CSeriesGridView*>(QApplication::focusWidget())
                                                     : nullptr;
}
// The frame's id is handed to the spreadsheet untranslated, both to run a command and to ask
// whether it is enabled. That works only while the numbers agree, so a mismatch stops the build
// here.
static_assert(kCmdEditCopy == CSeriesGridView::kCmdCopy && kCmdEditCut == CSeriesGridView::kCmdCut &&
              kCmdEditPaste == CSeriesGridView::kCmdPaste);

// The frame beside the help panel takes this share of the screen width.
constexpr int kHelpLayoutPercent = 70;
constexpr const char* kProductSiteSetting = "Product Web Site";
constexpr const char* kMakerSiteSetting = "Maker Web Site";
constexpr const char* kDataSourcesPageSetting = "Data Sources Web Page";
// The menu shows at most this many recent directories, and the application object owns the figure.
constexpr int kRecentCount = COrvantaApp::kRecentCount;

// What the definition dialogs take from the program: pool, boxes, help and the screen-shot guard.
dialogs::DefinitionContext MakeDefinitionContext(CMainFrame& frame, COrvantaApp& app, DialogServices& boxes)
{
    // The callbacks hold references to the frame and the application, and the context holds a
    // plain pointer to the boxes. It must not outlive them, so callers build a fresh one for each
    // dialog.
    dialogs::DefinitionContext context;
    context.pool = app.Pool();
    context.dialogs = &boxes;
    context.showHelp = [&frame](const std::string& topic) { frame.ShowHelpContext(&frame, topic); };
    context.hasHelp = [&frame](const std::string& topic) { return frame.HasVideoHelp(topic); };
    // Outside screenshot mode this answers true without a question. Inside it, the user's reply
    // decides whether the dialog may go on.
    context.confirmScreenshotChange = [&frame, &app] {
        return !app.Options().IsScreenshot() || frame.ConfirmScreenshotChange();
    };
    context.diagnosticMode = app.Options().IsDiagnostic();
    return context;
}

} // namespace

// An unknown id gives null rather than an error, so callers must check the result. The lookup does
// not add an entry to the map, as operator[] would.
QAction* CMainFrame::Command(int id) const
{
    const auto found = m_commands.find(id);
    return found == m_commands.end() ? nullptr : found->second;
}

// As with Command, null means that no toolbar has this id. The toolbar sheet receives this lookup
// as a callback.
QToolBar* CMainFrame::Toolbar(int id) const
{
    const auto found = m_toolbars.find(id);
    return found == m_toolbars.end() ? nullptr : found->second;
}

// The list is a new vector in the iteration order of the map. Changing it leaves the frame's own
// map as it was, though the pointers lead to the real toolbars.
std::vector<QToolBar*> CMainFrame::Toolbars() const
{
    std::vector<QToolBar*> bars;
    for (const auto& [id, bar] : m_toolbars)
        bars.push_back(bar);
    return bars;
}

// Fills the map that RunCommand dispatches through. An id without an entry counts as disabled in
// IsCommandEnabled, so the map also decides which commands exist. The recent directories have no
// entries, since RunCommand handles their id range itself. The lambdas capture the frame, which
// owns the map.
void CMainFrame::InstallHandlers()
{
    m_handlers[kCmdToggleAllDockedViews] = [this] { ToggleAllDockedViews(true); };
    m_handlers[kCmdTogglePortfolioView] = [this] { TogglePane(kPanePortfolio); };
    m_handlers[kCmdToggleInformationView] = [this] { TogglePane(kPaneInformation); };
    m_handlers[kCmdToggleCurrentTasks] = [this] { TogglePane(kPaneTasks); };
    m_handlers[kCmdToggleMessages] = [this] { TogglePane(kPaneMessages); };
    m_handlers[kCmdBrowseWorkDirectory] = [this] {
        const std::string folder = BrowseForFolder("Please select a new work directory.", m_app.GetWorkDirectory());
        // An empty folder means the choice was cancelled, or that the frame is hidden in the tray,
        // where BrowseForFolder returns at once. The work directory then stays as it is.
        if (!folder.empty())
            m_app.ChangeWorkDirectory(folder, kAskToConvert, false, false, false);
    };
    // Declining is also an answer: the pending message is acknowledged with false. The repair
    // command below does nothing when it is declined.
    m_handlers[kCmdCompactPortfolio] = [this] {
        if (m_dialogs.AskYesNo(this, "Compact Portfolio Files",
                               "Would you like to compact the portfolio files?\n\nThis operation attempts to reduce "
                               "the amount of\ndisk space the portfolio files currently occupy.\n\nIt may also "
                               "improve the speed with which\nOrvanta processes its data."))
            m_app.CompactPortfolio(false, false, nullptr);
        else
            m_app.Processing().AcknowledgePendingMessage(false);
    };
    m_handlers[kCmdRepairPortfolio] = [this] {
        if (m_dialogs.AskYesNo(this, "Repair Portfolio Files",
                               "Would you like to repair the portfolio files?\n\nThis operation repairs "
                               "inconsistencies in the way\nportfolio fields and other information are stored.\nIt "
                               "is typically only necessary when recommended in\na message or by Orvanta technical "
                               "support."))
            m_app.RepairPortfolio(false);
    };
    m_handlers[kCmdImportFunctions] = [this] { ImportFunctionFiles(); };
    // Installed along with the handlers, so it is in place before a command can open one of the
    // definition dialogs below.
    CElfLibraryInspector::Install();
    // One dialog class serves all four kinds of definition, and only the kind passed to it
    // differs. The init capture copies the kind into the lambda, as the loop variable is gone by
    // the time the command runs.
    for (const auto& [command, kind] : {std::pair{kCmdDefineFunctions, kFunctionDefFunction},
                                        std::pair{kCmdDefineEntryExitSystems, kFunctionDefSystem},
                                        std::pair{kCmdDefineAlertDefinitions, kFunctionDefAlert},
                                        std::pair{kCmdDefineQuantisets, kFunctionDefSolution}})
        m_handlers[command] = [this, kind = kind] {
            CFunctionDefSelectDialog browser(static_cast<short>(kind), MakeDefinitionContext(*this, m_app, m_dialogs),
                                             this);
            browser.exec();
        };
    m_handlers[kCmdImportData] = [this] { m_app.RunImportWizard(0); };
    m_handlers[kCmdStreamIntradayData] = [this] {
        // The import object can be null, in which case nothing is started. Otherwise the same
        // command starts or stops the stream according to its present state.
        if (ImportSetup* import = m_app.Import())
            import->IsStreaming() ? import->StopStreaming(false) : import->StartStreaming(false);
        // The check mark comes from IsStreaming, so the states are read again at once to show the
        // outcome, including a start that did not take effect.
        UpdateCommandStates();
    };
    m_handlers[kCmdUpdateSolutionService] = [this] { m_app.Service().UpdateSolutionService(this); };
    m_handlers[kCmdDefineExchanges] = [this] {
        dialogs::CExchangeSelectionDialog dialog(m_app.DataDialogs(), this);
        dialog.exec();
    };
    m_handlers[kCmdModifyDisplayFields] = [this] {
        // Only the portfolio pane is asked, so the group of an active chart or spreadsheet is not
        // used. IsCommandEnabled asks in the same way, and the two must stay alike.
        const CCurrentSelection selection = GetCurrentSelection(true);
        if (selection.groupId > 0)
            m_app.DataDialogs().RunGroupDialog(this, selection.groupId, 3);
    };
    m_handlers[kCmdConfigureDataSources] = [this] {
        dialogs::CSourceSelectionDialog dialog(m_app.DataDialogs(), this);
        dialog.exec();
    };
    m_handlers[kCmdExportFunctions] = [this] { FileCommands().ExportFunctions(); };
    m_handlers[kCmdImportQuantiset] = [this] { ImportSolutionFiles(); };
    m_handlers[kCmdExportQuantiset] = [this] { FileCommands().ExportQuantiset(); };
    m_handlers[kCmdCustomizeToolbars] = [this] { CustomizeToolbars(); };
    m_handlers[kCmdDefineFieldFormats] = [this] {
        // The dialog works on this store by reference, so the store is declared first and is
        // destroyed after the dialog.
        dialogs::PortfolioFormatStore store(m_app.Pool(), nullptr, kFormatsTag);
        dialogs::CFormatSelectionDialog dialog(store, m_dialogs, this);
        dialog.exec();
    };
    m_handlers[kCmdOptions] = [this] {
        dialogs::COptionsSheet sheet({m_app.Pool(), nullptr, &m_app.LowerLayers().Options(), &m_dialogs}, this);
        sheet.exec();
    };
    m_handlers[kCmdToggleProcessing] = [this] { m_app.Processing().ToggleProcessing(); };
    m_handlers[kCmdDisplayTaskDetails] = [this] { m_app.Processing().ShowTaskDetails(); };
    m_handlers[kCmdPerformMessageAction] = [this] { m_app.Processing().ShowPendingMessageDetails(); };
    m_handlers[kCmdCheckMessage] = [this] { m_app.Processing().CheckPendingMessage(); };
    m_handlers[kCmdCloseAllWindows] = [this] { CloseAllViews(false, false, false); };
    m_handlers[kCmdNewChart] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        // The kind tells where the selection came from. The pane is asked before the active
        // window, so this branch runs when the selection that was found describes a chart.
        if (selection.viewKind == CCurrentSelection::kChart) {
            // From a chart the command changes that chart's fields instead of opening another.
            QTimer::singleShot(0, this, [this] {
                // The timer lets the command finish before the chart opens its dialog. The active
                // chart is looked up again at that point because it may have closed meanwhile.
                // With the frame as context, the call is dropped if the frame is destroyed first.
                if (ChartWindow* chart = ActiveChart())
                    chart->View().RunCommand(CSeriesChartView::kCmdAddChangeFields);
            });
            return;
        }
        // A selected field is charted by itself with view 0; without one, the default view of the
        // series is used. Field 5 of series 12 passes view 0, while series 12 alone passes
        // kDefaultViewId.
        OpenChartView(selection.fieldId, selection.dataId, selection.groupId,
                      selection.fieldId != 0 ? 0 : viewmodel::kDefaultViewId);
    };
    m_handlers[kCmdNewSpreadsheet] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        OpenSpreadsheetView(selection.fieldId, selection.dataId, selection.groupId, 0);
    };
    // All eight commands share one handler. A focused spreadsheet gets the frame's id as it
    // stands, while the pane needs it translated by PortfolioPaneCommandOf. The order matters for
    // Copy and Paste, which would otherwise act on the pane while the user works in a sheet.
    for (int id : {kCmdExportData, kCmdViewToday, kCmdSelectDisplayDate, kCmdViewNextDay, kCmdViewPreviousDay,
                   kCmdEditCut, kCmdEditCopy, kCmdEditPaste})
        m_handlers[id] = [this, id] {
            // The edit commands serve the window that has the focus: a spreadsheet, or the pane.
            if (CSeriesGridView* sheet = FocusedSpreadsheet(id))
                sheet->RunCommand(id);
            else if (PortfolioPane* pane = PortfolioPaneWindow())
                pane->Tree().RunCommand(PortfolioPaneCommandOf(id));
        };
    m_handlers[kCmdResizeForHelpPanel] = [this] { ResizeForHelpPanel(); };
    m_handlers[kCmdAbout] = [this] { ShowWelcome(kWelcomeAbout); };
    m_handlers[kCmdDisplayWelcome] = [this] { ShowWelcome(kWelcomeMenu); };
    m_handlers[kCmdTutorials] = [this] { ShowWelcome(kWelcomeTutorials); };
    m_handlers[kCmdGettingStarted] = [this] { m_app.WinHelp(0, COrvantaApp::kHelpContext); };
    m_handlers[kCmdHelpTopics] = [this] { m_app.WinHelp(0, COrvantaApp::kHelpIndex); };
    m_handlers[kCmdVideoHelp] = [this] { ShowAllHelpTopics(this); };
    m_handlers[kCmdLocateData] = [this] { OpenWebPage(WebAddress(kDataSourcesPageSetting)); };
    m_handlers[kCmdVisitProductSite] = [this] { OpenWebPage(WebAddress(kProductSiteSetting)); };
    m_handlers[kCmdVisitMakerSite] = [this] { OpenWebPage(WebAddress(kMakerSiteSetting)); };
    m_handlers[kCmdDiagnosticWindowSize] = [this] {
        // The size is set after leaving the maximised or minimised state, so that it applies to
        // the normal window.
        showNormal();
        setGeometry(0, 0, workspace::WorkspaceController::kVideoWidth, workspace::WorkspaceController::kVideoHeight);
    };
    m_handlers[kCmdCloseBackgroundProcessing] = [this] { OnCloseBackgroundProcessing(); };
    m_handlers[kCmdOpenOrvanta] = [this] { RestoreFromTray(); };
    // Exit goes through the window's ordinary close, so a close event handler has its say here
    // just as with the title bar button.
    m_handlers[kCmdExit] = [this] { close(); };
    m_handlers[kCmdDefineTradingStyles] = [this] { RunTradingStyleList(m_app, this, 0, 0); };
    // A kind that the page registry does not offer gets no handler. IsCommandEnabled then reports
    // its command as disabled, with no separate test there.
    for (const auto& [command, kind] : {std::pair{kCmdAddNewField, dialogs::kWizardProposeCalculation},
                                        std::pair{kCmdAddAlertField, dialogs::kWizardAlert},
                                        std::pair{kCmdAddCalculationField, dialogs::kWizardCalculation},
                                        std::pair{kCmdAddCommitteeField, dialogs::kWizardCommittee},
                                        std::pair{kCmdAddRawDataField, dialogs::kWizardManual},
                                        std::pair{kCmdAddOptimalSignalField, dialogs::kWizardOptimalSignal},
                                        std::pair{kCmdAddPredictionField, dialogs::kWizardPrediction},
                                        std::pair{kCmdAddSignalAnalysisFields, dialogs::kWizardSignalAnalysis},
                                        std::pair{kCmdAddCompleteQuantiset, dialogs::kWizardQuantiset},
                                        std::pair{kCmdAddEntryExitField, dialogs::kWizardEntryExit}})
        if (dialogs::CNewFieldSheet::IsKindAvailable(dialogs::FieldPageRegistry::Standard(), kind))
            m_handlers[command] = [this, kind = kind] {
                // With a series selected, the group is passed as 0, and the group counts only when
                // there is no series. Series 7 in group 3 gives (7, 0), while group 3 alone gives
                // (0, 3).
                const CCurrentSelection selection = GetCurrentSelection(false);
                Fields().AddField(selection.dataId, selection.dataId != 0 ? 0 : selection.groupId, kind);
            };
    m_handlers[kCmdModifyField] = [this] {
        const CCurrentSelection selection = GetCurrentSelection(false);
        // The most specific item wins. A selected field usually comes with its series and group,
        // so testing the group first would open the wrong properties.
        if (selection.fieldId > 0)
            Fields().ModifyField(selection.fieldId, selection.dataId, selection.groupId, dialogs::kEditPageFirst);
        else if (selection.dataId > 0)
            m_app.DataDialogs().RunSeriesDialog(this, selection.dataId, selection.groupId,
                                                dialogs::CDataSheet::kFieldsPage);
        else if (selection.groupId > 0)
            m_app.DataDialogs().RunGroupDialog(this, selection.groupId, kGroupFieldsPage);
    };
    m_handlers[kCmdAnalyzeField] = [this] { AnalyzeField(); };
}

// Uses the selected field if there is one, and otherwise lets the user pick one. Either way it
// ends in the field's properties at the analysis page, by the same ModifyField that the Modify
// Field command uses.
void CMainFrame::AnalyzeField()
{
    CCurrentSelection selection = GetCurrentSelection(false);
    if (selection.fieldId <= 0) {
        dialogs::CSelectionDialog chooser(tr("Select a Field to Analyze"), tr("Select a field to analyze."),
                                          m_app.Pool(), nullptr, this);
        // The chooser starts at the current series or group. With a known series its tree is
        // limited to that one source; without one it offers the portfolio.
        chooser.SetSource(selection.dataId, selection.groupId);
        chooser.Tree()->SetContentFlags(selection.dataId > 0 ? dialogs::kSelectSignals | dialogs::kSelectOneSource
                                                             : dialogs::kSelectPortfolio,
                                        false);
        // Accepting is not enough: the user may have confirmed an item that is not a field, which
        // leaves the field id at 0. That counts as a cancel.
        if (chooser.exec() != QDialog::Accepted || chooser.GetSelection().fieldId <= 0)
            return;
        const dialogs::CSelectionDialog::Selection& chosen = chooser.GetSelection();
        selection.fieldId = chosen.fieldId;
        // A series that was already selected is kept together with its group, and only the field
        // is taken from the chooser. Otherwise both ids come from the choice, so that field,
        // series and group belong together.
        if (selection.dataId <= 0) {
            selection.dataId = chosen.seriesId;
            selection.groupId = chosen.groupId;
        }
    }
    Fields().ModifyField(selection.fieldId, selection.dataId, selection.groupId, dialogs::kEditPageAnalysis);
}

// Created on first use and kept for as long as the frame lives. Later calls return the same
// object, so callers may use the reference but should not delete it.
FieldCommands& CMainFrame::Fields()
{
    if (!m_fieldCommands)
        m_fieldCommands = std::make_unique<FieldCommands>(m_app, *this, m_dialogs);
    return *m_fieldCommands;
}

// Decides whether a command may run now. UpdateCommandStates uses it to grey out actions and
// RunCommand asks it again before running anything, so a precondition added here covers both. The
// tests go from general to specific, and the first one that applies settles the answer.
bool CMainFrame::IsCommandEnabled(int id) const
{
    // These ids form a range outside the handler map, so they must be answered before the lookup
    // below, which would reject them.
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast)
        return m_interfaceReady;
    const CommandInfo* info = FindFrameCommand(id);
    if (!info || !m_handlers.count(id))
        return false;
    // Before the interface is ready, only commands marked for it in the command table pass. They
    // still have to meet their own conditions further down.
    if (!m_interfaceReady && !info->whileNotReady)
        return false;
    const ProcessingControl& processing = m_app.Processing();
    // This comes before the pane's test because Copy and Paste are pane commands too. A focused
    // spreadsheet answers for itself, even when the pane is closed.
    if (CSeriesGridView* sheet = FocusedSpreadsheet(id))
        return sheet->IsCommandEnabled(id);
    // Every id with a pane equivalent is settled inside this block. A case for one of them in the
    // switch below would never be reached.
    if (const int paneCommand = PortfolioPaneCommandOf(id)) {
        PortfolioPane* pane = PortfolioPaneWindow();
        if (!pane || !m_app.IsWorkDirectoryOpen() || !m_app.Pool())
            return false;
        // The edit commands belong to whichever window has the focus; only the pane's are served.
        if (IsEditCommand(id) && !pane->isAncestorOf(QApplication::focusWidget()))
            return false;
        return pane->Tree().IsCommandEnabled(paneCommand);
    }
    switch (id) {
    case kCmdBrowseWorkDirectory:
        return m_app.IsWorkDirectoryOpen();
    case kCmdCompactPortfolio:
    case kCmdRepairPortfolio:
        // Neither operation is offered while a repair is already running.
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && !m_app.IsRepairing();
    case kCmdOptions:
    case kCmdDefineFieldFormats:
    case kCmdDefineTradingStyles:
    case kCmdImportFunctions:
    case kCmdExportFunctions:
    case kCmdDefineFunctions:
    case kCmdDefineEntryExitSystems:
    case kCmdDefineAlertDefinitions:
    case kCmdDefineQuantisets:
    case kCmdImportQuantiset:
    case kCmdDefineExchanges:
    case kCmdConfigureDataSources:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool();
    case kCmdImportData:
        // Importing needs the import object and running managers; unlike the cases above, it does
        // not ask for a pool.
        return m_app.IsWorkDirectoryOpen() && m_app.Import() && !m_app.AreManagersStopped();
    case kCmdUpdateSolutionService:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && !m_app.AreManagersStopped();
    case kCmdExportQuantiset:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool();
    case kCmdToggleProcessing:
        return processing.HasManagers();
    case kCmdDisplayTaskDetails:
        return processing.HasManagers() && processing.HasTasks();
    case kCmdPerformMessageAction:
    case kCmdCheckMessage:
        return processing.HasManagers() && processing.HasPendingMessage();
    case kCmdCloseAllWindows:
        // Any open subwindow is enough, whether chart or spreadsheet.
        return !m_mdiArea->subWindowList().isEmpty();
    case kCmdNewChart:
    case kCmdNewSpreadsheet:
        // A group by itself is not enough, since both windows show a series. The handlers read the
        // selection again when they run.
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(false).dataId > 0;
    case kCmdModifyDisplayFields:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(true).groupId > 0;
    case kCmdAddNewField:
    case kCmdAddAlertField:
    case kCmdAddCalculationField:
    case kCmdAddCommitteeField:
    case kCmdAddRawDataField:
    case kCmdAddOptimalSignalField:
    case kCmdAddPredictionField:
    case kCmdAddSignalAnalysisFields:
    case kCmdAddCompleteQuantiset:
    case kCmdAddEntryExitField: {
        const CCurrentSelection selection = GetCurrentSelection(false);
        // Manual entry needs a data series; the other kinds take a group too.
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() &&
               (selection.dataId > 0 || (id != kCmdAddRawDataField && selection.groupId > 0));
    }
    case kCmdModifyField: {
        // A field, a series or a group: each has its properties.
        const CCurrentSelection selection = GetCurrentSelection(false);
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() &&
               (selection.fieldId > 0 || selection.dataId > 0 || selection.groupId > 0);
    }
    case kCmdAnalyzeField:
        return m_app.IsWorkDirectoryOpen() && m_app.Pool() && GetCurrentSelection(false).dataId > 0;
    case kCmdAbout:
    case kCmdDisplayWelcome:
        return m_welcome != nullptr;
    case kCmdTutorials:
        // The tutorials are topics of the help file: without it each of them would do nothing.
        return m_welcome != nullptr && HasHelpFile();
    case kCmdGettingStarted:
    case kCmdHelpTopics:
        return HasHelpFile();
    case kCmdVideoHelp:
        // The empty context asks about videos in general rather than those of one topic.
        return HasVideoHelp("");
    case kCmdLocateData:
        // A site command is available only if the profile holds an address for it, so an
        // installation without the setting shows it greyed out.
        return !WebAddress(kDataSourcesPageSetting).empty();
    case kCmdVisitProductSite:
        return !WebAddress(kProductSiteSetting).empty();
    case kCmdVisitMakerSite:
        return !WebAddress(kMakerSiteSetting).empty();
    case kCmdDiagnosticWindowSize:
        return m_app.Options().IsDiagnostic();
    case kCmdCloseBackgroundProcessing:
    case kCmdOpenOrvanta:
        // Both commands are offered only where there is a tray icon, which is also what the frame
        // is restored from.
        return HasTray();
    default:
        break;
    }
    // A command without a case needs no more than the general tests above; the pane toggles and
    // Exit are examples. A new command that depends on an open work directory or a pool must get
    // its own case, or it will be enabled without them.
    return true;
}

// Created on first use like Fields, but also given its chooser at that moment. Going through this
// accessor guarantees that the chooser is set before an export can ask for it.
FunctionFileCommands& CMainFrame::FileCommands()
{
    if (!m_fileCommands) {
        m_fileCommands = std::make_unique<FunctionFileCommands>(m_app, m_dialogs, this);
        m_fileCommands->SetQuantisetChooser([this](long& quantisetId, int& version) {
            CQuantisetExportDialog chooser(MakeDefinitionContext(*this, m_app, m_dialogs), this);
            // Cancelling and accepting without a selection both return false. The two output
            // values are written only on success, so the caller must not read them after false.
            if (chooser.exec() != QDialog::Accepted || chooser.SelectedQuantisetId() == 0)
                return false;
            quantisetId = chooser.SelectedQuantisetId();
            version = chooser.FormatVersion();
            return true;
        });
    }
    return *m_fileCommands;
}

// Returns the result of the file commands, or 0 when the interface is not ready. The test is
// repeated here because the method can also be called directly, without passing through
// RunCommand.
long CMainFrame::ImportFunctionFiles()
{
    // While the interface is not ready nothing is imported.
    return m_interfaceReady ? FileCommands().ImportFunctionFiles() : 0;
}

long CMainFrame::ImportSolutionFiles()
{
    // While the interface is not ready nothing is imported.
    return m_interfaceReady ? FileCommands().ImportSolutionFiles() : 0;
}

bool CMainFrame::IsCommandChecked(int id) const
{
    switch (id) {
    case kCmdTogglePortfolioView:
        return IsPaneVisible(kPanePortfolio);
    case kCmdToggleInformationView:
        return IsPaneVisible(kPaneInformation);
    case kCmdToggleCurrentTasks:
        return IsPaneVisible(kPaneTasks);
    case kCmdToggleMessages:
        return IsPaneVisible(kPaneMessages);
    case kCmdToggleProcessing:
        // The mark means that processing is stopped, not that it is running.
        return m_app.Processing().IsProcessingStopped();
    case kCmdStreamIntradayData:
        return m_app.Import() && m_app.Import()->IsStreaming();
    default:
        break;
    }
    return false;
}

// Brings all actions in line with the present state. Nothing here watches for changes, so code
// that alters something a command depends on has to call this, as the streaming command does.
void CMainFrame::UpdateCommandStates()
{
    for (const auto& [id, action] : m_commands) {
        action->setEnabled(IsCommandEnabled(id));
        // In Qt, setChecked emits toggled but not triggered, so refreshing a mark does not look
        // like a click to code that listens for triggered.
        if (action->isCheckable())
            action->setChecked(IsCommandChecked(id));
    }
    // Recent entries are created by RefreshRecentDirectories and are not in m_commands. Their ids
    // are read back from the data stored in each action.
    if (m_recentMenu)
        for (QAction* action : m_recentMenu->actions())
            action->setEnabled(IsCommandEnabled(action->data().toInt()));
}

// The common way to run a command by id. It returns true when the command was carried out, meaning
// that its handler was called; a dialog the user cancels still counts.
bool CMainFrame::RunCommand(int id)
{
    // Checked again at the moment of use, since the state shown by the action may be out of date
    // and a caller need not come through an action at all.
    if (!IsCommandEnabled(id))
        return false;
    if (id >= kCmdRecentFirst && id <= kCmdRecentLast) {
        // The offset in the range is the zero-based index in the recent list. The id
        // kCmdRecentFirst + 2 opens index 2, which the menu shows as number 3.
        m_app.OnOpenRecentFile(id - kCmdRecentFirst);
        // Opening a directory can change the recent list, so the menu is rebuilt to keep its
        // numbers matched to the list's indexes.
        RefreshRecentDirectories();
        return true;
    }
    const auto handler = m_handlers.find(id);
    if (handler == m_handlers.end())
        return false;
    handler->second();
    return true;
}

// Rebuilds the whole menu instead of editing it, because an entry's id depends on its position.
void CMainFrame::RefreshRecentDirectories()
{
    if (!m_recentMenu)
        return;
    m_recentMenu->clear();
    const std::vector<std::string> recent = m_app.RecentWorkDirectories();
    // The list may be longer than the menu, and entries past the limit are left out. The ampersand
    // before the number makes the digit a keyboard mnemonic: index 0 is shown as 1 and opens with
    // that key.
    for (std::size_t i = 0; i < recent.size() && static_cast<int>(i) < kRecentCount; ++i) {
        QAction* action = m_recentMenu->addAction(QString("&%1 %2").arg(i + 1).arg(QString::fromStdString(recent[i])));
        const int id = kCmdRecentFirst + static_cast<int>(i);
        action->setData(id);
        // The click goes through RunCommand and not straight to the application, so the enabled
        // test and the rebuilding of the menu apply here too.
        connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    m_recentMenu->setEnabled(!recent.empty());
}

void CMainFrame::CustomizeToolbars()
{
    // The sheet finds toolbars and actions by id through these callbacks, both of which can return
    // null for an unknown id.
    ToolbarSheet sheet(
        DefaultToolbars(), [this](int id) { return Toolbar(id); }, [this](int id) { return Command(id); }, this);
    // Changes reach the toolbars only after the user accepts. Cancelling needs no undo.
    if (sheet.exec() == QDialog::Accepted)
        sheet.Apply();
}

void CMainFrame::ResizeForHelpPanel()
{
    if (!m_interfaceReady)
        return;
    // Must be read before showNormal, which ends the maximised state and would make this always
    // false.
    m_maximisedBeforeHelpLayout = isMaximized();
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    // The available area leaves out space reserved by the desktop, such as a taskbar. Its left
    // edge need not be 0 on a second monitor, which is why the position is taken from it too.
    const QRect area = screen->availableGeometry();
    showNormal();
    // The multiplication comes first because this is integer arithmetic. If kPercent is 100, a
    // width of 1920 gives 1344, whereas dividing 70 by 100 first would give 0.
    setGeometry(area.left(), area.top(), area.width() * kHelpLayoutPercent / kPercent, area.height());
}

bool CMainFrame::HasHelpFile() const
{
    return m_app.HasHelpFile();
}

std::string CMainFrame::WebAddress(const char* name) const
{
    return m_app.GetProfile().GetString(kSettingsSection, name);
}

// ---- notifications ----

bool CMainFrame::OpenChartView(long fieldId, long dataId, long groupId, long viewId)
{
    // A call from another thread is refused, not passed on to the main thread, because widgets may
    // only be created there. The caller learns of it from the false result.
    if (!OnMainThread(this) || !m_app.IsWorkDirectoryOpen())
        return false;
    // Its notices reach it on the main thread through the window list (the receivers' snapshot
    // for other threads holds the panes only).
    QMdiSubWindow* sub =
        OpenChartWindow(m_mdiArea, m_app.Pool(), m_dialogs,
                        {fieldId, dataId, groupId, viewId, m_restoringViews, FieldCreator(), ViewManager(), &m_app.DataDialogs(),
                          dialogs::SeriesGoneWatch::RowLookup(m_app.DataDialogs())});
    if (!sub)
        return false;
    // The Chart menu follows the window also while the program is not the active application.
    connect(sub, &QObject::destroyed, this, &CMainFrame::UpdateChartMenu, Qt::QueuedConnection);
    // The callbacks below are stored in the view and refer back to it, so they are valid for as
    // long as the view that holds them.
    if (auto* chart = qobject_cast<ChartWindow*>(sub->widget())) {
        CSeriesChartView& view = chart->View();
        // The field is passed as 0, so the spreadsheet opens on the given view of the series and
        // not on a single field.
        view.SetSpreadsheetOpener(
            [this](long data, long group, long viewId) { OpenSpreadsheetView(0, data, group, viewId); });
        view.SetFieldCreator(FieldCreator());
        view.SetViewManager(ViewManager());
        // The chart's own dialogs (its view, properties, ranges) end once its series is deleted.
        view.SetDialogRunner([this, &view](QDialog& dialog) {
            // The series id is read when a dialog starts, not when the chart opens, so the watch
            // follows the series that the chart shows at that time.
            return dialogs::ExecWatchingSeries(
                dialog, {.notices = &m_app.DataDialogs(),
                         .boxes = &m_dialogs,
                         .dataId = view.GetDoc().GetDataId(),
                         .seriesExists = dialogs::SeriesGoneWatch::RowLookup(m_app.DataDialogs())});
        });
        // Chart and spreadsheet share one set of commands, so editing, help and the status bar
        // behave alike in both. The commands take a parent widget, and the lambdas below supply
        // the view, which puts the dialogs over the chart they came from.
        const SpreadsheetCommands commands = ViewCommands();
        view.SetFieldEditor([&view, edit = commands.editField](CViewField& field, int page) {
            edit(&view, field.GetShownFieldId(), field.GetDataId(), field.GetGroupId(), page);
        });
        view.SetFunctionInfo([&view, info = commands.functionInfo](long definitionId) { info(&view, definitionId); });
        view.SetHelp([&view, help = commands.help](const std::string& topic) { help(&view, topic); });
        view.SetHelpAvailable(commands.helpAvailable);
        // The status bar follows the field and the bar under the mouse.
        connect(&view, &CSeriesChartView::statusReadoutChanged, this,
                [commands](const CSeriesChartView::StatusReadout& readout) {
                    // The commands are captured by value because the local variable ends with this
                    // method. Showing the series first lets the field, date and value describe the
                    // series already named in the bar.
                    commands.showSeries(readout.groupId, readout.dataId);
                    commands.showText(kStatusField, readout.field);
                    commands.showDate(readout.date);
                    commands.showText(kStatusSpare, readout.value);
                });
        view.SetStreamingBarSource([this](long id, CStreamBar& bar) {
            // Looked up on each call, since the import object or its manager may not exist yet
            // when the chart opens.
            CImportManager* manager = m_app.Import() ? m_app.Import()->Existing() : nullptr;
            if (manager)
                manager->GetCurrentStreamingBar(id, bar);
            // True says only that there was a manager to ask. Without one, the bar is left as the
            // caller passed it.
            return manager != nullptr;
        });
    }
    // Called directly for the new window; the queued connection above covers its end, once the
    // subwindow has been destroyed.
    UpdateChartMenu();
    return true;
}

bool CMainFrame::OpenSpreadsheetView(long fieldId, long dataId, long groupId, long viewId)
{
    if (!OnMainThread(this) || !m_app.IsWorkDirectoryOpen())
        return false;
    SpreadsheetCommands commands = ViewCommands();
    // Opening a chart is added here because only spreadsheets take it from the commands. A chart
    // gets the reverse link through SetSpreadsheetOpener.
    commands.openChart = [this](long data, long group, long view) { OpenChartView(0, data, group, view); };
    return OpenSpreadsheetWindow(m_mdiArea, m_app.Pool(), m_dialogs,
                                 {fieldId, dataId, groupId, viewId, m_restoringViews, FieldCreator(), ViewManager(), &m_app.DataDialogs(),
                          dialogs::SeriesGoneWatch::RowLookup(m_app.DataDialogs())},
                                 std::move(commands)) != nullptr;
}

// Builds a new set for each window. The functions capture the frame, so they must not be called
// after it is gone. The link for opening a chart is left for OpenSpreadsheetView to fill.
SpreadsheetCommands CMainFrame::ViewCommands()
{
    SpreadsheetCommands commands;
    commands.editField = [this](QWidget* parent, long field, long data, long group, int page) {
        Fields().ModifyField(field, data, group, page, parent);
    };
    commands.splitAdjust = [this](QWidget* parent, long data, const foundation::DateTime& date) {
        m_app.DataDialogs().RunSplitAdjustSheet(parent, data, date, 2, 1);
    };
    commands.functionInfo = [this](QWidget* parent, long definitionId) {
        // The ids travel as long in the commands, while the dialog takes 32 bits, hence the
        // explicit cast.
        CFunctionDefMoreDialog dialog(static_cast<std::int32_t>(definitionId),
                                      MakeDefinitionContext(*this, m_app, m_dialogs), parent);
        dialog.exec();
    };
    // The status bar follows the cell under the mouse; names are read again only when the field's
    // series or group changes or the panes were rewritten meanwhile.
    commands.showSeries =
        [this, shown = std::make_shared<std::tuple<long, long, std::string>>(-1, -1, "")](long groupId, long dataId) {
            // The last ids and text live behind a shared pointer, so copies of this function, such
            // as the one captured for the chart's readout, share a single memory. Separate calls
            // of ViewCommands start separate ones.
            auto& [group, data, series] = *shown;
            // The ids alone are not enough, since another window may have written to the status
            // bar. If this window last showed series 12 and another then showed series 20, coming
            // back to 12 finds a different text and writes it again.
            if (group == groupId && data == dataId && StatusPaneText(kStatusSeries) == series)
                return;
            ShowStatusSeries(groupId, dataId);
            *shown = {groupId, dataId, StatusPaneText(kStatusSeries)};
        };
    commands.showText = [this](int pane, const std::string& text) { SetStatusPaneText(pane, text); };
    commands.showDate = [this](const foundation::DateTime& date) {
        // An invalid date or the value 0 gives an empty string, which clears the pane instead of
        // leaving the date of the last bar or cell there.
        SetStatusPaneText(kStatusDate,
                          date.IsValid() && date.Value() != 0.0 ? m_app.Formats().FormatDate(date, 0) : std::string());
    };
    // Must sort topics by the same rule as the help command below, or a help button could be
    // enabled for a topic that leads nowhere.
    commands.helpAvailable = [this](const std::string& topic) { return HasHelpFor(topic); };
    commands.notices = &m_app.DataDialogs();
    commands.help = [this](QWidget* parent, const std::string& topic) {
        // A numbered topic is the help file's; a named one the frame's help context.
        if (!topic.empty() && std::all_of(topic.begin(), topic.end(), [](char c) { return c >= '0' && c <= '9'; }))
            m_app.WinHelp(std::stoul(topic), COrvantaApp::kHelpContext);
        else
            ShowHelpContext(parent, topic);
    };
    return commands;
}

// Returns a function that charts and spreadsheets use to create a field without knowing the frame.
// It passes on the result of AddField and, unlike the menu commands, hands over series and group
// unchanged.
std::function<long(long, long)> CMainFrame::FieldCreator()
{
    return [this](long dataId, long groupId) {
        return Fields().AddField(dataId, groupId, dialogs::kWizardProposeCalculation);
    };
}

// The counterpart for views: it opens the properties of the series at the views page, with the
// frame as the parent.
std::function<void(long, long)> CMainFrame::ViewManager()
{
    return [this](long dataId, long groupId) {
        m_app.DataDialogs().RunSeriesDialog(this, dataId, groupId, dialogs::CDataSheet::kViewsPage);
    };
}

// Tells which field, series or group the commands act on. The portfolio pane comes first and the
// active window is asked only if the pane has no valid selection. Most commands call this twice,
// once to be enabled and once to run, and must pass the same paneOnly value both times.
CCurrentSelection CMainFrame::GetCurrentSelection(bool paneOnly) const
{
    CCurrentSelection selection;
    // The default selection is returned before the panes are ready, so callers have to test its
    // ids instead of assuming that something is selected.
    if (!m_interfaceReady)
        return selection;
    // A pane that is missing or offers no selection gives null here, and the search goes on with
    // the active window.
    if (const auto* source = dynamic_cast<const SelectionSource*>(PaneContent(kPanePortfolio)))
        source->GetSelectionInfo(selection);
    if (selection.valid || paneOnly)
        return selection;
    if (QMdiSubWindow* active = m_mdiArea->activeSubWindow())
        if (const auto* source = dynamic_cast<const SelectionSource*>(active->widget()))
            source->GetSelectionInfo(selection);
    return selection;
}

bool CMainFrame::ConfirmScreenshotChange()
{
    // There is no visible frame to ask over, so the answer is yes and the operation goes ahead
    // instead of waiting for a reply.
    if (!m_interfaceReady || m_hiddenInTray)
        return true;
    return m_dialogs.Ask(this, "Screen Shot Mode Warning",
                         "This operation may change the appearance\nof the screen for screenshots.\n\nAre you sure "
                         "that you want to do this?",
                         DialogServices::Icon::Warning,
                         DialogServices::Buttons::OkCancel) == DialogServices::Answer::Ok;
}

// The variant without a choice: it informs the user and returns nothing, so the operation cannot
// be stopped here. When ConfirmScreenshotChange would answer without asking, this stays silent.
void CMainFrame::WarnScreenshotChange()
{
    if (m_interfaceReady && !m_hiddenInTray)
        m_dialogs.Tell(this, "Screen Shot Mode Warning",
                       "This operation may change the appearance\nof the screen for screenshots.",
                       DialogServices::Icon::Warning);
}

// ---- services ----

bool CMainFrame::OpenWebPage(const std::string& address)
{
    // Strict parsing rejects a malformed address instead of repairing it. An address without a
    // scheme, just a host name, also fails the test below, so the profile settings must hold
    // complete web addresses.
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses leave the program, and only to the desktop's browser.
    const bool web = url.isValid() && !url.host().isEmpty() && (scheme == "http" || scheme == "https");
    // The desktop is asked only for an address that passed. A refused address and a browser that
    // failed to open both continue to the same message and return false.
    if (web && QDesktopServices::openUrl(url))
        return true;
    if (m_interfaceReady && !m_hiddenInTray)
        m_dialogs.Tell(this, "Web Browser Not Available",
                       "The desktop indicated that it could not open a web browser to visit:\n" + address +
                           "\n\nIf your browser did not open correctly, please check the Internet\nsettings on your "
                           "computer.",
                       DialogServices::Icon::Warning);
    return false;
}

std::string CMainFrame::BrowseForFolder(const std::string& title, const std::string& startFolder)
{
    // No dialog is opened while the frame is hidden. Callers see an empty string, the same as for
    // a cancelled choice.
    if (m_hiddenInTray)
        return {};
    std::string folder = m_dialogs.ChooseFolder(this, title, startFolder);
    return folder;
}

// The page number selects what the welcome window shows, except that kWelcomeClose closes it.
// Closing is harmless when the window is not open, and without a welcome object nothing happens.
void CMainFrame::ShowWelcome(int page)
{
    if (!m_welcome)
        return;
    if (page == kWelcomeClose) {
        if (m_welcome->IsOpen())
            m_welcome->Close();
        return;
    }
    m_welcome->Show(*this, page);
}

// The one place where the help contexts are created, on first use and from the install directory.
// Null means that the interface is not ready, so callers check the pointer instead of testing
// readiness themselves.
CHelpContextManager* CMainFrame::ReadyHelpContexts()
{
    if (!m_interfaceReady)
        return nullptr;
    if (!m_helpContexts)
        m_helpContexts = std::make_unique<CHelpContextManager>(this, m_app.GetInstallDirectory());
    return m_helpContexts.get();
}

// A null owner is replaced by the frame, so the help window has a parent either way. Before the
// interface is ready the request is dropped without a message.
void CMainFrame::ShowHelpContext(QWidget* owner, const std::string& context)
{
    if (CHelpContextManager* contexts = ReadyHelpContexts())
        contexts->ShowContext(owner ? owner : this, context);
}

// Tests whether the context is known at all, while HasVideoHelp asks whether it has videos. A
// known context can therefore pass here and fail there.
bool CMainFrame::HasHelpContext(const std::string& context)
{
    CHelpContextManager* contexts = ReadyHelpContexts();
    return contexts && contexts->FindContext(context) != nullptr;
}

bool CMainFrame::HasVideoHelp(const std::string& context) const
{
    // The help list is read on its first use, which an asking command may be.
    CHelpContextManager* contexts = const_cast<CMainFrame*>(this)->ReadyHelpContexts();
    // False can also mean that the interface is not ready yet, so the answer should be asked for
    // again later and not stored.
    return contexts && contexts->HasVideos(context);
}

bool CMainFrame::HasHelpFor(const std::string& topic)
{
    // The test for an empty topic is needed because all_of is true for an empty range. Without it
    // an empty topic would count as numbered.
    const bool numbered =
        !topic.empty() && std::all_of(topic.begin(), topic.end(), [](char c) { return c >= '0' && c <= '9'; });
    // For a numbered topic only the presence of the help file is checked, not the topic itself.
    // The topic 120 depends on the file, while a named one needs a video of its own.
    return numbered ? HasHelpFile() : HasVideoHelp(topic);
}

void CMainFrame::ShowAllHelpTopics(QWidget* owner)
{
    if (CHelpContextManager* contexts = ReadyHelpContexts())
        contexts->ShowAllTopics(owner ? owner : this);
}

// Const for its callers, yet the first call may create the help contexts, which is why the
// constness is cast away as in HasVideoHelp.
bool CMainFrame::HasWelcomeVideo() const
{
    CHelpContextManager* contexts = const_cast<CMainFrame*>(this)->ReadyHelpContexts();
    return contexts && contexts->HasWelcomeVideo();
}

// Does nothing while the interface is not ready. HasWelcomeVideo tells beforehand whether there is
// something to play.
void CMainFrame::PlayWelcomeVideo(QWidget* owner)
{
    if (CHelpContextManager* contexts = ReadyHelpContexts())
        contexts->PlayWelcomeVideo(owner ? owner : this);
}

} // namespace app
