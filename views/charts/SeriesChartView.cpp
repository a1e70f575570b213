/*
 * Builds the chart window around the document it owns, wires its controls together and saves its
 * layout, either under a name the user picks or as the most recent view. Control runs through
 * signals: a change of the visible bars ends in a replot, which places the labels and then updates
 * the scroll bar, and moving the scroll bar changes the visible bars in turn. Dialogs run through
 * function members that the constructor fills with defaults and setters may replace. Both ways of
 * saving put the range and the window placement into the document before SaveView writes it.
 */
#include "views/charts/SeriesChartView.h"

#include "database/common/UserSettingKeys.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "dialogs/chart/ChartTip.h"
#include "dialogs/common/DialogServices.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/AppServices.h"
#include "foundation/text/StringHelpers.h"
#include "views/charts/ChartDateTicker.h"
#include "views/charts/SeriesChartDoc.h"
#include "views/charts/WindowPlacement.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewdialogs/ViewSelectDialog.h"

#include <QCloseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QRubberBand>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

using namespace viewmodel;

CSeriesChartView::CSeriesChartView(std::unique_ptr<CSeriesChartDoc> doc, dialogs::DialogServices& dialogs,
                                   QWidget* parent)
    : QWidget(parent), m_doc(std::move(doc)), m_dialogs(dialogs)
{
    // The controls.
    m_plot = new QCustomPlot(this);
    m_plot->setNoAntialiasingOnDrag(true);
    m_plot->setMouseTracking(true);
    // Events of the plot reach this widget's eventFilter before the plot itself, so a handler
    // there can keep them from it.
    m_plot->installEventFilter(this);
    m_scrollBar = new QScrollBar(Qt::Horizontal, this);
    m_scrollBar->hide();
    // The ticker gets a function instead of a copy of the dates, so it reads the dates of the
    // latest load.
    m_ticker =
        QSharedPointer<CChartDateTicker>::create([this]() -> const std::vector<double>& { return m_doc->GetDates(); });
    // As a child of the plot the band takes its geometry in plot pixels, like the mouse positions.
    m_rubberBand = new QRubberBand(QRubberBand::Rectangle, m_plot);
    m_tip = new CChartTip(this);
    m_hoverTimer = new QTimer(this);
    m_hoverTimer->setSingleShot(true);
    m_hoverTimer->setInterval(CChartTip::kHoverDelayMs);

    // The layout: the plot above its scroll bar.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_plot);
    layout->addWidget(m_scrollBar);
    setFocusPolicy(Qt::StrongFocus);

    // The connections.
    // Scrolling moves the window by whole bars and keeps its width; it is no scaling to undo.
    connect(m_scrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        const auto [first, last] = GetVisibleBars();
        // A window starts half a bar before its first bar: with first at 9.5 the current position
        // is 10, so a scroll value of 12 shifts by 2. A window that begins before bar 0 counts as
        // position 0.
        const double shift = value - std::max(0L, std::lround(first + 0.5));
        // A value that already matches the window ends here, so bringing the bar in line after a
        // replot starts no further range change.
        if (shift != 0)
            ApplyVisibleRange(first + shift, last + shift);
    });
    // Every change of the window (commands, keys, the mouse) ends in a replot.
    connect(m_plot, &QCustomPlot::afterReplot, this, &CSeriesChartView::UpdateScrollBar);
    connect(m_plot, &QCustomPlot::beforeReplot, this, &CSeriesChartView::PlaceValueLabels);
    connect(m_plot, &QCustomPlot::afterLayout, this, &CSeriesChartView::PositionDivisorTexts);
    connect(m_plot, &QCustomPlot::afterReplot, this, [this] { m_crosshairHold = false; });
    connect(m_hoverTimer, &QTimer::timeout, this, [this] { ShowHoverTip(m_hoverPos); });
    // An empty optional means the dialog was cancelled. m_runDialog is looked up at the call, so a
    // runner set later is used here too.
    m_nameProvider = [this](const std::string& proposal) -> std::optional<std::string> {
        CViewSaveDialog dialog(m_doc->GetDatabase(), m_dialogs, m_doc->GetDataId(), kKindChart, false, this);
        dialog.SetViewName(proposal, proposal);
        if (m_runDialog(dialog) != QDialog::Accepted)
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
        // Stays empty without a view manager or when the data id is 0. The hooks are read on each
        // run, so those installed after construction count.
        std::function<void()> manage;
        if (m_manageViews && controller.GetDataId() != 0)
            manage = [this, &controller] { m_manageViews(controller.GetDataId(), controller.GetGroupId()); };
        CViewSelectDialog dialog(controller, m_dialogs, {.manageViews = manage, .createField = m_createField}, this);
        // A dialog with an automatic answer goes through its own Run and bypasses m_runDialog.
        if (dialog.AutomaticAnswer() != 0)
            return dialog.Run() == QDialog::Accepted;
        return m_runDialog(dialog) == QDialog::Accepted;
    });

    // The values: the user's axis side and crosshair lines, then the menu of every command, whose
    // checks show them, and the series' title.
    m_axisRight = foundation::App().GetSetting(UserSettingKeys::kChartAxisRight.key,
                                               UserSettingKeys::kChartAxisRight.defaultValue) == UserSettingKeys::kTrue;
    ReadCrosshairSettings();
    CreateMenu();
    setWindowTitle(QString::fromStdString(m_doc->GetChartTitle()));
}

// Defined here because the header only forward-declares CSeriesChartDoc, and unique_ptr needs the
// complete type to delete it.
CSeriesChartView::~CSeriesChartView() = default;

bool CSeriesChartView::SaveChartView()
{
    // The reserved name of the most recent view is not proposed to the user.
    std::string name = m_doc->GetViewName() == LastViewName ? std::string() : m_doc->GetViewName();
    CUDBDatabase* db = m_doc->GetDatabase();
    // Repeats until a name is free or its replacement is confirmed. No asks again with the refused
    // name as the proposal; Cancel, or an empty name, ends without saving.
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
    // Stored only once the name is settled, so a cancelled save leaves the document's range and
    // placement as they were.
    StoreRange();
    m_doc->StoreWindowPlacement(this, false, false);
    if (m_doc->SaveView(name) == 0) {
        m_dialogs.Warn(this, "Save Chart View", "The view \"" + name + "\" could not be saved.");
        return false;
    }
    m_dialogs.Tell(this, "Chart Saved", "The chart has been saved.");
    return true;
}

// Asks nothing and reports no failure; the caller gets SaveView's result, where 0 means not saved.
long CSeriesChartView::SaveLastView()
{
    StoreRange();
    m_doc->StoreWindowPlacement(this, true, false);
    return m_doc->SaveView(LastViewName);
}

void CSeriesChartView::closeEvent(QCloseEvent* event)
{
    // A second close event does not save again; the flag is set before the save, so this also
    // holds for one that arrives during it.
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
