#pragma once

#include <string>

namespace import {

// The import's working copies of text files ("IMP0001_<process>.TXT" ...) are scratch files of the
// work directory. Each is created new (a file of the name that is there already, the user's own,
// is never written: the copy takes the next number) and written into the folder's list of this
// run's copies before it is used ("IMP_<process>.LST", made new as the copies are, marked as the
// program's in its first line and held locked while the program runs).
//
// The copies this program made there and their "schema.ini" sections are removed when the program
// lets go of the folder (at the end, at a change of work directory), with the list. A file of the
// same kind of name that the program did not make (the user's own) stays, and so do the other
// sections of "schema.ini"; a file left with none is removed. Only while nothing imports.
void RemoveWorkingCopies(const std::string& folder);

// What runs that ended without letting go of the folder (killed, or their machine went down) left
// there: the copies their lists name, where the file is still the one the run made, their sections
// of "schema.ini" and the lists. A list that a running program holds is left alone, and so are a
// file of a list's name without its mark and every file no list names.
void RemoveDeadRunsCopies(const std::string& folder);

// Creates the next working copy of this process in the folder: empty, under the first number whose
// name neither a file nor a section of "schema.ini" takes, and listed as this run's own. Its path;
// empty when no copy could be created there. Any thread.
std::string ClaimWorkingCopy(const std::string& folder);

// Whether the file name is one of a working copy (case-insensitive).
bool IsWorkingCopyName(const std::string& fileName);

} // namespace import
