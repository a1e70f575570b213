#pragma once

#include <cstdint>
#include <string>

class CMDBDatabase;

// Look-ups of the function database that the file operations share. Every value reaches the
// database as a bound parameter; none of them throws (failures are reported and give the empty
// result).
namespace files {

// The first definition whose name in selection (or, byFormula, name in formula) is name; 0 when none.
std::int32_t FindFunctionDefByName(CMDBDatabase& database, const std::string& name, bool byFormula);
// "[Name]" of the group; empty when none.
std::string GetFunctionGroupName(CMDBDatabase& database, std::int32_t groupId);
// The quantiset group of that name, created (last in the order of its kind) when missing. 0 when a
// group of that name is of another kind (it is not shared) or the group could not be made.
std::int32_t FindOrCreateSolutionGroup(CMDBDatabase& database, short groupType, const std::string& name,
                                       const std::string& description);

} // namespace files
