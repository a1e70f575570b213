#include "dialogs/analysis/signal/SigAnalysisEquityDisplay.h"

#include "database/portfolio/tables/UDBTradingStyleData.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/analysis/signal/SigAnalysisDisplay.h"
#include "engine/trading/TradeSimulator.h"
#include "foundation/AppServices.h"
#include "foundation/ProgressService.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace dialogs {

namespace {

constexpr int kMarketForex = 4;
constexpr int kMarketFuturesType = 5;
constexpr int kOpenWidth = 70;
constexpr std::uint32_t kPrice = 0xD34, kCurrency = 0xD72, kPercentage = 0xDB2, kInteger = 0xD10;
constexpr std::uint32_t kSignal = 0x200000B1, kSignalIcon = 0x400008B1, kTextFormat = 0x10000000;
constexpr std::uint32_t kNa = 0x80000000;
constexpr unsigned kAnalysisDateOptions = 1044;

using Columns = std::vector<EquityGridModel::Column>;

} // namespace

CSigAnalysisEquityDisplay::CSigAnalysisEquityDisplay(QWidget* owner, CSigAnalysisDisplay& display,
                                                     foundation::ProgressService* progress)
    : QObject(owner), m_owner(owner), m_display(display), m_progress(progress)
{
    m_widget = new QWidget(owner);
    auto* layout = new QVBoxLayout(m_widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_groupBar = new QHBoxLayout;
    m_groupBar->setSpacing(0);
    layout->addLayout(m_groupBar);
    m_view = new QTableView(m_widget);
    m_view->setModel(&m_model);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 4);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setWordWrap(false);
    layout->addWidget(m_view);
    connect(m_view->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { OnGroupButtonClicked(1, column); });
    connect(m_view->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this, [this](int column) {
        m_model.SortByColumn(column);
        m_view->scrollToTop();
    });
    m_timer = new QTimer(this);
    m_timer->setInterval(kTickMilliseconds);
    connect(m_timer, &QTimer::timeout, this, &CSigAnalysisEquityDisplay::OnFillTimer);
}

CSigAnalysisEquityDisplay::~CSigAnalysisEquityDisplay()
{
    if (m_timer->isActive())
        finishFill(true);
}

void CSigAnalysisEquityDisplay::prepare(int mode, std::vector<EquityGridModel::Column> columns)
{
    if (m_timer->isActive())
        finishFill(true);
    m_mode = mode;
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    static const CUDBTradingStyleData kDefaultStyle;
    const bool intraday = m_display.IsIntraday();
    const std::string dateFormat = foundation::App().GetDateTimeFormat(intraday, kAnalysisDateOptions);
    m_model.Setup(mode, std::move(columns), mode == 1 ? m_display.GetEquityByBarList() : nullptr,
                  mode == 0 ? m_display.GetEquityByTradeList() : nullptr, style ? style : &kDefaultStyle, dateFormat);
    m_view->setColumnHidden(0, true);
    m_view->setColumnWidth(1, intraday ? 100 : 65);
    if (mode == 0)
        m_view->setColumnWidth(60, intraday ? 100 : 65);
}

void CSigAnalysisEquityDisplay::defineGroups(const std::vector<std::pair<int, QString>>& groups)
{
    for (Group& group : m_groups)
        delete group.button;
    m_groups.clear();
    for (const auto& [first, name] : groups) {
        Group group;
        group.first = first;
        group.name = name;
        group.button = new QPushButton(name, m_widget);
        group.button->setCheckable(true);
        const int index = static_cast<int>(m_groups.size()) + 1;
        connect(group.button, &QPushButton::clicked, this,
                [this, index] { OnGroupButtonClicked(0, GroupFirstColumn(index)); });
        m_groupBar->addWidget(group.button);
        m_groups.push_back(group);
    }
    for (int i = 1; i <= GroupCount(); ++i)
        SetGroupExpanded(i, i == 1);
}

void CSigAnalysisEquityDisplay::SetGroupExpanded(int group, bool open)
{
    Group& g = m_groups[static_cast<std::size_t>(group - 1)];
    const int next = group < GroupCount() ? m_groups[static_cast<std::size_t>(group)].first : endColumn();
    // The separator column reads "Click to View" while its group is closed.
    m_view->setColumnWidth(g.first, open ? 0 : kOpenWidth);
    m_view->setColumnHidden(g.first, open);
    for (int c = g.first + 1; c < next; ++c) {
        m_view->setColumnHidden(c, !open);
        if (open && m_view->columnWidth(c) == 0)
            m_view->setColumnWidth(c, kOpenWidth);
    }
    g.open = open;
    g.button->setChecked(open);
}

int CSigAnalysisEquityDisplay::groupOf(int column) const
{
    int found = 0;
    for (int i = 1; i <= GroupCount(); ++i)
        if (m_groups[static_cast<std::size_t>(i - 1)].first <= column)
            found = i;
    return found;
}

void CSigAnalysisEquityDisplay::OnGroupButtonClicked(int row, int column)
{
    if (row != 0 && row != 1)
        return;
    const int group = groupOf(column);
    if (group == 0)
        return;
    if (row == 1 && GroupFirstColumn(group) != column)
        return;
    SetGroupExpanded(group, !IsGroupOpen(group));
}

void CSigAnalysisEquityDisplay::BuildBarGrid()
{
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    const int market = style ? style->m_marketType : 0;
    const bool forex = market == kMarketForex;
    const QString side0 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(0)) + ")" : QString();
    Columns columns(34);
    auto set = [&](int c, const char* heading, std::uint32_t format) {
        columns[static_cast<std::size_t>(c)] = {heading, format};
    };
    columns[1] = {m_display.IsIntraday() ? "Date/Time" : "Date", kTextFormat};
    for (int c : {2, 9, 15, 19, 26})
        set(c, "Click to View", kTextFormat);
    set(3, "Signal", kSignal);
    set(4, "Action", kSignalIcon);
    set(5, "Action Price", kPrice);
    set(6, "End Pos.", kTextFormat);
    set(7, "Basis Price", kPrice);
    set(8, "Gain/Loss", kCurrency);
    set(10, "Account", kCurrency);
    set(11, "Profit", kCurrency);
    set(12, "End Equity", kCurrency);
    set(13, "Change", kCurrency);
    set(14, "%Change", kPercentage);
    columns[16] = {forex ? "Pos." + side0 : QString("Position"), forex ? kInteger : kCurrency};
    set(17, "Margin Req.", kCurrency);
    set(18, "Margin Avail.", kCurrency);
    set(20, "Limit Price", kNa | kPrice);
    set(21, "Stop Loss", kNa | kPrice);
    set(22, "Stop Profit", kNa | kPrice);
    set(23, "Stop Len.", kNa | kInteger);
    set(24, "Trade Bar", kInteger);
    set(25, "Bars Left", kNa | kInteger);
    set(27, "Open", kNa | kPrice);
    set(28, "High", kNa | kPrice);
    set(29, "Low", kNa | kPrice);
    set(30, "Trade Value", kNa | kPrice);
    set(31, "Limit Basis", kNa | kPrice);
    set(32, "Trail Basis", kNa | kPrice);
    set(33, "Equity Basis", kNa | kPrice);
    prepare(1, std::move(columns));
    defineGroups({{2, "Summary (Bars)"}, {9, "Equity"}, {15, "Margins"}, {19, "Stops"}, {26, "Prices"}});
    // Margins mean nothing outside FOREX and futures: the closed group is not shown at all.
    if (market != kMarketForex && market != kMarketFuturesType) {
        m_view->setColumnHidden(15, true);
        m_groups[2].button->hide();
    }
    startFill();
}

void CSigAnalysisEquityDisplay::BuildTradeGrid()
{
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    const int market = style ? style->m_marketType : 0;
    const bool forex = market == kMarketForex;
    const QString side0 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(0)) + ")" : QString();
    const QString side1 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(1)) + ")" : QString();
    const bool points = style && (style->m_flags & kOffsetsInPoints);
    const std::uint32_t stopFormat = points ? kNa | kPrice : kNa | kPercentage;
    const bool wholeLots = style && style->m_lotSize != 0.0 && std::floor(style->m_lotSize) == style->m_lotSize;
    const std::uint32_t unitsFormat = wholeLots ? kInteger : 0xD32;
    const std::uint32_t valueFormat = forex ? kInteger : kCurrency;
    const bool intraday = m_display.IsIntraday();
    Columns columns(61);
    auto set = [&](int c, const QString& heading, std::uint32_t format) {
        columns[static_cast<std::size_t>(c)] = {heading, format};
    };
    set(1, intraday ? "Start Date/Time" : "Start Date", kTextFormat);
    for (int c : {2, 9, 14, 20, 24, 33, 38, 45, 50, 55})
        set(c, "Click to View", kTextFormat);
    set(3, "Position", kSignalIcon);
    set(4,
        forex                          ? "Units" + side1
        : market == kMarketFuturesType ? QString("Contracts")
                                       : QString("Shares"),
        unitsFormat);
    set(5, "%Gain", kPercentage);
    set(6, "Exit Reason", kTextFormat);
    set(7, "Bars", kInteger);
    set(8, "Price Chng.", kPrice);
    set(10, "Start Value", valueFormat);
    set(11, "End Value", valueFormat);
    set(12, "Change", valueFormat);
    set(13, "%Change", kPercentage);
    set(15, "Eq. Start", kCurrency);
    set(16, "Profit", kCurrency);
    set(17, "Commiss.", kCurrency);
    set(18, "Eq. End", kCurrency);
    set(19, "Eq. %Chng", kPercentage);
    set(21, "Initial Req.", kCurrency);
    set(22, "Initial Left", kCurrency);
    set(23, "Min. Left", kCurrency);
    set(25, "Max. Gain", kCurrency);
    set(26, "Max. %Gain", kPercentage);
    set(27, "Max. Loss", kCurrency);
    set(28, "Max. %Loss", kPercentage);
    set(29, "Max. Drop", kCurrency);
    set(30, "Max. %Drop", kPercentage);
    set(31, "End Drop", kCurrency);
    set(32, "End %Drop", kPercentage);
    set(34, "Limit Used", stopFormat);
    set(35, "Headroom", stopFormat);
    set(36, "Max. Units", kPrice);
    set(37, "Max. %", kPercentage);
    set(39, "Stop Used", stopFormat);
    set(40, "Headroom", stopFormat);
    set(41, "Min. Units", kPrice);
    set(42, "Min. %", kPercentage);
    set(43, "Trail Units", kPrice);
    set(44, "Trail %", kPercentage);
    set(46, "Stop Used", stopFormat);
    set(47, "Headroom", stopFormat);
    set(48, "Min. Units", kPrice);
    set(49, "Min. %", kPercentage);
    set(51, "Stop Used", kNa | kInteger);
    set(52, "Headroom", kNa | kInteger);
    set(53, "High Profit", kInteger);
    set(54, "Min. Trail", kInteger);
    set(56, "Entry Sig.", kSignal);
    set(57, "Entry Price", kPrice);
    set(58, "Exit Sig.", kSignal);
    set(59, "Exit Price", kPrice);
    set(60, intraday ? "Exit Date/Time" : "Exit Date", kTextFormat);
    prepare(0, std::move(columns));
    defineGroups({{2, "Summary (Trades)"},
                  {9, forex ? "Position" + side0 : QString("Position")},
                  {14, "Equity"},
                  {20, "Margins"},
                  {24, "Max. Gain"},
                  {33, "Limits"},
                  {38, "Stop Loss"},
                  {45, "Stop Profit"},
                  {50, "Stop Len."},
                  {55, "Values"}});
    if (market != kMarketForex && market != kMarketFuturesType) {
        m_view->setColumnHidden(20, true);
        m_groups[3].button->hide();
    }
    startFill();
}

void CSigAnalysisEquityDisplay::startFill()
{
    const int count = m_model.ElementCount();
    if (count == 0) {
        m_fillPending = false;
        m_model.AddMessageRow(
            {"...",
             {"No", m_mode == 1 ? "bars" : "trades", m_mode == 1 ? "included" : "generated", "in ", "date", "range."}});
        return;
    }
    m_fillPending = true;
    if (m_progress)
        m_progress->BeginProgress("Loading:", static_cast<unsigned>(count));
    m_timer->start();
}

bool CSigAnalysisEquityDisplay::IsFilling() const
{
    return m_timer->isActive();
}

void CSigAnalysisEquityDisplay::OnFillTimer()
{
    if (m_inStep)
        return;
    m_inStep = true;
    const int before = m_model.LoadedRows();
    const int count = m_model.ElementCount();
    const int after = std::min(count, before + kRowsPerTick);
    m_model.SetLoadedRows(after);
    if (m_progress)
        for (int step = before; step < after; ++step)
            m_progress->StepProgress();
    if (after >= count)
        finishFill(false);
    m_inStep = false;
}

void CSigAnalysisEquityDisplay::finishFill(bool aborted)
{
    m_timer->stop();
    if (m_progress)
        m_progress->EndProgress();
    if (aborted)
        return;
    m_fillPending = false;
    if (m_mode != 0)
        return;
    const CTradeSimulator* simulator = m_display.GetSimulator();
    if (!simulator || !simulator->HasInsufficientFunds())
        return;
    const CEquityByTradeDataPtrList* trades = m_display.GetEquityByTradeList();
    QString date = "...";
    if (trades && !trades->empty()) {
        const foundation::DateTime& exit = trades->back().m_exitDate;
        // A trade still open at the end means the funds were not what stopped new trades.
        if (exit.IsValid() && exit.Value() == 0.0)
            return;
        date = QString::fromStdString(
            exit.Format(foundation::App().GetDateTimeFormat(m_display.IsIntraday(), kAnalysisDateOptions)));
    }
    m_model.AddMessageRow({date, {"Insufficient", "funds", "to enter", "new", "trade", "(see style)."}});
}

void CSigAnalysisEquityDisplay::StopFill()
{
    if (m_timer->isActive())
        finishFill(true);
}

void CSigAnalysisEquityDisplay::ResumeFill()
{
    if (!m_fillPending || m_timer->isActive())
        return;
    m_model.SetLoadedRows(0);
    if (m_progress)
        m_progress->BeginProgress("Loading:", static_cast<unsigned>(m_model.ElementCount()));
    m_timer->start();
}

void CSigAnalysisEquityDisplay::FinishFillNow()
{
    while (m_timer->isActive())
        OnFillTimer();
}

QString CSigAnalysisEquityDisplay::CopyToClipboard()
{
    const QString text = m_model.CopyLoadedRows();
    QApplication::clipboard()->setText(text);
    return text;
}

int CSigAnalysisEquityDisplay::TopRow() const
{
    const int row = m_view->rowAt(0);
    return row < 0 ? 0 : row;
}

void CSigAnalysisEquityDisplay::ScrollToRow(int row)
{
    if (row >= 0 && row < m_model.rowCount())
        m_view->scrollTo(m_model.index(row, 1), QAbstractItemView::PositionAtTop);
}

} // namespace dialogs
