// The portfolio object's collections of dependent fields and its field usage queries.

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/values/UDBDataTradingData.h"
#include "database/portfolio/tables/UDBFieldDependencyTable.h"
#include "database/portfolio/tables/UDBFieldInputsTable.h"
#include "database/portfolio/tables/UDBFieldOptimizationTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "database/portfolio/tables/UDBTradingUsageTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/KDBDatabase.h"

#include <algorithm>
#include <set>
#include <string>

using foundation::DateTime;
using foundation::DbValue;

namespace {

constexpr long kInputReferences = 0x11; // direct and through a group definition
constexpr long kAllReferences = 0x7FFF;
constexpr long kDependencyKinds = 0xF;
constexpr long kInputDependency = 1;
constexpr std::uint32_t kPriorityKeepsField = 0x400054; // alert, display and open-view bits
constexpr const char* kLoadingLabel = "Loading:";       // the status-bar text of string 59144
constexpr const char* kAnalyzingLabel = "Analyzing:";   // the status-bar text of string 59147

bool isSetDate(const DateTime& date)
{
    return date.IsValid() && date.Value() != 0.0;
}

// Whether a row of the table names the field in its [Field ID]; a failed look-up counts as none.
bool named(CUDBDatabase& db, const char* table, long fieldId)
{
    return foundation::GuardedOr(false, [&] {
        if (!db.TableExists(table))
            return false;
        CDaoRecordset set(&db);
        set.m_filter = "[Field ID] = ?";
        set.m_filterParams = {DbValue(fieldId)};
        set.Open(kScan, "SELECT [Field ID] FROM " + kdb::Bracketed(table));
        return !set.IsEOF();
    });
}

// The placeholder group fields already being walked: a cycle in the group rows ends.
using Visited = std::set<long>;

void collectDependents(CUDBDatabase& db, long fieldId, CIDList& ids, long referenceMask, long typeMask,
                       const CIDList* exclusions, Visited& visited)
{
    if (fieldId < 1 || !visited.insert(fieldId).second)
        return;
    CUDBFieldTypeInfo info;
    long dataId = 0, groupId = 0;
    db.GetFieldNameAndTypeInfo(fieldId, info, &dataId, &groupId, true);
    const std::string name = db.GetFieldName(fieldId, nullptr, nullptr, true);
    auto excluded = [&](long id) { return exclusions && ContainsId(*exclusions, id); };

    if ((info.originFlags & kOriginPlaceholder) && groupId != 0) {
        CIDList series;
        db.GetGroupSeriesIds(groupId, series, false);
        for (long member : series)
            if (const long same = db.FindSeriesFieldId(member, name, true))
                collectDependents(db, same, ids, referenceMask, typeMask, exclusions, visited);
        CIDList children;
        db.GetChildGroupIds(groupId, children, false);
        for (long child : children)
            if (const long same = db.FindGroupFieldId(child, name))
                collectDependents(db, same, ids, referenceMask, typeMask, exclusions, visited);
        if (referenceMask & kInputReferences)
            foundation::Guarded([&] {
                CUDBFieldInputsSet set(&db);
                set.SetFilterId(CUDBFieldInputsTable::kInputFieldID, fieldId);
                set.Open(kScan);
                for (; !set.IsEOF(); set.MoveNext())
                    if (!excluded(set.m_primaryOutputFieldID))
                        AddUniqueId(ids, set.m_primaryOutputFieldID);
            });
        return;
    }
    if (!db.TableExists(tables::kFieldDependency))
        return;
    std::vector<long> candidates;
    foundation::Guarded([&] {
        CUDBFieldDependencySet set(&db);
        set.SetFilterId(CUDBFieldDependencyTable::kRequiredID, fieldId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if ((static_cast<std::uint16_t>(set.m_type) & typeMask) &&
                (static_cast<std::uint16_t>(set.m_reference) & referenceMask))
                candidates.push_back(set.m_fieldID);
    });
    for (long dependant : candidates) {
        if (ContainsId(ids, dependant) || excluded(dependant) || !db.FieldExists(dependant, true))
            continue;
        if (exclusions) {
            // An instance goes with the definition it follows.
            CUDBFieldTypeInfo dependantInfo;
            db.GetFieldNameAndTypeInfo(dependant, dependantInfo);
            if (!(dependantInfo.originFlags & kOriginHasInputs) && excluded(dependantInfo.definitionFieldID))
                continue;
        }
        ids.push_back(dependant);
    }
}

} // namespace

void CUDBDatabase::CollectDependentFields(long fieldId, CIDList& ids, long referenceMask, long typeMask,
                                          const CIDList* exclusions)
{
    Visited visited;
    collectDependents(*this, fieldId, ids, referenceMask, typeMask, exclusions, visited);
}

void CUDBDatabase::CollectDependentsOfOutputs(long fieldId, CIDList& ids, long referenceMask, long typeMask,
                                              const CIDList* exclusions)
{
    if (fieldId < 1)
        return;
    CIDList linked;
    // An incomplete set leaves the list empty, which the loop allows for.
    (void)GetLinkedFieldIds(fieldId, linked);
    for (long field : linked)
        CollectDependentFields(field, ids, referenceMask, typeMask, exclusions);
}

void CUDBDatabase::CollectFieldsDependingOnData(long dataId, CIDList& ids, bool fromDependencyRows, bool inputsOnly)
{
    if (dataId < 1)
        return;
    if (fromDependencyRows) {
        if (!TableExists(tables::kFieldDependency))
            return;
        std::vector<long> candidates;
        foundation::Guarded([&] {
            CUDBFieldDependencySet set(this);
            set.SetFilterId(CUDBFieldDependencyTable::kRequiredDataID, dataId);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                if (!inputsOnly || (set.m_type & kInputDependency))
                    candidates.push_back(set.m_fieldID);
        });
        for (long field : candidates)
            if (!ContainsId(ids, field) && FieldExists(field, true))
                ids.push_back(field);
        return;
    }
    std::vector<long> own;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete)
                own.push_back(set.m_fieldID);
    });
    for (long field : own)
        CollectDependentFields(field, ids, kAllReferences, kDependencyKinds);
}

void CUDBDatabase::CollectFieldsOfGroupData(long groupId, CIDList& ids, bool survivingOnly)
{
    if (groupId < 1)
        return;
    auto& app = foundation::App();
    CIDList series;
    GetGroupSeriesIds(groupId, series, true);
    const bool progress = app.IsInterfaceReady();
    if (progress)
        app.BeginProgress(kLoadingLabel, static_cast<int>(series.size()));
    for (long member : series) {
        bool survives = false;
        if (survivingOnly) {
            CIDList holders;
            GetSeriesGroupIds(member, holders, false);
            if (holders.size() > 1)
                for (long holder : holders) {
                    if (holder == groupId)
                        continue;
                    CIDList ancestors;
                    AddAncestorGroupIds(holder, ancestors);
                    if (!ContainsId(ancestors, groupId)) {
                        survives = true;
                        break;
                    }
                }
        }
        if (!survives)
            CollectFieldsDependingOnData(member, ids, false, false);
        if (progress)
            app.StepProgress();
    }
    if (progress)
        app.EndProgress();
    if (survivingOnly)
        RemoveFieldsOfSeriesOrGroup(0, groupId, ids);
}

bool CUDBDatabase::CanRemoveField(long fieldId, const CIDList* ignore)
{
    CUDBFieldTypeInfo info;
    std::uint32_t priority = 0;
    bool found = false;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        set.Open(kScan);
        if (!set.IsEOF() && set.m_pendingUpdateType != kPendingDelete) {
            set.GetTypeInfo(info);
            priority = set.m_priorityFlags;
            found = true;
        }
    });
    const std::uint32_t origin = found ? info.originFlags : kOriginRawData;
    if ((origin & kOriginRawData) || (info.type == kFieldTypeSignal && !(origin & kOriginOptimalSignal)) ||
        (origin & (kOriginSignalAnalysis | kOriginAlert)) || (origin & kOriginFixed) || info.type == kFieldTypeMarker ||
        (origin & kOriginBit1000000))
        return false;
    CIDList users;
    CollectDependentFields(fieldId, users, kInputReferences, kDependencyKinds, ignore);
    if (!users.empty() || (priority & kPriorityKeepsField))
        return false;
    return !named(*this, tables::kTradingFields, fieldId) && !named(*this, tables::kDataViewFields, fieldId);
}

long CUDBDatabase::GetDesiredFieldId(long fieldId, long targetDataId, long targetGroupId, long* processing,
                                     short* processingSize)
{
    if (fieldId <= 0)
        return 0;
    if (targetDataId == 0 && targetGroupId == 0) {
        GetFieldName(fieldId, &targetDataId, &targetGroupId);
        if (targetDataId == 0 && targetGroupId == 0)
            return 0;
    }
    const long definition = GetDefinitionFieldId(fieldId, false, true);
    short order = 0;
    bool found = false;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kFieldID, definition);
        set.Open(kScan);
        if (!set.IsEOF()) {
            found = true;
            order = set.m_outputFieldOrder;
        }
    });
    if (!found || order == 0)
        return 0;
    const long primary = GetDefinitionFieldId(definition, true, false);
    long desired = 0;
    foundation::Guarded([&] {
        CUDBFieldInputsSet set(this);
        set.SetFilterTwoIds(CUDBFieldInputsTable::kPrimaryOutputFieldID, primary, CUDBFieldInputsTable::kOrder, -order);
        set.Open(kScan);
        if (!set.IsEOF()) {
            desired = set.m_inputFieldID;
            if (processing)
                *processing = set.m_processing;
            if (processingSize)
                *processingSize = set.m_processingSize;
        }
    });
    return desired != 0 ? FindSameNamedField(desired, targetDataId, targetGroupId) : 0;
}

void CUDBDatabase::FindFieldsWithInvalidTrading(long dataId, CIDList& ids, int mode)
{
    if (dataId < 1)
        return;
    CUDBDataTradingData own;
    if (mode != 0)
        // No settings leave the record cleared, which is what is wanted here.
        (void)GetDataTrading(own, dataId, 0);
    std::vector<long> fields;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext())
            if (set.m_pendingUpdateType != kPendingDelete)
                fields.push_back(set.m_fieldID);
    });
    auto& app = foundation::App();
    const bool progress = !fields.empty() && !app.IsProgressActive();
    if (progress)
        app.BeginProgress(kAnalyzingLabel, static_cast<int>(fields.size()));
    for (long field : fields) {
        CUDBTradingStyleData style;
        GetFieldTradingStyle(field, CUDBTradingUsageSet::kUsageTrading, style, 0, true);
        if (style.m_tradingStyleId != 0) {
            CUDBDataTradingData settings;
            const bool present = GetDataTrading(settings, 0, field);
            if (present && settings.IsComplete()) {
                const bool matches = settings.MatchesForMarketType(own);
                if (mode != 0 && ((matches && mode == 1) || (!matches && (mode == 2 || mode == 3))))
                    AddUniqueId(ids, field);
            } else if (mode == 0 || mode == 3) {
                AddUniqueId(ids, field);
            }
        }
        if (progress)
            app.StepProgress();
    }
    if (progress)
        app.EndProgress();
}

bool CUDBDatabase::OptimizationRangeOverlaps(long fieldId, const DateTime& start, const DateTime& end)
{
    if (fieldId <= 0 || !isSetDate(start) || !isSetDate(end))
        return false;
    return foundation::GuardedOr(false, [&] {
        CUDBFieldOptimizationSet set(this);
        set.SetFilterId(CUDBFieldOptimizationTable::kFieldID, fieldId);
        set.Open(kScan);
        return !set.IsEOF() && !(set.m_start > end) && !(set.m_end < start);
    });
}

void CUDBDatabase::FindFieldsUsingDateRange(long dataId, const DateTime& start, const DateTime& end, CIDList& ids)
{
    if (dataId < 1 || !isSetDate(start) || !isSetDate(end))
        return;
    std::vector<long> trained, others;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
        set.Open(kScan);
        for (; !set.IsEOF(); set.MoveNext()) {
            if (set.m_pendingUpdateType == kPendingDelete)
                continue;
            const std::uint32_t origin = set.m_originFlags;
            if ((origin & kOriginPrediction) ||
                (set.m_type == kFieldTypeSignal && (origin & (kOriginFunction | kOriginCommittee))))
                trained.push_back(set.m_fieldID);
            others.push_back(set.m_fieldID);
        }
    });
    auto take = [&](long field) {
        const long definition = GetDefinitionFieldId(field, true, true);
        if (definition >= 1 && !ContainsId(ids, definition) && OptimizationRangeOverlaps(definition, start, end))
            ids.push_back(definition);
    };
    for (long field : others) {
        if (ContainsId(trained, field))
            take(field);
        CIDList dependants;
        CollectDependentFields(field, dependants, kAllReferences, kDependencyKinds);
        for (long dependant : dependants)
            take(dependant);
    }
}
