#pragma once

#include <string>

namespace import {

// The import's working copies of text files ("IMP0001_<process>.TXT" ...) are scratch files of the
// work directory: the ones this program made there and their "schema.ini" sections are removed
// when the program lets go of the folder (at the end, at a change of work directory). A file of
// the same kind of name that the program did not make (the user's own) stays, and so do the other
// sections of "schema.ini"; a file left with none is removed. Only while nothing imports.
void RemoveWorkingCopies(const std::string& folder);

// Records a working copy's path as this program's own, for RemoveWorkingCopies. Any thread.
void NoteWorkingCopy(const std::string& path);

// Whether the file name is one of a working copy (case-insensitive).
bool IsWorkingCopyName(const std::string& fileName);

} // namespace import
