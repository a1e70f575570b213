#pragma once

#include "database/common/DatabaseBases.h"
#include "database/portfolio/PortfolioListRows.h"
#include "foundation/time/DateTime.h"

#include <array>
#include <cstdint>
#include <string>

class CUDBDatabase;

// The messages and alerts the program raises ("Messages"), each tied to a field, a data series,
// a group or a program module; the message manager writes them and the messages window lists
// them.
class CUDBMessagesTable : public CUDBTable {
public:
    explicit CUDBMessagesTable(CKDBDatabase* database);

    void CreateKeyFields() override;
    void CreateFields() override;
};

// Rows of "Messages".
class CUDBMessagesSet : public CUDBRecordSet {
public:
    static constexpr const char* kMessageId = "[Message ID]";
    static constexpr const char* kText = "[Text]";
    static constexpr const char* kDateTime = "[DateTime]";
    static constexpr const char* kType = "[Type]";
    static constexpr const char* kFieldId = "[Field ID]";
    static constexpr const char* kDataId = "[Data ID]";
    static constexpr const char* kGroupId = "[Group ID]";
    static constexpr const char* kFlags = "[Flags]";

    explicit CUDBMessagesSet(CUDBDatabase* database);

    void SetDefaults() override;
    void DoFieldExchange(CDaoFieldExchange& fx) override;

    // What the current message belongs to: the series (its ticker, with its period unless daily),
    // the program module of a non-positive group id, or the group; "(Removed)" when the series or
    // group no longer exists.
    std::string GetSourceName();

    std::int32_t m_messageId = 0;
    std::string m_text;
    foundation::DateTime m_dateTime;
    short m_type = 0;
    std::int32_t m_fieldId = 0;
    std::int32_t m_dataId = 0;
    std::int32_t m_groupId = 0; // the group, or minus the message source when not above 0
    std::int32_t m_flags = 0;

private:
    CUDBDatabase* m_udbDatabase;
};

// Names of the message types, by "[Type]" (5 has none).
inline constexpr std::array<const char*, 6> kMessageTypeNames = {"Error", "Warning",     "Info",
                                                                 "Alert", "Alert (Old)", ""};
// Names of the program modules a message comes from, by minus "[Group ID]" (PortfolioListRows.h).
inline constexpr std::array<const char*, 9> kMessageSourceNames = database::StoredMessageRow::kSourceNames;

// The name of a message type; empty outside the table.
const char* MessageTypeName(int type);
// The name of the module of a non-positive group id; "(Unknown)" outside the table.
const char* MessageSourceName(int groupId);
