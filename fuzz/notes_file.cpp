// The notes file readers over any bytes, both ways round: the bytes as a notes file are read note
// by note, and each note read is written and reads back as the same text; the bytes as one note's
// text are written and read back as that text, by the notes table (line breaks as LF, whether they
// were written as CR LF or LF) and by the solution service's reader (line breaks as CR LF).

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "database/portfolio/tables/UDBNotesTable.h"
#include "files/service/ServiceNotesReader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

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

// A note's text as the solution service's reader compares it: without carriage returns and
// without the empty lines it passes over before the first line with text.
std::string Comparable(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != '\r' && !(c == '\n' && out.empty()))
            out += c;
    return out;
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

    // The solution service's reader takes any bytes, and a note as the table writes it whole.
    std::istringstream service(bytes);
    std::string error;
    files::ReadServiceNotes(
        service, [](const foundation::DateTime&, const std::string&) {}, error);
    CUDBNotesSet note(nullptr);
    note.m_dateTime = foundation::DateTime(2008, 2, 1, 14, 30, 0);
    note.m_text = bytes;
    std::ostringstream written;
    note.WriteText(written);
    std::istringstream exported(written.str());
    std::vector<std::string> texts;
    Require(files::ReadServiceNotes(
        exported, [&](const foundation::DateTime&, const std::string& text) { texts.push_back(text); }, error));
    Require(texts.size() == 1 && Comparable(texts[0]) == Comparable(AsRead(bytes)));
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::NotesFile)
