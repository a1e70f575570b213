#include "views/charts/SeriesChartView.h"

#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/DateTime.h"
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
#include <QTimer>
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
// The mouse rests this long before the hover tip shows; the tip stays this long.
constexpr int kHoverDelayMs = 1500;
constexpr int kTipDurationMs = 5000;
// The percent bit of a display format: stored values are hundreds.
constexpr std::uint32_t kFormatPercentBit = 0x80;
// Signal fields: the words of a signal value.
std::string SignalWord(double v)
{
    if (v >= 0.5)
        return "Enter Long";
    if (v >= 0.2)
        return "Exit Short";
    if (v > -0.2)
        return v > 0 ? "Hold, Up" : v < 0 ? "Hold, Down" : "Hold";
    if (v > -0.5)
        return "Exit Long";
    return "Enter Short";
}

CChartValueTicker* ValueTickerOf(QCPAxis* axis)
{
    return dynamic_cast<CChartValueTicker*>(axis->ticker().data());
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
    m_axisRight = foundation::App().GetSetting(UserSettingKeys::kChartAxisRight.key,
                                               UserSettingKeys::kChartAxisRight.defaultValue) == UserSettingKeys::kTrue;
    connect(m_plot, &QCustomPlot::beforeReplot, this, &CSeriesChartView::PlaceValueLabels);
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
    setWindowTitle(QString::fromStdString(
        m_doc->GetViewFields().empty() ? std::string("Chart") : m_doc->GetViewFields()[0]->GetSeriesCaption()));
}

CSeriesChartView::~CSeriesChartView() = default;

void CSeriesChartView::CreateMenu()
{
    m_menu = new QMenu(this);
    m_menu->addAction(tr("&Add/Change Fields in Chart..."), this, [this] { AddChangeFields(); });
    m_menu->addAction(tr("&Change Display Properties of Field..."), this,
                      [this] { ChangeDisplayProperties(FieldAt(m_contextPos)); });
    m_menu->addAction(tr("Select &Date Range..."), this, [this] { SelectDateRange(); });
    m_menu->addAction(tr("Select Value &Range..."), this, [this] { SelectValueRange(SubchartAt(m_contextPos)); });
    QAction* autoFit = m_menu->addAction(tr("Auto-&Fit Value Range"), this, [this] {
        const int sub = SubchartAt(m_contextPos);
        ValueAxisState& state = m_axisStates[static_cast<std::size_t>(sub)];
        if (state.fixed) {
            state.fixed = false;
        } else {
            // The fitted range is frozen.
            const auto [low, high] = GetValueRange(sub);
            state.low = state.includeZero ? std::min(0.0, low) : low;
            state.high = high;
            state.fixed = true;
        }
        RescaleValueAxes();
        m_plot->replot();
    });
    autoFit->setCheckable(true);
    QAction* zero = m_menu->addAction(tr("Include Zer&o in Auto-Fit Range"), this, [this] {
        const int sub = SubchartAt(m_contextPos);
        SetIncludeZero(sub, !m_axisStates[static_cast<std::size_t>(sub)].includeZero);
        RescaleValueAxes();
        m_plot->replot();
    });
    zero->setCheckable(true);
    m_menu->addSeparator();
    m_menu->addAction(tr("&Zoom In"), this, [this] { ZoomIn(); });
    m_menu->addAction(tr("Zoom Out"), this, [this] { ZoomOut(); });
    QAction* undo = m_menu->addAction(tr("&Undo Last Scaling"), this, [this] { UndoLastScaling(); });
    m_menu->addAction(tr("Display &All Data"), this, [this] { DisplayAllData(); });
    QMenu* last = m_menu->addMenu(tr("Display Last"));
    const std::pair<const char*, double> presets[] = {
        {"Last &Hour", -1},  {"Last &Day", 1},         {"Last &Week", 7},
        {"Last &Month", 30}, {"Last &Quarter", 91},    {"Last &Six Months", 182},
        {"Last &Year", 365}, {"Last &Two Years", 730}, {"Last &Five Years", 1826}};
    for (const auto& [text, days] : presets)
        last->addAction(tr(text), this, [this, days = days] { ShowLast(days); });
    last->addAction(tr("Year-to-&Date"), this, [this] { ShowYearToDate(); });
    last->addAction(tr("Since &Open"), this, [this] { ShowSinceOpen(); });
    QAction* log = m_menu->addAction(tr("Display Sub-chart in &Logarithmic Scale"), this,
                                     [this] { ToggleLogScale(SubchartAt(m_contextPos)); });
    log->setCheckable(true);
    QAction* percent = m_menu->addAction(tr("Display Sub-chart as &Percent Change"), this,
                                         [this] { TogglePercentChange(SubchartAt(m_contextPos)); });
    percent->setCheckable(true);
    QAction* right = m_menu->addAction(tr("Display Value Axis on &Right"), this, [this] { ToggleAxisRight(); });
    right->setCheckable(true);
    m_menu->addSeparator();
    m_menu->addAction(tr("Save Chart View..."), this, [this] { SaveChartView(); });
    m_menu->addAction(tr("Export in BMP Format..."), this, [this] { ExportImageCommand("bmp"); });
    m_menu->addAction(tr("Export in JPG Format..."), this, [this] { ExportImageCommand("jpg"); });
    m_menu->addAction(tr("Print..."), this, [this] { PrintCommand(); });
    m_spreadsheetAction = m_menu->addAction(tr("Display Fields in Spreadsheet..."), this, [this] {
        const long viewId = SaveLastView();
        if (m_openSpreadsheet)
            m_openSpreadsheet(m_doc->GetDataId(), m_doc->GetGroupId(), viewId);
    });
    m_spreadsheetAction->setVisible(false);
    connect(m_menu, &QMenu::aboutToShow, this, [this, undo, autoFit, zero, percent, right, log] {
        undo->setEnabled(CanUndoScaling());
        percent->setChecked(m_doc->IsPercentChange(SubchartAt(m_contextPos)));
        right->setChecked(m_axisRight);
        log->setChecked(m_doc->IsLogScale(SubchartAt(m_contextPos)));
        if (m_axisStates.empty())
            return;
        const ValueAxisState& state = m_axisStates[static_cast<std::size_t>(SubchartAt(m_contextPos))];
        autoFit->setChecked(!state.fixed);
        zero->setChecked(state.includeZero);
        zero->setEnabled(!state.fixed);
    });
    m_plot->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_plot, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        m_hoverTimer->stop();
        m_contextPos = pos;
        m_menu->popup(m_plot->mapToGlobal(pos));
    });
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
    m_spreadsheetAction->setVisible(static_cast<bool>(m_openSpreadsheet));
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
    foundation::App().SetProcessingState(1);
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
        // One pixel inside the plot's top corner on the value axis' side.
        text->position->setPixelPosition(m_axisRight ? QPointF(rect->right() - 1, rect->top() + 1)
                                                     : QPointF(rect->left() + 1, rect->top() + 1));
    }
}

void CSeriesChartView::PlaceValueLabels()
{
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
            rect->setMinimumMargins(QMargins(0, 0, margin, 0));
        QCPLayout* layout = m_plot->plotLayout();
        layout->update(QCPLayoutElement::upPreparation);
        layout->update(QCPLayoutElement::upMargins);
        layout->update(QCPLayoutElement::upLayout);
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
    m_valueLabels.clear();
    m_divisorTexts.clear();
    m_plot->plotLayout()->clear();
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
        rect->setRangeDrag(Qt::Horizontal);
        rect->setRangeZoom(Qt::Horizontal);
        if (m_doc->IsLogScale(i))
            ValueAxisOf(rect)->setScaleType(QCPAxis::stLogarithmic);
        m_plot->plotLayout()->addElement(i, 0, rect);
        m_plot->plotLayout()->setRowStretchFactor(i, std::max(1, i < static_cast<int>(shares.size()) ? shares[i] : 0));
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
    m_undo.push_back(GetVisibleBars());
    ApplyVisibleRange(first, last);
}

void CSeriesChartView::DisplayAllData()
{
    ShowBars(-0.5, static_cast<double>(m_doc->GetBarCount()) - 0.5);
}

void CSeriesChartView::ShowLast(double days)
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const double span = days < 0 ? -days / 24.0 : days;
    const double start = dates.back() - span;
    const double first = start < dates.front() ? 0.0 : static_cast<double>(m_doc->IndexOfDate(start));
    ShowBars(first - 0.5, static_cast<double>(dates.size()) - 0.5);
}

void CSeriesChartView::ShowYearToDate()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    const foundation::DateTime last(dates.back());
    const double start = foundation::DateTime(last.GetYear(), 1, 1).Value();
    ShowBars(static_cast<double>(m_doc->IndexOfDate(start)) - 0.5, static_cast<double>(dates.size()) - 0.5);
}

void CSeriesChartView::ShowSinceOpen()
{
    const auto& dates = m_doc->GetDates();
    if (dates.empty())
        return;
    ShowBars(static_cast<double>(m_doc->IndexOfDate(std::floor(dates.back()))) - 0.5,
             static_cast<double>(dates.size()) - 0.5);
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
        if (!m_dragging && e->pos() != m_hoverPos) {
            if (m_tip->IsVisible())
                m_tip->Hide();
            m_hoverPos = e->pos();
            m_hoverTimer->start();
        }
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
        m_hoverTimer->stop();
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

CViewField* CSeriesChartView::FieldAt(const QPoint& pos) const
{
    auto& fields = m_doc->GetViewFields();
    if (fields.empty())
        return nullptr;
    QCPAxisRect* rect = m_rects.empty() ? nullptr : m_rects[static_cast<std::size_t>(SubchartAt(pos))];
    const CPixelColumnPlottable* best = nullptr;
    double bestDistance = 0;
    for (auto* p : m_plottables) {
        if (!rect || p->valueAxis() != ValueAxisOf(rect))
            continue;
        const double d = p->selectTest(pos, false);
        if (d >= 0 && (!best || d < bestDistance)) {
            best = p;
            bestDistance = d;
        }
    }
    if (best)
        for (const auto& f : fields)
            if (f->GetDisplay() == best->GetDisplay())
                return f.get();
    return fields[0];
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
    CViewFieldSheet sheet(this, *field, kKindChart, m_doc->GetDatabase());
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

std::string CSeriesChartView::BuildHoverTip(const QPoint& pos) const
{
    if (m_rects.empty() || !m_plot->axisRectAt(pos))
        return {};
    const auto& dates = m_doc->GetDates();
    const long bar = std::lround(m_rects.front()->axis(QCPAxis::atBottom)->pixelToCoord(pos.x()));
    if (bar < 0 || bar >= static_cast<long>(dates.size()))
        return {};
    const CViewField* field = FieldAt(pos);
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

void CSeriesChartView::ShowHoverTip(const QPoint& pos)
{
    const std::string text = BuildHoverTip(pos);
    if (text.empty())
        return;
    const QPoint global = m_plot->mapToGlobal(pos);
    m_tip->Show(text, global.x(), global.y(), this, kTipDurationMs);
}
