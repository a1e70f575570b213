/*
 * Turns bar and trade records into grid cells on demand and keeps the row bookkeeping around them.
 * A view row passes through cell(), which picks a message row, the loading placeholder or an
 * element found through the sort order, and hands an element's record to BarCell or TradeCell.
 * DisplayText, CopyText and data() build on that cell and apply the column's format to numbers.
 * Setup has to come before loading, adding messages or sorting, because it clears the results of
 * all three. The lists and the style are borrowed, so they must stay alive while the model can
 * still be asked for cells.
 */
#include "dialogs/analysis/signal/EquityGridModel.h"

#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "engine/trading/TradeBarRecord.h"
#include "engine/trading/TradeRecord.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/NumberText.h"

#include <QFont>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dialogs {

namespace {

using foundation::IsMissing;
using foundation::kMissingValue;

// Red marks stops, margin calls, limit failures and re-entry failures; blue marks the time-based
// endings.
const QColor kRed(255, 0, 0);
const QColor kBlue(0, 0, 255);
// Signal icons from strong long to strong short, drawn as arrows.
const char* const kSignalGlyphs[] = {"\u21d1", "\u2191", "\u2197", "\u2014", "\u2198", "\u2193", "\u21d3"};

// An absent number also comes through here with isText false, so it is still formatted as a
// number.
EquityCell Number(double value)
{
    return {value, {}, false, {}, false};
}
// The value stays missing, so code that wants a number has to test isText first.
EquityCell Text(std::string text, QColor colour = {})
{
    return {kMissingValue, std::move(text), true, colour, false};
}
// A count becomes text, which keeps the column's number format and format colour away from it.
EquityCell Count(int count)
{
    return Text(std::to_string(count));
}
std::string FormatDate(const foundation::DateTime& date, const std::string& format)
{
    return date.Format(format);
}
// A valid date whose value is zero stands for an exit that has not happened; TradeCell shows it as
// "...".
bool IsOpenDate(const foundation::DateTime& date)
{
    return date.IsValid() && date.Value() == 0.0;
}

// The end-position text of a bar by its exit kind, and the cell it marks bold.
struct ExitMark {
    const char* text;
    QColor colour;
    // Uses BarCell's column numbers; -1 matches no column and leaves the row without a bold cell.
    int boldColumn;
};
// The bold column points at the figure behind the exit: 21, 22 and 23 are the two stop levels and
// the stop length, 12 the end equity, 20 the limit price. These numbers have to follow any
// renumbering of BarCell's switch.
ExitMark BarExitMark(const CEquityByBarData& bar)
{
    switch (bar.m_action) {
    case kExitStopLoss:
        return {"Stop:Loss", kRed, 21};
    case kExitStopProfit:
        return {"Stop:Profit", kRed, 22};
    case kExitStopLength:
        return {"Stop:Length", kRed, 23};
    case kExitMarginCall:
        return {"Margin Call", kRed, 12};
    case kExitTime:
        return {"Time Exit", kBlue, -1};
    case kFailLimit:
        return {"Limit Fail", kRed, 20};
    case kFailReentry:
        return {"Re-entry Fail", kRed, -1};
    case kFailTime:
        return {"Time Fail", kBlue, -1};
    default:
        break;
    }
    // A bar without a special exit shows the position held, and that text is bold only when the
    // bar carries a signal.
    const char* text = bar.m_position == -1 ? "Short" : bar.m_position == 1 ? "Long" : "Out";
    return {text, QColor(), IsMissing(bar.m_signal) ? -1 : 6};
}

} // namespace

EquityCell BarCell(const CEquityByBarData& bar, int column, const CUDBTradingStyleData& style,
                   const std::string& dateFormat)
{
    // Worked out before the column is known to matter, because the exit kind decides both the text
    // of column 6 and which other column turns bold.
    const ExitMark mark = BarExitMark(bar);
    EquityCell cell = Number(kMissingValue);
    switch (column) {
    case 1:
        return Text(FormatDate(bar.m_values.m_date, dateFormat));
    case 3:
        cell = Number(bar.m_values.m_signal);
        break;
    case 4:
        cell = Number(bar.GetEffectiveSignal(style.GetTradeDirections()));
        break;
    case 5:
        cell = Number(bar.m_actionPrice);
        break;
    case 6:
        cell = Text(mark.text, mark.colour);
        break;
    case 7:
    case 33:
        cell = Number(bar.m_values.m_equityBasis);
        break;
    case 8:
    case 13:
        cell = Number(bar.GetEquityChange());
        break;
    case 10:
        cell = Number(bar.m_account);
        break;
    case 11:
        cell = Number(bar.m_openValue);
        break;
    case 12:
        cell = Number(bar.m_endEquity);
        break;
    case 14:
        cell = Number(bar.GetEquityChangePercent());
        break;
    case 16:
        cell = Number(bar.m_positionValue);
        break;
    case 17:
        cell = Number(bar.m_marginRequirement);
        break;
    case 18:
        cell = Number(bar.GetMarginAvailable());
        break;
    case 20:
        cell = Number(bar.m_limitPrice);
        break;
    case 21:
        cell = Number(bar.m_stopLossLevel);
        break;
    case 22:
        cell = Number(bar.m_stopProfitLevel);
        break;
    case 23:
        // A counter of zero gives an absent number rather than a 0.
        cell = bar.m_stopLengthCounter == 0 ? Number(kMissingValue) : Count(bar.m_stopLengthCounter);
        break;
    case 24:
        cell = Count(bar.m_tradeBar);
        break;
    case 25:
        // What is left of the stop length: a counter of 10 at trade bar 4 gives 6.
        cell = bar.m_stopLengthCounter == 0 ? Number(kMissingValue) : Count(bar.m_stopLengthCounter - bar.m_tradeBar);
        break;
    case 27:
        cell = Number(bar.m_values.m_tradingOpen);
        break;
    case 28:
        cell = Number(bar.m_values.m_tradingHigh);
        break;
    case 29:
        cell = Number(bar.m_values.m_tradingLow);
        break;
    case 30:
        cell = Number(bar.m_values.m_tradingValue);
        break;
    case 31:
        cell = Number(bar.m_values.m_limitBasis);
        break;
    case 32:
        cell = Number(bar.m_values.m_trailBasis);
        break;
    default:
        // Columns without a case, such as 2 and 9, are blank, and returning here skips the bold
        // test.
        return Text({});
    }
    cell.bold = column == mark.boldColumn;
    return cell;
}

EquityCell TradeCell(const CEquityByTradeData& trade, int column, const CUDBTradingStyleData& style,
                     const std::string& dateFormat)
{
    // Without this flag the style's offsets are percentages, while the cells hold fractions, hence
    // the factor 0.01 below.
    const bool points = (style.m_flags & kOffsetsInPoints) != 0;
    // The stop columns: the style's offset and the headroom the trade left, in points or as fractions.
    auto offsetPair = [&](bool on, double offset, double units, double fraction, bool second) {
        if (!on)
            return Number(kMissingValue);
        if (second)
            return Number(points ? units : fraction);
        // An offset of 2.5 stays 2.5 in points and becomes 0.025 as a fraction.
        return Number(points ? offset : offset * 0.01);
    };
    switch (column) {
    case 1:
        return Text(FormatDate(trade.m_entryDate, dateFormat));
    case 3:
        return Number(trade.m_direction == 1 ? 1.0 : trade.m_direction == -1 ? -1.0 : kMissingValue);
    case 4:
        // The size is shown without its sign, as column 3 already gives the direction.
        return Number(IsMissing(trade.m_units) ? kMissingValue : std::fabs(trade.m_units));
    case 5:
        return Number(trade.GetPercentGain());
    case 6:
        switch (trade.m_exitType) {
        case kExitStopLoss:
            return Text("Stop:Loss", kRed);
        case kExitStopProfit:
            return Text("Stop:Profit", kRed);
        case kExitStopLength:
            return Text("Stop:Length", kRed);
        case kExitMarginCall:
            return Text("Margin Call", kRed);
        case kExitTime:
            return Text("Closed", kBlue);
        case kExitOpenAtEnd:
            return Text("...");
        case kFailLimit:
            return Text("Limit Fail", kRed);
        case kFailReentry:
            return Text("Re-entry Fail", kRed);
        case kFailTime:
            return Text("Time Fail", kBlue);
        default:
            // An ordinary exit is called an opposite entry only if the exit signal is at least 0.5
            // in size and the style's trade directions equal 3. With directions 3, an exit signal
            // of -0.7 gives "Opp. Entry" and one of 0.2 gives "Exit".
            return Text(!IsMissing(trade.m_exitSignal) && std::fabs(trade.m_exitSignal) >= 0.5 &&
                                style.GetTradeDirections() == 3
                            ? "Opp. Entry"
                            : "Exit");
        }
    case 7:
        return Count(trade.m_bars);
    case 8:
        return Number(trade.GetPriceChange());
    case 10:
        return Number(trade.m_startValue);
    case 11:
        return Number(trade.m_endValue);
    case 12:
        return Number(trade.GetValueChange());
    case 13:
        return Number(trade.GetValueChangePercent());
    case 15:
        return Number(trade.m_equityBefore);
    case 16:
        return Number(trade.m_profit);
    case 17: {
        const double commission = trade.GetTotalCommission();
        // Shown as a cost, so 12.5 becomes -12.5; the missing value is passed on without negation.
        return Number(IsMissing(commission) ? kMissingValue : -commission);
    }
    case 18:
        return Number(trade.m_equityAfter);
    case 19:
        return Number(trade.GetEquityChangePercent());
    case 21:
        return Number(trade.m_initialMarginRequirement);
    case 22:
        return Number(trade.m_initialMarginLeft);
    case 23:
        return Number(trade.m_minMarginLeft);
    case 25:
        return Number(trade.m_maxEquityGain);
    case 26:
        return Number(trade.GetMaxGainPercent());
    case 27:
        return Number(trade.m_minEquityGain);
    case 28:
        return Number(trade.GetMaxLossPercent());
    case 29:
        return Number(trade.m_maxEquityDrop);
    case 30:
        return Number(trade.m_maxValueDropFraction);
    case 31:
        return Number(trade.GetEndDrop());
    case 32:
        return Number(trade.GetEndDropPercent());
    case 34:
    case 35: {
        if (!style.HasLimitOrders())
            return Number(kMissingValue);
        const double used = points ? style.m_limit : style.m_limit * 0.01;
        if (column == 34)
            return Number(used);
        // Column 35 is the limit less the headroom, both in the same unit: a limit of 3 percent
        // with a headroom fraction of 0.01 gives 0.03 - 0.01 = 0.02.
        const double excursion = points ? trade.m_limitHeadroom : trade.m_limitHeadroomFraction;
        return Number(IsMissing(excursion) ? kMissingValue : used - excursion);
    }
    case 36:
        return Number(trade.m_limitHeadroom);
    case 37:
        return Number(trade.m_limitHeadroomFraction);
    case 39:
    case 40:
        // Column 39 gets the offset and column 40 the headroom; 46 and 47 split the same way for
        // the profit stop.
        return offsetPair(style.HasStopLoss(), style.m_stop, trade.m_stopLossHeadroom, trade.m_stopLossHeadroomFraction,
                          column == 40);
    case 41:
        return Number(trade.m_adverseUnits);
    case 42:
        return Number(trade.m_adverseFraction);
    case 43:
        return Number(trade.m_trailUnits);
    case 44:
        return Number(trade.m_trailFraction);
    case 46:
    case 47:
        return offsetPair(style.HasProfitStop(), style.m_stopProfit, trade.m_stopProfitHeadroom,
                          trade.m_stopProfitHeadroomFraction, column == 47);
    case 48:
        return Number(trade.m_favourableUnits);
    case 49:
        return Number(trade.m_favourableFraction);
    case 51:
        return style.HasStopLength() ? Count(style.m_stopLength) : Number(kMissingValue);
    case 52:
        return style.HasStopLength() ? Count(trade.m_stopLengthHeadroom) : Number(kMissingValue);
    case 53:
        return Count(trade.m_highProfitBars);
    case 54:
        return Count(trade.m_minTrailBars);
    case 56:
        return Number(trade.m_entrySignal);
    case 57:
        return Number(trade.m_entryPrice);
    case 58:
        return Number(trade.m_exitSignal);
    case 59:
        return Number(trade.m_exitPrice);
    case 60:
        return Text(IsOpenDate(trade.m_exitDate) ? "..." : FormatDate(trade.m_exitDate, dateFormat));
    default:
        return Text({});
    }
}

void EquityGridModel::Setup(int mode, std::vector<Column> columns, const CEquityByBarDataPtrList* bars,
                            const CEquityByTradeDataPtrList* trades, const CUDBTradingStyleData* style,
                            std::string dateFormat)
{
    // Columns, lists and row state change together, so the whole swap sits inside one model reset
    // and views never see new columns over old rows.
    beginResetModel();
    m_mode = mode;
    m_columns = std::move(columns);
    m_bars = bars;
    m_trades = trades;
    m_style = style;
    m_dateFormat = std::move(dateFormat);
    // Element rows show the placeholder until SetLoadedRows raises this count.
    m_loaded = 0;
    m_messages.clear();
    m_order.clear();
    // No sortable column equals -1, so the next sort starts ascending whatever m_sortDescending
    // still holds.
    m_sortColumn = -1;
    endResetModel();
}

int EquityGridModel::ElementCount() const
{
    // Modes other than 1 read the trade list, and a null list counts as empty.
    if (m_mode == 1)
        return m_bars ? static_cast<int>(m_bars->size()) : 0;
    return m_trades ? static_cast<int>(m_trades->size()) : 0;
}

void EquityGridModel::SetLoadedRows(int rows)
{
    const int previous = m_loaded;
    // The clamp keeps message rows out of the loaded count.
    m_loaded = std::min(rows, ElementCount());
    // Only the rows whose state changed are reported: going from 100 to 250 reports rows 100 to
    // 249. An unchanged count is left out because its range would end before it starts.
    if (m_loaded != previous)
        emit dataChanged(index(std::min(previous, m_loaded), 0),
                         index(std::max(previous, m_loaded) - 1, columnCount() - 1));
}

void EquityGridModel::AddMessageRow(MessageRow row)
{
    // Taken before the push, because rowCount() includes the messages. Qt also requires
    // beginInsertRows to be called before the data grows.
    const int at = rowCount();
    beginInsertRows({}, at, at);
    m_messages.push_back(std::move(row));
    endInsertRows();
}

void EquityGridModel::SortByColumn(int column)
{
    const int count = ElementCount();
    // Column 0 is the row header and has no values to sort by. The empty test also keeps a null
    // list from being dereferenced below.
    if (column < 1 || column >= columnCount() || count == 0)
        return;
    // Sorting column 5 twice in a row gives ascending, then descending; moving on to column 7
    // starts ascending again.
    m_sortDescending = column == m_sortColumn ? !m_sortDescending : false;
    m_sortColumn = column;
    // Starts from list order and not from the previous sort, so the stable sort leaves equal
    // elements in record order.
    std::vector<int> order(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        order[static_cast<std::size_t>(i)] = i;
    auto key = [&](int i) {
        const EquityCell c = m_mode == 1 ? BarCell((*m_bars)[static_cast<std::size_t>(i)], column, *m_style, {})
                                         : TradeCell((*m_trades)[static_cast<std::size_t>(i)], column, *m_style, {});
        return c;
    };
    // Each key is built once up front; building them inside the comparison would redo two cells
    // for every pair compared.
    std::vector<EquityCell> keys;
    keys.reserve(order.size());
    for (int i = 0; i < count; ++i)
        keys.push_back(key(i));
    // Dates are compared by the values in the records, since their formatted text would sort by
    // its spelling. The date text in the keys is therefore not used.
    const bool dates = column == 1 || column == 60;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const EquityCell& x = keys[static_cast<std::size_t>(a)];
        const EquityCell& y = keys[static_cast<std::size_t>(b)];
        bool less;
        if (dates) {
            const auto& d = m_mode == 1 ? (*m_bars)[static_cast<std::size_t>(a)].m_values.m_date
                                        : (column == 1 ? (*m_trades)[static_cast<std::size_t>(a)].m_entryDate
                                                       : (*m_trades)[static_cast<std::size_t>(a)].m_exitDate);
            const auto& e = m_mode == 1 ? (*m_bars)[static_cast<std::size_t>(b)].m_values.m_date
                                        : (column == 1 ? (*m_trades)[static_cast<std::size_t>(b)].m_entryDate
                                                       : (*m_trades)[static_cast<std::size_t>(b)].m_exitDate);
            // Descending swaps the operands instead of negating the result. This keeps the
            // ordering strict, as std::stable_sort requires, and ties stay in list order.
            less = m_sortDescending ? e.Value() < d.Value() : d.Value() < e.Value();
        } else if (x.isText || y.isText) {
            less = m_sortDescending ? y.text < x.text : x.text < y.text;
        } else {
            // Missing values sort last either way.
            if (IsMissing(x.value) != IsMissing(y.value))
                return IsMissing(y.value);
            less = m_sortDescending ? y.value < x.value : x.value < y.value;
        }
        return less;
    });
    // Covers the unloaded elements too, so a loaded row may now show a record from anywhere in the
    // list. Message rows are not part of it and stay at the bottom. element() indexes it without a
    // check, so the list must not grow without a new Setup.
    m_order = std::move(order);
    // Rows past the loaded count show the same placeholder before and after, so they need no
    // repaint.
    if (m_loaded > 0)
        emit dataChanged(index(0, 0), index(m_loaded - 1, columnCount() - 1));
}

EquityCell EquityGridModel::cell(int row, int column) const
{
    const int count = ElementCount();
    // Tested ahead of the loaded count, so messages show their words even while element rows are
    // waiting. With 40 elements, row 41 is message 1.
    if (row >= count) {
        const MessageRow& message = m_messages[static_cast<std::size_t>(row - count)];
        EquityCell c = Text({});
        if (column == 1)
            c.text = message.date.toStdString();
        else if (column >= 3 && column - 3 < static_cast<int>(message.words.size()))
            c.text = message.words[static_cast<std::size_t>(column - 3)].toStdString();
        c.bold = column >= 3;
        return c;
    }
    if (row >= m_loaded)
        return Text(column == 1 ? "<Loading>" : "");
    // The loaded count is about grid positions, so the step from position to record comes only
    // after that test.
    const std::size_t e = static_cast<std::size_t>(element(row));
    return m_mode == 1 ? BarCell((*m_bars)[e], column, *m_style, m_dateFormat)
                       : TradeCell((*m_trades)[e], column, *m_style, m_dateFormat);
}

QString EquityGridModel::DisplayText(int row, int column) const
{
    const EquityCell c = cell(row, column);
    if (c.isText)
        return QString::fromStdString(c.text);
    const std::uint32_t format = m_columns[static_cast<std::size_t>(column)].format;
    // A negative index means that no icon applies, and the cell falls back to its number. Other
    // indexes must stay within the seven glyphs.
    const int icon = SignalIconIndex(c.value, format);
    if ((format & kFormatSignalIconOnly) && icon >= 0)
        return QString::fromUtf8(kSignalGlyphs[icon]);
    const QString text = QString::fromStdString(FormatNumber(c.value, format));
    return (format & kFormatSignal) && icon >= 0 ? QString::fromUtf8(kSignalGlyphs[icon]) + " " + text : text;
}

QString EquityGridModel::CopyText(int row, int column) const
{
    const EquityCell c = cell(row, column);
    const std::uint32_t format = m_columns[static_cast<std::size_t>(column)].format;
    if (!c.isText && (format & (kFormatSignal | kFormatSignalIconOnly))) {
        // A signal cell copies its number, not its icon.
        if (IsMissing(c.value))
            return {};
        return QString::fromStdString(foundation::FormatSignificant(c.value, 13));
    }
    // Text and ordinary numbers are copied as shown, with the rounding of the column's format.
    return DisplayText(row, column);
}

QString EquityGridModel::CopyLoadedRows() const
{
    QString text;
    const int columns = columnCount();
    for (int c = 1; c < columns; ++c) {
        if (c > 1)
            text += '\t';
        // A heading may hold line breaks, which would split the heading line of the copied table.
        // The replacement works on a copy because QString::replace changes the string in place.
        text += QString(m_columns[static_cast<std::size_t>(c)].heading).replace('\n', ' ');
    }
    text += '\n';
    auto addRow = [&](int row) {
        for (int c = 1; c < columns; ++c) {
            if (c > 1)
                text += '\t';
            text += CopyText(row, c);
        }
        text += '\n';
    };
    // Rows still waiting for their values are left out.
    for (int row = 0; row < m_loaded; ++row)
        addRow(row);
    // Messages follow the elements, so they are copied only once no element row is left out ahead
    // of them.
    if (m_loaded == ElementCount())
        for (int m = 0; m < static_cast<int>(m_messages.size()); ++m)
            addRow(ElementCount() + m);
    return text;
}

int EquityGridModel::rowCount(const QModelIndex& parent) const
{
    // Qt expects a table model to report no children under a valid index, which is why a valid
    // parent gives zero.
    return parent.isValid() ? 0 : ElementCount() + static_cast<int>(m_messages.size());
}

int EquityGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant EquityGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() == 0)
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return DisplayText(index.row(), index.column());
    case Qt::ForegroundRole: {
        const EquityCell c = cell(index.row(), index.column());
        // The cell's own colour wins, then text keeps the grid's colour, and only numbers are
        // coloured by the column's format.
        if (c.colour.isValid())
            return c.colour;
        if (c.isText)
            return {};
        const std::optional<CellColour> colour =
            FormattedCellColour(c.value, m_columns[static_cast<std::size_t>(index.column())].format);
        return colour ? QVariant(QColor(colour->red, colour->green, colour->blue)) : QVariant();
    }
    case Qt::FontRole: {
        if (!cell(index.row(), index.column()).bold)
            return {};
        // Only the bold attribute is set, which lets Qt's standard delegate take the family and
        // size from the view.
        QFont font;
        font.setBold(true);
        return font;
    }
    case Qt::TextAlignmentRole: {
        const std::uint32_t format = m_columns[static_cast<std::size_t>(index.column())].format;
        if (format & kFormatSignalIconOnly)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        // Columns 1 and 60 hold dates, so they align left even without the text flag.
        const bool text = (format & kFormatText) || index.column() == 1 || index.column() == 60;
        return QVariant::fromValue(Qt::Alignment((text ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter));
    }
    case Qt::ToolTipRole: {
        const std::uint32_t format = m_columns[static_cast<std::size_t>(index.column())].format;
        const EquityCell c = cell(index.row(), index.column());
        // An icon-only cell hides its number, so the tooltip describes it; text and missing values
        // get none.
        if ((format & kFormatSignalIconOnly) && !c.isText && !IsMissing(c.value))
            return QString::fromStdString(SignalCellDescription(c.value, format));
        return {};
    }
    default:
        return {};
    }
}

QVariant EquityGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(m_columns.size()))
        return {};
    return m_columns[static_cast<std::size_t>(section)].heading;
}

} // namespace dialogs
