/*
 * Keeps the groups of definitions as database rows and converts a row to and from its indented
 * text block in function files. The table class sets up columns and index, while the record set
 * binds one row to its members. WriteText emits the whole block, but ReadText expects its caller
 * to have taken the "GROUP: " line and stored the name. Reading stops at the block's empty line
 * and ends by giving the group a position if it has none.
 */
#include "database/functiondb/MDBFunctionGroupsTable.h"

#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"

#include <string_view>

namespace {

using Table = CMDBFunctionGroupsTable;

// The keys include their indentation and trailing blank, because the reader matches them as exact
// prefixes and takes the rest of the line as the value.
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
    m_name.clear();
    m_order = 0;
    m_description.clear();
    m_lock = 0;
    m_type = 0;
    // Matches the six Exchange calls in DoFieldExchange, the id included; a new column has to
    // change both.
    m_fields = 6;
}

void CMDBFunctionGroupsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, Table::kFunctionGroupId, m_functionGroupId);
    ExchangeText(fx, Table::kName, m_name);
    ExchangeShort(fx, Table::kOrder, m_order);
    ExchangeText(fx, Table::kDescription, m_description);
    ExchangeShort(fx, Table::kLock, m_lock);
    ExchangeShort(fx, Table::kType, m_type);
}

std::string CMDBFunctionGroupsSet::GetDescriptionText(bool generate) const
{
    if (!m_description.empty() || !generate)
        return m_description;
    // The range check keeps a stored kind outside 0 to 5 from indexing past the array of names.
    const char* kind = m_type >= 0 && m_type < kFunctionDefKindCount ? FunctionDefKindLowerNames[m_type] : "";
    return std::string("The collection of ") + kind + "s that you call " + m_name + ".";
}

void CMDBFunctionGroupsSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, std::string(kGroupKey) + database::EscapeLineValue(m_name));
    // Kinds other than system and alert are written as "function", which ReadText turns into kind
    // 0.
    const char* kind = m_type == kFunctionDefSystem ? "system" : m_type == kFunctionDefAlert ? "alert" : "function";
    WriteTextLine(out, std::string(kTypeKey) + kind);
    if (!m_description.empty())
        WriteTextLine(out, std::string(kDescKey) + database::EscapeLineValue(m_description));
    // The file says just that a lock exists: a stored lock of 3 is read back as kLockedValue, 10.
    if (m_lock > 0)
        WriteTextLine(out, kLockedLine);
    WriteTextLine(out, "");
}

void CMDBFunctionGroupsSet::ReadText(std::istream& in, bool overwrite)
{
    const bool apply = m_lock == 0 || overwrite;
    if (apply) {
        // Both are reset because an absent line carries meaning: no type line leaves kind 0, no
        // description line leaves an empty text.
        m_type = 0;
        m_description.clear();
    }
    std::string line;
    while (database::ReadTextLine(in, line) && !line.empty()) {
        // The lines of a protected group are still consumed, so that the stream ends up behind its
        // block.
        if (!apply)
            continue;
        if (database::StartsWith(line, kTypeKey)) {
            const std::string_view value = std::string_view(line).substr(kTypeKey.size());
            if (value == "system")
                m_type = kFunctionDefSystem;
            else if (value == "alert")
                m_type = kFunctionDefAlert;
        } else if (database::StartsWith(line, kDescKey)) {
            m_description = database::UnescapeLineValue(std::string_view(line).substr(kDescKey.size()));
        } else if (line == kLockedLine) {
            m_lock = kLockedValue;
        }
    }
    // This waits until the loop is done, since positions are counted per kind and the kind may
    // come from the file.
    if (m_order == 0)
        AssignNextOrder();
}

void CMDBFunctionGroupsSet::AssignNextOrder()
{
    // The value 1 stands if the kind has no groups yet. Otherwise the row with the highest order
    // comes first and is counted on: orders 1, 2 and 5 give 6, so gaps are not filled.
    m_order = 1;
    CMDBFunctionGroupsSet last(m_kdbDatabase);
    last.SetFilterId(Table::kType, m_type);
    last.SetSortOrder(Table::kOrder, true);
    last.Open(kDaoFirstRowOnly | kDaoForwardOnly | kDaoReadOnly);
    if (!last.IsEOF())
        m_order = static_cast<short>(last.m_order + 1);
    last.Close();
}
