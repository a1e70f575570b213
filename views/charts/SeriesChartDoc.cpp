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

namespace {

// The volume sub-chart's colour.
constexpr Color kVolumeColor = MakeColor(0, 0, 192);

} // namespace

CSeriesChartDoc::CSeriesChartDoc(CDatabaseManager* pool) : CViewFieldController(pool, kKindChart) {}

void CSeriesChartDoc::OpenSeries(long dataId, long groupId)
{
    SetDataSeries(dataId, groupId);
}

bool CSeriesChartDoc::AddDefaultView()
{
    CUDBDatabase* db = GetDatabase();
    if (!db || GetDataId() == 0)
        return false;
    auto& fields = GetViewFields();
    const long dataId = GetDataId();
    const int main = std::atoi(foundation::App().GetSetting("Chart Default Main", "0").c_str());
    bool added = false;
    const bool hasBars =
        db->FindSeriesFieldId(dataId, "High", true) > 0 && db->FindSeriesFieldId(dataId, "Low", true) > 0 &&
        db->FindSeriesFieldId(dataId, "Open", true) > 0 && db->FindSeriesFieldId(dataId, "Close", true) > 0;
    if (main != 0 && hasBars) {
        auto* bars = fields.Add(std::make_unique<CViewField>(this, dataId, main == 1 ? kStyleCandlestick : kStyleOhlc));
        const Color up = fields.PickUnusedColor(1), down = fields.PickUnusedColor(2);
        bars->MutableSettings().chartColor = up;
        bars->MutableSettings().chartColor2 = down;
        added = true;
    }
    if (!added || main == 3) {
        const long close = db->FindSeriesFieldId(dataId, "Close", true);
        if (close > 0) {
            auto* line = fields.Add(std::make_unique<CViewField>(this, close, kModeValue, dataId));
            line->MutableSettings().chartColor = fields.PickUnusedColor(1);
            added = true;
        }
    }
    if (!added)
        return false;
    for (long signal : {kPrimarySignalId, kSecondarySignalId}) {
        if (signal == kSecondarySignalId && foundation::App().GetSetting("Chart Default Secondary", "False") != "True")
            continue;
        if (db->ResolveBuiltInFieldId(dataId, signal) != 0) {
            auto* f = fields.Add(std::make_unique<CViewField>(this, signal, kModeValue, dataId));
            f->MutableSettings().chartColor = fields.PickUnusedColor(1);
        }
    }
    if (foundation::App().GetSetting("Chart Default Volume", "True") == "True") {
        const long volume = db->FindSeriesFieldId(dataId, "Volume", true);
        if (volume > 0) {
            auto* f = fields.Add(std::make_unique<CViewField>(this, volume, kModeValue | kStartsSubchart, dataId));
            f->MutableSettings().chartColor = kVolumeColor;
            f->MutableSettings().chartColor2 = kVolumeColor;
            f->UpdateDisplay();
        }
    }
    return true;
}

bool CSeriesChartDoc::RestoreView(long viewId)
{
    CUDBDatabase* db = GetDatabase();
    if (!db)
        return false;
    bool found = false;
    foundation::Guarded([&] {
        CUDBDataViewsSet view(db);
        view.SetFilterId(CUDBDataViewsSet::kDataViewId, viewId);
        view.Open(kFirstRowReadOnly);
        if (view.IsEOF())
            return;
        found = true;
        if (view.m_name != LastViewName)
            SetViewName(view.m_name);
        SetRangeSettings(view.m_dataLoadSize, view.m_dataLoadUnits, view.m_chartDisplaySize, view.m_chartDisplayUnits);
        if (view.m_restoreOrder != 0) {
            ViewWindowPlacement placement;
            placement.showCommand = view.m_restoreState;
            placement.minimizedX = view.m_restoreMinimizedX;
            placement.minimizedY = view.m_restoreMinimizedY;
            placement.left = view.m_restorePositionLeft;
            placement.top = view.m_restorePositionTop;
            placement.right = view.m_restorePositionRight;
            placement.bottom = view.m_restorePositionBottom;
            SetWindowPlacement(placement);
        }
    });
    if (!found)
        return false;
    foundation::Guarded([&] {
        CUDBDataViewFieldsSet rows(db);
        rows.SetFilterId(CUDBDataViewFieldsSet::kDataViewId, viewId);
        rows.SetSortOrder(CUDBDataViewFieldsSet::kOrder);
        rows.Open(kScan);
        for (; !rows.IsEOF(); rows.MoveNext()) {
            auto field = std::make_unique<CViewField>(this, rows);
            if (field->GetDataId() != GetDataId())
                field->SetShowSeriesPrefix(true);
            if (!field->IsRemoved())
                GetViewFields().Add(std::move(field));
        }
    });
    foundation::Guarded([&] {
        CUDBDataViewSubchartsSet rows(db);
        rows.SetFilterId(CUDBDataViewSubchartsSet::kDataViewId, viewId);
        rows.SetSortOrder(CUDBDataViewSubchartsSet::kOrder);
        rows.Open(kScan);
        for (; !rows.IsEOF(); rows.MoveNext())
            GetSubcharts().push_back({rows.m_height, rows.m_flags});
    });
    // The ranges are dates again, counted back from the series' last date.
    if (GetLoadSize() != 0)
        SetDisplayRange(true, GetLoadSize(), GetLoadUnit());
    if (GetDisplaySize() != 0)
        SetDisplayRange(false, GetDisplaySize(), GetDisplayUnit());
    return true;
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
        if (field->OwnsDisplay() || field->GetDisplay())
            field->GetDisplay()->SetPoints(std::move(loaded[f].values), field->GetDisplayName());
        field->SetDataChanged(false);
    }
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
