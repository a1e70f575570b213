#pragma once

#include <string>
#include <vector>

// Column and index descriptions shared by record sets, table definitions and the table classes.
// Types are ADO data type codes (2 small integer, 3 integer, 5 double, 7 date, 11 boolean,
// 130 text, 203 memo, ...); attributes are the table definition's own bits (1 auto-increment,
// 2 variable length, 4 zero-length strings allowed).

// One column. The data-access classes fill name, type, size and ordinal position.
struct CDaoFieldInfo {
    std::string name; // without brackets
    short type = 0;
    long size = 0;
    long attributes = 0;
    short ordinalPosition = 0;
    bool required = false;
    bool allowZeroLength = false;
    long collatingOrder = 0;
    std::string foreignName;
    std::string sourceField;
    std::string sourceTable;
    std::string validationRule;
    std::string validationText;
    std::string defaultValue;
};

// One column of an index.
struct CDaoIndexFieldInfo {
    std::string name; // without brackets
    bool descending = false;
};

// One index. Index names are per table, as in the stored schema of every database.
struct CDaoIndexInfo {
    std::string name;
    std::vector<CDaoIndexFieldInfo> fields;
    bool primary = false;
    bool unique = false;
    bool clustered = false;
    bool ignoreNulls = false;
    bool required = false;
    bool foreign = false;
    long distinctCount = 0;
};
