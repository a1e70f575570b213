/*
 * Keeps the columns of one value table in step with the fields they stand for. A field name is
 * turned into its column name by writing "~" for ".", and names that are to become columns are
 * checked first. The operations share one pattern: a scope object opens the table if it is closed,
 * the change runs, and the scope closes only what it opened. HasField and AddFieldColumn turn a
 * failure into false, while deleting and renaming let it reach the caller.
 */
#include "database/portfolio/tables/UDBSeriesTable.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kDate = "[Date]";

// Takes the name by value because DotToTilde rewrites its argument in place.
std::string columnName(std::string name)
{
    return foundation::DotToTilde(name);
}

// A field's name as it comes (enclosing brackets dropped), checked before it names a column: a
// name the program would refuse as a field name never reaches the table. A column's own form
// ("~" for ".") is checked as the field name it stands for.
std::string checkedFieldName(const std::string& fieldName, const char* operation)
{
    std::string name = fieldName;
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    // The check runs on a copy because TildeToDot changes it. The returned name keeps the form it
    // came in: "[Close.1]" gives "Close.1", which columnName then makes "Close~1".
    std::string asField = name;
    if (!foundation::IsValidFieldName(foundation::TildeToDot(asField)))
        ThrowDaoException(foundation::jet::kInvalidName, foundation::jettext::kInvalidName, operation);
    return name;
}

// Opens a closed table for one operation and closes it again afterwards.
class OpenedFor {
public:
    // Scopes may nest: an inner one finds the table open, leaves m_opened false and so does not
    // close it under the outer one. Opening can end without an open table, so callers ask IsOpen
    // before they work.
    explicit OpenedFor(CUDBSeriesTable& table) : m_table(table)
    {
        if (table.GetState() != CKDBTable::kOpen) {
            table.OpenOrCreate(false, 0);
            m_opened = true;
        }
    }
    ~OpenedFor()
    {
        if (m_opened)
            m_table.Close();
    }
    bool IsOpen() const { return m_table.GetState() == CKDBTable::kOpen; }

private:
    CUDBSeriesTable& m_table;
    bool m_opened = false;
};

} // namespace

CUDBSeriesTable::CUDBSeriesTable(CUDBDatabase* database, long dataId, long groupId)
    : CUDBTable(database, TableNameFor(dataId, groupId))
{
}

std::string CUDBSeriesTable::TableNameFor(long dataId, long groupId)
{
    // A non-zero dataId wins over the group: (7, 3) names the table of series 7, (0, 3) that of
    // group 3.
    return dataId != 0 ? tables::kDataSeriesPrefix + std::to_string(dataId)
                       : tables::kGroupSeriesPrefix + std::to_string(groupId);
}

void CUDBSeriesTable::CreateFields()
{
    Guarded([&] {
        CreateField(StripColumnBrackets(kDate), kColumnDate, 0, 0);
        CreateSingleColumnIndex(kDate, true, false);
    });
}

bool CUDBSeriesTable::HasField(const std::string& name)
{
    const std::string column = foundation::Lower(columnName(name));
    return foundation::GuardedOr(false, [&] {
        OpenedFor scope(*this);
        if (!scope.IsOpen())
            return false;
        // The qualified call reaches the base lookup; an unqualified one would call this override
        // again without end.
        return CDaoTableDef::HasField(column);
    });
}

bool CUDBSeriesTable::AddFieldColumn(const std::string& fieldName, int typeCode)
{
    return foundation::GuardedOr(false, [&] {
        OpenedFor scope(*this);
        if (!scope.IsOpen())
            return false;
        const std::string column = columnName(checkedFieldName(fieldName, "DTAddF"));
        // HasField translates the name once more, which changes nothing as no "." is left. This
        // test precedes the switch, so a taken name gives false even for a type code that adds no
        // column.
        if (HasField(column))
            return false;
        switch (typeCode) {
        case kFieldTypeText:
            return AddField(column, kColumnText, 255, kColumnVariableLength);
        case kFieldTypeValue:
        case kFieldTypeSignal:
            return AddField(column, kColumnDouble);
        default:
            return true;
        }
    });
}

void CUDBSeriesTable::DeleteColumn(const std::string& name)
{
    DeleteColumns({name});
}

void CUDBSeriesTable::DeleteColumns(const std::vector<std::string>& names)
{
    OpenedFor scope(*this);
    if (!scope.IsOpen())
        ThrowDaoException(foundation::jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTDelF");
    std::vector<std::string> columns;
    // Names are only translated here, without the check or the bracket removal that a new column's
    // name gets.
    for (const std::string& name : names)
        columns.push_back(columnName(name));
    DeleteFields(columns);
}

void CUDBSeriesTable::RenameColumn(const std::string& oldName, const std::string& newName)
{
    OpenedFor scope(*this);
    if (!scope.IsOpen())
        ThrowDaoException(foundation::jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTRenF");
    // Only the new name is checked, so a column whose present name would be refused can still be
    // renamed.
    RenameField(columnName(oldName), columnName(checkedFieldName(newName, "DTRenF")));
}
