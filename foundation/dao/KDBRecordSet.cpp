#include "foundation/dao/KDBRecordSet.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/numeric/MissingValue.h"
#include "foundation/numeric/NumericMatrix.h"

using foundation::DbValue;

namespace {

// A cell as the matrix takes it: numbers, dates and booleans (true is -1); anything else is the
// missing value, as for any value that is not a number.
bool cellToDouble(const DbValue& v, double& out)
{
    switch (v.GetKind()) {
    case DbValue::Kind::Bool:
        out = v.IntRef() ? -1.0 : 0.0;
        return true;
    case DbValue::Kind::Int:
        out = static_cast<double>(v.IntRef());
        return true;
    case DbValue::Kind::Double:
    case DbValue::Kind::Date:
        out = v.DoubleRef();
        return true;
    default:
        out = foundation::kMissingValue;
        return true;
    }
}

} // namespace

CKDBRecordSet::CKDBRecordSet(CKDBDatabase* database, const std::string& tableName)
    : CDaoRecordset(database), m_kdbDatabase(database), m_tableName(kdb::Bracketed(tableName))
{
}

CKDBRecordSet::~CKDBRecordSet()
{
    try {
        if (IsOpen())
            CDaoRecordset::Close();
    } catch (const std::exception& e) {
        foundation::App().ReportAnyException(e);
    }
}

void CKDBRecordSet::AddNew()
{
    CDaoRecordset::AddNew();
    SetDefaults();
}

void CKDBRecordSet::Open(unsigned options, const std::string& sql)
{
    CDaoRecordset::Open(options, sql);
}

bool CKDBRecordSet::GetRowsIntoMatrix(CNumericMatrix& matrix)
{
    return foundation::GuardedOr(false, [&] {
        if (IsBOF() || IsEOF())
            return false;
        const foundation::DbValueArray rows = GetRows(-1, DbValue(0));
        return matrix.LoadFromSafeArray(
            static_cast<int>(rows.Columns()), static_cast<int>(rows.Rows()),
            [&rows](int column, int row, double& value) { return cellToDouble(rows.At(column, row), value); });
    });
}

DbValue CKDBRecordSet::SelectMinMax(const std::string& expression, bool max, const std::string& filter,
                                    const std::vector<DbValue>& filterParams)
{
    DbValue result;
    try {
        CDaoRecordset set(m_database);
        set.m_filter = filter;
        set.m_filterParams = filterParams;
        set.Open(kDaoReadOnly,
                 std::string("SELECT ") + (max ? "Max" : "Min") + "(" + expression + ") AS Result FROM " + m_tableName);
        if (set.IsOpen() && !set.IsEOF())
            set.GetFieldValueByName("Result", result);
        set.Close();
    } catch (const CDaoException& e) {
        if (e.GetErrorCode() != foundation::jet::kTooFewParameters || !e.HasErrorInfo())
            foundation::App().ReportDaoException(&e);
        return DbValue();
    } catch (const std::exception& e) {
        foundation::App().ReportException(&e);
        return DbValue();
    }
    return result;
}

void CKDBRecordSet::SetFilterId(const std::string& column, long id)
{
    m_filter = column + " = ?";
    m_filterParams = {DbValue(id)};
}

void CKDBRecordSet::SetFilterTwoIds(const std::string& column1, long id1, const std::string& column2, long id2)
{
    m_filter = column1 + " = ? AND " + column2 + " = ?";
    m_filterParams = {DbValue(id1), DbValue(id2)};
}

void CKDBRecordSet::SetFilterIdAndNotId(const std::string& column1, long id1, const std::string& column2, long id2)
{
    m_filter = column1 + " = ? AND " + column2 + " <> ?";
    m_filterParams = {DbValue(id1), DbValue(id2)};
}

void CKDBRecordSet::SetFilterNotEqual(const std::string& column, const DbValue& value)
{
    m_filter = column + " <> ?";
    m_filterParams = {value};
}

void CKDBRecordSet::SetFilterEqualAndNotEqual(const std::string& column1, const DbValue& value1,
                                              const std::string& column2, const DbValue& value2)
{
    m_filter = column1 + " = ? AND " + column2 + " <> ?";
    m_filterParams = {value1, value2};
}

void CKDBRecordSet::SetFilterThreeTerms(const std::string& column1, const DbValue& value1, const std::string& column2,
                                        const DbValue& value2, const std::string& column3, const DbValue& value3)
{
    m_filter = column1 + " = ? AND " + column2 + " = ? AND " + column3 + " = ?";
    m_filterParams = {value1, value2, value3};
}

void CKDBRecordSet::SetFilterTextAndId(const std::string& column1, const std::string& text, const std::string& column2,
                                       long id)
{
    m_filter = column1 + " = ? AND " + column2 + " = ?";
    m_filterParams = {DbValue(text), DbValue(id)};
}

void CKDBRecordSet::SetFilterEquals(const std::string& column, const DbValue& value)
{
    m_filter = column + " = ?";
    m_filterParams = {value};
}

void CKDBRecordSet::ClearFilter()
{
    m_filter.clear();
    m_filterParams.clear();
}

void CKDBRecordSet::SetSortOrder(const std::string& column, bool descending)
{
    m_sort = column + (descending ? " DESC" : "");
}

void CKDBRecordSet::SetSortThreeColumns(const std::string& column1, const std::string& column2,
                                        const std::string& column3, bool descending)
{
    m_sort = column1 + (descending ? " DESC, " : ", ") + column2 + ", " + column3;
}
