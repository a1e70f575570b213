#pragma once

#include "foundation/time/DateTime.h"

#include <functional>
#include <iosfwd>
#include <string>

namespace files {

// Reads a notes file of the solution service: per note a "DATETIME: " line and its text between
// "TEXT_START" and "TEXT_END", written as the notes table writes it (a line of the text that reads
// as the end marker carries one "~" more). Hands each note over as it completes, its lines joined
// with CR LF; false with the reason when the file is not such a file, after the notes before the
// fault were handed over.
bool ReadServiceNotes(std::istream& in,
                      const std::function<void(const foundation::DateTime& date, const std::string& text)>& note,
                      std::string& error);

} // namespace files
