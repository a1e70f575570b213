#pragma once

#include "foundation/time/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class CUDBDatabase;

namespace views {

// The item a note belongs to: a data series, or a group when no series is given (group 0 with
// nothing selected).
struct NoteOwner {
    long dataId = 0;
    long groupId = 0;
};

// One shown note. The row id finds it again, so notes made within one second stay apart; its
// owner and creation time are checked as well, so a row id reused after a compaction never
// reaches another note.
struct InfoNote {
    std::int64_t rowId = 0;
    foundation::DateTime created;
    std::int32_t flags = 0;
    std::string text;

    bool IsKept() const;
};

// The notes of the information pane in the portfolio's "Notes" table. Every value reaches SQL
// as a bound parameter. Failures are reported through the program's guard and answered with
// "nothing done".
class InfoNoteStore {
public:
    // The owner's notes that are not removed, newest first or oldest first.
    static std::vector<InfoNote> Load(CUDBDatabase& db, const NoteOwner& owner, bool newestFirst);
    // A new empty note; a second note in the same second of the same owner moves on by a second,
    // since the owner and time of a note are unique in the table.
    static std::optional<InfoNote> Add(CUDBDatabase& db, const NoteOwner& owner, const foundation::DateTime& created);
    // Writes the text of a note that is still there; false when it is gone.
    static bool StoreText(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note, const std::string& text);
    // Deletes a note (a kept note is emptied and marked removed instead); false when it is gone.
    static bool Delete(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note);

    // The notes file text of the owner's notes, oldest first, lines ended by CR LF.
    static std::string NotesFileText(CUDBDatabase& db, const NoteOwner& owner);
    // Writes the text to a temporary file beside the target and renames it over the target only
    // when it is whole; on failure the target is unchanged and error says why.
    static bool WriteFileWhole(const std::string& path, const std::string& text, std::string& error);
};

} // namespace views
