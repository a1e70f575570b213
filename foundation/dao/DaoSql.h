#pragma once

#include "foundation/dao/DbValue.h"

#include <string>
#include <string_view>
#include <vector>

// Turns the SQL text that the program builds in the original engine's dialect into SQLite SQL in
// which every value is a bound parameter.
//
// The program writes names in brackets ([Field ID]), text values between double (or single)
// quotes with the quote doubled inside, dates between "#" (#01/05/2004 9:30:00#), numbers, True
// and False; it uses SELECT TOP n, SELECT ... INTO, DELETE * FROM, "&" for joining texts, Mod,
// and the wildcards "*" and "?" in LIKE patterns. The translation replaces every value by "?"
// and keeps it aside, quotes every name after checking it, and rejects what has no place in one
// statement (";", comments, unknown characters): outside text can no longer add statements or
// smuggle a value into the SQL text.
namespace foundation::daosql {

// A part of a translated statement with its parameters in order.
struct SqlPiece {
    std::string text;
    std::vector<DbValue> params;

    bool empty() const { return text.empty(); }
};

struct Statement {
    enum class Kind { Select, SelectInto, Other };
    Kind kind = Kind::Other;
    SqlPiece sql; // the whole statement for SQLite

    // A select from one table without grouping, aggregates or DISTINCT: its rows map one to
    // one onto table rows, so that record sets can address them by rowid.
    bool singleTable = false;
    std::string table; // the table's name as written, without brackets
    SqlPiece selectList;
    SqlPiece from; // the FROM clause without the keyword (table and alias)
    SqlPiece where;
    SqlPiece orderBy;
    long long limit = -1; // from TOP n

    // SELECT ... INTO: the target and the select without its INTO clause.
    std::string intoTable;
};

// A statement the translation cannot accept: the Jet number and the description.
struct SqlError {
    long number;
    std::string message;
};

// Throws SqlError. params: values for "?" placeholders in the text (none allowed without).
Statement Translate(std::string_view jetSql, const std::vector<DbValue>* params = nullptr);

// A table, column or index name the program may use: 1 to 64 characters, no control
// characters, none of . ! ` [ ], no leading blank, not reserved by the engine.
bool IsValidName(std::string_view name);
// The name between double quotes (a quote inside doubled); throws SqlError 3125 when invalid.
std::string QuoteName(std::string_view name);

} // namespace foundation::daosql
