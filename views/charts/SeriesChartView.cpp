#include "views/charts/SeriesChartView.h"

#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "dialogs/common/widgets/WaitCursor.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTime.h"
#include "foundation/time/Period.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/ChartValueTicker.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/WindowPlacement.h"
#include "views/viewdialogs/SeriesChartXAxisDialog.h"
#include "views/viewdialogs/SeriesChartYAxisDialog.h"
#include "views/viewdialogs/ViewFieldSheet.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRubberBand>
#include <QSaveFile>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

using namespace viewmodel;

namespace {

// A rubber band narrower than this is a click, not a zoom.
constexpr int kMinimumBandPixels = 3;
// A sub-chart's plot keeps at least this height while the splitter is dragged.
constexpr int kMinimumSubchartPixels = 25;
// The legend row takes only the height its entries need.
constexpr double kLegendRowStretch = 0.001;
// The splitter reaches this far below a sub-chart's plot.
constexpr int kSplitterPixels = 10;
// The room beside a plot, away from its value axis, where a press grabs the whole sub-chart.
constexpr int kBesidePixels = 12;

// Bars shown when a view names no window.
constexpr long kDefaultVisibleBars = 150;
// The mouse rests this long before the hover tip shows; the tip stays this long.
constexpr int kHoverDelayMs = 1500;
constexpr int kTipDurationMs = 5000;
// The percent bit of a display format: stored values are hundreds.
constexpr std::uint32_t kFormatPercentBit = 0x80;
// Signal fields: what a signal value says, by its level.
enum class SignalLevel { kEnterLong, kExitShort, kHoldUp, kHold, kHoldDown, kExitLong, kEnterShort };
SignalLevel SignalLevelOf(double v)
{
    if (v >= 0.5)
        return SignalLevel::kEnterLong;
    if (v >= 0.2)
        return SignalLevel::kExitShort;
    if (v > -0.2)
        return v > 0 ? SignalLevel::kHoldUp : v < 0 ? SignalLevel::kHoldDown : SignalLevel::kHold;
    if (v > -0.5)
        return SignalLevel::kExitLong;
    return SignalLevel::kEnterShort;
}
// The words of the hover tip and the glyphs of the status bar, by level.
constexpr const char* kSignalWords[] = {"Enter Long", "Exit Short", "Hold, Up",   "Hold",
                                        "Hold, Down", "Exit Long",  "Enter Short"};
constexpr const char* kSignalGlyphs[] = {"/\\", " ^ ", " + ", " ~ ", " - ", " v ", "\\/"};
std::string SignalWord(double v)
{
    return kSignalWords[static_cast<int>(SignalLevelOf(v))];
}
// The status bar's several values of a bar: one decimal, a minus sign for negatives.
constexpr std::uint32_t kReadoutFormat = dialogs::kFormatDecimal | dialogs::kFormatFixed | dialogs::kFormatMinus | 1;

// The cursor of each drag mode (none: the plot's own).
Qt::CursorShape CursorOf(CSeriesChartView::DragMode mode)
{
    using M = CSeriesChartView::DragMode;
    switch (mode) {
    case M::kSubchart:
        return Qt::SizeAllCursor;
    case M::kField:
        return Qt::DragMoveCursor;
    case M::kSplitter:
        return Qt::SplitVCursor;
    case M::kValueLower:
    case M::kValueUpper:
        return Qt::SizeVerCursor;
    case M::kDateLeft:
    case M::kDateRight:
        return Qt::SizeHorCursor;
    case M::kNone:
        break;
    }
    return Qt::ArrowCursor;
}

CChartValueTicker* ValueTickerOf(QCPAxis* axis)
{
    return dynamic_cast<CChartValueTicker*>(axis->ticker().data());
}

using V = CSeriesChartView;
constexpr double kHoursPerDay = 24;
// The field sheet's pages the field commands open.
constexpr int kFieldPageDefinition = 0;
constexpr int kFieldPageAnalysis = 2;

// The date-range presets: a length in days (negative: hours; 0: to the last bar) from the
// right-clicked date or back from the last bar.
struct RangePreset {
    int id;
    double days;
    bool fromPoint;
};
constexpr RangePreset kRangePresets[] = {
    {V::kCmdFromHour, -1, true},         {V::kCmdFromDay, 1, true},        {V::kCmdFromWeek, 7, true},
    {V::kCmdFromMonth, 30, true},        {V::kCmdFromQuarter, 91, true},   {V::kCmdFromSixMonths, 183, true},
    {V::kCmdFromYear, 366, true},        {V::kCmdFromTwoYears, 731, true}, {V::kCmdFromFiveYears, 1827, true},
    {V::kCmdFromToEnd, 0, true},         {V::kCmdLastHour, -1, false},     {V::kCmdLastDay, 1, false},
    {V::kCmdLastWeek, 7, false},         {V::kCmdLastMonth, 30, false},    {V::kCmdLastQuarter, 91, false},
    {V::kCmdLastSixMonths, 183, false},  {V::kCmdLastYear, 366, false},    {V::kCmdLastTwoYears, 731, false},
    {V::kCmdLastFiveYears, 1827, false},
};

const RangePreset* FindPreset(int id)
{
    for (const RangePreset& preset : kRangePresets)
        if (preset.id == id)
            return &preset;
    return nullptr;
}

static_assert(std::size(V::kMovingAverageBars) == V::kCmdMovingAverage200 - V::kCmdMovingAverage5 + 1);

bool IsMovingAverage(int id)
{
    return id >= V::kCmdMovingAverage5 && id <= V::kCmdMovingAverage200;
}

const char* CommandText(int id)
{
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
    return texts.at(id);
}

// An entry of a context menu: a command, a separator (id 0) or a sub-menu (id -1 with its title).
struct MenuEntry {
    int id;
    const char* title = nullptr;
    std::vector<MenuEntry> items = {};
};
const MenuEntry kSeparator{0};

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

std::vector<MenuEntry> MenuEntries(ContextMenu menu)
{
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
        std::vector<MenuEntry> from =
            intraday ? Entries({V::kCmdFromHour, V::kCmdFromDay, V::kCmdFromWeek, V::kCmdFromMonth})
                     : Entries({V::kCmdFromWeek, V::kCmdFromMonth, V::kCmdFromQuarter, V::kCmdFromSixMonths,
                                V::kCmdFromYear, V::kCmdFromTwoYears, V::kCmdFromFiveYears});
        from.insert(from.end(), {kSeparator, {V::kCmdFromToEnd}});
        std::vector<MenuEntry> last =
            intraday ? Entries({V::kCmdLastHour, V::kCmdLastDay, V::kCmdLastWeek, V::kCmdLastMonth})
                     : Entries({V::kCmdLastWeek, V::kCmdLastMonth, V::kCmdLastQuarter, V::kCmdLastSixMonths,
                                V::kCmdLastYear, V::kCmdLastTwoYears, V::kCmdLastFiveYears});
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

bool IsSettingTrue(const UserSettingKey& key)
{
    return foundation::App().GetSetting(key.key, key.defaultValue) == UserSettingKeys::kTrue;
}

} // namespace

CSeriesChartView::CSeriesChartView(std::unique_ptr<CSeriesChartDoc> doc, dialogs::DialogServices& dialogs,
                                   QWidget* parent)
    : QWidget(parent), m_doc(std::move(doc)), m_dialogs(dialogs)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_plot = new QCustomPlot(this);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setMouseTracking(true);
    m_plot->installEventFilter(this);
    layout->addWidget(m_plot);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->hide();
    layout->addWidget(m_scrollBar);
    // Scrolling moves the window by whole bars and keeps its width; it is no scaling to undo.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        const auto [first, last] = GetVisibleBars();
        const double shift = value - std::max(0L, std::lround(first + 0.5));
        if (shift != 0)
            ApplyVisibleRange(first + shift, last + shift);
    });
    // Every change of the window (commands, keys, the mouse) ends in a replot.
    connect(m_plot, &QCustomPlot::afterReplot, this, &CSeriesChartView::UpdateScrollBar);
    m_axisRight = foundation::App().GetSetting(UserSettingKeys::kChartAxisRight.key,
                                               UserSettingKeys::kChartAxisRight.defaultValue) == UserSettingKeys::kTrue;
    connect(m_plot, &QCustomPlot::beforeReplot, this, &CSeriesChartView::PlaceValueLabels);
    connect(m_plot, &QCustomPlot::afterLayout, this, &CSeriesChartView::PositionDivisorTexts);
    connect(m_plot, &QCustomPlot::afterReplot, this, [this] { m_crosshairHold = false; });
    ReadCrosshairSettings();
    m_ticker =
        QSharedPointer<CChartDateTicker>::create([this]() -> const std::vector<double>& { return m_doc->GetDates(); });
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, m_plot);
    m_nameProvider = [this](const std::string& proposal) -> std::optional<std::string> {
        CViewSaveDialog dialog(m_doc->GetDatabase(), m_dialogs, m_doc->GetDataId(), kKindChart, false, this);
        dialog.SetViewName(proposal, proposal);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.GetViewName();
    };
    m_runDialog = [](QDialog& dialog) { return dialog.exec(); };
    m_choosePrinter = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return m_runDialog(dialog) == QDialog::Accepted;
    };
    // Later changes of fields go through the view select dialog.
    m_doc->SetViewSelector([this](CViewFieldController& controller) {
        std::function<void()> manage;
        if (m_manageViews && controller.GetDataId() != 0)
            manage = [this, &controller] { m_manageViews(controller.GetDataId(), controller.GetGroupId()); };
        CViewSelectDialog dialog(controller, m_dialogs, {.manageViews = manage, .createField = m_createField}, this);
        if (dialog.AutomaticAnswer() != 0)
            return dialog.Run() == QDialog::Accepted;
        return m_runDialog(dialog) == QDialog::Accepted;
    });
    m_tip = new CChartTip(this);
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(kHoverDelayMs);
    connect(m_hoverTimer, &QTimer::timeout, this, [this] { ShowHoverTip(m_hoverPos); });
    CreateMenu();
    setFocusPolicy(Qt::StrongFocus);
    setWindowTitle(QString::fromStdString(m_doc->GetChartTitle()));
}

CSeriesChartView::~CSeriesChartView() = default;

void CSeriesChartView::CreateMenu()
{
    // Every command of the chart, made once; each showing brings their state up to date.
    m_menu = new QMenu(this);
    FillMenu(*m_menu, static_cast<int>(ContextMenu::AllCommands), 0, true);
    connect(m_menu, &QMenu::aboutToShow, this, [this] { RefreshActions(*m_menu, SubchartAt(m_contextPos)); });
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plot, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_hoverTimer->stop();
        QMenu* menu = BuildContextMenu(pos).release();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_plot->mapToGlobal(pos));
    });
}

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
        const bool valueSide = m_axisRight ? pos.x() > rect->rect().right() : pos.x() < rect->rect().left();
        return valueSide ? MenuRegion::ValueAxis : MenuRegion::None;
    }
    return MenuRegion::None;
}

CViewField* CSeriesChartView::ContextField() const
{
    for (const auto& field : m_doc->GetViewFields())
        if (field.get() == m_contextField)
            return field.get();
    return nullptr;
}

CViewField* CSeriesChartView::CurrentField() const
{
    const auto& fields = m_doc->GetViewFields();
    if (const int selected = GetSelectedField(); selected >= 0)
        return fields[static_cast<std::size_t>(selected)];
    CViewField* hit = ContextField();
    return hit ? hit : fields.empty() ? nullptr : fields[0];
}

std::unique_ptr<QMenu> CSeriesChartView::BuildContextMenu(const QPoint& pos)
{
    m_contextPos = pos;
    m_contextRegion = MenuRegionAt(pos);
    m_contextField = m_contextRegion == MenuRegion::Plot ? FieldHitAt(pos) : nullptr;
    // A right click on a field selects it, as a press does.
    if (m_contextField)
        SelectField(IndexOfField(m_contextField));
    m_contextBar = -1;
    ContextMenu kind = ContextMenu::NoGroup;
    if (m_contextField) {
        kind = ContextMenu::Field;
    } else if (m_contextRegion == MenuRegion::ValueAxis) {
        kind = ContextMenu::ValueAxis;
    } else if (m_contextRegion == MenuRegion::DateAxis) {
        kind = (m_doc->GetPeriodFlags() & foundation::kPeriodIntradayBit) ? ContextMenu::DateAxisIntraday
                                                                          : ContextMenu::DateAxisEndOfDay;
        const long bars = m_doc->GetBarCount();
        if (bars > 0 && !m_rects.empty())
            m_contextBar =
                std::clamp(std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(pos.x())), 0L, bars - 1);
    }
    auto menu = std::make_unique<QMenu>(this);
    FillMenu(*menu, static_cast<int>(kind), SubchartAt(pos), false);
    return menu;
}

void CSeriesChartView::FillChartPopup(QMenu& menu)
{
    menu.clear();
    FillMenu(menu, static_cast<int>(ContextMenu::ChartPopup), CommandSubchart(), false);
}

std::map<int, bool> CSeriesChartView::CommandChecks(int subchart) const
{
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

void CSeriesChartView::FillMenu(QMenu& menu, int kind, int subchart, bool keepUnavailable)
{
    const std::function<void(QMenu&, const std::vector<MenuEntry>&)> fill = [&](QMenu& into,
                                                                                const std::vector<MenuEntry>& items) {
        bool separatorDue = false;
        for (const MenuEntry& entry : items) {
            if (entry.id == 0) {
                separatorDue = !into.actions().isEmpty();
                continue;
            }
            if (entry.id > 0 && !keepUnavailable && !IsCommandAvailable(entry.id))
                continue;
            if (separatorDue)
                into.addSeparator();
            separatorDue = false;
            if (entry.id < 0) {
                fill(*into.addMenu(tr(entry.title)), entry.items);
                continue;
            }
            QAction* action = into.addAction(tr(CommandText(entry.id)));
            action->setData(entry.id);
            connect(action, &QAction::triggered, this, [this, id = entry.id] { RunCommand(id); });
        }
    };
    fill(menu, MenuEntries(static_cast<ContextMenu>(kind)));
    RefreshActions(menu, subchart);
}

void CSeriesChartView::RefreshActions(QMenu& menu, int subchart)
{
    const std::map<int, bool> checks = CommandChecks(subchart);
    for (QAction* action : menu.actions()) {
        if (QMenu* sub = action->menu()) {
            RefreshActions(*sub, subchart);
            continue;
        }
        const int id = action->data().toInt();
        if (id <= 0)
            continue;
        action->setVisible(IsCommandAvailable(id));
        action->setEnabled(IsCommandEnabled(id));
        if (const auto check = checks.find(id); check != checks.end()) {
            action->setCheckable(true);
            action->setChecked(check->second);
        }
    }
}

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

bool CSeriesChartView::IsCommandEnabled(int id) const
{
    if (!IsCommandAvailable(id))
        return false;
    const CViewField* field = CurrentField();
    const bool hasBars = m_doc->GetBarCount() > 0;
    if (FindPreset(id))
        return hasBars;
    if (IsMovingAverage(id))
        return ContextField() != nullptr;
    switch (id) {
    case kCmdUndoScaling:
        return CanUndoScaling();
    case kCmdZoomIn:
        return m_contextRegion == MenuRegion::Plot || m_contextRegion == MenuRegion::DateAxis;
    case kCmdSelectDateRange:
    case kCmdDisplayAll:
    case kCmdYearToDate:
    case kCmdSinceOpen:
        return hasBars;
    case kCmdLoadRemaining:
        return m_doc->HasUnloadedBars();
    case kCmdRemoveField:
        return ContextField() != nullptr && m_doc->GetViewFields().size() > 1;
    case kCmdNewSubchart:
        return field && !m_doc->HasOwnSubchart(IndexOfField(field));
    case kCmdAnalyzeField:
        return field && field->HasAnalysisResults();
    case kCmdFunctionInfo:
        return field && field->GetFunctionDefId() != 0;
    case kCmdDisplayProperties:
    case kCmdModifyField:
        return field != nullptr;
    case kCmdIncludeZero: {
        const int sub = SubchartAt(m_contextPos);
        return sub < static_cast<int>(m_axisStates.size()) && !m_axisStates[static_cast<std::size_t>(sub)].fixed;
    }
    default:
        return true;
    }
}

bool CSeriesChartView::RunCommand(int id)
{
    if (!IsCommandEnabled(id))
        return false;
    if (const RangePreset* preset = FindPreset(id)) {
        ShowFrom(preset->days, preset->fromPoint ? m_contextBar : -1);
        return true;
    }
    CViewField* field = CurrentField();
    if (IsMovingAverage(id))
        return AddMovingAverage(field, kMovingAverageBars[id - kCmdMovingAverage5]) != nullptr;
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
        SetIncludeZero(subchart, !m_axisStates[static_cast<std::size_t>(subchart)].includeZero);
        RescaleValueAxes();
        m_plot->replot();
        return true;
    default:
        return false;
    }
}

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
        state.low = state.includeZero ? std::min(0.0, low) : low;
        state.high = high;
        state.fixed = true;
    }
    RescaleValueAxes();
    m_plot->replot();
}

void CSeriesChartView::ShowInSpreadsheet()
{
    const long viewId = SaveLastView();
    if (m_openSpreadsheet)
        m_openSpreadsheet(m_doc->GetDataId(), m_doc->GetGroupId(), viewId);
}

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
    printer.setPageOrientation(QPageLayout::Landscape);
    if (!m_choosePrinter || !m_choosePrinter(printer))
        return;
    if (!Print(printer))
        m_dialogs.Warn(this, "Print Chart", "The chart could not be printed.");
}

void CSeriesChartView::SetSpreadsheetOpener(std::function<void(long, long, long)> opener)
{
    m_openSpreadsheet = std::move(opener);
    RefreshActions(*m_menu, SubchartAt(m_contextPos));
}

void CSeriesChartView::keyPressEvent(QKeyEvent* event)
{
    const auto [first, last] = GetVisibleBars();
    const long page = std::max(1L, std::lround((last - first) * 0.9));
    switch (event->key()) {
    case Qt::Key_Left:
        ScrollBars(-1);
        break;
    case Qt::Key_Right:
        ScrollBars(1);
        break;
    case Qt::Key_PageUp:
        ScrollBars(-page);
        break;
    case Qt::Key_PageDown:
        ScrollBars(page);
        break;
    case Qt::Key_Home:
        ScrollBars(-m_doc->GetBarCount());
        break;
    case Qt::Key_End:
        ScrollBars(m_doc->GetBarCount());
        break;
    case Qt::Key_Plus:
        ZoomIn();
        break;
    case Qt::Key_Minus:
        ZoomOut();
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
}

void CSeriesChartView::SetViewNameProvider(std::function<std::optional<std::string>(const std::string&)> provider)
{
    m_nameProvider = std::move(provider);
}

void CSeriesChartView::Reload()
{
    ReadCrosshairSettings();
    m_drawnOnce = true;
    m_doc->LoadData();
    BuildPlot();
    const long n = m_doc->GetBarCount();
    double first = std::max(0L, n - kDefaultVisibleBars);
    const auto& visibleFirst = m_doc->GetVisibleFirst();
    if (m_doc->GetDisplaySize() != 0 && visibleFirst.IsValid() && visibleFirst.Value() != 0.0)
        first = static_cast<double>(m_doc->IndexOfDate(visibleFirst.Value()));
    ApplyVisibleRange(first - 0.5, static_cast<double>(n) - 0.5);
}

ChartUpdateResult CSeriesChartView::ApplyPendingUpdates()
{
    const auto [first, last] = GetVisibleBars();
    const long before = m_doc->GetBarCount();
    const ChartUpdateResult result = m_doc->ApplyPendingUpdates();
    if (result != ChartUpdateResult::kReloaded)
        return result;
    setWindowTitle(QString::fromStdString(m_doc->GetChartTitle()));
    ReadCrosshairSettings();
    BuildPlot();
    FollowNewBars(first, last, before);
    return result;
}

void CSeriesChartView::FollowNewBars(double first, double last, long before)
{
    // A window that showed the last bar follows new bars; another keeps its place.
    const long added = m_doc->GetBarCount() - before;
    const bool atEnd = last >= static_cast<double>(before) - 1;
    ApplyVisibleRange(first + (atEnd ? added : 0), last + (atEnd ? added : 0));
}

void CSeriesChartView::OnStreamingTick(long dataId)
{
    if (!m_streamingBar || !m_doc->ShowsStreamedPrices(dataId))
        return;
    CStreamBar bar;
    if (!m_streamingBar(dataId, bar))
        return;
    const auto [first, last] = GetVisibleBars();
    const long before = m_doc->GetBarCount();
    if (m_doc->OnStreamingTick(dataId, bar))
        FollowNewBars(first, last, before);
}

QCPAxis* CSeriesChartView::ValueAxisOf(QCPAxisRect* rect) const
{
    return rect->axis(m_axisRight ? QCPAxis::atRight : QCPAxis::atLeft);
}

void CSeriesChartView::SetAxisRight(bool on)
{
    if (on == m_axisRight)
        return;
    const auto [first, last] = GetVisibleBars();
    m_axisRight = on;
    BuildPlot();
    ApplyVisibleRange(first, last);
}

void CSeriesChartView::ToggleAxisRight()
{
    const bool on = !m_axisRight;
    if (CDatabaseManager* pool = m_doc->GetPool())
        pool->SetSetting(UserSettingKeys::kChartAxisRight.key, on ? UserSettingKeys::kTrue : UserSettingKeys::kFalse);
    foundation::App().SetProcessingState(foundation::kProcessingDisplaySettingsChanged);
    SetAxisRight(on);
}

void CSeriesChartView::TogglePercentChange(int subchart)
{
    m_doc->TogglePercentChange(subchart);
    ApplyScaleTypes();
}

void CSeriesChartView::ToggleLogScale(int subchart)
{
    m_doc->ToggleLogScale(subchart);
    ApplyScaleTypes();
}

void CSeriesChartView::SetIncludeZero(int subchart, bool on)
{
    m_axisStates.at(static_cast<std::size_t>(subchart)).includeZero = on;
    m_doc->SetIncludesZero(subchart, on);
}

void CSeriesChartView::ApplyScaleTypes()
{
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        ValueAxisOf(m_rects[i])
            ->setScaleType(m_doc->IsLogScale(static_cast<int>(i)) ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    RescaleValueAxes();
    m_plot->replot();
}

void CSeriesChartView::PlaceDivisorTexts()
{
    for (std::size_t i = 0; i < m_rects.size() && i < m_divisorTexts.size(); ++i) {
        QCPAxisRect* rect = m_rects[i];
        QCPAxis* axis = ValueAxisOf(rect);
        const double divisor = CPixelColumnPlottable::ValueDivisor(axis->range().lower, axis->range().upper,
                                                                   axis->scaleType() == QCPAxis::stLogarithmic);
        if (CChartValueTicker* ticker = ValueTickerOf(axis))
            ticker->SetDivisor(divisor);
        for (CPixelColumnPlottable* p : m_plottables)
            if (p->valueAxis() == axis)
                p->SetValueDivisor(divisor);
        QCPItemText* text = m_divisorTexts[i];
        text->setVisible(divisor > 1);
        text->setText(QStringLiteral(" x%1 ").arg(divisor, 0, 'f', 0));
    }
    PositionDivisorTexts();
}

void CSeriesChartView::PositionDivisorTexts()
{
    for (std::size_t i = 0; i < m_rects.size() && i < m_divisorTexts.size(); ++i) {
        const QCPAxisRect* rect = m_rects[i];
        // One pixel inside the plot's top corner on the value axis' side.
        m_divisorTexts[i]->position->setPixelPosition(m_axisRight ? QPointF(rect->right() - 1, rect->top() + 1)
                                                                  : QPointF(rect->left() + 1, rect->top() + 1));
    }
}

QMargins CSeriesChartView::SideMargins(int valueLabels) const
{
    // The side away from the value axis keeps room to grab the sub-chart by.
    return m_axisRight ? QMargins(kBesidePixels, 0, valueLabels, 0) : QMargins(0, 0, kBesidePixels, 0);
}

void CSeriesChartView::LayOutLegend()
{
    QCPLegend* legend = m_plot->legend;
    if (!legend || legend->itemCount() == 0)
        return;
    int widest = 1;
    int items = 0;
    // A wrapped legend's grid may hold empty cells, which have no item.
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i)) {
            widest = std::max(widest, item->minimumOuterSizeHint().width());
            ++items;
        }
    if (items == 0)
        return;
    const QMargins margins = legend->margins();
    const int room = m_plot->viewport().width() - margins.left() - margins.right();
    const int columns = std::clamp((room + legend->columnSpacing()) / (widest + legend->columnSpacing()), 1, items);
    if (columns == m_legendColumns)
        return;
    m_legendColumns = columns;
    legend->setWrap(columns);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

void CSeriesChartView::UpdateLayoutNow()
{
    QCPLayout* layout = m_plot->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

void CSeriesChartView::PlaceValueLabels()
{
    LayOutLegend();
    // The axes' ticks are made from their sub-chart's size before the layout of a replot runs;
    // sub-charts made anew have no size yet, so they are laid out once first.
    if (m_layoutFresh) {
        m_layoutFresh = false;
        UpdateLayoutNow();
    }
    PlaceDivisorTexts();
    std::vector<CPixelColumnPlottable::ValueLabel> labels(m_valueLabels.size());
    std::vector<char> shown(m_valueLabels.size(), 0);
    const auto collect = [&] {
        int needed = 0;
        for (std::size_t i = 0; i < m_valueLabels.size() && i < m_plottables.size(); ++i) {
            shown[i] = m_plottables[i]->GetValueLabel(labels[i]);
            if (!shown[i])
                continue;
            const int width = QFontMetrics(m_valueLabels[i]->font()).horizontalAdvance(labels[i].text);
            const double right = m_plottables[i]->keyAxis()->axisRect()->right();
            needed = std::max(needed, static_cast<int>(std::ceil(labels[i].anchor.x() - right)) + width + 2);
        }
        return needed;
    };
    // A label starts right of its sub-chart's last bar and runs over the value axis: the axes'
    // margin makes room for the widest one, so none runs off the window's edge.
    const int margin = collect();
    if (margin != m_valueLabelMargin) {
        m_valueLabelMargin = margin;
        for (QCPAxisRect* rect : m_rects)
            rect->setMinimumMargins(SideMargins(margin));
        UpdateLayoutNow();
        PlaceDivisorTexts();
        collect();
    }
    for (std::size_t i = 0; i < m_valueLabels.size(); ++i) {
        QCPItemText* item = m_valueLabels[i];
        item->setVisible(shown[i] != 0);
        if (!shown[i])
            continue;
        item->setText(labels[i].text);
        item->position->setPixelPosition(labels[i].anchor);
    }
}

std::vector<QCPItemText*> CSeriesChartView::GetValueLabels() const
{
    std::vector<QCPItemText*> shown;
    for (auto* item : m_valueLabels)
        if (item->visible())
            shown.push_back(item);
    return shown;
}

void CSeriesChartView::BuildPlot()
{
    m_plot->clearPlottables();
    m_plot->clearItems();
    m_valueLabelMargin = 0;
    m_layoutFresh = true;
    m_valueLabels.clear();
    m_divisorTexts.clear();
    m_plot->plotLayout()->clear();
    // The legend is a band above the sub-charts; the sub-charts share the rest by their shares.
    m_plot->plotLayout()->setRowSpacing(0);
    m_subcharts = new QCPLayoutGrid;
    m_subcharts->setRowSpacing(m_plot->plotLayout()->rowSpacing());
    m_plot->plotLayout()->addElement(1, 0, m_subcharts);
    m_rects.clear();
    m_plottables.clear();
    const auto subOf = m_doc->SubchartOfFields();
    const int count = subOf.empty() ? 1 : subOf.back() + 1;
    const std::vector<int> shares = m_doc->GetSubchartShares();
    auto* margins = new QCPMarginGroup(m_plot);
    for (int i = 0; i < count; ++i) {
        auto* rect = new QCPAxisRect(m_plot);
        rect->setupFullAxesBox(false);
        rect->axis(QCPAxis::atTop)->setVisible(false);
        // The value axis stands on the side the user chose; the other stays hidden.
        rect->axis(m_axisRight ? QCPAxis::atLeft : QCPAxis::atRight)->setVisible(false);
        ValueAxisOf(rect)->setVisible(true);
        ValueAxisOf(rect)->setTickLabels(true); // the box's right axis comes without labels
        ValueAxisOf(rect)->setTicker(QSharedPointer<CChartValueTicker>::create(ValueAxisOf(rect)));
        rect->axis(QCPAxis::atBottom)->setTicker(m_ticker);
        rect->axis(QCPAxis::atBottom)->setTickLabels(i == count - 1);
        if (i == count - 1)
            m_ticker->SetLabelAxis(rect->axis(QCPAxis::atBottom));
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->setMinimumMargins(SideMargins(0));
        rect->setMinimumSize(rect->minimumSize().width(), kMinimumSubchartPixels);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        if (m_doc->IsLogScale(i))
            ValueAxisOf(rect)->setScaleType(QCPAxis::stLogarithmic);
        m_subcharts->addElement(i, 0, rect);
        m_subcharts->setRowStretchFactor(i, std::max(1, i < static_cast<int>(shares.size()) ? shares[i] : 0));
        m_rects.push_back(rect);
    }
    m_axisStates.resize(m_rects.size());
    for (std::size_t i = 0; i < m_axisStates.size(); ++i)
        m_axisStates[i].includeZero = m_doc->IncludesZero(static_cast<int>(i));
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        auto* text = new QCPItemText(m_plot);
        text->setLayer(QLatin1String("legend"));
        text->setClipToAxisRect(false);
        text->position->setType(QCPItemPosition::ptAbsolute);
        text->setPositionAlignment(Qt::AlignTop | (m_axisRight ? Qt::AlignRight : Qt::AlignLeft));
        text->setColor(QColor(192, 192, 0));
        QFont font = m_plot->font();
        font.setPointSizeF(8.0);
        text->setFont(font);
        text->setVisible(false);
        m_divisorTexts.push_back(text);
    }
    for (std::size_t f = 0; f < m_doc->GetViewFields().size(); ++f) {
        CViewField* field = m_doc->GetViewFields()[f];
        if (!field->GetDisplay())
            continue;
        QCPAxisRect* rect = m_rects[static_cast<std::size_t>(subOf[f])];
        // The plottable keeps the display alive while the field list changes under a repaint.
        std::shared_ptr<const CSeriesChartDisplay> display = field->GetSharedDisplay();
        auto* plottable = new CPixelColumnPlottable(rect->axis(QCPAxis::atBottom), ValueAxisOf(rect), display);
        plottable->setName(QString::fromStdString(field->GetDisplayName()));
        m_plottables.push_back(plottable);
        // The last value's label stands over the value axis, so it lies on the layer above it.
        auto* label = new QCPItemText(m_plot);
        label->setLayer(QLatin1String("legend"));
        label->setClipToAxisRect(false);
        label->position->setType(QCPItemPosition::ptAbsolute);
        label->setPositionAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setBrush(Qt::white);
        label->setPen(Qt::NoPen);
        QFont font = m_plot->font();
        font.setPointSizeF(8.0);
        label->setFont(font);
        label->setVisible(false);
        m_valueLabels.push_back(label);
    }
    // One legend above the sub-charts lists every field, in as many columns as fit; it grows by
    // rows as fields are added, and the sub-charts start below it.
    m_plot->legend = new QCPLegend;
    m_plot->plotLayout()->addElement(0, 0, m_plot->legend);
    m_plot->plotLayout()->setRowStretchFactor(0, kLegendRowStretch);
    m_plot->legend->setLayer(QLatin1String("legend"));
    m_plot->legend->setVisible(true);
    m_plot->legend->setBorderPen(Qt::NoPen);
    m_plot->legend->setBrush(Qt::NoBrush); // the top value label may reach up into the band
    m_plot->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, false);
    m_plot->legend->setMargins(QMargins(SideMargins(0).left() + 4, 2, 4, 2));
    for (auto* p : m_plottables)
        p->addToLegend(m_plot->legend);
    m_legendColumns = 0;
    for (auto* rect : m_rects)
        connect(rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) {
                    for (auto* other : m_rects)
                        if (other->axis(QCPAxis::atBottom)->range() != range)
                            other->axis(QCPAxis::atBottom)->setRange(range);
                });
    if (!m_plot->layer(QLatin1String("crosshair")))
        m_plot->addLayer(QLatin1String("crosshair"), nullptr, QCustomPlot::limAbove);
    m_crosshairLayer = m_plot->layer(QLatin1String("crosshair"));
    m_crosshairLayer->setMode(QCPLayer::lmBuffered);
    // A vertical line in every sub-chart, and one horizontal line in the sub-chart pointed at.
    m_verticalLines.clear();
    const auto makeLine = [this](QCPAxisRect* rect) {
        auto* line = new QCPItemLine(m_plot);
        line->setLayer(m_crosshairLayer);
        line->setClipAxisRect(rect);
        line->start->setType(QCPItemPosition::ptAbsolute);
        line->end->setType(QCPItemPosition::ptAbsolute);
        line->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
        line->setVisible(false);
        return line;
    };
    for (QCPAxisRect* rect : m_rects)
        m_verticalLines.push_back(makeLine(rect));
    m_horizontalLine = makeLine(m_rects.front());
    for (int i = 0; i < m_plot->legend->itemCount(); ++i) {
        QCPAbstractLegendItem* item = m_plot->legend->item(i);
        QFont bold = item->font();
        bold.setBold(true);
        item->setSelectedFont(bold);
    }
    ShowSelection(true);
}

std::pair<double, double> CSeriesChartView::GetVisibleBars() const
{
    if (m_rects.empty())
        return {0, 0};
    const QCPRange r = m_rects.front()->axis(QCPAxis::atBottom)->range();
    return {r.lower, r.upper};
}

void CSeriesChartView::ApplyVisibleRange(double first, double last)
{
    if (m_rects.empty())
        return;
    const double n = static_cast<double>(m_doc->GetBarCount());
    const double width = std::max(2.0, last - first);
    first = std::clamp(first, -0.5, std::max(-0.5, n - 0.5 - std::min(width, n)));
    last = first + std::min(width, std::max(2.0, n));
    for (auto* rect : m_rects)
        rect->axis(QCPAxis::atBottom)->setRange(first, last);
    RescaleValueAxes();
    StoreRange();
    m_plot->replot();
}

void CSeriesChartView::UpdateScrollBar()
{
    const long lastBar = m_doc->GetBarCount() - 1;
    const auto [first, last] = GetVisibleBars();
    const long from = std::clamp(std::lround(first + 0.5), 0L, std::max(0L, lastBar));
    const long to = std::clamp(std::lround(last - 0.5), from, std::max(0L, lastBar));
    const bool all = m_rects.empty() || lastBar < 1 || (from == 0 && to == lastBar);
    if (!all) {
        const QSignalBlocker blocker(m_scrollBar);
        const int page = static_cast<int>(to - from + 1);
        m_scrollBar->setRange(0, static_cast<int>(lastBar) + 1 - page);
        m_scrollBar->setPageStep(page);
        m_scrollBar->setValue(static_cast<int>(from));
    }
    if (m_scrollBar->isHidden() != all)
        m_scrollBar->setHidden(all);
}

void CSeriesChartView::RescaleValueAxes()
{
    for (std::size_t r = 0; r < m_rects.size(); ++r) {
        QCPAxisRect* rect = m_rects[r];
        const ValueAxisState& state = m_axisStates[r];
        MarkPercentAxis(rect);
        if (state.fixed && state.high > state.low) {
            ValueAxisOf(rect)->setRange(state.low, state.high);
            continue;
        }
        QCPRange keys = rect->axis(QCPAxis::atBottom)->range();
        QCPAxis* valueAxis = ValueAxisOf(rect);
        // A sub-chart of signals only keeps the signal scale; its first field decides.
        const auto main =
            std::find_if(m_plottables.begin(), m_plottables.end(),
                         [valueAxis](const CPixelColumnPlottable* p) { return p->valueAxis() == valueAxis; });
        if (main != m_plottables.end() && (*main)->GetDisplay()->GetStyle().signalScale) {
            valueAxis->setRange(CSeriesChartDisplay::kSignalScaleLow, CSeriesChartDisplay::kSignalScaleHigh);
            continue;
        }
        const QCP::SignDomain domain = valueAxis->scaleType() == QCPAxis::stLogarithmic ? QCP::sdPositive : QCP::sdBoth;
        bool any = false;
        QCPRange total;
        for (auto* p : m_plottables) {
            if (p->valueAxis() != valueAxis)
                continue;
            bool found = false;
            const QCPRange r = p->getValueRange(found, domain, keys);
            if (!found)
                continue;
            if (!any)
                total = r;
            else
                total.expand(r);
            any = true;
        }
        if (!any)
            continue;
        // Values on both sides of zero of a comparable size are shown around a centred zero line;
        // a percent change keeps its own fit.
        constexpr double kSymmetricRatio = 10.0;
        const bool percent = main != m_plottables.end() && (*main)->PercentChange();
        if (domain == QCP::sdBoth && !percent && total.lower < 0 && total.upper > 0 &&
            total.upper > -total.lower / kSymmetricRatio && total.upper < -total.lower * kSymmetricRatio) {
            const double magnitude = std::max(total.upper, -total.lower);
            total = QCPRange(-magnitude, magnitude);
        }
        if (state.includeZero && domain == QCP::sdBoth)
            total.expand(0.0);
        const double pad = std::max(total.size() * 0.05, std::fabs(total.upper) * 1e-6 + 1e-12);
        if (domain == QCP::sdPositive)
            valueAxis->setRange(total.lower / 1.05, total.upper * 1.05);
        else
            valueAxis->setRange(total.lower - pad, total.upper + pad);
    }
}

void CSeriesChartView::MarkPercentAxis(QCPAxisRect* rect)
{
    QCPAxis* valueAxis = ValueAxisOf(rect);
    const auto main = std::find_if(m_plottables.begin(), m_plottables.end(),
                                   [valueAxis](const CPixelColumnPlottable* p) { return p->valueAxis() == valueAxis; });
    const bool percent = main != m_plottables.end() && (*main)->PercentChange();
    if (CChartValueTicker* ticker = ValueTickerOf(valueAxis))
        ticker->SetPercentChange(percent);
}

void CSeriesChartView::StoreRange()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const auto [first, last] = GetVisibleBars();
    const auto at = [&](double bar) {
        const long i = std::clamp(std::lround(bar), 0L, static_cast<long>(dates.size()) - 1);
        return foundation::DateTime(dates[static_cast<std::size_t>(i)]);
    };
    m_doc->StoreVisibleRange(at(first), at(last));
}

void CSeriesChartView::ShowBars(double first, double last)
{
    const auto before = GetVisibleBars();
    ApplyVisibleRange(first, last);
    if (GetVisibleBars() != before)
        m_undo.push_back(before);
}

void CSeriesChartView::DisplayAllData()
{
    ShowBars(-0.5, static_cast<double>(m_doc->GetBarCount()) - 0.5);
}

void CSeriesChartView::ShowFrom(double days, long from)
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const double span = days < 0 ? -days / kHoursPerDay : days;
    const double first = dates.front(), last = dates.back();
    if (from < 0 || from >= static_cast<long>(dates.size()) - 1) {
        const double start = last - span;
        ShowDates(span != 0 && start >= first ? start : first, last);
    } else {
        const double start = dates[static_cast<std::size_t>(from)];
        const double end = start + span;
        ShowDates(start, span != 0 && end <= last ? end : last);
    }
}

void CSeriesChartView::ShowDates(double start, double end)
{
    const long bars = m_doc->GetBarCount();
    if (bars == 0)
        return;
    const long from = std::min(m_doc->IndexOfDate(start), bars - 1);
    // The end is the first bar on or after its date; equal dates show two bars.
    const long to = std::max(std::min(m_doc->IndexOfDate(end), bars - 1), from + 1);
    ShowBars(static_cast<double>(from) - 0.5, static_cast<double>(to) + 0.5);
}

void CSeriesChartView::ShowYearToDate()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const foundation::DateTime last(dates.back());
    ShowDates(std::max(dates.front(), foundation::DateTime(last.GetYear(), 1, 1).Value()), dates.back());
}

void CSeriesChartView::ShowSinceOpen()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    ShowDates(std::max(dates.front(), std::floor(dates.back())), dates.back());
}

void CSeriesChartView::ZoomIn()
{
    if (!m_rects.empty())
        ZoomInAt(m_rects.front()->rect().center());
}

void CSeriesChartView::ZoomInAt(const QPoint& pos)
{
    if (m_rects.empty())
        return;
    const QRect plot = m_rects[static_cast<std::size_t>(SubchartAt(pos))]->rect();
    const int quarter = plot.width() / 4;
    if (quarter < 1)
        return;
    // Half the plot's width around the point, kept inside the plot.
    const int centre = std::clamp(pos.x(), plot.left() + quarter, plot.right() - quarter);
    QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
    ShowBars(keys->pixelToCoord(centre - quarter), keys->pixelToCoord(centre - quarter + plot.width() / 2 - 1));
}

void CSeriesChartView::ZoomOut()
{
    const auto [first, last] = GetVisibleBars();
    const double half = (last - first) / 2;
    ShowBars(first - half, last + half);
}

void CSeriesChartView::ScrollBars(long bars)
{
    const auto [first, last] = GetVisibleBars();
    ApplyVisibleRange(first + static_cast<double>(bars), last + static_cast<double>(bars));
}

void CSeriesChartView::UndoLastScaling()
{
    if (m_undo.empty())
        return;
    const auto [first, last] = m_undo.back();
    m_undo.pop_back();
    ApplyVisibleRange(first, last);
}

void CSeriesChartView::SetLogScale(bool on)
{
    if (m_doc->IsLogScale(0) != on)
        m_doc->ToggleLogScale(0);
    ApplyScaleTypes();
}

bool CSeriesChartView::ExportImage(const std::string& path)
{
    const QString file = QString::fromStdString(path);
    const QString suffix = QFileInfo(file).suffix().toLower();
    const char* format = suffix == QLatin1String("bmp")                                      ? "BMP"
                         : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG"
                                                                                             : nullptr;
    bool written = false;
    if (format) {
        const QImage image = m_plot->toPixmap(m_plot->width(), m_plot->height()).toImage();
        QSaveFile out(file);
        written = !image.isNull() && out.open(QIODevice::WriteOnly) && image.save(&out, format, 90) && out.commit();
    }
    if (!written)
        m_dialogs.Warn(this, "Export Chart", "The chart could not be written to \"" + path + "\".");
    return written;
}

bool CSeriesChartView::Print(QPrinter& printer)
{
    QCPPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QRect page = painter.viewport();
    const double scale = std::min(page.width() / double(m_plot->width()), page.height() / double(m_plot->height()));
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    painter.scale(scale, scale);
    m_plot->toPainter(&painter, m_plot->width(), m_plot->height());
    return painter.end();
}

bool CSeriesChartView::PrintToPdf(const std::string& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString target = QString::fromStdString(path) + QStringLiteral(".part");
    printer.setOutputFileName(target);
    bool printed = Print(printer);
    if (printed) {
        QFile::remove(QString::fromStdString(path));
        printed = QFile::rename(target, QString::fromStdString(path));
    }
    if (!printed) {
        QFile::remove(target);
        m_dialogs.Warn(this, "Print Chart", "The chart could not be printed to \"" + path + "\".");
    }
    return printed;
}

bool CSeriesChartView::SaveChartView()
{
    std::string name = m_doc->GetViewName() == LastViewName ? std::string() : m_doc->GetViewName();
    CUDBDatabase* db = m_doc->GetDatabase();
    for (;;) {
        const auto chosen = m_nameProvider ? m_nameProvider(name) : std::nullopt;
        if (!chosen || chosen->empty())
            return false;
        name = *chosen;
        if (!db || !db->DataViewExists(m_doc->GetDataId(), name, kKindChart))
            break;
        using dialogs::DialogServices;
        const auto answer =
            m_dialogs.Ask(this, "Replace Existing View?",
                          "Do you want to replace the current chart named " + foundation::QuoteText(name) + "?",
                          DialogServices::Icon::Question, DialogServices::Buttons::YesNoCancel);
        if (answer == DialogServices::Answer::Yes)
            break;
        if (answer != DialogServices::Answer::No)
            return false;
    }
    StoreRange();
    m_doc->StoreWindowPlacement(this, false, false);
    if (m_doc->SaveView(name) == 0) {
        m_dialogs.Warn(this, "Save Chart View", "The view \"" + name + "\" could not be saved.");
        return false;
    }
    m_dialogs.Tell(this, "Chart Saved", "The chart has been saved.");
    return true;
}

long CSeriesChartView::SaveLastView()
{
    StoreRange();
    m_doc->StoreWindowPlacement(this, true, false);
    return m_doc->SaveView(LastViewName);
}

void CSeriesChartView::closeEvent(QCloseEvent* event)
{
    if (!m_closed && m_drawnOnce) {
        m_closed = true;
        SaveLastView();
    }
    QWidget::closeEvent(event);
}

ViewWindowPlacement CSeriesChartView::GetPlacement() const
{
    return views::PlacementOfFrame(this);
}

std::vector<std::string> CSeriesChartView::GetLegendNames() const
{
    std::vector<std::string> names;
    if (!m_plot->legend)
        return names;
    for (int i = 0; i < m_plot->legend->itemCount(); ++i)
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(m_plot->legend->item(i)))
            names.push_back(item->plottable()->name().toStdString());
    return names;
}

std::vector<std::string> CSeriesChartView::GetAxisLabels()
{
    std::vector<std::string> labels;
    if (m_rects.empty())
        return labels;
    m_plot->replot();
    QCPAxis* axis = m_rects.back()->axis(QCPAxis::atBottom);
    for (const QString& label : axis->tickVectorLabels())
        labels.push_back(label.toStdString());
    return labels;
}

bool CSeriesChartView::IsCrosshairVisible() const
{
    return !GetShownCrosshairLines().empty();
}

std::vector<QLine> CSeriesChartView::GetShownCrosshairLines() const
{
    std::vector<QLine> lines;
    std::vector<QCPItemLine*> all = m_verticalLines;
    all.push_back(m_horizontalLine);
    for (const QCPItemLine* line : all)
        if (line && line->visible())
            lines.emplace_back(line->start->pixelPosition().toPoint(), line->end->pixelPosition().toPoint());
    return lines;
}

void CSeriesChartView::ReadCrosshairSettings()
{
    m_crosshairEnabled = (IsSettingTrue(UserSettingKeys::kChartLineHorizontal) ? kHorizontalLine : 0) |
                         (IsSettingTrue(UserSettingKeys::kChartLineVertical) ? kVerticalLine : 0);
}

void CSeriesChartView::ToggleCrosshairLine(int line)
{
    const UserSettingKey& key =
        line == kHorizontalLine ? UserSettingKeys::kChartLineHorizontal : UserSettingKeys::kChartLineVertical;
    const bool on = (m_crosshairEnabled & line) == 0;
    if (CDatabaseManager* pool = m_doc->GetPool())
        pool->SetSetting(key.key, on ? UserSettingKeys::kTrue : UserSettingKeys::kFalse);
    foundation::App().SetProcessingState(foundation::kProcessingDisplaySettingsChanged);
    m_crosshairEnabled = on ? (m_crosshairEnabled | line) : (m_crosshairEnabled & ~line);
    HideCrosshair();
}

void CSeriesChartView::HideCrosshair()
{
    if (!IsCrosshairVisible())
        return;
    for (QCPItemLine* line : m_verticalLines)
        line->setVisible(false);
    m_horizontalLine->setVisible(false);
    m_crosshairLayer->replot();
}

void CSeriesChartView::MoveCrosshair(const QPoint& pos)
{
    if (!m_horizontalLine || m_rects.empty())
        return;
    const Hit hit = HitTestDisplays(pos);
    // Lines stand only in a plot, and not before the chart was drawn again after a hover tip.
    const bool inPlot = hit.subchart >= 0 && hit.region == Region::kPlot && !m_crosshairHold;
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const QRect plot = m_rects[i]->rect();
        m_verticalLines[i]->setVisible(inPlot && (m_crosshairEnabled & kVerticalLine));
        m_verticalLines[i]->start->setPixelPosition(QPointF(pos.x(), plot.top() + 1));
        m_verticalLines[i]->end->setPixelPosition(QPointF(pos.x(), plot.bottom()));
    }
    m_horizontalLine->setVisible(inPlot && (m_crosshairEnabled & kHorizontalLine));
    if (inPlot) {
        QCPAxisRect* rect = m_rects[static_cast<std::size_t>(hit.subchart)];
        m_horizontalLine->setClipAxisRect(rect);
        m_horizontalLine->start->setPixelPosition(QPointF(rect->rect().left() + 1, pos.y()));
        m_horizontalLine->end->setPixelPosition(QPointF(rect->rect().right(), pos.y()));
    }
    QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
    const long bar = std::lround(keys->pixelToCoord(pos.x()));
    const auto& dates = m_doc->GetDates();
    if (m_plot->axisRectAt(pos) && bar >= 0 && bar < static_cast<long>(dates.size())) {
        // The date shown is the bar's own, read from the loaded data.
        const foundation::DateTime date(dates[static_cast<std::size_t>(bar)]);
        QString text = QString::fromStdString(date.Format(date.TimePart() != 0 ? "%m/%d/%Y %H:%M" : "%m/%d/%Y"));
        for (auto* p : m_plottables) {
            double value = 0;
            if (p->ValueAt(bar, value))
                text += QStringLiteral("   %1: %2").arg(p->name()).arg(value, 0, 'g', 8);
        }
        if (text != m_status) {
            m_status = text;
            emit statusTextChanged(m_status);
        }
    }
    // The crosshair's own layer repaints alone.
    m_crosshairLayer->replot();
}

bool CSeriesChartView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_plot)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && OnLeftPress(e->pos()))
            return true;
        // The context menu acts on the field under the click.
        if (e->button() == Qt::RightButton)
            SelectAtPoint(e->pos());
        break;
    }
    case QEvent::MouseMove:
        if (OnMouseMove(static_cast<QMouseEvent*>(event)->pos()))
            return true;
        break;
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && OnLeftRelease(e->pos()))
            return true;
        break;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton && OnDoubleClick(e->pos()))
            return true;
        break;
    }
    case QEvent::Leave:
        m_hoverTimer->stop();
        HideCrosshair();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

CSeriesChartView::Hit CSeriesChartView::HitTestDisplays(const QPoint& pos) const
{
    // The legend stands over the main chart but belongs to no sub-chart.
    if (!m_plot->rect().contains(pos) ||
        (m_plot->legend && m_plot->legend->visible() && m_plot->legend->outerRect().contains(pos)))
        return {};
    const int count = static_cast<int>(m_rects.size());
    for (int i = 0; i < count; ++i) {
        const QCPAxisRect* rect = m_rects[static_cast<std::size_t>(i)];
        const QRect plot = rect->rect(), outer = rect->outerRect();
        if (plot.contains(pos))
            return {i, Region::kPlot};
        // The value axis' labels fill the margin on its side, level with the plot.
        const bool besideAxis = m_axisRight ? pos.x() > plot.right() && pos.x() <= outer.right()
                                            : pos.x() >= outer.left() && pos.x() < plot.left();
        if (besideAxis && pos.y() >= plot.top() && pos.y() <= plot.bottom())
            return {i, pos.y() < plot.center().y() ? Region::kValueUpper : Region::kValueLower};
        // The date axis stands below the last sub-chart.
        if (i == count - 1 && pos.y() > plot.bottom() && pos.y() <= outer.bottom() && pos.x() >= plot.left() &&
            pos.x() <= plot.right())
            return {i, pos.x() >= (plot.left() + plot.right()) / 2 ? Region::kDateRight : Region::kDateLeft};
    }
    for (int i = 0; i < count; ++i) {
        const QRect plot = m_rects[static_cast<std::size_t>(i)]->rect();
        if (plot.top() > pos.y())
            continue;
        if (pos.y() <= plot.bottom())
            return {i, Region::kBeside};
        if (i == count - 1)
            return {i, Region::kBelow};
        if (pos.y() - plot.bottom() <= kSplitterPixels)
            return {i, Region::kSplitter};
    }
    return {};
}

CPixelColumnPlottable* CSeriesChartView::PlottableOfField(int field) const
{
    const auto& fields = m_doc->GetViewFields();
    if (field < 0 || static_cast<std::size_t>(field) >= fields.size())
        return nullptr;
    for (CPixelColumnPlottable* p : m_plottables)
        if (p->GetDisplay() == fields[static_cast<std::size_t>(field)]->GetDisplay())
            return p;
    return nullptr;
}

int CSeriesChartView::FieldOfPlottable(const QCPAbstractPlottable* plottable) const
{
    const auto* ours = dynamic_cast<const CPixelColumnPlottable*>(plottable);
    const auto& fields = m_doc->GetViewFields();
    for (std::size_t f = 0; ours && f < fields.size(); ++f)
        if (fields[f]->GetDisplay() == ours->GetDisplay())
            return static_cast<int>(f);
    return -1;
}

std::optional<CSeriesChartView::DataPoint> CSeriesChartView::FindDataPointAt(const QPoint& pos) const
{
    // The legend lies over the main chart's plot.
    if (m_plot->legend && m_plot->legend->visible())
        for (int i = 0; i < m_plot->legend->itemCount(); ++i)
            if (auto* item = qobject_cast<QCPPlottableLegendItem*>(m_plot->legend->item(i));
                item && item->outerRect().contains(pos))
                if (const int field = FieldOfPlottable(item->plottable()); field >= 0)
                    return DataPoint{field, -1};
    const Hit hit = HitTestDisplays(pos);
    if (hit.subchart < 0 || hit.region != Region::kPlot)
        return std::nullopt;
    QCPAxis* valueAxis = ValueAxisOf(m_rects[static_cast<std::size_t>(hit.subchart)]);
    const int selected = GetSelectedField();
    std::optional<DataPoint> found;
    double nearest = 0;
    for (CPixelColumnPlottable* p : m_plottables) {
        if (p->valueAxis() != valueAxis)
            continue;
        const double d = p->selectTest(pos, false);
        if (d < 0 || d > m_plot->selectionTolerance())
            continue;
        const int field = FieldOfPlottable(p);
        const bool wins = field == selected || !found || (found->field != selected && d < nearest);
        if (!wins)
            continue;
        found = DataPoint{field, std::lround(p->keyAxis()->pixelToCoord(pos.x()))};
        nearest = d;
    }
    return found;
}

void CSeriesChartView::SelectAtPoint(const QPoint& pos)
{
    const auto point = FindDataPointAt(pos);
    SelectField(point ? point->field : -1);
}

int CSeriesChartView::IndexOfField(const CViewField* field) const
{
    const auto& fields = m_doc->GetViewFields();
    for (std::size_t f = 0; field && f < fields.size(); ++f)
        if (fields[f] == field)
            return static_cast<int>(f);
    return -1;
}

int CSeriesChartView::GetSelectedField() const
{
    return IndexOfField(m_selectedField);
}

void CSeriesChartView::ShowSelection(bool on)
{
    CPixelColumnPlottable* p = PlottableOfField(GetSelectedField());
    if (!p) {
        m_selectedField = nullptr;
        return;
    }
    p->SetHighlighted(on);
    if (QCPPlottableLegendItem* item = m_plot->legend ? m_plot->legend->itemWithPlottable(p) : nullptr)
        item->setSelected(on);
}

void CSeriesChartView::SelectField(int field)
{
    const auto& fields = m_doc->GetViewFields();
    const CViewField* chosen = field >= 0 && static_cast<std::size_t>(field) < fields.size()
                                   ? fields[static_cast<std::size_t>(field)]
                                   : nullptr;
    if (chosen == m_selectedField)
        return;
    ShowSelection(false);
    m_selectedField = chosen;
    ShowSelection(true);
    UpdateStatusBar();
    m_plot->replot();
}

int CSeriesChartView::CommandSubchart() const
{
    const int selected = GetSelectedField();
    return selected >= 0 ? m_doc->SubchartOfFields()[static_cast<std::size_t>(selected)] : SubchartAt(m_contextPos);
}

void CSeriesChartView::SetDragMode(DragMode mode, bool hovering)
{
    DragMode& held = hovering ? m_drag.hover : m_drag.mode;
    if (held == mode)
        return;
    held = mode;
    const DragMode shown = m_drag.mode != DragMode::kNone ? m_drag.mode : m_drag.hover;
    if (shown == DragMode::kNone)
        m_plot->unsetCursor();
    else
        m_plot->setCursor(CursorOf(shown));
}

void CSeriesChartView::PrepareUndoRecord()
{
    m_pendingUndo = GetVisibleBars();
}

void CSeriesChartView::CommitUndoRecord()
{
    if (m_pendingUndo && *m_pendingUndo != GetVisibleBars())
        m_undo.push_back(*m_pendingUndo);
    m_pendingUndo.reset();
}

bool CSeriesChartView::OnLeftPress(const QPoint& pos)
{
    const Hit hit = HitTestDisplays(pos);
    m_drag.subchart = hit.subchart;
    m_drag.start = pos;
    const QRect plot = hit.subchart >= 0 ? m_rects[static_cast<std::size_t>(hit.subchart)]->rect() : QRect();
    switch (hit.region) {
    case Region::kSplitter:
        SetDragMode(DragMode::kSplitter, false);
        break;
    case Region::kValueLower:
    case Region::kValueUpper:
        std::tie(m_drag.low, m_drag.high) = GetValueRange(hit.subchart);
        m_drag.nearEdge = plot.top();
        m_drag.farEdge = plot.bottom();
        SetDragMode(hit.region == Region::kValueLower ? DragMode::kValueLower : DragMode::kValueUpper, false);
        break;
    case Region::kBeside:
        SetDragMode(DragMode::kSubchart, false);
        break;
    case Region::kDateLeft:
    case Region::kDateRight: {
        const auto [first, last] = GetVisibleBars();
        const double lastBar = std::max(0.0, static_cast<double>(m_doc->GetBarCount()) - 1);
        m_drag.low = std::clamp(std::ceil(first), 0.0, lastBar);
        m_drag.high = std::clamp(std::floor(last), 0.0, lastBar);
        m_drag.nearEdge = plot.left();
        m_drag.farEdge = plot.right();
        SetDragMode(hit.region == Region::kDateLeft ? DragMode::kDateLeft : DragMode::kDateRight, false);
        PrepareUndoRecord();
        break;
    }
    case Region::kPlot:
    case Region::kBelow:
        break;
    }
    if (m_drag.mode != DragMode::kNone)
        return true;
    SelectAtPoint(pos);
    if (GetSelectedField() >= 0) {
        SetDragMode(DragMode::kField, false);
        return true;
    }
    if (!m_plot->axisRectAt(pos))
        return false;
    // The rubber band of a zoom.
    m_pressPos = pos;
    m_dragging = true;
    m_rubberBand->setGeometry(QRect(m_pressPos, QSize()));
    m_rubberBand->show();
    return true;
}

bool CSeriesChartView::OnMouseMove(const QPoint& pos)
{
    if (m_drag.mode != DragMode::kNone)
        HideCrosshair();
    switch (m_drag.mode) {
    case DragMode::kSubchart:
    case DragMode::kField:
        // Nothing can be dropped outside the chart.
        m_plot->setCursor(m_plot->rect().contains(pos) ? CursorOf(m_drag.mode) : Qt::ForbiddenCursor);
        return true;
    case DragMode::kSplitter:
        ResizeSplitter(pos.y());
        return true;
    case DragMode::kValueLower:
    case DragMode::kValueUpper:
        StretchValueAxis(pos.y());
        return true;
    case DragMode::kDateLeft:
    case DragMode::kDateRight:
        StretchDateAxis(pos.x());
        return true;
    case DragMode::kNone:
        break;
    }
    if (m_dragging) {
        // The zoom takes bars only: the band spans the plot's height.
        const QRect plot = m_rects[static_cast<std::size_t>(SubchartAt(m_pressPos))]->rect();
        const int x = BandEnd(pos);
        m_rubberBand->setGeometry(
            QRect(QPoint(std::min(m_pressPos.x(), x), plot.top()), QPoint(std::max(m_pressPos.x(), x), plot.bottom())));
    }
    if (!m_dragging && pos != m_hoverPos) {
        if (m_tip->IsVisible()) {
            m_tip->Hide();
            // The lines wait for the chart drawn again where the tip stood.
            m_crosshairHold = true;
            m_plot->replot(QCustomPlot::rpQueuedReplot);
        }
        m_hoverPos = pos;
        m_hoverTimer->start();
        UpdateStatusBar();
    }
    MoveCrosshair(pos);
    if (!m_dragging)
        SetDragMode(HitTestDisplays(pos).region == Region::kSplitter ? DragMode::kSplitter : DragMode::kNone, true);
    return m_dragging;
}

bool CSeriesChartView::OnLeftRelease(const QPoint& pos)
{
    if (m_drag.mode != DragMode::kNone) {
        const Hit hit = HitTestDisplays(pos);
        switch (m_drag.mode) {
        case DragMode::kSubchart:
            // Outside every sub-chart counts as the first one.
            RearrangeSubcharts(m_doc->MoveSubchart(m_drag.subchart, std::max(0, hit.subchart)));
            break;
        case DragMode::kField:
            if (hit.subchart < 0)
                break;
            if (hit.region == Region::kDateLeft || hit.region == Region::kDateRight || hit.region == Region::kBelow) {
                // A field of its own needs another one to leave behind.
                if (m_doc->GetViewFields().size() >= 2)
                    RearrangeSubcharts(m_doc->MoveFieldToDisplay(GetSelectedField(), -1));
            } else {
                RearrangeSubcharts(m_doc->MoveFieldToDisplay(GetSelectedField(), hit.subchart));
            }
            break;
        case DragMode::kSplitter: {
            std::vector<int> heights;
            for (QCPAxisRect* rect : m_rects)
                heights.push_back(rect->outerRect().height());
            m_doc->StoreSubchartHeights(heights);
            break;
        }
        case DragMode::kDateLeft:
        case DragMode::kDateRight:
            CommitUndoRecord();
            break;
        case DragMode::kValueLower:
        case DragMode::kValueUpper:
        case DragMode::kNone:
            break;
        }
        SetDragMode(DragMode::kNone, false);
        return true;
    }
    if (!m_dragging)
        return false;
    m_dragging = false;
    m_rubberBand->hide();
    const int end = BandEnd(pos);
    if (std::abs(end - m_pressPos.x()) >= kMinimumBandPixels && !m_rects.empty()) {
        QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
        const double a = keys->pixelToCoord(m_pressPos.x()), b = keys->pixelToCoord(end);
        ShowBars(std::min(a, b), std::max(a, b));
    } else {
        SelectAtPoint(pos);
    }
    return true;
}

bool CSeriesChartView::OnDoubleClick(const QPoint& pos)
{
    const Hit hit = HitTestDisplays(pos);
    if (hit.region == Region::kValueLower || hit.region == Region::kValueUpper) {
        // Fixed or fitted with zero goes to fitted without zero; that goes to fitted with zero.
        ValueAxisState& state = m_axisStates[static_cast<std::size_t>(hit.subchart)];
        const bool toFitted = state.fixed || state.includeZero;
        state.fixed = false;
        SetIncludeZero(hit.subchart, !toFitted);
        RescaleValueAxes();
        m_plot->replot();
        return true;
    }
    const auto point = FindDataPointAt(pos);
    if (point && point->bar < 0) {
        SelectField(point->field);
        ChangeDisplayProperties(m_doc->GetViewFields()[static_cast<std::size_t>(point->field)]);
        return true;
    }
    return false;
}

int CSeriesChartView::BandEnd(const QPoint& pos) const
{
    const QRect plot = m_rects[static_cast<std::size_t>(SubchartAt(m_pressPos))]->rect();
    return std::clamp(pos.x(), plot.left() + 1, plot.right());
}

void CSeriesChartView::ResizeSplitter(int y)
{
    const auto above = static_cast<std::size_t>(m_drag.subchart);
    if (above + 1 >= m_rects.size())
        return;
    const QRect upper = m_rects[above]->rect(), lower = m_rects[above + 1]->rect();
    if (lower.bottom() - upper.top() < 2 * kMinimumSubchartPixels)
        return;
    y = std::clamp(y, upper.top() + kMinimumSubchartPixels, lower.bottom() - kMinimumSubchartPixels);
    // The rows share the height by their stretch factors: the two rows at the splitter trade the
    // pixels it moved, the others keep theirs.
    const int moved = y - upper.bottom();
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const int height = m_rects[i]->outerRect().height() + (i == above ? moved : i == above + 1 ? -moved : 0);
        m_subcharts->setRowStretchFactor(static_cast<int>(i), std::max(1, height));
    }
    m_plot->replot();
}

void CSeriesChartView::StretchValueAxis(int y)
{
    const int sub = m_drag.subchart;
    // A reload during the drag may have taken the sub-chart away.
    if (sub < 0 || static_cast<std::size_t>(sub) >= m_axisStates.size())
        return;
    const bool logarithmic = m_doc->IsLogScale(sub) && m_drag.low > 0 && m_drag.high > 0;
    const auto scale = [logarithmic](double v) { return logarithmic ? std::log10(v) : v; };
    const auto unscale = [logarithmic](double v) { return logarithmic ? std::pow(10.0, v) : v; };
    const double low = scale(m_drag.low), high = scale(m_drag.high);
    const double top = m_drag.nearEdge, bottom = m_drag.farEdge, y0 = m_drag.start.y();
    ValueAxisState& state = m_axisStates[static_cast<std::size_t>(sub)];
    if (m_drag.mode == DragMode::kValueLower) {
        // The top stays; the low follows the pointer.
        const double at = std::max<double>(y, top + 1);
        const double value = unscale(high - (high - low) * (y0 - top) / (at - top));
        state.low = std::floor(value);
        // A logarithmic axis cannot reach zero.
        if (logarithmic && state.low <= 0)
            state.low = value;
        state.high = m_drag.high;
    } else {
        const double at = std::min<double>(y, bottom - 1);
        state.high = std::ceil(unscale(low + (high - low) * (bottom - y0) / (bottom - at)));
        state.low = m_drag.low;
    }
    state.fixed = true;
    SetIncludeZero(sub, false);
    RescaleValueAxes();
    m_plot->replot();
}

void CSeriesChartView::StretchDateAxis(int x)
{
    const double first = m_drag.low, last = m_drag.high;
    const double left = m_drag.nearEdge, right = m_drag.farEdge, x0 = m_drag.start.x();
    if (m_drag.mode == DragMode::kDateLeft) {
        // The last bar stays; the first follows the pointer.
        const double at = std::min<double>(x, right - 1);
        const double newFirst = std::max(0.0, std::floor(last - (last - first) * (right - x0) / (right - at)));
        ApplyVisibleRange(newFirst - 0.5, last + 0.5);
    } else {
        const double at = std::max<double>(x, left + 1);
        const double lastBar = static_cast<double>(m_doc->GetBarCount()) - 1;
        const double newLast = std::min(lastBar, std::ceil(first + (last - first) * (x0 - left) / (at - left)));
        ApplyVisibleRange(first - 0.5, newLast + 0.5);
    }
}

void CSeriesChartView::RearrangeSubcharts(const std::vector<int>& origin)
{
    if (origin.empty())
        return;
    std::vector<ValueAxisState> states;
    for (int from : origin)
        states.push_back(from >= 0 && static_cast<std::size_t>(from) < m_axisStates.size()
                             ? m_axisStates[static_cast<std::size_t>(from)]
                             : ValueAxisState{});
    m_axisStates = std::move(states);
    const auto [first, last] = GetVisibleBars();
    BuildPlot();
    ApplyVisibleRange(first, last);
}

int CSeriesChartView::SubchartAt(const QPoint& pos) const
{
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i]->outerRect().contains(pos))
            return static_cast<int>(i);
    return 0;
}

std::pair<double, double> CSeriesChartView::GetValueRange(int subchart) const
{
    if (subchart < 0 || subchart >= static_cast<int>(m_rects.size()))
        return {0, 0};
    const QCPRange r = ValueAxisOf(m_rects[static_cast<std::size_t>(subchart)])->range();
    return {r.lower, r.upper};
}

const CPixelColumnPlottable* CSeriesChartView::NearestPlottable(const QPoint& pos, double& distance) const
{
    if (m_rects.empty())
        return nullptr;
    QCPAxis* valueAxis = ValueAxisOf(m_rects[static_cast<std::size_t>(SubchartAt(pos))]);
    const CPixelColumnPlottable* best = nullptr;
    for (auto* p : m_plottables) {
        if (p->valueAxis() != valueAxis)
            continue;
        const double d = p->selectTest(pos, false);
        if (d >= 0 && (!best || d < distance)) {
            best = p;
            distance = d;
        }
    }
    return best;
}

CViewField* CSeriesChartView::FieldAt(const QPoint& pos) const
{
    auto& fields = m_doc->GetViewFields();
    if (fields.empty())
        return nullptr;
    CViewField* hit = nullptr;
    double distance = 0;
    if (const CPixelColumnPlottable* best = NearestPlottable(pos, distance))
        for (const auto& f : fields)
            if (!hit && f->GetDisplay() == best->GetDisplay())
                hit = f.get();
    return hit ? hit : fields[0];
}

CViewField* CSeriesChartView::FieldHitAt(const QPoint& pos) const
{
    double distance = 0;
    const CPixelColumnPlottable* best = NearestPlottable(pos, distance);
    if (!best || distance > m_plot->selectionTolerance())
        return nullptr;
    for (const auto& f : m_doc->GetViewFields())
        if (f->GetDisplay() == best->GetDisplay())
            return f.get();
    return nullptr;
}

void CSeriesChartView::ReloadKeepingDates(const std::function<void()>& change)
{
    const auto [first, last] = GetVisibleBars();
    const bool hadBars = m_doc->GetBarCount() > 0;
    const long firstBar = std::clamp(std::lround(first + 0.5), 0L, std::max(0L, m_doc->GetBarCount() - 1));
    const double firstDate = hadBars ? m_doc->GetDates()[static_cast<std::size_t>(firstBar)] : 0.0;
    change();
    BuildPlot();
    // Bars loaded before the window move it (and the undo list) on by their number.
    const double shift = hadBars ? static_cast<double>(m_doc->IndexOfDate(firstDate) - firstBar) : 0.0;
    for (auto& [undoFirst, undoLast] : m_undo) {
        undoFirst += shift;
        undoLast += shift;
    }
    ApplyVisibleRange(first + shift, last + shift);
}

CViewField* CSeriesChartView::AddMovingAverage(CViewField* field, short bars)
{
    if (!field)
        return nullptr;
    CViewField* added = nullptr;
    ReloadKeepingDates([&] { added = m_doc->AddMovingAverage(field, bars); });
    if (added) {
        m_contextField = added;
        SelectField(IndexOfField(added));
    }
    return added;
}

bool CSeriesChartView::RemoveField(CViewField* field)
{
    if (!field || m_doc->GetViewFields().size() < 2)
        return false;
    const dialogs::WaitCursor wait;
    m_contextField = nullptr;
    SelectField(-1);
    // A sub-chart that goes takes its value-axis state with it.
    if (m_doc->HasOwnSubchart(IndexOfField(field))) {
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
    if (index >= 0 && !m_doc->HasOwnSubchart(index))
        RearrangeSubcharts(m_doc->MoveFieldToDisplay(index, -1));
}

void CSeriesChartView::LoadRemainingData()
{
    if (m_doc->HasUnloadedBars())
        ReloadKeepingDates([this] { m_doc->ResetDisplayStart(); });
}

bool CSeriesChartView::AddChangeFields()
{
    if (m_drawnOnce)
        SaveLastView();
    if (!m_doc->SelectViewFields())
        return false;
    m_undo.clear();
    Reload();
    return true;
}

bool CSeriesChartView::ChangeDisplayProperties(CViewField* field)
{
    if (!field)
        return false;
    const bool fourValues = (field->GetSettings().flags & kFourValueStyles) != 0;
    CViewFieldSheet sheet(this, *field, kKindChart, m_doc->GetDatabase(), &m_dialogs);
    if (m_runDialog(sheet) != QDialog::Accepted)
        return false;
    // High/low/close bars or areas need their second colour.
    if (fourValues && (field->GetSettings().flags & kThreeValueStyles) && field->GetSettings().chartColor2 == 0)
        field->MutableSettings().chartColor2 = m_doc->GetViewFields().PickUnusedColor(1);
    field->UpdateDisplay();
    const auto [first, last] = GetVisibleBars();
    if (m_doc->GetViewFields().IsReloadPending()) {
        m_doc->GetViewFields().ReloadFields(true);
        m_doc->LoadData();
        BuildPlot();
        ApplyVisibleRange(first, last);
    } else {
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
        const long i = std::clamp(std::lround(bar), 0L, static_cast<long>(dates.size()) - 1);
        return foundation::DateTime(dates[static_cast<std::size_t>(i)]);
    };
    CSeriesChartXAxisDialog dialog(this, m_doc->GetDataId(), m_doc->GetDataId() != 0 ? 0 : m_doc->GetGroupId(),
                                   m_doc->GetDatabase(), &m_dialogs);
    dialog.SetSelectedRange(at(first), at(last));
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    // An unset end stands for the first or the last bar.
    const foundation::DateTime start = dialog.ResultStart(), end = dialog.ResultEnd();
    const bool hasStart = start.IsValid() && start.Value() != 0.0;
    const bool hasEnd = end.IsValid() && end.Value() != 0.0;
    const double from = hasStart ? static_cast<double>(m_doc->IndexOfDate(start.Value())) : 0.0;
    double to = hasEnd ? static_cast<double>(m_doc->IndexOfDate(end.Value())) : static_cast<double>(dates.size()) - 1;
    if (hasEnd && (to >= static_cast<double>(dates.size()) || dates[static_cast<std::size_t>(to)] > end.Value()))
        to -= 1;
    // Equal dates show two bars.
    if (to <= from)
        to = from + 1;
    ShowBars(from - 0.5, to + 0.5);
    return true;
}

bool CSeriesChartView::SelectValueRange(int subchart)
{
    if (subchart < 0 || subchart >= static_cast<int>(m_axisStates.size()))
        return false;
    ValueAxisState& state = m_axisStates[static_cast<std::size_t>(subchart)];
    const auto [low, high] = GetValueRange(subchart);
    CSeriesChartYAxisDialog dialog(this);
    dialog.lowValue = state.includeZero && !state.fixed ? std::min(0.0, low) : low;
    dialog.highValue = high;
    dialog.autoAdjust = state.fixed ? 0 : 1;
    dialog.constantRange = state.fixed ? 1 : 0;
    dialog.includeZero = state.includeZero ? 1 : 0;
    if (m_runDialog(dialog) != QDialog::Accepted)
        return false;
    state.fixed = dialog.constantRange != 0;
    SetIncludeZero(subchart, dialog.includeZero != 0);
    state.low = dialog.lowValue;
    state.high = dialog.highValue;
    RescaleValueAxes();
    m_plot->replot();
    return true;
}

void CSeriesChartView::UpdateStatusBar()
{
    const auto& fields = m_doc->GetViewFields();
    const std::vector<int> subOf = m_doc->SubchartOfFields();
    const int selected = GetSelectedField();
    int field = selected;
    long index = -1;
    if (const auto point = FindDataPointAt(m_hoverPos)) {
        field = point->field;
        index = point->bar;
    } else if (const Hit hit = HitTestDisplays(m_hoverPos); hit.subchart >= 0) {
        const QRect plot = m_rects[static_cast<std::size_t>(hit.subchart)]->rect();
        if (m_hoverPos.x() >= plot.left() && m_hoverPos.x() <= plot.right())
            index = std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(m_hoverPos.x()));
        // The selected field speaks for its own sub-chart, the first field for another one.
        if (selected < 0 || subOf[static_cast<std::size_t>(selected)] != hit.subchart) {
            const auto first = std::find(subOf.begin(), subOf.end(), hit.subchart);
            if (first != subOf.end())
                field = static_cast<int>(first - subOf.begin());
        }
    }
    StatusReadout readout;
    if (field < 0)
        field = 0;
    if (static_cast<std::size_t>(field) < fields.size()) {
        const CViewField* f = fields[static_cast<std::size_t>(field)];
        readout.groupId = f->GetGroupId();
        readout.dataId = f->GetDataId();
        readout.field = f->GetDisplayName();
        const auto& dates = m_doc->GetDates();
        if (index >= static_cast<long>(dates.size()))
            index = -1;
        readout.date =
            index >= 0 ? foundation::DateTime(dates[static_cast<std::size_t>(index)]) : foundation::DateTime::Null();
        if (index >= 0 && f->GetDisplay())
            readout.value = ReadoutValue(*f, index);
    } else {
        readout.date = foundation::DateTime::Null();
    }
    if (readout == m_readout)
        return;
    m_readout = readout;
    emit statusReadoutChanged(m_readout);
}

std::string CSeriesChartView::ReadoutValue(const CViewField& field, long index)
{
    std::vector<double> values;
    field.GetDisplay()->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        for (const auto& column : points)
            values.push_back(index < static_cast<long>(column.size()) ? column[static_cast<std::size_t>(index)]
                                                                      : foundation::kMissingValue);
    });
    const auto usable = [](double v) { return !foundation::IsMissing(v) && std::isfinite(v); };
    const auto join = [&](std::initializer_list<std::size_t> order, const char* separator) {
        std::string text;
        for (std::size_t i : order) {
            if (!text.empty())
                text += separator;
            if (i < values.size() && usable(values[i]))
                text += dialogs::FormatNumber(values[i], kReadoutFormat);
        }
        return text;
    };
    const ViewFieldFlags flags = field.GetSettings().flags;
    if (flags & kFourValueStyles)
        return join({0, 1, 2, 3}, "|");
    // High, close, low.
    if (flags & kThreeValueStyles)
        return join({0, 2, 1}, " | ");
    if (values.empty() || !usable(values.back()))
        return {};
    double v = values.back();
    const auto format = static_cast<std::uint32_t>(field.GetDisplayFormat(0));
    if (field.IsPlainSignal())
        return std::string(kSignalGlyphs[static_cast<int>(SignalLevelOf(v))]) + "  " + dialogs::FormatNumber(v, format);
    if (format & kFormatPercentBit)
        v *= 0.01;
    return dialogs::FormatNumber(v, format);
}

std::string CSeriesChartView::BuildHoverTip(const QPoint& pos) const
{
    if (m_rects.empty())
        return {};
    // The field drawn under the point (the selected one where several are), else the nearest.
    const auto point = FindDataPointAt(pos);
    if (point && point->bar < 0)
        return LegendTip(*m_doc->GetViewFields()[static_cast<std::size_t>(point->field)]);
    // A tip speaks of a field's data under the pointer only.
    if (!point || !m_plot->axisRectAt(pos))
        return {};
    const CViewField* field = m_doc->GetViewFields()[static_cast<std::size_t>(point->field)];
    const auto& dates = m_doc->GetDates();
    const long bar = std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(pos.x()));
    if (bar < 0 || bar >= static_cast<long>(dates.size()))
        return {};
    if (!field || !field->GetDisplay())
        return {};
    const foundation::DateTime date(dates[static_cast<std::size_t>(bar)]);
    std::string text = "Data for " + date.Format(date.TimePart() != 0 ? "%m/%d/%Y %H:%M" : "%m/%d/%Y");
    std::vector<double> values;
    field->GetDisplay()->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        for (const auto& column : points)
            values.push_back(bar < static_cast<long>(column.size()) ? column[static_cast<std::size_t>(bar)]
                                                                    : foundation::kMissingValue);
    });
    const std::string prefix = field->GetShowSeriesPrefix() ? field->GetSeriesShortCaption() + ":" : "";
    const auto format = [&](double v, int formatIndex) {
        if (v == foundation::kMissingValue)
            return std::string("<none>");
        return dialogs::FormatNumber(v, static_cast<std::uint32_t>(field->GetDisplayFormat(formatIndex)));
    };
    const ViewFieldFlags flags = field->GetSettings().flags;
    if (flags & kFourValueStyles) {
        for (int i = 0; i < 4 && i < static_cast<int>(values.size()); ++i)
            text += "\n" + prefix + field->GetValueName(i) + " = " + format(values[static_cast<std::size_t>(i)], i);
    } else if (flags & kThreeValueStyles) {
        for (int i = 0; i < 3 && i < static_cast<int>(values.size()); ++i)
            text += "\n" + prefix + field->GetValueName(i) + " = " + format(values[static_cast<std::size_t>(i)], 0);
    } else if (!values.empty()) {
        double v = values.back();
        text += "\n" + field->GetDisplayName();
        if (field->IsPlainSignal() && v != foundation::kMissingValue) {
            text += "\n" + SignalWord(v) + " (" + format(v, 0) + ")";
        } else {
            if (v != foundation::kMissingValue && (field->GetDisplayFormat(0) & kFormatPercentBit))
                v *= 0.01;
            text += " = " + format(v, 0);
        }
    }
    return text;
}

std::string CSeriesChartView::LegendTip(const CViewField& field)
{
    // The series' names, then the captions of the field's values.
    const std::string prefix = field.GetShowSeriesPrefix() ? field.GetSeriesShortCaption() + ":" : "";
    const ViewFieldFlags flags = field.GetSettings().flags;
    const int values = (flags & kFourValueStyles) ? 4 : (flags & kThreeValueStyles) ? 3 : 1;
    std::string text = field.GetSeriesShortCaption() + " (" + field.GetSeriesCaption() + ")";
    for (int i = 0; i < values; ++i)
        text += "\n" + prefix + field.GetValueName(i);
    return text;
}

void CSeriesChartView::ShowHoverTip(const QPoint& pos)
{
    const std::string text = BuildHoverTip(pos);
    if (text.empty())
        return;
    const QPoint global = m_plot->mapToGlobal(pos);
    m_tip->Show(text, global.x(), global.y(), this, kTipDurationMs);
}
