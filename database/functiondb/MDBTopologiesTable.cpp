/*
 * Defines the three columns of the topology table and the record set that binds one row of it. The
 * constructor presets the members through SetDefaults, and DoFieldExchange ties each member to its
 * column.
 */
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
    m_topologyId = 0;
    m_name.clear();
    m_flags = 0;
    // Equals the number of columns exchanged in DoFieldExchange; a new column has to change both,
    // and CopyFrom as well.
    m_fields = 3;
}

void CMDBTopologiesSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kTopologyId, m_topologyId);
    ExchangeText(fx, Table::kName, m_name);
    ExchangeShort(fx, Table::kFlags, m_flags);
}

void CMDBTopologiesSet::CopyFrom(const CMDBTopologiesSet& other)
{
    m_topologyId = other.m_topologyId;
    m_name = other.m_name;
    m_flags = other.m_flags;
}
