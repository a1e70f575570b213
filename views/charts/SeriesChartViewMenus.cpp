// The chart view's menus and the commands they run: what each menu holds, which commands are
// available and checked, and the field, range and output commands themselves.

#include "views/charts/SeriesChartView.h"

#include "database/pool/DatabaseManager.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QMenu>
#include <QPrinter>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>

using namespace viewmodel;

namespace {

using V = CSeriesChartView;
// The field sheet's pages the field commands open.
constexpr int kFieldPageDefinition = 0;
constexpr int kFieldPageAnalysis = 2;

// The date-range presets: a length in days (negative: hours; 0: to the last bar) from the
// right-clicked date or back from the last bar.
struct RangePreset {
    // Ids are looked up by FindPreset, which returns the first match, so each id should stand in
    // the table once.
    int id;
    // The value goes to ShowFrom unchanged, including the negative one for an hour.
    double days;
    bool fromPoint;
};

// The year spans leave room for leap days: 731 is 2 x 365 + 1 and 1827 is 5 x 365 + 2.
// Year-to-Date and Since Open have no fixed length, so they are not in this table and RunCommand
// handles them in its switch.
constexpr RangePreset kRangePresets[] = {
    {V::kCmdFromHour, -1, true},         {V::kCmdFromDay, 1, true},        {V::kCmdFromWeek, 7, true},
    {V::kCmdFromMonth, 30, true},        {V::kCmdFromQuarter, 91, true},   {V::kCmdFromSixMonths, 183, true},
    {V::kCmdFromYear, 366, true},        {V::kCmdFromTwoYears, 731, true}, {V::kCmdFromFiveYears, 1827, true},
    {V::kCmdFromToEnd, 0, true},         {V::kCmdLastHour, -1, false},     {V::kCmdLastDay, 1, false},
    {V::kCmdLastWeek, 7, false},         {V::kCmdLastMonth, 30, false},    {V::kCmdLastQuarter, 91, false},
    {V::kCmdLastSixMonths, 183, false},  {V::kCmdLastYear, 366, false},    {V::kCmdLastTwoYears, 731, false},
    {V::kCmdLastFiveYears, 1827, false},
};

// Returns a pointer into the constant table, which the caller must not free. Null means that the
// id is not a preset; IsCommandEnabled and RunCommand use that as their test before they reach
// their switches.
const RangePreset* FindPreset(int id)
{
    for (const RangePreset& preset : kRangePresets)
        if (preset.id == id)
            return &preset;
    return nullptr;
}

// RunCommand turns a moving-average id into an index by subtracting kCmdMovingAverage5, so the ids
// must be consecutive and match the array in number. Only the count is checked here: the order of
// the bar counts must also match the labels in CommandText.
static_assert(std::size(V::kMovingAverageBars) == V::kCmdMovingAverage200 - V::kCmdMovingAverage5 + 1);

// Works as a range test, so no other command may be given an id between these two.
bool IsMovingAverage(int id)
{
    return id >= V::kCmdMovingAverage5 && id <= V::kCmdMovingAverage200;
}

// Gives the untranslated text; FillMenu passes it through tr. An ampersand marks the letter that
// serves as the keyboard shortcut within the open menu.
const char* CommandText(int id)
{
    // Built on the first call and kept, so the texts are not assembled again for each menu.
    static const std::map<int, const char*> texts{
        {V::kCmdAddChangeFields, "&Add/Change Fields in Chart..."},
        {V::kCmdHorizontalLine, "Display &Horizontal (Value) Line under Mouse"},
        {V::kCmdVerticalLine, "Display Vertical (&Date) Line under Mouse"},
        {V::kCmdAxisRight, "Display Value Axis on &Right"},
        {V::kCmdLogScale, "Display Sub-chart in &Logarithmic Scale"},
        {V::kCmdPercentChange, "Display Sub-chart as &Percent Change"},
        {V::kCmdZoomIn, "&Zoom In"},
        {V::kCmdZoomOut, "Zoom Ou&t"},
        {V::kCmdUndoScaling, "&Undo Last Scaling"},
        {V::kCmdSelectDateRange, "Select &Date Range..."},
        {V::kCmdFromHour, "One &Hour"},
        {V::kCmdFromDay, "One &Day"},
        {V::kCmdFromWeek, "One &Week"},
        {V::kCmdFromMonth, "One &Month"},
        {V::kCmdFromQuarter, "One &Quarter"},
        {V::kCmdFromSixMonths, "&Six Months"},
        {V::kCmdFromYear, "One &Year"},
        {V::kCmdFromTwoYears, "&Two Years"},
        {V::kCmdFromFiveYears, "&Five Years"},
        {V::kCmdFromToEnd, "to &End"},
        {V::kCmdLastHour, "Last &Hour"},
        {V::kCmdLastDay, "Last &Day"},
        {V::kCmdLastWeek, "Last &Week"},
        {V::kCmdLastMonth, "Last &Month"},
        {V::kCmdLastQuarter, "Last &Quarter"},
        {V::kCmdLastSixMonths, "Last &Six Months"},
        {V::kCmdLastYear, "Last &Year"},
        {V::kCmdLastTwoYears, "Last &Two Years"},
        {V::kCmdLastFiveYears, "Last &Five Years"},
        {V::kCmdYearToDate, "Year-to-&Date"},
        {V::kCmdSinceOpen, "Since &Open"},
        {V::kCmdDisplayAll, "Display &All Data"},
        {V::kCmdLoadRemaining, "&Load Remaining Data"},
        {V::kCmdShowSpreadsheet, "Display Fields in Spreadsheet..."},
        {V::kCmdExportBmp, "Export in BMP Format..."},
        {V::kCmdExportJpg, "Export in JPG Format..."},
        {V::kCmdSaveView, "Save Chart View..."},
        {V::kCmdPrint, "Print..."},
        {V::kCmdHelp, "Chart View &Help..."},
        {V::kCmdVideoHelp, "Chart View Vide&o Help..."},
        {V::kCmdDisplayProperties, "&Change Display Properties of Field..."},
        {V::kCmdMovingAverage5, "5 bars"},
        {V::kCmdMovingAverage5 + 1, "10 bars"},
        {V::kCmdMovingAverage5 + 2, "20 bars"},
        {V::kCmdMovingAverage5 + 3, "50 bars"},
        {V::kCmdMovingAverage5 + 4, "100 bars"},
        {V::kCmdMovingAverage200, "200 bars"},
        {V::kCmdNewSubchart, "Move Field to a &New Sub-chart"},
        {V::kCmdRemoveField, "&Remove Field from Chart"},
        {V::kCmdModifyField, "&Modify Field..."},
        {V::kCmdAnalyzeField, "Analy&ze Field..."},
        {V::kCmdFunctionInfo, "Display &Information about this Function..."},
        {V::kCmdSelectValueRange, "&Select Value Range..."},
        {V::kCmdAutoFit, "Auto-&Fit Value Range"},
        {V::kCmdIncludeZero, "Include Zer&o in Auto-Fit Range"},
    };
    // at() throws std::out_of_range for an id with no text, so a command added to any menu below
    // needs an entry in this map as well.
    return texts.at(id);
}

// An entry of a context menu: a command, a separator (id 0) or a sub-menu (id -1 with its title).
struct MenuEntry {
    // FillMenu tells the three kinds apart by sign: positive is a command, zero a separator,
    // negative a sub-menu.
    int id;
    const char* title = nullptr;
    // Read for sub-menus only. They are filled by the same recursive code as the top level, so
    // they can hold separators and sub-menus of their own.
    std::vector<MenuEntry> items = {};
};

const MenuEntry kSeparator{0};

// Builds a plain run of commands without titles or sub-items. A zero among the ids would come out
// as a separator.
std::vector<MenuEntry> Entries(std::initializer_list<int> ids)
{
    std::vector<MenuEntry> entries;
    for (int id : ids)
        entries.push_back({id});
    return entries;
}

// The context menus by what lies under the click ("No Group", "X Axis (End-of-Day)", "X Axis
// (Intraday)", "Chart Field", "Y Axis"), the program menu's "Chart" popup and the view's own menu
// of all its commands.
enum class ContextMenu { NoGroup, DateAxisEndOfDay, DateAxisIntraday, Field, ValueAxis, ChartPopup, AllCommands };

// Lists the full content of a menu without asking what is available at the moment. FillMenu leaves
// out unavailable commands and surplus separators, so the blocks here can be joined freely.
std::vector<MenuEntry> MenuEntries(ContextMenu menu)
{
    // The block opens with its own separator, which FillMenu draws only if a help command really
    // follows it.
    const std::vector<MenuEntry> help{kSeparator, {V::kCmdHelp}, {V::kCmdVideoHelp}};
    std::vector<MenuEntry> entries;
    const auto add = [&](std::vector<MenuEntry> more) { entries.insert(entries.end(), more.begin(), more.end()); };
    const std::vector<MenuEntry> zoom{kSeparator, {V::kCmdZoomIn}, {V::kCmdZoomOut}, {V::kCmdUndoScaling}};
    switch (menu) {
    case ContextMenu::NoGroup:
        add({{V::kCmdAddChangeFields},
             kSeparator,
             {V::kCmdHorizontalLine},
             {V::kCmdVerticalLine},
             kSeparator,
             {V::kCmdAxisRight},
             {V::kCmdLogScale},
             {V::kCmdPercentChange}});
        add(zoom);
        add({kSeparator,
             {V::kCmdShowSpreadsheet},
             {-1, "&Export Chart as Graphic File", Entries({V::kCmdExportBmp, V::kCmdExportJpg})},
             {V::kCmdSaveView},
             {V::kCmdPrint}});
        break;
    case ContextMenu::DateAxisEndOfDay:
    case ContextMenu::DateAxisIntraday: {
        const bool intraday = menu == ContextMenu::DateAxisIntraday;
        // Intraday data offers spans from an hour to a month, end-of-day data from a week to five
        // years.
        std::vector<MenuEntry> from =
            intraday ? Entries({V::kCmdFromHour, V::kCmdFromDay, V::kCmdFromWeek, V::kCmdFromMonth})
                     : Entries({V::kCmdFromWeek, V::kCmdFromMonth, V::kCmdFromQuarter, V::kCmdFromSixMonths,
                                V::kCmdFromYear, V::kCmdFromTwoYears, V::kCmdFromFiveYears});
        from.insert(from.end(), {kSeparator, {V::kCmdFromToEnd}});
        std::vector<MenuEntry> last =
            intraday ? Entries({V::kCmdLastHour, V::kCmdLastDay, V::kCmdLastWeek, V::kCmdLastMonth})
                     : Entries({V::kCmdLastWeek, V::kCmdLastMonth, V::kCmdLastQuarter, V::kCmdLastSixMonths,
                                V::kCmdLastYear, V::kCmdLastTwoYears, V::kCmdLastFiveYears});
        // The last entry also depends on the data: since the open for intraday bars, year to date
        // for daily and longer ones.
        last.insert(last.end(), {kSeparator, {intraday ? V::kCmdSinceOpen : V::kCmdYearToDate}});
        add({{V::kCmdSelectDateRange},
             kSeparator,
             {-1, "Display Data from &Point", from},
             {-1, "Display Data at &End", last},
             {V::kCmdDisplayAll},
             {V::kCmdLoadRemaining}});
        add(zoom);
        break;
    }
    case ContextMenu::Field: {
        std::vector<MenuEntry> averages;
        // Walks the ids themselves, which relies on the moving-average commands being consecutive
        // and on each having a text.
        for (int id = V::kCmdMovingAverage5; id <= V::kCmdMovingAverage200; ++id)
            averages.push_back({id});
        add({{V::kCmdAddChangeFields},
             kSeparator,
             {V::kCmdDisplayProperties},
             {-1, "Display &Moving Average of this Field", averages},
             {V::kCmdNewSubchart},
             {V::kCmdRemoveField},
             kSeparator,
             {V::kCmdModifyField},
             {V::kCmdAnalyzeField},
             {V::kCmdFunctionInfo}});
        break;
    }
    case ContextMenu::ChartPopup:
        add({{V::kCmdAddChangeFields},
             kSeparator,
             {V::kCmdAxisRight},
             {V::kCmdHorizontalLine},
             {V::kCmdVerticalLine},
             kSeparator,
             {V::kCmdUndoScaling},
             {V::kCmdSelectDateRange},
             kSeparator,
             {V::kCmdShowSpreadsheet},
             {-1, "&Export Chart as Graphic File", Entries({V::kCmdExportBmp, V::kCmdExportJpg})},
             {V::kCmdSaveView}});
        break;
    // This list serves both kinds of data, so it holds Year-to-Date and Since Open side by side,
    // and it adds the value-range commands that the context menus offer only on the value axis.
    case ContextMenu::AllCommands: {
        std::vector<MenuEntry> last =
            Entries({V::kCmdLastWeek, V::kCmdLastMonth, V::kCmdLastQuarter, V::kCmdLastSixMonths, V::kCmdLastYear,
                     V::kCmdLastTwoYears, V::kCmdLastFiveYears, V::kCmdYearToDate, V::kCmdSinceOpen});
        add({{V::kCmdAddChangeFields},
             {V::kCmdDisplayProperties},
             {V::kCmdNewSubchart},
             {V::kCmdSelectDateRange},
             {V::kCmdSelectValueRange},
             {V::kCmdAutoFit},
             {V::kCmdIncludeZero},
             kSeparator,
             {V::kCmdZoomIn},
             {V::kCmdZoomOut},
             {V::kCmdUndoScaling},
             {V::kCmdDisplayAll},
             {-1, "Display Last", last},
             {V::kCmdLogScale},
             {V::kCmdPercentChange},
             {V::kCmdAxisRight},
             {V::kCmdHorizontalLine},
             {V::kCmdVerticalLine},
             kSeparator,
             {V::kCmdSaveView},
             {V::kCmdExportBmp},
             {V::kCmdExportJpg},
             {V::kCmdPrint},
             {V::kCmdShowSpreadsheet}});
        // Returning here instead of breaking keeps the help entries out of this menu.
        return entries;
    }
    case ContextMenu::ValueAxis:
        add({{V::kCmdSelectValueRange},
             {V::kCmdAutoFit},
             {V::kCmdIncludeZero},
             kSeparator,
             {V::kCmdAxisRight},
             {V::kCmdLogScale},
             {V::kCmdPercentChange}});
        break;
    }
    add(help);
    return entries;
}

} // namespace

// Needs m_plot and m_doc in place, because the plot is connected here and filling the menu already
// asks the document for command states. m_hoverTimer must exist by the first right click.
void CSeriesChartView::CreateMenu()
{
    // Every command of the chart, made once; each showing brings their state up to date.
    m_menu = new QMenu(this);
    // Unavailable commands are kept as hidden actions, so that they can appear later without the
    // menu being rebuilt, as when SetSpreadsheetOpener supplies its callback.
    FillMenu(*m_menu, static_cast<int>(ContextMenu::AllCommands), 0, true);
    // The states follow the position of the last right click, since this menu has no click
    // position of its own.
    connect(m_menu, &QMenu::aboutToShow, this, [this] { RefreshActions(*m_menu, SubchartAt(m_contextPos)); });
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plot, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_hoverTimer->stop();
        // popup() returns at once while the menu is still open, so a unique_ptr held here would
        // destroy it immediately. Ownership passes to Qt instead: the menu is deleted when it
        // closes, or with the view as its parent.
        QMenu* menu = BuildContextMenu(pos).release();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_plot->mapToGlobal(pos));
    });
}

// Sorts a position into plot, date axis, value axis or none by comparing it with the inner and
// outer rectangle of each sub-chart. The inner one is tested first, so what remains for the later
// tests lies in the margins.
CSeriesChartView::MenuRegion CSeriesChartView::MenuRegionAt(const QPoint& pos) const
{
    for (QCPAxisRect* rect : m_rects) {
        if (rect->rect().contains(pos))
            return MenuRegion::Plot;
        if (!rect->outerRect().contains(pos))
            continue;
        // The dates stand below the last sub-chart only.
        if (pos.y() > rect->rect().bottom())
            return rect == m_rects.back() ? MenuRegion::DateAxis : MenuRegion::None;
        // Only the side that carries the value axis counts. With a plot from x = 60 to 500 and the
        // axis on the left, a click at 30 hits the axis; with the axis on the right the same click
        // hits nothing.
        const bool valueSide = m_axisRight ? pos.x() > rect->rect().right() : pos.x() < rect->rect().left();
        return valueSide ? MenuRegion::ValueAxis : MenuRegion::None;
    }
    return MenuRegion::None;
}

// Looks for the remembered pointer among the document's present fields and does not dereference it
// before it is found. A pointer left over from a field that has since gone therefore gives null.
CViewField* CSeriesChartView::ContextField() const
{
    for (const auto& field : m_doc->GetViewFields())
        if (field.get() == m_contextField)
            return field.get();
    return nullptr;
}

// Picks the field a command acts on: the selected one first, then the one last right-clicked, then
// the first in the chart. Null is returned only when the chart has no fields.
CViewField* CSeriesChartView::CurrentField() const
{
    const auto& fields = m_doc->GetViewFields();
    // A negative index means no selection. Any other value is used as an index without a further
    // check, so the selection must be kept in step when fields are removed, as RemoveField does.
    if (const int selected = GetSelectedField(); selected >= 0)
        return fields[static_cast<std::size_t>(selected)];
    CViewField* hit = ContextField();
    return hit ? hit : fields.empty() ? nullptr : fields[0];
}

// Records where the click fell before it builds the menu. The recorded position, region, field and
// bar are read while the menu is filled and again when a command is picked, possibly after the
// mouse has moved away.
std::unique_ptr<QMenu> CSeriesChartView::BuildContextMenu(const QPoint& pos)
{
    m_contextPos = pos;
    m_contextRegion = MenuRegionAt(pos);
    m_contextField = m_contextRegion == MenuRegion::Plot ? FieldHitAt(pos) : nullptr;
    // A right click on a field selects it, as a press does.
    if (m_contextField)
        SelectField(IndexOfField(m_contextField));
    // Cleared on each click so that a bar from an earlier click on the date axis is not used
    // again; -1 stands for no bar.
    m_contextBar = -1;
    ContextMenu kind = ContextMenu::NoGroup;
    if (m_contextField) {
        kind = ContextMenu::Field;
    } else if (m_contextRegion == MenuRegion::ValueAxis) {
        kind = ContextMenu::ValueAxis;
    } else if (m_contextRegion == MenuRegion::DateAxis) {
        // The document's period decides which spans the date menu offers.
        kind = (m_doc->GetPeriodFlags() & foundation::kPeriodIntradayBit) ? ContextMenu::DateAxisIntraday
                                                                          : ContextMenu::DateAxisEndOfDay;
        const long bars = m_doc->GetBarCount();
        // Without bars the upper limit would be -1, below the lower limit, which std::clamp does
        // not allow. With 100 bars, a click at coordinate 41.6 gives bar 42 and one at 103.2 gives
        // bar 99.
        if (bars > 0 && !m_rects.empty())
            m_contextBar =
                std::clamp(std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(pos.x())), 0L, bars - 1);
    }
    auto menu = std::make_unique<QMenu>(this);
    // Passing false leaves out commands whose callback is not set, since this menu lives for one
    // showing only.
    FillMenu(*menu, static_cast<int>(kind), SubchartAt(pos), false);
    return menu;
}

void CSeriesChartView::FillChartPopup(QMenu& menu)
{
    // The same menu object can be filled repeatedly; without clearing it, each filling would add
    // the entries once more.
    menu.clear();
    FillMenu(menu, static_cast<int>(ContextMenu::ChartPopup), CommandSubchart(), false);
}

// Being a key in the returned map is what makes a command checkable, and the value says whether it
// is ticked. Auto-fit and include-zero describe the given sub-chart, while the logarithmic and
// percent states come from CommandSubchart, the one RunCommand toggles.
std::map<int, bool> CSeriesChartView::CommandChecks(int subchart) const
{
    // A sub-chart number out of range gives null, and both value-axis entries then show as
    // unticked.
    const ValueAxisState* axis = subchart >= 0 && subchart < static_cast<int>(m_axisStates.size())
                                     ? &m_axisStates[static_cast<std::size_t>(subchart)]
                                     : nullptr;
    return {
        {kCmdHorizontalLine, (m_crosshairEnabled & kHorizontalLine) != 0},
        {kCmdVerticalLine, (m_crosshairEnabled & kVerticalLine) != 0},
        {kCmdAxisRight, m_axisRight},
        {kCmdLogScale, m_doc->IsLogScale(CommandSubchart())},
        {kCmdPercentChange, m_doc->IsPercentChange(CommandSubchart())},
        {kCmdAutoFit, axis && !axis->fixed},
        {kCmdIncludeZero, axis && axis->includeZero},
    };
}

// kind is a ContextMenu value passed as an int, because that enum is local to this source file.
// keepUnavailable decides whether commands without a callback are left out or added as hidden
// actions.
void CSeriesChartView::FillMenu(QMenu& menu, int kind, int subchart, bool keepUnavailable)
{
    // A std::function, so that the lambda can call itself for sub-menus.
    const std::function<void(QMenu&, const std::vector<MenuEntry>&)> fill = [&](QMenu& into,
                                                                                const std::vector<MenuEntry>& items) {
        bool separatorDue = false;
        for (const MenuEntry& entry : items) {
            if (entry.id == 0) {
                // A separator is only noted here and drawn when a further entry is really added.
                // This prevents leading, doubled and trailing lines: if all three commands after
                // Remove Field drop out, the separators on both sides of them become one before
                // Help, or none if Help is left out too.
                separatorDue = !into.actions().isEmpty();
                continue;
            }
            if (entry.id > 0 && !keepUnavailable && !IsCommandAvailable(entry.id))
                continue;
            if (separatorDue)
                into.addSeparator();
            separatorDue = false;
            if (entry.id < 0) {
                // Each sub-menu runs with its own separatorDue, so a separator pending inside it
                // does not leak into the parent.
                fill(*into.addMenu(tr(entry.title)), entry.items);
                continue;
            }
            QAction* action = into.addAction(tr(CommandText(entry.id)));
            // The id stored here is how RefreshActions later recognises the command behind an
            // action.
            action->setData(entry.id);
            // The id is captured by value because the entries are temporary and gone by the time
            // the user picks the action.
            connect(action, &QAction::triggered, this, [this, id = entry.id] { RunCommand(id); });
        }
    };
    fill(menu, MenuEntries(static_cast<ContextMenu>(kind)));
    // Brings the whole tree up to date, sub-menus included, so callers need no separate refresh
    // after filling.
    RefreshActions(menu, subchart);
}

// Updates the existing actions in place and descends into sub-menus, so it can run as often as the
// state changes without rebuilding the menu.
void CSeriesChartView::RefreshActions(QMenu& menu, int subchart)
{
    const std::map<int, bool> checks = CommandChecks(subchart);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            RefreshActions(*sub, subchart);
            continue;
        }
        // Separators carry no data, which reads as 0, and are passed over.
        const int id = action->data().toInt();
        if (id <= 0)
            continue;
        // A command without its callback is hidden, while one that merely does not apply at the
        // moment stays visible but greyed.
        action->setVisible(IsCommandAvailable(id));
        action->setEnabled(IsCommandEnabled(id));
        if (const auto check = checks.find(id); check != checks.end()) {
            action->setCheckable(true);
            // setChecked does not emit triggered, so updating the tick does not run the command.
            action->setChecked(check->second);
        }
    }
}

// Answers whether the callback a command depends on has been set. Whether the command makes sense
// for the present chart is left to IsCommandEnabled.
bool CSeriesChartView::IsCommandAvailable(int id) const
{
    switch (id) {
    case kCmdShowSpreadsheet:
        return static_cast<bool>(m_openSpreadsheet);
    case kCmdModifyField:
    case kCmdAnalyzeField:
        return static_cast<bool>(m_editField);
    case kCmdFunctionInfo:
        return static_cast<bool>(m_functionInfo);
    case kCmdHelp:
    case kCmdVideoHelp:
        return static_cast<bool>(m_help);
    default:
        return true;
    }
}

// Serves both the menus and RunCommand, so a command started by other means passes the same tests.
// Several answers depend on the last right click, through m_contextRegion, m_contextPos and
// ContextField.
bool CSeriesChartView::IsCommandEnabled(int id) const
{
    if (!IsCommandAvailable(id))
        return false;
    const CViewField* field = CurrentField();
    const bool hasBars = m_doc->GetBarCount() > 0;
    if (FindPreset(id))
        return hasBars;
    // A moving average needs a clicked field that still exists; the fallback to the first field in
    // CurrentField is not enough.
    if (IsMovingAverage(id))
        return ContextField() != nullptr;
    switch (id) {
    case kCmdUndoScaling:
        return CanUndoScaling();
    case kCmdZoomIn:
        // Zooming in centres on the clicked position through ZoomInAt, so the click must lie in a
        // plot or on the date axis.
        return m_contextRegion == MenuRegion::Plot || m_contextRegion == MenuRegion::DateAxis;
    case kCmdSelectDateRange:
    case kCmdDisplayAll:
    case kCmdYearToDate:
    case kCmdSinceOpen:
        return hasBars;
    case kCmdLoadRemaining:
        return m_doc->HasUnloadedBars();
    case kCmdRemoveField:
        // The last field cannot be removed; RemoveField refuses it as well.
        return ContextField() != nullptr && m_doc->GetViewFields().size() > 1;
    case kCmdNewSubchart:
        // A field that is already alone in its sub-chart has nothing to be separated from.
        return field && !m_doc->HasOwnSubchart(IndexOfField(field));
    case kCmdAnalyzeField:
        return field && field->HasAnalysisResults();
    case kCmdFunctionInfo:
        return field && field->GetFunctionDefId() != 0;
    case kCmdDisplayProperties:
    case kCmdModifyField:
        return field != nullptr;
    case kCmdHelp:
    case kCmdVideoHelp:
        // Offered where that help is installed.
        return m_helpAvailable && m_helpAvailable(id == kCmdHelp ? kHelpTopic : kVideoHelpTopic);
    case kCmdIncludeZero: {
        // Including zero only affects an auto-fitted range, so it is disabled while the range is
        // fixed. The same test makes sure that the sub-chart has an axis state, which RunCommand
        // relies on.
        const int sub = SubchartAt(m_contextPos);
        return sub < static_cast<int>(m_axisStates.size()) && !m_axisStates[static_cast<std::size_t>(sub)].fixed;
    }
    default:
        return true;
    }
}

// False means that the command was refused, unknown, cancelled or without result. Export and print
// are exceptions: they report true even if the user backs out, since their functions return
// nothing.
bool CSeriesChartView::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    if (const RangePreset* preset = FindPreset(id)) {
        // With bar 42 clicked, One Week calls ShowFrom(7, 42), while Last Week calls ShowFrom(7,
        // -1), where -1 asks for a span back from the last bar.
        ShowFrom(preset->days, preset->fromPoint ? m_contextBar : -1);
        return true;
    }
    CViewField* field = CurrentField();
    // The distance from the first id is the array index: the entry labelled 50 bars is
    // kCmdMovingAverage5 + 3 and uses element 3.
    if (IsMovingAverage(id))
        return AddMovingAverage(field, kMovingAverageBars[id - kCmdMovingAverage5]) != nullptr;
    // The value-range commands use the sub-chart under the last click, whereas the logarithmic and
    // percent commands below ask CommandSubchart, as their ticks do.
    const int subchart = SubchartAt(m_contextPos);
    switch (id) {
    case kCmdAddChangeFields:
        return AddChangeFields();
    case kCmdHorizontalLine:
        ToggleCrosshairLine(kHorizontalLine);
        return true;
    case kCmdVerticalLine:
        ToggleCrosshairLine(kVerticalLine);
        return true;
    case kCmdAxisRight:
        ToggleAxisRight();
        return true;
    case kCmdLogScale:
        ToggleLogScale(CommandSubchart());
        return true;
    case kCmdPercentChange:
        TogglePercentChange(CommandSubchart());
        return true;
    case kCmdZoomIn:
        ZoomInAt(m_contextPos);
        return true;
    case kCmdZoomOut:
        ZoomOut();
        return true;
    case kCmdUndoScaling:
        UndoLastScaling();
        return true;
    case kCmdSelectDateRange:
        return SelectDateRange();
    case kCmdYearToDate:
        ShowYearToDate();
        return true;
    case kCmdSinceOpen:
        ShowSinceOpen();
        return true;
    case kCmdDisplayAll:
        DisplayAllData();
        return true;
    case kCmdLoadRemaining:
        LoadRemainingData();
        return true;
    case kCmdShowSpreadsheet:
        ShowInSpreadsheet();
        return true;
    case kCmdExportBmp:
        ExportImageCommand("bmp");
        return true;
    case kCmdExportJpg:
        ExportImageCommand("jpg");
        return true;
    case kCmdSaveView:
        return SaveChartView();
    case kCmdPrint:
        PrintCommand();
        return true;
    case kCmdHelp:
        // Calling an empty std::function would throw; IsCommandEnabled has already established
        // that the callback is set.
        m_help(kHelpTopic);
        return true;
    case kCmdVideoHelp:
        m_help(kVideoHelpTopic);
        return true;
    case kCmdDisplayProperties:
        return ChangeDisplayProperties(field);
    case kCmdNewSubchart:
        MoveFieldToNewSubchart(field);
        return true;
    case kCmdRemoveField:
        return RemoveField(field);
    case kCmdModifyField:
        // The field is not null here, because IsCommandEnabled tested the same CurrentField
        // result.
        m_editField(*field, kFieldPageDefinition);
        return true;
    case kCmdAnalyzeField:
        m_editField(*field, kFieldPageAnalysis);
        return true;
    case kCmdFunctionInfo:
        m_functionInfo(field->GetFunctionDefId());
        return true;
    case kCmdSelectValueRange:
        return SelectValueRange(subchart);
    case kCmdAutoFit:
        ToggleAutoFit(subchart);
        return true;
    case kCmdIncludeZero:
        // The index needs no check here, since the command is enabled only when the sub-chart has
        // an axis state.
        SetIncludeZero(subchart, !m_axisStates[static_cast<std::size_t>(subchart)].includeZero);
        RescaleValueAxes();
        m_plot->replot();
        return true;
    default:
        return false;
    }
}

// Switches between a fitted and a fixed value range. Going back to fitting only clears the flag,
// and RescaleValueAxes then works out the range anew.
void CSeriesChartView::ToggleAutoFit(int subchart)
{
    if (subchart < 0 || subchart >= static_cast<int>(m_axisStates.size()))
        return;
    ValueAxisState& state = m_axisStates[static_cast<std::size_t>(subchart)];
    if (state.fixed) {
        state.fixed = false;
    } else {
        // The fitted range is frozen.
        const auto [low, high] = GetValueRange(subchart);
        // A fitted range of 12 to 30 is frozen as 0 to 30 if zero is included, otherwise as 12 to
        // 30. The range is read before fixed is set, while the axis still counts as fitted.
        state.low = state.includeZero ? std::min(0.0, low) : low;
        state.high = high;
        state.fixed = true;
    }
    RescaleValueAxes();
    m_plot->replot();
}

void CSeriesChartView::ShowInSpreadsheet()
{
    // The view is saved first because the spreadsheet is opened with the id of that saved view.
    const long viewId = SaveLastView();
    if (m_openSpreadsheet)
        m_openSpreadsheet(m_doc->GetDataId(), m_doc->GetGroupId(), viewId);
}

// The extension sets only the suggested name and the file filter. ExportImage receives the path as
// chosen, and an empty path means that the user cancelled.
void CSeriesChartView::ExportImageCommand(const std::string& extension)
{
    const std::string path =
        m_dialogs.ChooseSaveFile(this, "Export Chart", "chart." + extension,
                                 extension == "bmp" ? "Bitmap images (*.bmp)" : "JPEG images (*.jpg)");
    if (!path.empty())
        ExportImage(path);
}

void CSeriesChartView::PrintCommand()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the printer is chosen, so landscape is what the chooser starts from.
    printer.setPageOrientation(QPageLayout::Landscape);
    // Without a chooser, or when it is cancelled, nothing is printed and no message appears; only
    // a failed Print gives a warning.
    if (!m_choosePrinter || !m_choosePrinter(printer))
        return;
    if (!Print(printer))
        m_dialogs.Warn(this, "Print Chart", "The chart could not be printed.");
}

void CSeriesChartView::SetSpreadsheetOpener(std::function<void(long, long, long)> opener)
{
    m_openSpreadsheet = std::move(opener);
    // The spreadsheet action already exists in the permanent menu and only its visibility changes.
    // m_menu must therefore have been made by CreateMenu before this is called.
    RefreshActions(*m_menu, SubchartAt(m_contextPos));
}

void CSeriesChartView::SetViewNameProvider(std::function<std::optional<std::string>(const std::string&)> provider)
{
    m_nameProvider = std::move(provider);
}

// Runs a change that may add or drop bars and keeps the same dates in view. It remembers the date
// of the first visible bar, finds that date again afterwards and moves the window by the
// difference. If bar 40 becomes bar 240, a window of 39.5 to 99.5 becomes 239.5 to 299.5.
void CSeriesChartView::ReloadKeepingDates(const std::function<void()>& change)
{
    const auto [first, last] = GetVisibleBars();
    const bool hadBars = m_doc->GetBarCount() > 0;
    // The window begins half a bar before its first bar, so 39.5 gives bar 40. The inner max keeps
    // the upper limit at 0 when there are no bars.
    const long firstBar = std::clamp(std::lround(first + 0.5), 0L, std::max(0L, m_doc->GetBarCount() - 1));
    // Must be read before change() runs, because the dates may be different afterwards.
    const double firstDate = hadBars ? m_doc->GetDates()[static_cast<std::size_t>(firstBar)] : 0.0;
    change();
    BuildPlot();
    // Bars loaded before the window move it (and the undo list) on by their number.
    const double shift = hadBars ? static_cast<double>(m_doc->IndexOfDate(firstDate) - firstBar) : 0.0;
    // The undo entries are bar positions too; unshifted, an undo would show other dates than the
    // ones left.
    for (auto& [undoFirst, undoLast] : m_undo) {
        undoFirst += shift;
        undoLast += shift;
    }
    ApplyVisibleRange(first + shift, last + shift);
}

// Returns the new field, or null if there is no source field or the document adds none. The chart
// is rebuilt in either of the document's cases.
CViewField* CSeriesChartView::AddMovingAverage(CViewField* field, short bars)
{
    if (!field)
        return nullptr;
    CViewField* added = nullptr;
    ReloadKeepingDates([&] { added = m_doc->AddMovingAverage(field, bars); });
    if (added) {
        // The new field becomes both the clicked and the selected one, so a following field
        // command applies to the average and not to its source.
        m_contextField = added;
        SelectField(IndexOfField(added));
    }
    return added;
}

// The order matters: the view first lets go of the field, then drops the axis state while the
// document still knows the old layout, and only then has the field removed.
bool CSeriesChartView::RemoveField(CViewField* field)
{
    if (!field || m_doc->GetViewFields().size() < 2)
        return false;
    const dialogs::WaitCursor wait;
    // Neither the click nor the selection may refer to the field once it is gone; the selection is
    // an index and would otherwise point at a neighbour or past the end.
    m_contextField = nullptr;
    SelectField(-1);
    // A sub-chart that goes takes its value-axis state with it.
    if (m_doc->HasOwnSubchart(IndexOfField(field))) {
        // Gives the sub-chart number of each field, in the order of the fields. Removing a field
        // alone in sub-chart 1 erases state 1, so the state of sub-chart 2 moves down with its
        // chart and keeps its range.
        const auto subOf = m_doc->SubchartOfFields();
        const auto& fields = m_doc->GetViewFields();
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i] == field && static_cast<std::size_t>(subOf[i]) < m_axisStates.size())
                m_axisStates.erase(m_axisStates.begin() + subOf[i]);
    }
    ReloadKeepingDates([&] { m_doc->RemoveViewField(field); });
    return true;
}

void CSeriesChartView::MoveFieldToNewSubchart(CViewField* field)
{
    const int index = IndexOfField(field);
    // A negative index means that the field is not in the chart. The -1 passed to the document
    // asks for a new sub-chart in place of an existing one.
    if (index >= 0 && !m_doc->HasOwnSubchart(index))
        RearrangeSubcharts(m_doc->MoveFieldToDisplay(index, -1));
}

void CSeriesChartView::LoadRemainingData()
{
    // Bars that arrive before the window would push it to other dates, which ReloadKeepingDates
    // makes up for.
    if (m_doc->HasUnloadedBars())
        ReloadKeepingDates([this] { m_doc->ResetDisplayStart(); });
}

bool CSeriesChartView::AddChangeFields()
{
    // A chart that has not been drawn yet has no view worth saving. The save comes before the
    // selection, while the old fields are still in place.
    if (m_drawnOnce)
        SaveLastView();
    if (!m_doc->SelectViewFields())
        return false;
    // The undo entries are bar positions of the old data and need not fit the newly chosen fields.
    m_undo.clear();
    Reload();
    return true;
}

// Lets the user edit the field in a dialog and then does as little as the change needs: a full
// reload if the fields ask for one, otherwise new names, rescaled axes and a redraw.
bool CSeriesChartView::ChangeDisplayProperties(CViewField* field)
{
    if (!field)
        return false;
    // Taken before the dialog, since the sheet works on the field itself and the old style could
    // not be read afterwards.
    const bool fourValues = (field->GetSettings().flags & kFourValueStyles) != 0;
    CViewFieldSheet sheet(this, *field, kKindChart, m_doc->GetDatabase(), &m_dialogs, m_notices);
    if (m_runDialog(sheet) != QDialog::Accepted)
        return false;
    // High/low/close bars or areas need their second colour.
    if (fourValues && (field->GetSettings().flags & kThreeValueStyles) && field->GetSettings().chartColor2 == 0)
        field->MutableSettings().chartColor2 = m_doc->GetViewFields().PickUnusedColor(1);
    field->UpdateDisplay();
    const auto [first, last] = GetVisibleBars();
    if (m_doc->GetViewFields().IsReloadPending()) {
        // The fields come first, then the document's data, then the plot, as each step builds on
        // the one before. The window is put back by bar number.
        m_doc->GetViewFields().ReloadFields(true);
        m_doc->LoadData();
        BuildPlot();
        ApplyVisibleRange(first, last);
    } else {
        // The plottables stay as they are here; only those drawing this field's display take over
        // its possibly changed name.
        for (auto* p : m_plottables)
            if (p->GetDisplay() == field->GetDisplay())
                p->setName(QString::fromStdString(field->GetDisplayName()));
        // Markers and value lines fit the value axis apart.
        RescaleValueAxes();
        m_plot->replot();
    }
    return true;
}

bool CSeriesChartView::SelectDateRange()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return false;
    const auto [first, last] = GetVisibleBars();
    const auto at = [&](double bar) {
        // The window can reach half a bar beyond the data: with 100 bars, -0.5 rounds to -1 and
        // becomes 0, and 99.5 rounds to 100 and becomes 99.
        const long i = std::clamp(std::lround(bar), 0L, static_cast<long>(dates.size()) - 1);
        return foundation::DateTime(dates[static_cast<std::size_t>(i)]);
    };
    // The group id is passed only when the chart has no data id of its own.
    CSeriesChartXAxisDialog dialog(this, m_doc->GetDataId(), m_doc->GetDataId() != 0 ? 0 : m_doc->GetGroupId(),
                                   m_doc->GetDatabase(), &m_dialogs);
    dialog.SetSelectedRange(at(first), at(last));
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    // An unset end stands for the first or the last bar.
    const foundation::DateTime start = dialog.ResultStart(), end = dialog.ResultEnd();
    // Both an invalid date and the value 0 count as unset.
    const bool hasStart = start.IsValid() && start.Value() != 0.0;
    const bool hasEnd = end.IsValid() && end.Value() != 0.0;
    const double from = hasStart ? static_cast<double>(m_doc->IndexOfDate(start.Value())) : 0.0;
    double to = hasEnd ? static_cast<double>(m_doc->IndexOfDate(end.Value())) : static_cast<double>(dates.size()) - 1;
    // The end date may fall between bars. For bars on days 10, 11 and 14 and an end on day 12, a
    // lookup that lands on index 2 finds day 14, which is too late, so the range ends at index 1.
    // The size is tested first so that an index past the last bar is not read.
    if (hasEnd && (to >= static_cast<double>(dates.size()) || dates[static_cast<std::size_t>(to)] > end.Value()))
        to -= 1;
    // Equal dates show two bars.
    if (to <= from)
        to = from + 1;
    // Half a bar is added on each side so that the outer bars show in full: bars 1 to 2 become 0.5
    // to 2.5.
    ShowBars(from - 0.5, to + 0.5);
    return true;
}

bool CSeriesChartView::SelectValueRange(int subchart)
{
    if (subchart < 0 || subchart >= static_cast<int>(m_axisStates.size()))
        return false;
    // A reference to the live state, which is written only after the dialog is accepted, so
    // cancelling changes nothing.
    ValueAxisState& state = m_axisStates[static_cast<std::size_t>(subchart)];
    const auto [low, high] = GetValueRange(subchart);
    CSeriesChartYAxisDialog dialog(this, &m_dialogs);
    // The dialog opens with the same low end that ToggleAutoFit would freeze: a fitted low of 12
    // shows as 0 if zero is included.
    dialog.lowValue = state.includeZero && !state.fixed ? std::min(0.0, low) : low;
    dialog.highValue = high;
    // autoAdjust and constantRange are opposites that describe one choice; only constantRange is
    // read back.
    dialog.autoAdjust = state.fixed ? 0 : 1;
    dialog.constantRange = state.fixed ? 1 : 0;
    dialog.includeZero = state.includeZero ? 1 : 0;
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    state.fixed = dialog.constantRange != 0;
    SetIncludeZero(subchart, dialog.includeZero != 0);
    // The limits are stored after SetIncludeZero, so the numbers from the dialog are the ones that
    // stand when the axes are rescaled.
    state.low = dialog.lowValue;
    state.high = dialog.highValue;
    RescaleValueAxes();
    m_plot->replot();
    return true;
}
