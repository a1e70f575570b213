/*
 * Turns the outcome of a group name check into the caption and text shown to the user, and leaves
 * malformed names to NameRefusal so that their wording matches that of the other kinds of names.
 */
#include "database/portfolio/GroupNameRule.h"

#include "database/portfolio/NameRules.h"

namespace database {

foundation::NameError GroupNameRefusal(GroupNameCheck check, const std::string& name)
{
    switch (check) {
    case GroupNameCheck::kAccepted:
        break;
    case GroupNameCheck::kInvalidName:
        // The name matters only in this case, where the message depends on the rule it breaks.
        return NameRefusal(NameKind::kGroup, name);
    case GroupNameCheck::kNameTaken:
        return {"Duplicate Group Name", "That name is already being used by another data group in this portfolio.\n"
                                        "Please enter a unique name for this data group."};
    case GroupNameCheck::kGroupMissing:
        return {"Group Not Found", "The data group no longer exists in this portfolio."};
    }
    return {};
}

} // namespace database
