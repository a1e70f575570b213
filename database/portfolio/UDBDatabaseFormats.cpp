// The display formats every portfolio starts with, and the groups under which the solution service
// files its solutions. Both are made only when missing: a format the user has changed keeps its
// flags, and a service group is found by its flags whatever the user renamed it to.

#include "database/portfolio/UDBDatabase.h"

#include "database/common/ChangeFlags.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/FieldEditModel.h"
#include "database/portfolio/tables/UDBFieldDisplayTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"

#include <algorithm>
#include <cstdint>

using foundation::DateTime;
using foundation::DbValue;

namespace {

// In the order a new portfolio numbers them; their flags are the built-in ones.
constexpr const char* kDefaultFormatNames[] = {"Currency", "Integer", "Percentage", "Price", "Signal"};

constexpr short kServiceColumnWidth = 35;

bool isServiceGroup(short flags, bool active)
{
    return active
               ? (flags & CUDBGroupsSet::kFlagActiveSolutions) != 0
               : (flags & CUDBGroupsSet::kFlagServiceGroup) != 0 && (flags & CUDBGroupsSet::kFlagActiveSolutions) == 0;
}

} // namespace

// ---- display formats ----

void CUDBDatabase::CreateDefaultFormats()
{
    for (const char* name : kDefaultFormatNames)
        AddFormatIfMissing(name, GetBuiltInFormatFlags(name));
}

void CUDBDatabase::AddFormatIfMissing(const std::string& name, std::int32_t flags)
{
    foundation::Guarded([&] {
        CUDBFormatsSet set(this);
        // The name is bound, never spliced into the filter text.
        set.SetFilterEquals(CUDBFormatsTable::kName, DbValue(name));
        set.Open();
        if (set.IsEOF()) {
            set.AddNew();
            set.m_name = name;
            set.m_flags = flags;
            set.Update();
        }
        set.Close();
    });
}

long CUDBDatabase::GetServiceGroupId(int which, bool create)
{
    const long service = FindOrAddChildGroup(CUDBGroupsSet::kTopGroupId, "Solution Service", false, create);
    if (service == 0 || which == 0)
        return service;
    if (which == 1)
        return FindOrAddChildGroup(service, "Active Solutions", true, create);
    return FindOrAddChildGroup(service, "Previous Solutions", false, create);
}

long CUDBDatabase::FindOrAddChildGroup(long parentGroupId, const std::string& name, bool active, bool create)
{
    long result = 0;
    bool added = false;
    foundation::Guarded([&] {
        CUDBGroupsSet set(this);
        set.SetFilterId(CUDBGroupsTable::kParentID, parentGroupId);
        set.SetSortOrder(CUDBGroupsTable::kOrder, true);
        set.Open();
        short highest = 0;
        for (; !set.IsEOF(); set.MoveNext()) {
            highest = std::max(highest, set.m_order);
            // The flags, not the name, make the group: the user may have renamed it.
            if (!isServiceGroup(set.m_flags, active))
                continue;
            result = set.m_groupID;
            if (set.m_name != name) {
                set.Edit();
                set.m_name = name;
                set.Update();
                Announce({.groupId = result, .flags = kChangeRenamed});
            }
            break;
        }
        if (result == 0 && create) {
            const auto order = static_cast<short>(highest + 1);
            set.AddNew();
            set.m_name = name;
            set.m_flags |= CUDBGroupsSet::kFlagServiceGroup;
            set.m_parentID = static_cast<std::int32_t>(parentGroupId);
            set.m_order = order;
            if (active) {
                set.m_flags |= CUDBGroupsSet::kFlagActiveSolutions;
                set.m_parentDisplayOrder = 1;
            }
            set.Update();
            added = true;
            // The newest row of that place: an [Order] that wrapped around cannot pick a sibling.
            CUDBGroupsSet made(this);
            made.SetFilterTwoIds(CUDBGroupsTable::kParentID, parentGroupId, CUDBGroupsTable::kOrder, order);
            made.SetSortOrder(CUDBGroupsTable::kGroupID, true);
            made.Open(kDaoReadOnly);
            if (!made.IsEOF())
                result = made.m_groupID;
        }
    });

    if (added && active && result != 0) {
        // The service signal's column; the analysis field of that signal is made through the field
        // edit model, which fills in the column of its own.
        foundation::Guarded([&] {
            CUDBFieldDisplaySet display(this);
            display.Open();
            display.AddNew();
            display.m_groupID = static_cast<std::int32_t>(result);
            display.m_order = 1;
            display.m_fieldID = -kBuiltInServiceSignal;
            display.m_width = kServiceColumnWidth;
            display.Update();
        });
        const long analysis = database::CreateFieldEdit()->CreateServiceSignalAnalysis(*this, result);
        if (analysis > 0)
            foundation::Guarded([&] {
                CUDBFieldDisplaySet display(this);
                display.Open();
                display.AddNew();
                display.m_groupID = static_cast<std::int32_t>(result);
                display.m_order = 2;
                display.m_fieldID = static_cast<std::int32_t>(analysis);
                display.m_width = kServiceColumnWidth;
                display.Update();
            });
    }
    // The parent hears of a new service group through the display-columns bit, not kChangeGroupAdded.
    if (added)
        Announce({.groupId = parentGroupId, .flags = kChangeDisplayColumns});
    // Found or made, the group's display columns decide the display bits of its fields.
    if (result != 0)
        QueueUpdatesForChangedData(0, result, 0, nullptr, 0);
    return result;
}
