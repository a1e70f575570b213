#pragma once

#include <string>
#include <string_view>

// Library and project paths of external-function definitions are shown and stored with a token
// for the installation folder ("..\Orvanta\") or the user's documents folder
// ("..\My Documents\..\"), so that a function database keeps working when either folder moves.
// At most one replacement; the installation folder is tried first; folders match exactly.

// A leading real folder replaced by its token.
std::string CollapseFolderPath(std::string_view path);
// A leading token replaced by its real folder.
std::string ExpandFolderPath(std::string_view path);
