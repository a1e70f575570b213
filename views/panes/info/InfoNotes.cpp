#include "views/panes/info/InfoNotes.h"

#include "database/portfolio/NoteRows.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/time/DateTime.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace views {

namespace {

using S = CUDBNotesSet;

constexpr double kOneSecond = 1.0 / foundation::kSecondsPerDay;
// How far a clashing new note may move on before the add gives up.
constexpr int kClashTries = 60;

// "[Data ID] = ?" for a series, "[Group ID] = ?" otherwise.
std::string OwnerFilter(const NoteOwner& owner, std::vector<foundation::DbValue>& params)
{
    params.emplace_back(static_cast<long>(owner.dataId != 0 ? owner.dataId : owner.groupId));
    return std::string(owner.dataId != 0 ? S::kDataId : S::kGroupId) + " = ?";
}

bool SameSecond(const foundation::DateTime& a, const foundation::DateTime& b)
{
    return std::fabs(a.Value() - b.Value()) * foundation::kSecondsPerDay < 0.5;
}

// Opens the note's row for editing when it is still the note that was shown.
bool SelectNote(S& set, const NoteOwner& owner, const InfoNote& note)
{
    set.m_filterParams = {foundation::DbValue(static_cast<long long>(note.rowId))};
    set.m_filter = "_rowid_ = ? AND " + OwnerFilter(owner, set.m_filterParams);
    set.Open(kFirstRowEditable);
    return set.IsOpen() && !set.IsEOF() && SameSecond(set.m_dateTime, note.created);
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
    return foundation::GuardedOr<std::optional<InfoNote>>(std::nullopt, [&]() -> std::optional<InfoNote> {
        for (int tries = 0; tries < kClashTries; ++tries) {
            InfoNote note;
            note.created = foundation::DateTime(created.Value() + tries * kOneSecond);
            S set(&db);
            set.Open(kFirstRowEditable);
            set.AddNew();
            set.m_dataId = static_cast<std::int32_t>(owner.dataId);
            set.m_groupId = static_cast<std::int32_t>(owner.dataId != 0 ? 0 : owner.groupId);
            set.m_dateTime = note.created;
            try {
                set.Update();
            } catch (const CDaoException& e) {
                if (e.GetErrorCode() != foundation::jet::kDuplicateValue)
                    throw;
                set.CancelUpdate();
                continue;
            }
            set.Close();
            note.rowId = database::NewestNoteRowId(db);
            return note;
        }
        return std::nullopt;
    });
}

bool InfoNoteStore::StoreText(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note, const std::string& text)
{
    return foundation::GuardedOr(false, [&] {
        S set(&db);
        if (!SelectNote(set, owner, note))
            return false;
        set.Edit();
        set.m_text = text;
        set.Update();
        return true;
    });
}

bool InfoNoteStore::Delete(CUDBDatabase& db, const NoteOwner& owner, const InfoNote& note)
{
    return foundation::GuardedOr(false, [&] {
        S set(&db);
        if (!SelectNote(set, owner, note))
            return false;
        set.Delete();
        return true;
    });
}

std::string InfoNoteStore::NotesFileText(CUDBDatabase& db, const NoteOwner& owner)
{
    std::ostringstream plain;
    for (const InfoNote& note : Load(db, owner, false)) {
        S block(&db);
        block.m_dateTime = note.created;
        block.m_text = note.text;
        block.WriteText(plain);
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
