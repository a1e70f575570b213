/*
 * Defines the ids of the frame's commands and toolbars and the records that describe them.
 * Commands, toolbars and menus are tied together by plain int ids: a ToolbarInfo or MenuInfo lists
 * ids, and FindFrameCommand turns one into its CommandInfo. The enums are unscoped, so their
 * values go into those int lists without a cast.
 */
#pragma once

#include <vector>

namespace app {

// Command ids of the main frame (menus, toolbars, tray menu).
enum FrameCommand : int {
    kCmdAddNewField = 32874,
    kCmdAddAlertField = 33088,
    kCmdAddCalculationField = 59396,
    kCmdAddCommitteeField = 32913,
    kCmdAddRawDataField = 32912,
    kCmdAddOptimalSignalField = 32979,
    kCmdAddPredictionField = 59397,
    kCmdAddSignalAnalysisFields = 32980,
    kCmdAddCompleteQuantiset = 32971,
    kCmdAddEntryExitField = 32892,
    kCmdModifyField = 59398,
    kCmdAnalyzeField = 32985,
    kCmdNewChart = 59400,
    kCmdNewSpreadsheet = 32917,
    kCmdToggleAllDockedViews = 33041,
    kCmdTogglePortfolioView = 59394,
    kCmdToggleInformationView = 33039,
    kCmdToggleCurrentTasks = 33072,
    kCmdToggleMessages = 33082,
    kCmdModifyDisplayFields = 32875,
    kCmdViewToday = 32926,
    kCmdSelectDisplayDate = 32927,
    kCmdViewNextDay = 32928,
    kCmdViewPreviousDay = 32929,
    kCmdExportData = 32905,
    kCmdImportData = 32904,
    kCmdStreamIntradayData = 33093,
    kCmdUpdateSolutionService = 33049,
    kCmdConfigureDataSources = 33092,
    kCmdDefineExchanges = 33090,
    kCmdDefineFunctions = 59401,
    kCmdDefineEntryExitSystems = 32886,
    kCmdDefineAlertDefinitions = 33080,
    kCmdDefineQuantisets = 32970,
    kCmdDefineTradingStyles = 33025,
    kCmdDefineFieldFormats = 32977,
    kCmdOptions = 32879,
    kCmdImportFunctions = 32902,
    kCmdExportFunctions = 32903,
    kCmdImportQuantiset = 32973,
    kCmdExportQuantiset = 32974,
    kCmdBrowseWorkDirectory = 32964,
    // The two ends of a range that holds ten ids with both ends counted, 57616 to 57625. No other
    // command may take a number in it.
    kCmdRecentFirst = 57616,
    kCmdRecentLast = 57625,
    kCmdCompactPortfolio = 32881,
    kCmdRepairPortfolio = 32882,
    kCmdCustomizeToolbars = 32884,
    kCmdToggleProcessing = 33085,
    kCmdDisplayTaskDetails = 33073,
    kCmdPerformMessageAction = 33083,
    kCmdCheckMessage = 33084,
    kCmdCloseAllWindows = 32988,
    kCmdResizeForHelpPanel = 32984,
    kCmdAbout = 57664,
    kCmdDisplayWelcome = 32967,
    kCmdTutorials = 32960,
    kCmdVideoHelp = 32961,
    kCmdGettingStarted = 57666,
    kCmdHelpTopics = 57667,
    kCmdLocateData = 32969,
    kCmdVisitProductSite = 32951,
    kCmdVisitMakerSite = 32952,
    kCmdDiagnosticWindowSize = 33114,
    kCmdCloseBackgroundProcessing = 33130,
    kCmdOpenOrvanta = 33131,
    kCmdEditCut = 57635,
    kCmdEditCopy = 57634,
    kCmdEditPaste = 57637,
    kCmdExit = 57665,
    // This id and the next one are used in toolbar lists but have no CommandInfo.
    kCmdMessageCombo = 59405,
    kCmdTaskCombo = 59406,
};

// The default toolbars.
enum FrameToolbar : int {
    // Toolbar ids and command ids are separate number spaces that overlap: 59396 is both
    // kToolbarEdit and kCmdAddCalculationField. A toolbar id must not be passed to
    // FindFrameCommand, which would return an unrelated command.
    kToolbarStandard = 59392,
    kToolbarEdit = 59396,
    kToolbarField = 59397,
    kToolbarData = 59398,
    kToolbarGeneral = 59399,
    kToolbarHelp = 59400,
    kToolbarPortfolio = 59401,
    kToolbarView = 59402,
    kToolbarMessage = 59403,
    kToolbarTask = 59404,
    kToolbarProcessing = 59405,
};

// A separator in a toolbar's button list.
inline constexpr int kToolbarSeparator = 0;

// Filled by position in the table, so a new member belongs at the end, or every row must change
// with it.
struct CommandInfo {
    int id;
    const char* name;     // the tooltip and menu text
    const char* iconName; // a freedesktop icon name, a drawing of ours (":/icons/..."), or null
    const char* shortcut; // a key sequence, or null
    bool checkable;
    // Handled also while the interface is not ready.
    bool whileNotReady;
};

struct ToolbarInfo {
    int id;
    const char* title;
    std::vector<int> buttons; // command ids, kToolbarSeparator between groups
    bool visibleByDefault;
};

struct MenuInfo {
    const char* title;
    std::vector<int> items; // command ids, kToolbarSeparator between groups
};

const std::vector<CommandInfo>& FrameCommands();
// Null for an id without an entry, the separator included.
const CommandInfo* FindFrameCommand(int id);
const std::vector<ToolbarInfo>& DefaultToolbars();
const std::vector<MenuInfo>& FrameMenus();

} // namespace app
