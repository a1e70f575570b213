/*
 * Keeps a list of named statistics, each with a position and flags. The table class creates the
 * columns and the index on the name, and the record set maps a row to its members and appends new
 * ones through AddSetting.
 */
#include "database/portfolio/tables/UDBSigAnalSettingsTable.h"

#include "database/common/TableNames.h"
#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

using S = CUDBSigAnalSettingsSet;

CUDBSigAnalSettingsTable::CUDBSigAnalSettingsTable(CKDBDatabase* database)
    : CUDBTable(database, tables::kSigAnalSettings)
{
}

void CUDBSigAnalSettingsTable::CreateFields()
{
    Guarded([&] {
        AddShortField(S::kOrder);
        AddField(S::kName, kColumnText, 255, kColumnVariableLength);
        AddLongField(S::kFlags);
        // The name alone is the key; the order is an ordinary column, so the index does not keep
        // two rows from sharing a position.
        CreateSingleColumnIndex(S::kName, true, false);
    });
}

void CUDBSigAnalSettingsTable::Upgrade(int storedVersion)
{
    // Versions below 35 get the index that CreateFields gives a new table.
    if (storedVersion >= 35)
        return;
    // A failure is reported; the table stays usable without the index.
    foundation::Guarded([&] { CreateSingleColumnIndex(S::kName, true, false); });
}

CUDBSigAnalSettingsSet::CUDBSigAnalSettingsSet(CKDBDatabase* database)
    : CUDBRecordSet(database, tables::kSigAnalSettings)
{
    SetDefaults();
}

void CUDBSigAnalSettingsSet::SetDefaults()
{
    m_order = 0;
    m_name.clear();
    m_flags = 0;
    // The number of columns exchanged below; the two must agree.
    m_fields = 3;
}

void CUDBSigAnalSettingsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeShort(fx, kOrder, m_order);
    ExchangeText(fx, kName, m_name);
    ExchangeLong(fx, kFlags, m_flags);
}

void CUDBSigAnalSettingsSet::AddSetting(short order, const std::string& name, std::int32_t flags)
{
    // The members are filled between AddNew and Update, because they describe the new row only
    // from AddNew on and Update is what stores them. The set must already be open, and it stays
    // open for the next row.
    AddNew();
    m_order = order;
    m_name = name;
    m_flags = flags;
    Update();
}
