#pragma once

#include "database/portfolio/UDBDatabaseEnums.h"
#include "foundation/text/StringHelpers.h"

#include <string>

namespace database {

// The message that refuses a group name, by the answer of the group name rule
// (CUDBDatabase::CheckGroupName, CUDBDatabase::CheckNewGroupName): every page that names a group
// says the same. Empty caption and text for an accepted name.
foundation::NameError GroupNameRefusal(GroupNameCheck check, const std::string& name);

} // namespace database
