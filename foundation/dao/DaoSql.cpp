/*
 * Rewrites a Jet statement as SQLite SQL in stages that hand on a token list. tokenize cuts the
 * text into typed tokens with the literals already decoded. Translate walks them once, quotes the
 * names, turns literals into parameters apart from sort positions and the TOP count, and records
 * how deep in parentheses each token lies. For a SELECT, analyseSelect uses those depths to find
 * the outer clauses and to decide whether the rows belong to one table. join prints a token range
 * and gathers its values in the same pass, which keeps each "?" matched to its value. A refused
 * statement leaves as a SqlError.
 */
#include "foundation/dao/DaoSql.h"

#include "foundation/dao/DaoException.h"
#include "foundation/time/DateTime.h"

#include <charconv>
#include <cstdint>
#include <optional>

namespace foundation::daosql {

namespace {

// Word is unbracketed text, be it a keyword, a function or a bare name. Name comes from brackets
// only, so [Order] cannot be mistaken for the keyword ORDER.
enum class TokKind { Word, Name, Text, Number, Date, Param, Symbol };

struct Token {
    TokKind kind;
    std::string text; // word, name, symbol or the literal's text
    DbValue value;    // literal value
};

// A token of the statement for SQLite: SQL text, or a parameter with its value.
struct OutTok {
    TokKind kind;
    std::string sql;
    // Keeps the word of the statement even when sql is replaced: for Len( it stays LEN while sql
    // becomes length.
    std::string upper; // words only
    bool isParam = false;
    DbValue value;
    // Number of parentheses open around the token. A "(" and its ")" both carry the outer depth:
    // the tokens of COUNT(x) have depths 0, 0, 1, 0.
    int depth = 0;
};

[[noreturn]] void syntaxError(std::string_view what)
{
    throw SqlError{jet::kSyntaxError, "Syntax error in query. " + std::string(what)};
}

// Bytes from 0x80 up pass, so UTF-8 letters can form words without being decoded. The parameter is
// unsigned because a plain char may be negative and would fail that test.
bool isWordStart(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80;
}

bool isWordChar(unsigned char c)
{
    return isWordStart(c) || (c >= '0' && c <= '9');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Changes ASCII letters only. The bytes of multi-byte characters stay as they are, and the result
// does not depend on the locale.
std::string toUpper(std::string_view text)
{
    std::string out(text);
    for (auto& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return out;
}

bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

// Reads a run of digits as an integer; false when there is none.
bool readInt(std::string_view text, std::size_t& pos, int& out)
{
    const std::size_t start = pos;
    while (pos < text.size() && isDigit(text[pos]))
        ++pos;
    // Nine digits at most, so the largest value, 999999999, fits an int and from_chars cannot
    // overflow. A longer run counts as a failure, with pos already moved past it.
    if (pos == start || pos - start > 9)
        return false;
    std::from_chars(text.data() + start, text.data() + pos, out);
    return true;
}

void skipBlanks(std::string_view text, std::size_t& pos)
{
    while (pos < text.size() && text[pos] == ' ')
        ++pos;
}

// The engine's date literal: month/day/year or year-month-day, then optionally a time
// hours:minutes[:seconds] with AM or PM; or a time alone. Two-digit years 30-99 are 19xx.
std::optional<double> parseDateLiteral(std::string_view text)
{
    std::size_t pos = 0;
    skipBlanks(text, pos);
    // A literal with only a time keeps this date, 1899-12-30, which is day zero of the engine's
    // date numbers.
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
    bool haveDate = false, haveTime = false;

    int a = 0;
    const std::size_t firstStart = pos;
    if (!readInt(text, pos, a))
        return std::nullopt;
    if (pos < text.size() && (text[pos] == '/' || text[pos] == '-')) {
        // The second separator must equal this one, so 1/5-2004 is refused. The separator also
        // decides the order of the fields.
        const char sep = text[pos++];
        int b = 0, c = 0;
        if (!readInt(text, pos, b) || pos >= text.size() || text[pos] != sep)
            return std::nullopt;
        ++pos;
        const std::size_t yearStart = pos;
        if (!readInt(text, pos, c))
            return std::nullopt;
        if (sep == '/') {
            month = a, day = b, year = c;
            // The count of digits decides, not the value: 1/5/04 gives 2004 and 1/5/30 gives 1930,
            // while 1/5/0030 keeps the year 30.
            if (pos - yearStart <= 2)
                year += year < 30 ? 2000 : 1900;
        } else {
            year = a, month = b, day = c;
        }
        haveDate = true;
        skipBlanks(text, pos);
        if (pos < text.size()) {
            if (!readInt(text, pos, hour))
                return std::nullopt;
            if (pos >= text.size() || text[pos] != ':')
                return std::nullopt;
            haveTime = true;
        }
    } else if (pos < text.size() && text[pos] == ':') {
        // The number read first was the hour, not a month. Reading it again from its start leaves
        // pos on the ":", just as the date branch does, so both continue with the same code below.
        pos = firstStart;
        readInt(text, pos, hour);
        haveTime = true;
    } else {
        return std::nullopt;
    }
    if (haveTime) {
        ++pos; // ':'
        if (!readInt(text, pos, minute))
            return std::nullopt;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!readInt(text, pos, second))
                return std::nullopt;
        }
        skipBlanks(text, pos);
        if (pos + 2 <= text.size()) {
            const std::string marker = toUpper(text.substr(pos, 2));
            if (marker == "AM" || marker == "PM") {
                // With a marker the hour is on the 12-hour clock: 12 AM becomes 0, 12 PM stays 12
                // and 3 PM becomes 15. 0 AM and 13 PM are refused.
                if (hour < 1 || hour > 12)
                    return std::nullopt;
                if (marker == "AM" && hour == 12)
                    hour = 0;
                else if (marker == "PM" && hour != 12)
                    hour += 12;
                pos += 2;
            }
        }
    }
    skipBlanks(text, pos);
    // Leftover text fails the whole literal. In "9:30 XM" the marker is not recognised, pos stays
    // before it, and the literal is refused here.
    if (pos != text.size() || (!haveDate && !haveTime))
        return std::nullopt;
    // The numbers so far were only read, not checked against a calendar; whether month, day and
    // time make a real date is left to IsValid.
    const DateTime value(year, month, day, hour, minute, second);
    if (!value.IsValid())
        return std::nullopt;
    return value.Value();
}

// Each branch takes one token, moves i past it and continues. A character that fits no branch ends
// in the error of the switch, so no part of the input is dropped silently except blanks between
// tokens.
std::vector<Token> tokenize(std::string_view sql)
{
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        if (c == '[') {
            // "]]" stands for a "]" inside the name, so that no name can close its brackets early.
            std::string name;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= n)
                    syntaxError("A name in brackets is not closed.");
                if (sql[j] == ']') {
                    if (j + 1 < n && sql[j + 1] == ']') {
                        name += ']';
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += sql[j++];
            }
            // Checked on the decoded name, after "]]" has become "]". IsValidName refuses both
            // kinds of square bracket, so such a name ends here as an invalid name and not as a
            // syntax error.
            if (!IsValidName(name))
                throw SqlError{jet::kInvalidName, jettext::kInvalidName};
            tokens.push_back({TokKind::Name, std::move(name), {}});
            i = j + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            std::string text;
            std::size_t j = i + 1;
            for (;;) {
                if (j >= n)
                    syntaxError("A text value is not closed.");
                // A doubled quote of the same kind is one quote in the value: 'it''s' yields it's.
                // The other kind of quote is an ordinary character here.
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += sql[j++];
            }
            // The content goes into value and text stays empty. Translate compares token text with
            // "(" and ")", and a quoted bracket must not match there.
            tokens.push_back({TokKind::Text, {}, DbValue(std::move(text))});
            i = j + 1;
            continue;
        }
        if (c == '#') {
            const std::size_t end = sql.find('#', i + 1);
            if (end == std::string_view::npos)
                syntaxError("A date value is not closed.");
            const auto days = parseDateLiteral(sql.substr(i + 1, end - i - 1));
            if (!days)
                syntaxError("Bad date value #" + std::string(sql.substr(i + 1, end - i - 1)) + "#.");
            tokens.push_back({TokKind::Date, {}, DbValue::Date(*days)});
            i = end + 1;
            continue;
        }
        // A sign is not part of the number: -5 becomes the symbol "-" and the number 5, later
        // printed as "- ?".
        if (isDigit(c) || (c == '.' && i + 1 < n && isDigit(sql[i + 1]))) {
            std::size_t j = i;
            bool integral = true;
            while (j < n && isDigit(sql[j]))
                ++j;
            if (j < n && sql[j] == '.') {
                integral = false;
                ++j;
                while (j < n && isDigit(sql[j]))
                    ++j;
            }
            if (j < n && (sql[j] == 'e' || sql[j] == 'E')) {
                std::size_t k = j + 1;
                if (k < n && (sql[k] == '+' || sql[k] == '-'))
                    ++k;
                // The exponent is taken only when a digit follows. In 2e or 2e+ j stays on the
                // "e", and the word-character test below then reports a bad number.
                if (k < n && isDigit(sql[k])) {
                    integral = false;
                    j = k;
                    while (j < n && isDigit(sql[j]))
                        ++j;
                }
            }
            if (j < n && isWordChar(static_cast<unsigned char>(sql[j])))
                syntaxError("Bad number.");
            const std::string text(sql.substr(i, j - i));
            DbValue value;
            long long asInt = 0;
            const auto r = std::from_chars(text.data(), text.data() + text.size(), asInt);
            // A whole number too large for 64 bits, such as 9223372036854775808, falls through to
            // the double branch instead of failing.
            if (integral && r.ec == std::errc() && r.ptr == text.data() + text.size()) {
                value.SetInt(asInt);
            } else {
                double d = 0;
                std::from_chars(text.data(), text.data() + text.size(), d);
                value.SetDouble(d);
            }
            tokens.push_back({TokKind::Number, text, std::move(value)});
            i = j;
            continue;
        }
        if (isWordStart(static_cast<unsigned char>(c))) {
            std::size_t j = i + 1;
            while (j < n && isWordChar(static_cast<unsigned char>(sql[j])))
                ++j;
            tokens.push_back({TokKind::Word, std::string(sql.substr(i, j - i)), {}});
            i = j;
            continue;
        }
        if (c == '?') {
            tokens.push_back({TokKind::Param, "?", {}});
            ++i;
            continue;
        }
        // Operators and punctuation; two-character operators first.
        if (i + 1 < n) {
            const std::string_view two = sql.substr(i, 2);
            // These must be tried before the single characters. Split into "<" and "=", the
            // operator would be printed with a blank between its halves, which SQLite does not
            // accept.
            if (two == "<>" || two == "<=" || two == ">=" || two == "!=") {
                tokens.push_back({TokKind::Symbol, two == "!=" ? "<>" : std::string(two), {}});
                i += 2;
                continue;
            }
        }
        switch (c) {
        case '=':
        case '<':
        case '>':
        case '+':
        case '-':
        case '*':
        case '/':
        case '&':
        case '(':
        case ')':
        case ',':
        case '.':
            // "--" and "/*" would open comments in SQLite; they stay apart in the output.
            tokens.push_back({TokKind::Symbol, std::string(1, c), {}});
            ++i;
            continue;
        // A ";" ends up here as well, so one call cannot carry a second statement.
        default:
            syntaxError(std::string("Unexpected character '") + c + "'.");
        }
    }
    return tokens;
}

// Jet wildcards to SQLite LIKE with "\" as the escape character.
std::string likePattern(std::string_view jet)
{
    std::string out;
    out.reserve(jet.size());
    for (char c : jet) {
        switch (c) {
        case '*':
            out += '%';
            break;
        case '?':
            out += '_';
            break;
        // Jet takes these as ordinary characters, but for SQLite they are wildcards or the escape
        // sign, so they get a backslash: 50%_* becomes 50\%\_%.
        case '%':
        case '_':
        case '\\':
            out += '\\';
            out += c;
            break;
        default:
            out += c;
        }
    }
    return out;
}

bool isAggregate(std::string_view upper)
{
    static const char* const kNames[] = {"MAX",  "MIN",   "COUNT",  "SUM", "AVG", "FIRST",
                                         "LAST", "STDEV", "STDEVP", "VAR", "VARP"};
    for (const char* name : kNames)
        if (upper == name)
            return true;
    return false;
}

// Expects the name in upper case. A null result means that the caller keeps the function name as
// written.
const char* mappedFunction(std::string_view upper)
{
    if (upper == "MID")
        return "substr";
    if (upper == "LEN")
        return "length";
    if (upper == "UCASE")
        return "upper";
    if (upper == "LCASE")
        return "lower";
    if (upper == "NZ")
        return "ifnull";
    if (upper == "IIF")
        return "iif";
    return nullptr;
}

// Words that end an ORDER BY or GROUP BY list. After one of them a number is a value again: in
// GROUP BY 1 HAVING COUNT(*) > 5 the 1 stays in the text and the 5 is bound.
bool isClauseKeyword(std::string_view upper)
{
    return upper == "SELECT" || upper == "FROM" || upper == "WHERE" || upper == "HAVING" || upper == "UNION" ||
           upper == "INTO" || upper == "VALUES" || upper == "SET" || upper == "LIMIT";
}

// Prints the half-open range from begin to end with one blank between tokens; the blank keeps two
// minus signs from becoming a comment. The values are collected in the order of their "?", so a
// piece can be bound on its own or after another piece.
SqlPiece join(const std::vector<OutTok>& toks, std::size_t begin, std::size_t end)
{
    SqlPiece piece;
    for (std::size_t i = begin; i < end; ++i) {
        if (!piece.text.empty())
            piece.text += ' ';
        if (toks[i].isParam) {
            piece.text += '?';
            piece.params.push_back(toks[i].value);
        } else {
            piece.text += toks[i].sql;
        }
    }
    return piece;
}

// The isParam test matters because True, False and similar words become parameters without the
// upper-case text being cleared.
bool isWord(const OutTok& t, std::string_view upper)
{
    return t.kind == TokKind::Word && !t.isParam && t.upper == upper;
}

// A bare word passes even when it is a keyword, so callers must also check the position and the
// neighbours of the token.
bool isNameLike(const OutTok& t)
{
    return !t.isParam && (t.kind == TokKind::Name || t.kind == TokKind::Word);
}

std::string plainName(const OutTok& t)
{
    if (t.kind == TokKind::Word)
        return t.sql;
    // "name" with doubled quotes back to the name
    std::string name;
    for (std::size_t i = 1; i + 1 < t.sql.size(); ++i) {
        name += t.sql[i];
        // Skips the second quote of a doubled pair, undoing QuoteName: "a""b" in quotes gives back
        // a"b.
        if (t.sql[i] == '"')
            ++i;
    }
    return name;
}

// Splits an outer SELECT into its clauses and fills the single-table fields where the shape allows
// it. On the early returns singleTable stays false and the pieces stay empty, but the statement
// itself is still usable as a whole. It may erase tokens, so Translate must print the statement
// after this call.
void analyseSelect(std::vector<OutTok>& toks, Statement& st)
{
    st.kind = Statement::Kind::Select;
    std::size_t listBegin = 1;
    bool distinct = false;
    if (listBegin < toks.size() && (isWord(toks[listBegin], "DISTINCT") || isWord(toks[listBegin], "ALL"))) {
        distinct = isWord(toks[listBegin], "DISTINCT");
        ++listBegin;
    }
    // Depth-0 clause positions.
    std::size_t into = 0, from = 0, where = 0, order = 0;
    bool grouped = false, aggregate = false, compound = false;
    // Starts behind SELECT, so position 0 can stand for "clause absent". Words inside parentheses
    // are passed over; otherwise the WHERE of a sub-select would be taken for the outer one.
    for (std::size_t i = 1; i < toks.size(); ++i) {
        const OutTok& t = toks[i];
        if (t.depth != 0 || t.kind != TokKind::Word || t.isParam)
            continue;
        if (t.upper == "INTO" && !from && !into)
            into = i;
        else if (t.upper == "FROM" && !from)
            from = i;
        else if (t.upper == "WHERE" && from && !where)
            where = i;
        else if (t.upper == "ORDER" && i + 1 < toks.size() && isWord(toks[i + 1], "BY") && from)
            order = i;
        else if (t.upper == "GROUP" || t.upper == "HAVING")
            grouped = true;
        else if (t.upper == "UNION" || t.upper == "JOIN" || t.upper == "EXCEPT" || t.upper == "INTERSECT")
            compound = true;
    }
    const std::size_t listEnd = into ? into : (from ? from : toks.size());
    // Depth is not looked at here, so an aggregate inside an expression counts, as does one in a
    // sub-select of the list. The "(" is required because a column may bear the name of a
    // function.
    for (std::size_t i = listBegin; i + 1 < listEnd; ++i)
        if (toks[i].kind == TokKind::Word && isAggregate(toks[i].upper) && toks[i + 1].sql == "(")
            aggregate = true;

    if (into) {
        // The target is one name right before FROM: anything between would be dropped unseen.
        if (into + 1 >= toks.size() || !isNameLike(toks[into + 1]) || !from || from != into + 2)
            syntaxError("SELECT ... INTO needs a table and a FROM clause.");
        st.kind = Statement::Kind::SelectInto;
        st.intoTable = plainName(toks[into + 1]);
        // Removes INTO and the target, since SQLite has no SELECT ... INTO, and moves the later
        // positions back by two. In SELECT a INTO T FROM U WHERE ..., FROM moves from index 4 to 2
        // and WHERE from 6 to 4.
        toks.erase(toks.begin() + static_cast<std::ptrdiff_t>(into),
                   toks.begin() + static_cast<std::ptrdiff_t>(into + 2));
        from -= 2;
        if (where)
            where -= 2;
        if (order)
            order -= 2;
    }
    if (!from || distinct || grouped || aggregate || compound)
        return;
    const std::size_t fromEnd = where ? where : (order ? order : toks.size());
    const std::size_t fromLen = fromEnd - from - 1;
    // Accepts "T", "T x" and "T AS x". A list such as "A, B" also has three tokens but fails the
    // test for AS, and a bracketed source fails the name test below.
    const bool aliasOk = fromLen == 1 || (fromLen == 2 && isNameLike(toks[from + 2])) ||
                         (fromLen == 3 && isWord(toks[from + 2], "AS") && isNameLike(toks[from + 3]));
    if (!aliasOk || !isNameLike(toks[from + 1]))
        return;
    // A sub-select inside WHERE is fine; anything after ORDER BY other than the sort is not.
    st.singleTable = true;
    st.table = plainName(toks[from + 1]);
    // listEnd still holds after the erase: FROM now stands where INTO stood, so the list ends at
    // the same index.
    st.selectList = join(toks, listBegin, listEnd);
    st.from = join(toks, from + 1, fromEnd);
    if (where)
        st.where = join(toks, where + 1, order ? order : toks.size());
    // Skips two tokens, ORDER and BY, where the other clauses skip one.
    if (order)
        st.orderBy = join(toks, order + 2, toks.size());
}

} // namespace

bool IsValidName(std::string_view name)
{
    if (name.empty() || name.front() == ' ')
        return false;
    std::size_t characters = 0;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '.' || c == '!' || c == '`' || c == '[' || c == ']')
            return false;
        // Counts each UTF-8 character once by leaving out its continuation bytes, which have the
        // form 10xxxxxx. The limit is therefore 64 characters, not 64 bytes.
        if ((c & 0xC0) != 0x80)
            ++characters;
    }
    if (characters > 64)
        return false;
    // SQLite keeps names with this prefix for its own tables and indexes.
    if (name.size() >= 7 && equalsNoCase(name.substr(0, 7), "sqlite_"))
        return false;
    // A column with this name would hide SQLite's own row number under it, which statements that
    // address rows by rowid may need.
    return !equalsNoCase(name, "_rowid_");
}

// Checks first and then doubles inner quotes, so a"b becomes "a""b". Without the doubling the name
// would end early and its rest would be read as SQL.
std::string QuoteName(std::string_view name)
{
    if (!IsValidName(name))
        throw SqlError{jet::kInvalidName, jettext::kInvalidName};
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (char c : name) {
        quoted += c;
        if (c == '"')
            quoted += '"';
    }
    quoted += '"';
    return quoted;
}

// Walks the tokens once with one token of look-back (lastWordIs, on what was already emitted) and
// up to two of look-ahead. Values from params and literals from the text end up in one parameter
// list, in the order in which they appear.
Statement Translate(std::string_view jetSql, const std::vector<DbValue>* params)
{
    const std::vector<Token> tokens = tokenize(jetSql);
    if (tokens.empty())
        syntaxError("Empty statement.");

    Statement st;
    std::vector<OutTok> out;
    out.reserve(tokens.size() + 4);
    std::size_t nextParam = 0;
    int depth = 0;
    int orderDepth = -1; // depth of an ORDER BY or GROUP BY clause in progress
    auto lastWordIs = [&](std::string_view upper) { return !out.empty() && isWord(out.back(), upper); };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        // Takes the depth before the token is processed. An opening parenthesis thus keeps the
        // outer depth, and a closing one is corrected below.
        OutTok o{t.kind, {}, {}, false, {}, depth};
        const bool callFollows =
            i + 1 < tokens.size() && tokens[i + 1].kind == TokKind::Symbol && tokens[i + 1].text == "(";
        switch (t.kind) {
        case TokKind::Name:
            o.sql = QuoteName(t.text);
            break;
        case TokKind::Text:
            o.isParam = true;
            // Only a literal directly after LIKE is a pattern; elsewhere "*" and "?" in a text are
            // plain characters. The ESCAPE clause is needed because SQLite's LIKE has no escape
            // character by default. LIKE "a_*" becomes LIKE ? ESCAPE '\' with the value a\_%.
            if (lastWordIs("LIKE")) {
                o.value = DbValue(likePattern(t.value.TextRef()));
                out.push_back(std::move(o));
                out.push_back({TokKind::Word, "ESCAPE", "ESCAPE", false, {}, depth});
                out.push_back({TokKind::Symbol, "'\\'", {}, false, {}, depth});
                continue;
            }
            o.value = t.value;
            break;
        case TokKind::Date:
            o.isParam = true;
            o.value = t.value;
            break;
        case TokKind::Number:
            // SQLite reads a whole number in ORDER BY or GROUP BY as a column position only when
            // it stands in the text; bound as a parameter it would be a constant and sort nothing.
            // Inside a call such as Mid(x, 2) the depth is greater, so that 2 is bound.
            if (orderDepth == depth) {
                o.sql = t.text; // a column position, not a value
            } else {
                o.isParam = true;
                o.value = t.value;
            }
            break;
        case TokKind::Param:
            // Without a params list even the first "?" is an error, so an unbound parameter cannot
            // reach SQLite.
            if (!params || nextParam >= params->size())
                syntaxError("More parameters than values.");
            o.isParam = true;
            o.value = (*params)[nextParam++];
            break;
        case TokKind::Symbol:
            if (t.text == "(") {
                ++depth;
            } else if (t.text == ")") {
                if (--depth < 0)
                    syntaxError("Unbalanced parentheses.");
                o.depth = depth;
                // The sub-select that held the sort list has closed. Left set, the depth would
                // match the next, unrelated parentheses and keep their numbers in the text.
                if (orderDepth > depth)
                    orderDepth = -1;
            }
            if (t.text == "&")
                o.sql = "||";
            else if (t.text == "*" && lastWordIs("DELETE"))
                continue; // DELETE * FROM
            else
                o.sql = t.text;
            break;
        case TokKind::Word: {
            o.upper = toUpper(t.text);
            o.sql = t.text;
            const std::string& u = o.upper;
            if (u == "TRUE" || u == "FALSE") {
                o.isParam = true;
                o.value = DbValue(u == "TRUE");
            } else if (u == "MOD") {
                o.kind = TokKind::Symbol;
                o.sql = "%";
            } else if (u == "DISTINCTROW") {
                // Only as the select's option: every row of a one-table select is distinct anyway.
                if (!lastWordIs("SELECT"))
                    syntaxError("DISTINCTROW belongs right after SELECT.");
                // Nothing is emitted, so the last word is still SELECT and a TOP that follows is
                // recognised.
                continue;
            } else if (u == "TOP" && (lastWordIs("SELECT") || lastWordIs("DISTINCT") || lastWordIs("ALL"))) {
                if (i + 1 >= tokens.size() || tokens[i + 1].kind != TokKind::Number ||
                    tokens[i + 1].value.GetKind() != DbValue::Kind::Int)
                    syntaxError("TOP needs a whole number.");
                if (i + 2 < tokens.size() && tokens[i + 2].kind == TokKind::Word &&
                    equalsNoCase(tokens[i + 2].text, "PERCENT"))
                    syntaxError("TOP ... PERCENT is not supported.");
                // The count leaves the text and returns as LIMIT at the end: SELECT TOP 5 * FROM T
                // becomes SELECT * FROM T LIMIT 5. The clause pieces do not contain it, so whoever
                // builds a statement from them must apply limit separately.
                if (depth == 0)
                    st.limit = tokens[i + 1].value.AsInt();
                else
                    syntaxError("TOP inside a sub-select is not supported.");
                ++i;
                continue;
            } else if ((u == "NOW" || u == "DATE") && i + 2 < tokens.size() && tokens[i + 1].text == "(" &&
                       tokens[i + 2].text == ")") {
                // The clock is read during translation. Running the translated statement again
                // later uses the same moment.
                const DateTime now = DateTime::Now();
                o.isParam = true;
                o.value = DbValue::Date(u == "NOW" ? now.Value() : now.DatePart().Value());
                o.kind = TokKind::Date;
                i += 2;
            } else if (callFollows) {
                // Done only when "(" follows, so a column called Len keeps its name.
                if (const char* name = mappedFunction(u))
                    o.sql = name;
            }
            if (!o.isParam && depth == orderDepth && isClauseKeyword(u))
                orderDepth = -1;
            // Looks at the emitted words, so BY counts only right after ORDER or GROUP. From here
            // on, numbers at this depth stay in the text.
            if (!o.isParam && u == "BY" && (lastWordIs("ORDER") || lastWordIs("GROUP")))
                orderDepth = depth;
            break;
        }
        }
        out.push_back(std::move(o));
    }
    if (depth != 0)
        syntaxError("Unbalanced parentheses.");
    // Surplus values are refused too: a wrong count suggests that values and placeholders no
    // longer belong together.
    if (params && nextParam != params->size())
        syntaxError("More values than parameters.");
    if (out.empty())
        syntaxError("Empty statement.");

    if (isWord(out.front(), "SELECT"))
        analyseSelect(out, st);
    st.sql = join(out, 0, out.size());
    // -1 means no TOP was given, while TOP 0 is kept and yields LIMIT 0.
    if (st.limit >= 0)
        st.sql.text += " LIMIT " + std::to_string(st.limit);
    return st;
}

} // namespace foundation::daosql
