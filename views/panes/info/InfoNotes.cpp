#include "views/panes/info/InfoNotes.h"

#include "database/portfolio/NoteRows.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/NoteRows.h"
#include "foundation/Guarded.h"
#include "foundation/time/DateTime.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace views {

namespace {

using S = database::NoteRow;

database::NoteKey KeyOf(const NoteOwner& owner, const InfoNote& note)
{
    return {.dataId = owner.dataId, .groupId = owner.groupId, .rowId = note.rowId, .created = note.created};
}

} // namespace

bool InfoNote::IsKept() const
{
    return (flags & S::kFlagKeepOnDelete) != 0;
}

std::vector<InfoNote> InfoNoteStore::Load(CUDBDatabase& db, const NoteOwner& owner, bool newestFirst)
{
    std::vector<InfoNote> notes;
    foundation::Guarded([&] {
        for (database::NoteRow& row : database::ReadNoteRows(db, owner.dataId, owner.groupId, newestFirst)) {
            if (row.flags & S::kFlagDeleted)
                continue;
            notes.push_back({row.rowId, row.created, row.flags, std::move(row.text)});
        }
    });
    return notes;
}

std::optional<InfoNote> InfoNoteStore::Add(CUDBDatabase& db, const NoteOwner& owner,
                                           const foundation::DateTime& created)
{
    std::optional<database::NoteRow> row = db.AddNote(owner.dataId, owner.groupId, created);
    if (!row)
        return std::nullopt;
    return InfoNote{row->rowId, row->created, row->flags, std::move(row->text)};
}

bool InfoNoteStore::StoreText(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note, const std::string& text)
{
    return db.StoreNoteText(KeyOf(owner, note), text);
}

bool InfoNoteStore::Delete(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note)
{
    return db.DeleteNote(KeyOf(owner, note));
}

std::string InfoNoteStore::NotesFileText(CUDBDatabase& db, const NoteOwner& owner)
{
    std::ostringstream plain;
    for (const InfoNote& note : Load(db, owner, false)) {
        database::WriteNoteText(plain, note.created, note.text);
    }
    // The file's lines end with CR LF, the note's own line breaks included.
    std::string text;
    const std::string written = plain.str();
    text.reserve(written.size() + written.size() / 16);
    for (size_t i = 0; i < written.size(); ++i) {
        if (written[i] == '\n' && (i == 0 || written[i - 1] != '\r'))
            text += '\r';
        text += written[i];
    }
    return text;
}

bool InfoNoteStore::WriteFileWhole(const std::string& path, const std::string& text, std::string& error)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    std::random_device random;
    const fs::path temporary = target.parent_path() / (target.filename().string() + ".part" + std::to_string(random()));
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = std::strerror(errno);
            return false;
        }
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.flush();
        if (!out) {
            error = std::strerror(errno);
            out.close();
            std::error_code ignored;
            fs::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code renamed;
    fs::rename(temporary, target, renamed);
    if (renamed) {
        error = renamed.message();
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace views
