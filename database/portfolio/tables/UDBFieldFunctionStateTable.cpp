#include "database/portfolio/tables/UDBFieldFunctionStateTable.h"

#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"
#include "foundation/numeric/MissingValue.h"

using T = CUDBFieldFunctionStateTable;

CUDBFieldFunctionStateTable::CUDBFieldFunctionStateTable(CUDBDatabase* database)
    : CUDBTable(database, tables::kFieldFunctionState)
{
}

void CUDBFieldFunctionStateTable::CreateFields()
{
    Guarded([&] {
        AddLongField(kFieldID);
        AddLongField(kIndex);
        AddDoubleField(kValue);
        CreateTwoColumnIndex(kFieldID, kIndex, true);
    });
}

void CUDBFieldFunctionStateTable::Upgrade(int storedVersion)
{
    if (storedVersion < 35)
        Guarded([&] { CreateTwoColumnIndex(kFieldID, kIndex, true); });
}

CUDBFieldFunctionStateSet::CUDBFieldFunctionStateSet(CUDBDatabase* database)
    : CUDBRecordSet(database, tables::kFieldFunctionState)
{
    SetDefaults();
}

void CUDBFieldFunctionStateSet::SetDefaults()
{
    m_lFieldID = 0;
    m_lIndex = 0;
    m_dValue = 0.0;
    m_nFields = 3;
}

void CUDBFieldFunctionStateSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_lFieldID);
    ExchangeLong(fx, T::kIndex, m_lIndex);
    ExchangeDouble(fx, T::kValue, m_dValue);
}

void CUDBFieldFunctionStateSet::OpenForField(long fieldId)
{
    SetFilterId(T::kFieldID, fieldId);
    SetSortOrder(T::kIndex);
    Open();
}

bool CUDBFieldFunctionStateSet::WriteValue(long fieldId, long index, double value, bool overwrite)
{
    if (!overwrite) {
        AddNew();
        m_lFieldID = static_cast<std::int32_t>(fieldId);
        m_lIndex = static_cast<std::int32_t>(index);
        m_dValue = value;
        Update();
        return true;
    }
    if (IsEOF() || m_lFieldID != fieldId || m_lIndex != index)
        return false;
    Edit();
    m_dValue = value;
    Update();
    MoveNext();
    return true;
}

double CUDBFieldFunctionStateSet::ReadValue(bool& ok)
{
    if (IsEOF()) {
        ok = false;
        return foundation::kMissingValue;
    }
    const double value = m_dValue;
    MoveNext();
    return value;
}
