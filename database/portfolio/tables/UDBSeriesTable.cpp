#include "database/portfolio/tables/UDBSeriesTable.h"

#include "database/common/FieldTypes.h"
#include "database/common/TableNames.h"
#include "database/portfolio/UDBDatabase.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr const char* kDate = "[Date]";

std::string columnName(std::string name)
{
    return foundation::DotToTilde(name);
}

// Opens a closed table for one operation and closes it again afterwards.
class OpenedFor {
public:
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
    std::string column = columnName(name);
    std::transform(column.begin(), column.end(), column.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    try {
        OpenedFor scope(*this);
        if (!scope.IsOpen())
            return false;
        return CDaoTableDef::HasField(column);
    } catch (const CDaoException& e) {
        foundation::App().ReportDaoException(&e);
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
    }
    return false;
}

bool CUDBSeriesTable::AddFieldColumn(const std::string& fieldName, int typeCode)
{
    try {
        OpenedFor scope(*this);
        if (!scope.IsOpen())
            return false;
        if (HasField(fieldName))
            return false;
        std::string column = columnName(fieldName);
        if (column.empty() || column.front() != '[')
            column = kdb::Bracketed(column);
        switch (typeCode) {
        case kFieldTypeText:
            return AddField(StripColumnBrackets(column), kColumnText, 255, kColumnVariableLength);
        case kFieldTypeValue:
        case kFieldTypeSignal:
            return AddField(StripColumnBrackets(column), kColumnDouble);
        default:
            return true;
        }
    } catch (const CDaoException& e) {
        foundation::App().ReportDaoException(&e);
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
    }
    return false;
}

void CUDBSeriesTable::DeleteColumn(const std::string& name)
{
    OpenedFor scope(*this);
    if (!scope.IsOpen())
        ThrowDaoException(foundation::jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTDelF");
    DeleteField(columnName(name));
}

void CUDBSeriesTable::RenameColumn(const std::string& oldName, const std::string& newName)
{
    OpenedFor scope(*this);
    if (!scope.IsOpen())
        ThrowDaoException(foundation::jet::kItemNotFound, foundation::jettext::kItemNotFound, "DTRenF");
    RenameField(columnName(oldName), columnName(newName));
}
