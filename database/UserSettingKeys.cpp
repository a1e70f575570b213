#include "database/UserSettingKeys.h"

#include "foundation/AppServices.h"

namespace database {

std::string GetDatabasePassword()
{
    // The default the files were once protected with; it protects nothing and is kept only so
    // that the connect text keeps its form.
    return foundation::App().GetSetting(kDatabasePasswordKey, "kmqvhzra");
}

} // namespace database
