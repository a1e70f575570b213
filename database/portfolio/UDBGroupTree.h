#pragma once

// Least forms of the group, signal-column and field-engine services that the deletion,
// membership and bar operations of the portfolio object call and that no other part of the
// portfolio object provides yet. They read and write the rows directly with bound values. The
// group look-ups, the date ranges and the update queue forward to the portfolio object.

#include "foundation/AppServices.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

class CUDBDatabase;
struct CUDBFieldTypeInfo;

namespace database::grouptree {

// "[Flags]" of the group, 0 when it is not found.
short GroupFlags(CUDBDatabase& db, long groupId);
// Whether a direct member series has a field of that name (not pending deletion), or a direct
// child group a group-level field of it.
bool GroupHasFieldInstance(CUDBDatabase& db, long groupId, const std::string& name);
// Whether a "Field Display" row of the group (or, with ancestors, of one of its ancestors) holds
// the field.
bool IsFieldInGroupDisplay(CUDBDatabase& db, long groupId, long fieldId, bool includeAncestors);
// Finds the group-level field of that name or, with flag bit 1, creates it from info; 0 for a
// group below 1, an empty name or on failure.
long CreateGroupField(CUDBDatabase& db, long groupId, const std::string& name, int flags,
                      const CUDBFieldTypeInfo& info);
// The inputs of the field's definition mapped by name into the group (constants passed over,
// pseudo-fields taken as they are); false when an input has no field of its name there.
bool FieldInputIdsInGroup(CUDBDatabase& db, long fieldId, long groupId, std::vector<long>& list);

// Sets the pending group-update bit 0x1000 of the series' "[Flags]" and queues the series.
void FlagSeriesForGroupUpdate(CUDBDatabase& db, long dataId);
// Recomputes the group's stored first and last dates and period code from its member series and
// child groups, then those of its ancestors.
void UpdateGroupDateRange(CUDBDatabase& db, long groupId);
// Stores fieldId in signal column which (10 primary, 11 secondary, 12 service) of the series.
void SetSeriesSignalField(CUDBDatabase& db, int which, long dataId, long fieldId);

// Queues the change of the field's bits (CUDBDatabase::AddFieldUpdate, no duplicate check).
void AddFieldUpdate(CUDBDatabase& db, long fieldId, std::uint32_t bits, int action);
// Deletes the field's "Field Function State" rows and, when asked, its state file under global
// lock 1.
void ClearFieldFunctionState(CUDBDatabase& db, long fieldId, bool deleteNetworkFile);
// Deletes the "Field Dependency" rows of the field (the portfolio's own deletion).
void DeleteFieldDependencies(CUDBDatabase& db, long fieldId);
// Whether any field outside exclude, not pending deletion, takes one of the fields as an input or
// requires it through a dependency row.
bool HasDependants(CUDBDatabase& db, const std::vector<long>& fields, const std::vector<long>& exclude);

// A task under parent when there is one; the application gives 0 without a task manager.
inline foundation::TaskHandle SubTask(foundation::TaskHandle parent, int kind, const std::string& name, int steps)
{
    return parent ? foundation::App().AddTask(parent, kind, name, steps) : 0;
}

} // namespace database::grouptree
