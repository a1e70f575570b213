#include "database/portfolio/tables/UDBMessagesTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/time/PeriodArithmetic.h"

using S = CUDBMessagesSet;

const char* MessageTypeName(int type)
{
    return type >= 0 && type < static_cast<int>(kMessageTypeNames.size()) ? kMessageTypeNames[type] : "";
}

const char* MessageSourceName(int groupId)
{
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
    : CUDBRecordSet(database, tables::kMessages), m_pUDBDatabase(database)
{
    SetDefaults();
}

void CUDBMessagesSet::SetDefaults()
{
    m_strText.clear();
    m_dtDateTime = foundation::DateTime(0.0);
    m_nType = 0;
    m_lFieldId = 0;
    m_lDataId = 0;
    m_lGroupId = 0;
    m_lFlags = 0;
    m_nFields = 8;
}

void CUDBMessagesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, kMessageId, m_lMessageId);
    ExchangeText(fx, kText, m_strText);
    ExchangeDateTime(fx, kDateTime, m_dtDateTime);
    ExchangeShort(fx, kType, m_nType);
    ExchangeLong(fx, kFieldId, m_lFieldId);
    ExchangeLong(fx, kDataId, m_lDataId);
    ExchangeLong(fx, kGroupId, m_lGroupId);
    ExchangeLong(fx, kFlags, m_lFlags);
}

std::string CUDBMessagesSet::GetSourceName()
{
    std::string name;
    if (m_lDataId != 0) {
        if (m_pUDBDatabase) {
            const bool withPeriod = m_pUDBDatabase->GetPeriodFlags(m_lDataId, 0) != foundation::kPeriodDaily;
            name = m_pUDBDatabase->GetSeriesOrGroupName(m_lDataId, 0, withPeriod, true);
        }
    } else if (m_lGroupId <= 0) {
        name = MessageSourceName(m_lGroupId);
    } else if (m_pUDBDatabase) {
        name = m_pUDBDatabase->GetSeriesOrGroupName(0, m_lGroupId, true, false);
    }
    return name.empty() ? "(Removed)" : name;
}
