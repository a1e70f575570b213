#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/NoteRows.h"
#include "foundation/time/DateTime.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

// The notes users attach to a date of a data series or group ("Notes"); at most one note per
// series, group and date.
class CUDBNotesTable : public CUDBTable {
public:
    explicit CUDBNotesTable(CKDBDatabase* database);

    void CreateFields() override;
    void Upgrade(int storedVersion) override;
};

// Rows of "Notes", with the note block of a notes file.
class CUDBNotesSet : public CUDBRecordSet {
public:
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kDateTime = "[Date Time]";
    static constexpr const char* kFlags = "[Flags]";
    static constexpr const char* kText = "[Text]";

    // Bits of "[Flags]" (NoteRows.h).
    static constexpr std::int32_t kFlagKeepOnDelete = database::NoteRow::kFlagKeepOnDelete;
    static constexpr std::int32_t kFlagDeleted = database::NoteRow::kFlagDeleted;

    static constexpr const char* kDateTimeKeyword = "DATETIME: ";
    static constexpr const char* kTextStart = "TEXT_START";
    static constexpr const char* kTextEnd = "TEXT_END";
    static constexpr const char* kDateTimeFormat = "%m/%d/%Y %#H:%#M:%S";

    explicit CUDBNotesSet(CKDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // A note kept on deletion is emptied and marked deleted instead of removed.
    void Delete() override;

    // "DATETIME: " and the date, "TEXT_START", the text as it is, "TEXT_END", each on its own line.
    void WriteText(std::ostream& out) const;
    // Reads the next such block; false, values unchanged, when the text ends before a complete
    // block or a line is not where the block needs it.
    static bool ReadText(std::istream& in, foundation::DateTime& date, std::string& text);

    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0;
    foundation::DateTime m_dateTime;
    std::int32_t m_flags = 0;
    std::string m_text;
};
