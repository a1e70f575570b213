/*
 * Stores settings as rows of a key and a text, and reads, writes or removes one row at a time.
 * GetValue and StoreValue both filter on the key, open the set on the first match, work on it
 * through the members m_key and m_value, and close it. SetValue wraps StoreValue so that a failure
 * is reported instead of thrown.
 */
#include "database/portfolio/tables/UDBSettingsTable.h"

#include "database/common/TableNames.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

using S = CUDBSettingsSet;

CUDBSettingsTable::CUDBSettingsTable(CKDBDatabase* database) : CUDBTable(database, tables::kUdbSettings) {}

void CUDBSettingsTable::CreateFields()
{
    Guarded([&] {
        AddField(S::kKey, kColumnText, 255, kColumnVariableLength);
        AddField(S::kValue, kColumnText, 255, kColumnVariableLength);
        CreateSingleColumnIndex(S::kKey, true, false);
    });
}

void CUDBSettingsTable::Upgrade(int storedVersion)
{
    // Reports and carries on by itself.
    if (storedVersion < 35)
        RecreatePrimaryIndex(S::kKey);
}

CUDBSettingsSet::CUDBSettingsSet(CKDBDatabase* database) : CUDBRecordSet(database, tables::kUdbSettings)
{
    SetDefaults();
}

void CUDBSettingsSet::SetDefaults()
{
    m_key.clear();
    m_value.clear();
    // Counts the two Exchange calls in DoFieldExchange and must change with them.
    m_fields = 2;
}

void CUDBSettingsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeText(fx, kKey, m_key);
    ExchangeText(fx, kValue, m_value);
}

void CUDBSettingsSet::FilterOnKey(const std::string& key)
{
    // The key is a bound value, so any text is safe as a key.
    SetFilterEquals(kKey, foundation::DbValue(key));
}

std::string CUDBSettingsSet::GetValue(const std::string& key, const std::string& defaultValue)
{
    std::string value = defaultValue;
    const bool read = foundation::Guarded([&] {
        FilterOnKey(key);
        Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
        if (IsOpen() && !IsEOF())
            value = m_value;
        Close();
    });
    // The failure may come from Close, after value was already overwritten, so the default is put
    // back.
    if (!read)
        value = defaultValue;
    return value;
}

void CUDBSettingsSet::SetValue(const std::string& key, const std::string& value)
{
    foundation::Guarded([&] { StoreValue(key, value); });
}

void CUDBSettingsSet::StoreValue(const std::string& key, const std::string& value)
{
    FilterOnKey(key);
    // Opened without the read-only option of GetValue, since this same set then edits, adds or
    // deletes.
    Open(kDaoFirstRowOnly | kDaoForwardOnly);
    const bool found = IsOpen() && !IsEOF();
    if (!value.empty()) {
        if (found) {
            Edit();
        } else {
            AddNew();
            // Only a new row needs its key; an edited one was found by it. Members are set after
            // Edit or AddNew and before Update, which stores them.
            m_key = key;
        }
        m_value = value;
        Update();
    } else if (found) {
        Delete();
    }
    Close();
}
