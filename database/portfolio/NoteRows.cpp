/*
 * Writes notes as marked text blocks and reads the rows of the "Notes" table. The writer works on
 * the text alone and needs no database, while the two readers run their own select on the
 * portfolio passed in and keep nothing between calls.
 */
#include "database/portfolio/NoteRows.h"

#include "database/functiondb/MDBTextLines.h"
#include "database/portfolio/UDBDatabase.h"
#include "database/portfolio/tables/UDBNotesTable.h"

#include "foundation/dao/DaoRecordset.h"

#include <ostream>
#include <string_view>

namespace database {

void WriteNoteText(std::ostream& out, const foundation::DateTime& created, std::string_view text)
{
    out << CUDBNotesSet::kDateTimeKeyword << created.Format(CUDBNotesSet::kDateTimeFormat) << "\n";
    out << CUDBNotesSet::kTextStart << "\n";
    // A line of the note that reads as the end marker is stuffed, so that the note and the notes
    // after it read back whole; a line break's carriage return stays with its line.
    for (;;) {
        const auto end = text.find('\n');
        // Without a further line break end is npos, and substr then takes all the rest as the last
        // line. An empty note still writes one empty line, and "a\n" writes "a" and an empty line,
        // so a final line break is not lost.
        std::string_view line = text.substr(0, end);
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        // The carriage return is taken off first so that the comparison with the end marker sees
        // the bare line; it is put back when the line is written.
        if (carriageReturn)
            line.remove_suffix(1);
        out << database::StuffEndMarker(line, CUDBNotesSet::kTextEnd) << (carriageReturn ? "\r\n" : "\n");
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    out << CUDBNotesSet::kTextEnd << "\n";
}

std::vector<NoteRow> ReadNoteRows(CUDBDatabase& database, long dataId, long groupId, bool newestFirst)
{
    std::vector<NoteRow> rows;
    CDaoRecordset set(&database);
    // A nonzero dataId decides the owner and groupId is then ignored. The id goes in as a
    // parameter, and the column name is one of two constants.
    set.m_filter = std::string(dataId != 0 ? CUDBNotesSet::kDataId : CUDBNotesSet::kGroupId) + " = ?";
    set.m_filterParams = {foundation::DbValue(dataId != 0 ? dataId : groupId)};
    set.m_sort = std::string(CUDBNotesSet::kDateTime) + (newestFirst ? " DESC" : "");
    set.Open(kScan, "SELECT _rowid_, [Date Time], [Flags], [Text] FROM [Notes]");
    for (; set.IsOpen() && !set.IsEOF(); set.MoveNext()) {
        NoteRow row;
        // The indexes follow the column order of the select above, so the two must change
        // together.
        row.rowId = set.GetFieldVariantByIndex(0).AsInt();
        row.created = set.GetFieldVariantByIndex(1).AsDate();
        row.flags = static_cast<std::int32_t>(set.GetFieldVariantByIndex(2).AsInt());
        row.text = set.GetFieldVariantByIndex(3).AsText();
        rows.push_back(std::move(row));
    }
    return rows;
}

std::int64_t NewestNoteRowId(CUDBDatabase& database)
{
    CDaoRecordset last(&database);
    // An aggregate select gives one row even for an empty table, so emptiness shows as a null
    // value and not as the end of the set.
    last.Open(kFirstRowReadOnly, "SELECT max(_rowid_) FROM [Notes]");
    return last.IsEOF() ? 0 : last.GetFieldVariantByIndex(0).AsInt();
}

} // namespace database
