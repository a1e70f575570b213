#include "database/functiondb/MDBTopologiesTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/common/TableNames.h"

namespace {
using Table = CMDBTopologiesTable;
}

CMDBTopologiesTable::CMDBTopologiesTable(CKDBDatabase* database) : CMDBTable(database, tables::kTopologies) {}

void CMDBTopologiesTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kTopologyId, kColumnLong);
        AddTextColumn(*this, kName);
        AddColumn(*this, kFlags, kColumnShort);
        CreateSingleColumnIndex(kTopologyId, true, false);
    });
}

CMDBTopologiesSet::CMDBTopologiesSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kTopologies)
{
    SetDefaults();
}

void CMDBTopologiesSet::SetDefaults()
{
    m_lTopologyId = 0;
    m_strName.clear();
    m_nFlags = 0;
    m_nFields = 3;
}

void CMDBTopologiesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kTopologyId, m_lTopologyId);
    ExchangeText(fx, Table::kName, m_strName);
    ExchangeShort(fx, Table::kFlags, m_nFlags);
}

void CMDBTopologiesSet::CopyFrom(const CMDBTopologiesSet& other)
{
    m_lTopologyId = other.m_lTopologyId;
    m_strName = other.m_strName;
    m_nFlags = other.m_nFlags;
}
