#include "database/functiondb/MDBSettingsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/common/TableNames.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

namespace {

using Table = CMDBSettingsTable;

} // namespace

CMDBSettingsTable::CMDBSettingsTable(CKDBDatabase* database) : CMDBTable(database, tables::kSettings) {}

void CMDBSettingsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddTextColumn(*this, kKey);
        AddTextColumn(*this, kValue);
        CreateSingleColumnIndex(kKey, true, false);
    });
}

CMDBSettingsSet::CMDBSettingsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kSettings)
{
    SetDefaults();
}

void CMDBSettingsSet::SetDefaults()
{
    m_key.clear();
    m_value.clear();
    m_fields = 2;
}

void CMDBSettingsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, Table::kKey, m_key);
    ExchangeText(fx, Table::kValue, m_value);
}

std::string CMDBSettingsSet::GetValue(const std::string& key, const std::string& defaultValue)
{
    std::string result = defaultValue;
    const bool read = foundation::Guarded([&] {
        SetFilterEquals(Table::kKey, key);
        Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (!IsEOF())
            result = m_value;
        Close();
    });
    if (!read)
        result = defaultValue;
    return result;
}

void CMDBSettingsSet::StoreValue(const std::string& key, const std::string& value)
{
    SetFilterEquals(Table::kKey, key);
    Open(kDaoFirstRowOnly | kDaoForwardOnly);
    if (value.empty()) {
        if (!IsEOF())
            Delete();
    } else {
        if (IsEOF()) {
            AddNew();
            m_key = key;
        } else {
            Edit();
        }
        m_value = value;
        Update();
    }
    Close();
}

void CMDBSettingsSet::SetValue(const std::string& key, const std::string& value)
{
    if (foundation::Guarded([&] { StoreValue(key, value); }))
        return;
    // A failed store leaves the set closed; a failure to close it is not reported on top.
    try {
        if (IsOpen())
            Close();
    } catch (const std::exception&) {
    }
}
