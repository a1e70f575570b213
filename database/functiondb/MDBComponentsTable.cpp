/*
 * Defines the columns and the index of the "Components" table and binds a row of it to the members
 * of a record set. CreateFields lays out a new table and Upgrade adjusts an older one, while
 * DoFieldExchange ties columns to members for reading and writing. CopyFrom carries a row from one
 * set to another, which is how seed rows reach the work database. A column added or removed has to
 * be changed in CreateFields, SetDefaults, DoFieldExchange and CopyFrom alike.
 */
#include "database/functiondb/MDBComponentsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/common/TableNames.h"
#include "foundation/dao/KDBDatabase.h"

namespace {
using Table = CMDBComponentsTable;
}

std::string CMDBComponentsTable::InputColumn(int index)
{
    return kdb::kNameOpen + std::string(kInputPrefix) + std::to_string(index) + kdb::kNameClose;
}

CMDBComponentsTable::CMDBComponentsTable(CKDBDatabase* database) : CMDBTable(database, tables::kComponents) {}

void CMDBComponentsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kTopology, kColumnShort);
        AddColumn(*this, kParameterOrder, kColumnShort);
        AddColumn(*this, kDisplayOrder, kColumnShort);
        AddTextColumn(*this, kName);
        AddColumn(*this, kType, kColumnShort);
        AddColumn(*this, kHiddenLayer, kColumnShort);
        for (int i = 0; i < kInputCount; ++i)
            AddColumn(*this, InputColumn(i), kColumnShort);
        AddColumn(*this, kPositionX, kColumnShort);
        AddColumn(*this, kPositionY, kColumnShort);
        AddColumn(*this, kDefaultStepSize, kColumnDouble);
        // Comes last because the index names columns added above.
        CreateTwoColumnIndex(kTopology, kParameterOrder, true);
    });
}

void CMDBComponentsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 4)
        RecreateTwoColumnIndex(kTopology, kParameterOrder);
}

CMDBComponentsSet::CMDBComponentsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kComponents)
{
    // The numeric members have no initialisers, so this call gives them their first defined
    // values.
    SetDefaults();
}

void CMDBComponentsSet::SetDefaults()
{
    m_topology = 0;
    m_displayOrder = 0;
    m_parameterOrder = 0;
    m_name.clear();
    m_type = 0;
    m_hiddenLayer = 0;
    for (short& input : m_inputs)
        input = 0;
    m_positionX = 0;
    m_positionY = 0;
    m_defaultStepSize = 0.0;
    // The number of columns that DoFieldExchange binds: nine single ones and the five inputs. It
    // has to follow any change there.
    m_fields = 14;
}

void CMDBComponentsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeShort(fx, Table::kTopology, m_topology);
    ExchangeShort(fx, Table::kDisplayOrder, m_displayOrder);
    ExchangeShort(fx, Table::kParameterOrder, m_parameterOrder);
    ExchangeText(fx, Table::kName, m_name);
    ExchangeShort(fx, Table::kType, m_type);
    ExchangeShort(fx, Table::kHiddenLayer, m_hiddenLayer);
    for (int i = 0; i < Table::kInputCount; ++i)
        ExchangeShort(fx, Table::InputColumn(i), m_inputs[i]);
    ExchangeShort(fx, Table::kPositionX, m_positionX);
    ExchangeShort(fx, Table::kPositionY, m_positionY);
    ExchangeDouble(fx, Table::kDefaultStepSize, m_defaultStepSize);
}

// Changes members only; the values reach the table when the caller runs Update after AddNew or
// Edit.
void CMDBComponentsSet::CopyFrom(const CMDBComponentsSet& other)
{
    m_topology = other.m_topology;
    m_displayOrder = other.m_displayOrder;
    m_parameterOrder = other.m_parameterOrder;
    m_name = other.m_name;
    m_type = other.m_type;
    m_hiddenLayer = other.m_hiddenLayer;
    for (int i = 0; i < Table::kInputCount; ++i)
        m_inputs[i] = other.m_inputs[i];
    m_positionX = other.m_positionX;
    m_positionY = other.m_positionY;
    m_defaultStepSize = other.m_defaultStepSize;
}
