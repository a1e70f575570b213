#pragma once

#include <string>
#include <vector>

// Column and index descriptions shared by record sets, table definitions and the table classes.
// Types are ADO data type codes (2 small integer, 3 integer, 5 double, 7 date, 11 boolean,
// 130 text, 203 memo, ...); attributes are the table definition's own bits (1 auto-increment,
// 2 variable length, 4 zero-length strings allowed).

// One column. The data-access classes fill name, type, size and ordinal position.
struct CDaoFieldInfo {
    std::string m_strName; // without brackets
    short m_nType = 0;
    long m_lSize = 0;
    long m_lAttributes = 0;
    short m_nOrdinalPosition = 0;
    bool m_bRequired = false;
    bool m_bAllowZeroLength = false;
    long m_lCollatingOrder = 0;
    std::string m_strForeignName;
    std::string m_strSourceField;
    std::string m_strSourceTable;
    std::string m_strValidationRule;
    std::string m_strValidationText;
    std::string m_strDefaultValue;
};

// One column of an index.
struct CDaoIndexFieldInfo {
    std::string m_strName; // without brackets
    bool m_bDescending = false;
};

// One index. Index names are per table, as in the stored schema of every database.
struct CDaoIndexInfo {
    std::string m_strName;
    std::vector<CDaoIndexFieldInfo> m_fields;
    bool m_bPrimary = false;
    bool m_bUnique = false;
    bool m_bClustered = false;
    bool m_bIgnoreNulls = false;
    bool m_bRequired = false;
    bool m_bForeign = false;
    long m_lDistinctCount = 0;
};
