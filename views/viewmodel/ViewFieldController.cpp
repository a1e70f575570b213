/*
 * Holds the fields of one chart or spreadsheet view, fills them from a saved view, a selector
 * callback or defaults, keeps the date ranges to load and to show, and computes the value of each
 * field row by row. SetDataSeries comes first, because ranges are counted back from the last date
 * it finds. Rows are read with BeginRowIteration, then GetFieldValue and MoveNextRow until
 * IsAtEnd, then EndRowIteration. The stored values of recent rows sit in a ring buffer, from which
 * changes, prediction errors and averages look back. Fields point into series sets owned by the
 * controller's list, so the two have to be kept in step.
 */
#include "views/viewmodel/ViewFieldController.h"

#include "database/common/IDList.h"
#include "database/pool/DatabaseManager.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using foundation::DateTime;
using foundation::kMissingValue;
using namespace viewmodel;

namespace {

// Passed to the pool both when the database is acquired and when it is released.
const char* const kOwnerTag = "VFC";
// The volume sub-chart's colour in a default chart.
constexpr Color kVolumeColor = MakeColor(0, 0, 192);

// A zero date is a valid value that stands for "not set" or "no limit" here, so it is told apart
// from an invalid date.
bool IsZeroDate(const DateTime& d)
{
    return d.IsValid() && d.Value() == 0.0;
}

// The date some months before d, same day and time; a day that does not exist in the target
// month falls back to the month's last day.
DateTime MonthsBefore(const DateTime& d, int months)
{
    // The loop borrows years until the month is at least 1: 14 months before March 2024 gives
    // month -11, then 1 of 2023. One month before March 31 asks for day 31 of February and gets 28
    // or 29.
    int year = d.GetYear();
    int month = d.GetMonth() - months;
    while (month < 1) {
        month += foundation::kMonthsPerYear;
        --year;
    }
    const int day = std::min(d.GetDay(), DateTime::DaysInMonth(year, month));
    return DateTime(year, month, day) + d.TimePart();
}

} // namespace

// Without a pool no database is acquired; the methods that read the portfolio test m_database and
// then do nothing or report failure.
CViewFieldController::CViewFieldController(CDatabaseManager* pool, short kind) : m_pool(pool), m_kind(kind)
{
    if (m_pool)
        m_database = m_pool->AcquirePortfolioDatabase(kOwnerTag, kAcquireNotShareable | kAcquireNoMessageBox);
}

// The order matters: fields hold plain pointers to series sets and to the database, so the fields
// go first, then the sets, and the database is released last.
CViewFieldController::~CViewFieldController()
{
    m_ring.clear();
    {
        const foundation::DataManagerSuspension suspension;
        m_viewFields.Clear();
        m_seriesSets.CloseAll();
        m_seriesSets.clear();
        m_subcharts.clear();
    }
    if (m_pool && m_database)
        m_pool->ReleaseDatabase(kOwnerTag, m_database);
}

// Returns false when no selector is set or the selector reports false; the fields' display
// interest is then left as it was.
bool CViewFieldController::SelectViewFields()
{
    if (!m_selector || !m_selector(*this))
        return false;
    for (const auto& field : m_viewFields)
        field->SetDisplayInterest(true);
    return true;
}

// Fills the view without touching the controller's own fields or ranges; TakeSavedView applies it.
// SetDataSeries has to run before, since each field's series is compared with m_dataId to decide
// on the series prefix.
bool CViewFieldController::ReadSavedView(long viewId, SavedView& view)
{
    if (!m_database)
        return false;
    // Stays false when the row does not exist or its read fails, and only then is the whole view
    // refused; fields and subcharts that fail to load merely leave the view shorter.
    bool found = false;
    foundation::Guarded([&] {
        const auto row = m_database->ReadSavedViewRow(viewId);
        if (!row)
            return;
        found = true;
        view.id = viewId;
        view.name = row->name;
        view.kind = row->source;
        view.loadSize = row->dataLoadSize;
        view.loadUnit = row->dataLoadUnits;
        view.displaySize = row->chartDisplaySize;
        view.displayUnit = row->chartDisplayUnits;
        view.sheetLeftColumn = row->sheetLeftColumn;
        view.sheetSortInfo = row->sheetSortInfo;
        view.restoreOrder = row->restoreOrder;
        view.placement.showCommand = row->placement.showCommand;
        view.placement.minimizedX = row->placement.minimizedX;
        view.placement.minimizedY = row->placement.minimizedY;
        view.placement.left = row->placement.left;
        view.placement.top = row->placement.top;
        view.placement.right = row->placement.right;
        view.placement.bottom = row->placement.bottom;
    });
    if (!found)
        return false;
    // What was read so far stays when a read fails.
    foundation::Guarded([&] {
        for (const database::DataViewFieldRow& row : m_database->ReadSavedViewFields(viewId)) {
            auto field = std::make_unique<CViewField>(this, row);
            if (field->GetDataId() != m_dataId)
                field->SetShowSeriesPrefix(true);
            // A field whose first value id is 0 has nothing left to show and is dropped here, so
            // it never reaches the view.
            if (!field->IsRemoved())
                view.fields.Add(std::move(field));
        }
    });
    foundation::Guarded([&] {
        for (const database::DataViewSubchartRow& row : m_database->ReadSavedViewSubcharts(viewId))
            view.subcharts.push_back({.flags = row.flags, .height = row.height});
    });
    return true;
}

// Moves the fields out, leaving view.fields empty, and appends them in their saved order after
// those the controller already has.
void CViewFieldController::TakeSavedView(SavedView& view)
{
    // The reserved name is not taken over, so m_viewName keeps what it held.
    if (view.name != LastViewName)
        m_viewName = view.name;
    SetRangeSettings(view.loadSize, view.loadUnit, view.displaySize, view.displayUnit);
    m_sheetLeftColumn = view.sheetLeftColumn;
    m_sheetSortInfo = view.sheetSortInfo;
    if (view.restoreOrder != 0)
        m_placement = view.placement;
    while (!view.fields.empty())
        m_viewFields.Add(view.fields.Take(0));
    m_subcharts = view.subcharts;
    // The ranges are dates again, counted back from the series' last date.
    if (m_loadSize != 0)
        SetDisplayRange(true, m_loadSize, m_loadUnit);
    // Applied after the load range because the later call wins. With 30 days to load and 90 to
    // show, this call moves the load start back to 90 days; in the reverse order the load range
    // would cut the display to 30.
    if (m_displaySize != 0)
        SetDisplayRange(false, m_displaySize, m_displayUnit);
}

bool CViewFieldController::RestoreView(long viewId)
{
    SavedView view;
    if (!ReadSavedView(viewId, view))
        return false;
    TakeSavedView(view);
    // A window put back (at start, after Compact or Repair, on returning to a work directory) shows
    // its fields as one the user opens does: the open of the portfolio cleared their marks.
    for (const auto& field : m_viewFields)
        field->SetDisplayInterest(true);
    return true;
}

CViewField* CViewFieldController::AddValueField(CViewFieldPtrList& into, long valueId, ViewFieldFlags flags,
                                                long dataId)
{
    // Picked before the new field joins the list, so that the choice rests on the fields already
    // there.
    const Color color = into.PickUnusedColor(1);
    auto* field = into.Add(std::make_unique<CViewField>(this, valueId, flags, dataId));
    field->MutableSettings().chartColor = color;
    // Asks the field rather than the dataId argument: an argument of 0 means the controller's
    // series, and the field already holds the resolved id.
    if (field->GetDataId() != m_dataId)
        field->SetShowSeriesPrefix(true);
    return field;
}

// Adds one field for the whole series instead of a single stored value, with a first and a second
// colour, both picked before it joins the list.
CViewField* CViewFieldController::AddPriceBarField(CViewFieldPtrList& into, long dataId, ViewFieldFlags flags)
{
    const Color up = into.PickUnusedColor(1), down = into.PickUnusedColor(2);
    auto* field = into.Add(std::make_unique<CViewField>(this, dataId, flags));
    field->MutableSettings().chartColor = up;
    field->MutableSettings().chartColor2 = down;
    if (dataId != m_dataId)
        field->SetShowSeriesPrefix(true);
    return field;
}

bool CViewFieldController::AddDefaultMainDisplay(CViewFieldPtrList& into)
{
    if (!m_database || m_dataId == 0)
        return false;
    // 0 or text that is no number shows the close, 1 candlesticks, 3 price bars with the close
    // added, and other values price bars alone. A series that lacks one of the four price columns
    // falls through to the close.
    const int main = std::atoi(foundation::App().GetSetting("Chart Default Main", "0").c_str());
    bool added = false;
    const auto has = [&](const char* name) { return m_database->FindSeriesFieldId(m_dataId, name, true) > 0; };
    if (main != 0 && has("High") && has("Low") && has("Open") && has("Close")) {
        AddPriceBarField(into, m_dataId, main == 1 ? kStyleCandlestick : kStyleOhlc);
        if (main != 3)
            return true;
        added = true;
    }
    const long close = m_database->FindSeriesFieldId(m_dataId, "Close", true);
    if (close > 0) {
        AddValueField(into, close, kModeValue, m_dataId);
        added = true;
    }
    // False means that nothing was added, so a caller can give up without having to remove a
    // field.
    return added;
}

// A spreadsheet gets every column it can find, while a chart gets a price display and then, if
// that worked, signals and volume.
bool CViewFieldController::AddDefaultFields(CViewFieldPtrList& into)
{
    if (!m_database || m_dataId == 0)
        return false;
    const std::size_t before = into.size();
    const long dataId = m_dataId;
    if (m_kind == kKindSpreadsheet) {
        std::vector<long> ids;
        for (const char* name : {"Open", "High", "Low", "Close", "Volume", "Open Interest"})
            if (const long id = m_database->FindSeriesFieldId(dataId, name, true); id > 0)
                ids.push_back(id);
        // The placeholder id is stored, not the field it resolves to; resolving only tests that
        // the series has such a signal.
        for (long signal : {kPrimarySignalId, kSecondarySignalId, kServiceSignalId})
            if (m_database->ResolveBuiltInFieldId(dataId, signal) != 0)
                ids.push_back(signal);
        // A failed read keeps the ids gathered so far, so the sheet still opens with the standard
        // columns and signals.
        foundation::Guarded([&] {
            // The series' other raw data columns (not pending deletion), oldest first.
            std::vector<database::FieldRow> rows = m_database->ReadSeriesFieldRows(dataId);
            std::sort(rows.begin(), rows.end(),
                      [](const database::FieldRow& a, const database::FieldRow& b) { return a.fieldId < b.fieldId; });
            // The search in ids keeps out columns already listed by name: if "Close" was found
            // above, its row is skipped here.
            for (const database::FieldRow& row : rows)
                if ((row.originFlags & 1) && row.type != 10 &&
                    std::find(ids.begin(), ids.end(), row.fieldId) == ids.end())
                    ids.push_back(row.fieldId);
        });
        for (long id : ids)
            AddValueField(into, id, kModeValue, dataId);
        // Compares sizes rather than testing for an empty list, as the list passed in may already
        // hold fields.
        return into.size() > before;
    }
    if (!AddDefaultMainDisplay(into))
        return false;
    const bool service = m_database->ResolveBuiltInFieldId(dataId, kServiceSignalId) != 0 &&
                         (m_database->GetGroupFlags(m_groupId) & 0x1000) != 0;
    // The service signal takes the place of the primary and secondary signals, but only if the
    // series has one and the group's flag is set.
    if (service) {
        AddValueField(into, kServiceSignalId, kModeValue, dataId);
    } else {
        if (m_database->ResolveBuiltInFieldId(dataId, kPrimarySignalId) != 0)
            AddValueField(into, kPrimarySignalId, kModeValue, dataId);
        if (foundation::App().GetSetting("Chart Default Secondary", "False") == "True" &&
            m_database->ResolveBuiltInFieldId(dataId, kSecondarySignalId) != 0)
            AddValueField(into, kSecondarySignalId, kModeValue, dataId);
    }
    // Volume is on unless the setting says otherwise, whereas the secondary signal above is off by
    // default.
    if (foundation::App().GetSetting("Chart Default Volume", "True") == "True") {
        const long volume = m_database->FindSeriesFieldId(dataId, "Volume", true);
        if (volume > 0) {
            CViewField* f = AddValueField(into, volume, kModeValue | kStartsSubchart, dataId);
            f->MutableSettings().chartColor = kVolumeColor;
            f->MutableSettings().chartColor2 = kVolumeColor;
            f->UpdateDisplay();
        }
    }
    return true;
}

// Clears the load start, not the visible range. UpdateDateLimits raises it to the first date again
// when that is later.
void CViewFieldController::ResetDisplayStart()
{
    m_loadStart = DateTime(0.0);
}

// Only records sizes and units; the dates are worked out by SetDisplayRange.
void CViewFieldController::SetRangeSettings(long loadSize, short loadUnit, long displaySize, short displayUnit)
{
    m_loadSize = loadSize;
    m_loadUnit = loadUnit;
    m_displaySize = displaySize;
    m_displayUnit = displayUnit;
}

// A group id of 0 keeps the present group. With no series or no database the ids are stored and
// the rest is skipped, so date limits and exchange stay as they were.
void CViewFieldController::SetDataSeries(long dataId, long groupId)
{
    m_dataId = dataId;
    if (groupId != 0)
        m_groupId = groupId;
    if (m_dataId == 0 || !m_database)
        return;
    long exchangeId = 0;
    foundation::Guarded([&] {
        const auto data = m_database->ReadSeriesRow(m_dataId);
        m_seriesFound = data.has_value();
        if (data) {
            m_periodFlags = data->periodFlags;
            exchangeId = data->exchangeId;
        }
    });
    // Reset first, so that a series without an exchange does not keep the calendar of the series
    // shown before.
    m_exchange.Reset();
    // An exchange gone meanwhile leaves the reset calendar, which every day passes.
    if (exchangeId != 0)
        (void)m_database->GetExchange(exchangeId, m_exchange);
    UpdateDateLimits();
    if (m_groupId == 0) {
        CIDList groups;
        foundation::Guarded([&] { m_database->GetSeriesGroupIds(m_dataId, groups, false); });
        // The group is filled in only when there is no choice to make; a series in several groups,
        // or in none, leaves it at 0.
        if (groups.size() == 1)
            m_groupId = groups.front();
    }
}

// Reads the first and last date of the main series and brings the load start between them. Without
// a set or valid dates both limits are zero, and a later load start falls to zero as well.
void CViewFieldController::UpdateDateLimits()
{
    CUDBSeriesSet* main = m_database ? m_seriesSets.FindOrAddSeries(m_database, m_dataId, m_groupId, 0) : nullptr;
    m_firstDate = DateTime(0.0);
    m_lastDate = DateTime(0.0);
    if (main) {
        ++m_dateLimitReads;
        main->m_stepping = true;
        const DateTime first = main->GetFirstDate(), last = main->GetLastDate();
        if (first.IsValid())
            m_firstDate = first;
        if (last.IsValid())
            m_lastDate = last;
    }
    if (m_loadStart < m_firstDate)
        m_loadStart = m_firstDate;
    if (m_loadStart > m_lastDate)
        m_loadStart = m_lastDate;
}

// Turns a size and unit into a start date counted back from the last date. Both branches keep the
// load start no later than the first visible date, so that what is shown is also loaded.
void CViewFieldController::SetDisplayRange(bool forLoad, long size, short unit)
{
    if (forLoad) {
        m_loadSize = size;
        m_loadUnit = unit;
    } else {
        m_displaySize = size;
        m_displayUnit = unit;
    }
    // Stays zero, meaning from the beginning, when the size is not positive, the series has no
    // last date, or it has no more bars than asked for.
    DateTime x(0.0);
    if (size > 0 && m_lastDate.IsValid() && m_lastDate.Value() != 0.0) {
        switch (unit) {
        case kUnitBars: {
            // With 500 rows and a size of 100 this asks for the date at index 400.
            const long n = GetRowCount() - size;
            if (n > 0 && GetMainSet())
                x = GetMainSet()->GetDateAtIndex(static_cast<int>(n));
            break;
        }
        case kUnitMinutes:
            // Dates are day numbers with the time as fraction, so 90 minutes is a subtraction of
            // 0.0625.
            x = m_lastDate - static_cast<double>(size) / foundation::kMinutesPerDay;
            break;
        case kUnitHours:
            x = m_lastDate - static_cast<double>(size) / foundation::kHoursPerDay;
            break;
        case kUnitDays:
            x = m_lastDate - static_cast<double>(size);
            break;
        case kUnitWeeks:
            x = m_lastDate - foundation::kDaysPerWeek * static_cast<double>(size);
            break;
        case kUnitMonths:
            x = MonthsBefore(m_lastDate, static_cast<int>(size));
            break;
        case kUnitQuarters:
            // Two quarters become 6 months; quarters and years go through the calendar so that the
            // day of the month is kept where it exists.
            x = MonthsBefore(m_lastDate, static_cast<int>(foundation::kMonthsPerQuarter * size));
            break;
        case kUnitYears:
            x = MonthsBefore(m_lastDate, static_cast<int>(foundation::kMonthsPerYear * size));
            break;
        default:
            x = m_lastDate;
            break;
        }
    }
    if (forLoad) {
        m_loadStart = x;
        // Both dates are zero for a series without data, and loading then starts at the present
        // moment.
        if (IsZeroDate(x) && IsZeroDate(m_lastDate))
            m_loadStart = DateTime::Now();
        // Loading less than is shown pushes the first visible date up to the load start; the end
        // is cleared because it belonged to the old range.
        if (m_loadStart > m_visibleFirst) {
            m_visibleFirst = m_loadStart;
            m_visibleLast = DateTime(0.0);
        }
    } else {
        m_visibleFirst = x;
        m_visibleLast = DateTime(0.0);
        // Showing more than is loaded pulls the load start back. A zero start, for everything,
        // therefore also loads everything.
        if (m_visibleFirst < m_loadStart)
            m_loadStart = m_visibleFirst;
    }
}

// Describes the range now shown as a size and unit that SaveView can store, keeping to the present
// unit where the span comes out whole in it.
void CViewFieldController::StoreVisibleRange(const DateTime& first, const DateTime& last)
{
    // An unchanged range returns early, so the chosen size and unit are not rewritten.
    if (first == m_visibleFirst && last == m_visibleLast)
        return;
    m_visibleFirst = first;
    m_visibleLast = last;
    const double span = last - first;
    long size = 0;
    short unit = kUnitDays;
    if (m_displayUnit == kUnitBars) {
        CUDBSeriesSet* main = GetMainSet();
        // Rows before the end minus rows before the start: 250 and 150 give 100 bars.
        size = main ? main->CountRowsBefore(last) - main->CountRowsBefore(first) : 0;
        unit = kUnitBars;
    } else {
        bool chosen = false;
        if (m_periodFlags & foundation::kPeriodIntradayBit) {
            // The cast cuts off the fraction; the amount added first keeps a span computed
            // slightly under a whole number from losing one.
            const long minutes = static_cast<long>(span * foundation::kMinutesPerDay + foundation::kHalfSecond);
            const long hours = static_cast<long>(span * foundation::kHoursPerDay + foundation::kHalfSecond);
            bool minutesChosen = false;
            // Spans under 4 hours are given in minutes, unless hours are the present unit; longer
            // ones under 4 days are given in hours. Two hours become 120 minutes, or 2 hours if
            // the unit was hours. From 4 days on the size stays 0 and the day rules below decide.
            if (minutes != 0 && hours < 4) {
                size = minutes;
                unit = kUnitMinutes;
                minutesChosen = true;
            }
            if (hours != 0 && span < 4 && (m_displayUnit == kUnitHours || !minutesChosen)) {
                size = hours;
                unit = kUnitHours;
            }
            chosen = size != 0;
        }
        if (!chosen) {
            const long days = static_cast<long>(std::floor(span));
            // Counts calendar months by year and month alone, so January 31 to February 1 is 1.
            const long months = long{foundation::kMonthsPerYear} * (last.GetYear() - first.GetYear()) -
                                first.GetMonth() + last.GetMonth();
            size = days;
            unit = kUnitDays;
            if (m_displayUnit == kUnitWeeks) {
                // 21 days become 3 weeks, while 20 days stay days.
                if (days % foundation::kDaysPerWeek == 0) {
                    size = days / foundation::kDaysPerWeek;
                    unit = kUnitWeeks;
                }
            } else if (m_displayUnit < kUnitMonths && months < 6) {
                // days
            } else {
                // Tests whether the span is far from a multiple of 30 days, allowing a day of
                // drift per month. January 15 to March 5, 2023 is 49 days over 2 months: r is 19,
                // between 2 and 28, so it stays days. January 15 to July 15 is 181 days over 6
                // months: r is 1, so it counts as months.
                const long r = days % 30;
                if (months < r && r < 30 - months) {
                    // days
                } else if ((m_displayUnit == kUnitYears && months % foundation::kMonthsPerYear == 0) || months >= 60) {
                    // From 60 months on the unit is years whatever it was, and the rest is
                    // dropped: 65 months become 5 years. In years, 18 months are not whole and
                    // become 6 quarters below.
                    size = months / foundation::kMonthsPerYear;
                    unit = kUnitYears;
                } else if ((m_displayUnit == kUnitQuarters || m_displayUnit == kUnitYears) &&
                           months % foundation::kMonthsPerQuarter == 0) {
                    size = months / foundation::kMonthsPerQuarter;
                    unit = kUnitQuarters;
                } else {
                    size = months;
                    unit = kUnitMonths;
                }
            }
            // January 1 to January 31 is 30 days but 0 calendar months, so the month rules yield 0
            // and the days are used instead.
            if (size == 0) {
                size = days;
                unit = kUnitDays;
            }
        }
    }
    // A stored size of 0 would mean no limit, so an empty span, such as one under a day in a daily
    // series, is stored as one bar.
    if (size == 0) {
        size = 1;
        unit = kUnitBars;
    }
    m_displaySize = size;
    m_displayUnit = unit;
}

// With keep set, a placement already marked as kept is not overwritten; flag decides whether the
// new one is marked.
void CViewFieldController::StoreWindowPlacement(const IViewWindow* window, bool keep, bool flag)
{
    if (!window || (keep && m_placementKept))
        return;
    m_placement = window->GetPlacement();
    m_placementKept = flag;
}

// Gives each field a run of ring columns: its values, then one more for its smoothed series. A
// field with two values and smoothing takes columns 0 to 2 and the next starts at 3. GetFieldValue
// relies on this layout, so it has to be redone when flags or smoothing change.
void CViewFieldController::ComputeColumnLayout()
{
    int columns = 0, lookBack = 0, indexOffset = 0;
    for (const auto& field : m_viewFields) {
        field->SetFirstColumn(columns);
        columns += field->ValuesPerRow() + (field->GetSettings().smoothingSize > 1 ? 1 : 0);
        lookBack = std::max(lookBack, field->GetLookBack());
        indexOffset = std::max(indexOffset, static_cast<int>(field->GetSettings().indexOffset));
    }
    m_viewFields.m_columnCount = columns;
    m_viewFields.m_maxLookBack = lookBack;
    m_viewFields.m_maxIndexOffset = indexOffset;
}

// On success the first row is already buffered, so values can be read before the first
// MoveNextRow. A zero or invalid start is refused.
bool CViewFieldController::BeginRowIteration(unsigned options, const DateTime& start, const DateTime& end)
{
    if (!start.IsValid() || start.Value() == 0.0)
        return false;
    ComputeColumnLayout();
    // Sized after the layout, which supplies the longest look-back and the column count: a
    // look-back of 5 gives 7 rows. Filling with missing values makes looks before the first bar
    // come out as missing.
    m_ringRows = m_viewFields.m_maxLookBack + 2;
    m_ringCurrent = 0;
    m_ring.assign(static_cast<std::size_t>(m_ringRows) * static_cast<std::size_t>(m_viewFields.m_columnCount),
                  kMissingValue);
    CUDBSeriesSet* main = GetMainSet();
    if (!main)
        return false;
    main->m_stepping = true;
    const int opened = m_seriesSets.OpenAllRange(options, start, end, 0);
    if (opened != CUDBSeriesSet::kOpened)
        return false;
    BufferRow();
    return true;
}

// Copies the stored values of the current bar into the current ring row. Smoothing columns are not
// touched here; GetFieldValue fills them.
void CViewFieldController::BufferRow()
{
    for (const auto& field : m_viewFields) {
        CUDBSeriesSet* set = field->GetSeriesSet();
        for (int i = 0; i < field->ValuesPerRow(); ++i) {
            const short index = field->GetValue(i).columnIndex;
            RingWrite(field->GetFirstColumn() + i,
                      set && index >= 0 && (set->IsOpen() || set->IsCached()) ? set->GetValueAt(index) : kMissingValue);
        }
    }
}

bool CViewFieldController::IsAtEnd()
{
    // A view shows the main series' bars; other series that end earlier keep their last value.
    CUDBSeriesSet* main = GetMainSet();
    // Without a main set this is true, so a loop over the rows ends at once.
    return !main || main->IsEOF() || main->IsPastEnd();
}

DateTime CViewFieldController::GetRowDate() const
{
    const CUDBSeriesSet* main = GetMainSet();
    return main ? main->GetValueRowDate() : DateTime(0.0);
}

void CViewFieldController::MoveNextRow()
{
    m_seriesSets.StepAll();
    // The ring moves on after the sets have stepped and before the new row is written; otherwise
    // the new bar would overwrite the one just read. The test avoids a division by zero when no
    // iteration is set up.
    if (m_ringRows > 0)
        m_ringCurrent = (m_ringCurrent + 1) % m_ringRows;
    BufferRow();
}

void CViewFieldController::EndRowIteration()
{
    m_seriesSets.CloseAll();
    m_ring.clear();
    m_ringRows = 0;
}

// Returns a missing value for a column or distance outside the ring, and for any read once the
// iteration has ended.
double CViewFieldController::RingRead(int column, int barsBack) const
{
    const int columns = m_viewFields.m_columnCount;
    if (m_ring.empty() || column < 0 || column >= columns || barsBack < 0 || barsBack >= m_ringRows)
        return kMissingValue;
    // The remainder of a negative number is negative in C++, hence the second step: with 7 rows,
    // current row 2 and 5 bars back, -3 becomes 4.
    const int row = ((m_ringCurrent - barsBack) % m_ringRows + m_ringRows) % m_ringRows;
    return m_ring[static_cast<std::size_t>(row * columns + column)];
}

void CViewFieldController::RingWrite(int column, double value)
{
    const int columns = m_viewFields.m_columnCount;
    if (m_ring.empty() || column < 0 || column >= columns)
        return;
    m_ring[static_cast<std::size_t>(m_ringCurrent * columns + column)] = value;
}

// Works in a fixed order: change or prediction mode, absolute value, then moving average. For a
// smoothed field it has to be called on every row in turn, as the average reads results that
// earlier calls left in the ring.
double CViewFieldController::GetFieldValue(const CViewField* field, int v)
{
    if (!field || m_ring.empty())
        return kMissingValue;
    const int first = field->GetFirstColumn();
    const int col = first + v;
    double x = RingRead(col, 0);
    const auto flags = field->GetSettings().flags;
    const int m = static_cast<int>(flags & kModeMask);
    const int lag = (flags & kChangeModeBits) ? field->GetSettings().changeOffset : 0;
    double result = x;
    if (m == kModeChange || m == kModePercentChange) {
        const double y = RingRead(col, lag);
        if (foundation::IsMissing(x) || foundation::IsMissing(y))
            result = kMissingValue;
        else if (m == kModeChange)
            result = x - y;
        else
            result = y == 0 ? 0.0 : (x - y) / y * (m_kind == kKindChart ? 100.0 : 1.0);
    } else if (flags & kPairedBit) {
        double p = kMissingValue, q = kMissingValue;
        CUDBSeriesSet* set = field->GetSeriesSet();
        const short desired = field->GetValue(1).columnIndex;
        const int offset = field->GetSettings().changeOffset;
        if (set && desired >= 0) {
            if (m == kModePredictionError || m == kModeRawPredictionError) {
                // The error sets the value from offset bars back against the paired value of the
                // current bar, p; q is the paired value of that earlier bar, the base for undoing
                // a difference.
                x = RingRead(col, offset);
                p = set->GetValueAt(desired);
                RingWrite(first + 1, p);
                q = RingRead(first + 1, offset);
            } else {
                q = set->GetValueAt(desired);
            }
        }
        const long pre = field->GetPreprocessingFlags();
        const auto unapply = [&](double value) { return (pre & 0xF00) ? field->UnapplyPostprocessing(value) : value; };
        if (foundation::IsMissing(x)) {
            result = kMissingValue;
        } else if (m == kModeRawPrediction) {
            // With no low flag bits there is no base to take away, so a missing q does not matter
            // here.
            if ((pre & 0xFF) == 0) {
                result = unapply(x);
            } else if (foundation::IsMissing(q)) {
                result = x;
            } else {
                double r = unapply(x);
                // Bits 2 and 4 both subtract the base and bit 4 also divides by it: a value of 103
                // with base 100 becomes 3, or 0.03.
                if (pre & 6)
                    r -= q;
                if (pre & 4)
                    r = q == 0 ? 0.0 : r / q;
                result = r;
            }
        } else if (m == kModePredictionError) {
            // While the paired value is missing, the field shows the earlier value itself.
            result = foundation::IsMissing(p) ? x : x - p;
        } else if (m == kModeRawPredictionError) {
            if (foundation::IsMissing(q) || foundation::IsMissing(p)) {
                result = x;
            } else {
                double r = unapply(x), pp = p;
                // Both sides are changed by the same base before they are compared: 103 and 102
                // with base 100 and bit 4 give 0.03 - 0.02 = 0.01.
                if (pre & 6) {
                    r -= q;
                    pp -= q;
                }
                if (pre & 4) {
                    if (q == 0) {
                        r = 0;
                    } else {
                        r /= q;
                        pp /= q;
                    }
                }
                result = r - pp;
            }
        } else {
            result = x;
        }
    }
    // Taken before smoothing, so the average is over absolute values: -2 and 4 average to 3, not
    // 1.
    if ((flags & kAbsoluteValue) && !foundation::IsMissing(result))
        result = std::fabs(result);
    const int size = field->GetSettings().smoothingSize;
    if (size > 1) {
        // The extra column from ComputeColumnLayout, which holds the unsmoothed results of past
        // bars.
        const int k = first + field->ValuesPerRow();
        RingWrite(k, result);
        double sum = 0;
        for (int b = 0; b < size; ++b) {
            const double value = RingRead(k, b);
            // One missing value in the window makes the average missing, so with a size of 3 the
            // first two bars have none.
            if (foundation::IsMissing(value) || b >= m_ringRows)
                return kMissingValue;
            sum += value;
        }
        result = sum / size;
    }
    return result;
}

// Gives -1 without a main set, to tell that apart from an empty series.
long CViewFieldController::GetRowCount()
{
    CUDBSeriesSet* main = GetMainSet();
    return main ? main->GetRowCount() : -1;
}

DateTime CViewFieldController::GetDateAtRow(long index, const DateTime& reference)
{
    CUDBSeriesSet* main = GetMainSet();
    if (!main)
        return DateTime(0.0);
    // The filter is lifted so that the index counts over the whole series, as in FindRowOfDate.
    main->SetDateFilter(DateTime::Null(), DateTime::Null());
    return main->GetDateAtIndex(static_cast<int>(index), reference, false);
}

long CViewFieldController::FindRowOfDate(const DateTime& date, const DateTime& from)
{
    CUDBSeriesSet* main = GetMainSet();
    if (!main)
        return -1;
    main->SetDateFilter(DateTime::Null(), DateTime::Null());
    // The number of rows before a date is the zero-based index of the first row at or after it.
    return main->CountRowsBefore(date, from);
}

long CViewFieldController::CountRows(const DateTime& first, const DateTime& last)
{
    CUDBSeriesSet* main = GetMainSet();
    return main ? main->CountRowsInRange(first, last) : -1;
}

// Fields hold column positions within a set's selection, so they have to be rebound after the
// columns are selected anew.
void CViewFieldController::RefreshSeriesSets()
{
    // Sets of series that no field shows any more are closed and dropped.
    m_seriesSets.RemoveUnused([this](const CUDBSeriesSet* set) {
        return std::any_of(m_viewFields.begin(), m_viewFields.end(),
                           [set](const auto& field) { return field->GetSeriesSet() == set; });
    });
    m_seriesSets.SelectAllColumns();
    for (const auto& field : m_viewFields)
        field->RebindColumns();
}

// Looks for fields with a value that has a column name but no position in the set, and binds them
// again.
void CViewFieldController::CheckFieldSets()
{
    bool refreshed = false;
    for (const auto& field : m_viewFields) {
        bool unbound = false;
        for (int i = 0; i < 4; ++i)
            if (field->GetValue(i).resolvedId != 0 && field->GetValue(i).columnIndex < 0 &&
                !field->GetValue(i).column.empty())
                unbound = true;
        if (!unbound)
            continue;
        // The cache is refreshed at most once per call, and only when some field needs it.
        if (!refreshed && m_database) {
            foundation::Guarded([&] { m_database->RefreshCache(); });
            refreshed = true;
        }
        if (field->GetSeriesSet())
            field->RebindColumns();
        else
            field->BindSeriesSet();
    }
}

// Returns 0 and saves nothing when there are no fields or no database. The view's name changes
// only after the save has returned.
long CViewFieldController::SaveView(const std::string& name)
{
    if (m_viewFields.empty() || !m_database)
        return 0;
    database::DataViewSave view{.dataId = m_dataId,
                                .name = name,
                                .source = m_kind,
                                .loadSize = m_loadSize,
                                .loadUnits = m_loadUnit,
                                .displaySize = m_displaySize,
                                .displayUnits = m_displayUnit,
                                .sheetLeftColumn = m_sheetLeftColumn,
                                .sheetSortInfo = m_sheetSortInfo,
                                .restoreOrder = m_restoreOrder,
                                .placement = {.showCommand = m_placement.showCommand,
                                              .minimizedX = m_placement.minimizedX,
                                              .minimizedY = m_placement.minimizedY,
                                              .left = m_placement.left,
                                              .top = m_placement.top,
                                              .right = m_placement.right,
                                              .bottom = m_placement.bottom}};
    for (const auto& field : m_viewFields) {
        const auto& s = field->GetSettings();
        // A price bar field stands for a whole series, so the series id is stored in place of a
        // value id. The change offset is written as 0 unless a change mode uses it.
        view.fields.push_back({.fieldId = field->IsPriceStyle() ? field->GetDataId() : field->GetValue(0).id,
                               .flags = static_cast<std::int32_t>(s.flags),
                               .indexOffset = s.indexOffset,
                               .changeOffset = (s.flags & kChangeModeBits) ? s.changeOffset : short(0),
                               .smoothingSize = s.smoothingSize,
                               .chartColor = static_cast<std::int32_t>(s.chartColor),
                               .chartColor2 = static_cast<std::int32_t>(s.chartColor2),
                               .sheetColumnWidth = s.sheetColumnWidth});
    }
    for (const auto& state : m_subcharts)
        view.subcharts.push_back({.flags = state.flags, .height = static_cast<short>(state.height)});
    const long id = m_database->SaveDataView(view);
    m_viewName = name;
    return id;
}
