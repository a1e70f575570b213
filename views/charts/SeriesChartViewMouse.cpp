// What the chart view does under the keys and the mouse: the crosshair, hit tests and selection,
// drags of sub-charts, fields, splitters and axes, the rubber band, and the hover tip and
// status-bar readout of the point under the pointer.

#include "views/charts/SeriesChartView.h"

#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateFormatFlags.h"
#include "foundation/time/DateTime.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QRubberBand>
#include <QTimer>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <tuple>

using namespace viewmodel;

namespace {

// A rubber band narrower than this is a click, not a zoom.
constexpr int kMinimumBandPixels = 3;
// The splitter reaches this far below a sub-chart's plot.
constexpr int kSplitterPixels = 10;
// The hover tip stays this long.
constexpr int kTipDurationMs = 5000;
// A bar's date as its points are labelled: in the user's date format, the time (without seconds)
// before it for an intraday bar.
constexpr unsigned kPointDateFlags =
    foundation::kTimeNoSeconds | foundation::kTimeBeforeDate | foundation::kDateTimeTwoBlanks;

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

// Both tables are indexed by the number of the SignalLevel enumerator, so a level added or moved
// there has to be added or moved in both of them.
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
    // SetDragMode unsets the cursor for kNone instead of asking here, so the arrow after the
    // switch is a fallback that gives the function a value on each path.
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

// The comparison is with the text kTrue, so any other stored text counts as off.
bool IsSettingTrue(const UserSettingKey& key)
{
    return foundation::App().GetSetting(key.key, key.defaultValue) == UserSettingKeys::kTrue;
}

} // namespace

void CSeriesChartView::keyPressEvent(QKeyEvent* event)
{
    const auto [first, last] = GetVisibleBars();
    // A page is nine tenths of the visible bars, which leaves some of the old bars in view: a
    // range from -0.5 to 99.5 is 100 bars wide and scrolls by 90. The lower bound of 1 keeps the
    // page keys moving when the range is so narrow that the product rounds to zero.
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
        // The whole bar count is at least as far as any bar lies from the first one, so Home and
        // End need not know where the view stands now.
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
        // Keys without a meaning here go to the base class, which ignores them so that the parent
        // widget can have them.
        QWidget::keyPressEvent(event);
        return;
    }
}

bool CSeriesChartView::IsCrosshairVisible() const
{
    return !GetShownCrosshairLines().empty();
}

// The list holds the lines that are visible now, as pixel end points in the plot. The null test
// covers the time before the horizontal line has been created, which lets IsCrosshairVisible and
// HideCrosshair be called that early.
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

// The two settings become one bit mask, so ToggleCrosshairLine can flip a single line and
// MoveCrosshair can test each one without reading the settings again at every mouse move.
void CSeriesChartView::ReadCrosshairSettings()
{
    m_crosshairEnabled = (IsSettingTrue(UserSettingKeys::kChartLineHorizontal) ? kHorizontalLine : 0) |
                         (IsSettingTrue(UserSettingKeys::kChartLineVertical) ? kVerticalLine : 0);
}

// The argument is one of the mask bits. Whatever is not kHorizontalLine is stored under the key of
// the vertical line.
void CSeriesChartView::ToggleCrosshairLine(int line)
{
    const UserSettingKey& key =
        line == kHorizontalLine ? UserSettingKeys::kChartLineHorizontal : UserSettingKeys::kChartLineVertical;
    const bool on = (m_crosshairEnabled & line) == 0;
    // Without a pool the setting is not stored, but the mask below changes all the same, so the
    // toggle still works in this view.
    if (CDatabaseManager* pool = m_doc->GetPool())
        pool->SetSetting(key.key, on ? UserSettingKeys::kTrue : UserSettingKeys::kFalse);
    foundation::App().SetProcessingState(foundation::kProcessingDisplaySettingsChanged);
    m_crosshairEnabled = on ? (m_crosshairEnabled | line) : (m_crosshairEnabled & ~line);
    // The lines vanish until the next mouse move, when MoveCrosshair shows them again according to
    // the new mask.
    HideCrosshair();
}

void CSeriesChartView::HideCrosshair()
{
    // Leaving early saves a repaint of the layer, and it also covers the horizontal line being
    // null: MoveCrosshair shows no line before that one exists.
    if (!IsCrosshairVisible())
        return;
    for (QCPItemLine* line : m_verticalLines)
        line->setVisible(false);
    m_horizontalLine->setVisible(false);
    m_crosshairLayer->replot();
}

void CSeriesChartView::MoveCrosshair(const QPoint& pos)
{
    // The code below takes the front sub-chart and the horizontal line for granted, so a move that
    // arrives before the plot is built has to stop here.
    if (!m_horizontalLine || m_rects.empty())
        return;
    const Hit hit = HitTestDisplays(pos);
    // Lines stand only in a plot, and not before the chart was drawn again after a hover tip.
    const bool inPlot = hit.subchart >= 0 && hit.region == Region::kPlot && !m_crosshairHold;
    // Each sub-chart has its own vertical line at the same index as its rect, and all of them
    // stand at the pointer's x, so one bar can be followed through the whole stack. The two
    // vectors must therefore be built with matching lengths.
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const QRect plot = m_rects[i]->rect();
        m_verticalLines[i]->setVisible(inPlot && (m_crosshairEnabled & kVerticalLine));
        m_verticalLines[i]->start->setPixelPosition(QPointF(pos.x(), plot.top() + 1));
        m_verticalLines[i]->end->setPixelPosition(QPointF(pos.x(), plot.bottom()));
    }
    m_horizontalLine->setVisible(inPlot && (m_crosshairEnabled & kHorizontalLine));
    if (inPlot) {
        QCPAxisRect* rect = m_rects[static_cast<std::size_t>(hit.subchart)];
        // There is a single horizontal line for all sub-charts. Its clip rect has to follow the
        // pointer, or the line would be cut off by the sub-chart it stood in before.
        m_horizontalLine->setClipAxisRect(rect);
        m_horizontalLine->start->setPixelPosition(QPointF(rect->rect().left() + 1, pos.y()));
        m_horizontalLine->end->setPixelPosition(QPointF(rect->rect().right(), pos.y()));
    }
    QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
    // Bars sit at whole coordinates and reach half a unit to either side, so rounding gives the
    // bar under the pointer: 41.6 belongs to bar 42. The key axis of the first sub-chart serves
    // for all of them.
    const long bar = std::lround(keys->pixelToCoord(pos.x()));
    const auto& dates = m_doc->GetDates();
    // The index is checked against the dates before use, because the axis can reach past the first
    // and the last bar. Off the data the previous text simply stays.
    if (m_plot->axisRectAt(pos) && bar >= 0 && bar < static_cast<long>(dates.size())) {
        // The date shown is the bar's own, read from the loaded data.
        const foundation::DateTime date(dates[static_cast<std::size_t>(bar)]);
        QString text = QString::fromStdString(foundation::App().FormatDate(date, kPointDateFlags));
        for (auto* p : m_plottables) {
            double value = 0;
            if (p->ValueAt(bar, value))
                text += QStringLiteral("   %1: %2").arg(p->name()).arg(value, 0, 'g', 8);
        }
        // Several pixels share a bar, so most moves yield the same text; the signal goes out when
        // it differs.
        if (text != m_status) {
            m_status = text;
            emit statusTextChanged(m_status);
        }
    }
    // The crosshair's own layer repaints alone.
    m_crosshairLayer->replot();
}

// Watches the plot's events before the plot sees them. A true result from one of the handlers
// consumes the event, so QCustomPlot's own handling does not run on top of ours; a false one lets
// the event go on as usual.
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
    // The timer has to stop here as well, or a tip could still open for a point the pointer has
    // already left.
    case QEvent::Leave:
        m_hoverTimer->stop();
        HideCrosshair();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Works in two passes, the exact areas first (plots, value axis strips, date axis) and then the
// looser ones by height alone. The order matters: a point on a value axis is also level with its
// plot, and a point on the date axis is also below the last one, so the second pass would report
// them as kBeside and kBelow.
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
        // The strip is split at the middle of the plot. Which half is grabbed decides which end of
        // the value range a drag moves.
        if (besideAxis && pos.y() >= plot.top() && pos.y() <= plot.bottom())
            return {i, pos.y() < plot.center().y() ? Region::kValueUpper : Region::kValueLower};
        // The date axis stands below the last sub-chart.
        if (i == count - 1 && pos.y() > plot.bottom() && pos.y() <= outer.bottom() && pos.x() >= plot.left() &&
            pos.x() <= plot.right())
            return {i, pos.x() >= (plot.left() + plot.right()) / 2 ? Region::kDateRight : Region::kDateLeft};
    }
    // The rows are walked from top to bottom. With a plot ending at 200 and the next starting at
    // 220, y 207 is 7 pixels below and hits the splitter of the upper one, while y 215 is too far
    // down for it, lies above the next plot and hits nothing.
    for (int i = 0; i < count; ++i) {
        const QRect plot = m_rects[static_cast<std::size_t>(i)]->rect();
        if (plot.top() > pos.y())
            continue;
        if (pos.y() <= plot.bottom())
            return {i, Region::kBeside};
        // The last sub-chart has no splitter, since there is no row below it to trade height with.
        // Everything under its plot that is not the date axis counts as kBelow, whatever the
        // distance.
        if (i == count - 1)
            return {i, Region::kBelow};
        if (pos.y() - plot.bottom() <= kSplitterPixels)
            return {i, Region::kSplitter};
    }
    return {};
}

// Fields and plottables are tied together by the display object they share, not by position,
// because the two lists need not run in step. FieldOfPlottable goes the other way by the same
// rule.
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

// The result is -1 for a null plottable, for one of another class, whose cast yields null and ends
// the loop at once, and for one whose display belongs to no field of the document.
int CSeriesChartView::FieldOfPlottable(const QCPAbstractPlottable* plottable) const
{
    const auto* ours = dynamic_cast<const CPixelColumnPlottable*>(plottable);
    const auto& fields = m_doc->GetViewFields();
    for (std::size_t f = 0; ours && f < fields.size(); ++f)
        if (fields[f]->GetDisplay() == ours->GetDisplay())
            return static_cast<int>(f);
    return -1;
}

// Looks at the legend first and then at the curves of the sub-chart under the point. A legend item
// yields its field with bar -1, by which OnDoubleClick and BuildHoverTip tell it from a point on a
// curve.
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
        // A plottable belongs to a sub-chart through its value axis, so curves drawn in other
        // sub-charts are passed over here.
        if (p->valueAxis() != valueAxis)
            continue;
        // selectTest returns a negative value when the plottable cannot be hit, and otherwise a
        // distance in pixels.
        const double d = p->selectTest(pos, false);
        if (d < 0 || d > m_plot->selectionTolerance())
            continue;
        const int field = FieldOfPlottable(p);
        // The selected field wins over any nearer one, so a curve stays within reach where several
        // overlap. With curves tried in the order A at 2 pixels, the selected B at 5 and C at 1, A
        // is taken first, B replaces it, and C loses although it is nearest. Without a selected
        // curve in reach the nearest wins, and of equal ones the first.
        const bool wins = field == selected || !found || (found->field != selected && d < nearest);
        if (!wins)
            continue;
        found = DataPoint{field, std::lround(p->keyAxis()->pixelToCoord(pos.x()))};
        nearest = d;
    }
    return found;
}

// A point with nothing under it clears the selection. OnLeftPress relies on this when it takes a
// remaining selection for a hit.
void CSeriesChartView::SelectAtPoint(const QPoint& pos)
{
    const auto point = FindDataPointAt(pos);
    SelectField(point ? point->field : -1);
}

// The pointer is compared and not followed, so a field that has left the document gives -1 just as
// null does.
int CSeriesChartView::IndexOfField(const CViewField* field) const
{
    const auto& fields = m_doc->GetViewFields();
    for (std::size_t f = 0; field && f < fields.size(); ++f)
        if (fields[f] == field)
            return static_cast<int>(f);
    return -1;
}

// The selection is held as a pointer and turned into an index on demand, so it stays on the same
// field when fields change their order.
int CSeriesChartView::GetSelectedField() const
{
    return IndexOfField(m_selectedField);
}

// Switches the highlight of the curve and of its legend item together. A selected field that has
// no plottable is dropped from the selection here, so SelectField on such a field ends with
// nothing selected.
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
    // The old highlight must go before m_selectedField changes, because ShowSelection finds its
    // curve through that member. Swapping the two lines would leave the old curve highlighted.
    ShowSelection(false);
    m_selectedField = chosen;
    ShowSelection(true);
    UpdateStatusBar();
    m_plot->replot();
}

// A command applies to the sub-chart of the selected field. With nothing selected it applies to
// the one at m_contextPos, or to the first where that point lies in none.
int CSeriesChartView::CommandSubchart() const
{
    const int selected = GetSelectedField();
    return selected >= 0 ? m_doc->SubchartOfFields()[static_cast<std::size_t>(selected)] : SubchartAt(m_contextPos);
}

// Two modes are kept apart: the drag that is under way and the one the pointer merely hovers over.
// The cursor shows the drag if there is one and the hovered mode otherwise, so hovering cannot
// change the cursor in the middle of a drag.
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

// Called before a drag changes the visible range; CommitUndoRecord turns the saved range into an
// undo step when the drag ends. A whole drag thus becomes one step, however many moves it had.
void CSeriesChartView::PrepareUndoRecord()
{
    m_pendingUndo = GetVisibleBars();
}

void CSeriesChartView::CommitUndoRecord()
{
    // A press and release that left the range as it was adds nothing. The pending range is cleared
    // in either case, so a commit without a new PrepareUndoRecord does nothing.
    if (m_pendingUndo && *m_pendingUndo != GetVisibleBars())
        m_undo.push_back(*m_pendingUndo);
    m_pendingUndo.reset();
}

// Decides what a left press begins, in a fixed order: a drag of the region hit, then a drag of the
// field under the pointer, then the rubber band. A true result keeps the press from the plot.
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
        // The range and the plot's edges are frozen at the press. StretchValueAxis computes each
        // move from them and not from the axis as it stands, so its rounding does not add up over
        // a long drag.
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
        // An empty document would give -1 here; the lower bound of 0 keeps the limits of the two
        // clamps below in order, which std::clamp requires.
        const double lastBar = std::max(0.0, static_cast<double>(m_doc->GetBarCount()) - 1);
        // The visible range reaches half a bar past its outer bars, so rounding inwards finds the
        // bars themselves: 9.5 to 49.5 gives bars 10 and 49. StretchDateAxis adds the halves
        // again.
        m_drag.low = std::clamp(std::ceil(first), 0.0, lastBar);
        m_drag.high = std::clamp(std::floor(last), 0.0, lastBar);
        m_drag.nearEdge = plot.left();
        m_drag.farEdge = plot.right();
        SetDragMode(hit.region == Region::kDateLeft ? DragMode::kDateLeft : DragMode::kDateRight, false);
        // The range is saved before the first move can alter it.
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
    // SelectAtPoint has just cleared the selection if nothing was hit, so a selected field here is
    // the one under the pointer.
    if (GetSelectedField() >= 0) {
        SetDragMode(DragMode::kField, false);
        return true;
    }
    if (!m_plot->axisRectAt(pos))
        return false;
    // The rubber band of a zoom.
    m_pressPos = pos;
    // m_dragging stands for the rubber band alone. The drag mode is kNone while it is set, which
    // is how the move and release handlers tell the two kinds of drag apart.
    m_dragging = true;
    m_rubberBand->setGeometry(QRect(m_pressPos, QSize()));
    m_rubberBand->show();
    return true;
}

// A drag under way takes the event for itself. Otherwise the move feeds the rubber band or the
// hover logic, then the crosshair and the hover cursor. The result is true while something is
// being dragged, so plain moves still reach the plot.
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
        // The band runs from the press to the clamped pointer in either direction; the smaller x
        // goes to the left corner because the pointer may be on either side of the press.
        const int x = BandEnd(pos);
        m_rubberBand->setGeometry(
            QRect(QPoint(std::min(m_pressPos.x(), x), plot.top()), QPoint(std::max(m_pressPos.x(), x), plot.bottom())));
    }
    // A move event that reports the same position neither closes the tip nor restarts the timer,
    // so a tip is not taken away while the pointer rests.
    if (!m_dragging && pos != m_hoverPos) {
        if (m_tip->IsVisible()) {
            m_tip->Hide();
            // The lines wait for the chart drawn again where the tip stood.
            m_crosshairHold = true;
            m_plot->replot(QCustomPlot::rpQueuedReplot);
        }
        m_hoverPos = pos;
        // Starting a running timer begins its wait anew, so it fires once the pointer has rested
        // for the full interval.
        m_hoverTimer->start();
        UpdateStatusBar();
    }
    MoveCrosshair(pos);
    if (!m_dragging)
        SetDragMode(HitTestDisplays(pos).region == Region::kSplitter ? DragMode::kSplitter : DragMode::kNone, true);
    return m_dragging;
}

// Finishes what OnLeftPress began. Splitter and axis drags have already taken effect during the
// moves, so their release has little left to do, while a sub-chart or a field moves only now.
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
            // A field dropped outside every sub-chart stays where it was, unlike a dragged
            // sub-chart, which then goes to the first place.
            if (hit.subchart < 0)
                break;
            // Dropped on the date axis or below the last plot, the field gets a sub-chart of its
            // own, which the target -1 asks for. On any other part of a sub-chart it joins the
            // fields there.
            if (hit.region == Region::kDateLeft || hit.region == Region::kDateRight || hit.region == Region::kBelow) {
                // A field of its own needs another one to leave behind.
                if (m_doc->GetViewFields().size() >= 2)
                    RearrangeSubcharts(m_doc->MoveFieldToDisplay(GetSelectedField(), -1));
            } else {
                RearrangeSubcharts(m_doc->MoveFieldToDisplay(GetSelectedField(), hit.subchart));
            }
            break;
        // The heights stored are those of the outer rects, the same measure that ResizeSplitter
        // hands to the rows as stretch factors.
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
        // The stretched range is already held in m_axisStates and leaves no undo record; undo
        // records hold visible bars.
        case DragMode::kValueLower:
        case DragMode::kValueUpper:
        case DragMode::kNone:
            break;
        }
        // The mode is reset after the switch, which still reads it. This also replaces the
        // forbidden cursor a drag may have shown outside the chart.
        SetDragMode(DragMode::kNone, false);
        return true;
    }
    if (!m_dragging)
        return false;
    m_dragging = false;
    m_rubberBand->hide();
    const int end = BandEnd(pos);
    // The sideways distance decides between zoom and click: from a press at 100, a release at 102
    // selects the field under the pointer, and one at 103 zooms.
    if (std::abs(end - m_pressPos.x()) >= kMinimumBandPixels && !m_rects.empty()) {
        QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
        const double a = keys->pixelToCoord(m_pressPos.x()), b = keys->pixelToCoord(end);
        // A band drawn from right to left gives its ends in reverse, so they are sorted before
        // they become a range.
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
        // Both flags are read before either is changed. A fixed axis and one fitted with zero give
        // true and so lose the zero; an axis fitted without zero gives false and gains it.
        // Repeated double clicks therefore alternate between the two fitted states and do not
        // return to the fixed range.
        const bool toFitted = state.fixed || state.includeZero;
        state.fixed = false;
        SetIncludeZero(hit.subchart, !toFitted);
        RescaleValueAxes();
        m_plot->replot();
        return true;
    }
    const auto point = FindDataPointAt(pos);
    // Bar -1 means the legend. A double click there opens the properties of the field, while one
    // on a curve is left to the plot.
    if (point && point->bar < 0) {
        SelectField(point->field);
        ChangeDisplayProperties(m_doc->GetViewFields()[static_cast<std::size_t>(point->field)]);
        return true;
    }
    return false;
}

// Keeps the moving end of the band inside the plot where the press was made: in a plot from 50 to
// 450, a pointer at 600 gives 450 and one at 20 gives 51. The drawn band and the final zoom both
// use it, so the zoom takes exactly what was shown.
int CSeriesChartView::BandEnd(const QPoint& pos) const
{
    const QRect plot = m_rects[static_cast<std::size_t>(SubchartAt(m_pressPos))]->rect();
    return std::clamp(pos.x(), plot.left() + 1, plot.right());
}

void CSeriesChartView::ResizeSplitter(int y)
{
    const auto above = static_cast<std::size_t>(m_drag.subchart);
    // The last sub-chart has no row below, and a reload during the drag may have left fewer
    // sub-charts than at the press.
    if (above + 1 >= m_rects.size())
        return;
    const QRect upper = m_rects[above]->rect(), lower = m_rects[above + 1]->rect();
    // Two rows that cannot both have the minimum height are left alone. The test also keeps the
    // lower limit of the clamp below from exceeding the upper one.
    if (lower.bottom() - upper.top() < 2 * kMinimumSubchartPixels)
        return;
    y = std::clamp(y, upper.top() + kMinimumSubchartPixels, lower.bottom() - kMinimumSubchartPixels);
    // The rows share the height by their stretch factors: the two rows at the splitter trade the
    // pixels it moved, the others keep theirs.
    const int moved = y - upper.bottom();
    // Outer heights of 300, 200 and 100 with the first splitter moved down by 40 become factors of
    // 340, 160 and 100. The sum stays the same, so each factor still amounts to the row's height
    // in pixels.
    for (std::size_t i = 0; i < m_rects.size(); ++i) {
        const int height = m_rects[i]->outerRect().height() + (i == above ? moved : i == above + 1 ? -moved : 0);
        // QCustomPlot accepts positive stretch factors only, hence the lower bound of 1.
        m_subcharts->setRowStretchFactor(static_cast<int>(i), std::max(1, height));
    }
    m_plot->replot();
}

// Moves one end of the value range so that the value grabbed at the press stays under the pointer,
// and leaves the other end as it was at the press. The result is stored as a fixed range in the
// sub-chart's axis state, from which the axes are then rescaled.
void CSeriesChartView::StretchValueAxis(int y)
{
    const int sub = m_drag.subchart;
    // A reload during the drag may have taken the sub-chart away.
    if (sub < 0 || static_cast<std::size_t>(sub) >= m_axisStates.size())
        return;
    // The logarithm needs both ends of the range above zero; otherwise the stretch is computed
    // linearly even where the document asks for a logarithmic scale.
    const bool logarithmic = m_doc->IsLogScale(sub) && m_drag.low > 0 && m_drag.high > 0;
    const auto scale = [logarithmic](double v) { return logarithmic ? std::log10(v) : v; };
    const auto unscale = [logarithmic](double v) { return logarithmic ? std::pow(10.0, v) : v; };
    const double low = scale(m_drag.low), high = scale(m_drag.high);
    const double top = m_drag.nearEdge, bottom = m_drag.farEdge, y0 = m_drag.start.y();
    ValueAxisState& state = m_axisStates[static_cast<std::size_t>(sub)];
    if (m_drag.mode == DragMode::kValueLower) {
        // The top stays; the low follows the pointer.
        const double at = std::max<double>(y, top + 1);
        // With 0 to 100 on a plot from y 0 to 200, a press at 150 holds the value 25. Pulled up to
        // 100, the low becomes 100 - 100 * 150 / 100 = -50, and 25 then lies at 100. The pointer
        // is kept a pixel below the top, so the divisor stays at least 1.
        const double value = unscale(high - (high - low) * (y0 - top) / (at - top));
        state.low = std::floor(value);
        // A logarithmic axis cannot reach zero.
        if (logarithmic && state.low <= 0)
            state.low = value;
        state.high = m_drag.high;
    } else {
        const double at = std::min<double>(y, bottom - 1);
        // The mirror image, measured from the bottom: with the same axis a press at 50 holds 75,
        // and pulled down to 100 the high becomes 0 + 100 * 150 / 100 = 150, which puts 75 at 100.
        // Rounding up, as the low is rounded down, widens the range and does not cut into it.
        state.high = std::ceil(unscale(low + (high - low) * (bottom - y0) / (bottom - at)));
        state.low = m_drag.low;
    }
    // The state must be complete before the rescale, which takes the new range from it. Zero is no
    // longer forced into the range, since the user has now chosen both ends.
    state.fixed = true;
    SetIncludeZero(sub, false);
    RescaleValueAxes();
    m_plot->replot();
}

// Works as StretchValueAxis does, but on whole bars and with the limits of the data. Each move
// starts from the bars seen at the press, and the undo step is committed at release.
void CSeriesChartView::StretchDateAxis(int x)
{
    const double first = m_drag.low, last = m_drag.high;
    const double left = m_drag.nearEdge, right = m_drag.farEdge, x0 = m_drag.start.x();
    if (m_drag.mode == DragMode::kDateLeft) {
        // The last bar stays; the first follows the pointer.
        const double at = std::min<double>(x, right - 1);
        // With bars 100 to 200 on a plot from x 0 to 400, a press at 100 pulled to 200 gives 200 -
        // 100 * 300 / 200 = 50, so pulling towards the middle brings in older bars. The result
        // stops at bar 0.
        const double newFirst = std::max(0.0, std::floor(last - (last - first) * (right - x0) / (right - at)));
        // Half a bar on each side shows the outermost bars in their full width.
        ApplyVisibleRange(newFirst - 0.5, last + 0.5);
    } else {
        const double at = std::max<double>(x, left + 1);
        const double lastBar = static_cast<double>(m_doc->GetBarCount()) - 1;
        // The same from the left edge: a press at 300 pulled to 150 gives 100 + 100 * 300 / 150 =
        // 300, or the last bar if there are fewer.
        const double newLast = std::min(lastBar, std::ceil(first + (last - first) * (x0 - left) / (at - left)));
        ApplyVisibleRange(first - 0.5, newLast + 0.5);
    }
}

// The list gives, for each sub-chart in the new order, its index in the old one; an index outside
// the old states means a new sub-chart with a default state. An origin of 1, 0, -1 swaps two
// sub-charts and adds a fresh third. An empty list means that nothing has moved, and the plot is
// left as it is.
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
    // The visible range is read before BuildPlot replaces the axes that hold it, and is put back
    // afterwards, so a rearrangement does not scroll the chart.
    const auto [first, last] = GetVisibleBars();
    BuildPlot();
    ApplyVisibleRange(first, last);
}

// Unlike HitTestDisplays, this falls back to the first sub-chart when the point is in none.
// Callers that index m_rects with the result still need at least one rect.
int CSeriesChartView::SubchartAt(const QPoint& pos) const
{
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        if (m_rects[i]->outerRect().contains(pos))
            return static_cast<int>(i);
    return 0;
}

// An index without a sub-chart gives the empty range 0 to 0, so a caller can pass one from a
// failed hit test.
std::pair<double, double> CSeriesChartView::GetValueRange(int subchart) const
{
    if (subchart < 0 || subchart >= static_cast<int>(m_rects.size()))
        return {0, 0};
    const QCPRange r = ValueAxisOf(m_rects[static_cast<std::size_t>(subchart)])->range();
    return {r.lower, r.upper};
}

// Searches the sub-chart at the point without any limit on the distance; FieldHitAt applies the
// tolerance afterwards. The distance is written only when a plottable is found.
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
        // The test for a first candidate comes before the comparison, so the value the caller left
        // in distance plays no part.
        if (d >= 0 && (!best || d < distance)) {
            best = p;
            distance = d;
        }
    }
    return best;
}

// Gives a field whenever the document has one: the nearest curve's, however far away, or else the
// first. FieldHitAt is the strict counterpart and returns null beyond the selection tolerance.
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

// Chooses a field and a bar for the readout by falling back step by step: the curve or legend item
// under the pointer, then the sub-chart it is in, then the selected field, and last the first
// field. An index of -1 means that there is no bar, which leaves the date null and the value
// empty.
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
        // The x alone decides, so a bar is found between the curves and on the date axis too, but
        // not on the value axis beside the plot.
        if (m_hoverPos.x() >= plot.left() && m_hoverPos.x() <= plot.right())
            index = std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(m_hoverPos.x()));
        // The selected field speaks for its own sub-chart, the first field for another one.
        if (selected < 0 || subOf[static_cast<std::size_t>(selected)] != hit.subchart) {
            // Fields are listed with their sub-chart, so the first match is the first field drawn
            // there. For 0, 0, 1 and the pointer in sub-chart 1, a selected field 0 gives way to
            // field 2.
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
        // The space right of the last bar has no date, so an index there is treated like no bar at
        // all.
        if (index >= static_cast<long>(dates.size()))
            index = -1;
        readout.date =
            index >= 0 ? foundation::DateTime(dates[static_cast<std::size_t>(index)]) : foundation::DateTime::Null();
        if (index >= 0 && f->GetDisplay())
            readout.value = ReadoutValue(*f, index);
    } else {
        readout.date = foundation::DateTime::Null();
    }
    // Moves within the same bar and field yield an equal readout, and listeners hear nothing of
    // them.
    if (readout == m_readout)
        return;
    m_readout = readout;
    emit statusReadoutChanged(m_readout);
}

std::string CSeriesChartView::ReadoutValue(const CViewField& field, long index)
{
    // The points are lent for the duration of the callback, so the bar's values are copied out,
    // one from each column. A column that ends before this bar counts as missing, which keeps the
    // positions of the others.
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
    // A field with a single value shows the last column. A missing or non-finite value gives an
    // empty text, and the level lookup and the scaling below then work on real numbers only.
    if (values.empty() || !usable(values.back()))
        return {};
    double v = values.back();
    const auto format = static_cast<std::uint32_t>(field.GetDisplayFormat(0));
    if (field.IsPlainSignal())
        return std::string(kSignalGlyphs[static_cast<int>(SignalLevelOf(v))]) + "  " + dialogs::FormatNumber(v, format);
    // Percent fields are scaled to a fraction before formatting, 12.5 to 0.125. BuildHoverTip does
    // the same, so the tip and the status bar agree.
    if (format & dialogs::kFormatPercent)
        v *= 0.01;
    return dialogs::FormatNumber(v, format);
}

// An empty result means that there is nothing to tell, and ShowHoverTip then opens no tip.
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
    // A curve can be within reach of the pointer where the axis already lies outside the data, so
    // the bar is checked before its date is read.
    if (bar < 0 || bar >= static_cast<long>(dates.size()))
        return {};
    if (!field || !field->GetDisplay())
        return {};
    const foundation::DateTime date(dates[static_cast<std::size_t>(bar)]);
    std::string text = "Data for " + foundation::App().FormatDate(date, kPointDateFlags);
    std::vector<double> values;
    field->GetDisplay()->ReadPoints([&](const std::vector<std::vector<double>>& points) {
        for (const auto& column : points)
            values.push_back(bar < static_cast<long>(column.size()) ? column[static_cast<std::size_t>(bar)]
                                                                    : foundation::kMissingValue);
    });
    const std::string prefix = field->GetShowSeriesPrefix() ? field->GetSeriesShortCaption() + ":" : "";
    const auto format = [&](double v, int formatIndex) {
        // The missing value is a marker and no quantity; it is named in words so that it does not
        // appear as a number.
        if (v == foundation::kMissingValue)
            return std::string("<none>");
        return dialogs::FormatNumber(v, static_cast<std::uint32_t>(field->GetDisplayFormat(formatIndex)));
    };
    const ViewFieldFlags flags = field->GetSettings().flags;
    // With four values each line uses the format of its own value, while the three-value styles
    // below use the field's first format throughout. The loops also stop at the number of columns,
    // as a field may deliver fewer.
    if (flags & kFourValueStyles) {
        for (int i = 0; i < 4 && i < static_cast<int>(values.size()); ++i)
            text += "\n" + prefix + field->GetValueName(i) + " = " + format(values[static_cast<std::size_t>(i)], i);
    } else if (flags & kThreeValueStyles) {
        for (int i = 0; i < 3 && i < static_cast<int>(values.size()); ++i)
            text += "\n" + prefix + field->GetValueName(i) + " = " + format(values[static_cast<std::size_t>(i)], 0);
    } else if (!values.empty()) {
        double v = values.back();
        text += "\n" + field->GetDisplayName();
        // A missing value must not reach SignalWord, which would place the marker in one of the
        // levels.
        if (field->IsPlainSignal() && v != foundation::kMissingValue) {
            text += "\n" + SignalWord(v) + " (" + format(v, 0) + ")";
        } else {
            if (v != foundation::kMissingValue && (field->GetDisplayFormat(0) & dialogs::kFormatPercent))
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
    // The number of values follows from the style flags, tested in the same order as in
    // BuildHoverTip, so the legend tip names the same values as the tip of a bar. No bar is
    // involved, hence names without numbers.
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
    // The tip is placed in screen coordinates, whereas the position came in those of the plot.
    const QPoint global = m_plot->mapToGlobal(pos);
    m_tip->Show(text, global.x(), global.y(), this, kTipDurationMs);
}
