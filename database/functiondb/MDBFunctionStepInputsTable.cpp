#include "database/functiondb/MDBFunctionStepInputsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"
#include "foundation/text/StringHelpers.h"

#include <string>

namespace {
using Table = CMDBFunctionStepInputsTable;
}

CMDBFunctionStepInputsTable::CMDBFunctionStepInputsTable(CKDBDatabase* database)
    : CMDBTable(database, tables::kFunctionStepInputs)
{
}

void CMDBFunctionStepInputsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionStepId, kColumnLong);
        AddColumn(*this, kOrder, kColumnShort);
        AddColumn(*this, kInputColumn, kColumnShort);
        AddColumn(*this, kNumericValue, kColumnDouble);
        CreateTwoColumnIndex(kFunctionStepId, kOrder, true);
    });
}

void CMDBFunctionStepInputsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 4)
        RecreateTwoColumnIndex(kFunctionStepId, kOrder);
}

CMDBFunctionStepInputsSet::CMDBFunctionStepInputsSet(CKDBDatabase* database)
    : CMDBRecordSet(database, tables::kFunctionStepInputs)
{
    SetDefaults();
}

void CMDBFunctionStepInputsSet::SetDefaults()
{
    m_lFunctionStepId = 0;
    m_nOrder = 0;
    m_nInputColumn = 0;
    m_dNumericValue = 0.0;
    m_nFields = 4;
}

void CMDBFunctionStepInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionStepId, m_lFunctionStepId);
    ExchangeShort(fx, Table::kOrder, m_nOrder);
    ExchangeShort(fx, Table::kInputColumn, m_nInputColumn);
    ExchangeDouble(fx, Table::kNumericValue, m_dNumericValue);
}

void CMDBFunctionStepInputsSet::WriteText(std::ostream& out) const
{
    if (m_nInputColumn != 0)
        database::WriteTextLine(out, "      INPUT COLUMN: " + std::to_string(m_nInputColumn));
    else
        database::WriteTextLine(out, "      INPUT VALUE: " + foundation::FormatDouble(m_dNumericValue, 15, true));
    database::WriteTextLine(out, "");
}

bool CMDBFunctionStepInputsSet::IsSameInput(const CMDBFunctionStepInputsSet& other) const
{
    if (m_nInputColumn != 0 || other.m_nInputColumn != 0)
        return m_nInputColumn == other.m_nInputColumn;
    return m_dNumericValue == other.m_dNumericValue;
}

void CMDBFunctionStepInputsSet::SkipTextLine(std::istream& in)
{
    std::string line;
    database::ReadTextLine(in, line);
}
