#pragma once

// Every table of a portfolio file as text, rows in rowid order: taken before and after a call that
// must be refused, to show that it wrote nothing. Read straight from SQLite, past the data-access
// layer whose behaviour is under test.

#include "foundation/dao/DaoDatabase.h"
#include "platform/SqliteConnection.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace automationtest {

inline std::string PortfolioSnapshot(CDaoDatabase& database)
{
    sqlite3* db = database.Connection()->Handle();
    auto rows = [db](const std::string& sql, std::string& text) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            text += "<" + sql + ": " + sqlite3_errmsg(db) + ">\n";
            return;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                text += (value ? value : "<null>") + std::string("|");
            }
            text += "\n";
        }
        sqlite3_finalize(statement);
    };
    std::string names;
    rows("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", names);
    std::string text;
    std::size_t start = 0;
    for (std::size_t end = names.find('\n'); end != std::string::npos; start = end + 1, end = names.find('\n', start)) {
        const std::string table = names.substr(start, end - start - 1); // without the closing "|"
        text += table + "\n";
        rows("SELECT * FROM \"" + table + "\" ORDER BY rowid", text);
    }
    return text;
}

} // namespace automationtest
