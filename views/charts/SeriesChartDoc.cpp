#include "views/charts/SeriesChartDoc.h"

#include "database/portfolio/tables/UDBSeriesColumns.h"

#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBDataViewFieldsTable.h"
#include "database/portfolio/tables/UDBDataViewSubchartsTable.h"
#include "database/portfolio/tables/UDBDataViewsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"

#include <algorithm>
#include <cstdlib>

using foundation::DateTime;
using namespace viewmodel;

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

bool CSeriesChartDoc::LoadData()
{
    m_dates.clear();
    auto& fields = GetViewFields();
    fields.RemoveUndefined();
    CheckFieldSets();
    const long rows = GetRowCount();
    ComputeColumnLayout();
    DateTime start = GetLoadStart();
    if (!start.IsValid() || start.Value() == 0.0 || start < GetFirstDate())
        start = GetFirstDate();
    struct Columns {
        std::vector<std::vector<double>> values;
    };
    std::vector<Columns> loaded(fields.size());
    for (std::size_t f = 0; f < fields.size(); ++f) {
        loaded[f].values.resize(static_cast<std::size_t>(fields[f]->ValuesPerRow()));
        for (auto& v : loaded[f].values)
            v.reserve(rows > 0 ? static_cast<std::size_t>(rows) : 0);
    }
    if (rows > 0)
        m_dates.reserve(static_cast<std::size_t>(rows));
    // Fields that show their stored columns as they are: one read of those columns, no rows.
    std::vector<std::string> names;
    for (const auto& field : fields)
        if (field->ShowsStoredColumn(GetDataId()))
            names.push_back(field->GetValue(0).column);
    SeriesColumns read;
    if (GetDatabase() && !names.empty() && names.size() == fields.size() &&
        ReadSeriesColumns(*GetDatabase(), GetDataId(), names, start, DateTime::Null(), 0, read) ==
            SeriesReadResult::kRead) {
        m_dates = std::move(read.dates);
        for (std::size_t f = 0; f < fields.size(); ++f)
            loaded[f].values[0] = std::move(read.values[f]);
    } else if (BeginRowIteration(0, start, DateTime::Null())) {
        while (!IsAtEnd()) {
            m_dates.push_back(GetRowDate().Value());
            for (std::size_t f = 0; f < fields.size(); ++f)
                for (std::size_t v = 0; v < loaded[f].values.size(); ++v)
                    loaded[f].values[v].push_back(GetFieldValue(fields[f], static_cast<int>(v)));
            MoveNextRow();
        }
        EndRowIteration();
    }
    for (std::size_t f = 0; f < fields.size(); ++f) {
        CViewField* field = fields[f];
        // A forward shift places row r's value at bar r + offset.
        const int shift = std::max<int>(0, field->GetSettings().indexOffset);
        if (shift > 0)
            for (auto& v : loaded[f].values)
                v.insert(v.begin(), static_cast<std::size_t>(shift), foundation::kMissingValue);
        field->SetDisplayAttached(true);
        field->UpdateDisplay();
        if (field->OwnsDisplay() || field->GetDisplay()) {
            field->GetDisplay()->SetPoints(std::move(loaded[f].values), field->GetDisplayName());
            // The subsets' dates mark the bars that carry exactly those dates (shifted with the values).
            long markers[6];
            for (int k = 0; k < 3; ++k) {
                markers[k] = BarOfDate(field->GetSubsetStart(k), shift);
                markers[k + 3] = BarOfDate(field->GetSubsetEnd(k), shift);
            }
            field->GetDisplay()->SetRangeMarkers(markers);
        }
        field->SetDataChanged(false);
    }
    NumberSignalDisplays();
    ApplySubchartLayout();
    SetUpdatePending(false);
    return !m_dates.empty();
}

void CSeriesChartDoc::OnSeriesChangeNotice(long dataId, const DateTime& firstChanged)
{
    bool shown = dataId == GetDataId();
    for (const auto& field : GetViewFields())
        if (field->GetDataId() == dataId) {
            field->SetDataChanged(true);
            shown = true;
        }
    if (!shown)
        return;
    SetUpdatePending(true);
    const DateTime& earliest = GetEarliestChangedDate();
    if (!earliest.IsValid() || earliest.Value() == 0.0 || firstChanged < earliest)
        SetEarliestChangedDate(firstChanged);
}

void CSeriesChartDoc::OnFieldChangeNotice(long fieldId)
{
    for (const auto& field : GetViewFields())
        if (field->FindValueIndex(fieldId) >= 0) {
            field->SetReloadPending(true);
            SetUpdatePending(true);
        }
}

bool CSeriesChartDoc::ApplyPendingUpdates()
{
    if (!IsUpdatePending() || GetDialogGuard() != 0)
        return false;
    GetViewFields().ReloadFields(true);
    UpdateDateLimits();
    LoadData();
    SetEarliestChangedDate(DateTime(0.0));
    return true;
}

std::size_t CSeriesChartDoc::IndexOfField(const CViewField* field) const
{
    const auto& fields = GetViewFields();
    std::size_t i = 0;
    while (i < fields.size() && fields[i] != field)
        ++i;
    return i;
}

bool CSeriesChartDoc::OpensSubchart(std::size_t index) const
{
    return index == 0 || (GetViewFields()[index]->GetSettings().flags & kStartsSubchart);
}

bool CSeriesChartDoc::HasOwnSubchart(const CViewField* field) const
{
    const std::size_t i = IndexOfField(field);
    return i < GetViewFields().size() && OpensSubchart(i) && (i + 1 == GetViewFields().size() || OpensSubchart(i + 1));
}

bool CSeriesChartDoc::HasUnloadedBars() const
{
    const DateTime& start = GetLoadStart();
    return start.IsValid() && start.Value() != 0.0 && start > GetFirstDate();
}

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
    fields.Insert(at < fields.size() ? at + 1 : fields.size(), std::move(average));
    LoadData();
    return added;
}

void CSeriesChartDoc::MoveFieldToNewSubchart(const CViewField* field)
{
    auto& fields = GetViewFields();
    const std::size_t at = IndexOfField(field);
    if (at >= fields.size() || HasOwnSubchart(field))
        return;
    // The fields it leaves behind keep their own sub-chart rather than joining the one above.
    if (OpensSubchart(at) && at + 1 < fields.size())
        fields[at + 1]->MutableSettings().flags |= kStartsSubchart;
    std::unique_ptr<CViewField> moved = fields.Take(at);
    moved->MutableSettings().flags |= kStartsSubchart;
    fields.Add(std::move(moved));
    LoadData();
}

void CSeriesChartDoc::RemoveViewField(const CViewField* field)
{
    auto& fields = GetViewFields();
    const std::size_t at = IndexOfField(field);
    if (at >= fields.size())
        return;
    const int subchart = SubchartOfFields()[at];
    auto& states = GetSubcharts();
    if (HasOwnSubchart(field)) {
        // Only a layout that matches the sub-charts is kept; another is made anew by the load.
        if (static_cast<int>(states.size()) == GetSubchartCount() && states.size() > 1) {
            const std::int32_t share = states[static_cast<std::size_t>(subchart)].height;
            states.erase(states.begin() + subchart);
            for (CSubchartState& state : states)
                state.height += share / static_cast<std::int32_t>(states.size());
        }
    } else if (OpensSubchart(at)) {
        fields[at + 1]->MutableSettings().flags |= kStartsSubchart;
    }
    // Deleted after the new load, which no longer reads it.
    const std::unique_ptr<CViewField> removed = fields.Take(at);
    RefreshSeriesSets();
    LoadData();
}

long CSeriesChartDoc::BarOfDate(const DateTime& date, int shift) const
{
    if (!date.IsValid() || date.Value() == 0.0)
        return -1;
    const auto it = std::lower_bound(m_dates.begin(), m_dates.end(), date.Value());
    return it != m_dates.end() && *it == date.Value() ? static_cast<long>(it - m_dates.begin()) + shift : -1;
}

long CSeriesChartDoc::IndexOfDate(double date) const
{
    return static_cast<long>(std::lower_bound(m_dates.begin(), m_dates.end(), date) - m_dates.begin());
}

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
        if (!display)
            continue;
        display->SetReferenceDisplay(opens ? nullptr : fields[mainOf[f]]->GetSharedDisplay());
        display->SetSignalNumbers(signal ? signalIndex : 0, signal ? inSubchart : 0);
        if (signal) {
            ++signalIndex;
            ++inSubchart;
        }
    }
    for (std::size_t f = 0; f < fields.size(); ++f)
        if (CSeriesChartDisplay* display = fields[f]->GetDisplay())
            display->SetSignalScale(mainOf[f] == f && allSignals[static_cast<std::size_t>(subOf[f])]);
}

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

void CSeriesChartDoc::ApplySubchartLayout()
{
    const int count = GetSubchartCount();
    auto& states = GetSubcharts();
    if (static_cast<int>(states.size()) != count) {
        states.assign(static_cast<std::size_t>(count), {});
        const int share = CSubchartState::kShareTotal / (count + 1);
        for (int i = 0; i < count; ++i) {
            CSubchartState& state = states[static_cast<std::size_t>(i)];
            state.height = i == 0 ? 2 * share : share;
            state.flags = (IsPercentChange(i) ? CSubchartState::kPercentChange : 0) |
                          (IsLogScale(i) ? CSubchartState::kLogScale : 0);
        }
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

std::vector<int> CSeriesChartDoc::GetSubchartShares() const
{
    std::vector<int> shares;
    for (const CSubchartState& state : GetSubcharts())
        shares.push_back(state.height);
    return shares;
}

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
    for (std::size_t f = 0; f < subOf.size(); ++f)
        if (CSeriesChartDisplay* display = GetViewFields()[f]->GetDisplay();
            display && (f == 0 || subOf[f] != subOf[f - 1]))
            display->SetFormat(GetViewFields()[f]->GetDisplayFormat(0));
    return on;
}
