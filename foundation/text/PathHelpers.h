#pragma once

#include <string>
#include <string_view>

// Path helpers. Paths use "/" and folders end in "/"; a "\" in a path (as stored by older data
// and in portable paths) is read as a separator, and results use "/".
namespace foundation {

// The path with every "\" turned into "/".
std::string ToInternalPath(std::string_view path);

// Up to and including the last separator; empty when there is none.
std::string GetDirectoryPart(std::string_view path);
// After the last separator (the whole path when there is none or it ends in one); without
// keepExtension, the name before its last ".".
std::string GetFileNamePart(std::string_view path, bool keepExtension);
// The text after the last "." of the file name; empty when it has none or ends in one.
std::string GetFileExtension(std::string_view path);
// The folder above the path's folder: "/a/b/" gives "/a/", and so does "/a/b/c.txt".
std::string GetParentDirectory(std::string_view path);
// The nearest existing folder at or above the folder path; the path itself when none is found.
std::string FindExistingAncestorDirectory(std::string_view path);
// Whether the folder exists; with create, missing folders are made from the top down first,
// each readable by its owner only (0700).
bool EnsureDirectory(std::string_view path, bool create);
// A shortened path for display: the first folder, "../" and as many trailing parts as fit.
std::string AbbreviatePath(std::string_view path, int maxLength);

// Portable paths: a leading installation folder is written "..\Orvanta\" and a leading user data
// folder "..\My Documents\..\", with "\" separators as stored data has them; the reverse replaces
// a leading token (read with either separator) by its folder. At most one replacement; folders
// match exactly (case-sensitive) and an empty folder never matches.
inline constexpr std::string_view kInstallToken = "..\\Orvanta\\";
inline constexpr std::string_view kUserDataToken = "..\\My Documents\\..\\";
std::string MakeInstallRelativePath(std::string_view path, bool toPortable, std::string_view installDirectory,
                                    std::string_view userDataDirectory);
// The same with the application's installation and user data folders.
std::string MakeInstallRelativePath(std::string_view path, bool toPortable);
// One replacement step: when done is false and the path begins with the folder (to portable) or
// the token (back), that beginning is replaced and done is set.
void ReplacePathPrefix(bool& done, std::string& path, std::string_view folder, std::string_view token, bool toPortable);

} // namespace foundation
