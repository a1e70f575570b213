#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

class CUDBDatabase;

namespace database {

// One row of the portfolio's "Notes" table with its row id, which tells notes made within the same
// second apart.
struct NoteRow {
    // Bits of "[Flags]": the note's text stays when its series or group is deleted; the note was
    // deleted (a kept note is only marked).
    static constexpr std::int32_t kFlagKeepOnDelete = 0x1;
    static constexpr std::int32_t kFlagDeleted = 0x2;

    std::int64_t rowId = 0;
    foundation::DateTime created;
    std::int32_t flags = 0;
    std::string text;
};

// A note as it was shown: the row id finds it again, and its owner and second of creation are
// checked as well, so that a row id reused after a compaction never reaches another note.
struct NoteKey {
    long dataId = 0;  // the series, or 0 for a group's note
    long groupId = 0; // the group when dataId is 0
    std::int64_t rowId = 0;
    foundation::DateTime created;
};

// The notes of the series (dataId), or of the group when dataId is 0, by "[Date Time]" (with
// newestFirst the latest first), deleted ones included. Throws on a database failure.
std::vector<NoteRow> ReadNoteRows(CUDBDatabase& database, long dataId, long groupId, bool newestFirst);
// The highest row id of "Notes"; 0 when the table is empty. Throws on a database failure.
std::int64_t NewestNoteRowId(CUDBDatabase& database);

// Writes the note as a block of the notes text: its date and time, then its text between the
// start and end markers (a line that reads as the end marker is stuffed).
void WriteNoteText(std::ostream& out, const foundation::DateTime& created, std::string_view text);

} // namespace database
