/*
 * Creates the message table, exchanges its rows with a record set and turns the numbers in a row
 * into names. The source of a message is its series when it has a data ID, otherwise a group: IDs
 * of 0 and below pick from a fixed list, positive ones are looked up in the database.
 */
#include "database/portfolio/tables/UDBMessagesTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/time/PeriodArithmetic.h"

using S = CUDBMessagesSet;

const char* MessageTypeName(int type)
{
    // A type outside the list gives an empty string instead of a read past the array.
    return type >= 0 && type < static_cast<int>(kMessageTypeNames.size()) ? kMessageTypeNames[type] : "";
}

const char* MessageSourceName(int groupId)
{
    // Fixed sources count down from 0, so -2 picks entry 2. A positive ID turns into a negative
    // index and falls back to entry 0, as does one beyond the list.
    const int index = -groupId;
    return index >= 0 && index < static_cast<int>(kMessageSourceNames.size()) ? kMessageSourceNames[index]
                                                                              : kMessageSourceNames[0];
}

CUDBMessagesTable::CUDBMessagesTable(CKDBDatabase* database) : CUDBTable(database, tables::kMessages) {}

void CUDBMessagesTable::CreateKeyFields()
{
    Guarded([&] { CreateField(S::kMessageId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CUDBMessagesTable::CreateFields()
{
    Guarded([&] {
        AddMemoField(S::kText);
        AddDateField(S::kDateTime);
        AddShortField(S::kType);
        AddLongField(S::kFieldId);
        AddLongField(S::kDataId);
        AddLongField(S::kGroupId);
        AddLongField(S::kFlags);
        CreateSingleColumnIndex(S::kMessageId, true, false);
    });
}

CUDBMessagesSet::CUDBMessagesSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kMessages), m_udbDatabase(database)
{
    SetDefaults();
}

void CUDBMessagesSet::SetDefaults()
{
    m_text.clear();
    m_dateTime = foundation::DateTime(0.0);
    m_type = 0;
    m_fieldId = 0;
    m_dataId = 0;
    m_groupId = 0;
    m_flags = 0;
    // One for each exchange in DoFieldExchange, the key included.
    m_fields = 8;
}

void CUDBMessagesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kMessageId, m_messageId);
    ExchangeText(fx, kText, m_text);
    ExchangeDateTime(fx, kDateTime, m_dateTime);
    ExchangeShort(fx, kType, m_type);
    ExchangeLong(fx, kFieldId, m_fieldId);
    ExchangeLong(fx, kDataId, m_dataId);
    ExchangeLong(fx, kGroupId, m_groupId);
    ExchangeLong(fx, kFlags, m_flags);
}

std::string CUDBMessagesSet::GetSourceName()
{
    std::string name;
    if (m_dataId != 0) {
        if (m_udbDatabase) {
            // The period is requested in the name only for a series that is not daily.
            const bool withPeriod = m_udbDatabase->GetPeriodFlags(m_dataId, 0) != foundation::kPeriodDaily;
            name = m_udbDatabase->GetSeriesOrGroupName(m_dataId, 0, withPeriod, true);
        }
    } else if (m_groupId <= 0) {
        name = MessageSourceName(m_groupId);
    } else if (m_udbDatabase) {
        name = m_udbDatabase->GetSeriesOrGroupName(0, m_groupId, true, false);
    }
    // Covers a lookup that gave no name as well as a record set without a database.
    return name.empty() ? "(Removed)" : name;
}
