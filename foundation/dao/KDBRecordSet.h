#pragma once

#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DbValue.h"

#include <string>

class CKDBDatabase;
class CNumericMatrix;

// Base of every record set of the three databases: a set over one named table whose default
// statement is the whole table, with the defaults of its bound members restored on AddNew, and
// the filter and sort builders every table class uses.
//
// The filter builders put a "?" where the value goes and bind the value, so that no value ever
// becomes part of the SQL text; column names are the program's own bracketed constants.
class CKDBRecordSet : public CDaoRecordset {
public:
    CKDBRecordSet(CKDBDatabase* database, const std::string& tableName);
    ~CKDBRecordSet() override;

    void AddNew() override;
    std::string GetDefaultSQL() override { return m_tableName; }
    void Open(unsigned options = 0, const std::string& sql = {}) override;

    // Gives the bound members their defaults; derived sets also set m_fields here.
    virtual void SetDefaults() {}

    // The remaining rows from the current one into the matrix; false (matrix unchanged) at BOF
    // or EOF, or when a cell could not be read.
    bool GetRowsIntoMatrix(CNumericMatrix& matrix);

    // SELECT Max|Min(expression) AS Result FROM [table] with filter (its "?" bound to
    // filterParams); an empty value when there is no row or the expression names an unknown column.
    foundation::DbValue SelectMinMax(const std::string& expression, bool max, const std::string& filter = {},
                                     const std::vector<foundation::DbValue>& filterParams = {});

    // ---- filter and sort builders (each replaces the filter or the sort) ----
    void SetFilterId(const std::string& column, long id);
    void SetFilterTwoIds(const std::string& column1, long id1, const std::string& column2, long id2);
    void SetFilterIdAndNotId(const std::string& column1, long id1, const std::string& column2, long id2);
    void SetFilterNotEqual(const std::string& column, const foundation::DbValue& value);
    void SetFilterEqualAndNotEqual(const std::string& column1, const foundation::DbValue& value1,
                                   const std::string& column2, const foundation::DbValue& value2);
    void SetFilterThreeTerms(const std::string& column1, const foundation::DbValue& value1,
                             const std::string& column2, const foundation::DbValue& value2,
                             const std::string& column3, const foundation::DbValue& value3);
    void SetFilterTextAndId(const std::string& column1, const std::string& text, const std::string& column2, long id);
    void SetFilterEquals(const std::string& column, const foundation::DbValue& value);
    void ClearFilter();
    void SetSortOrder(const std::string& column, bool descending = false);
    void SetSortThreeColumns(const std::string& column1, const std::string& column2, const std::string& column3,
                             bool descending = false);

    const std::string& GetTableName() const { return m_tableName; }

protected:
    CKDBDatabase* m_kdbDatabase;
    std::string m_tableName; // between the name delimiters
};
