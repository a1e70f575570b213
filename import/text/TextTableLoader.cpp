#include "import/text/TextTableLoader.h"

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoSql.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/DateTimeFormat.h"
#include "import/text/TextFileValidator.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace {

enum class Kind { Text, Number, Date };

struct Column {
    std::string name;
    Kind kind = Kind::Text;
    int width = 0;
};

struct Section {
    bool header = true;
    bool fixed = false;
    char delimiter = ',';
    char decimal = '.';
    CDateTimeFormat dateFormat;
    std::vector<Column> columns;
};

std::string upper(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string trimBlanks(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Section readSection(const std::filesystem::path& schema, const std::string& fileName)
{
    std::ifstream in(schema, std::ios::binary);
    if (!in)
        throw std::runtime_error("The file schema.ini could not be opened.");
    const std::string name = "[" + upper(fileName) + "]";
    std::string line;
    bool found = false;
    while (!found && std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        found = upper(line).compare(0, name.size(), name) == 0;
    }
    if (!found)
        throw std::runtime_error("schema.ini holds no section for " + fileName + ".");
    Section section;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            break;
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = upper(trimBlanks(line.substr(0, equals)));
        const std::string value = trimBlanks(line.substr(equals + 1));
        const std::string upperValue = upper(value);
        if (key == "COLNAMEHEADER") {
            section.header = upperValue == "TRUE";
        } else if (key == "FORMAT") {
            section.fixed = upperValue == "FIXEDLENGTH";
            section.delimiter = upperValue == "TABDELIMITED"                                        ? '\t'
                                : upperValue.compare(0, 10, "DELIMITED(") == 0 && value.size() > 10 ? value[10]
                                                                                                    : ',';
        } else if (key == "DECIMALSYMBOL") {
            section.decimal = value.empty() ? '.' : value[0];
        } else if (key == "DATETIMEFORMAT") {
            section.dateFormat = CTextFileValidator::DateTimeFormatFromSchema(value, 0);
        } else if (key.compare(0, 3, "COL") == 0) {
            const size_t index = static_cast<size_t>(foundation::StringToInt(key.substr(3)));
            if (index != section.columns.size() + 1)
                throw std::runtime_error("schema.ini: the columns of " + fileName + " are not numbered in order.");
            Column column;
            std::string rest;
            if (!value.empty() && value[0] == '"') {
                const auto close = value.find('"', 1);
                column.name = value.substr(1, close == std::string::npos ? std::string::npos : close - 1);
                rest = close == std::string::npos ? std::string() : value.substr(close + 1);
            } else {
                const auto blank = value.find(' ');
                column.name = value.substr(0, blank);
                rest = blank == std::string::npos ? std::string() : value.substr(blank);
            }
            rest = upper(rest);
            const auto width = rest.find("WIDTH");
            if (width != std::string::npos) {
                column.width = foundation::StringToInt(rest.substr(width + 5));
                rest = rest.substr(0, width);
            }
            rest = trimBlanks(rest);
            column.kind = rest == "DATETIME"                                         ? Kind::Date
                          : rest == "DOUBLE" || rest == "FLOAT" || rest == "INTEGER" ? Kind::Number
                                                                                     : Kind::Text;
            // Column names reach SQL only through the one quoting function, which checks them.
            foundation::daosql::QuoteName(column.name);
            section.columns.push_back(column);
        }
    }
    if (section.columns.empty())
        throw std::runtime_error("schema.ini: the section of " + fileName + " names no columns.");
    return section;
}

std::string_view trimView(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Splits the line into the section's columns; the cells point into the line, or into scratch for a
// quoted cell (its quotes removed, doubled quotes made single).
void splitLine(const std::string& line, const Section& section, std::vector<std::string_view>& cells,
               std::vector<std::string>& scratch)
{
    cells.clear();
    size_t pos = 0;
    for (size_t c = 0; c < section.columns.size(); ++c) {
        const Column& column = section.columns[c];
        std::string_view cell;
        if (pos <= line.size()) {
            if (section.fixed) {
                const size_t width = column.width > 0 ? static_cast<size_t>(column.width) : std::string::npos;
                cell = std::string_view(line).substr(std::min(pos, line.size()), width);
                pos = width == std::string::npos ? line.size() + 1 : pos + width;
            } else {
                bool quoted = false;
                size_t end = pos;
                while (end < line.size() && (quoted || line[end] != section.delimiter)) {
                    if (line[end] == '"')
                        quoted = !quoted;
                    ++end;
                }
                cell = std::string_view(line).substr(pos, end - pos);
                pos = end + 1;
            }
        }
        cell = trimView(cell);
        if (cell.find('"') != std::string_view::npos) {
            scratch[c].assign(cell);
            foundation::UnquoteText(scratch[c]);
            cell = scratch[c];
        }
        cells.push_back(cell);
    }
}

// A number as the text driver reads it: blanks around, an optional sign, the section's decimal
// symbol, an optional exponent; false for anything else.
bool parseNumber(std::string_view cell, char decimal, std::string& buffer, double& value)
{
    if (!cell.empty() && cell.front() == '+')
        cell.remove_prefix(1);
    if (cell.empty() || cell.front() == '+')
        return false;
    if (decimal != '.') {
        buffer.assign(cell);
        for (char& c : buffer) {
            if (c == '.')
                return false;
            if (c == decimal)
                c = '.';
        }
        cell = buffer;
    }
    const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    if (error != std::errc() || end != cell.data() + cell.size())
        return false;
    return std::isfinite(value);
}

} // namespace

TextTableResult LoadTextTable(CDaoDatabase& database, const std::string& table, const std::string& schemaFolder,
                              const std::string& workingCopyPath, bool temporary)
{
    const std::string fileName = std::filesystem::path(workingCopyPath).filename().string();
    const Section section = readSection(std::filesystem::path(schemaFolder) / "schema.ini", fileName);
    std::ifstream in(workingCopyPath, std::ios::binary);
    if (!in)
        throw std::runtime_error("The file " + fileName + " could not be opened.");

    TextTableResult result;
    std::string create =
        std::string(temporary ? "CREATE TEMP TABLE " : "CREATE TABLE ") + foundation::daosql::QuoteName(table) + " (";
    std::string insert = "INSERT INTO " + foundation::daosql::QuoteName(table) + " VALUES (";
    for (size_t i = 0; i < section.columns.size(); ++i) {
        const Column& column = section.columns[i];
        result.columns.push_back(column.name);
        create += (i ? ", " : "") + foundation::daosql::QuoteName(column.name) +
                  (column.kind == Kind::Text   ? " VARCHAR(255) COLLATE NOCASE"
                   : column.kind == Kind::Date ? " DATETIME REAL"
                                               : " DOUBLE");
        insert += i ? ", ?" : "?";
    }
    create += ")";
    insert += ")";

    database.PrepareForWrite();
    platform::SqliteConnection& connection = *database.Connection();
    connection.Exec("SAVEPOINT text_table_load");
    try {
        connection.Exec(create);
        const auto statement = connection.Prepare(insert);
        std::string line;
        bool headerPending = section.header;
        std::vector<std::string_view> cells;
        std::vector<std::string> scratch(section.columns.size());
        std::string numberBuffer;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (trimView(line).empty())
                continue;
            if (headerPending) {
                headerPending = false;
                continue;
            }
            splitLine(line, section, cells, scratch);
            for (size_t i = 0; i < cells.size(); ++i) {
                const int index = static_cast<int>(i) + 1;
                const std::string_view cell = cells[i];
                if (cell.empty()) {
                    statement->BindNull(index);
                    continue;
                }
                switch (section.columns[i].kind) {
                case Kind::Text:
                    statement->BindText(index, cell);
                    break;
                case Kind::Number: {
                    double value = 0;
                    if (parseNumber(cell, section.decimal, numberBuffer, value)) {
                        statement->BindDouble(index, value);
                    } else {
                        statement->BindNull(index);
                        ++result.rejectedCells;
                    }
                    break;
                }
                case Kind::Date: {
                    const foundation::DateTime date = foundation::ParseDateTime(cell, section.dateFormat);
                    if (date.IsValid()) {
                        statement->BindDouble(index, date.Value());
                    } else {
                        statement->BindNull(index);
                        ++result.rejectedCells;
                    }
                    break;
                }
                }
            }
            statement->Run();
            ++result.rows;
        }
    } catch (...) {
        connection.Exec("ROLLBACK TO text_table_load");
        connection.Exec("RELEASE text_table_load");
        throw;
    }
    connection.Exec("RELEASE text_table_load");
    database.RefreshTableDefs();
    return result;
}
