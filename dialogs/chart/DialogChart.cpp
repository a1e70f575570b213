/*
 * Draws indexed data groups as line curves with axes, legend and range markers, and lets the user
 * scroll, zoom, drag the axes and pick ranges from a context menu. The points and view state live
 * in one display object that worker threads may fill, so the code reads and changes it under a
 * DisplayLock. In date mode group 0 holds the dates and the drawn curves start at group 1.
 * Painting computes the value range, then the layout, and keeps that layout for the hit tests and
 * pixel-to-index conversions that follow. Changes of the visible index range go through undo
 * records kept on a stack.
 */
#include "dialogs/chart/DialogChart.h"

#include "dialogs/chart/ChartTicks.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/TimeUnits.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kLegendHeight = 25;
constexpr int kAxisGap = 50;
constexpr int kTickLength = 10;
constexpr int kAxisFontSize = 8;
constexpr int kMargin = 4;
// A rubber band this many pixels wide or narrower counts as a click and zooms nothing.
constexpr int kBandMinimum = 3;
// Largest horizontal distance in pixels between the mouse and a point's x position for the hover
// tip to show.
constexpr int kHitDistance = 5;
constexpr int kScrollBarHeight = 14;
constexpr int kMarkerLabelGap = 4;
constexpr std::uint32_t kEquityFormat = dialogs::kCurrencyFormat;
constexpr std::uint32_t kDisplayBackground = 0xCDCDCD;
constexpr std::uint32_t kMultiplierFill = 0xC0C000; // the olive fill of the multiplier label
constexpr double kHour = 1.0 / foundation::kHoursPerDay;
// Indexed by the same number as the display's marker indexes, with the three starts ahead of the
// three ends; the painting code uses that order to choose the side of a label.
const char* const kMarkerNames[CDialogChartDisplay::kMarkerCount] = {
    "Training Start", "CrossVal Start", "Testing Start", "Training End", "CrossVal End", "Testing End"};
// Default colours of groups without one of their own.
constexpr std::uint32_t kPalette[] = {0x000000, 0xFF0000, 0x0000FF, 0x008000, 0x800080, 0xFF8000, 0x008080};

// Takes 0xRRGGBB: 0xFF8000 becomes red 255, green 128, blue 0.
QColor Rgb(std::uint32_t rgb)
{
    return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// A group's own colour wins; otherwise the palette repeats after its seven entries, so group 8
// gets entry 1, 0xFF0000.
std::uint32_t GroupColour(const CDialogChartDisplay::Group& group, int g)
{
    if (group.colour != CDialogChartDisplay::kNoColour)
        return group.colour;
    return kPalette[g % static_cast<int>(std::size(kPalette))];
}

// Holds the display's lock for a scope (re-entrant in effect).
class DisplayLock {
public:
    // Keeps what LockDisplay returned and hands it back on unlock, so that a nested lock and the
    // outer one can be told apart. Methods here rely on this when they call each other with the
    // lock already held.
    explicit DisplayLock(CDialogChartDisplay& display) : m_display(display), m_taken(display.LockDisplay()) {}
    ~DisplayLock() { m_display.UnlockDisplay(m_taken); }
    // A copy would unlock a second time with the same flag, so copying is ruled out.
    DisplayLock(const DisplayLock&) = delete;
    DisplayLock& operator=(const DisplayLock&) = delete;

private:
    CDialogChartDisplay& m_display;
    bool m_taken;
};

// One entry of the range commands. The length is in days, a negative number counts hours (-1 is
// one hour), and 0 sets no length, so the range runs on to the last point. With fromPoint the
// range starts at the point picked in the context menu, otherwise it is measured back from the
// last point.
struct Preset {
    int command;
    double days; // negative: hours
    bool fromPoint;
};
// The longer spans are rounded up to cover leap days: 731 is 2*365 + 1 and 1827 is 5*365 + 2.
// ExecuteCommand searches this table before its own switch, so a command listed here never reaches
// the switch.
constexpr Preset kPresets[] = {
    {CDialogChart::kOneHour, -1, true},          {CDialogChart::kOneDay, 1, true},
    {CDialogChart::kOneWeek, 7, true},           {CDialogChart::kOneMonth, 30, true},
    {CDialogChart::kOneQuarter, 91, true},       {CDialogChart::kSixMonths, 183, true},
    {CDialogChart::kOneYear, 366, true},         {CDialogChart::kTwoYears, 731, true},
    {CDialogChart::kFiveYears, 1827, true},      {CDialogChart::kToEnd, 0, true},
    {CDialogChart::kLastHour, -1, false},        {CDialogChart::kLastDay, 1, false},
    {CDialogChart::kLastWeek, 7, false},         {CDialogChart::kLastMonth, 30, false},
    {CDialogChart::kLastQuarter, 91, false},     {CDialogChart::kLastSixMonths, 183, false},
    {CDialogChart::kLastYear, 366, false},       {CDialogChart::kLastTwoYears, 731, false},
    {CDialogChart::kLastFiveYears, 1827, false},
};

// Menu texts, where & marks the mnemonic letter. The text of kAnalyzeAll depends on the axis mode
// and is therefore chosen in AddMenuItem; a command without a text yields an empty string.
const char* CommandText(int command)
{
    switch (command) {
    case CDialogChart::kAnalyzeDisplayed:
        return "Analyze Displayed &Range";
    case CDialogChart::kAutoFit:
        return "Auto-&Fit Value Range";
    case CDialogChart::kIncludeZero:
        return "Include Zer&o in Auto-Fit Range";
    case CDialogChart::kLogScale:
        return "Display in &Logarithmic Scale";
    case CDialogChart::kSelectRange:
        return "&Select Range...";
    case CDialogChart::kSelectValueRange:
        return "Select Value &Range...";
    case CDialogChart::kDisplayAll:
        return "Display &All Data";
    case CDialogChart::kZoomIn:
        return "&Zoom In";
    case CDialogChart::kUndoScaling:
        return "&Undo Last Scaling";
    case CDialogChart::kOneHour:
        return "One &Hour";
    case CDialogChart::kOneDay:
        return "One &Day";
    case CDialogChart::kOneWeek:
        return "One &Week";
    case CDialogChart::kOneMonth:
        return "One &Month";
    case CDialogChart::kOneQuarter:
        return "One &Quarter";
    case CDialogChart::kSixMonths:
        return "&Six Months";
    case CDialogChart::kOneYear:
        return "One &Year";
    case CDialogChart::kTwoYears:
        return "&Two Years";
    case CDialogChart::kFiveYears:
        return "&Five Years";
    case CDialogChart::kToEnd:
        return "to &End";
    case CDialogChart::kLastHour:
        return "Last &Hour";
    case CDialogChart::kLastDay:
        return "Last &Day";
    case CDialogChart::kLastWeek:
        return "Last &Week";
    case CDialogChart::kLastMonth:
        return "Last &Month";
    case CDialogChart::kLastQuarter:
        return "Last &Quarter";
    case CDialogChart::kLastSixMonths:
        return "Last &Six Months";
    case CDialogChart::kLastYear:
        return "Last &Year";
    case CDialogChart::kLastTwoYears:
        return "Last &Two Years";
    case CDialogChart::kLastFiveYears:
        return "Last &Five Years";
    case CDialogChart::kYearToDate:
        return "Year-to-&Date";
    case CDialogChart::kSinceOpen:
        return "Since &Open";
    default:
        return "";
    }
}

std::string FormatAxisNumber(double value)
{
    // Zero has no logarithm, so it is answered before the number of decimals is worked out.
    if (value == 0.0)
        return "0";
    const double magnitude = std::abs(value);
    // Keeps about four significant digits below 100: 12.5 has floor(log10) = 1 and gets 2
    // decimals, 0.025 has -2 and gets 5. The clamp stops very small values at 8 decimals.
    const int decimals =
        magnitude >= 100 ? 0 : std::clamp(3 - static_cast<int>(std::floor(std::log10(magnitude))), 0, 8);
    return dialogs::InUserLocale(foundation::FormatDouble(value, decimals, true));
}

} // namespace

// The tip has this widget as its Qt parent and is also held by a unique_ptr. The member goes
// before the QWidget base does, and a destroyed QObject leaves its parent's child list, so it is
// deleted just once. The scroll bar is a plain Qt child and is deleted by the base.
CDialogChart::CDialogChart(QWidget* parent)
    : QWidget(parent), m_display(std::make_unique<CDialogChartDisplay>()), m_tip(std::make_unique<CChartTip>(this))
{
    setMouseTracking(true);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->hide();
    // Runs when the user moves the scroll bar; UpdateScrollBar blocks the signal while it sets the
    // bar itself. The span stays as it was and only the start moves, limited so that the end does
    // not pass the last point: with last index 99 and a span of 20, the start can be 79 at most.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int position) {
        int span = 0;
        {
            DisplayLock lock(*m_display);
            span = m_display->EffectiveLast() - m_display->EffectiveFirst();
            const int last = m_display->LastIndex();
            position = std::clamp(position, 0, std::max(0, last - span));
            m_display->SetVisible(position, position + span);
        }
        update();
    });
    m_hoverTimer.setSingleShot(true);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CDialogChart::ShowHoverTip);
    InitializeChart();
}

CDialogChart::~CDialogChart() = default;

// The formatter is applied while a date is being stored, so labels of points already stored keep
// their earlier text.
void CDialogChart::SetDateFormatter(std::function<std::string(const foundation::DateTime&)> formatter)
{
    m_dateFormatter = std::move(formatter);
}

std::string CDialogChart::LongDate(const foundation::DateTime& date) const
{
    return m_dateFormatter ? m_dateFormatter(date) : date.Format();
}

// Undo records refer to point indexes, so they are dropped together with the points.
void CDialogChart::ResetGraph()
{
    DisplayLock lock(*m_display);
    m_display->Clear();
    m_undoStack.clear();
    m_pendingZoomRecord.reset();
}

// Sets view, colours, title and undo history back while the stored points stay. Axis mode, last
// data group, title and logarithmic setting come from the chart's own members, so those have to be
// set before this call to take effect here.
void CDialogChart::InitializeChart()
{
    {
        // The display object stays for the chart's life (workers may be filling it); a new display
        // is its state set back to the defaults, the points kept.
        DisplayLock lock(*m_display);
        m_display->ResetState();
        m_display->SetDateAxis(m_axisMode == kDateMode);
        // Date mode leaves group 0 out of the drawn range because its values are dates, not curve
        // values.
        m_display->SetGroupRange(m_axisMode == kDateMode ? 1 : 0, m_axisMode == kDateMode ? m_lastDataGroup : -1);
        m_display->SetTitle(m_chartTitle, m_titleCorner);
        for (auto& colour : m_groupColor)
            colour.reset();
    }
    m_undoStack.clear();
    m_pendingZoomRecord.reset();
    // The reset display has to be told about the logarithmic scale again, and SetLogScale sets the
    // zero exclusion that goes with it.
    if (m_logScale)
        SetLogScale(true);
    UpdateScrollBar();
    update();
}

// May be called from any thread. QWidget::update belongs to the widget's own thread, so a worker
// posts the request to that thread's event loop instead.
void CDialogChart::RequestRepaint()
{
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // One posted repaint at a time: a worker storing thousands of points queues one update.
    if (m_repaintPosted.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared on the widget's thread before the update, so a value stored from
            // then on can post a repaint of its own.
            m_repaintPosted = false;
            update();
        },
        Qt::QueuedConnection);
}

// Returns true only when a finite value was stored. A missing or non-finite value marks the point
// as null and returns false, as a negative group or index does, though the null point still asks
// for a repaint.
bool CDialogChart::SetValue(int group, int index, double value)
{
    if (group < 0 || index < 0)
        return false;
    bool stored = false;
    {
        DisplayLock lock(*m_display);
        if (foundation::IsMissing(value) || !std::isfinite(value)) {
            m_display->MarkNull(group, index);
        } else {
            std::string label;
            if (m_showAxes) {
                // In date mode group 0 turns its value into the date label, and the other groups
                // copy the label group 0 has at the same index. The date of an index therefore has
                // to be stored before the other groups' values for it.
                if (m_axisMode == kDateMode)
                    label = group != 0 ? m_display->PointLabel(0, index) : LongDate(foundation::DateTime(value));
                else
                    label = "  " + std::to_string(index + 1) + "  ";
            }
            m_display->StorePoint(group, index, value, label);
            CDialogChartDisplay::ValueRange range = m_display->StoredRange();
            if (value > range.high)
                range.high = 1.1 * value;
            else if (value < range.low)
                range.low = 1.1 * value;
            m_display->SetStoredRange(range);
            // A colour remembered for the group is put on each new point, so it also reaches
            // points stored after SetSeriesColor was called.
            if (group < kRememberedColours && m_groupColor[group])
                m_display->Groups()[group].pointColours[index] = *m_groupColor[group];
            stored = true;
        }
    }
    RequestRepaint();
    return stored;
}

// A negative index colours the whole group and drops its single-point colours; otherwise only that
// point changes. Either way the colour is remembered for points stored later in the group, as far
// as the group number is below kRememberedColours.
void CDialogChart::SetSeriesColor(int group, std::uint32_t rgb, int index)
{
    {
        DisplayLock lock(*m_display);
        const int groups = static_cast<int>(m_display->Groups().size());
        // A group equal to the current count is let through: it does not exist yet, but its colour
        // is remembered for when its first point arrives. With 2 groups, 2 is accepted and 3 is
        // ignored.
        if (group < 0 || groups < group)
            return;
        if (group < groups) {
            CDialogChartDisplay::Group& g = m_display->Groups()[group];
            if (index < 0) {
                g.colour = rgb;
                g.pointColours.clear();
            } else {
                g.pointColours[index] = rgb;
            }
        }
        if (group < kRememberedColours)
            m_groupColor[group] = rgb;
    }
    RequestRepaint();
}

void CDialogChart::SetGroupName(int group, const std::string& name)
{
    {
        DisplayLock lock(*m_display);
        if (group < 0)
            return;
        // Naming a group that does not exist yet creates it and the groups before it, so names can
        // be set ahead of the data.
        if (static_cast<int>(m_display->Groups().size()) <= group)
            m_display->Groups().resize(group + 1);
        m_display->Groups()[group].name = name;
    }
    RequestRepaint();
}

// The logarithmic scale and the exclusion of zero are switched together, since zero has no place
// on a logarithmic axis. Switching the scale off therefore also brings zero back into the
// automatic range.
void CDialogChart::SetLogScale(bool on)
{
    {
        DisplayLock lock(*m_display);
        m_logScale = on;
        m_display->SetExcludeZero(on);
        m_display->SetLogarithmic(on);
    }
    RequestRepaint();
}

// Finds the last point whose date is not after the given one, searching from the end. With dates
// 10, 20 and 30, the date 25 gives index 1 and the date 5 gives 0. With clampOutside, dates
// outside the data give -1 or one past the last index instead. The search relies on ascending
// dates in group 0 and passes over non-finite ones, as they compare false.
int CDialogChart::DateToIndex(const foundation::DateTime& date, bool clampOutside)
{
    DisplayLock lock(*m_display);
    const int last = m_display->LastIndex();
    const double d = date.Value();
    if (clampOutside && last >= 0) {
        if (d < m_display->PointValue(0, 0))
            return -1;
        if (d > m_display->PointValue(0, last))
            return last + 1;
    }
    for (int n = last; n >= 1; --n)
        if (m_display->PointValue(0, n) <= d)
            return n;
    return 0;
}

foundation::DateTime CDialogChart::GetDateAtIndex(int index)
{
    DisplayLock lock(*m_display);
    const double value = m_display->PointValue(0, index);
    return std::isfinite(value) ? foundation::DateTime(value) : foundation::DateTime::Null();
}

// Mind the order: the last visible index comes first and the first visible index second.
std::pair<int, int> CDialogChart::GetVisibleIndexRange()
{
    DisplayLock lock(*m_display);
    return {m_display->EffectiveLast(), m_display->EffectiveFirst()};
}

foundation::DateTime CDialogChart::GetVisibleStartDate()
{
    return GetDateAtIndex(GetVisibleIndexRange().second);
}
foundation::DateTime CDialogChart::GetVisibleEndDate()
{
    return GetDateAtIndex(GetVisibleIndexRange().first);
}

int CDialogChart::GetLastIndex()
{
    DisplayLock lock(*m_display);
    return m_display->LastIndex();
}

int CDialogChart::StoredPointCount(int group)
{
    DisplayLock lock(*m_display);
    if (group < 0 || group >= static_cast<int>(m_display->Groups().size()))
        return 0;
    const auto& values = m_display->Groups()[group].values;
    // Counts finite values only, so gaps between stored points do not count and the result can be
    // smaller than the last index plus one.
    return static_cast<int>(std::count_if(values.begin(), values.end(), [](double v) { return std::isfinite(v); }));
}

// Brings the visible range back inside the data and then fits the scroll bar to it. It has to
// follow each change of the visible range, because the bar's visibility also decides how much
// height the layout leaves for the plot.
void CDialogChart::UpdateScrollBar()
{
    int first = 0;
    int last = 0;
    int lastIndex = 0;
    {
        DisplayLock lock(*m_display);
        lastIndex = m_display->LastIndex();
        first = m_display->EffectiveFirst();
        last = m_display->EffectiveLast();
        // A range that passes the last point is moved back with its length kept. With last index
        // 99 and a view of 50 to 120, the page is 71 points and the view becomes 29 to 99. A page
        // longer than the data starts at 0.
        if (lastIndex >= 0 && (last > lastIndex || first >= lastIndex)) {
            const int page = last - first + 1;
            first = std::max(0, lastIndex - page + 1);
            last = lastIndex;
            m_display->SetVisible(first, last);
        }
    }
    // Without the blocker, setRange and setValue would fire valueChanged and the scroll handler
    // would set the visible range again from inside this method.
    const QSignalBlocker blocker(m_scrollBar);
    if (lastIndex < 0 || (first == 0 && last == lastIndex)) {
        m_scrollBar->hide();
    } else {
        const int page = last - first + 1;
        m_scrollBar->setRange(0, std::max(0, lastIndex - page + 1));
        m_scrollBar->setPageStep(page);
        m_scrollBar->setValue(first);
        m_scrollBar->setVisible(m_showAxes);
    }
    if (m_scrollBar->isVisible())
        m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
    update();
}

// Takes the visible indexes as stored, where a negative one means no limit, so that undo can bring
// back a view of all the data even after more points have arrived. The callers hold the display's
// lock.
CDialogChart::ZoomRecord CDialogChart::CurrentRecord() const
{
    return {m_display->FirstDrawnGroup(), m_display->LastDrawnGroup(), m_display->FirstVisible(),
            m_display->LastVisible(),     m_display->StoredRange(),    m_display->FixedRange()};
}

// Remembers the view before a change that may take several steps, such as an axis drag. A record
// already pending is kept, so the state saved is that from before the first step.
void CDialogChart::PrepareUndoRecord()
{
    DisplayLock lock(*m_display);
    if (!m_pendingZoomRecord)
        m_pendingZoomRecord = CurrentRecord();
}

// Second half of the pair begun by PrepareUndoRecord. The pending record goes on the stack only if
// the visible range really differs from it, so a drag that ends where it began leaves no undo
// step. Negative limits are resolved to the first and last index first, so that "all data" and an
// explicit 0 to last compare as equal.
void CDialogChart::CommitUndoRecord()
{
    if (!m_pendingZoomRecord)
        return;
    DisplayLock lock(*m_display);
    const int lastIndex = m_display->LastIndex();
    const ZoomRecord& record = *m_pendingZoomRecord;
    const int recordFirst = record.firstVisible < 0 ? 0 : record.firstVisible;
    const int recordLast = record.lastVisible < 0 ? lastIndex : record.lastVisible;
    if (recordFirst != m_display->EffectiveFirst() || recordLast != m_display->EffectiveLast())
        m_undoStack.push_back(record);
    m_pendingZoomRecord.reset();
}

// Takes the newest record off the stack and restores visible range, value range and its fixed
// state together. An undo leaves no record itself, so repeated calls walk back step by step until
// the stack is empty.
void CDialogChart::UndoScaling()
{
    if (m_undoStack.empty())
        return;
    const ZoomRecord record = m_undoStack.back();
    m_undoStack.pop_back();
    {
        DisplayLock lock(*m_display);
        m_display->SetGroupRange(record.firstGroup, m_display->DateAxis() ? m_lastDataGroup : -1);
        const int lastIndex = m_display->LastIndex();
        const int first = record.firstVisible < 0 ? 0 : record.firstVisible;
        // The number of points may have shrunk since the record was made, so an end past the data
        // becomes the last index.
        const int last = record.lastVisible < 0 || record.lastVisible > lastIndex ? lastIndex : record.lastVisible;
        m_display->SetVisible(first, last);
        m_display->SetStoredRange(record.range);
        m_display->SetFixedRange(record.fixedRange);
    }
    UpdateScrollBar();
    update();
}

void CDialogChart::SetVisibleIndices(int first, int last)
{
    DisplayLock lock(*m_display);
    m_display->SetVisible(first, last);
}

// The common path of the date commands. The two undo calls have to enclose the change, and
// UpdateScrollBar comes before the commit because it may still shift the range that the commit
// compares.
void CDialogChart::ApplyDateRange(const foundation::DateTime& start, const foundation::DateTime& end)
{
    PrepareUndoRecord();
    const int first = DateToIndex(start, false);
    const int last = DateToIndex(end, false);
    SetVisibleIndices(first, last);
    UpdateScrollBar();
    CommitUndoRecord();
    update();
}

// Shows a span of the given length, starting at fromIndex or, if that is negative or not before
// the last point, ending at the last point. A length that would pass the data is cut at its first
// or last date, and a length of 0 runs to the end of the data.
void CDialogChart::ApplyRangePreset(double days, int fromIndex)
{
    const int lastIndex = GetLastIndex();
    if (lastIndex < 0)
        return;
    // Negative lengths are hours: -1 becomes 1/24 of a day, the unit in which dates are counted.
    const double length = days < 0 ? -days * kHour : days;
    const foundation::DateTime first = GetDateAtIndex(0);
    const foundation::DateTime last = GetDateAtIndex(lastIndex);
    if (fromIndex < 0 || fromIndex >= lastIndex) {
        // With data from day 100 to day 200, a length of 30 shows 170 to 200, while a length of
        // 183 would start before day 100 and so shows everything.
        const foundation::DateTime start = last - length;
        if (length != 0 && !(start < first))
            ApplyDateRange(start, last);
        else
            ApplyDateRange(first, last);
        return;
    }
    const foundation::DateTime start = GetDateAtIndex(fromIndex);
    const foundation::DateTime end = start + length;
    if (length != 0 && !(end > last))
        ApplyDateRange(start, end);
    else
        ApplyDateRange(start, last);
}

// Both starts are taken from the date of the last point, not from the clock: 1 January of its
// year, or midnight of its day. Data that begins later than that start is shown from its first
// point.
void CDialogChart::ApplyYearOrDayStart(bool year)
{
    const int lastIndex = GetLastIndex();
    if (lastIndex < 0)
        return;
    const foundation::DateTime first = GetDateAtIndex(0);
    const foundation::DateTime last = GetDateAtIndex(lastIndex);
    foundation::DateTime start = year ? foundation::DateTime(last.GetYear(), 1, 1) : last.DatePart();
    if (start < first)
        start = first;
    ApplyDateRange(start, last);
}

void CDialogChart::SelectDateRangeDialog()
{
    // Needs a dialog callback and a series or group id; the context menu greys the command out
    // when both ids are 0.
    if (!m_rangeDialogs.selectDates || (m_rangeSeriesId == 0 && m_rangeGroupId == 0))
        return;
    foundation::DateTime start = GetVisibleStartDate();
    foundation::DateTime end = GetVisibleEndDate();
    if (!m_rangeDialogs.selectDates(this, m_rangeSeriesId, m_rangeGroupId, start, end))
        return;
    PrepareUndoRecord();
    // A date that is invalid or 0 means that side was left open, and is passed on as -1, no limit.
    const bool startSet = start.IsValid() && start.Value() != 0.0;
    const bool endSet = end.IsValid() && end.Value() != 0.0;
    const int first = startSet ? DateToIndex(start, false) : -1;
    int last = endSet ? DateToIndex(end, false) : -1;
    // Equal dates would give a view of a single point, so one more point is added to leave an
    // interval to draw.
    if (startSet && endSet && start == end)
        last = first + 1;
    SetVisibleIndices(first, last);
    UpdateScrollBar();
    CommitUndoRecord();
    update();
}

void CDialogChart::SelectValueRangeDialog()
{
    if (!m_rangeDialogs.selectValues)
        return;
    ValueRangeChoice choice;
    {
        // The lock is held only while the choice is filled and again while the answer is applied,
        // not while the dialog is open, so workers can go on storing points meanwhile.
        const CDialogChartDisplay::ValueRange shown = ShownValueRange();
        DisplayLock lock(*m_display);
        choice.includeZero = !m_display->ExcludeZero();
        // While zero is included the proposed lower bound is 0, matching what the automatic range
        // shows, and not the smallest value.
        choice.from = choice.includeZero ? 0.0 : shown.low;
        choice.to = shown.high;
        choice.constant = m_display->FixedRange();
    }
    if (!m_rangeDialogs.selectValues(this, choice))
        return;
    {
        DisplayLock lock(*m_display);
        m_display->SetFixedRange(choice.constant);
        m_display->SetExcludeZero(!choice.includeZero);
        m_display->SetStoredRange({choice.from, choice.to});
    }
    update();
}

// Turning the automatic fit off freezes the range now on screen, so the picture does not jump;
// turning it on lets the range follow the data again. The shown range is read first because it is
// what gets frozen.
void CDialogChart::ToggleAutoFit()
{
    const CDialogChartDisplay::ValueRange shown = ShownValueRange();
    DisplayLock lock(*m_display);
    if (m_display->FixedRange()) {
        m_display->SetFixedRange(false);
    } else {
        m_display->SetStoredRange({m_display->ExcludeZero() ? shown.low : 0.0, shown.high});
        m_display->SetFixedRange(true);
    }
    update();
}

// Not const, as computing the ranges may work on the display, and this is why const methods of the
// chart reach it through a const_cast.
CDialogChartDisplay::ValueRange CDialogChart::ShownValueRange()
{
    DisplayLock lock(*m_display);
    return m_display->ComputeRanges();
}

void CDialogChart::ExecuteCommand(int command)
{
    for (const Preset& preset : kPresets)
        if (preset.command == command) {
            // Only presets that start at a point use m_selectedIndex, which BuildContextMenu sets
            // when the click was on the x axis. The others pass -1, which ApplyRangePreset takes
            // as "back from the end".
            ApplyRangePreset(preset.days, preset.fromPoint ? m_selectedIndex : -1);
            return;
        }
    switch (command) {
    case kAnalyzeDisplayed:
    case kAnalyzeAll:
        // Posted: the host acts after the menu has closed.
        QMetaObject::invokeMethod(
            this, [this, command] { emit AnalyzeRequested(command); }, Qt::QueuedConnection);
        break;
    case kAutoFit:
        ToggleAutoFit();
        break;
    case kIncludeZero: {
        DisplayLock lock(*m_display);
        m_display->SetExcludeZero(!m_display->ExcludeZero());
        update();
        break;
    }
    case kLogScale: {
        bool logarithmic = false;
        {
            DisplayLock lock(*m_display);
            logarithmic = m_display->Logarithmic();
        }
        SetLogScale(!logarithmic);
        update();
        break;
    }
    case kSelectRange:
        SelectDateRangeDialog();
        break;
    case kSelectValueRange:
        SelectValueRangeDialog();
        break;
    case kDisplayAll:
        PrepareUndoRecord();
        SetVisibleIndices(-1, -1);
        UpdateScrollBar();
        CommitUndoRecord();
        update();
        break;
    case kZoomIn: {
        const QRect plot = PlotRect();
        const int quarter = plot.width() / 4;
        // Zooms to half the plot's width around the mouse, with the centre kept a quarter away
        // from either edge so that the window stays inside. For a plot 400 wide starting at 50, a
        // mouse at 60 is moved to 150 and the pixels 50 to 249 are shown.
        const int centre = std::clamp(m_lastMouse.x(), plot.left() + quarter, plot.right() - quarter);
        ZoomToPixels(centre - quarter, centre - quarter + plot.width() / 2 - 1);
        break;
    }
    case kUndoScaling:
        UndoScaling();
        break;
    case kYearToDate:
        ApplyYearOrDayStart(true);
        break;
    case kSinceOpen:
        ApplyYearOrDayStart(false);
        break;
    default:
        break;
    }
}

// Divides the widget into legend, value labels, plot and x labels. The range is a parameter
// because the width of the value labels decides where the plot begins: a range with longer numbers
// moves the plot to the right. The scroll bar takes its height from the bottom only while it is
// visible.
CDialogChart::Layout CDialogChart::ComputeLayout(const CDialogChartDisplay::ValueRange& range) const
{
    Layout layout;
    QRect area = rect();
    if (m_scrollBar->isVisible())
        area.setBottom(area.bottom() - kScrollBarHeight);
    const int top = m_showLegend ? kLegendHeight : kMargin;
    if (m_showLegend)
        layout.legend = QRect(area.left(), area.top(), area.width(), kLegendHeight);
    if (!m_showAxes) {
        layout.plot =
            QRect(QPoint(area.left() + kMargin, top), QPoint(area.right() - kMargin, area.bottom() - kMargin));
        return layout;
    }
    QFont axisFont = font();
    axisFont.setPointSize(kAxisFontSize);
    const QFontMetrics fm(axisFont);
    // The labels are measured divided by the same multiplier that painting uses, so the space
    // reserved matches the text drawn.
    const int multiplier = CDialogChartDisplay::ValueMultiplierFor(range, m_display->Logarithmic());
    int labelWidth = 0;
    for (double v : dialogs::NiceTicks(range.low, range.high, m_display->Logarithmic()).values)
        labelWidth =
            std::max(labelWidth, fm.horizontalAdvance(QString::fromStdString(FormatAxisNumber(v / multiplier))));
    const int xLabelHeight = kTickLength + fm.height();
    const int left = area.left() + labelWidth + kAxisGap;
    const int bottom = area.bottom() - xLabelHeight - kMargin;
    // In a very low widget the bottom would rise above the top; the maximum keeps the plot two
    // pixels high.
    layout.plot = QRect(QPoint(left, top), QPoint(area.right() - kMargin, std::max(top + 1, bottom)));
    layout.valueLabels = QRect(QPoint(area.left(), layout.plot.top()), QPoint(left - 1, layout.plot.bottom()));
    layout.xLabels = QRect(QPoint(layout.plot.left(), layout.plot.bottom() + 1),
                           QPoint(layout.plot.right(), layout.plot.bottom() + xLabelHeight));
    return layout;
}

QRect CDialogChart::PlotRect() const
{
    const CDialogChartDisplay::ValueRange range = const_cast<CDialogChart*>(this)->ShownValueRange();
    return ComputeLayout(range).plot;
}

// Spreads the visible points evenly over the plot, whatever the gaps between their dates. With a
// plot starting at 50, 100 wide and showing indexes 10 to 20, index 15 lies at 50 + 5*100/10 =
// 100. A single visible point counts as one interval, which avoids a division by zero.
int CDialogChart::XOfIndex(int index, const QRect& plot) const
{
    const int first = m_display->EffectiveFirst();
    const int intervals = std::max(1, m_display->EffectiveLast() - first);
    return plot.left() + static_cast<int>(std::lround(static_cast<double>(index - first) * plot.width() / intervals));
}

// The inverse of XOfIndex, rounded to the nearest point: in the example there, x = 100 gives 10 +
// 50*10/100 = 15. It uses the stored layout, which callers therefore have to refresh first or take
// as last painted. The result stays within the visible range.
int CDialogChart::IndexAtX(int x) const
{
    const QRect plot = m_layout.plot;
    const int first = m_display->EffectiveFirst();
    const int last = m_display->EffectiveLast();
    const int intervals = std::max(1, last - first);
    const double offset = static_cast<double>(x - plot.left()) * intervals / std::max(1, plot.width());
    return std::clamp(first + static_cast<int>(std::lround(offset)), first, std::max(first, last));
}

namespace {
double ToAxis(double v, bool logarithmic)
{
    return logarithmic ? std::log10(v) : v;
}
} // namespace

// Paints in layers: background and axes, curves, markers, corner labels, legend, and last the
// rubber band. The lock is held throughout so that range, layout and points belong to the same
// state. Range, multiplier and layout are stored in members for later use.
void CDialogChart::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DisplayLock lock(*m_display);
    const bool logarithmic = m_display->Logarithmic();
    const CDialogChartDisplay::ValueRange range = m_display->ComputeRanges();
    m_shownRange = range;
    m_valueMultiplier = CDialogChartDisplay::ValueMultiplierFor(range, logarithmic);
    m_layout = ComputeLayout(range);
    const QRect plot = m_layout.plot;
    painter.fillRect(plot, Rgb(kDisplayBackground));
    QFont axisFont = font();
    axisFont.setPointSize(kAxisFontSize);
    painter.setFont(axisFont);
    const QFontMetrics fm(axisFont);

    const double axisLow = ToAxis(range.low, logarithmic);
    const double axisHigh = ToAxis(range.high, logarithmic);
    // A range whose bounds are equal would divide by zero in yOf, so its span counts as 1.
    const double axisSpan = axisHigh - axisLow != 0.0 ? axisHigh - axisLow : 1.0;
    auto yOf = [&](double v) { return plot.bottom() - (ToAxis(v, logarithmic) - axisLow) / axisSpan * plot.height(); };
    const int first = m_display->EffectiveFirst();
    const int last = m_display->EffectiveLast();

    if (m_showAxes) {
        painter.setPen(Qt::black);
        painter.drawLine(plot.bottomLeft(), plot.topLeft());
        painter.drawLine(plot.bottomLeft(), plot.bottomRight());
        for (double v : dialogs::NiceTicks(range.low, range.high, logarithmic).values) {
            // Ticks are rounded outward and may lie beyond the range; those would be drawn outside
            // the plot.
            if (v < range.low || v > range.high)
                continue;
            const int y = static_cast<int>(std::lround(yOf(v)));
            painter.drawLine(plot.left() - kTickLength, y, plot.left(), y);
            const QString text = QString::fromStdString(FormatAxisNumber(v / m_valueMultiplier));
            painter.drawText(QRect(m_layout.valueLabels.left(), y - fm.height() / 2,
                                   plot.left() - kTickLength - 2 - m_layout.valueLabels.left(), fm.height()),
                             Qt::AlignRight | Qt::AlignVCenter, text);
        }
        for (const XTick& tick : XAxisTicks(plot, fm)) {
            const int x = XOfIndex(tick.index, plot);
            const int w = fm.horizontalAdvance(tick.text);
            painter.drawLine(x, plot.bottom(), x, plot.bottom() + kTickLength);
            painter.drawText(QRect(x - w / 2, plot.bottom() + kTickLength, w, fm.height()), Qt::AlignCenter, tick.text);
        }
    }

    // One pixel wider than the plot because XOfIndex puts the last point at left + width, one past
    // QRect's right edge.
    painter.setClipRect(plot.adjusted(0, 0, 1, 1));
    painter.setRenderHint(QPainter::Antialiasing, true);
    const auto& groups = m_display->Groups();
    for (int g = m_display->FirstDrawnGroup(); g <= m_display->LastDrawnGroup(); ++g) {
        const CDialogChartDisplay::Group& group = groups[g];
        const std::uint32_t colour = GroupColour(group, g);
        const int end = std::min(last, static_cast<int>(group.values.size()) - 1);
        // Wide views draw one vertical stroke per pixel column instead of one segment per point.
        const bool aggregate = end - first > 2 * plot.width();
        QPointF previous;
        bool havePrevious = false;
        // No point has this x, so the first one always opens a new column.
        int column = std::numeric_limits<int>::min();
        double columnLow = 0;
        double columnHigh = 0;
        for (int i = std::max(first, 0); i <= end; ++i) {
            const double v = group.values[i];
            if (!std::isfinite(v) || (logarithmic && v <= 0.0)) {
                // A gap, or a value without a logarithm, ends the line, and the next drawable
                // point starts a new one instead of being joined across the gap.
                havePrevious = false;
                continue;
            }
            const auto pc = group.pointColours.find(i);
            painter.setPen(QPen(Rgb(pc != group.pointColours.end() ? pc->second : colour), 1.5));
            const QPointF point(XOfIndex(i, plot), yOf(v));
            if (aggregate) {
                const int x = static_cast<int>(point.x());
                if (x == column) {
                    // Screen y grows downward, so the lowest value of the column has the largest
                    // y. The stroke is widened as points arrive and redrawn over itself; leaving
                    // the loop early keeps the column's first point as the one the next column is
                    // joined to.
                    columnLow = std::max(columnLow, point.y());
                    columnHigh = std::min(columnHigh, point.y());
                    painter.drawLine(QPointF(x, columnLow), QPointF(x, columnHigh));
                    continue;
                }
                column = x;
                columnLow = columnHigh = point.y();
            }
            if (havePrevious)
                painter.drawLine(previous, point);
            else
                painter.drawPoint(point);
            previous = point;
            havePrevious = true;
        }
    }
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Markers of the training, cross-validation and testing ranges.
    const int firstGroup = m_display->FirstDrawnGroup();
    const std::uint32_t markerColour =
        firstGroup < static_cast<int>(groups.size()) ? GroupColour(groups[firstGroup], firstGroup) : kPalette[0];
    for (int m = 0; m < CDialogChartDisplay::kMarkerCount; ++m) {
        const int index = m_display->MarkerIndex()[m];
        // A negative index is a marker that has no place, and markers outside the visible range
        // are skipped.
        if (index < first || index > last || index < 0)
            continue;
        const int x = XOfIndex(index, plot);
        painter.setPen(Rgb(markerColour));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const QString text = QString(kMarkerNames[m]) + " ";
        const QColor fill = Rgb(markerColour);
        // Dark text on bright fills, light text on dark ones: 0xFF0000 and 0x008000 get dark ink,
        // black gets light ink.
        const QColor ink =
            fill.red() >= 208 || fill.green() >= 128 ? QColor(0x40, 0x40, 0x40) : QColor(0xC0, 0xC0, 0xC0);
        painter.save();
        const bool start = m < CDialogChartDisplay::kTrainingEnd;
        // After the turn by 90 degrees the text runs downward and its height extends to the left
        // of the origin. A start label therefore moves right by its height as well, to sit right
        // of its line, while an end label sits left of it. Both point into the range they bound.
        painter.translate(start ? x + kMarkerLabelGap + fm.height() : x - kMarkerLabelGap, plot.top());
        painter.rotate(90);
        const QRect label(0, 0, fm.horizontalAdvance(text), fm.height());
        painter.fillRect(label, fill);
        painter.setPen(ink);
        painter.drawText(label, Qt::AlignCenter, text);
        painter.restore();
    }

    // Corners are numbered 1 upper left, 3 upper right, 5 lower right and 7 lower left; other
    // numbers end up at the upper left. An invalid colour leaves the background unpainted.
    auto cornerLabel = [&](const QString& text, int corner, const QColor& fill) {
        const QSize size(fm.horizontalAdvance(text), fm.height());
        QPoint at(plot.left() + 1, plot.top() + 1);
        if (corner == 3 || corner == 5)
            at.setX(plot.right() - size.width());
        if (corner == 5 || corner == 7)
            at.setY(plot.bottom() - size.height());
        const QRect box(at, size);
        if (fill.isValid())
            painter.fillRect(box, fill);
        painter.setPen(Qt::black);
        painter.drawText(box, Qt::AlignCenter, text);
    };
    if (m_valueMultiplier > 1)
        cornerLabel(" x" + QString::number(m_valueMultiplier) + " ", 1, Rgb(kMultiplierFill));
    if (!m_display->Title().empty())
        cornerLabel(" " + QString::fromStdString(m_display->Title()) + " ", m_display->TitleCorner(), QColor());
    painter.setClipping(false);

    if (m_showLegend) {
        int x = m_layout.legend.left() + kMargin;
        for (int g = m_display->FirstDrawnGroup(); g <= m_display->LastDrawnGroup(); ++g) {
            // Groups without a name take no room in the legend, so the following names move up to
            // the left.
            if (groups[g].name.empty())
                continue;
            const QString name = QString::fromStdString(groups[g].name);
            const int y = m_layout.legend.center().y();
            painter.fillRect(QRect(x, y - 4, 16, 8), Rgb(GroupColour(groups[g], g)));
            painter.setPen(Qt::black);
            painter.drawText(QPoint(x + 20, y + fm.ascent() / 2), name);
            x += 32 + fm.horizontalAdvance(name);
        }
    }

    if (m_bandActive) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawRect(QRect(m_bandStart, m_bandEnd).normalized());
    }
}

void CDialogChart::resizeEvent(QResizeEvent*)
{
    if (m_scrollBar->isVisible())
        m_scrollBar->setGeometry(0, height() - kScrollBarHeight, width(), kScrollBarHeight);
}

// Works out the layout anew instead of using the stored one, so it is right even when the range
// has changed since the last paint. The plot is tested first because the x-axis band shares its
// bottom row of pixels.
CDialogChart::Region CDialogChart::HitRegion(QPoint point) const
{
    if (!m_showAxes)
        return kNoRegion;
    const Layout layout = ComputeLayout(const_cast<CDialogChart*>(this)->ShownValueRange());
    if (layout.plot.contains(point))
        return kPlot;
    // The half of an axis that is hit decides which end a drag moves: the upper half of the value
    // axis moves the high bound, the lower half the low one.
    if (layout.valueLabels.contains(point))
        return point.y() < layout.valueLabels.center().y() ? kValueUpper : kValueLower;
    const QRect band(QPoint(layout.xLabels.left(), layout.plot.bottom()), layout.xLabels.bottomRight());
    if (band.contains(point))
        return point.x() < band.left() + band.width() / 2 ? kXLeft : kXRight;
    return kNoRegion;
}

void CDialogChart::mousePressEvent(QMouseEvent* event)
{
    m_lastMouse = event->pos();
    if (!m_showAxes || event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    m_layout = ComputeLayout(ShownValueRange());
    const Region region = HitRegion(event->pos());
    m_dragStartPoint = event->pos();
    if (region == kValueLower || region == kValueUpper) {
        // Range and axis extent are saved at the press, and each move computes from them and not
        // from the previous move, so rounding does not add up over a drag. Both pairs hold the
        // high or far end first.
        const CDialogChartDisplay::ValueRange range = ShownValueRange();
        m_dragRange = {range.high, range.low};
        m_dragAxisExtent = {m_layout.valueLabels.bottom(), m_layout.valueLabels.top()};
        m_dragMode = region;
    } else if (region == kXLeft || region == kXRight) {
        const auto [high, low] = GetVisibleIndexRange();
        m_dragRange = {high, low};
        m_dragAxisExtent = {m_layout.xLabels.right(), m_layout.xLabels.left()};
        m_dragMode = region;
        // Only index changes can be undone, so value-axis drags prepare no record. The release
        // commits this one.
        PrepareUndoRecord();
    } else if (region == kPlot) {
        m_bandActive = true;
        m_bandStart = m_bandEnd = event->pos();
    }
}

void CDialogChart::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->pos();
    const bool moved = point != m_lastMouse;
    if (moved && m_tip->IsVisible())
        m_tip->Hide();
    m_lastMouse = point;
    if (m_dragMode == 0) {
        if (moved && m_showAxes) {
            // Each movement starts the timer over, so the tip comes only after the mouse has
            // rested for the whole delay.
            if (m_tipsEnabled)
                m_hoverTimer.start(CChartTip::kHoverDelayMs);
            if (m_bandActive) {
                // The band is kept inside the plot even when the mouse leaves it, so its ends
                // always convert to visible points.
                m_bandEnd = QPoint(std::clamp(point.x(), m_layout.plot.left() + 1, m_layout.plot.right()),
                                   std::clamp(point.y(), m_layout.plot.top() + 1, m_layout.plot.bottom() - 1));
                update();
            }
        }
        return;
    }
    const double high = m_dragRange.first;
    const double low = m_dragRange.second;
    const bool logarithmic = m_logScale && low > 0.0 && high > 0.0;
    auto axis = [&](double v) { return logarithmic ? std::log10(v) : v; };
    auto back = [&](double v) { return logarithmic ? std::pow(10.0, v) : v; };
    if (m_dragMode == kValueLower || m_dragMode == kValueUpper) {
        const int bottom = m_dragAxisExtent.first;
        const int top = m_dragAxisExtent.second;
        const int y0 = m_dragStartPoint.y();
        CDialogChartDisplay::ValueRange range{low, high};
        if (m_dragMode == kValueLower) {
            const int y = std::max(point.y(), top + 1);
            // The high bound stays and the low one moves so that the grabbed value follows the
            // mouse. With top 0 and a range of 0 to 100, dragging from y = 80 to y = 160 gives 100
            // - 100*80/160 = 50. Keeping y below top + 1 at the least prevents a division by zero
            // or a flipped range.
            range.low = std::floor(back(axis(high) - (axis(high) - axis(low)) * (y0 - top) / (y - top)));
        } else {
            const int y = std::min(point.y(), bottom - 1);
            range.high = std::ceil(back(axis(low) + (axis(high) - axis(low)) * (bottom - y0) / (bottom - y)));
        }
        DisplayLock lock(*m_display);
        m_display->SetStoredRange(range);
        // Without a fixed range the automatic fit would replace the dragged bounds at the next
        // paint.
        m_display->SetFixedRange(true);
        m_display->SetExcludeZero(true);
    } else {
        const int right = m_dragAxisExtent.first;
        const int left = m_dragAxisExtent.second;
        const int x0 = m_dragStartPoint.x();
        const int endIndex = static_cast<int>(high);
        const int startIndex = static_cast<int>(low);
        if (m_dragMode == kXLeft) {
            const int x = std::min(point.x(), right - 1);
            // Same rule across: the end index stays and the grabbed point follows the mouse. For
            // indexes 100 to 200, right edge 400 and a drag from x = 200 to x = 300, the start
            // becomes 200 - 100*200/100 = 0. Rounding goes outward, and the result is held inside
            // the data.
            const int first =
                std::max(0, static_cast<int>(std::floor(endIndex - static_cast<double>(endIndex - startIndex) *
                                                                       (right - x0) / (right - x))));
            SetVisibleIndices(first, endIndex);
        } else {
            const int x = std::max(point.x(), left + 1);
            const int last = std::min(
                GetLastIndex(), static_cast<int>(std::ceil(startIndex + static_cast<double>(endIndex - startIndex) *
                                                                            (x0 - left) / (x - left))));
            SetVisibleIndices(startIndex, last);
        }
        UpdateScrollBar();
    }
    update();
}

void CDialogChart::mouseReleaseEvent(QMouseEvent* event)
{
    m_lastMouse = event->pos();
    if (m_dragMode != 0) {
        if (m_dragMode == kXLeft || m_dragMode == kXRight)
            CommitUndoRecord();
        m_dragMode = 0;
        return;
    }
    if (!m_bandActive)
        return;
    m_bandActive = false;
    update();
    if (std::abs(m_bandEnd.x() - m_bandStart.x()) > kBandMinimum)
        ZoomToPixels(m_bandStart.x(), m_bandEnd.x());
}

// Zooms to the points nearest to two pixel positions, in either order. It saves the record itself
// instead of using the prepare and commit pair, because it can tell beforehand whether anything
// would change: a single point or the range already shown returns without an undo step.
void CDialogChart::ZoomToPixels(int x1, int x2)
{
    // IndexAtX reads this layout, so it is refreshed before the pixels are converted.
    m_layout = ComputeLayout(ShownValueRange());
    {
        DisplayLock lock(*m_display);
        const int a = IndexAtX(x1);
        const int b = IndexAtX(x2);
        const ZoomRecord record = CurrentRecord();
        const int low = std::min(a, b);
        const int high = std::max(a, b);
        if (a == b || (low == m_display->EffectiveFirst() && high == m_display->EffectiveLast()))
            return;
        m_display->SetVisible(low, high);
        m_undoStack.push_back(record);
    }
    UpdateScrollBar();
    update();
}

// On the value axis a double click first leads back to an automatic range without zero; from
// there, further ones switch zero on and off. A fixed range, as left by an axis drag, is released
// by the first one.
void CDialogChart::mouseDoubleClickEvent(QMouseEvent* event)
{
    const Region region = HitRegion(event->pos());
    if (region != kValueLower && region != kValueUpper) {
        QWidget::mouseDoubleClickEvent(event);
        return;
    }
    DisplayLock lock(*m_display);
    if (m_display->FixedRange() || !m_display->ExcludeZero()) {
        m_display->SetFixedRange(false);
        m_display->SetExcludeZero(true);
    } else {
        m_display->SetExcludeZero(false);
    }
    update();
}

void CDialogChart::AddMenuItem(QMenu& menu, int command)
{
    QAction* action = menu.addAction(command == kAnalyzeAll ? (m_axisMode == kDateMode ? "Analyze All Available &Dates"
                                                                                       : "Analyze All Available &Data")
                                                            : CommandText(command));
    // contextMenuEvent reads the command number back from the chosen action, so an item without it
    // could not be carried out.
    action->setData(command);
}

// Builds the menu for the region under the point without showing it. Charts without axes have no
// menu and get null. The hover timer is stopped so that no tip pops up over the open menu.
std::unique_ptr<QMenu> CDialogChart::BuildContextMenu(QPoint point)
{
    if (!m_showAxes)
        return nullptr;
    m_hoverTimer.stop();
    m_lastMouse = point;
    m_layout = ComputeLayout(ShownValueRange());
    const Region region = HitRegion(point);
    const bool dateMode = m_axisMode == kDateMode;
    auto menu = std::make_unique<QMenu>(this);
    int first = 0;
    int last = 0;
    int lastIndex = 0;
    bool logarithmic = false;
    bool fixed = false;
    bool excludeZero = false;
    {
        DisplayLock lock(*m_display);
        first = m_display->EffectiveFirst();
        last = m_display->EffectiveLast();
        lastIndex = m_display->LastIndex();
        logarithmic = m_display->Logarithmic();
        fixed = m_display->FixedRange();
        excludeZero = m_display->ExcludeZero();
    }
    auto add = [&](QMenu& m, std::initializer_list<int> commands) {
        for (int command : commands) {
            // A 0 in a command list stands for a separator.
            if (command == 0)
                m.addSeparator();
            else
                AddMenuItem(m, command);
        }
    };
    const bool wholeVisible = first == 0 && last == lastIndex;
    if (region == kValueLower || region == kValueUpper) {
        menu->setTitle("Y Axis");
        add(*menu, {kSelectValueRange, kAutoFit, kIncludeZero});
        if (dateMode)
            add(*menu, {0, kLogScale});
    } else if (region == kXLeft || region == kXRight) {
        const QRect plot = m_layout.plot;
        // Remembers the clicked point for the "from point" commands. With 100 points visible from
        // index 100 and a click halfway along, this gives 150. At the right edge it comes to one
        // past the last visible index, which ApplyRangePreset handles as the end when the view
        // reaches the last point.
        m_selectedIndex =
            first + (point.x() - plot.left()) * (last - first + 1) / std::max(1, plot.right() - plot.left());
        if (!dateMode) {
            menu->setTitle("X Axis (Non-Date Axis)");
            add(*menu, {kDisplayAll, 0, kZoomIn, kUndoScaling});
        } else {
            menu->setTitle(m_intradayAxis ? "X Axis (Intraday)" : "X Axis (End-of-Day)");
            add(*menu, {kSelectRange, 0});
            QMenu* from = menu->addMenu("Display Data from &Point");
            QMenu* atEnd = menu->addMenu("Display Data at &End");
            if (m_intradayAxis) {
                add(*from, {kOneHour, kOneDay, kOneWeek, kOneMonth, 0, kToEnd});
                add(*atEnd, {kLastHour, kLastDay, kLastWeek, kLastMonth, 0, kSinceOpen});
            } else {
                add(*from, {kOneWeek, kOneMonth, kOneQuarter, kSixMonths, kOneYear, kTwoYears, kFiveYears, 0, kToEnd});
                add(*atEnd, {kLastWeek, kLastMonth, kLastQuarter, kLastSixMonths, kLastYear, kLastTwoYears,
                             kLastFiveYears, 0, kYearToDate});
            }
            add(*menu, {kDisplayAll, 0, kAnalyzeDisplayed, kAnalyzeAll, 0, kZoomIn, kUndoScaling});
        }
    } else {
        menu->setTitle("No Group");
        if (dateMode)
            add(*menu, {kAnalyzeDisplayed, kAnalyzeAll, 0, kLogScale, 0});
        add(*menu, {kZoomIn, kUndoScaling});
    }
    // Visits the top-level entries only; the items of the two submenus stay enabled. Separators
    // and submenu titles carry no data, so their command reads as 0 and matches nothing.
    for (QAction* action : menu->actions()) {
        const int command = action->data().toInt();
        if (command == kZoomIn && !dateMode && region != kXLeft && region != kXRight)
            action->setEnabled(m_layout.plot.contains(point));
        if (command == kUndoScaling)
            action->setEnabled(!m_undoStack.empty());
        if (command == kSelectRange)
            action->setEnabled(m_rangeSeriesId != 0 || m_rangeGroupId != 0);
        if (command == kAnalyzeDisplayed)
            action->setEnabled(!wholeVisible);
        if (command == kLogScale) {
            action->setCheckable(true);
            action->setChecked(logarithmic);
        }
        if (command == kAutoFit && !dateMode) {
            action->setCheckable(true);
            action->setChecked(!fixed);
        }
        if (command == kIncludeZero && !dateMode) {
            action->setCheckable(true);
            action->setChecked(!excludeZero);
            action->setEnabled(!fixed);
        }
    }
    return menu;
}

void CDialogChart::contextMenuEvent(QContextMenuEvent* event)
{
    std::unique_ptr<QMenu> menu = BuildContextMenu(event->pos());
    if (!menu)
        return;
    // exec returns null when the menu is closed without a choice.
    if (QAction* chosen = menu->exec(event->globalPos()))
        ExecuteCommand(chosen->data().toInt());
}

// Only the horizontal distance counts: anywhere in the plot's height within 5 pixels of a point's
// x finds it, however far the curve is. When points lie closer together than that, the nearest one
// is taken.
std::optional<int> CDialogChart::FindPointAt(QPoint point)
{
    DisplayLock lock(*m_display);
    const QRect plot = m_layout.plot;
    if (!plot.contains(point) || m_display->LastIndex() < 0)
        return std::nullopt;
    const int index = IndexAtX(point.x());
    if (std::abs(XOfIndex(index, plot) - point.x()) > kHitDistance)
        return std::nullopt;
    return index;
}

// An empty result means no tip. Date mode shows groups 1 and 2 at the index under the date of
// group 0; the curve modes show groups 0 and 1.
std::string CDialogChart::HoverTipText(int index)
{
    if (!m_tipsEnabled || index < 0)
        return {};
    DisplayLock lock(*m_display);
    if (m_axisMode == kDateMode)
        return "Values for " + m_display->PointLabel(0, index) +
               "\n\n     Equity: " + dialogs::FormatNumber(m_display->PointValue(1, index), kEquityFormat) +
               "\nBuy/Hold: " + dialogs::FormatNumber(m_display->PointValue(2, index), kEquityFormat);
    const bool genetic = m_axisMode == kGeneticCurve;
    // Generations are numbered from 0 and epochs from 1 plus an offset, the same numbers that
    // XAxisTicks writes on the axis.
    std::string text = genetic ? "Genetic Curve at Generation #" + std::to_string(index)
                               : "Learning Curve at Epoch #" + std::to_string(m_epochOffset + index + 1);
    for (int g = 0; g <= 1; ++g) {
        const double v = m_display->PointValue(g, index);
        // Zero counts as "no value" here, so its line is left out.
        if (!std::isfinite(v) || v == 0.0)
            continue;
        text += g == 0 ? (genetic ? "\n\nTraining Fitness: " : "\n\nTraining Error: ")
                       : (genetic ? "\n\nCrossVal Fitness: " : "\n\nCrossVal Error: ");
        text += dialogs::InUserLocale(foundation::FormatDouble(v, 4, false));
        // The first point has nothing before it and gets the null value, which fails the finite
        // test below. A previous value of zero is excluded because the change is divided by it:
        // from 0.05 to 0.04 gives -20 percent.
        const double p = index > 0 ? m_display->PointValue(g, index - 1) : CDialogChartDisplay::kNullPoint;
        if (std::isfinite(p) && p != 0.0) {
            const double change = (v - p) / p * 100.0;
            text += "\nChange: " + std::string(change >= 0 ? "+" : "") +
                    dialogs::InUserLocale(foundation::FormatDouble(change, 4, false)) + "%";
        }
    }
    return text;
}

void CDialogChart::ShowHoverTip()
{
    if (!m_tipsEnabled || !m_showAxes)
        return;
    // The mouse may rest between points or outside the plot when the timer fires, and then nothing
    // is shown.
    const std::optional<int> index = FindPointAt(m_lastMouse);
    if (!index)
        return;
    const std::string text = HoverTipText(*index);
    if (text.empty())
        return;
    const QPoint global = mapToGlobal(m_lastMouse);
    m_tip->Show(text, global.x(), global.y(), this, kTipDurationMs);
}

// Chooses the labelled points of the x axis with their texts, for both painting and XAxisLabels.
// An empty or reversed visible range has no ticks.
std::vector<CDialogChart::XTick> CDialogChart::XAxisTicks(const QRect& plot, const QFontMetrics& fm) const
{
    std::vector<XTick> ticks;
    const int first = m_display->EffectiveFirst();
    const int last = m_display->EffectiveLast();
    if (last < first || last < 0)
        return ticks;
    std::vector<int> indexes;
    dialogs::DateUnit unit = dialogs::DateUnit::Days;
    if (m_display->DateAxis()) {
        // Dates label the points where a calendar unit begins, about one per label's width.
        const int labelWidth = fm.horizontalAdvance(QStringLiteral("Mmm 0000 "));
        // A named empty vector lets the conditional below yield a reference; with a temporary in
        // its place the whole date vector would be copied at each paint.
        const std::vector<double> none;
        const auto& groups = m_display->Groups();
        const dialogs::DateTicks dated = dialogs::CalendarTicks(groups.empty() ? none : groups[0].values, first, last,
                                                                std::max(2, plot.width() / std::max(1, labelWidth)));
        unit = dated.unit;
        indexes.assign(dated.indexes.begin(), dated.indexes.end());
    } else {
        // With few points the step can fall below 1 and two ticks round to the same index. The
        // second has the same x as the first, so the overlap test below drops it.
        for (double t : dialogs::NiceTicks(first, std::max(last, first + 1), false).values)
            indexes.push_back(static_cast<int>(std::lround(t)));
    }
    int lastRight = std::numeric_limits<int>::min();
    for (int index : indexes) {
        if (index < first || index > last)
            continue;
        QString text;
        if (m_display->DateAxis())
            text = QString::fromStdString(dialogs::DateLabel(m_display->PointValue(0, index), unit));
        else if (m_axisMode == kGeneticCurve)
            text = QString::number(index);
        else
            text = QString::number(m_epochOffset + index + 1);
        // A label that would touch the one before it is left out.
        const int x = XOfIndex(index, plot);
        const int w = fm.horizontalAdvance(text);
        if (x - w / 2 <= lastRight)
            continue;
        ticks.push_back({index, text});
        // Four pixels of space are kept after each label.
        lastRight = x + w / 2 + 4;
    }
    return ticks;
}

// Gives the labels that painting would draw for the current state, using the same font, layout and
// tick choice, without needing a paint first.
std::vector<std::string> CDialogChart::XAxisLabels()
{
    DisplayLock lock(*m_display);
    QFont axisFont = font();
    axisFont.setPointSize(kAxisFontSize);
    const QFontMetrics fm(axisFont);
    std::vector<std::string> labels;
    for (const XTick& tick : XAxisTicks(ComputeLayout(m_display->ComputeRanges()).plot, fm))
        labels.push_back(tick.text.toStdString());
    return labels;
}

// Applies the same multiplier and range filter as painting, so the texts match the labels on the
// axis; the multiplier itself is not part of them.
std::vector<std::string> CDialogChart::ValueAxisLabels()
{
    const CDialogChartDisplay::ValueRange range = ShownValueRange();
    bool logarithmic = false;
    {
        DisplayLock lock(*m_display);
        logarithmic = m_display->Logarithmic();
    }
    const int multiplier = CDialogChartDisplay::ValueMultiplierFor(range, logarithmic);
    std::vector<std::string> labels;
    for (double v : dialogs::NiceTicks(range.low, range.high, logarithmic).values)
        if (v >= range.low && v <= range.high)
            labels.push_back(FormatAxisNumber(v / multiplier));
    return labels;
}
