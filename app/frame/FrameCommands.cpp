/*
 * Holds the frame's commands, default toolbars and menus as three constant tables. The command
 * table says how a command looks and when it can be used; the toolbar and menu tables refer to
 * commands by id alone, so a name, icon or shortcut is changed in one place. FindFrameCommand
 * leads from an id in such a list back to its entry. A new command needs an id in the enum, an
 * entry in the command table and a place in the lists that should show it.
 */
#include "app/frame/FrameCommands.h"

#include <algorithm>

namespace app {

// The table is a function-local static: it is built once, on the first call, and is constant
// afterwards. References to it and pointers into it stay good until the program's statics are
// destroyed. The order of the rows does not matter to FindFrameCommand as long as an id occurs
// once; with two rows of the same id it would find the upper one only.
const std::vector<CommandInfo>& FrameCommands()
{
    // Rows are filled by position: id, name, icon, shortcut, checkable, whileNotReady. The last
    // two are both bool, so swapping them still compiles but changes the command: Toggle Portfolio
    // View has true, false and is checkable but waits for the interface, while Exit has false,
    // true and is a plain command that is handled before that. No two rows share a shortcut, and a
    // new Alt shortcut must also keep clear of the mnemonics in FrameMenus(). Null stands for no
    // shortcut or no icon; Diagnostic Window Size is the one row without an icon.
    static const std::vector<CommandInfo> kCommands = {
        {kCmdAddNewField, "Add New Field", "list-add", nullptr, false, true},
        {kCmdAddAlertField, "Add Alert Field", ":/icons/alert.svg", nullptr, false, true},
        {kCmdAddCalculationField, "Add Calculation Field", "accessories-calculator", nullptr, false, true},
        {kCmdAddCommitteeField, "Add Committee Field", "system-users", nullptr, false, true},
        {kCmdAddRawDataField, "Add Raw Data Field", "text-x-generic", nullptr, false, true},
        {kCmdAddOptimalSignalField, "Add Optimal Signal Field", ":/icons/signal.svg", nullptr, false, true},
        {kCmdAddPredictionField, "Add Prediction Field", ":/icons/prediction.svg", nullptr, false, true},
        {kCmdAddSignalAnalysisFields, "Add Signal Analysis Fields", ":/icons/analysis.svg", nullptr, false, true},
        {kCmdAddCompleteQuantiset, "Add Complete Quantiset", ":/icons/quantiset.svg", nullptr, false, true},
        {kCmdAddEntryExitField, "Add Entry/Exit System Field", ":/icons/entry-exit.svg", nullptr, false, true},
        {kCmdModifyField, "Modify Field Properties", "document-properties", "Alt+M", false, false},
        {kCmdAnalyzeField, "Analyze Field", "edit-find", "Alt+A", false, false},
        {kCmdNewChart, "Display New Chart", ":/icons/chart.svg", "Alt+C", false, false},
        {kCmdNewSpreadsheet, "Display New Spreadsheet", "x-office-spreadsheet", "Alt+S", false, false},
        {kCmdToggleAllDockedViews, "Toggle All Docked Views", "view-fullscreen", nullptr, false, false},
        {kCmdTogglePortfolioView, "Toggle Portfolio View", ":/icons/portfolio.svg", "Alt+P", true, false},
        {kCmdToggleInformationView, "Toggle Information View", "dialog-information", nullptr, true, false},
        {kCmdToggleCurrentTasks, "Toggle Current Tasks Window", ":/icons/tasks.svg", nullptr, true, false},
        {kCmdToggleMessages, "Toggle Messages and Alerts Window", ":/icons/messages.svg", nullptr, true, false},
        {kCmdModifyDisplayFields, "Modify Display Fields", ":/icons/display-fields.svg", "Alt+D", false, true},
        {kCmdViewToday, "View Today", "go-home", nullptr, false, true},
        {kCmdSelectDisplayDate, "Select Display Date", "x-office-calendar", nullptr, false, true},
        {kCmdViewNextDay, "View Next Day", "go-next", nullptr, false, true},
        {kCmdViewPreviousDay, "View Previous Day", "go-previous", nullptr, false, true},
        {kCmdExportData, "Export Data", "document-save-as", "Alt+E", false, true},
        {kCmdImportData, "Import Data", "document-open", "Alt+I", false, false},
        {kCmdStreamIntradayData, "Stream Intraday Data", "media-playback-start", nullptr, true, true},
        {kCmdUpdateSolutionService, "Update Solution Service", "view-refresh", nullptr, false, true},
        {kCmdConfigureDataSources, "Configure Data Sources", "network-server", nullptr, false, false},
        {kCmdDefineExchanges, "Define Exchanges", ":/icons/exchange.svg", nullptr, false, false},
        {kCmdDefineFunctions, "Define Functions", ":/icons/function.svg", nullptr, false, false},
        {kCmdDefineEntryExitSystems, "Define Entry/Exit Systems", ":/icons/entry-exit.svg", nullptr, false, false},
        {kCmdDefineAlertDefinitions, "Define Alert Definitions", ":/icons/alert.svg", nullptr, false, false},
        {kCmdDefineQuantisets, "Define Quantisets", ":/icons/quantiset.svg", nullptr, false, false},
        {kCmdDefineTradingStyles, "Define Trading Styles", ":/icons/trading-style.svg", nullptr, false, false},
        {kCmdDefineFieldFormats, "Define Field Formats", "preferences-desktop-font", nullptr, false, false},
        {kCmdOptions, "Options", "preferences-system", "Alt+O", false, false},
        {kCmdImportFunctions, "Import Functions", ":/icons/import-function.svg", nullptr, false, false},
        {kCmdExportFunctions, "Export Functions", ":/icons/export-function.svg", nullptr, false, false},
        {kCmdImportQuantiset, "Import Quantiset", ":/icons/import-quantiset.svg", nullptr, false, false},
        {kCmdExportQuantiset, "Export Quantiset", ":/icons/export-quantiset.svg", nullptr, false, false},
        {kCmdBrowseWorkDirectory, "Browse for a Work Directory", "folder-open", nullptr, false, false},
        {kCmdCompactPortfolio, "Compact Portfolio Files", "edit-clear-all", nullptr, false, false},
        {kCmdRepairPortfolio, "Repair Portfolio Files", "system-run", nullptr, false, false},
        {kCmdCustomizeToolbars, "Customize Toolbars", "preferences-desktop", nullptr, false, false},
        {kCmdToggleProcessing, "Stop/Restart Task Processing", "media-playback-pause", nullptr, true, false},
        {kCmdDisplayTaskDetails, "Display Task Details", "zoom-in", nullptr, false, false},
        {kCmdPerformMessageAction, "Perform Action For Message", "system-run", nullptr, false, false},
        {kCmdCheckMessage, "Check Message As Completed", "emblem-default", nullptr, false, true},
        {kCmdCloseAllWindows, "Close All Windows", "window-close", nullptr, false, false},
        {kCmdResizeForHelpPanel, "Resize Program for Help Panel", "view-restore", nullptr, false, false},
        {kCmdAbout, "About Orvanta", "help-about", nullptr, false, true},
        {kCmdDisplayWelcome, "Display Welcome Dialog", "start-here", nullptr, false, false},
        {kCmdTutorials, "View Step-by-Step Tutorials", "help-faq", nullptr, false, false},
        {kCmdVideoHelp, "View Video Help", "video-x-generic", nullptr, false, false},
        {kCmdGettingStarted, "Getting Started", "help-browser", nullptr, false, false},
        {kCmdHelpTopics, "Help Topics and Index", "help-contents", "F1", false, false},
        {kCmdLocateData, "Locate Data on the Internet", "system-search", "Alt+L", false, true},
        {kCmdVisitProductSite, "Visit Orvanta Web Site", "web-browser", "Alt+W", false, true},
        {kCmdVisitMakerSite, "Visit Brelwick Web Site", "emblem-web", nullptr, false, true},
        {kCmdDiagnosticWindowSize, "Diagnostic Window Size", nullptr, "Alt+N", false, true},
        {kCmdCloseBackgroundProcessing, "Close Background Processing", "process-stop", nullptr, false, true},
        {kCmdOpenOrvanta, "Open Orvanta", "window-new", nullptr, false, true},
        {kCmdEditCut, "Cut", "edit-cut", nullptr, false, false},
        {kCmdEditCopy, "Copy", "edit-copy", nullptr, false, false},
        {kCmdEditPaste, "Paste", "edit-paste", nullptr, false, false},
        {kCmdExit, "Exit", "application-exit", nullptr, false, true},
    };
    return kCommands;
}

// Null is a normal answer: kToolbarSeparator, kCmdMessageCombo and kCmdTaskCombo occur in the
// toolbar lists but have no entry, and neither have kCmdRecentFirst and kCmdRecentLast. Code that
// walks a toolbar list must test for it before it reads the name or icon.
const CommandInfo* FindFrameCommand(int id)
{
    // This has to stay a reference. With a copy of the vector, the pointer returned below would
    // point into an object that is gone after the return.
    const auto& commands = FrameCommands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [id](const CommandInfo& c) { return c.id == id; });
    // The address is that of the entry in the static table, so the caller may keep it but must not
    // delete it.
    return found == commands.end() ? nullptr : &*found;
}

// Standard Tools is the only toolbar visible by default. It repeats buttons of the others, such as
// Cut, Copy and Paste from Edit Tools, so a command can have several buttons at the same time and
// no code may count on finding just one.
const std::vector<ToolbarInfo>& DefaultToolbars()
{
    // The value 0 is no command's id, which is why a separator can stand among the ids in the same
    // vector.
    constexpr int S = kToolbarSeparator;
    // Rows give the toolbar id, title, buttons and default visibility. Separators stand between
    // groups, and no list starts or ends with one: Data Tools has nine entries, of which three are
    // separators, and so shows six commands in four groups. Message Tools and Task Tools also hold
    // kCmdMessageCombo and kCmdTaskCombo, for which there is no CommandInfo to take a name or icon
    // from.
    static const std::vector<ToolbarInfo> kToolbars = {
        {kToolbarStandard,
         "Standard Tools",
         {kCmdToggleAllDockedViews,
          kCmdTogglePortfolioView,
          kCmdToggleInformationView,
          kCmdToggleMessages,
          kCmdToggleCurrentTasks,
          S,
          kCmdImportData,
          kCmdUpdateSolutionService,
          kCmdStreamIntradayData,
          S,
          kCmdNewChart,
          kCmdNewSpreadsheet,
          S,
          kCmdEditCut,
          kCmdEditCopy,
          kCmdEditPaste,
          S,
          kCmdDefineFunctions,
          kCmdDefineEntryExitSystems,
          kCmdDefineAlertDefinitions,
          kCmdDefineQuantisets,
          kCmdDefineTradingStyles,
          S,
          kCmdHelpTopics,
          kCmdVideoHelp,
          kCmdTutorials,
          kCmdAbout},
         true},
        {kToolbarEdit, "Edit Tools", {kCmdEditCut, kCmdEditCopy, kCmdEditPaste}, false},
        {kToolbarField,
         "Field Tools",
         {kCmdAddNewField, kCmdModifyField, kCmdAnalyzeField, S, kCmdAddCalculationField, kCmdAddPredictionField,
          kCmdAddEntryExitField, kCmdAddOptimalSignalField, kCmdAddCommitteeField, kCmdAddSignalAnalysisFields,
          kCmdAddAlertField, kCmdAddCompleteQuantiset, kCmdAddRawDataField},
         false},
        {kToolbarData,
         "Data Tools",
         {kCmdStreamIntradayData, S, kCmdImportData, kCmdExportData, S, kCmdUpdateSolutionService, S,
          kCmdConfigureDataSources, kCmdDefineExchanges},
         false},
        {kToolbarGeneral, "General Tools", {kCmdDefineFieldFormats, kCmdDefineTradingStyles}, false},
        {kToolbarHelp,
         "Help Tools",
         {kCmdGettingStarted, kCmdHelpTopics, kCmdDisplayWelcome, kCmdVideoHelp, kCmdTutorials, S, kCmdLocateData,
          kCmdVisitProductSite, kCmdVisitMakerSite, S, kCmdAbout},
         false},
        {kToolbarPortfolio,
         "Portfolio Tools",
         {kCmdTogglePortfolioView, kCmdToggleInformationView, kCmdModifyDisplayFields, S, kCmdViewPreviousDay,
          kCmdViewNextDay, kCmdSelectDisplayDate, kCmdViewToday},
         false},
        {kToolbarView,
         "View Tools",
         {kCmdToggleAllDockedViews, kCmdTogglePortfolioView, kCmdToggleInformationView, kCmdToggleMessages,
          kCmdToggleCurrentTasks, S, kCmdNewChart, kCmdNewSpreadsheet},
         false},
        {kToolbarMessage,
         "Message Tools",
         {kCmdToggleMessages, kCmdMessageCombo, kCmdPerformMessageAction, kCmdCheckMessage},
         false},
        {kToolbarTask,
         "Task Tools",
         {kCmdToggleCurrentTasks, kCmdToggleProcessing, kCmdTaskCombo, kCmdDisplayTaskDetails},
         false},
        {kToolbarProcessing,
         "Processing Tools",
         {kCmdDefineAlertDefinitions, kCmdDefineEntryExitSystems, kCmdDefineFunctions, kCmdDefineQuantisets,
          kCmdDefineTradingStyles, S, kCmdImportFunctions, kCmdExportFunctions, S, kCmdImportQuantiset,
          kCmdExportQuantiset},
         false},
    };
    return kToolbars;
}

const std::vector<MenuInfo>& FrameMenus()
{
    // A command may stand in two menus, as kCmdLocateData does in Data and Help. Three commands of
    // the table stand in none: kCmdDiagnosticWindowSize, kCmdCloseBackgroundProcessing and
    // kCmdOpenOrvanta.
    constexpr int S = kToolbarSeparator;
    // A menu's mnemonic never takes the letter of a command's Alt shortcut (Alt+D, Alt+E, Alt+O,
    // Alt+P, Alt+W...): the command wins, as the frame's accelerators always have; a menu whose
    // letters are all taken has none.
    static const std::vector<MenuInfo> kMenus = {
        {"&File",
         {kCmdBrowseWorkDirectory, S, kCmdImportData, kCmdExportData, S, kCmdImportFunctions, kCmdExportFunctions,
          kCmdImportQuantiset, kCmdExportQuantiset, S, kCmdCompactPortfolio, kCmdRepairPortfolio, S, kCmdExit}},
        {"Edit", {kCmdEditCut, kCmdEditCopy, kCmdEditPaste}},
        {"&View",
         {kCmdToggleAllDockedViews, kCmdTogglePortfolioView, kCmdToggleInformationView, kCmdToggleCurrentTasks,
          kCmdToggleMessages, S, kCmdNewChart, kCmdNewSpreadsheet}},
        {"Data", {kCmdStreamIntradayData, S, kCmdConfigureDataSources, kCmdDefineExchanges, S, kCmdLocateData}},
        {"P&rocessing",
         {kCmdToggleProcessing, kCmdDisplayTaskDetails, S, kCmdPerformMessageAction, kCmdCheckMessage, S,
          kCmdUpdateSolutionService}},
        {"Portfolio",
         {kCmdAddNewField, kCmdAddAlertField, kCmdAddCalculationField, kCmdAddCommitteeField, kCmdAddRawDataField,
          kCmdAddOptimalSignalField, kCmdAddPredictionField, kCmdAddSignalAnalysisFields, kCmdAddCompleteQuantiset,
          kCmdAddEntryExitField, S, kCmdModifyField, kCmdAnalyzeField, S, kCmdModifyDisplayFields, kCmdViewToday,
          kCmdSelectDisplayDate, kCmdViewNextDay, kCmdViewPreviousDay}},
        {"&Tools",
         {kCmdDefineFunctions, kCmdDefineEntryExitSystems, kCmdDefineAlertDefinitions, kCmdDefineQuantisets,
          kCmdDefineTradingStyles, kCmdDefineFieldFormats, S, kCmdCustomizeToolbars, kCmdOptions}},
        {"Window", {kCmdCloseAllWindows, kCmdResizeForHelpPanel}},
        {"&Help",
         {kCmdGettingStarted, kCmdHelpTopics, kCmdDisplayWelcome, kCmdVideoHelp, kCmdTutorials, S, kCmdLocateData,
          kCmdVisitProductSite, kCmdVisitMakerSite, S, kCmdAbout}},
    };
    // Unlike the toolbar lists, these hold only separators and ids with an entry in
    // FrameCommands(), so here FindFrameCommand gives null for a separator alone.
    return kMenus;
}

} // namespace app
