#include "database/portfolio/tables/UDBNotesTable.h"

#include "database/common/TableNames.h"
#include "database/functiondb/MDBTextLines.h"

#include <string_view>

using S = CUDBNotesSet;

CUDBNotesTable::CUDBNotesTable(CKDBDatabase* database) : CUDBTable(database, tables::kNotes) {}

void CUDBNotesTable::CreateFields()
{
    Guarded([&] {
        AddLongField(S::kDataId);
        AddLongField(S::kGroupId);
        AddDateField(S::kDateTime);
        AddLongField(S::kFlags);
        AddMemoField(S::kText);
        CreateThreeColumnIndex(S::kDataId, S::kGroupId, S::kDateTime, true);
    });
}

void CUDBNotesTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { CreateThreeColumnIndex(S::kDataId, S::kGroupId, S::kDateTime, true); });
}

CUDBNotesSet::CUDBNotesSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kNotes)
{
    SetDefaults();
}

void CUDBNotesSet::SetDefaults()
{
    m_dataId = 0;
    m_groupId = 0;
    m_dateTime = foundation::DateTime(0.0);
    m_flags = 0;
    m_text.clear();
    m_fields = 5;
}

void CUDBNotesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeDateTime(fx, kDateTime, m_dateTime);
    ExchangeLong(fx, kFlags, m_flags);
    ExchangeText(fx, kText, m_text);
}

void CUDBNotesSet::Delete()
{
    if (!(m_flags & kFlagKeepOnDelete)) {
        CUDBRecordSet::Delete();
        return;
    }
    Edit();
    m_flags |= kFlagDeleted;
    m_text.clear();
    Update();
}

void CUDBNotesSet::WriteText(std::ostream& out) const
{
    out << kDateTimeKeyword << m_dateTime.Format(kDateTimeFormat) << "\n";
    out << kTextStart << "\n";
    // A line of the note that reads as the end marker is stuffed, so that the note and the notes
    // after it read back whole; a line break's carriage return stays with its line.
    std::string_view text = m_text;
    for (;;) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        const bool carriageReturn = !line.empty() && line.back() == '\r';
        if (carriageReturn)
            line.remove_suffix(1);
        out << database::StuffEndMarker(line, kTextEnd) << (carriageReturn ? "\r\n" : "\n");
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    out << kTextEnd << "\n";
}

bool CUDBNotesSet::ReadText(std::istream& in, foundation::DateTime& date, std::string& text)
{
    auto next = [&in](std::string& line) {
        if (!std::getline(in, line))
            return false;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return true;
    };
    std::string line;
    if (!next(line) || line.rfind(kDateTimeKeyword, 0) != 0)
        return false;
    foundation::DateTime parsed;
    if (!parsed.ParseDateTime(std::string_view(line).substr(std::string_view(kDateTimeKeyword).size())))
        return false;
    if (!next(line) || line != kTextStart)
        return false;
    std::string body;
    bool first = true;
    while (next(line)) {
        if (line == kTextEnd) {
            date = parsed;
            text = body;
            return true;
        }
        body += (first ? "" : "\n") + database::UnstuffEndMarker(line, kTextEnd);
        first = false;
    }
    return false;
}
