/*
 * Shows an equity grid, by bar (mode 1) or by trade (mode 0), in a table whose columns are bundled
 * into groups that open and close. A build method describes the columns, prepare hands them to the
 * model, defineGroups makes the buttons, and startFill starts a timer that exposes the rows in
 * slices until finishFill ends it. The active timer is the mark of a running fill, while
 * m_fillPending remembers one that was cut short so that ResumeFill can start it again. Group
 * numbers count from 1, but m_groups is indexed from 0.
 */
#include "dialogs/analysis/signal/SigAnalysisEquityDisplay.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/analysis/AnalysisContext.h"
#include "dialogs/analysis/signal/SigAnalysisDisplay.h"
#include "dialogs/common/formats/DisplayFormat.h"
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

// Width in pixels of a closed group's separator column, and of an opened column that has no width
// of its own.
constexpr int kOpenWidth = 70;
constexpr std::uint32_t kSignalIcon = 0x400008B1;
constexpr unsigned kAnalysisDateOptions = 1044;

using Columns = std::vector<EquityGridModel::Column>;

} // namespace

CSigAnalysisEquityDisplay::CSigAnalysisEquityDisplay(QWidget* owner, CSigAnalysisDisplay& display,
                                                     foundation::ProgressService* progress)
    : QObject(owner), m_owner(owner), m_display(display), m_progress(progress)
{
    // The widget belongs to owner through Qt's parent chain; the host still has to put it into a
    // layout.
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
    // Heading clicks are reported as row 1 and the group buttons as row 0, so one handler serves
    // both.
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
    // Ends the progress display of a running fill; the aborted form returns before it reads the
    // analysis or adds a row.
    if (m_timer->isActive())
        finishFill(true);
}

void CSigAnalysisEquityDisplay::prepare(int mode, std::vector<EquityGridModel::Column> columns)
{
    // A rebuild can arrive during a fill. Ending that fill first keeps each BeginProgress matched
    // by an EndProgress before startFill begins the next.
    if (m_timer->isActive())
        finishFill(true);
    m_mode = mode;
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    // Static, so that the pointer given to the model stays valid after this call when there is no
    // style.
    static const CUDBTradingStyleData kDefaultStyle;
    const bool intraday = m_display.IsIntraday();
    const std::string dateFormat = foundation::App().GetDateTimeFormat(intraday, kAnalysisDateOptions);
    // The model gets just the list that belongs to the mode; the other one is passed as null.
    m_model.Setup(mode, std::move(columns), mode == 1 ? m_display.GetEquityByBarList() : nullptr,
                  mode == 0 ? m_display.GetEquityByTradeList() : nullptr, style ? style : &kDefaultStyle, dateFormat);
    m_view->setColumnHidden(0, true);
    m_view->setColumnWidth(1, intraday ? 100 : 65);
    if (mode == 0)
        m_view->setColumnWidth(60, intraday ? 100 : 65);
}

void CSigAnalysisEquityDisplay::defineGroups(const std::vector<std::pair<int, QString>>& groups)
{
    // A rebuild replaces the buttons. Deleting a button also takes it out of the bar's layout and
    // ends its connection.
    for (Group& group : m_groups)
        delete group.button;
    m_groups.clear();
    for (const auto& [first, name] : groups) {
        Group group;
        group.first = first;
        group.name = name;
        group.button = new QPushButton(name, m_widget);
        group.button->setCheckable(true);
        // The number this group will have once it is stored: 1 while the list is empty. The click
        // handler keeps the number and looks up the first column when it runs.
        const int index = static_cast<int>(m_groups.size()) + 1;
        connect(group.button, &QPushButton::clicked, this,
                [this, index] { OnGroupButtonClicked(0, GroupFirstColumn(index)); });
        m_groupBar->addWidget(group.button);
        m_groups.push_back(group);
    }
    // Runs after all groups are stored, because a group ends where the next one starts and the
    // last one ends at endColumn. Group 1 starts open, the others closed.
    for (int i = 1; i <= GroupCount(); ++i)
        SetGroupExpanded(i, i == 1);
}

// Shows either the data columns of a group or its separator, never both. In the bar grid, group 2
// starts at column 9 and group 3 at 15, so opening it hides 9 and shows 10 to 14; closing does the
// reverse. The group number must lie between 1 and GroupCount, as it is not checked.
void CSigAnalysisEquityDisplay::SetGroupExpanded(int group, bool open)
{
    Group& g = m_groups[static_cast<std::size_t>(group - 1)];
    const int next = group < GroupCount() ? m_groups[static_cast<std::size_t>(group)].first : endColumn();
    // The separator column reads "Click to View" while its group is closed.
    m_view->setColumnWidth(g.first, open ? 0 : kOpenWidth);
    m_view->setColumnHidden(g.first, open);
    for (int c = g.first + 1; c < next; ++c) {
        m_view->setColumnHidden(c, !open);
        // Tested after the column is shown, since Qt reports width 0 for a hidden column. Widths
        // set earlier, such as that of the exit date, are kept.
        if (open && m_view->columnWidth(c) == 0)
            m_view->setColumnWidth(c, kOpenWidth);
    }
    g.open = open;
    // A click has already flipped the checkable button. Setting it from the group's state keeps
    // the two in step, also when a heading or a rebuild made the change.
    g.button->setChecked(open);
}

// Finds the last group that starts at or before the column, which relies on the groups being in
// ascending order. In the bar grid, column 12 lies past the starts 2 and 9 but before 15, so the
// result is 2; column 1 lies before every group and gives 0.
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
    // In the heading row just the separator column toggles its group; a click on a data heading is
    // left without effect here. As the separator is visible only while the group is closed, a
    // heading click opens a group and the button is needed to close it.
    if (row == 1 && GroupFirstColumn(group) != column)
        return;
    SetGroupExpanded(group, !IsGroupOpen(group));
}

void CSigAnalysisEquityDisplay::BuildBarGrid()
{
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    const int market = style ? style->m_marketType : 0;
    const bool forex = market == kMarketForexSpot;
    const QString side0 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(0)) + ")" : QString();
    // The size must equal endColumn for mode 1. Column 0 gets no heading and is hidden by prepare.
    Columns columns(34);
    auto set = [&](int c, const char* heading, std::uint32_t format) {
        columns[static_cast<std::size_t>(c)] = {heading, format};
    };
    columns[1] = {m_display.IsIntraday() ? "Date/Time" : "Date", kFormatText};
    // These separators must be the same columns as the group starts passed to defineGroups below,
    // because SetGroupExpanded treats a group's first column as its separator.
    for (int c : {2, 9, 15, 19, 26})
        set(c, "Click to View", kFormatText);
    set(3, "Signal", kSignalFormat);
    set(4, "Action", kSignalIcon);
    set(5, "Action Price", kPriceFormat);
    set(6, "End Pos.", kFormatText);
    set(7, "Basis Price", kPriceFormat);
    set(8, "Gain/Loss", kCurrencyFormat);
    set(10, "Account", kCurrencyFormat);
    set(11, "Profit", kCurrencyFormat);
    set(12, "End Equity", kCurrencyFormat);
    set(13, "Change", kCurrencyFormat);
    set(14, "%Change", kPercentageFormat);
    // With "EUR" as currency 0, the FOREX heading reads "Pos. (EUR)" and the position is shown as
    // a whole number instead of a currency amount.
    columns[16] = {forex ? "Pos." + side0 : QString("Position"), forex ? kIntegerFormat : kCurrencyFormat};
    set(17, "Margin Req.", kCurrencyFormat);
    set(18, "Margin Avail.", kCurrencyFormat);
    set(20, "Limit Price", kFormatMissingAsNa | kPriceFormat);
    set(21, "Stop Loss", kFormatMissingAsNa | kPriceFormat);
    set(22, "Stop Profit", kFormatMissingAsNa | kPriceFormat);
    set(23, "Stop Len.", kFormatMissingAsNa | kIntegerFormat);
    set(24, "Trade Bar", kIntegerFormat);
    set(25, "Bars Left", kFormatMissingAsNa | kIntegerFormat);
    set(27, "Open", kFormatMissingAsNa | kPriceFormat);
    set(28, "High", kFormatMissingAsNa | kPriceFormat);
    set(29, "Low", kFormatMissingAsNa | kPriceFormat);
    set(30, "Trade Value", kFormatMissingAsNa | kPriceFormat);
    set(31, "Limit Basis", kFormatMissingAsNa | kPriceFormat);
    set(32, "Trail Basis", kFormatMissingAsNa | kPriceFormat);
    set(33, "Equity Basis", kFormatMissingAsNa | kPriceFormat);
    // Has to come before defineGroups: it sets m_mode, from which endColumn takes the end of the
    // last group, and it gives the view the columns that are then hidden and sized.
    prepare(1, std::move(columns));
    defineGroups({{2, "Summary (Bars)"}, {9, "Equity"}, {15, "Margins"}, {19, "Stops"}, {26, "Prices"}});
    // Margins mean nothing outside FOREX and futures: the closed group is not shown at all.
    if (market != kMarketForexSpot && market != kMarketFutures) {
        // Column 15 is the separator of group 3, which has index 2. Its data columns are already
        // hidden because only group 1 starts open, so with separator and button gone no click can
        // open it.
        m_view->setColumnHidden(15, true);
        m_groups[2].button->hide();
    }
    startFill();
}

void CSigAnalysisEquityDisplay::BuildTradeGrid()
{
    const CUDBTradingStyleData* style = m_display.GetTradingStyle();
    const int market = style ? style->m_marketType : 0;
    const bool forex = market == kMarketForexSpot;
    const QString side0 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(0)) + ")" : QString();
    const QString side1 = forex ? " (" + QString::fromStdString(m_display.GetForexCurrency(1)) + ")" : QString();
    // Stop and limit offsets are shown as prices when the style keeps them in points, otherwise as
    // percentages.
    const bool points = style && (style->m_flags & kOffsetsInPoints);
    const std::uint32_t stopFormat =
        points ? kFormatMissingAsNa | kPriceFormat : kFormatMissingAsNa | kPercentageFormat;
    // A lot size of 100 equals its floor, so units are shown as integers. A size of 0.5 has the
    // floor 0 and takes the other format, as do a zero size and a missing style.
    const bool wholeLots = style && style->m_lotSize != 0.0 && std::floor(style->m_lotSize) == style->m_lotSize;
    const std::uint32_t unitsFormat = wholeLots ? kIntegerFormat : 0xD32;
    const std::uint32_t valueFormat = forex ? kIntegerFormat : kCurrencyFormat;
    const bool intraday = m_display.IsIntraday();
    // As in the bar grid, the size must agree with endColumn, here for mode 0.
    Columns columns(61);
    auto set = [&](int c, const QString& heading, std::uint32_t format) {
        columns[static_cast<std::size_t>(c)] = {heading, format};
    };
    set(1, intraday ? "Start Date/Time" : "Start Date", kFormatText);
    // The ten separators; they have to stay equal to the group starts given to defineGroups.
    for (int c : {2, 9, 14, 20, 24, 33, 38, 45, 50, 55})
        set(c, "Click to View", kFormatText);
    set(3, "Position", kSignalIcon);
    set(4, forex ? "Units" + side1 : market == kMarketFutures ? QString("Contracts") : QString("Shares"), unitsFormat);
    set(5, "%Gain", kPercentageFormat);
    set(6, "Exit Reason", kFormatText);
    set(7, "Bars", kIntegerFormat);
    set(8, "Price Chng.", kPriceFormat);
    set(10, "Start Value", valueFormat);
    set(11, "End Value", valueFormat);
    set(12, "Change", valueFormat);
    set(13, "%Change", kPercentageFormat);
    set(15, "Eq. Start", kCurrencyFormat);
    set(16, "Profit", kCurrencyFormat);
    set(17, "Commiss.", kCurrencyFormat);
    set(18, "Eq. End", kCurrencyFormat);
    set(19, "Eq. %Chng", kPercentageFormat);
    set(21, "Initial Req.", kCurrencyFormat);
    set(22, "Initial Left", kCurrencyFormat);
    set(23, "Min. Left", kCurrencyFormat);
    set(25, "Max. Gain", kCurrencyFormat);
    set(26, "Max. %Gain", kPercentageFormat);
    set(27, "Max. Loss", kCurrencyFormat);
    set(28, "Max. %Loss", kPercentageFormat);
    set(29, "Max. Drop", kCurrencyFormat);
    set(30, "Max. %Drop", kPercentageFormat);
    set(31, "End Drop", kCurrencyFormat);
    set(32, "End %Drop", kPercentageFormat);
    set(34, "Limit Used", stopFormat);
    set(35, "Headroom", stopFormat);
    set(36, "Max. Units", kPriceFormat);
    set(37, "Max. %", kPercentageFormat);
    set(39, "Stop Used", stopFormat);
    set(40, "Headroom", stopFormat);
    set(41, "Min. Units", kPriceFormat);
    set(42, "Min. %", kPercentageFormat);
    set(43, "Trail Units", kPriceFormat);
    set(44, "Trail %", kPercentageFormat);
    set(46, "Stop Used", stopFormat);
    set(47, "Headroom", stopFormat);
    set(48, "Min. Units", kPriceFormat);
    set(49, "Min. %", kPercentageFormat);
    set(51, "Stop Used", kFormatMissingAsNa | kIntegerFormat);
    set(52, "Headroom", kFormatMissingAsNa | kIntegerFormat);
    set(53, "High Profit", kIntegerFormat);
    set(54, "Min. Trail", kIntegerFormat);
    set(56, "Entry Sig.", kSignalFormat);
    set(57, "Entry Price", kPriceFormat);
    set(58, "Exit Sig.", kSignalFormat);
    set(59, "Exit Price", kPriceFormat);
    set(60, intraday ? "Exit Date/Time" : "Exit Date", kFormatText);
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
    // Margins is group 4 here, at index 3 with its separator in column 20. Inserting a group or
    // column before it means changing both numbers.
    if (market != kMarketForexSpot && market != kMarketFutures) {
        m_view->setColumnHidden(20, true);
        m_groups[3].button->hide();
    }
    startFill();
}

void CSigAnalysisEquityDisplay::startFill()
{
    const int count = m_model.ElementCount();
    if (count == 0) {
        // With nothing to load no timer starts, and the cleared flag keeps ResumeFill from
        // starting one later. The message row takes the place of the data.
        m_fillPending = false;
        m_model.AddMessageRow(
            {"...",
             {"No", m_mode == 1 ? "bars" : "trades", m_mode == 1 ? "included" : "generated", "in ", "date", "range."}});
        return;
    }
    m_fillPending = true;
    // The total is the element count, which OnFillTimer matches with one progress step for each
    // row it exposes.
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
    // Drops a tick that arrives while a step is still at work, as could happen if a progress call
    // handled events. Without this the same rows would be counted twice.
    if (m_inStep)
        return;
    m_inStep = true;
    const int before = m_model.LoadedRows();
    const int count = m_model.ElementCount();
    // With 2500 elements the ticks load up to 1000, 2000 and then 2500 rows, and the third one
    // ends the fill.
    const int after = std::min(count, before + kRowsPerTick);
    m_model.SetLoadedRows(after);
    if (m_progress)
        for (int step = before; step < after; ++step)
            m_progress->StepProgress();
    if (after >= count)
        finishFill(false);
    m_inStep = false;
}

// Ends a fill, complete or aborted. The timer stops first, so IsFilling is already false when the
// rest runs.
void CSigAnalysisEquityDisplay::finishFill(bool aborted)
{
    m_timer->stop();
    if (m_progress)
        m_progress->EndProgress();
    // Leaves m_fillPending set, which is what lets ResumeFill start the fill again.
    if (aborted)
        return;
    m_fillPending = false;
    // A complete fill of the trade grid may still need a closing row that tells why no further
    // trades follow; the bar grid has none.
    if (m_mode != 0)
        return;
    const CTradeSimulator* simulator = m_display.GetSimulator();
    if (!simulator || !simulator->HasInsufficientFunds())
        return;
    const CEquityByTradeDataPtrList* trades = m_display.GetEquityByTradeList();
    // Stays as it is when no trade was made at all; otherwise the row carries the exit date of the
    // last trade.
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

// Starts over with no rows, so that the progress total again equals the steps to come: a fill of
// 2500 stopped at 1000 steps through all 2500. A complete fill, or one still running, is left
// alone.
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
    // Each step adds rows until the last one stops the timer, which ends the loop. Not to be
    // called from within a step, where OnFillTimer returns at once and the timer would stay
    // active.
    while (m_timer->isActive())
        OnFillTimer();
}

QString CSigAnalysisEquityDisplay::CopyToClipboard()
{
    // During a fill the copy holds just the rows exposed so far; FinishFillNow beforehand gives
    // all of them.
    const QString text = m_model.CopyLoadedRows();
    QApplication::clipboard()->setText(text);
    return text;
}

int CSigAnalysisEquityDisplay::TopRow() const
{
    // Qt returns -1 when no row lies at the top of the viewport, as in an empty grid; callers get
    // 0 instead.
    const int row = m_view->rowAt(0);
    return row < 0 ? 0 : row;
}

void CSigAnalysisEquityDisplay::ScrollToRow(int row)
{
    // A row that is not loaded yet is ignored, and the request is not remembered. Column 1 is used
    // because column 0 is hidden and Qt does not scroll to a hidden cell.
    if (row >= 0 && row < m_model.rowCount())
        m_view->scrollTo(m_model.index(row, 1), QAbstractItemView::PositionAtTop);
}

} // namespace dialogs
