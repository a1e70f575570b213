/*
 * Saves and restores a field's function state as a run of numbered values. OpenForField puts the
 * set on one field's rows in index order; ReadValue and the overwrite mode of WriteValue then rely
 * on that order and advance one row per successful call. Append mode adds rows without looking at
 * the current one.
 */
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
    m_fieldID = 0;
    m_index = 0;
    m_value = 0.0;
    m_fields = 3;
}

void CUDBFieldFunctionStateSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, T::kFieldID, m_fieldID);
    ExchangeLong(fx, T::kIndex, m_index);
    ExchangeDouble(fx, T::kValue, m_value);
}

void CUDBFieldFunctionStateSet::OpenForField(long fieldId)
{
    // Filter and sort order are set before Open because they shape the query it runs.
    SetFilterId(T::kFieldID, fieldId);
    SetSortOrder(T::kIndex);
    Open();
}

bool CUDBFieldFunctionStateSet::WriteValue(long fieldId, long index, double value, bool overwrite)
{
    if (!overwrite) {
        AddNew();
        m_fieldID = static_cast<std::int32_t>(fieldId);
        m_index = static_cast<std::int32_t>(index);
        m_value = value;
        Update();
        return true;
    }
    // Overwriting does not search, so indexes must arrive in stored order. With the set on index
    // 1, a write for index 2 returns false and leaves the position unchanged.
    if (IsEOF() || m_fieldID != fieldId || m_index != index)
        return false;
    Edit();
    m_value = value;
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
    // Copied first, because MoveNext loads the next row into m_value.
    const double value = m_value;
    MoveNext();
    // ok is not set to true here, so a caller can set it once, read a whole run of values and test
    // it at the end.
    return value;
}
