/*
 * Keeps the arguments of a step as rows and writes them as text blocks of function files. A row is
 * either a reference to a column or a constant, and m_inputColumn decides which: both WriteText
 * and IsSameInput test it before they look at the number. For reading there is just a helper that
 * drops one line, as the caller parses the argument itself.
 */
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
        // The table has no id column of its own; the step and the position within it identify an
        // argument.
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
    m_functionStepId = 0;
    m_order = 0;
    m_inputColumn = 0;
    m_numericValue = 0.0;
    // Matches the four Exchange calls in DoFieldExchange and has to change with them.
    m_fields = 4;
}

void CMDBFunctionStepInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionStepId, m_functionStepId);
    ExchangeShort(fx, Table::kOrder, m_order);
    ExchangeShort(fx, Table::kInputColumn, m_inputColumn);
    ExchangeDouble(fx, Table::kNumericValue, m_numericValue);
}

void CMDBFunctionStepInputsSet::WriteText(std::ostream& out) const
{
    // Negative columns take this branch as well: -2 is written as "INPUT COLUMN: -2", and the
    // numeric value is left out.
    if (m_inputColumn != 0)
        database::WriteTextLine(out, "      INPUT COLUMN: " + std::to_string(m_inputColumn));
    else
        database::WriteTextLine(out, "      INPUT VALUE: " + foundation::FormatDoubleFull(m_numericValue));
    database::WriteTextLine(out, "");
}

bool CMDBFunctionStepInputsSet::IsSameInput(const CMDBFunctionStepInputsSet& other) const
{
    // As soon as one side is a column, the numeric values no longer count. Column 3 against a
    // constant compares 3 with 0 and differs; two rows with column 3 are equal whatever numbers
    // they hold.
    if (m_inputColumn != 0 || other.m_inputColumn != 0)
        return m_inputColumn == other.m_inputColumn;
    return m_numericValue == other.m_numericValue;
}

void CMDBFunctionStepInputsSet::SkipTextLine(std::istream& in)
{
    std::string line;
    database::ReadTextLine(in, line);
}
