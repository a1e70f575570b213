/*
 * Builds a chart or spreadsheet field from a value id, a series or a saved row, and keeps its
 * definition in step with the database. The constructors set ids and flags first, then call
 * LoadDefinition, which resolves up to four values and derives series, group, captions, formats
 * and subset dates from them. BindSeriesSet comes after that, because it needs the series id and
 * the column names found there. Fields may share one CSeriesChartDisplay, but only the field
 * recorded as its owner restyles it. Registered display interest has to be withdrawn for the same
 * resolved ids it was given for.
 */
#include "views/viewmodel/ViewField.h"

#include "database/common/IDList.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/Guarded.h"
#include "foundation/numeric/MissingValue.h"
#include "views/viewmodel/SeriesChartDisplay.h"
#include "views/viewmodel/ViewFieldController.h"

#include <algorithm>
#include <cmath>

using namespace viewmodel;
using foundation::DateTime;

namespace {

constexpr short kPendingDeleteType = 3;
constexpr long kDisplayedPriorityBit = 0x400000;
constexpr long kPostprocessingBits = 0xF00;
constexpr long kSignalScaling = 0x100;
constexpr long kLinearScaling = 0x200;

// A format with red negatives but neither parentheses nor a minus gets the minus, so that a
// negative value stays recognisable where colour is not shown.
std::int32_t WithNegativeMark(std::int32_t format)
{
    // Format 0x400 becomes 0xC00, while 0x600 and 0xC00 come back unchanged.
    if ((format & 0x400) && !(format & 0x200) && !(format & 0x800))
        format |= 0x800;
    return format;
}

} // namespace

// Without a controller there is no database either, and the loading methods then return early,
// leaving the "<error>" captions in place.
CViewField::CViewField(CViewFieldController* controller)
    : m_controller(controller), m_database(controller ? controller->GetDatabase() : nullptr)
{
    m_viewDataId = controller ? controller->GetDataId() : 0;
    m_viewGroupId = controller ? controller->GetGroupId() : 0;
    for (auto& v : m_values)
        v.caption = "<error>";
}

CViewField::CViewField(CViewFieldController* controller, long valueId, ViewFieldFlags flags, long viewDataId)
    : CViewField(controller)
{
    if (viewDataId != 0)
        m_viewDataId = viewDataId;
    m_values[0].id = valueId;
    m_settings.flags = flags;
    LoadDefinition();
    // Has to follow LoadDefinition, which loads the format tested here. A solid line whose format
    // has its low four bits clear is switched to bars, and the display is updated again because
    // LoadDefinition styled it with the earlier flags.
    if ((m_settings.flags & kLineKindMask) == kLineSolid && (m_values[0].format & 0xF) == 0 && !IsPriceStyle() &&
        m_database) {
        m_settings.flags |= kLineBars;
        UpdateDisplay();
    }
    BindSeriesSet();
}

CViewField::CViewField(CViewFieldController* controller, long dataId, ViewFieldFlags flags) : CViewField(controller)
{
    m_dataId = dataId;
    m_settings.flags = flags;
    // The series id and the flags must be set by now: the id says where to look the names up, the
    // flags decide which values go into which slot.
    LoadPriceValueIds();
    LoadDefinition();
    BindSeriesSet();
}

CViewField::CViewField(CViewFieldController* controller, const database::DataViewFieldRow& row) : CViewField(controller)
{
    m_values[0].id = row.fieldId;
    m_settings.flags = static_cast<ViewFieldFlags>(row.flags);
    m_settings.indexOffset = row.indexOffset;
    m_settings.changeOffset = row.changeOffset;
    m_settings.smoothingSize = row.smoothingSize;
    m_settings.chartColor = static_cast<Color>(row.chartColor);
    m_settings.chartColor2 = static_cast<Color>(row.chartColor2);
    m_settings.sheetColumnWidth = row.sheetColumnWidth;
    // A stored change offset of 0 (a field without a change) means the default.
    if (m_settings.changeOffset <= 0)
        m_settings.changeOffset = 1;
    if (m_settings.smoothingSize <= 0)
        m_settings.smoothingSize = 1;
    // Modes from 16 up are price styles, whose rows hold a series id in the field id column. It is
    // moved to m_dataId, and the value ids are looked up from the series again.
    if ((m_settings.flags & kModeMask) >= 16) {
        m_dataId = row.fieldId;
        m_values[0].id = 0;
        LoadPriceValueIds();
    }
    LoadDefinition();
    BindSeriesSet();
}

// A smoothing size of 1 or less gives a plain copy. A larger one gives an independent line with
// its own display and binding.
CViewField::CViewField(const CViewField& other, short smoothingSize) : CViewField(other.m_controller)
{
    Assign(other);
    if (smoothingSize > 1) {
        // A moving average is a single line, so a price style is reduced to the Close field of its
        // series and the other three slots are emptied.
        if (IsPriceStyle()) {
            m_settings.flags &= ~kModeMask;
            m_values[0].id = m_database ? m_database->FindSeriesFieldId(m_dataId, "Close", true) : 0;
            for (int i = 1; i < 4; ++i)
                m_values[static_cast<std::size_t>(i)] = Value{};
        }
        m_settings.smoothingSize = smoothingSize;
        m_settings.flags &= ~kSmoothedCopyClearedBits;
        // A display of its own: the smoothed line is drawn beside the original.
        m_display.reset();
        m_displayOwner = nullptr;
        m_displayAttached = false;
    }
    LoadDefinition();
    // A plain copy keeps the series set and column indexes that Assign brought over; the smoothed
    // one may have changed its value ids and has to select its columns anew.
    if (smoothingSize > 1)
        BindSeriesSet();
}

CViewField::~CViewField()
{
    // Must run while the resolved ids are still held, since they name the fields whose interest is
    // withdrawn.
    SetDisplayInterest(false);
    ReleaseDisplay();
}

// Copies definition and settings but not m_displayedInterest: the registration belongs to the
// field that made it, so a new copy has to call SetDisplayInterest itself.
void CViewField::Assign(const CViewField& other)
{
    if (&other == this)
        return;
    m_controller = other.m_controller;
    m_database = other.m_database;
    m_dataId = other.m_dataId;
    m_groupId = other.m_groupId;
    m_viewDataId = other.m_viewDataId;
    m_viewGroupId = other.m_viewGroupId;
    m_seriesCaption = other.m_seriesCaption;
    m_seriesShortCaption = other.m_seriesShortCaption;
    m_seriesSet = other.m_seriesSet;
    m_values = other.m_values;
    m_typeInfo = other.m_typeInfo;
    m_functionDefId = other.m_functionDefId;
    m_preprocessing = other.m_preprocessing;
    m_definitionFieldId = other.m_definitionFieldId;
    m_subsetStarts = other.m_subsetStarts;
    m_subsetEnds = other.m_subsetEnds;
    m_postprocessing = other.m_postprocessing;
    m_showSeriesPrefix = other.m_showSeriesPrefix;
    m_settings = other.m_settings;
    m_reloadPending = other.m_reloadPending;
    m_dataChanged = other.m_dataChanged;
    m_priceColumn = other.m_priceColumn;
    // A field that owns its display keeps it and only applies the copied settings. Otherwise it
    // shares the other field's display and records the same owner, so its own UpdateDisplay leaves
    // that display alone.
    if (OwnsDisplay()) {
        UpdateDisplay();
    } else {
        m_display = other.m_display;
        m_displayOwner = other.m_displayOwner;
        m_displayAttached = other.m_displayAttached;
    }
}

int CViewField::GetLookBack() const
{
    const int change = (m_settings.flags & kChangeModeBits) ? m_settings.changeOffset : 0;
    return std::max(m_settings.smoothingSize - 1, change);
}

// Slots are High, Low, Open, Close for the four-value styles and High, Low, Close for the others.
// High in slot 0 therefore supplies the type, series and group that LoadValue takes from the first
// value.
void CViewField::LoadPriceValueIds()
{
    if (!m_database || m_dataId == 0)
        return;
    m_values[0].id = m_database->FindSeriesFieldId(m_dataId, "High", true);
    m_values[1].id = m_database->FindSeriesFieldId(m_dataId, "Low", true);
    if (m_settings.flags & kFourValueStyles) {
        m_values[2].id = m_database->FindSeriesFieldId(m_dataId, "Open", true);
        m_values[3].id = m_database->FindSeriesFieldId(m_dataId, "Close", true);
    } else {
        m_values[2].id = m_database->FindSeriesFieldId(m_dataId, "Close", true);
        m_values[3].id = 0;
    }
}

// Fills one slot from its id; LoadDefinition calls it in slot order. Slot 0 also sets the
// properties of the whole field, so it must be loaded before the others.
void CViewField::LoadValue(int i, long oldResolvedId)
{
    Value& value = m_values[static_cast<std::size_t>(i)];
    // Negative ids are built-in fields that stand for a different real field in each series, so
    // they are resolved against the viewed series. If that gives 0, the caption says so and the
    // slot gets format 0.
    if (value.id < 0) {
        value.caption = m_database->GetQualifiedFieldName(value.id, false, true);
        value.resolvedId = m_database->ResolveBuiltInFieldId(m_viewDataId, value.id);
        if (value.resolvedId == 0)
            value.caption += " <Not Defined>";
    }
    if (value.resolvedId != 0) {
        foundation::Guarded([&] {
            const auto row = m_database->ReadFieldRow(value.resolvedId);
            // A row that is gone or waiting for deletion clears slot 0 as well, whichever slot it
            // was found for. RebindColumns skips a field whose first id is 0.
            if (!row || row->pendingUpdateType == kPendingDeleteType) {
                value.id = 0;
                m_values[0].id = 0;
                return;
            }
            value.column = row->name;
            // Built-in fields keep the qualified caption set above; the row's name serves only as
            // their column name.
            if (value.id >= 0)
                value.caption = row->name;
            static const char* const kPriceNames[] = {"Open", "High", "Low", "Close", "Volume", "Open Interest"};
            // The name alone is not enough: a calculated field called "Close" must not count as a
            // price column, so the raw data origin is required too.
            if ((row->originFlags & ::kOriginRawData) && std::any_of(std::begin(kPriceNames), std::end(kPriceNames),
                                                                     [&](const char* n) { return row->name == n; }))
                m_priceColumn = true;
            if (i != 0)
                return;
            m_typeInfo.originFlags = row->originFlags;
            m_typeInfo.type = row->type;
            m_typeInfo.formatID = row->formatId;
            m_typeInfo.indexOffset = row->indexOffset;
            m_typeInfo.definitionFieldID = row->definitionFieldId;
            // The error modes take their shift from the change offset that LoadPairing sets, so
            // the index offset is cleared. In other modes the field's stored offset applies unless
            // kIndexOffsetSet marks one to be kept.
            const int mode = GetMode();
            if (mode == kModePredictionError || mode == kModeRawPredictionError)
                m_settings.indexOffset = 0;
            else if (!(m_settings.flags & kIndexOffsetSet))
                m_settings.indexOffset = row->indexOffset;
            if (row->type == ::kFieldTypeSignal && mode == 0) {
                // A signal field shows its new signals from the start of data unless a choice is kept.
                if ((m_settings.flags & kSignalDisplayMask) == 0)
                    m_settings.flags |= kSignalsFromDataStart;
            } else {
                m_settings.flags &= ~kSignalDisplayMask;
            }
            m_dataId = row->dataId;
            m_groupId = row->groupId;
            m_functionDefId = row->functionDefId;
            m_definitionFieldId = row->definitionFieldId;
        });
    }
    // Runs during slot 0 on purpose: it puts the desired field's id into slot 1, which the loop in
    // LoadDefinition then loads like an ordinary value.
    if (i == 0 && (m_settings.flags & kPairedBit) && value.resolvedId != 0)
        LoadPairing();
    // A field without a function of its own takes the one of the field that defines it.
    if (i == 0 && m_functionDefId == 0 && m_definitionFieldId != 0)
        foundation::Guarded([&] {
            if (const auto row = m_database->ReadFieldRow(m_definitionFieldId))
                m_functionDefId = row->functionDefId;
        });
    value.format = value.resolvedId > 0
                       ? WithNegativeMark(m_database->GetFieldFormatFlags(value.resolvedId, m_viewGroupId, true))
                       : 0;
    // When a reload resolves the slot to another field, the registered interest moves along: code
    // 2 withdraws it from the old id and code 1 adds it to the new one, as in SetDisplayInterest.
    if (m_displayedInterest && oldResolvedId != 0 && oldResolvedId != value.resolvedId) {
        m_database->AddFieldUpdate(oldResolvedId, kDisplayedPriorityBit, 2, false);
        if (value.resolvedId != 0)
            m_database->AddFieldUpdate(value.resolvedId, kDisplayedPriorityBit, 1, false);
    }
}

// Finds the field a prediction is compared with, together with the offset between them and the
// scaling to undo. If the pairing is missing, the mode bits are cleared and the field is shown as
// it is stored.
void CViewField::LoadPairing()
{
    m_preprocessing = 0;
    bool paired = false;
    foundation::Guarded([&] {
        const auto pairing = m_database->ReadPredictionPairing(m_values[0].resolvedId);
        if (!pairing)
            return;
        m_values[1].id = pairing->desiredFieldId;
        m_values[1].resolvedId = pairing->desiredFieldId;
        m_settings.changeOffset = pairing->offset;
        m_preprocessing = pairing->preprocessing;
        paired = true;
        // UnapplyPostprocessing needs these four parameters when one of the bits is set, so a
        // pairing without them counts as no pairing.
        if (m_preprocessing & kPostprocessingBits) {
            const auto post = m_database->ReadFieldPostprocessing(m_values[0].resolvedId);
            if (!post) {
                paired = false;
                return;
            }
            m_postprocessing = *post;
        }
    });
    if (!paired)
        m_settings.flags &= ~kModeMask;
}

void CViewField::LoadSubsets()
{
    // Cleared first so that dates from an earlier definition do not survive when the field now has
    // fewer ranges or none.
    for (std::size_t k = 0; k < 3; ++k) {
        m_subsetStarts[k] = DateTime();
        m_subsetEnds[k] = DateTime();
    }
    foundation::Guarded([&] {
        for (const database::SubsetRange& range : m_database->ReadOptimizationRanges(m_values[0].resolvedId))
            if (range.subset >= 0 && range.subset < 3) {
                m_subsetStarts[static_cast<std::size_t>(range.subset)] = range.start;
                m_subsetEnds[static_cast<std::size_t>(range.subset)] = range.end;
            }
    });
}

void CViewField::LoadSeriesCaptions()
{
    // These texts remain when neither a series nor a group row is found.
    m_seriesCaption = "<error>";
    m_seriesShortCaption = "ERROR";
    if (m_dataId != 0) {
        foundation::Guarded([&] {
            const auto data = m_database->ReadSeriesRow(m_dataId);
            if (!data)
                return;
            m_seriesCaption = data->name + CUDBDatabase::DescribePeriodFlags(data->periodFlags, false, true, true);
            m_seriesShortCaption = data->ticker;
            const std::int32_t viewPeriod = m_controller ? m_controller->GetPeriodFlags() : 0;
            // With a period other than the view's, the ticker alone would mislead, so the period
            // is added to the short caption. Such a field does not count as one of the view's
            // price columns either.
            if (viewPeriod != 0 && viewPeriod != data->periodFlags) {
                m_seriesShortCaption += CUDBDatabase::DescribePeriodFlags(data->periodFlags, true, true, false);
                m_priceColumn = false;
            }
        });
    } else if (m_groupId != 0) {
        foundation::Guarded([&] {
            if (const auto group = m_database->ReadGroupRow(m_groupId)) {
                m_seriesCaption = group->name;
                m_seriesShortCaption = group->name;
            }
        });
    }
}

// Reloads what the field derives from its ids, and can be called again after the definition
// changed. The order matters: the slots give the series and group, these give the captions, and
// the display is updated last, from the final flags and format.
void CViewField::LoadDefinition()
{
    if (!m_database)
        return;
    const bool priceBars = IsPriceStyle();
    // Price bars keep their series: their values were looked up in it.
    const long priceSeries = m_dataId;
    m_dataId = 0;
    m_groupId = 0;
    m_functionDefId = 0;
    m_definitionFieldId = 0;
    m_priceColumn = false;
    for (int i = 0; i < 4; ++i) {
        Value& value = m_values[static_cast<std::size_t>(i)];
        // Saved before the slot is reset, because LoadValue compares it with the new id to move
        // the display interest.
        const long old = value.resolvedId;
        value.caption = "<error>";
        value.column.clear();
        value.resolvedId = value.id;
        // Empty slots 1 to 3 are skipped with a blank caption. Slot 0 is not, so a field without
        // an id keeps "<error>".
        if (value.id == 0 && i > 0) {
            value.caption.clear();
            continue;
        }
        LoadValue(i, old);
    }
    // Reached when the High row supplied no series id; without this the price bars would lose
    // their series.
    if (priceBars && m_dataId == 0)
        m_dataId = priceSeries;
    if (m_values[0].resolvedId != 0 &&
        ((m_typeInfo.originFlags & ::kOriginPrediction) || m_typeInfo.type == ::kFieldTypeSignal))
        LoadSubsets();
    LoadSeriesCaptions();
    // A group is taken over only when it is the only one: a series in two groups gives no way to
    // choose, so the view group stays 0.
    if (m_viewGroupId == 0 && m_dataId != 0) {
        CIDList groups;
        foundation::Guarded([&] { m_database->GetSeriesGroupIds(m_dataId, groups, false); });
        if (groups.size() == 1)
            m_viewGroupId = groups.front();
    }
    if (m_groupId == 0)
        m_groupId = m_viewGroupId;
    const int change = (m_settings.flags & kChangeModeBits) ? m_settings.changeOffset : 0;
    // A smoothed or changed value is no longer the stored price, so the field stops counting as a
    // price column.
    if (std::max(m_settings.smoothingSize - 1, change) != 0)
        m_priceColumn = false;
    UpdateDisplay();
    m_reloadPending = false;
}

// Reads only the formats again, for a change that leaves the definition alone. The display keeps
// its old format until UpdateDisplay runs.
void CViewField::LoadValueFormats()
{
    if (!m_database)
        return;
    for (auto& value : m_values)
        value.format = value.resolvedId > 0
                           ? WithNegativeMark(m_database->GetFieldFormatFlags(value.resolvedId, m_viewGroupId, true))
                           : 0;
}

void CViewField::BindSeriesSet()
{
    if (m_dataId == 0 || !m_database || !m_controller)
        return;
    m_seriesSet = m_controller->GetSeriesSets().FindOrAddSeries(m_database, m_dataId, m_groupId, 0);
    RebindColumns();
}

void CViewField::RebindColumns()
{
    if (!m_seriesSet || m_values[0].id == 0)
        return;
    // Columns are selected by name. Slots that are unresolved, unnamed or have an update pending
    // get -1, which also drops an index from an earlier binding.
    for (auto& value : m_values) {
        if (value.resolvedId != 0 && !value.column.empty() && m_database &&
            m_database->GetFieldPendingUpdateType(value.resolvedId) == 0) {
            value.columnIndex = m_seriesSet->SelectColumn(value.column);
            m_seriesSet->m_explicitSelection = true;
        } else {
            value.columnIndex = -1;
        }
    }
}

// An index outside 0..3 is clamped, not rejected. The second test looks at the format the first
// may have just replaced, so percent change can still turn a "Price" format into "Percentage".
std::int32_t CViewField::GetDisplayFormat(int index) const
{
    std::int32_t f = m_values[static_cast<std::size_t>(std::clamp(index, 0, 3))].format;
    const int m = GetMode();
    if ((f & 0x20000000) && m != 0 && m != kModeRawPrediction)
        f = m_database ? m_database->GetFormatFlagsByName("Price") : kPriceFormat;
    if ((!(f & 0x80) && m == kModePercentChange) ||
        ((m_preprocessing & 4) && (m == kModeRawPrediction || m == kModeRawPredictionError)))
        return m_database ? m_database->GetFormatFlagsByName("Percentage") : kPercentageFormat;
    return f;
}

// Matches the stored id or the one it resolved to, so a built-in field is found by either. An id
// of 0 matches the first empty slot, not "none".
int CViewField::FindValueIndex(long id) const
{
    for (int i = 0; i < 4; ++i)
        if (m_values[static_cast<std::size_t>(i)].id == id || m_values[static_cast<std::size_t>(i)].resolvedId == id)
            return i;
    return -1;
}

// For a field "Close" with the prefix "ABC", percent change over 5 bars, a smoothing size of 10
// and no shift, the name is "ABC:Close (%change @5, MA 10)".
std::string CViewField::GetDisplayName() const
{
    std::string name = m_values[0].caption;
    switch (m_settings.flags & kModeMask) {
    case kStyleHlcArea:
        name = "High/Low/Close Area";
        break;
    case kStyleHlcBars:
        name = "High/Low/Close Bars";
        break;
    case kStyleCandlestick:
        name = "Candlestick Chart";
        break;
    case kStyleOhlc:
        name = "High/Low/Open/Close";
        break;
    default:
        break;
    }
    if (m_showSeriesPrefix)
        name = m_seriesShortCaption + ":" + name;
    std::string suffix;
    const auto add = [&](const std::string& part) { suffix += (suffix.empty() ? "" : ", ") + part; };
    const int m = GetMode();
    if (m == kModeChange || m == kModePercentChange) {
        std::string part = (m == kModePercentChange ? "%" : "") + std::string("change");
        if (m_settings.changeOffset > 1)
            part += " @" + std::to_string(m_settings.changeOffset);
        add(part);
    } else if (m == kModeRawPrediction) {
        add("raw");
    } else if (m == kModePredictionError) {
        add("error");
    } else if (m == kModeRawPredictionError) {
        add("rawerror");
    }
    if (m_settings.flags & kAbsoluteValue)
        add("abs");
    if (m_settings.smoothingSize > 1)
        add("MA " + std::to_string(m_settings.smoothingSize));
    // In the error modes the shift is the change offset, because LoadValue sets the index offset
    // to 0 for them.
    if (m == kModePredictionError || m == kModeRawPredictionError) {
        if (m_settings.changeOffset != 0)
            add("shifted " + std::to_string(m_settings.changeOffset));
    } else if (m_settings.indexOffset != 0) {
        add("shifted " + std::to_string(m_settings.indexOffset));
    }
    if (!suffix.empty())
        name += " (" + suffix + ")";
    return name;
}

// Maps a scaled prediction back to the units of the desired field. Missing values pass through, so
// gaps stay gaps.
double CViewField::UnapplyPostprocessing(double x) const
{
    if (foundation::IsMissing(x))
        return x;
    const double p0 = m_postprocessing[0], p1 = m_postprocessing[1], p2 = m_postprocessing[2], p3 = m_postprocessing[3];
    if (m_preprocessing & kSignalScaling) {
        // The factors are 1/0.3 and 1/0.4, the inverse widths of the outer and middle bands. The
        // scaled points 0.5, 0.2, -0.2 and -0.5 map to p0, p1, p2 and p3. With 4, 2, -2, -4 as
        // parameters, 0.35 gives 3 and 0 gives 0.
        constexpr double kThird = 3.3333333333333335, kFifth = 2.5;
        if (x >= 0.5 || x <= -0.5) {
            const double d = std::fabs(x) - 0.5;
            // Beyond 0.5 the line goes on with slope p0 - p3: with p0 = 4 and p3 = -4, an x of
            // 0.75 gives 4 + 0.25 * 8 = 6.
            if (x >= 0.5)
                return p0 > p3 ? p0 + d * (p0 - p3) : p0 != 0 ? p0 + 2 * d * std::fabs(p0) : d;
            return p0 > p3 ? p3 - d * (p0 - p3) : p0 != 0 ? p3 - 2 * d * std::fabs(p0) : d;
        }
        if (x >= 0.2)
            return p1 + (p0 - p1) * (x - 0.2) * kThird;
        if (x > -0.2)
            return p2 + (p1 - p2) * (x + 0.2) * kFifth;
        return p2 - (p2 - p3) * (-x - 0.2) * kThird;
    }
    if (m_preprocessing & kLinearScaling)
        return p1 != 0 ? x / p1 - p0 : x;
    return x;
}

void CViewField::SetDisplayInterest(bool on)
{
    // Repeated calls with the same state do nothing, so the adds and withdrawals sent to the
    // database stay paired.
    if (m_displayedInterest == on || !m_database || m_values[0].resolvedId == 0)
        return;
    for (const auto& value : m_values)
        if (value.resolvedId != 0)
            foundation::Guarded(
                [&] { m_database->AddFieldUpdate(value.resolvedId, kDisplayedPriorityBit, on ? 1 : 2, false); });
    m_displayedInterest = on;
}

void CViewField::UpdateDisplay()
{
    if (!m_display) {
        m_display = std::make_shared<CSeriesChartDisplay>();
        m_displayOwner = this;
    } else if (m_displayOwner != this) {
        // The display belongs to another field; writing here would replace the owner's style with
        // this field's settings.
        return;
    }
    const ViewFieldFlags flags = m_settings.flags;
    m_display->SetFlags(flags);
    m_display->SetFormat(m_values[0].format);
    const ViewFieldFlags low = flags & kModeMask;
    const ViewFieldFlags line = flags & kLineKindMask;
    int type = CSeriesChartDisplay::kGraphLine;
    if (low == kStyleOhlc)
        type = CSeriesChartDisplay::kGraphOhlc;
    else if (low == kStyleCandlestick)
        type = CSeriesChartDisplay::kGraphCandlestick;
    else if (low == kStyleHlcArea)
        type = CSeriesChartDisplay::kGraphHlcArea;
    else if (low == kStyleHlcBars)
        type = CSeriesChartDisplay::kGraphHlcBars;
    else if (line == kLineBars)
        type = CSeriesChartDisplay::kGraphBars;
    m_display->SetGraphType(type);
    // Until the display is attached, only flags, format and graph type are passed on; pen and
    // colours wait.
    if (!m_displayAttached)
        return;
    m_display->SetPenStyle(line == kLineDash  ? CSeriesChartDisplay::kPenDash
                           : line == kLineDot ? CSeriesChartDisplay::kPenDot
                                              : CSeriesChartDisplay::kPenSolid);
    // Styles with separate up and down colours use the two fill colours and a line colour of 0; a
    // plain line uses only the first chart colour.
    if ((flags & kThreeValueStyles) || low == kStyleCandlestick || line == kLineBars) {
        m_display->SetFillColors(m_settings.chartColor, m_settings.chartColor2);
        m_display->SetLineColor(0);
    } else {
        m_display->SetLineColor(m_settings.chartColor);
    }
}

// Gives up this field's share only; the display lives on while another field or an overlay holds
// it.
void CViewField::ReleaseDisplay()
{
    m_display.reset();
    m_displayOwner = nullptr;
}

// Both fields must name the same owner, otherwise both or neither would restyle the display. The
// former owner must still exist, as it is written to here. The style changes only with the next
// UpdateDisplay.
void CViewField::TakeDisplayOwnership()
{
    if (!m_display || !m_displayOwner || m_displayOwner == this)
        return;
    m_displayOwner->m_displayOwner = this;
    m_displayOwner = this;
}

// Tests the span between the first and last loaded bar, both included, so a bar in a gap inside it
// also counts. Without points the answer is false.
bool CViewField::IsGroupInDisplay(long group) const
{
    if (!m_display)
        return false;
    long first = 0, last = 0;
    return m_display->GetDataRange(first, last) && group >= first && group <= last;
}
