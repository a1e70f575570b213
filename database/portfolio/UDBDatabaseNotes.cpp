// The notes of series and groups as the information pane writes them.

#include "database/portfolio/UDBDatabase.h"

#include "database/portfolio/NoteRows.h"
#include "database/portfolio/tables/UDBNotesTable.h"

#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

#include <cmath>

namespace {

using S = CUDBNotesSet;

constexpr double kOneSecond = 1.0 / foundation::kSecondsPerDay;
// How far a clashing new note may move on before the add gives up.
constexpr int kClashTries = 60;

bool SameSecond(const foundation::DateTime& a, const foundation::DateTime& b)
{
    // Date values count days, so the difference is scaled to seconds. Times 0.4 seconds apart
    // match, times 0.6 apart do not.
    return std::fabs(a.Value() - b.Value()) * foundation::kSecondsPerDay < 0.5;
}

// Opens the note's row for editing when it is still the note that was shown: the same row of the
// same owner, made in the same second.
bool SelectNote(S& set, const database::NoteKey& note)
{
    const bool ofSeries = note.dataId != 0;
    // The parameters must follow the order of the placeholders in the filter: row id first, then
    // owner.
    set.m_filterParams = {foundation::DbValue(static_cast<long long>(note.rowId)),
                          foundation::DbValue(ofSeries ? note.dataId : note.groupId)};
    set.m_filter = std::string("_rowid_ = ? AND ") + (ofSeries ? S::kDataId : S::kGroupId) + " = ?";
    set.Open(kFirstRowEditable);
    // The creation time is checked as well because SQLite can give a deleted row's id to a new
    // row.
    return set.IsOpen() && !set.IsEOF() && SameSecond(set.m_dateTime, note.created);
}

} // namespace

std::optional<database::NoteRow> CUDBDatabase::AddNote(long dataId, long groupId, const foundation::DateTime& created)
{
    return foundation::GuardedOr<std::optional<database::NoteRow>>(
        std::nullopt, [&]() -> std::optional<database::NoteRow> {
            for (int tries = 0; tries < kClashTries; ++tries) {
                database::NoteRow note;
                // Each clash moves the time on by a second: if 10:00:00 and 10:00:01 are taken,
                // the third try stores 10:00:02. The caller gets the time actually stored, which
                // SelectNote later compares.
                note.created = foundation::DateTime(created.Value() + tries * kOneSecond);
                S set(this);
                set.Open(kFirstRowEditable);
                set.AddNew();
                set.m_dataId = static_cast<std::int32_t>(dataId);
                // A note has one owner; when both ids are given, the series wins and the group is
                // stored as 0.
                set.m_groupId = static_cast<std::int32_t>(dataId != 0 ? 0 : groupId);
                set.m_dateTime = note.created;
                try {
                    set.Update();
                } catch (const CDaoException& e) {
                    // Only a duplicate value leads to another try; other errors leave the loop.
                    if (e.GetErrorCode() != foundation::jet::kDuplicateValue)
                        throw;
                    set.CancelUpdate();
                    continue;
                }
                set.Close();
                note.rowId = database::NewestNoteRowId(*this);
                return note;
            }
            return std::nullopt;
        });
}

// False means the note was not stored, for example because the row no longer matches the one
// shown.
bool CUDBDatabase::StoreNoteText(const database::NoteKey& note, const std::string& text)
{
    return foundation::GuardedOr(false, [&] {
        S set(this);
        if (!SelectNote(set, note))
            return false;
        set.Edit();
        set.m_text = text;
        set.Update();
        return true;
    });
}

bool CUDBDatabase::DeleteNote(const database::NoteKey& note)
{
    return foundation::GuardedOr(false, [&] {
        S set(this);
        // A row that no longer matches the key is left in place.
        if (!SelectNote(set, note))
            return false;
        set.Delete();
        return true;
    });
}
