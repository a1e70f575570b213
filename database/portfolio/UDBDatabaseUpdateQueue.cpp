// The queue of "[Priority Flags]" changes ("Field Updates") with its application on the data
// manager's scan thread, the scans that thread runs over the portfolio, and the display bits that
// follow from the groups' display columns.

#include "database/portfolio/UDBDatabase.h"
#include "foundation/text/StringHelpers.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFieldUpdatesTable.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/ScopedPairs.h"
#include "foundation/TaskKinds.h"
#include "foundation/text/KStringPtrList.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <thread>

using foundation::App;
using foundation::DbValue;
using foundation::TaskHandle;

namespace {

// First-hand bits that pass on to the fields a field requires, as the bit times two.
constexpr std::uint32_t kPropagatingBits = kPriorityOwn4 | kPriorityOwn10 | kPriorityOwn40 | kPriorityInUse;
// The passed-on bits: clearing one waits while a dependant still carries the first-hand bit.
constexpr std::uint32_t kPropagatedBits = kPropagatingBits * 2;
// The scans give the processor away after this many rows.
constexpr int kRowsPerYield = 10;

struct FieldState {
    bool found = false;
    std::uint32_t priority = 0;
    short pending = 0;
};

FieldState readFieldState(CUDBDatabase& db, long fieldId)
{
    FieldState state;
    CUDBFieldsSet set(&db);
    set.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
    set.Open(kFirstRowReadOnly);
    if (!set.IsEOF())
        state = {true, set.m_priorityFlags, set.m_pendingUpdateType};
    return state;
}

} // namespace

void CUDBDatabase::AddFieldUpdate(long fieldId, long bits, long action, bool skipIfQueued)
{
    if (fieldId <= 0 && bits != 0)
        return;
    foundation::Guarded([&] {
        CUDBFieldUpdatesSet set(this);
        set.SetFilterId(CUDBFieldUpdatesTable::kFieldID, fieldId);
        set.Open();
        if (skipIfQueued)
            for (; !set.IsEOF(); set.MoveNext())
                if (set.m_priorityUpdate == static_cast<std::uint32_t>(bits) && set.m_action == action)
                    return;
        set.AddNew();
        set.m_fieldID = static_cast<std::int32_t>(fieldId);
        set.m_action = static_cast<std::int32_t>(action);
        set.m_priorityUpdate = static_cast<std::uint32_t>(bits);
        set.Update();
    });
    // Woken also when nothing was added: a queued row may still be waiting.
    App().RequestDataUpdate(kRequestFieldUpdates);
}

bool CUDBDatabase::ApplyNextFieldUpdate()
{
    long fieldId = 0;
    std::uint32_t bits = 0;
    int action = 0;
    // A row that cannot be taken off the queue answers false, so that the scan thread does not
    // spin on it.
    const bool taken = foundation::GuardedOr(false, [&] {
        CUDBFieldUpdatesSet set(this);
        set.SetSortOrder(CUDBFieldUpdatesTable::kIndex);
        set.Open(kDaoFirstRowOnly);
        if (set.IsEOF())
            return false;
        fieldId = set.m_fieldID;
        bits = set.m_priorityUpdate;
        action = set.m_action;
        set.Delete();
        return true;
    });
    if (!taken)
        return false;
    // Only the three queued actions change bits; anything else in a row changes nothing.
    if (fieldId <= 0 || bits == 0 || action < kPrioritySet || action > kPriorityReleaseAll)
        return true;

    foundation::Guarded([&] {
        CUDBFieldsSet row(this);
        row.SetFilterId(CUDBFieldsTable::kFieldID, fieldId);
        row.Open();
        if (row.IsEOF() || row.m_pendingUpdateType == kPendingDelete || (row.m_originFlags & kOriginFixed))
            return;
        // A passed-on bit stays while a field that requires this one still holds the bit first-hand.
        if (action == kPriorityRelease && (bits & kPropagatedBits)) {
            if (!(row.m_priorityFlags & bits))
                return;
            CIDList dependants;
            GetDependentFieldIds(fieldId, dependants, 1, false);
            for (long dependant : dependants) {
                const FieldState state = readFieldState(*this, dependant);
                if (state.found && state.pending != kPendingDelete && (state.priority & (bits / 2)))
                    return;
            }
        }
        if (row.m_groupID != 0 || (row.m_originFlags & kOriginRawData))
            return;
        if (!row.ChangePriorityFlags(bits, action))
            return;
        row.Close();
        if (bits & kPropagatingBits) {
            // Inputs lose a passed-on bit only after the check of their other users, which the
            // release action makes: a deletion's outright clear would take it from them all.
            const long onward = action == kPriorityReleaseAll ? kPriorityRelease : action;
            CIDList required;
            GetRequiredFieldIds(fieldId, required, 1, false);
            for (long input : required)
                if (input != fieldId)
                    AddFieldUpdate(input, static_cast<long>(bits * 2), onward, false);
        }
        AnnounceField({fieldId, kChangePriorityFlags, foundation::DateTime(0.0), foundation::DateTime(0.0), 0});
    });
    return true;
}

void CUDBDatabase::ScanPendingFieldUpdates()
{
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterNotEqual(CUDBFieldsTable::kPendingUpdateType, DbValue(0));
        set.Open(kScan);
        int rows = 0;
        for (; !set.IsEOF() && !App().IsDataManagerStopped(); set.MoveNext()) {
            set.NotifyPendingUpdate();
            if (++rows % kRowsPerYield == 0)
                std::this_thread::yield();
        }
    });
}

void CUDBDatabase::ScanFieldsForProcessing()
{
    const foundation::TaskManagerSuspension suspension;
    foundation::Guarded([&] {
        CUDBFieldsSet set(this);
        set.SetFilterNotEqual(CUDBFieldsTable::kProcessingType, DbValue(0));
        set.Open(kScan);
        int handed = 0;
        for (; !set.IsEOF() && !App().IsDataManagerStopped(); set.MoveNext()) {
            if ((set.m_originFlags & kOriginFixed) || set.m_dataID == 0 || set.m_pendingUpdateType == kPendingDelete)
                continue;
            // Low codes wait while their series streams: the bars still arrive.
            if (set.m_processingType < kProcessRecalculate && App().IsSeriesStreaming(set.m_dataID))
                continue;
            set.QueueProcessing(false);
            if (++handed % kRowsPerYield == 0)
                std::this_thread::yield();
        }
    });
}

void CUDBDatabase::ScanDataSeriesForUpdates()
{
    foundation::Guarded([&] {
        CUDBDataSet set(this);
        set.Open(kScan);
        int rows = 0;
        for (; !set.IsEOF() && !App().IsDataManagerStopped(); set.MoveNext()) {
            if (set.m_flags & CUDBDataSet::kFlagGroupUpdatePending)
                App().QueueSeriesUpdate(set.m_dataId);
            if (++rows % kRowsPerYield == 0)
                std::this_thread::yield();
        }
    });
}

void CUDBDatabase::QueueUpdatesForChangedData(long dataId, long groupId, long groupCovered,
                                              const CKStringPtrList* names, std::intptr_t task)
{
    if (dataId < 0 || groupId < 0 || (dataId == 0 && groupId == 0))
        return;
    // A portfolio still being set up, without memberships, has no series to bring in line.
    if (!TableExists(tables::kDataGroups))
        return;
    CKStringPtrList listed;
    if (names)
        listed = *names;
    auto& app = App();
    const foundation::DataManagerSuspension suspension;

    if (dataId > 0) {
        CIDList holders;
        GetSeriesGroupIds(dataId, holders, false);
        if (!(holders.size() == 1 && holders.front() == groupCovered))
            for (long group : holders)
                CollectGroupDisplayNames(group, listed, true);

        // The series' signal fields stand behind the signal pseudo-fields of the display columns.
        std::set<long> shownFields;
        foundation::Guarded([&] {
            CUDBDataSet data(this);
            data.SetFilterId(CUDBDataSet::kDataId, dataId);
            data.Open(kFirstRowReadOnly);
            if (data.IsEOF())
                return;
            for (const std::string& name : listed) {
                if (name.size() < 2 || name.front() != '<' || name.back() != '>')
                    continue;
                const long builtIn = GetBuiltInFieldId(name);
                if (builtIn == -10)
                    shownFields.insert(data.m_signalPrimary);
                else if (builtIn == -11)
                    shownFields.insert(data.m_signalSecondary);
                else if (builtIn == -12)
                    shownFields.insert(data.m_signalService);
            }
        });
        shownFields.erase(0);

        struct Update {
            long fieldId;
            long bit;
            long action;
        };
        std::vector<Update> signalUpdates, otherUpdates;
        foundation::Guarded([&] {
            CUDBFieldsSet set(this);
            set.SetFilterId(CUDBFieldsTable::kDataID, dataId);
            set.m_sort = "rowid";
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext()) {
                if (set.m_pendingUpdateType == kPendingDelete)
                    continue;
                bool shown = shownFields.count(set.m_fieldID) != 0;
                for (auto it = listed.begin(); !shown && it != listed.end(); ++it)
                    shown = foundation::EqualsIgnoringCase(*it, set.m_name);
                const bool signal = set.m_type == kFieldTypeSignal;
                const std::uint32_t bit = signal ? kPriorityOwn10 : kPriorityOwn40;
                if (((set.m_priorityFlags & bit) != 0) == shown)
                    continue;
                (signal ? signalUpdates : otherUpdates)
                    .push_back({set.m_fieldID, static_cast<long>(bit), shown ? kPrioritySet : kPriorityRelease});
            }
        });
        for (const auto* updates : {&signalUpdates, &otherUpdates})
            for (const Update& u : *updates)
                AddFieldUpdate(u.fieldId, u.bit, u.action, false);
        if (task)
            app.AdvanceTaskProgress(task, 1);
    } else {
        CollectGroupDisplayNames(groupId, listed, groupCovered == 0);
        CIDList series, children;
        GetGroupSeriesIds(groupId, series, false);
        GetChildGroupIds(groupId, children, false);
        TaskHandle handle = 0;
        if (task) {
            const auto steps = static_cast<int>(series.size() + children.size());
            if (steps > 0)
                handle = app.AddTask(task, kTaskUpdateStep, GetSeriesOrGroupName(0, groupId, false, false), steps);
            else
                app.AdvanceTaskProgress(task, 1);
        }
        const foundation::TaskScope sub(handle);
        for (long member : series)
            QueueUpdatesForChangedData(member, 0, groupId, &listed, sub);
        for (long child : children)
            QueueUpdatesForChangedData(0, child, groupId, &listed, sub);
    }
}

void CUDBDatabase::CollectGroupDisplayNames(long groupId, CKStringPtrList& names, bool withAncestors)
{
    // The groups visited, so that a loop in a damaged tree ends.
    std::set<long> visited;
    for (long group = groupId; group >= 1 && visited.insert(group).second;) {
        CIDList fields;
        foundation::Guarded([&] {
            CUDBFieldDisplaySet set(this);
            set.SetFilterId(CUDBFieldDisplayTable::kGroupID, group);
            set.SetSortOrder(CUDBFieldDisplayTable::kOrder);
            set.Open(kScan);
            for (; !set.IsEOF(); set.MoveNext())
                fields.push_back(set.m_fieldID);
        });
        for (long field : fields)
            if (std::string name = GetQualifiedFieldName(field, false, false); !name.empty())
                names.push_back(std::move(name));
        if (!withAncestors)
            break;
        group = GetParentGroupId(group);
    }
}
