/*
 * Both directions go through one helper, whose flag picks collapsing (true) or expanding (false).
 */
#include "definitions/FolderPathTokens.h"

#include "foundation/text/PathHelpers.h"

std::string CollapseFolderPath(std::string_view path)
{
    return foundation::MakeInstallRelativePath(path, true);
}

std::string ExpandFolderPath(std::string_view path)
{
    return foundation::MakeInstallRelativePath(path, false);
}
