// How the chart view draws: the plot's sub-charts, axes, legend and labels, the visible window
// of bars with its zoom and scroll, and the images and prints of the chart.

#include "views/charts/SeriesChartView.h"

#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/common/DialogServices.h"
#include "foundation/AppServices.h"
#include "foundation/time/DateTime.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/ChartValueTicker.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QPrinter>
#include <QSaveFile>
#include <QScrollBar>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using namespace viewmodel;

namespace {

// The legend row takes only the height its entries need.
constexpr double kLegendRowStretch = 0.001;
// The room beside a plot, away from its value axis, where a press grabs the whole sub-chart.
constexpr int kBesidePixels = 12;

// The cast gives null for an axis that carries some other ticker, so callers test the result. The
// axis' shared pointer keeps ownership.
CChartValueTicker* ValueTickerOf(QCPAxis* axis)
{
    return dynamic_cast<CChartValueTicker*>(axis->ticker().data());
}

} // namespace

// The answer follows m_axisRight at the time of the call, while plottables stay on the axis they
// were made with. Changing the flag therefore has to go together with a BuildPlot.
QCPAxis* CSeriesChartView::ValueAxisOf(QCPAxisRect* rect) const
{
    return rect->axis(m_axisRight ? QCPAxis::atRight : QCPAxis::atLeft);
}

void CSeriesChartView::SetAxisRight(bool on)
{
    if (on == m_axisRight)
        return;
    // Read before the rebuild: BuildPlot makes new axes that know nothing of the window shown
    // until ApplyVisibleRange hands it back.
    const auto [first, last] = GetVisibleBars();
    m_axisRight = on;
    BuildPlot();
    ApplyVisibleRange(first, last);
}

// Saves the user's choice and then applies it; SetAxisRight alone changes only this view. Without
// a database pool the side still changes, but nothing is stored.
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

// Records the choice in the view, for the next RescaleValueAxes, and in the document, from which
// BuildPlot reads it back. An index without a sub-chart throws at the first line, before the
// document is touched.
void CSeriesChartView::SetIncludeZero(int subchart, bool on)
{
    m_axisStates.at(static_cast<std::size_t>(subchart)).includeZero = on;
    m_doc->SetIncludesZero(subchart, on);
}

void CSeriesChartView::ApplyScaleTypes()
{
    // The scale types go first, because RescaleValueAxes reads them to decide whether only
    // positive values count and how the range is padded.
    for (std::size_t i = 0; i < m_rects.size(); ++i)
        ValueAxisOf(m_rects[i])
            ->setScaleType(m_doc->IsLogScale(static_cast<int>(i)) ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    RescaleValueAxes();
    m_plot->replot();
}

// Gives the ticker and all plottables of a value axis one common divisor, so that tick labels and
// value labels speak of the same unit. The divisor comes from the axis' current range, so this
// must run again after a range change.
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
        // A divisor of 1 needs no note; 1000 shows as " x1000 " in the corner.
        text->setVisible(divisor > 1);
        text->setText(QStringLiteral(" x%1 ").arg(divisor, 0, 'f', 0));
    }
    PositionDivisorTexts();
}

// The texts sit at absolute pixels and do not follow their sub-chart by themselves, so they are
// placed anew whenever the layout has moved it.
void CSeriesChartView::PositionDivisorTexts()
{
    for (std::size_t i = 0; i < m_rects.size() && i < m_divisorTexts.size(); ++i) {
        const QCPAxisRect* rect = m_rects[i];
        // One pixel inside the plot's top corner on the value axis' side.
        m_divisorTexts[i]->position->setPixelPosition(m_axisRight ? QPointF(rect->right() - 1, rect->top() + 1)
                                                                  : QPointF(rect->left() + 1, rect->top() + 1));
    }
}

// The value label width counts only when the axis is on the right: for 30 pixels the margins are
// 12 left and 30 right. With the axis on the left the argument is ignored and the right side gets
// the fixed 12.
QMargins CSeriesChartView::SideMargins(int valueLabels) const
{
    // The side away from the value axis keeps room to grab the sub-chart by.
    return m_axisRight ? QMargins(kBesidePixels, 0, valueLabels, 0) : QMargins(0, 0, kBesidePixels, 0);
}

// Fits the legend into as many equally wide columns as the window allows, measured by its widest
// entry, and touches the grid only when that number changes.
void CSeriesChartView::LayOutLegend()
{
    QCPLegend* legend = m_plot->legend;
    if (!legend || legend->itemCount() == 0)
        return;
    // Starting at 1 keeps the width used in the column division below above zero.
    int widest = 1;
    int items = 0;
    // A wrapped legend's grid may hold empty cells, which have no item.
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i)) {
            widest = std::max(widest, item->minimumOuterSizeHint().width());
            ++items;
        }
    // With no items the clamp below would have an upper bound under its lower one, which
    // std::clamp does not allow.
    if (items == 0)
        return;
    const QMargins margins = legend->margins();
    const int room = m_plot->viewport().width() - margins.left() - margins.right();
    // There is one gap fewer than there are columns, so one spacing is added to the room before
    // dividing. With room 500, spacing 10 and a widest entry of 92, 510 / 102 gives 5 columns.
    const int columns = std::clamp((room + legend->columnSpacing()) / (widest + legend->columnSpacing()), 1, items);
    if (columns == m_legendColumns)
        return;
    m_legendColumns = columns;
    legend->setWrap(columns);
    // Passing true rearranges the entries already in the grid; the new wrap alone would count only
    // for entries added later.
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
}

// Runs the layout phases a replot would run, in the same order: the margins are worked out before
// the layout phase hands out the sizes that depend on them.
void CSeriesChartView::UpdateLayoutNow()
{
    QCPLayout* layout = m_plot->plotLayout();
    layout->update(QCPLayoutElement::upPreparation);
    layout->update(QCPLayoutElement::upMargins);
    layout->update(QCPLayoutElement::upLayout);
}

// Settles everything that depends on pixel sizes: legend columns first, as they decide the height
// left for the sub-charts, then divisors, then the label texts and the margin they need. Each
// label belongs to the plottable with the same index; BuildPlot adds them in pairs.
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
    // Fetches each label's text and anchor and returns the pixels needed to the right of the
    // plots. An anchor 3 pixels past the plot's right edge with a text 40 wide needs 3 + 40 + 2 =
    // 45.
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
    // A new margin resizes the plots, which moves the corners, the divisor texts and the label
    // anchors, so all are worked out again. The second collect only refreshes the anchors; its
    // width is not compared again, so the layout cannot keep chasing itself.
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

// The pointers belong to the plot and are valid only until the next BuildPlot, which clears all
// items.
std::vector<QCPItemText*> CSeriesChartView::GetValueLabels() const
{
    std::vector<QCPItemText*> shown;
    for (auto* item : m_valueLabels)
        if (item->visible())
            shown.push_back(item);
    return shown;
}

// Throws away the whole plot and builds it from the document's fields. The horizontal range is not
// restored here, so SetAxisRight applies it afterwards. The undo list is left alone.
void CSeriesChartView::BuildPlot()
{
    // Plottables go before the layout: removing one also takes its entry out of the legend, and
    // the legend is deleted together with the layout's elements below.
    m_plot->clearPlottables();
    m_plot->clearItems();
    // The new sub-charts start with SideMargins(0), so the remembered margin must be 0 too;
    // otherwise PlaceValueLabels could take an old value for current and leave the labels without
    // room.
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
    // The last entry plus one is the number of sub-charts, which relies on the numbers not falling
    // from field to field: {0, 0, 1} makes two. Without fields there is still one empty sub-chart,
    // so m_rects is never empty after a build.
    const int count = subOf.empty() ? 1 : subOf.back() + 1;
    const std::vector<int> shares = m_doc->GetSubchartShares();
    // The group gives all sub-charts the same left and right margins, so a bar stands at the same
    // x in each of them, however wide their value labels are.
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
        // All sub-charts share one date ticker; only the lowest shows the labels, and the ticker
        // is told which axis that is.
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
        // A stretch factor has to be above zero, so a missing or zero share counts as 1: shares
        // {3} for two sub-charts give 3 and 1.
        m_subcharts->setRowStretchFactor(i, std::max(1, i < static_cast<int>(shares.size()) ? shares[i] : 0));
        m_rects.push_back(rect);
    }
    // Resizing keeps the fixed ranges of sub-charts that were there before; only the zero setting
    // is taken afresh from the document.
    m_axisStates.resize(m_rects.size());
    for (std::size_t i = 0; i < m_axisStates.size(); ++i)
        m_axisStates[i].includeZero = m_doc->IncludesZero(static_cast<int>(i));
    if (!m_keptAxisStates.empty()) {
        // States handed over by KeepValueAxisStates replace these only if there is one for each
        // sub-chart. They are dropped either way, so a later build does not pick them up.
        if (m_keptAxisStates.size() == m_axisStates.size())
            m_axisStates = m_keptAxisStates;
        m_keptAxisStates.clear();
    }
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
        // A field without a display gets no plottable, so an index into m_plottables need not be
        // the field's index; subOf is still read by the field's index.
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
    // Zero is never a result of LayOutLegend, so its next run is sure to set the wrap of this new
    // legend.
    m_legendColumns = 0;
    // Links the sub-charts horizontally: a drag or zoom in one sets the range of the others. Those
    // axes signal in turn, and the comparison ends the exchange as soon as all ranges agree. The
    // connections go when the axes are deleted.
    for (auto* rect : m_rects)
        connect(rect->axis(QCPAxis::atBottom), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this](const QCPRange& range) {
                    for (auto* other : m_rects)
                        if (other->axis(QCPAxis::atBottom)->range() != range)
                            other->axis(QCPAxis::atBottom)->setRange(range);
                });
    // The layer outlives a rebuild, so it is added only once. Being buffered, it can be redrawn
    // without painting the plottables again.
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
        // Both ends are absolute pixels and the line stays hidden, as it has no meaningful place
        // until a position is set.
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

// Bar i covers i - 0.5 to i + 0.5 on the axis, so bars 10 to 19 shown in full come back as 9.5 and
// 19.5. Before the plot is built the result is {0, 0}.
std::pair<double, double> CSeriesChartView::GetVisibleBars() const
{
    if (m_rects.empty())
        return {0, 0};
    const QCPRange r = m_rects.front()->axis(QCPAxis::atBottom)->range();
    return {r.lower, r.upper};
}

// Shows a window of at least two bars' width and keeps it on the data. A window past an end is
// moved, not cut: with 100 bars, 90 to 130 becomes 59.5 to 99.5. One wider than the data shows
// everything.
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
    // The value axes are fitted to the bars in view, and StoreRange reads the range back from the
    // axis, so both must follow setRange.
    RescaleValueAxes();
    StoreRange();
    m_plot->replot();
}

// Maps the visible window to whole bars. With 100 bars and 9.5 to 19.5 in view, from is 10, to is
// 19 and the page is 10, so the scroll bar runs from 0 to 90 and stands at 10. It is hidden when
// all bars are in view.
void CSeriesChartView::UpdateScrollBar()
{
    const long lastBar = m_doc->GetBarCount() - 1;
    const auto [first, last] = GetVisibleBars();
    const long from = std::clamp(std::lround(first + 0.5), 0L, std::max(0L, lastBar));
    const long to = std::clamp(std::lround(last - 0.5), from, std::max(0L, lastBar));
    const bool all = m_rects.empty() || lastBar < 1 || (from == 0 && to == lastBar);
    if (!all) {
        // Setting the bar from the chart must not signal back as if the user had scrolled.
        const QSignalBlocker blocker(m_scrollBar);
        const int page = static_cast<int>(to - from + 1);
        m_scrollBar->setRange(0, static_cast<int>(lastBar) + 1 - page);
        m_scrollBar->setPageStep(page);
        m_scrollBar->setValue(static_cast<int>(from));
    }
    // isHidden asks for the widget's own flag; isVisible would also be false while the window
    // itself is not shown yet.
    if (m_scrollBar->isHidden() != all)
        m_scrollBar->setHidden(all);
}

// Before the first build the states wait for BuildPlot. Afterwards they apply at once, or are
// ignored if their number differs from that of the sub-charts.
void CSeriesChartView::KeepValueAxisStates(std::vector<ValueAxisState> states)
{
    if (!m_rects.empty()) {
        // Laid out already: taken over now.
        if (states.size() == m_axisStates.size()) {
            m_axisStates = std::move(states);
            RescaleValueAxes();
            m_plot->replot();
        }
        return;
    }
    m_keptAxisStates = std::move(states);
}

// Fits each value axis to the bars in view. The order of precedence is a fixed range, then the
// signal scale, then the joint range of all plottables on the axis. It needs the horizontal range
// and the scale type to be set already.
void CSeriesChartView::RescaleValueAxes()
{
    for (std::size_t r = 0; r < m_rects.size(); ++r) {
        QCPAxisRect* rect = m_rects[r];
        const ValueAxisState& state = m_axisStates[r];
        // Done before the early exits below, so the labels are right on fixed and signal axes as
        // well.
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
        // A logarithmic axis has no place for zero or negative values, so they are left out of the
        // search.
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
            // The first range is taken as it is: expanding the default range, which is 0 to 0,
            // would pull zero into every fit.
            if (!any)
                total = r;
            else
                total.expand(r);
            any = true;
        }
        // Nothing with a value is in view, so the axis keeps the range it had.
        if (!any)
            continue;
        // Values on both sides of zero of a comparable size are shown around a centred zero line;
        // a percent change keeps its own fit.
        constexpr double kSymmetricRatio = 10.0;
        const bool percent = main != m_plottables.end() && (*main)->PercentChange();
        // Comparable means less than ten times apart: -40 to 100 becomes -100 to 100, while -5 to
        // 100 stays as it is.
        if (domain == QCP::sdBoth && !percent && total.lower < 0 && total.upper > 0 &&
            total.upper > -total.lower / kSymmetricRatio && total.upper < -total.lower * kSymmetricRatio) {
            const double magnitude = std::max(total.upper, -total.lower);
            total = QCPRange(-magnitude, magnitude);
        }
        if (state.includeZero && domain == QCP::sdBoth)
            total.expand(0.0);
        // Five percent on each side, so 100 to 120 is shown as 99 to 121. The second term matters
        // when all values are equal: it keeps the range from having no height.
        const double pad = std::max(total.size() * 0.05, std::fabs(total.upper) * 1e-6 + 1e-12);
        // On a logarithmic axis the margin is a factor, as subtracting could take the lower end to
        // zero or below.
        if (domain == QCP::sdPositive)
            valueAxis->setRange(total.lower / 1.05, total.upper * 1.05);
        else
            valueAxis->setRange(total.lower - pad, total.upper + pad);
    }
}

// An axis has one ticker for all its fields, so its first plottable decides whether the labels
// read as percent change.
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
        // The window's half-bar edges round to indexes outside the dates: -0.5 gives -1 and n -
        // 0.5 gives n. The clamp brings them back to the first and last date.
        const long i = std::clamp(std::lround(bar), 0L, static_cast<long>(dates.size()) - 1);
        return foundation::DateTime(dates[static_cast<std::size_t>(i)]);
    };
    m_doc->StoreVisibleRange(at(first), at(last));
}

// The way to change the window so that it can be undone. The old window is kept only if the range
// really changed after clamping, so a zoom out with all bars in view leaves no empty undo step.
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

// Positive days count as days, negative ones as hours, and 0 means no limit. With a usable bar the
// span starts there; without one, or at the last bar, it ends at the last date. A span reaching
// past the data is cut at its first or last date.
void CSeriesChartView::ShowFrom(double days, long from)
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const double span = days < 0 ? -days / foundation::kHoursPerDay : days;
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
    // A date after the last bar is brought back to that bar. If both dates are the last one of 100
    // bars, the request is 98.5 to 100.5, which ApplyVisibleRange moves to 97.5 to 99.5, the last
    // two bars.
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
    // The year is that of the last bar, not of today, so older data shows its own final year.
    ShowDates(std::max(dates.front(), foundation::DateTime(last.GetYear(), 1, 1).Value()), dates.back());
}

void CSeriesChartView::ShowSinceOpen()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    // The whole part of a date is its day, so floor gives the midnight that begins the last bar's
    // day.
    ShowDates(std::max(dates.front(), std::floor(dates.back())), dates.back());
}

void CSeriesChartView::ZoomIn()
{
    if (!m_rects.empty())
        ZoomInAt(m_rects.front()->rect().center());
}

// Halves the window around a point. In a plot from pixel 0 with width 400, a click at 30 is moved
// to 100 and pixels 0 to 199 fill the new window.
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
    // Any sub-chart's axis would do for the conversion, as they share their margins and their
    // range.
    QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
    ShowBars(keys->pixelToCoord(centre - quarter), keys->pixelToCoord(centre - quarter + plot.width() / 2 - 1));
}

// Doubles the window around its middle, so 20 to 40 becomes 10 to 50; ApplyVisibleRange keeps it
// on the data.
void CSeriesChartView::ZoomOut()
{
    const auto [first, last] = GetVisibleBars();
    const double half = (last - first) / 2;
    ShowBars(first - half, last + half);
}

// Goes past ShowBars, so scrolling adds nothing to the undo list.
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
    // Applied directly, not by ShowBars, which would put the window just left back on the list and
    // make repeated undo swing between two windows.
    ApplyVisibleRange(first, last);
}

// Acts on the first sub-chart only. The document can only toggle, so the current state is compared
// first.
void CSeriesChartView::SetLogScale(bool on)
{
    if (m_doc->IsLogScale(0) != on)
        m_doc->ToggleLogScale(0);
    ApplyScaleTypes();
}

// The file's suffix chooses the format; one that is neither bmp, jpg nor jpeg writes nothing and
// ends in the same warning as a failed write.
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
        // QSaveFile replaces the target only at commit, so a failure in any earlier step leaves an
        // existing file as it was.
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
    // The smaller of the two ratios fits the whole chart on the page and keeps its proportions;
    // the plot is then drawn in its own window size.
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
        // The old file goes only once the new one is complete, and it has to go first because
        // QFile::rename does not overwrite.
        QFile::remove(QString::fromStdString(path));
        printed = QFile::rename(target, QString::fromStdString(path));
    }
    if (!printed) {
        QFile::remove(target);
        m_dialogs.Warn(this, "Print Chart", "The chart could not be printed to \"" + path + "\".");
    }
    return printed;
}

std::vector<std::string> CSeriesChartView::GetLegendNames() const
{
    std::vector<std::string> names;
    if (!m_plot->legend)
        return names;
    // The cast also passes over empty cells of a wrapped legend, whose item is null.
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
    // Tick labels are made during a replot, so without this they could belong to an earlier range.
    // The lowest sub-chart is asked because it alone shows date labels.
    m_plot->replot();
    QCPAxis* axis = m_rects.back()->axis(QCPAxis::atBottom);
    for (const QString& label : axis->tickVectorLabels())
        labels.push_back(label.toStdString());
    return labels;
}
