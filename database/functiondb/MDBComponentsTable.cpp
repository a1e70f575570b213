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
    SetDefaults();
}

void CMDBComponentsSet::SetDefaults()
{
    m_nTopology = 0;
    m_nDisplayOrder = 0;
    m_nParameterOrder = 0;
    m_strName.clear();
    m_nType = 0;
    m_nHiddenLayer = 0;
    for (short& input : m_nInputs)
        input = 0;
    m_nPositionX = 0;
    m_nPositionY = 0;
    m_dDefaultStepSize = 0.0;
    m_nFields = 14;
}

void CMDBComponentsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeShort(fx, Table::kTopology, m_nTopology);
    ExchangeShort(fx, Table::kDisplayOrder, m_nDisplayOrder);
    ExchangeShort(fx, Table::kParameterOrder, m_nParameterOrder);
    ExchangeText(fx, Table::kName, m_strName);
    ExchangeShort(fx, Table::kType, m_nType);
    ExchangeShort(fx, Table::kHiddenLayer, m_nHiddenLayer);
    for (int i = 0; i < Table::kInputCount; ++i)
        ExchangeShort(fx, Table::InputColumn(i), m_nInputs[i]);
    ExchangeShort(fx, Table::kPositionX, m_nPositionX);
    ExchangeShort(fx, Table::kPositionY, m_nPositionY);
    ExchangeDouble(fx, Table::kDefaultStepSize, m_dDefaultStepSize);
}

void CMDBComponentsSet::CopyFrom(const CMDBComponentsSet& other)
{
    m_nTopology = other.m_nTopology;
    m_nDisplayOrder = other.m_nDisplayOrder;
    m_nParameterOrder = other.m_nParameterOrder;
    m_strName = other.m_strName;
    m_nType = other.m_nType;
    m_nHiddenLayer = other.m_nHiddenLayer;
    for (int i = 0; i < Table::kInputCount; ++i)
        m_nInputs[i] = other.m_nInputs[i];
    m_nPositionX = other.m_nPositionX;
    m_nPositionY = other.m_nPositionY;
    m_dDefaultStepSize = other.m_dDefaultStepSize;
}
