// Signal fields of series and groups, and the choice of shared trading styles.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/TradingStyleChoiceList.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldSignalAnalysisTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBTradingStylesTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"

#include <cstdlib>
#include <string>
#include <vector>

using foundation::DateTime;
using foundation::DbValue;

namespace {

constexpr const char* kSignalFormat = "Signal";
constexpr long kPrimarySignal = 10;
constexpr long kSecondarySignal = 11;
constexpr long kServiceSignal = 12;
constexpr double kWorstAnnualGain = -1000.0;
constexpr const char* kChildDefaultText = "Trading style used for creation of signal.";
constexpr const char* kChildCurrentText = "Trading style used for current analysis of signal.";
constexpr const char* kWrongMarketText = "WRONG MARKET: ";
constexpr const char* kNoStylesText = "No trading styles defined for market type.";
constexpr const char* kMigratedName = "Migrated Trading Style";

} // namespace

void CUDBDatabase::SetFieldSignalType(long fieldId, short type, bool down, bool up)
{
    if (fieldId < 1)
        return;
    CUDBFieldTypeInfo info;
    long dataId = 0, groupId = 0;
    GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true, true);
    const std::string name = GetFieldName(fieldId, nullptr, nullptr, true, true);
    const long signalFormat = info.formatID != 0 ? FindFormatId(kSignalFormat) : 0;
    bool changed = false;
    if (type == kFieldTypeValue) {
        if (info.type == kFieldTypeSignal) {
            info.type = kFieldTypeValue;
            changed = true;
        }
        if (info.formatID != 0 && info.formatID == signalFormat) {
            info.formatID = 0;
            changed = true;
        }
    } else if (type == kFieldTypeSignal) {
        if (info.type != kFieldTypeSignal) {
            info.type = kFieldTypeSignal;
            changed = true;
        }
        if (info.formatID != 0 && info.formatID != signalFormat && signalFormat != 0) {
            info.formatID = static_cast<std::int32_t>(signalFormat);
            changed = true;
        }
    }
    if (changed)
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
            set.Open();
            if (set.IsEOF() || set.m_pendingUpdateType == kPendingDelete)
                return;
            set.Edit();
            set.SetTypeInfo(info, true);
            set.Update();
        });
    if (type == kFieldTypeValue && dataId != 0) {
        foundation::Guarded(
            [&] { DeleteWhere(tables::kFieldSignalAnalysis, CUDBFieldSigAnalTable::kFieldID, DbValue(fieldId)); });
        ClearSeriesSignalField(dataId, fieldId);
    }
    if (name.empty())
        return;
    if (down && groupId != 0) {
        CIDList series;
        GetGroupSeriesIds(groupId, series, false);
        for (long member : series)
            if (const long same = FindSeriesFieldId(member, name, true))
                SetFieldSignalType(same, type, false, false);
        CIDList children;
        GetChildGroupIds(groupId, children, false);
        for (long child : children)
            if (const long same = FindGroupFieldId(child, name))
                SetFieldSignalType(same, type, true, false);
    }
    if (up) {
        CIDList groups;
        if (dataId != 0)
            GetSeriesGroupIds(dataId, groups, false);
        else if (const long parent = GetParentGroupId(groupId))
            groups.push_back(parent);
        for (long group : groups)
            if (const long same = FindGroupFieldId(group, name); same != 0 && same != fieldId)
                SetFieldSignalType(same, type, false, true);
    }
}

void CUDBDatabase::SetSeriesSignalField(long which, long dataId, long fieldId)
{
    if (dataId < 1 || fieldId < 0)
        return;
    which = std::labs(which);
    bool changed = false;
    long previous = 0;
    foundation::Guarded([&] {
        CUDBDataSet set(this);
        set.SetFilterId(CUDBDataSet::kDataId, dataId);
        set.Open();
        if (set.IsEOF())
            return;
        set.Edit();
        if (which == 0) {
            if (set.m_signalPrimary == 0) {
                set.m_signalPrimary = static_cast<std::int32_t>(fieldId);
                which = kPrimarySignal;
                changed = true;
            }
        } else if (which >= kPrimarySignal && which <= kServiceSignal) {
            std::int32_t& column = which == kPrimarySignal     ? set.m_signalPrimary
                                   : which == kSecondarySignal ? set.m_signalSecondary
                                                               : set.m_signalService;
            if (column != fieldId) {
                previous = column;
                column = static_cast<std::int32_t>(fieldId);
                changed = true;
            }
        }
        set.Update();
    });
    if (!changed)
        return;
    if (previous != 0)
        RebuildDependentFieldDependencies(previous);
    FlagSeriesForGroupUpdate(dataId);
    MarkSignalReaders(which, dataId, DateTime(0.0), DateTime(0.0), 0);
    AnnounceSignal({.slot = static_cast<int>(which), .dataId = dataId, .fieldId = fieldId});
    QueueUpdatesForChangedData(dataId, 0, 0, nullptr, 0);
}

void CUDBDatabase::SelectBestSignalField(long which, long dataId)
{
    if ((which != kPrimarySignal && which != kSecondarySignal) || dataId < 0)
        return;
    std::vector<long> candidates;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_type == kFieldTypeSignal && !(set.m_originFlags & kOriginOptimalSignal) &&
                set.m_processingType == kProcessNone && set.m_pendingUpdateType != kPendingDelete)
                candidates.push_back(set.m_fieldID);
    });
    double best = kWorstAnnualGain;
    long chosen = 0;
    for (long field : candidates)
        foundation::Guarded([&] {
            CUDBFieldSigAnalSet row(this);
            row.SetFilterId(CUDBFieldSigAnalTable::kFieldID, field);
            row.Open(kScan);
            if (!row.IsEOF() && row.m_annualGain > best) {
                best = row.m_annualGain;
                chosen = field;
            }
        });
    if (chosen != 0)
        SetSeriesSignalField(which, dataId, chosen);
}

bool CUDBDatabase::FillTradingStyleList(TradingStyleChoiceList& list, short marketType, long selectedId, bool readOnly,
                                        bool withChildStyles)
{
    long previous = 0;
    if (selectedId == 0 && list.GetSelectedData(previous))
        selectedId = previous;
    list.Clear();
    int chosen = -1;
    if (selectedId > 0) {
        CUDBTradingStyleData style;
        style.m_tradingStyleId = static_cast<std::int32_t>(selectedId);
        if (LoadTradingStyle(style, 0, 0, false) && style.m_parentFieldId != 0)
            chosen = list.Add(style.m_name, selectedId);
    }
    if (withChildStyles) {
        const int childDefault = list.Add(kChildDefaultText, kChildDefaultStyle);
        const int childCurrent = list.Add(kChildCurrentText, kChildCurrentStyle);
        if (selectedId == kChildDefaultStyle)
            chosen = childDefault;
        else if (selectedId == kChildCurrentStyle)
            chosen = childCurrent;
    }
    foundation::Guarded([&] {
        CUDBTradingStylesSet set(this);
        if (marketType != 0)
            set.SetFilterTwoIds(CUDBTradingStylesSet::kParentFieldId, 0, CUDBTradingStylesSet::kMarketType, marketType);
        else
            set.SetFilterId(CUDBTradingStylesSet::kParentFieldId, 0);
        set.SetSortOrder(CUDBTradingStylesSet::kName);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            const int index = list.Add(set.m_name, set.m_tradingStyleId);
            if (set.m_tradingStyleId == selectedId)
                chosen = index;
        }
    });
    // A shared style of another market stays visible even when its market has no style at all.
    if (chosen < 0 && selectedId >= 1) {
        const std::string name = GetTradingStyleName(selectedId);
        if (!name.empty())
            chosen = list.Add(kWrongMarketText + name, selectedId);
    }
    if (chosen < 0)
        chosen = 0;
    if (list.Count() == 0) {
        list.Add(kNoStylesText, 0);
        list.SetEnabled(false);
        list.Select(0);
        return false;
    }
    list.SetEnabled(!readOnly);
    list.Select(chosen);
    return true;
}

long CUDBDatabase::FindOrAddSharedTradingStyle(CUDBTradingStyleData& style)
{
    std::vector<long> shared;
    foundation::Guarded([&] {
        CUDBTradingStylesSet set(this);
        set.SetFilterId(CUDBTradingStylesSet::kParentFieldId, 0);
        set.SetSortOrder(CUDBTradingStylesSet::kTradingStyleId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            shared.push_back(set.m_tradingStyleId);
    });
    const std::string plainName = foundation::StripNameNumber(style.m_name);
    long taken = 0;
    std::string takenName;
    bool nameMatch = false, builtInTaken = false;
    for (long id : shared) {
        CUDBTradingStyleData candidate;
        candidate.m_tradingStyleId = static_cast<std::int32_t>(id);
        if (!LoadTradingStyle(candidate, 0, 0, false) || !candidate.IsSameAs(style) || !candidate.IsSameFitness(style))
            continue;
        if (candidate.m_name == style.m_name) {
            taken = id;
            takenName = candidate.m_name;
            break;
        }
        if (nameMatch)
            continue;
        if (foundation::StripNameNumber(candidate.m_name) == plainName) {
            taken = id;
            takenName = candidate.m_name;
            nameMatch = true;
        } else if (!builtInTaken) {
            taken = id;
            takenName = candidate.m_name;
            builtInTaken = (candidate.m_flags & kBuiltInDefaultStyle) != 0;
        }
    }
    if (taken != 0) {
        style.m_tradingStyleId = static_cast<std::int32_t>(taken);
        style.m_name = takenName;
        return taken;
    }
    const std::string base = style.m_name.empty() ? std::string(kMigratedName) : plainName;
    std::string name = base;
    for (int number = 2; !IsTradingStyleNameFree(name); ++number)
        name = base + " #" + std::to_string(number);
    style.m_name = name;
    if (!SaveTradingStyle(style, false))
        return style.m_tradingStyleId = 0; // a style not stored whole is no style to share
    return style.m_tradingStyleId;
}
