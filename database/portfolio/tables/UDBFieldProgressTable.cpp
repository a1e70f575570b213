#include "database/portfolio/tables/UDBFieldProgressTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/numeric/MissingValue.h"

using T = CUDBFieldProgressTable;

std::string CUDBFieldProgressTable::TableName(long fieldId, const std::string& suffix)
{
    return std::string(tables::kFieldProgressPrefix) + std::to_string(fieldId) + suffix;
}

CUDBFieldProgressTable::CUDBFieldProgressTable(CUDBDatabase* database, long fieldId, const std::string& suffix)
    : CUDBTable(database, TableName(fieldId, suffix))
{
}

void CUDBFieldProgressTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kIndex);
        AddDoubleField(kValue1);
        AddDoubleField(kValue2);
        AddDoubleField(kValue3);
        CreateSingleColumnIndex(kIndex, true, false);
    });
}

void CUDBFieldProgressTable::CreatePrimaryIndex()
{
    if (!OpenOrCreate(false, 0))
        return;
    foundation::Guarded([&] { CreateSingleColumnIndex(kIndex, true, false); });
    Close();
}

CUDBFieldProgressSet::CUDBFieldProgressSet(CUDBDatabase* database, long fieldId, const std::string& suffix)
    : CUDBRecordSet(database, CUDBFieldProgressTable::TableName(fieldId, suffix)), m_ownerFieldID(fieldId),
      m_suffix(suffix)
{
    SetDefaults();
}

CUDBFieldProgressSet::~CUDBFieldProgressSet() = default;

void CUDBFieldProgressSet::SetDefaults()
{
    m_index = 0;
    m_value1 = foundation::kMissingValue;
    m_value2 = foundation::kMissingValue;
    m_value3 = foundation::kMissingValue;
    m_fields = 4;
}

void CUDBFieldProgressSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kIndex, m_index);
    ExchangeDouble(fx, T::kValue1, m_value1);
    ExchangeDouble(fx, T::kValue2, m_value2);
    ExchangeDouble(fx, T::kValue3, m_value3);
}
