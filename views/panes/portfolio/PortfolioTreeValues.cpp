// The values of the portfolio tree's series rows at the display date: read per row through the
// series column cache, written into the cells with their formats and colours, and kept in the
// value cache for the same display date.

#include "foundation/MessageService.h"
#include "foundation/text/NumberText.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include "database/common/FieldTypes.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/series/SignalSequel.h"
#include "database/portfolio/series/UDBSeriesColumns.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/formats/DisplayFormat.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/text/StringHelpers.h"
#include "views/grid/FittedColumns.h"
#include "views/panes/portfolio/PortfolioPaneHost.h"

#include <QAbstractItemDelegate>
#include <QStyleOptionViewItem>
#include <QThread>

#include <algorithm>
#include <cstdio>

namespace views {

namespace {

// Text cells carry exactly this value: the writers assign it instead of or-ing it in, so an n/a or
// date cell loses any status, colour or signal bits it had before.
constexpr std::uint32_t kTextCell = 0x10000000;
constexpr std::uint32_t kPendingBit = 0x1000000;
constexpr std::uint32_t kErrorBit = 0x2000000;
// Covers the pending and the error bit together. WriteCachedValueCell refuses an entry with any of
// these bits, so an unfinished value is read again instead of being reused.
constexpr std::uint32_t kStatusBits = 0x0F000000;
// Includes kDimmedBit. When one of these bits is set, WriteValueCell leaves the cell's textColour
// as it is instead of resetting it to black.
constexpr std::uint32_t kColourBits = 0x00F00000;
constexpr std::uint32_t kDimmedBit = 0x800000;
// Two bits, one of which is kSignalIconBit: a column with the icon bit also passes the signal test
// in the second pass, but not the other way round.
constexpr std::uint32_t kSignalBits = 0x60000000;
constexpr std::uint32_t kSignalIconBit = 0x20000000;
constexpr std::uint32_t kSamplesFlags = 0xD10;
constexpr unsigned kDateCellOptions = 16;
constexpr unsigned kTimeCellOptions = 0x800;
constexpr unsigned kTodayOption = 0x100;
constexpr short kTypeSignal = 40;
constexpr std::uint32_t kPriorityShown = 0x50;
constexpr long kUpdateSignal = 16;
constexpr long kUpdateValue = 64;
constexpr std::uint32_t kOriginErrorBits = 0xF0000000;
constexpr std::uint32_t kOriginAdjustedRanges = 0x800;

// Column states of one row's fill.
enum ColumnState : unsigned { kStatePending = 1, kStateProcessing = 2, kStateError = 4, kStateAdjusted = 0x200 };

bool IsMissing(double value)
{
    return foundation::IsMissing(value);
}

std::string NumberText(double value)
{
    return foundation::FormatSignificant(value, 13);
}

// After the shown bar, whether the signal is followed by an opposite entry or exit before it is
// repeated.
bool ReversesLater(const double* values, std::size_t from, std::size_t rows, double signal)
{
    // A value that is not a decisive signal has nothing that could reverse it, so the scan is
    // skipped.
    if (!IsDecisiveSignal(signal))
        return false;
    // The scan starts one bar after the shown one. Missing and undecided bars are passed over, and
    // the first bar that decides the matter ends it, even if a later bar would say the opposite.
    for (std::size_t i = from + 1; i < rows; ++i) {
        if (IsMissing(values[i]))
            continue;
        const SignalSequel sequel = ClassifySignalSequel(signal, values[i]);
        if (sequel != SignalSequel::Undecided)
            return sequel == SignalSequel::Reversed;
    }
    // The data ended without a decision, which counts as not reversed.
    return false;
}

// The usage dates of the trading style that a signal-analysis field's definition analyses with.
CUDBTradingUsageDateInfo AnalysisUsageDates(CUDBDatabase& database, long fieldId)
{
    CUDBTradingStyleData style;
    foundation::Guarded([&] {
        const long definition = database.GetDefinitionFieldId(fieldId, true, true);
        // The definition id is used when there is a positive one, otherwise the field itself is
        // asked. If the guarded calls do not fill the style, its default usage dates are returned.
        database.GetFieldTradingStyle(definition > 0 ? definition : fieldId, 0, style, 0, true);
    });
    return style.m_usageDates;
}

// A range counted back from the end of the data moves with every new bar, so its values are taken
// from the middle of a range that is not the one the user set up.
bool HasAdjustedRange(const CUDBTradingUsageDateInfo& dates)
{
    // Both parts are needed: a count without a unit, or a unit with a count of zero, does not make
    // a range that moves.
    return dates.m_startOffset > 0 && dates.m_startOffsetUnits != CUDBTradingUsageDateInfo::kNone;
}

} // namespace

// Makes two look-backs in turn. The first runs from the given bar down to the earliest allowed
// date. The second, for a fixed range, starts at the range's end date and may go back to the first
// bar. The caller passes -1 for the bar when none was found, which skips the first loop
// altogether.
double CPortfolioTreeWindow::FindLatestValue(const SharedSeriesColumns& bars, std::size_t index, std::ptrdiff_t at,
                                             double earliest, const CUDBTradingUsageDateInfo& usage,
                                             const std::string& columnName)
{
    const double* dates = bars.Dates();
    const double* column = bars.Values(index);
    // The bars before the display date, within the window the row was read through.
    for (std::ptrdiff_t i = at; i >= 0 && dates[i] >= earliest; --i)
        if (!IsMissing(column[i]))
            return column[i];
    // A fixed range: the last value the analysis wrote, read back from its end date.
    const foundation::DateTime& end = usage.m_endDate;
    if (!end.IsValid() || end.Value() == 0.0 || usage.m_startOffsetUnits != CUDBTradingUsageDateInfo::kNone ||
        columnName.empty())
        return foundation::kMissingValue;
    const auto rows = static_cast<std::ptrdiff_t>(bars.Rows());
    // upper_bound gives the first bar after the end date, so one less is the last bar on or before
    // it. With bars on days 10, 11 and 14 and an end on day 12 it gives 2, and the search starts
    // at index 1, day 11. If all bars are later, the start is -1 and the loop does not run.
    for (std::ptrdiff_t i = (std::upper_bound(dates, dates + rows, end.Value()) - dates) - 1; i >= 0; --i)
        if (!IsMissing(column[i]))
            return column[i];
    return foundation::kMissingValue;
}

// ---- cell writers ----

void CPortfolioTreeWindow::WriteValueCell(int row, int column, double value, std::uint32_t flags, Colour interior)
{
    TreeCell* cell = m_model->Cell(row, column);
    if (!cell)
        return;
    // A missing value that has a pending or error bit takes the other branch, so that its status
    // flags reach the cell instead of being replaced by the plain n/a text.
    if (IsMissing(value) && !(flags & (kPendingBit | kErrorBit))) {
        cell->flags = kTextCell;
        cell->textColour = kNaText;
        cell->interior = interior;
        cell->text = "n/a";
        cell->number = false;
    } else {
        if (!(flags & kColourBits))
            cell->textColour = kBlack;
        cell->flags = flags;
        cell->interior = interior;
        cell->text = NumberText(value);
        cell->number = true;
    }
    cell->caption = false;
    m_model->CellsChanged(row, column, column);
    // Must follow the assignment of the text, because the width is measured from the cell's
    // current contents.
    FitDefaultWidth(row, column);
}

void CPortfolioTreeWindow::FitDefaultWidth(int row, int column)
{
    // A column the user has not sized fits its values (as the first load fitted it), so a value
    // that arrives later shows whole rather than cut; it only ever widens.
    if (m_columnWidthState < 2 || isRowHidden(row))
        return;
    const TreeCell* width = m_model->Cell(kWidthRow, column);
    // An empty or negative stored width means that the column is fitted; HandleColumnWidthChange
    // writes -1 there after a double-click on the border. Zero or more is a width set by the user
    // and is left alone.
    if (!width || (!width->text.empty() && foundation::StringToLong(width->text) >= 0))
        return;
    // Just the one changed cell is measured, which keeps a late value cheap however many rows the
    // tree has.
    const QModelIndex index = m_model->index(row, column);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    // Every value column stays whole in view beside the names.
    if (WidenColumn(*this, column, itemDelegateForIndex(index)->sizeHint(option, index).width()) &&
        IsTreeColumnFitted())
        FitTreeColumn();
}

void CPortfolioTreeWindow::WriteDateCell(int row, int column, const foundation::DateTime& date, unsigned options,
                                         Colour interior)
{
    TreeCell* cell = m_model->Cell(row, column);
    if (!cell)
        return;
    cell->flags = kTextCell;
    cell->interior = interior;
    cell->number = false;
    cell->caption = false;
    // Zero stands for no date here. A time tick that has been registered but not yet received
    // holds 0.0 and so shows n/a.
    if (!date.IsValid() || date.Value() == 0.0 || date.GetYear() == 1899) {
        cell->textColour = kNaText;
        cell->text = "n/a";
    } else {
        // The date parts are compared, so a time during today counts as today as well.
        if (date.DatePart() == foundation::DateTime::Now().DatePart())
            options |= kTodayOption;
        cell->textColour = kBlack;
        cell->text = FormatDate(date, options);
    }
    m_model->CellsChanged(row, column, column);
}

std::string CPortfolioTreeWindow::FormatDate(const foundation::DateTime& date, unsigned options) const
{
    // Seconds are not looked at: 00:00:30 is formatted as a date without a time.
    const bool withTime = date.GetHour() != 0 || date.GetMinute() != 0;
    return date.Format(m_host.GetDateTimeFormat(withTime, options));
}

void CPortfolioTreeWindow::WriteTickCell(int row, int column, long dataId, long kind, CUDBDatabase& database)
{
    double value = foundation::kMissingValue;
    std::uint32_t flags = 0;
    Colour colour = kStaleGrey;
    // These two kinds carry a time in the tick's value. For them 0.0 means nothing received yet,
    // while the other kinds use the missing value for that.
    const bool timeKind = kind == 17 || kind == 22;
    bool matched = false;
    {
        // The lock covers just the search and the copying of the tick. It is given up before the
        // cell is written and before the database is asked for a format.
        CPortfolioNotices::Lock lock;
        if (lock)
            for (CDisplayTickData& tick : m_notices.m_ticks) {
                // Row 0 marks a tick that no cell has claimed yet. A tick bound to another cell is
                // passed over, so a series shown in two groups gets a separate entry for each of
                // its cells.
                if (tick.dataId != dataId || tick.kind != kind ||
                    !(tick.row == 0 || (tick.row == row && tick.column == column)))
                    continue;
                tick.row = row;
                tick.column = column;
                matched = true;
                value = tick.last;
                flags = tick.flags;
                if (timeKind ? tick.last != 0.0 : !IsMissing(tick.last))
                    colour = kWhite;
                break;
            }
    }
    // First showing of this tick: an entry bound to the cell is registered so that later calls
    // find it, and the cell shows n/a on grey until then.
    if (!matched) {
        CDisplayTickData tick;
        tick.dataId = dataId;
        tick.kind = kind;
        tick.row = row;
        tick.column = column;
        if (timeKind) {
            tick.flags = kTextCell;
            tick.last = 0.0;
        } else {
            const bool price = kind == 15 || kind == 18 || kind == 20;
            // Price kinds take the format named Price and the remaining ones Integer; 0 is the
            // fallback handed to GuardedOr.
            tick.flags = static_cast<std::uint32_t>(foundation::GuardedOr<std::int32_t>(
                0, [&] { return database.GetFormatFlagsByName(price ? "Price" : "Integer"); }));
            tick.last = foundation::kMissingValue;
        }
        // Taken anew, because the first lock ended before the format was looked up.
        CPortfolioNotices::Lock lock;
        if (lock)
            m_notices.m_ticks.push_back(tick);
        value = foundation::kMissingValue;
        flags = 0;
        WriteValueCell(row, column, value, flags, colour);
        return;
    }
    if (timeKind)
        WriteDateCell(row, column, foundation::DateTime(value), kTimeCellOptions, colour);
    else
        WriteValueCell(row, column, value, flags, colour);
}

// Spares a row the database read for this column. False means that the caller has to get the value
// itself, which also happens when the lock is not obtained.
bool CPortfolioTreeWindow::WriteCachedValueCell(int row, int column, long fieldId)
{
    if (fieldId <= 0)
        return false;
    // A copy, so that the cell can be written after the lock is released.
    CDisplayFieldData entry;
    {
        CPortfolioNotices::Lock lock;
        if (!lock)
            return false;
        const auto found = m_notices.m_values.find(fieldId);
        if (found == m_notices.m_values.end())
            return false;
        entry = found->second;
        // Missing values are refused too, so an n/a is looked up again at each fill and can turn
        // into a value once there is one.
        if (IsMissing(entry.value) || (entry.flags & kStatusBits) || !(entry.displayDate == m_displayDate))
            return false;
        // The caller goes straight on to the next column after a hit, so the field has to be
        // listed as shown here.
        AddUniqueId(m_notices.m_shownFields, fieldId);
    }
    WriteValueCell(row, column, entry.value, entry.flags, entry.interior);
    return true;
}

void CPortfolioTreeWindow::ReportMidRangeValues(const foundation::DateTime& lookup, const foundation::DateTime& last,
                                                const foundation::DateTime& rowDate)
{
    // One message per last data date, however many rows and fields are affected. If the data ends
    // on the 10th the first affected row reports it and the rest stay silent until a row's data
    // ends later than that.
    if (!(last > m_lastAdjustedMessage) && m_lastAdjustedMessage.IsValid())
        return;
    const std::string format = m_host.GetDateTimeFormat(true, 0);
    m_host.AddMessage(foundation::kSourceUnknown,
                      "Signal analysis fields with 'adjusted' ranges grayed since displayed values are mid-date "
                      "range. (Portfolio: " +
                          lookup.Format(format) + ", Last: " + last.Format(format) +
                          ", Row: " + rowDate.Format(format) + ")",
                      foundation::kMessageInfo);
    m_lastAdjustedMessage = last;
}

void CPortfolioTreeWindow::AddSignalSeries(long dataId, long kind)
{
    CPortfolioNotices::Lock lock;
    if (!lock)
        return;
    // Kinds below 10 and kinds without a list of their own are ignored.
    if (IdSet* list = m_notices.SignalList(kind); list && kind >= 10)
        AddUniqueId(*list, dataId);
}

void CPortfolioTreeWindow::SetFilled(int row, bool filled)
{
    if (row < 0 || row >= m_model->RowCount())
        return;
    // On a series row the expanded mark means that its values have been filled. ExpandNode queues
    // just the rows without it, so a row that is not marked is loaded again when its group opens.
    m_model->Row(row).attr.expanded = filled;
    m_model->CellsChanged(row, kTreeColumn, kTreeColumn);
}

// ---- one row ----

bool CPortfolioTreeWindow::FillDisplayFieldValues(CUDBDatabase& database, int row, int groupRow)
{
    // The cells are written directly into the model, so this must run on the thread the view lives
    // in.
    if (QThread::currentThread() != thread() || row < 0 || row >= m_model->RowCount() || groupRow < 0 ||
        groupRow >= m_model->RowCount())
        return false;
    const long s = GetRowSeriesId(row);
    const long k = GetRowGroupId(row);
    bool readable = true;
    const PortfolioCatalog::Series* series = m_catalog.FindSeries(s);
    // With nothing to show the row is still marked as filled and reported as readable, so that it
    // is not taken for a failed read.
    if (m_model->LastColumn() < kFirstDisplayColumn || s == 0 || !series || !m_displayDate.IsValid()) {
        SetFilled(row, true);
        return readable;
    }
    const int columns = m_model->ColumnCount();
    // Opened after the early returns above, and closed by EndRowUpdate at the end. A return added
    // in between would leave the update open.
    m_model->BeginRowUpdate(row);
    Colour rowColour = 0;
    {
        // The row's colour from an earlier fill is kept under the negative series id, apart from
        // the positive field ids in the same map. Zero means that none is known.
        CPortfolioNotices::Lock lock;
        if (lock)
            if (const auto found = m_notices.m_values.find(-s); found != m_notices.m_values.end())
                rowColour = found->second.interior;
    }
    // These three are indexed by grid column, names by position in the read. columnIndex leads
    // from one to the other, with -1 for a column that reads nothing.
    std::vector<long> fieldIds(static_cast<std::size_t>(columns), 0);
    std::vector<int> columnIndex(static_cast<std::size_t>(columns), -1);
    std::vector<unsigned> states(static_cast<std::size_t>(columns), 0);
    std::vector<std::string> names;
    bool needValues = false, needDates = false;

    // First pass: what each column shows.
    for (int c = kFirstDisplayColumn; c < columns; ++c) {
        const auto ci = static_cast<std::size_t>(c);
        // The captions stand in the group's row, so the same series can show different columns in
        // different groups.
        const TreeCell* caption = m_model->Cell(groupRow, c);
        if (!caption || caption->text.empty()) {
            TreeCell* cell = m_model->Cell(row, c);
            *cell = TreeCell{};
            cell->interior = kStaleGrey;
            continue;
        }
        long id = 0;
        if (caption->interior != kUnavailableGrey) {
            id = m_catalog.FindFieldId(caption->text, s, k);
            // After a hit the column's entry in fieldIds stays 0, which makes the later passes
            // skip it.
            if (id > 0 && WriteCachedValueCell(row, c, id))
                continue;
            if (foundation::IsInAngleBrackets(caption->text)) {
                const long b = CUDBDatabase::GetBuiltInFieldId(caption->text);
                if (b <= kColumnTickPrice && b >= kColumnBidAskTime) {
                    // A tick column is finished here. Its negative id keeps the second pass from
                    // writing over it. The kind is the id with its sign turned, so kind 17 belongs
                    // to id -17.
                    id = b;
                    WriteTickCell(row, c, s, -b, database);
                } else if (b <= kColumnPrimarySignal && b >= kColumnServiceSignal) {
                    // The id found in the catalogue is kept, so a signal column is read and shown
                    // like an ordinary field besides being listed.
                    AddSignalSeries(s, -b);
                } else if (b != 0) {
                    id = b;
                }
            }
        }
        if (id > 0) {
            const PortfolioCatalog::Field* field = m_catalog.FindField(id);
            if (!field || field->pendingUpdateType == kPendingDelete) {
                id = 0;
            } else {
                // One of the three states at most applies, in this order: a pending update hides
                // an error, and an error hides processing. The adjusted mark is independent and is
                // added to whichever was chosen.
                unsigned state = 0;
                if (field->pendingUpdateType != 0)
                    state = kStatePending;
                else if (field->originFlags & kOriginErrorBits)
                    state = kStateError;
                else if (field->processingType >= kProcessRecalculate)
                    state = kStateProcessing;
                if (field->originFlags & kOriginAdjustedRanges)
                    state |= kStateAdjusted;
                states[ci] = state;
                columnIndex[ci] = static_cast<int>(names.size());
                names.push_back(field->name);
                // Two bits are tested at once: the update is asked for when the field has neither
                // of them.
                if (!(field->priorityFlags & kPriorityShown))
                    foundation::Guarded([&] {
                        database.AddFieldUpdate(id, field->type == kTypeSignal ? kUpdateSignal : kUpdateValue, 1, true);
                    });
                CPortfolioNotices::Lock lock;
                if (lock)
                    AddUniqueId(m_notices.m_shownFields, id);
                needValues = true;
            }
        }
        if (id == kColumnDisplayDate) {
            needValues = true;
        } else if (id < 0) {
            needDates = true;
        } else if (id == 0) {
            // A column without a field shows n/a in the row's colour. If that colour is known the
            // cell is written now and needs no read; otherwise the bars are needed to find out
            // whether the row is stale. The second pass, if it runs, writes the cell again in the
            // fresh colour.
            id = kColumnNoField;
            if (rowColour != 0)
                WriteValueCell(row, c, foundation::kMissingValue, 0, rowColour);
            else
                needValues = true;
        }
        fieldIds[ci] = id;
    }

    // The bars through the series cache: one read per row for all its columns.
    SharedSeriesColumns bars;
    bool haveBars = false;
    // A row whose columns all came from the value cache does not read its bars.
    if (needValues || needDates) {
        auto result =
            ReadSeriesColumns(database, s, names, foundation::DateTime::Null(), foundation::DateTime::Null(), 0, bars);
        if (result == SeriesReadResult::kUnavailable && !names.empty()) {
            // A column missing from the table: the others are still shown.
            std::vector<std::string> present;
            // Maps old positions to new ones. If the middle one of three names cannot be read,
            // remap is 0, -1, 1 and names shrinks to two; a column left at -1 is then handled as
            // having no value.
            std::vector<int> remap(names.size(), -1);
            for (std::size_t i = 0; i < names.size(); ++i) {
                SharedSeriesColumns probe;
                if (ReadSeriesColumns(database, s, {names[i]}, foundation::DateTime::Null(),
                                      foundation::DateTime::Null(), 0, probe) == SeriesReadResult::kRead) {
                    remap[i] = static_cast<int>(present.size());
                    present.push_back(names[i]);
                }
            }
            for (int& index : columnIndex)
                if (index >= 0)
                    index = remap[static_cast<std::size_t>(index)];
            names = present;
            result = ReadSeriesColumns(database, s, names, foundation::DateTime::Null(), foundation::DateTime::Null(),
                                       0, bars);
        }
        haveBars = result == SeriesReadResult::kRead;
        // An empty series counts as unreadable. The passes below rely on this when they take
        // dates[rows - 1].
        if (!haveBars || bars.Rows() == 0)
            readable = false;
    }

    if (readable && needValues) {
        foundation::DateTime lookup = m_displayDate;
        const long offset = m_model->Row(row).attr.exchangeOffsetMinutes;
        // A display date with a time is moved by the exchange's offset: 10:00 with 60 minutes
        // looks up 11:00. Without a time it is stretched to the last second of the day, so that
        // the bars within that day are found.
        if (lookup.GetHour() != 0 || lookup.GetMinute() != 0) {
            if (offset != 0)
                lookup = lookup + static_cast<double>(offset) / foundation::kMinutesPerDay;
        } else {
            lookup = lookup.DatePart() + foundation::kLastSecondOfDay / foundation::kSecondsPerDay;
        }
        const double* dates = bars.Dates();
        const std::size_t rows = bars.Rows();
        const std::size_t upper =
            static_cast<std::size_t>(std::upper_bound(dates, dates + rows, lookup.Value()) - dates);
        // The look-back starts from the series' last bar when that is before the display date, so
        // a series that ended a while ago still shows its last bar (greyed as stale).
        const double earliest =
            std::min(lookup.Value(), dates[rows - 1]) - CUDBSeriesSet::DescendingLookBackDays(series->periodFlags);
        // With the display date on day 100, a last bar on day 90 and a look-back of 7 days,
        // earliest is day 83 and the bar of day 90 is found.
        const bool found = upper > 0 && dates[upper - 1] >= earliest;
        // Zero is a mere placeholder when nothing was found, so uses of it have to test found
        // first.
        const std::size_t at = found ? upper - 1 : 0;
        const foundation::DateTime rowDate = found ? foundation::DateTime(dates[at]) : foundation::DateTime(0.0);
        bool stale;
        if (!(series->periodFlags & foundation::kPeriodIntradayBit)) {
            // A daily or longer series is measured against the last data date if that is earlier
            // than the display date. With the display on Monday and the data ending on Friday, a
            // bar of Friday is current.
            foundation::DateTime reference = m_displayDate;
            if (m_lastUpdated.IsValid() && m_lastUpdated.Value() != 0.0 && m_lastUpdated < reference)
                reference = m_lastUpdated;
            stale = !found || rowDate < reference;
        } else {
            CPortfolioNotices::Lock lock;
            // An intraday row is current just while its series is streaming; if the lock is not
            // obtained it is taken as stale.
            stale = !lock || !ContainsId(m_notices.m_streamingSeries, s);
        }
        rowColour = stale ? kStaleGrey : kWhite;
        {
            CPortfolioNotices::Lock lock;
            if (lock)
                m_notices.m_values[-s] = {-s, s, foundation::kMissingValue, 0, rowColour, m_displayDate, rowDate};
        }
        std::unordered_map<long, CUDBTradingUsageDateInfo> usageDates; // per signal-analysis field
        // Second pass: the values.
        for (int c = kFirstDisplayColumn; c < columns; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const long id = fieldIds[ci];
            const TreeCell* caption = m_model->Cell(groupRow, c);
            // The column's format flags come from the caption cell; status and dimming are added
            // to this copy.
            std::uint32_t f = caption ? caption->flags : 0;
            Colour colour = rowColour;
            double value = foundation::kMissingValue;
            if (id == kColumnDisplayDate) {
                if (found)
                    WriteDateCell(row, c, rowDate, kDateCellOptions, rowColour);
                continue;
            }
            if (id == 0 || (id < 0 && id != kColumnNoField))
                continue;
            const unsigned state = states[ci];
            if (id > 0) {
                const int index = columnIndex[ci];
                // No column to read, an update still to come, or no bar near the date. With a
                // state set, 0.0 and the pending bit are used; without one the value stays missing
                // and becomes n/a.
                if (index < 0 || (state & kStatePending) || !found) {
                    if (state & 0xF) {
                        value = 0.0;
                        f |= kPendingBit;
                    }
                } else {
                    const double* column = bars.Values(static_cast<std::size_t>(index));
                    value = column[at];
                    // The newest bar may not have its value yet, in which case the bar before it
                    // is shown dimmed. With 5 rows and the value of row 4 missing, row 3 is used.
                    // Columns with a signal icon are left out, as are earlier bars with a gap.
                    if (IsMissing(value) && at + 1 == rows && !(f & kSignalIconBit) && at > 0 &&
                        !IsMissing(column[at - 1])) {
                        value = column[at - 1];
                        f |= kDimmedBit;
                    }
                    if (!(state & 0xF) && !IsMissing(value) && !stale && (f & kSignalBits) &&
                        ReversesLater(column, at, rows, value))
                        colour = kReversedSignal;
                }
                if (state & kStateError) {
                    f |= kErrorBit;
                } else if (state & 0xF) {
                    f |= kPendingBit;
                } else if ((state & kStateAdjusted) && index >= 0) {
                    auto usage = usageDates.find(id);
                    // Asked for once per field within this row, and just when the field is marked
                    // as adjusted.
                    if (usage == usageDates.end())
                        usage = usageDates.emplace(id, AnalysisUsageDates(database, id)).first;
                    const foundation::DateTime last(dates[rows - 1]);
                    if (!IsMissing(value)) {
                        // The reversal colour has precedence. On the last bar nothing is
                        // mid-range, so neither colour nor message applies there.
                        if (colour != kReversedSignal && found && rowDate < last && HasAdjustedRange(usage->second)) {
                            colour = kMidRangeAnalysis;
                            ReportMidRangeValues(lookup, last, rowDate);
                        }
                    } else {
                        // The value found may belong to an earlier bar or to the end of the fixed
                        // range, hence the stale colour even in a current row.
                        value = FindLatestValue(bars, static_cast<std::size_t>(index),
                                                found ? static_cast<std::ptrdiff_t>(at) : -1, earliest, usage->second,
                                                names[static_cast<std::size_t>(index)]);
                        colour = kStaleGrey;
                    }
                }
            }
            WriteValueCell(row, c, value, f, colour);
            if (id > 0) {
                CPortfolioNotices::Lock lock;
                // Entries with status bits or without a value are stored as well;
                // WriteCachedValueCell is the one that declines them.
                if (lock)
                    m_notices.m_values[id] = {id, s, value, f, colour, m_displayDate, rowDate};
            }
        }
    }
    if (readable && needDates) {
        const double* dates = bars.Dates();
        const std::size_t rows = bars.Rows();
        for (int c = kFirstDisplayColumn; c < columns; ++c) {
            const long id = fieldIds[static_cast<std::size_t>(c)];
            // The extent of the data does not depend on the display date, so these cells are white
            // even in a stale row.
            if (id == kColumnStartDate && rows > 0)
                WriteDateCell(row, c, foundation::DateTime(dates[0]), kDateCellOptions, kWhite);
            else if (id == kColumnEndDate && rows > 0)
                WriteDateCell(row, c, foundation::DateTime(dates[rows - 1]), kDateCellOptions, kWhite);
            else if (id == kColumnTotalSamples)
                WriteValueCell(row, c, static_cast<double>(rows), kSamplesFlags, kWhite);
        }
    }
    // The row is marked as filled even if its bars could not be read; the returned value is what
    // tells the caller about that.
    SetFilled(row, true);
    m_model->EndRowUpdate();
    return readable;
}

} // namespace views
