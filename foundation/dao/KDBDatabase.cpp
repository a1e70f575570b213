#include "foundation/dao/KDBDatabase.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"

#include <vector>

namespace kdb {
std::string Bracketed(std::string_view name)
{
    std::string quoted(kNameOpen);
    quoted.reserve(name.size() + 2);
    for (char c : name) {
        quoted += c;
        if (c == ']')
            quoted += ']';
    }
    return quoted + kNameClose;
}
} // namespace kdb

CKDBDatabase::~CKDBDatabase()
{
    if (m_status != kKDBClosed)
        Close();
}

void CKDBDatabase::Close()
{
    foundation::Guarded([&] { CDaoDatabase::Close(); });
    m_status = kKDBClosed;
}

void CKDBDatabase::DeleteWhere(const std::string& table, const std::string& column, const foundation::DbValue& value,
                               const std::string& column2, const foundation::DbValue& value2)
{
    if (table.empty())
        return;
    auto given = [](const foundation::DbValue& v) { return v.HasValue() && !(v.GetKind() == foundation::DbValue::Kind::Text && v.TextRef().empty()); };
    std::string sql = "DELETE FROM " + kdb::Bracketed(table);
    std::vector<foundation::DbValue> params;
    if (!column.empty() && given(value)) {
        sql += " WHERE " + column + " = ?";
        params.push_back(value);
        if (!column2.empty() && given(value2)) {
            sql += " AND " + column2 + " = ?";
            params.push_back(value2);
        }
    }
    try {
        Execute(sql, params);
    } catch (CDaoException& e) {
        const long number = e.GetErrorCode();
        if (!e.HasErrorInfo() || (number != foundation::jet::kRecordDeleted && number != 0))
            foundation::App().ReportDaoException(&e);
    } catch (std::exception& e) {
        foundation::App().ReportException(&e);
    }
}
