#include "views/charts/SeriesChartView.h"

#include "dialogs/common/DialogServices.h"
#include "foundation/time/DateTime.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/PixelColumnPlottable.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPrinter>
#include <QRubberBand>
#include <QSaveFile>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using namespace viewmodel;

namespace {

// A rubber band narrower than this is a click, not a zoom.
constexpr int kMinimumBandPixels = 4;
// Bars shown when a view names no window.
constexpr long kDefaultVisibleBars = 150;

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
    setWindowTitle(QString::fromStdString(
        m_doc->GetViewFields().empty() ? std::string("Chart") : m_doc->GetViewFields()[0]->GetSeriesCaption()));
}

CSeriesChartView::~CSeriesChartView() = default;

void CSeriesChartView::SetViewNameProvider(std::function<std::optional<std::string>(const std::string&)> provider)
{
    m_nameProvider = std::move(provider);
}

void CSeriesChartView::Reload()
{
    m_doc->LoadData();
    BuildPlot();
    const long n = m_doc->GetBarCount();
    double first = std::max(0L, n - kDefaultVisibleBars);
    const auto& visibleFirst = m_doc->GetVisibleFirst();
    if (m_doc->GetDisplaySize() != 0 && visibleFirst.IsValid() && visibleFirst.Value() != 0.0)
        first = static_cast<double>(m_doc->IndexOfDate(visibleFirst.Value()));
    ApplyVisibleRange(first - 0.5, static_cast<double>(n) - 0.5);
}

void CSeriesChartView::ApplyPendingUpdates()
{
    const auto [first, last] = GetVisibleBars();
    const long before = m_doc->GetBarCount();
    if (!m_doc->ApplyPendingUpdates())
        return;
    BuildPlot();
    // A window that showed the last bar follows new bars; another keeps its place.
    const long added = m_doc->GetBarCount() - before;
    const bool atEnd = last >= static_cast<double>(before) - 1;
    ApplyVisibleRange(first + (atEnd ? added : 0), last + (atEnd ? added : 0));
}

void CSeriesChartView::BuildPlot()
{
    m_plot->clearPlottables();
    m_plot->clearItems();
    m_plot->plotLayout()->clear();
    m_rects.clear();
    m_plottables.clear();
    const auto subOf = m_doc->SubchartOfFields();
    const int count = subOf.empty() ? 1 : subOf.back() + 1;
    auto* margins = new QCPMarginGroup(m_plot);
    for (int i = 0; i < count; ++i) {
        auto* rect = new QCPAxisRect(m_plot);
        rect->setupFullAxesBox(false);
        rect->axis(QCPAxis::atTop)->setVisible(false);
        rect->axis(QCPAxis::atRight)->setVisible(false);
        rect->axis(QCPAxis::atBottom)->setTicker(m_ticker);
        rect->axis(QCPAxis::atBottom)->setTickLabels(i == count - 1);
        rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        if (m_logScale && i == 0)
            rect->axis(QCPAxis::atLeft)->setScaleType(QCPAxis::stLogarithmic);
        m_plot->plotLayout()->addElement(i, 0, rect);
        m_plot->plotLayout()->setRowStretchFactor(i, i == 0 ? 3.0 : 1.0);
        m_rects.push_back(rect);
    }
    for (std::size_t f = 0; f < m_doc->GetViewFields().size(); ++f) {
        CViewField* field = m_doc->GetViewFields()[f];
        if (!field->GetDisplay())
            continue;
        QCPAxisRect* rect = m_rects[static_cast<std::size_t>(subOf[f])];
        // The plottable keeps the display alive while the field list changes under a repaint.
        std::shared_ptr<const CSeriesChartDisplay> display = field->GetSharedDisplay();
        auto* plottable =
            new CPixelColumnPlottable(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft), display);
        plottable->setName(QString::fromStdString(field->GetDisplayName()));
        m_plottables.push_back(plottable);
    }
    // One legend in the main chart lists every field.
    m_plot->legend = new QCPLegend;
    m_rects.front()->insetLayout()->addElement(m_plot->legend, Qt::AlignTop | Qt::AlignLeft);
    m_plot->legend->setLayer(QLatin1String("legend"));
    m_plot->legend->setVisible(true);
    m_plot->legend->setBrush(QColor(255, 255, 255, 210));
    for (auto* p : m_plottables)
        p->addToLegend(m_plot->legend);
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
    m_crosshair = new QCPItemStraightLine(m_plot);
    m_crosshair->setLayer(m_crosshairLayer);
    m_crosshair->setClipAxisRect(m_rects.front());
    m_crosshair->setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
    m_crosshair->setVisible(false);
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

void CSeriesChartView::RescaleValueAxes()
{
    for (auto* rect : m_rects) {
        QCPRange keys = rect->axis(QCPAxis::atBottom)->range();
        QCPAxis* valueAxis = rect->axis(QCPAxis::atLeft);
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
        const double pad = std::max(total.size() * 0.05, std::fabs(total.upper) * 1e-6 + 1e-12);
        if (domain == QCP::sdPositive)
            valueAxis->setRange(total.lower / 1.05, total.upper * 1.05);
        else
            valueAxis->setRange(total.lower - pad, total.upper + pad);
    }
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
    m_undo.push_back(GetVisibleBars());
    ApplyVisibleRange(first, last);
}

void CSeriesChartView::DisplayAllData()
{
    ShowBars(-0.5, static_cast<double>(m_doc->GetBarCount()) - 0.5);
}

void CSeriesChartView::DisplayLastDay()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const double day = std::floor(dates.back());
    ShowBars(static_cast<double>(m_doc->IndexOfDate(day)) - 0.5, static_cast<double>(dates.size()) - 0.5);
}

void CSeriesChartView::ZoomIn()
{
    const auto [first, last] = GetVisibleBars();
    const double quarter = (last - first) / 4;
    ShowBars(first + quarter, last - quarter);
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
    m_logScale = on;
    if (!m_rects.empty())
        m_rects.front()->axis(QCPAxis::atLeft)->setScaleType(on ? QCPAxis::stLogarithmic : QCPAxis::stLinear);
    RescaleValueAxes();
    m_plot->replot();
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

bool CSeriesChartView::PrintToPdf(const std::string& path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QString target = QString::fromStdString(path) + QStringLiteral(".part");
    printer.setOutputFileName(target);
    bool printed = false;
    {
        QCPPainter painter;
        if (painter.begin(&printer)) {
            const QRect page = painter.viewport();
            const double scale =
                std::min(page.width() / double(m_plot->width()), page.height() / double(m_plot->height()));
            painter.setMode(QCPPainter::pmVectorized);
            painter.setMode(QCPPainter::pmNoCaching);
            painter.scale(scale, scale);
            m_plot->toPainter(&painter, m_plot->width(), m_plot->height());
            printed = painter.end();
        }
    }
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
    const std::string proposal = m_doc->GetViewName() == LastViewName ? std::string() : m_doc->GetViewName();
    const auto name = m_nameProvider ? m_nameProvider(proposal) : std::nullopt;
    if (!name || name->empty())
        return false;
    StoreRange();
    m_doc->StoreWindowPlacement(this, false, false);
    if (m_doc->SaveView(*name) == 0) {
        m_dialogs.Warn(this, "Save Chart View", "The view \"" + *name + "\" could not be saved.");
        return false;
    }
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
    if (!m_closed) {
        m_closed = true;
        SaveLastView();
    }
    QWidget::closeEvent(event);
}

ViewWindowPlacement CSeriesChartView::GetPlacement() const
{
    const QWidget* frame = window();
    ViewWindowPlacement p;
    p.showCommand = frame->isMinimized() ? 2 : frame->isMaximized() ? 3 : 1;
    const QRect g = frame->normalGeometry().isValid() ? frame->normalGeometry() : frame->geometry();
    p.left = g.left();
    p.top = g.top();
    p.right = g.right() + 1;
    p.bottom = g.bottom() + 1;
    return p;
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
    return m_crosshair && m_crosshair->visible();
}

void CSeriesChartView::MoveCrosshair(const QPoint& pos)
{
    if (!m_crosshair || m_rects.empty())
        return;
    QCPAxisRect* rect = m_rects.front();
    QCPAxis* keys = rect->axis(QCPAxis::atBottom);
    const long bar = std::lround(keys->pixelToCoord(pos.x()));
    const auto& dates = m_doc->GetDates();
    const bool inside = m_plot->axisRectAt(pos) != nullptr && bar >= 0 && bar < static_cast<long>(dates.size());
    m_crosshair->setVisible(inside);
    if (inside) {
        m_crosshair->point1->setCoords(static_cast<double>(bar), 0);
        m_crosshair->point2->setCoords(static_cast<double>(bar), 1);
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
        if (e->button() == Qt::LeftButton && m_plot->axisRectAt(e->pos())) {
            m_pressPos = e->pos();
            m_dragging = true;
            m_rubberBand->setGeometry(QRect(m_pressPos, QSize()));
            m_rubberBand->show();
            return true;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging)
            m_rubberBand->setGeometry(QRect(m_pressPos, e->pos()).normalized());
        MoveCrosshair(e->pos());
        return m_dragging;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!m_dragging || e->button() != Qt::LeftButton)
            break;
        m_dragging = false;
        m_rubberBand->hide();
        if (std::abs(e->pos().x() - m_pressPos.x()) >= kMinimumBandPixels && !m_rects.empty()) {
            QCPAxis* keys = m_rects.front()->axis(QCPAxis::atBottom);
            const double a = keys->pixelToCoord(m_pressPos.x()), b = keys->pixelToCoord(e->pos().x());
            ShowBars(std::min(a, b), std::max(a, b));
        }
        return true;
    }
    case QEvent::Leave:
        if (m_crosshair && m_crosshair->visible()) {
            m_crosshair->setVisible(false);
            m_crosshairLayer->replot();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
