/*
 * Loads the bars of a chart's fields into their displays and keeps the layout of the sub-charts
 * those displays are drawn in. Change notices only mark fields and record the earliest changed
 * date; ApplyPendingUpdates later turns these marks into one LoadData call, which reads everything
 * or just the bars from that date on. Bar indexes are positions in m_dates, whose first
 * m_rowsLoaded entries are stored rows, followed by dates for shifted values or a streamed bar.
 * Sub-charts are not objects of their own: they follow from the order of the fields and their
 * kStartsSubchart bits, with a parallel list of states for heights and scaling. Code that moves
 * fields therefore has to rearrange the states as well.
 */
#include "views/charts/SeriesChartDoc.h"

#include "database/portfolio/series/UDBSeriesColumns.h"

#include "database/common/ChangeFlags.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using foundation::DateTime;
using namespace viewmodel;

namespace {

// Series changes after which the fields of the series are loaded again.
constexpr unsigned kSeriesReload = kChangeRemoved | kChangeRenamed | kChangeRowsDeleted;
// Field changes after which the field is loaded again; kChangeFieldValues alone reads from its date.
constexpr unsigned kFieldReload = database::kChangeFieldDeleted | database::kChangeFieldRenamed |
                                  database::kChangeFieldEdited | database::kChangeFieldFormat;

} // namespace

CSeriesChartDoc::CSeriesChartDoc(CDatabaseManager* pool) : CViewFieldController(pool, kKindChart) {}

void CSeriesChartDoc::OpenSeries(long dataId, long groupId)
{
    SetDataSeries(dataId, groupId);
}

void CSeriesChartDoc::ResetDisplayStart()
{
    CViewFieldController::ResetDisplayStart();
    UpdateDateLimits();
    LoadData();
}

// Reads the rows, hands each field's values to its display, then renumbers signals and applies the
// layout. Without full, and with a changed date later than the start, only the tail is replaced;
// otherwise all bars are read anew. Returns whether there are stored rows to show.
bool CSeriesChartDoc::LoadData(bool full)
{
    auto& fields = GetViewFields();
    // Undefined fields go first, since the buffers below are sized and indexed by the field list.
    fields.RemoveUndefined();
    CheckFieldSets();
    const long rows = GetRowCount();
    ComputeColumnLayout();
    DateTime start = GetLoadStart();
    if (!start.IsValid() || start.Value() == 0.0 || start < GetFirstDate())
        start = GetFirstDate();
    // A data change rewrites the bars from its date on; the look-back rows before it are read
    // again only so that averages and changes see their history.
    long from = 0;
    std::size_t skip = 0;
    const DateTime& earliest = GetEarliestChangedDate();
    if (!full && m_rowsLoaded > 0 && earliest.IsValid() && earliest.Value() > start.Value()) {
        // m_dates can be longer than the stored rows because of the dates added for shifts, so the
        // index is capped at m_rowsLoaded.
        from = std::min(IndexOfDate(earliest.Value()), m_rowsLoaded);
        // With from = 100 and a look-back of 20, skip is 20: reading starts at the date of bar 80,
        // m_dates is cut to 80 entries, and the first 20 values read are dropped again before the
        // display is changed from bar 100 on. Near the start fewer than m_maxLookBack bars exist,
        // hence the minimum.
        skip = static_cast<std::size_t>(std::min<long>(fields.m_maxLookBack, from));
        start = DateTime(m_dates[static_cast<std::size_t>(from) - skip]);
    }
    // from is also 0 when the change reaches back to the first loaded bar; that is then handled as
    // a complete load.
    if (from == 0) {
        m_dates.clear();
        skip = 0;
    } else {
        // The look-back dates are cut off too, because the read below appends them again along
        // with the changed ones.
        m_dates.resize(static_cast<std::size_t>(from) - skip);
    }
    // One field's values, first by value index and then by row, so that each inner vector can be
    // moved into the display as a whole.
    struct Columns {
        std::vector<std::vector<double>> values;
    };
    std::vector<Columns> loaded(fields.size());
    // Only a reservation size; the vectors grow if more rows arrive. For 1000 rows, from = 900 and
    // skip = 20 it is 120.
    const std::size_t expected = rows > from ? static_cast<std::size_t>(rows - from) + skip : 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        loaded[f].values.resize(static_cast<std::size_t>(fields[f]->ValuesPerRow()));
        for (auto& v : loaded[f].values)
            v.reserve(expected);
    }
    m_dates.reserve(m_dates.size() + expected);
    // Fields that show their stored columns as they are: one read of those columns, no rows.
    std::vector<std::string> names;
    for (const auto& field : fields)
        if (field->ShowsStoredColumn(GetDataId()))
            names.push_back(field->GetValue(0).column);
    SeriesColumns read;
    // The direct read is used only if every field qualifies. Equal sizes also mean that names[f]
    // belongs to fields[f], which the move below relies on. Any result other than kRead falls back
    // to iterating over the rows.
    if (GetDatabase() && !names.empty() && names.size() == fields.size() &&
        ReadSeriesColumns(*GetDatabase(), GetDataId(), names, start, DateTime::Null(), 0, read) ==
            SeriesReadResult::kRead) {
        m_dates.insert(m_dates.end(), read.dates.begin(), read.dates.end());
        for (std::size_t f = 0; f < fields.size(); ++f)
            loaded[f].values[0] = std::move(read.values[f]);
    } else if (BeginRowIteration(0, start, DateTime::Null())) {
        // Dates and values are pushed in step, one per row even where a value is missing, so that
        // index r means the same row in every vector.
        while (!IsAtEnd()) {
            m_dates.push_back(GetRowDate().Value());
            for (std::size_t f = 0; f < fields.size(); ++f)
                for (std::size_t v = 0; v < loaded[f].values.size(); ++v)
                    loaded[f].values[v].push_back(GetFieldValue(fields[f], static_cast<int>(v)));
            MoveNextRow();
        }
        EndRowIteration();
    }
    // Counted before ExtendDates adds dates without rows. OnStreamingTick places its bar at this
    // index and the next partial load caps its start with it, so added dates must not be included.
    m_rowsLoaded = static_cast<long>(m_dates.size());
    int longestShift = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        CViewField* field = fields[f];
        // A forward shift places row r's value at bar r + offset.
        const int shift = std::max<int>(0, field->GetSettings().indexOffset);
        longestShift = std::max(longestShift, shift);
        // The look-back values have served the calculations and would otherwise overwrite bars
        // before the changed one.
        for (auto& v : loaded[f].values)
            v.erase(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(skip, v.size())));
        // Padding is needed only for a complete load: with a shift of 3, bars 0 to 2 are missing
        // and row 0 lands on bar 3. A partial load instead adds the shift to its first position,
        // so from = 100 writes from bar 103.
        if (from == 0 && shift > 0)
            for (auto& v : loaded[f].values)
                v.insert(v.begin(), static_cast<std::size_t>(shift), foundation::kMissingValue);
        field->SetDisplayAttached(true);
        field->UpdateDisplay();
        if (CSeriesChartDisplay* display = field->GetDisplay()) {
            if (from == 0)
                display->SetPoints(std::move(loaded[f].values), field->GetDisplayName());
            else
                display->ReplacePointsFrom(static_cast<std::size_t>(from + shift), std::move(loaded[f].values));
            // The subsets' dates mark the bars that carry exactly those dates (shifted with the values).
            long markers[6];
            // Slots 0 to 2 take the starts and 3 to 5 the ends, matching the marker kinds, where a
            // kind below 3 is a start. The dates are looked up before ExtendDates runs, so a
            // marker can only sit on a stored row's date.
            for (int k = 0; k < 3; ++k) {
                markers[k] = BarOfDate(field->GetSubsetStart(k), shift);
                markers[k + 3] = BarOfDate(field->GetSubsetEnd(k), shift);
            }
            display->SetRangeMarkers(markers);
        }
        field->SetDataChanged(false);
    }
    // One date axis serves all fields, so it is extended once, by the largest shift among them.
    ExtendDates(longestShift);
    // Both steps need the displays to exist, so they follow the loop that updates them.
    NumberSignalDisplays();
    ApplySubchartLayout();
    SetUpdatePending(false);
    return m_rowsLoaded > 0;
}

void CSeriesChartDoc::ExtendDates(int bars)
{
    // Shifted values reach past the last bar: those positions get the exchange's next bar dates.
    for (int i = 0; i < bars && !m_dates.empty(); ++i) {
        const DateTime next = GetExchange().GetNextPeriodDate(DateTime(m_dates.back()), GetPeriodFlags());
        // A date that does not advance ends the extension early; m_dates has to stay ascending for
        // the binary searches in BarOfDate and IndexOfDate.
        if (!next.IsValid() || next.Value() <= m_dates.back())
            break;
        m_dates.push_back(next.Value());
    }
}

// Marks the affected fields and asks for a complete load, but reads no rows itself. A notice with
// a zero dataId concerns a whole group and is matched by group id instead.
void CSeriesChartDoc::OnSeriesChanged(const foundation::SeriesNotice& notice)
{
    const long dataId = static_cast<long>(notice.dataId);
    const long groupId = static_cast<long>(notice.groupId);
    const unsigned changeFlags = notice.flags;
    if (changeFlags & kSeriesReload)
        for (const auto& field : GetViewFields())
            if (dataId != 0 ? field->GetDataId() == dataId : field->GetGroupId() == groupId) {
                field->SetReloadPending(true);
                RequestFullReload();
            }
    if (changeFlags & kChangeValues) {
        // The document's own series counts as shown even if no field belongs to it.
        bool shown = dataId == GetDataId();
        for (const auto& field : GetViewFields())
            if (field->GetDataId() == dataId) {
                field->SetDataChanged(true);
                shown = true;
            }
        if (shown) {
            if (dataId == GetDataId())
                UpdateDateLimits();
            RequestFullReload();
        }
    }
}

// Narrows a value change to the bars from firstChanged on, while a change to the field's
// definition asks for everything. If a notice carries both kinds of flag, the complete reload
// wins.
void CSeriesChartDoc::OnFieldChangeNotice(long fieldId, unsigned changeFlags, const DateTime& firstChanged)
{
    for (const auto& field : GetViewFields()) {
        const int index = field->FindValueIndex(fieldId);
        if (index < 0)
            continue;
        if (changeFlags & kFieldReload) {
            field->SetReloadPending(true);
            RequestFullReload();
        } else if (changeFlags & database::kChangeFieldValues) {
            // Values changed from a date on: only those bars are read again.
            field->SetDataChanged(true);
            if (field->GetValue(index).columnIndex < 0)
                field->SetReloadPending(true);
            const DateTime& recorded = GetEarliestChangedDate();
            // Several notices can arrive before the update, so the earliest date is kept: with day
            // 50 recorded, a change from day 40 moves it to 40 and one from day 60 leaves it. A
            // recorded zero means that a complete load is already pending, and it must not be
            // narrowed to a date.
            if (!IsUpdatePending() || (recorded.IsValid() && recorded.Value() != 0.0 && firstChanged < recorded))
                SetEarliestChangedDate(firstChanged);
            SetUpdatePending(true);
        }
    }
}

// Signal kinds are looked up under their negated number, which keeps them apart from positive
// field ids in FindValueIndex.
void CSeriesChartDoc::OnSignalFieldChanged(int signalKind)
{
    for (const auto& field : GetViewFields())
        if (field->FindValueIndex(-signalKind) >= 0) {
            field->SetReloadPending(true);
            RequestFullReload();
        }
}

// The zero date stands for everything: ApplyPendingUpdates loads completely when it finds it, and
// OnFieldChangeNotice leaves it in place while an update is pending.
void CSeriesChartDoc::RequestFullReload()
{
    SetUpdatePending(true);
    SetEarliestChangedDate(DateTime(0.0));
}

// Carries out what the notices recorded. While the dialog guard is set nothing happens and the
// pending mark stays, so a later call still does the work. kEmpty tells the caller that no field
// is left to draw.
ChartUpdateResult CSeriesChartDoc::ApplyPendingUpdates()
{
    if (!IsUpdatePending() || GetDialogGuard() != 0)
        return ChartUpdateResult::kNone;
    if (CUDBDatabase* db = GetDatabase())
        db->RefreshCache();
    const bool reloaded = GetViewFields().ReloadFields(true);
    if (reloaded) {
        GetViewFields().RemoveUndefined();
        if (GetViewFields().empty()) {
            SetUpdatePending(false);
            return ChartUpdateResult::kEmpty;
        }
        RefreshSeriesSets();
    }
    UpdateDateLimits();
    // Reloaded fields may have changed in all their bars, so a recorded date no longer limits the
    // load.
    LoadData(reloaded || !GetEarliestChangedDate().IsValid() || GetEarliestChangedDate().Value() == 0.0);
    // Cleared only after the load, which reads this date to find its first bar.
    SetEarliestChangedDate(DateTime(0.0));
    return ChartUpdateResult::kReloaded;
}

std::string CSeriesChartDoc::GetChartTitle() const
{
    const auto& fields = GetViewFields();
    return "Chart of " + (fields.empty() ? std::string() : fields[0]->GetSeriesCaption()) + " Data History";
}

bool CSeriesChartDoc::ShowsStreamedPrices(long dataId) const
{
    if (m_rowsLoaded == 0)
        return false;
    for (const auto& field : GetViewFields())
        if (field->IsPriceColumn() && field->GetDataId() == dataId && field->GetDisplay())
            return true;
    return false;
}

// Writes the bar being built into the price fields of its series. m_rowsLoaded does not advance,
// so each further tick overwrites the same position: with 500 stored rows that is index 500.
// Returns false if nothing shown depends on the tick.
bool CSeriesChartDoc::OnStreamingTick(long dataId, const CStreamBar& bar)
{
    if (!ShowsStreamedPrices(dataId) || !bar.date.IsValid() || bar.date.Value() == 0.0)
        return false;
    // The bar being built stands one position after the last stored row, unshifted.
    const auto at = static_cast<std::size_t>(m_rowsLoaded);
    const auto part = [&bar](const std::string& caption) {
        if (caption == "Open")
            return bar.open;
        if (caption == "High")
            return bar.high;
        if (caption == "Low")
            return bar.low;
        if (caption == "Close")
            return bar.close;
        if (caption == "Volume")
            return bar.volume;
        if (caption == "Open Interest")
            return bar.openInterest;
        // A value whose name is none of these captions gets a gap at the new bar.
        return foundation::kMissingValue;
    };
    for (const auto& field : GetViewFields()) {
        if (!field->IsPriceColumn() || field->GetDataId() != dataId || !field->GetDisplay())
            continue;
        for (int v = 0; v < field->ValuesPerRow(); ++v) {
            const double value = part(field->GetValueName(v));
            field->GetDisplay()->SetPoint(static_cast<std::size_t>(v), at,
                                          std::isfinite(value) ? value : foundation::kMissingValue);
        }
    }
    // Shifted fields may already have added a date at this position; then it is replaced by the
    // bar's own date instead of the list growing.
    if (m_dates.size() <= at)
        m_dates.resize(at + 1);
    m_dates[at] = bar.date.Value();
    return true;
}

// Compares addresses, not contents. A field that is not in the list, or null, gives the list's
// size, which callers have to test for.
std::size_t CSeriesChartDoc::IndexOfField(const CViewField* field) const
{
    const auto& fields = GetViewFields();
    std::size_t i = 0;
    while (i < fields.size() && fields[i] != field)
        ++i;
    return i;
}

// The first field opens a sub-chart whether or not its bit is set; SubchartOfFields applies the
// same rule.
bool CSeriesChartDoc::OpensSubchart(std::size_t index) const
{
    return index == 0 || (GetViewFields()[index]->GetSettings().flags & kStartsSubchart);
}

// True when the load start leaves out older bars of the series. An unset or zero start means
// loading from the first date, so nothing is left out.
bool CSeriesChartDoc::HasUnloadedBars() const
{
    const DateTime& start = GetLoadStart();
    return start.IsValid() && start.Value() != 0.0 && start > GetFirstDate();
}

// Adds an average of the given number of bars and returns a pointer to it, which the field list
// owns. A window of one bar or less adds nothing and gives null.
CViewField* CSeriesChartDoc::AddMovingAverage(const CViewField* field, short bars)
{
    if (!field || bars <= 1)
        return nullptr;
    auto& fields = GetViewFields();
    const std::size_t at = IndexOfField(field);
    // The copy loses the starts-a-sub-chart bit, so it is drawn over its source.
    auto average = std::make_unique<CViewField>(*field, bars);
    CViewField* added = average.get();
    added->SetDisplayInterest(true);
    added->MutableSettings().chartColor = fields.PickUnusedColor(1);
    // Directly behind its source the average falls into the same sub-chart, as membership depends
    // on position alone. A source that is not in the list puts it at the end.
    fields.Insert(at < fields.size() ? at + 1 : fields.size(), std::move(average));
    LoadData();
    return added;
}

// Takes the field out, hands on its role as opener or its sub-chart's height, and loads again. An
// unknown field is ignored.
void CSeriesChartDoc::RemoveViewField(const CViewField* field)
{
    auto& fields = GetViewFields();
    const std::size_t at = IndexOfField(field);
    if (at >= fields.size())
        return;
    // Determined before the field is taken out, after which the numbering may differ.
    const int subchart = SubchartOfFields()[at];
    auto& states = GetSubcharts();
    if (HasOwnSubchart(static_cast<int>(at))) {
        // Only a layout that matches the sub-charts is kept; another is made anew by the load.
        if (static_cast<int>(states.size()) == GetSubchartCount() && states.size() > 1) {
            const std::int32_t share = states[static_cast<std::size_t>(subchart)].height;
            states.erase(states.begin() + subchart);
            // The freed height is split evenly. Heights of 500, 250 and 250 become 625 and 375
            // when the last one goes; a remainder of the division is dropped.
            for (CSubchartState& state : states)
                state.height += share / static_cast<std::int32_t>(states.size());
        }
    } else if (OpensSubchart(at)) {
        // This branch is reached only when the sub-chart holds further fields, so at + 1 exists.
        // Without the bit those fields would join the sub-chart above.
        fields[at + 1]->MutableSettings().flags |= kStartsSubchart;
    }
    // Deleted after the new load, which no longer reads it.
    const std::unique_ptr<CViewField> removed = fields.Take(at);
    RefreshSeriesSets();
    LoadData();
}

// Finds only a bar with exactly this date and returns -1 for an unset date or one between bars. A
// match at index 10 with a shift of 3 gives 13.
long CSeriesChartDoc::BarOfDate(const DateTime& date, int shift) const
{
    if (!date.IsValid() || date.Value() == 0.0)
        return -1;
    const auto it = std::lower_bound(m_dates.begin(), m_dates.end(), date.Value());
    return it != m_dates.end() && *it == date.Value() ? static_cast<long>(it - m_dates.begin()) + shift : -1;
}

// The first bar at or after the date, or the size of m_dates when all bars are earlier.
long CSeriesChartDoc::IndexOfDate(double date) const
{
    return static_cast<long>(std::lower_bound(m_dates.begin(), m_dates.end(), date) - m_dates.begin());
}

// The sub-chart number of each field, counted up at each set bit after the first field. Bits of 1,
// 0, 1, 0 give 0, 0, 1, 1. The numbers never fall, so the last one plus 1 is the number of
// sub-charts.
std::vector<int> CSeriesChartDoc::SubchartOfFields() const
{
    std::vector<int> result;
    int current = 0;
    for (std::size_t i = 0; i < GetViewFields().size(); ++i) {
        if (i > 0 && (GetViewFields()[i]->GetSettings().flags & kStartsSubchart))
            ++current;
        result.push_back(current);
    }
    return result;
}

// Links overlays to their sub-chart's main display and numbers the signals, both across the chart
// and within each sub-chart. Two signals in the first sub-chart and one in the second get (0, 0),
// (1, 1) and (2, 0). It must run again whenever fields are moved, since all of this depends on
// their order.
void CSeriesChartDoc::NumberSignalDisplays()
{
    const auto& fields = GetViewFields();
    const std::vector<int> subOf = SubchartOfFields();
    // The first field of each sub-chart and whether all of the sub-chart's fields are plain signals.
    std::vector<std::size_t> mainOf(fields.size(), 0);
    std::vector<bool> allSignals(subOf.empty() ? 0 : static_cast<std::size_t>(subOf.back()) + 1, true);
    int signalIndex = 0, inSubchart = 0;
    for (std::size_t f = 0; f < fields.size(); ++f) {
        const bool opens = f == 0 || subOf[f] != subOf[f - 1];
        mainOf[f] = opens ? f : mainOf[f - 1];
        if (opens)
            inSubchart = 0;
        const bool signal = fields[f]->IsPlainSignal();
        if (!signal)
            allSignals[static_cast<std::size_t>(subOf[f])] = false;
        CSeriesChartDisplay* display = fields[f]->GetDisplay();
        // A field without a display takes no number, but it has already counted towards allSignals
        // above.
        if (!display)
            continue;
        display->SetReferenceDisplay(opens ? nullptr : fields[mainOf[f]]->GetSharedDisplay());
        display->SetSignalNumbers(signal ? signalIndex : 0, signal ? inSubchart : 0);
        if (signal) {
            ++signalIndex;
            ++inSubchart;
        }
    }
    // A second pass, because whether a sub-chart holds nothing but signals is known only after its
    // last field. Only its main display gets the signal scale.
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (CSeriesChartDisplay* display = fields[f]->GetDisplay())
            display->SetSignalScale(mainOf[f] == f && allSignals[static_cast<std::size_t>(subOf[f])]);
}

// The display of the sub-chart's first field, which decides the scaling mode for the whole
// sub-chart. Null if the number is unknown or that field has no display.
const CSeriesChartDisplay* CSeriesChartDoc::MainDisplay(int subchart) const
{
    const std::vector<int> subOf = SubchartOfFields();
    for (std::size_t f = 0; f < subOf.size(); ++f)
        if (subOf[f] == subchart)
            return GetViewFields()[f]->GetDisplay();
    return nullptr;
}

bool CSeriesChartDoc::IsPercentChange(int subchart) const
{
    const CSeriesChartDisplay* main = MainDisplay(subchart);
    return main && main->IsPercentChangeMode();
}

bool CSeriesChartDoc::IsLogScale(int subchart) const
{
    const CSeriesChartDisplay* main = MainDisplay(subchart);
    return main && main->IsLogScaleMode();
}

// Sets one mode, percent change or logarithmic as percentChange selects, on all displays of the
// sub-chart and in its state, so that the two agree. The other mode is left alone; callers switch
// it off themselves.
void CSeriesChartDoc::SetSubchartMode(int subchart, bool percentChange, bool on)
{
    const std::vector<int> subOf = SubchartOfFields();
    for (std::size_t f = 0; f < subOf.size(); ++f) {
        CSeriesChartDisplay* display = GetViewFields()[f]->GetDisplay();
        if (!display || subOf[f] != subchart)
            continue;
        if (percentChange)
            display->SetPercentChangeMode(on);
        else
            display->SetLogScaleMode(on);
    }
    SetStateBits(subchart, percentChange ? CSubchartState::kPercentChange : CSubchartState::kLogScale, on);
}

// A number without a state is ignored, as happens while the state list has not been laid out yet.
void CSeriesChartDoc::SetStateBits(int subchart, std::int32_t bits, bool on)
{
    auto& states = GetSubcharts();
    if (subchart < 0 || static_cast<std::size_t>(subchart) >= states.size())
        return;
    std::int32_t& word = states[static_cast<std::size_t>(subchart)].flags;
    word = on ? (word | bits) : (word & ~bits);
}

int CSeriesChartDoc::GetSubchartCount() const
{
    const std::vector<int> subOf = SubchartOfFields();
    return subOf.empty() ? 0 : subOf.back() + 1;
}

// Brings states and displays into line. If the number of states fits, they are the source and
// their modes go to the displays; if not, the states are made anew from the modes of the main
// displays.
void CSeriesChartDoc::ApplySubchartLayout()
{
    const int count = GetSubchartCount();
    auto& states = GetSubcharts();
    if (static_cast<int>(states.size()) != count) {
        // Starting over also discards the old heights and kIncludeZero bits, which no display
        // holds. Code that changes the number of sub-charts and wants to keep them must adjust the
        // states first.
        states.assign(static_cast<std::size_t>(count), {});
        AssignDefaultShares();
        for (int i = 0; i < count; ++i)
            states[static_cast<std::size_t>(i)].flags = (IsPercentChange(i) ? CSubchartState::kPercentChange : 0) |
                                                        (IsLogScale(i) ? CSubchartState::kLogScale : 0);
        return;
    }
    for (int i = 0; i < count; ++i) {
        const std::int32_t word = states[static_cast<std::size_t>(i)].flags;
        // A sub-chart is never both; percent change wins over a damaged word.
        const bool percent = (word & CSubchartState::kPercentChange) != 0;
        SetSubchartMode(i, true, percent);
        SetSubchartMode(i, false, !percent && (word & CSubchartState::kLogScale));
    }
}

// The first sub-chart gets twice the height of the others: with three of them kShareTotal is
// divided by 4, giving 2, 1 and 1 parts.
void CSeriesChartDoc::AssignDefaultShares()
{
    auto& states = GetSubcharts();
    const int share = CSubchartState::kShareTotal / (static_cast<int>(states.size()) + 1);
    for (std::size_t i = 0; i < states.size(); ++i)
        states[i].height = i == 0 ? 2 * share : share;
}

// Moves a field into another sub-chart, or into a new one at the end when subchart is negative.
// The result lists the former number of each sub-chart in its new order, with -1 for a new one; it
// is empty when nothing was moved. Moving the only field of sub-chart 1 of three into sub-chart 2
// gives 0, 2.
std::vector<int> CSeriesChartDoc::MoveFieldToDisplay(int field, int subchart)
{
    auto& fields = GetViewFields();
    std::vector<int> subOf = SubchartOfFields();
    const int count = GetSubchartCount();
    if (field < 0 || static_cast<std::size_t>(field) >= fields.size() || subchart >= count ||
        subOf[static_cast<std::size_t>(field)] == subchart)
        return {};
    const auto at = static_cast<std::size_t>(field);
    const int from = subOf[at];
    const bool alone = std::count(subOf.begin(), subOf.end(), from) == 1;
    // The field's own scaling goes with it into a sub-chart of its own.
    const CSeriesChartDisplay* display = fields[at]->GetDisplay();
    const std::int32_t ownFlags = display ? (display->IsPercentChangeMode() ? CSubchartState::kPercentChange : 0) |
                                                (display->IsLogScaleMode() ? CSubchartState::kLogScale : 0)
                                          : 0;
    // The next field of the sub-chart opens it now.
    if (!alone && at + 1 < fields.size() && subOf[at + 1] == from)
        fields[at + 1]->MutableSettings().flags |= kStartsSubchart;
    std::unique_ptr<CViewField> moved = fields.Take(at);
    // The remaining entries keep their old numbers, so the search below can still use the number
    // the caller passed.
    subOf.erase(subOf.begin() + field);
    std::size_t insertAt = fields.size();
    if (subchart >= 0) {
        const auto last = std::find(subOf.rbegin(), subOf.rend(), subchart);
        // The distance from rend is the index just past the target's last field: for 0, 0, 1 and
        // target 0 it is 2.
        if (last != subOf.rend())
            insertAt = static_cast<std::size_t>(subOf.rend() - last);
    }
    if (subchart >= 0 && !fields.empty())
        moved->MutableSettings().flags &= ~kStartsSubchart;
    else
        moved->MutableSettings().flags |= kStartsSubchart;
    fields.Insert(insertAt, std::move(moved));
    if (!fields.empty())
        fields[0]->MutableSettings().flags |= kStartsSubchart;

    std::vector<int> origin;
    for (int i = 0; i < count; ++i)
        if (i != from || !alone)
            origin.push_back(i);
    if (subchart < 0)
        origin.push_back(-1);
    auto& states = GetSubcharts();
    // The new state goes to the end, where RearrangeStates expects it for an origin of -1. A field
    // that was alone takes its old height along, since its former sub-chart disappears.
    if (subchart < 0 && states.size() == static_cast<std::size_t>(count))
        states.push_back({ownFlags, alone ? states[static_cast<std::size_t>(from)].height : 0});
    RearrangeStates(origin);
    // Heights are kept only if the number of sub-charts is unchanged; otherwise the old shares no
    // longer fill the chart as before.
    if (static_cast<int>(origin.size()) != count)
        AssignDefaultShares();
    return origin;
}

// Moves a whole sub-chart to the position of target and returns the former numbers in the new
// order, or an empty list when there is nothing to move.
std::vector<int> CSeriesChartDoc::MoveSubchart(int subchart, int target)
{
    auto& fields = GetViewFields();
    const int count = GetSubchartCount();
    if (subchart == target || subchart < 0 || target < 0 || subchart >= count || target >= count)
        return {};
    // The first field's bit may be clear, as its position alone makes it an opener. Once other
    // fields stand before it, a clear bit would merge it into the sub-chart above. The check above
    // ensures that there is a first field.
    fields[0]->MutableSettings().flags |= kStartsSubchart;
    const std::vector<int> subOf = SubchartOfFields();
    const auto first = static_cast<std::size_t>(std::find(subOf.begin(), subOf.end(), subchart) - subOf.begin());
    const auto n = static_cast<std::size_t>(std::count(subOf.begin(), subOf.end(), subchart));
    std::vector<std::unique_ptr<CViewField>> moved;
    for (std::size_t i = 0; i < n; ++i)
        moved.push_back(fields.Take(first));
    // Above the target's first field, or below its last one (the list is n fields shorter now).
    const auto targetFirst = static_cast<std::size_t>(std::find(subOf.begin(), subOf.end(), target) - subOf.begin());
    const auto targetEnd = static_cast<std::size_t>(subOf.rend() - std::find(subOf.rbegin(), subOf.rend(), target));
    // For fields numbered 0, 0, 1, 2 and a move of 0 to 2, targetEnd is 4 and n is 2, so the
    // fields go in at 2 and the order becomes 1, 2, 0.
    const std::size_t insertAt = target < subchart ? targetFirst : targetEnd - n;
    for (std::size_t i = 0; i < n; ++i)
        fields.Insert(insertAt + i, std::move(moved[i]));

    std::vector<int> origin;
    for (int i = 0; i < count; ++i)
        if (i != subchart)
            origin.push_back(i);
    // The list lacks the moved sub-chart at this point, so inserting at target makes that its
    // final position for moves in either direction.
    origin.insert(origin.begin() + target, subchart);
    RearrangeStates(origin);
    return origin;
}

bool CSeriesChartDoc::HasOwnSubchart(int field) const
{
    const std::vector<int> subOf = SubchartOfFields();
    if (field < 0 || static_cast<std::size_t>(field) >= subOf.size())
        return false;
    return std::count(subOf.begin(), subOf.end(), subOf[static_cast<std::size_t>(field)]) == 1;
}

// Puts the states into the order given by origin and then updates the displays. It must run after
// the fields have been moved, because both closing calls derive the sub-charts from the field
// list.
void CSeriesChartDoc::RearrangeStates(const std::vector<int>& origin)
{
    auto& states = GetSubcharts();
    CSubchartStatePtrList arranged;
    for (std::size_t i = 0; i < origin.size(); ++i) {
        // A new sub-chart's state was appended last.
        const std::size_t from = origin[i] >= 0 ? static_cast<std::size_t>(origin[i]) : states.size() - 1;
        // An index without a state gets a default one. This includes an empty list, where size() -
        // 1 wraps around to a huge index.
        arranged.push_back(from < states.size() ? states[from] : CSubchartState{});
    }
    states = std::move(arranged);
    NumberSignalDisplays();
    ApplySubchartLayout();
}

std::vector<int> CSeriesChartDoc::GetSubchartShares() const
{
    std::vector<int> shares;
    for (const CSubchartState& state : GetSubcharts())
        shares.push_back(state.height);
    return shares;
}

// Turns drawn heights into shares of kShareTotal, so 300 and 100 become three quarters and one
// quarter. Negative heights count as zero. The stored shares stay as they are if all heights are
// zero or their number does not match the states.
void CSeriesChartDoc::StoreSubchartHeights(const std::vector<int>& heights)
{
    auto& states = GetSubcharts();
    long total = 0;
    for (int h : heights)
        total += std::max(0, h);
    if (total <= 0 || heights.size() != states.size())
        return;
    for (std::size_t i = 0; i < heights.size(); ++i)
        states[i].height = static_cast<std::int32_t>(std::max(0, heights[i]) * CSubchartState::kShareTotal / total);
}

// This option is held in the state alone, unlike the two scaling modes, which the displays carry
// as well.
bool CSeriesChartDoc::IncludesZero(int subchart) const
{
    const auto& states = GetSubcharts();
    return subchart >= 0 && static_cast<std::size_t>(subchart) < states.size() &&
           (states[static_cast<std::size_t>(subchart)].flags & CSubchartState::kIncludeZero);
}

void CSeriesChartDoc::SetIncludesZero(int subchart, bool on)
{
    SetStateBits(subchart, CSubchartState::kIncludeZero, on);
}

// Returns the new setting, and also false if the sub-chart has no main display. Percent change is
// switched off first because the two modes exclude each other.
bool CSeriesChartDoc::ToggleLogScale(int subchart)
{
    if (!MainDisplay(subchart))
        return false;
    const bool on = !IsLogScale(subchart);
    if (on && IsPercentChange(subchart))
        SetSubchartMode(subchart, true, false);
    SetSubchartMode(subchart, false, on);
    return on;
}

bool CSeriesChartDoc::TogglePercentChange(int subchart)
{
    if (!MainDisplay(subchart))
        return false;
    const bool on = !IsPercentChange(subchart);
    if (on && IsLogScale(subchart))
        SetSubchartMode(subchart, false, false);
    SetSubchartMode(subchart, true, on);
    // Every value label takes its field's format again.
    const std::vector<int> subOf = SubchartOfFields();
    // Runs over all sub-charts, but only the display of the field that opens each one is given a
    // format.
    for (std::size_t f = 0; f < subOf.size(); ++f)
        if (CSeriesChartDisplay* display = GetViewFields()[f]->GetDisplay();
            display && (f == 0 || subOf[f] != subOf[f - 1]))
            display->SetFormat(GetViewFields()[f]->GetDisplayFormat(0));
    return on;
}
