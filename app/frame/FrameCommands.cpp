#include "app/frame/FrameCommands.h"

#include <algorithm>

namespace app {

const std::vector<CommandInfo>& FrameCommands()
{
    static const std::vector<CommandInfo> kCommands = {
        {kCmdAddNewField, "Add New Field", "list-add", nullptr, false, true},
        {kCmdAddAlertField, "Add Alert Field", nullptr, nullptr, false, true},
        {kCmdAddCalculationField, "Add Calculation Field", nullptr, nullptr, false, true},
        {kCmdAddCommitteeField, "Add Committee Field", nullptr, nullptr, false, true},
        {kCmdAddRawDataField, "Add Raw Data Field", nullptr, nullptr, false, true},
        {kCmdAddOptimalSignalField, "Add Optimal Signal Field", nullptr, nullptr, false, true},
        {kCmdAddPredictionField, "Add Prediction Field", nullptr, nullptr, false, true},
        {kCmdAddSignalAnalysisFields, "Add Signal Analysis Fields", nullptr, nullptr, false, true},
        {kCmdAddCompleteQuantiset, "Add Complete Quantiset", nullptr, nullptr, false, true},
        {kCmdAddEntryExitField, "Add Entry/Exit System Field", nullptr, nullptr, false, true},
        {kCmdModifyField, "Modify Field Properties", "document-properties", "Alt+M", false, false},
        {kCmdAnalyzeField, "Analyze Field", "edit-find", "Alt+A", false, false},
        {kCmdNewChart, "Display New Chart", nullptr, "Alt+C", false, false},
        {kCmdNewSpreadsheet, "Display New Spreadsheet", nullptr, "Alt+S", false, false},
        {kCmdToggleAllDockedViews, "Toggle All Docked Views", "view-fullscreen", nullptr, false, false},
        {kCmdTogglePortfolioView, "Toggle Portfolio View", nullptr, "Alt+P", true, false},
        {kCmdToggleInformationView, "Toggle Information View", "dialog-information", nullptr, true, false},
        {kCmdToggleCurrentTasks, "Toggle Current Tasks Window", nullptr, nullptr, true, false},
        {kCmdToggleMessages, "Toggle Messages and Alerts Window", nullptr, nullptr, true, false},
        {kCmdModifyDisplayFields, "Modify Display Fields", nullptr, "Alt+D", false, true},
        {kCmdViewToday, "View Today", "go-home", nullptr, false, true},
        {kCmdSelectDisplayDate, "Select Display Date", nullptr, nullptr, false, true},
        {kCmdViewNextDay, "View Next Day", "go-next", nullptr, false, true},
        {kCmdViewPreviousDay, "View Previous Day", "go-previous", nullptr, false, true},
        {kCmdExportData, "Export Data", "document-save-as", "Alt+E", false, true},
        {kCmdImportData, "Import Data", "document-open", "Alt+I", false, false},
        {kCmdStreamIntradayData, "Stream Intraday Data", "media-playback-start", nullptr, true, true},
        {kCmdUpdateSolutionService, "Update Solution Service", "view-refresh", nullptr, false, true},
        {kCmdConfigureDataSources, "Configure Data Sources", nullptr, nullptr, false, false},
        {kCmdDefineExchanges, "Define Exchanges", nullptr, nullptr, false, false},
        {kCmdDefineFunctions, "Define Functions", nullptr, nullptr, false, false},
        {kCmdDefineEntryExitSystems, "Define Entry/Exit Systems", nullptr, nullptr, false, false},
        {kCmdDefineAlertDefinitions, "Define Alert Definitions", nullptr, nullptr, false, false},
        {kCmdDefineQuantisets, "Define Quantisets", nullptr, nullptr, false, false},
        {kCmdDefineTradingStyles, "Define Trading Styles", nullptr, nullptr, false, false},
        {kCmdDefineFieldFormats, "Define Field Formats", nullptr, nullptr, false, false},
        {kCmdOptions, "Options", "preferences-system", "Alt+O", false, false},
        {kCmdImportFunctions, "Import Functions", nullptr, nullptr, false, false},
        {kCmdExportFunctions, "Export Functions", nullptr, nullptr, false, false},
        {kCmdImportQuantiset, "Import Quantiset", nullptr, nullptr, false, false},
        {kCmdExportQuantiset, "Export Quantiset", nullptr, nullptr, false, false},
        {kCmdBrowseWorkDirectory, "Browse for a Work Directory", "folder-open", nullptr, false, false},
        {kCmdCompactPortfolio, "Compact Portfolio Files", nullptr, nullptr, false, false},
        {kCmdRepairPortfolio, "Repair Portfolio Files", nullptr, nullptr, false, false},
        {kCmdCustomizeToolbars, "Customize Toolbars", nullptr, nullptr, false, false},
        {kCmdToggleProcessing, "Stop/Restart Task Processing", "media-playback-pause", nullptr, true, false},
        {kCmdDisplayTaskDetails, "Display Task Details", nullptr, nullptr, false, false},
        {kCmdPerformMessageAction, "Perform Action For Message", nullptr, nullptr, false, false},
        {kCmdCheckMessage, "Check Message As Completed", "emblem-ok", nullptr, false, true},
        {kCmdCloseAllWindows, "Close All Windows", "window-close", nullptr, false, false},
        {kCmdResizeForHelpPanel, "Resize Program for Help Panel", nullptr, nullptr, false, false},
        {kCmdAbout, "About Orvanta", "help-about", nullptr, false, true},
        {kCmdDisplayWelcome, "Display Welcome Dialog", nullptr, nullptr, false, false},
        {kCmdTutorials, "View Step-by-Step Tutorials", nullptr, nullptr, false, false},
        {kCmdVideoHelp, "View Video Help", nullptr, nullptr, false, false},
        {kCmdGettingStarted, "Getting Started", nullptr, nullptr, false, false},
        {kCmdHelpTopics, "Help Topics and Index", "help-contents", "F1", false, false},
        {kCmdLocateData, "Locate Data on the Internet", nullptr, "Alt+L", false, true},
        {kCmdVisitProductSite, "Visit Orvanta Web Site", nullptr, "Alt+W", false, true},
        {kCmdVisitMakerSite, "Visit Brelwick Web Site", nullptr, nullptr, false, true},
        {kCmdDiagnosticWindowSize, "Diagnostic Window Size", nullptr, "Alt+N", false, true},
        {kCmdCloseBackgroundProcessing, "Close Background Processing", nullptr, nullptr, false, true},
        {kCmdOpenOrvanta, "Open Orvanta", nullptr, nullptr, false, true},
        {kCmdEditCut, "Cut", "edit-cut", nullptr, false, false},
        {kCmdEditCopy, "Copy", "edit-copy", nullptr, false, false},
        {kCmdEditPaste, "Paste", "edit-paste", nullptr, false, false},
        {kCmdExit, "Exit", "application-exit", nullptr, false, true},
    };
    return kCommands;
}

const CommandInfo* FindFrameCommand(int id)
{
    const auto& commands = FrameCommands();
    const auto found =
        std::find_if(commands.begin(), commands.end(), [id](const CommandInfo& c) { return c.id == id; });
    return found == commands.end() ? nullptr : &*found;
}

const std::vector<ToolbarInfo>& DefaultToolbars()
{
    constexpr int S = kToolbarSeparator;
    static const std::vector<ToolbarInfo> kToolbars = {
        {59392,
         "Standard Tools",
         {33041, 59394, 33039, 33082, 33072, S,     32904, 33049, 33093, S,     59400, 32917, S,    57635,
          57634, 57637, S,     59401, 32886, 33080, 32970, 33025, S,     57667, 32961, 32960, 57664},
         true},
        {59396, "Edit Tools", {57635, 57634, 57637}, false},
        {59397,
         "Field Tools",
         {32874, 59398, 32985, S, 59396, 59397, 32892, 32979, 32913, 32980, 33088, 32971, 32912},
         false},
        {59398, "Data Tools", {33093, S, 32904, 32905, S, 33049, S, 33092, 33090}, false},
        {59399, "General Tools", {32977, 33025}, false},
        {59400, "Help Tools", {57666, 57667, 32967, 32961, 32960, S, 32969, 32951, 32952, S, 57664}, false},
        {59401, "Portfolio Tools", {59394, 33039, 32875, S, 32929, 32928, 32927, 32926}, false},
        {59402, "View Tools", {33041, 59394, 33039, 33082, 33072, S, 59400, 32917}, false},
        {59403, "Message Tools", {33082, 59405, 33083, 33084}, false},
        {59404, "Task Tools", {33072, 33085, 59406, 33073}, false},
        {59405, "Processing Tools", {33080, 32886, 59401, 32970, 33025, S, 32902, 32903, S, 32973, 32974}, false},
    };
    return kToolbars;
}

const std::vector<MenuInfo>& FrameMenus()
{
    constexpr int S = kToolbarSeparator;
    static const std::vector<MenuInfo> kMenus = {
        {"&File", {32964, S, 32904, 32905, S, 32902, 32903, 32973, 32974, S, 32881, 32882, S, 57665}},
        {"&Edit", {57635, 57634, 57637}},
        {"&View", {33041, 59394, 33039, 33072, 33082, S, 59400, 32917}},
        {"&Data", {33093, S, 33092, 33090, S, 32969}},
        {"&Processing", {33085, 33073, S, 33083, 33084, S, 33049}},
        {"P&ortfolio",
         {32874, 33088, 59396, 32913, 32912, 32979, 59397, 32980, 32971, 32892, S, 59398, 32985, S, 32875, 32926, 32927,
          32928, 32929}},
        {"&Tools", {59401, 32886, 33080, 32970, 33025, 32977, S, 32884, 32879}},
        {"&Window", {32988, 32984}},
        {"&Help", {57666, 57667, 32967, 32961, 32960, S, 32969, 32951, 32952, S, 57664}},
    };
    return kMenus;
}

} // namespace app
