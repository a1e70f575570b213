#pragma once

#include <string>

namespace import {

// The import's working copies of text files ("IMP0001_<process>.TXT" ...) are scratch files of the
// work directory: they and their "schema.ini" sections are removed when the program lets go of the
// folder (at the end, at a change of work directory). Other sections of "schema.ini" stay; a file
// left with none is removed. Only while nothing imports.
void RemoveWorkingCopies(const std::string& folder);

// Whether the file name is one of a working copy (case-insensitive).
bool IsWorkingCopyName(const std::string& fileName);

} // namespace import
