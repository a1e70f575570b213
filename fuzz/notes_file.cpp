// The notes file reader over any bytes, both ways round: the bytes as a notes file are read note by
// note, and each note read is written and reads back as the same text; the bytes as one note's text
// are written and read back as that text. Line breaks read back as LF, whether they were written
// as CR LF or LF.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "database/portfolio/tables/UDBNotesTable.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

// The text as the reader gives it back: a carriage return that ends a line or the text is the
// line break's, not the note's.
std::string AsRead(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && (i + 1 == text.size() || text[i + 1] == '\n')))
            out += text[i];
    return out;
}

// Writes a note and reads it back; false when it does not read.
bool RoundTrip(const std::string& text, std::string& read)
{
    CUDBNotesSet note(nullptr);
    note.m_dateTime = foundation::DateTime(2008, 2, 1, 14, 30, 0);
    note.m_text = text;
    std::ostringstream out;
    note.WriteText(out);
    std::istringstream in(out.str());
    foundation::DateTime date;
    return CUDBNotesSet::ReadText(in, date, read) && date == note.m_dateTime;
}

} // namespace

int fuzz::NotesFile(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    std::istringstream file(bytes);
    foundation::DateTime date;
    std::string text;
    while (CUDBNotesSet::ReadText(file, date, text)) {
        std::string again;
        Require(RoundTrip(text, again));
        Require(again == AsRead(text));
    }

    std::string read;
    Require(RoundTrip(bytes, read));
    Require(read == AsRead(bytes));
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::NotesFile)
