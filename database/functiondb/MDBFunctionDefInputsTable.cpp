#include "database/functiondb/MDBFunctionDefInputsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"
#include "foundation/text/StringHelpers.h"

#include <string_view>

namespace {

using Table = CMDBFunctionDefInputsTable;

constexpr std::string_view kInputKey = "   INPUT: ";
constexpr std::string_view kTypeKey = "      TYPE: ";
constexpr std::string_view kFlagsKey = "      FLAGS: ";
constexpr std::string_view kDefaultKey = "      DEFAULT: ";
constexpr std::string_view kOptMinKey = "      OPTMIN: ";
constexpr std::string_view kOptMaxKey = "      OPTMAX: ";

std::string formatValue(double value)
{
    return foundation::FormatDouble(value, 15, true);
}

} // namespace

CMDBFunctionDefInputsTable::CMDBFunctionDefInputsTable(CKDBDatabase* database)
    : CMDBTable(database, tables::kFunctionDefInputs)
{
}

void CMDBFunctionDefInputsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionDefId, kColumnLong);
        AddColumn(*this, kOrder, kColumnShort);
        AddTextColumn(*this, kDefaultName);
        AddColumn(*this, kDefaultValue, kColumnDouble);
        AddColumn(*this, kType, kColumnShort);
        AddColumn(*this, kFlags, kColumnShort);
        AddColumn(*this, kDefaultOptMin, kColumnDouble);
        AddColumn(*this, kDefaultOptMax, kColumnDouble);
        CreateTwoColumnIndex(kFunctionDefId, kOrder, true);
    });
}

void CMDBFunctionDefInputsTable::Upgrade(int storedVersion)
{
    using namespace database;
    if (storedVersion < 2)
        Guarded([&] { AddMissingColumn(*this, kDefaultValue, kColumnDouble); });
    if (storedVersion < 4)
        RecreateTwoColumnIndex(kFunctionDefId, kOrder);
    if (storedVersion < 8) {
        Guarded([&] {
            AddMissingColumn(*this, kFlags, kColumnShort);
            AddMissingColumn(*this, kDefaultOptMin, kColumnDouble);
            AddMissingColumn(*this, kDefaultOptMax, kColumnDouble);
        });
    }
}

CMDBFunctionDefInputsSet::CMDBFunctionDefInputsSet(CKDBDatabase* database)
    : CMDBRecordSet(database, tables::kFunctionDefInputs)
{
    SetDefaults();
}

void CMDBFunctionDefInputsSet::SetDefaults()
{
    m_lFunctionDefId = 0;
    m_nOrder = 0;
    m_strDefaultName.clear();
    m_dDefaultValue = 1.0;
    m_nType = kFunctionInputInteger;
    m_nFlags = 0;
    m_dDefaultOptMin = 0.0;
    m_dDefaultOptMax = 0.0;
    m_nFields = 8;
}

void CMDBFunctionDefInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionDefId, m_lFunctionDefId);
    ExchangeShort(fx, Table::kOrder, m_nOrder);
    ExchangeText(fx, Table::kDefaultName, m_strDefaultName);
    ExchangeDouble(fx, Table::kDefaultValue, m_dDefaultValue);
    ExchangeShort(fx, Table::kType, m_nType);
    ExchangeShort(fx, Table::kFlags, m_nFlags);
    ExchangeDouble(fx, Table::kDefaultOptMin, m_dDefaultOptMin);
    ExchangeDouble(fx, Table::kDefaultOptMax, m_dDefaultOptMax);
}

void CMDBFunctionDefInputsSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, std::string(kInputKey) + m_strDefaultName);
    // A kind outside the table keeps its line (with no word, which reads back as "numeric") so
    // that the next line stays a line of its own.
    const bool known = m_nType >= 0 && m_nType < kFunctionInputKindCount;
    WriteTextLine(out, std::string(kTypeKey) + (known ? FunctionInputKindKeywords[m_nType] : ""));
    if (m_nFlags != 0)
        WriteTextLine(out, std::string(kFlagsKey) + std::to_string(m_nFlags));
    if (m_nType != kFunctionInputSeries) {
        WriteTextLine(out, std::string(kDefaultKey) + formatValue(m_dDefaultValue));
        if (m_dDefaultOptMin != m_dDefaultOptMax) {
            WriteTextLine(out, std::string(kOptMinKey) + formatValue(m_dDefaultOptMin));
            WriteTextLine(out, std::string(kOptMaxKey) + formatValue(m_dDefaultOptMax));
        }
    }
    WriteTextLine(out, "");
}

void CMDBFunctionDefInputsSet::ReadText(std::istream& in)
{
    m_dDefaultValue = 1.0;
    m_nType = kFunctionInputNumeric;
    m_nFlags = 0;
    std::string line;
    while (database::ReadTextLine(in, line) && !line.empty()) {
        const auto [key, value] = database::SplitKeyLine(line);
        if (key == kTypeKey) {
            for (int kind = 0; kind < kFunctionInputKindCount; ++kind)
                if (value == FunctionInputKindKeywords[kind])
                    m_nType = static_cast<short>(kind);
        } else if (key == kFlagsKey) {
            m_nFlags = static_cast<short>(foundation::StringToInt(value));
        } else if (key == kDefaultKey) {
            m_dDefaultValue = foundation::StringToDouble(value);
        } else if (key == kOptMinKey) {
            m_dDefaultOptMin = foundation::StringToDouble(value);
        } else if (key == kOptMaxKey) {
            m_dDefaultOptMax = foundation::StringToDouble(value);
        }
    }
}

void CMDBFunctionDefInputsSet::InitOptimizationRange()
{
    m_dDefaultOptMin = m_dDefaultValue;
    m_dDefaultOptMax = m_dDefaultValue;
    m_nFlags = 0;
}
