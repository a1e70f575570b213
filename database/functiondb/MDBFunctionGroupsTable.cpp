#include "database/functiondb/MDBFunctionGroupsTable.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"

#include <string_view>

namespace {

using Table = CMDBFunctionGroupsTable;

constexpr std::string_view kGroupKey = "GROUP: ";
constexpr std::string_view kTypeKey = "   G_TYPE: ";
constexpr std::string_view kDescKey = "   G_DESC: ";
constexpr std::string_view kLockedLine = "   G_LOCKED";

} // namespace

CMDBFunctionGroupsTable::CMDBFunctionGroupsTable(CKDBDatabase* database) : CMDBTable(database, tables::kFunctionGroups)
{
}

void CMDBFunctionGroupsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kFunctionGroupId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CMDBFunctionGroupsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddTextColumn(*this, kName);
        AddColumn(*this, kOrder, kColumnShort);
        AddMemoColumn(*this, kDescription);
        AddColumn(*this, kLock, kColumnShort);
        AddColumn(*this, kType, kColumnShort);
        CreateSingleColumnIndex(kFunctionGroupId, true, false);
    });
}

void CMDBFunctionGroupsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 4)
        RecreatePrimaryIndex(kFunctionGroupId);
}

CMDBFunctionGroupsSet::CMDBFunctionGroupsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kFunctionGroups)
{
    SetDefaults();
}

void CMDBFunctionGroupsSet::SetDefaults()
{
    m_strName.clear();
    m_nOrder = 0;
    m_strDescription.clear();
    m_nLock = 0;
    m_nType = 0;
    m_nFields = 6;
}

void CMDBFunctionGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, Table::kFunctionGroupId, m_lFunctionGroupId);
    ExchangeText(fx, Table::kName, m_strName);
    ExchangeShort(fx, Table::kOrder, m_nOrder);
    ExchangeText(fx, Table::kDescription, m_strDescription);
    ExchangeShort(fx, Table::kLock, m_nLock);
    ExchangeShort(fx, Table::kType, m_nType);
}

std::string CMDBFunctionGroupsSet::GetDescriptionText(bool generate) const
{
    if (!m_strDescription.empty() || !generate)
        return m_strDescription;
    const char* kind = m_nType >= 0 && m_nType < kFunctionDefKindCount ? FunctionDefKindLowerNames[m_nType] : "";
    return std::string("The collection of ") + kind + "s that you call " + m_strName + ".";
}

void CMDBFunctionGroupsSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, std::string(kGroupKey) + m_strName);
    const char* kind = m_nType == kFunctionDefSystem ? "system" : m_nType == kFunctionDefAlert ? "alert" : "function";
    WriteTextLine(out, std::string(kTypeKey) + kind);
    if (!m_strDescription.empty())
        WriteTextLine(out, std::string(kDescKey) + m_strDescription);
    if (m_nLock > 0)
        WriteTextLine(out, kLockedLine);
    WriteTextLine(out, "");
}

void CMDBFunctionGroupsSet::ReadText(std::istream& in, bool overwrite)
{
    const bool apply = m_nLock == 0 || overwrite;
    if (apply) {
        m_nType = 0;
        m_strDescription.clear();
    }
    std::string line;
    while (database::ReadTextLine(in, line) && !line.empty()) {
        if (!apply)
            continue;
        if (database::StartsWith(line, kTypeKey)) {
            const std::string_view value = std::string_view(line).substr(kTypeKey.size());
            if (value == "system")
                m_nType = kFunctionDefSystem;
            else if (value == "alert")
                m_nType = kFunctionDefAlert;
        } else if (database::StartsWith(line, kDescKey)) {
            m_strDescription = line.substr(kDescKey.size());
        } else if (line == kLockedLine) {
            m_nLock = kLockedValue;
        }
    }
    if (m_nOrder == 0)
        AssignNextOrder();
}

void CMDBFunctionGroupsSet::AssignNextOrder()
{
    m_nOrder = 1;
    CMDBFunctionGroupsSet last(m_pKDBDatabase);
    last.SetFilterId(Table::kType, m_nType);
    last.SetSortOrder(Table::kOrder, true);
    last.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    if (!last.IsEOF())
        m_nOrder = static_cast<short>(last.m_nOrder + 1);
    last.Close();
}
