#include "database/portfolio/tables/UDBNotesTable.h"

#include "database/portfolio/NoteRows.h"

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
    database::WriteNoteText(out, m_dateTime, m_text);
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
