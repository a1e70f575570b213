/*
 * Builds a seed database from a folder with two CSV tables and a text file of definitions. Build
 * works in a temporary file: it creates the tables, fills them inside one transaction and renames
 * the file to its final name after commit and close. Topologies come before components, because
 * component rows are checked against the codes that addTopologies returns. The definitions reader
 * scans for explicit ids first, then stores rows while it reads, and fills in step targets and
 * input counts last. Bad source data raises SeedError, which Build turns into a message and a
 * false result after removing the temporary file.
 */
#include "database/functiondb/MDBSeedBuilder.h"

#include "database/common/TableNames.h"
#include "database/functiondb/MDBComponentsTable.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSettingsTable.h"
#include "database/functiondb/MDBSolutionInfoTable.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/functiondb/MDBTopologiesTable.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoTableDef.h"
#include "foundation/text/StringHelpers.h"
#include "platform/SqliteConnection.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

namespace database {

namespace {

// Problems in the source files are reported with this type; Build catches it as std::exception,
// whereas database errors arrive as CDaoException and get their own prefix.
struct SeedError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The seed file while it is being built: created empty and treated as open and valid.
class SeedDatabase : public CMDBDatabase {
public:
    void CreateFile(const std::string& path)
    {
        Create(path, GetConnectText());
        m_status = kKDBOpen;
    }
};

std::string readWholeFile(const fs::path& path)
{
    // Binary mode hands over the bytes untranslated, so the text is the same on each platform.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw SeedError("cannot read " + path.string());
    std::ostringstream text;
    // With an empty file this insertion sets the fail bit of the string stream, but str() still
    // returns an empty text, so an empty file is not a read error.
    text << in.rdbuf();
    return text.str();
}

// ---- CSV tables ----

struct CsvRow {
    // Number of the line in the file, counted from 1 with blank and comment lines included, so
    // that messages match what an editor shows.
    int line = 0;
    std::vector<std::string> fields;
};

// A parsed file, kept with its bare file name so that Fail can prefix messages as "file:line: ".
struct CsvTable {
    std::string file;
    std::vector<std::string> header;
    std::vector<CsvRow> rows;

    [[noreturn]] void Fail(int line, const std::string& what) const
    {
        throw SeedError(file + ":" + std::to_string(line) + ": " + what);
    }
};

std::string trim(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return std::string(text.substr(first, last - first + 1));
}

// Splits one line at its commas. Unquoted fields are trimmed, while blanks inside quotes are kept:
// a, "b ""c""", d gives the three fields a, b "c" and d. A quoted field cannot run on to the next
// line, because the caller has already cut the text into lines.
std::vector<std::string> splitCsvLine(const CsvTable& table, int lineNumber, std::string_view line)
{
    std::vector<std::string> fields;
    std::size_t i = 0;
    for (;;) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        std::string field;
        if (i < line.size() && line[i] == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    // Two quotes in a row stand for one quote in the field, so the next character
                    // must be looked at before a quote may count as the closing one.
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                field += line[i++];
            }
            if (!closed)
                table.Fail(lineNumber, "a quoted field has no closing quote");
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
                ++i;
            // Nothing but blanks may stand between the closing quote and the comma.
            if (i < line.size() && line[i] != ',')
                table.Fail(lineNumber, "text after a quoted field");
        } else {
            const auto comma = line.find(',', i);
            field = trim(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
            i = comma == std::string_view::npos ? line.size() : comma;
        }
        fields.push_back(std::move(field));
        // The loop ends when a field reaches the end of the line. After a trailing comma it runs
        // once more, so "a," yields two fields, the second one empty.
        if (i >= line.size())
            break;
        ++i; // the comma
    }
    return fields;
}

CsvTable readCsv(const fs::path& path)
{
    CsvTable table;
    table.file = path.filename().string();
    std::istringstream in(readWholeFile(path));
    std::string line;
    int number = 0;
    while (ReadTextLine(in, line)) {
        ++number;
        // The trimmed copy serves just to spot blank and comment lines; the splitter gets the line
        // as read.
        const std::string content = trim(line);
        if (content.empty() || content.front() == '#')
            continue;
        auto fields = splitCsvLine(table, number, line);
        // The first line with content becomes the header. Later rows must have as many fields,
        // which lets callers index a row by header position without checking its length again.
        if (table.header.empty()) {
            table.header = std::move(fields);
            continue;
        }
        if (fields.size() != table.header.size())
            table.Fail(number, "expected " + std::to_string(table.header.size()) + " fields, found " +
                                   std::to_string(fields.size()));
        table.rows.push_back({number, std::move(fields)});
    }
    return table;
}

// Positions of the expected columns in the file's header; every one must be there, no other.
std::vector<std::size_t> mapColumns(const CsvTable& table, const std::vector<std::string>& expected)
{
    if (table.header.empty() && !table.rows.empty())
        table.Fail(1, "no header line");
    std::vector<std::size_t> positions;
    // Positions follow the order of expected, not that of the file: with the header
    // Name,Flags,TopologyID and the expected order TopologyID, Name, Flags the result is 2, 0, 1.
    // Column order in the files is therefore free.
    for (const auto& name : expected) {
        const auto it = std::find(table.header.begin(), table.header.end(), name);
        if (it == table.header.end())
            table.Fail(1, "the header lacks the column \"" + name + "\"");
        positions.push_back(static_cast<std::size_t>(it - table.header.begin()));
    }
    // A column that nobody reads is refused as well, which catches a misspelled or outdated header
    // instead of ignoring its data.
    for (const auto& name : table.header)
        if (std::find(expected.begin(), expected.end(), name) == expected.end())
            table.Fail(1, "unknown column \"" + name + "\"");
    return positions;
}

// Reads a decimal or hexadecimal integer with an optional sign and checks it against limits that
// are themselves allowed: "0x1F" gives 31 and "-0x10" gives -16.
long long parseInteger(const CsvTable& table, const CsvRow& row, const std::string& text, long long min, long long max)
{
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    int base = 10;
    // std::from_chars does not accept the 0x prefix, so it is taken off here. A bare "0x" is too
    // short for this branch and fails below, as decimal parsing stops at the x.
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        base = 16;
        digits.remove_prefix(2);
    }
    long long value = 0;
    // The whole text has to be consumed, so "12a" is refused. A number too large for long long
    // sets ec and is reported as not being an integer, not as out of range.
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        table.Fail(row.line, "\"" + text + "\" is not an integer");
    if (negative)
        value = -value;
    if (value < min || value > max)
        table.Fail(row.line, "\"" + text + "\" is out of range");
    return value;
}

double parseReal(const CsvTable& table, const CsvRow& row, const std::string& text)
{
    double value = 0;
    // std::from_chars ignores the locale, so the decimal separator is a point whatever the user's
    // settings are. Unlike parseInteger, this accepts no leading plus sign.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size())
        table.Fail(row.line, "\"" + text + "\" is not a number");
    return value;
}

// The bit of a topology in the 64-bit topology set of network optimisation.
constexpr std::int64_t kLastTopologyBit = 63;

// "[TopologyID]" is the topology's bit number in the topology set, "[Flags]" its code (the four
// hexadecimal digits of its engine library's name). Answers the codes, which components.csv names.
std::set<std::int32_t> addTopologies(CMDBDatabase& db, const fs::path& path, const std::set<std::int32_t>& builtIn)
{
    std::set<std::int32_t> codes;
    // A missing file is allowed and gives no codes; a components.csv with rows would then fail at
    // its first one.
    if (!fs::exists(path))
        return codes;
    // Bit numbers already in the table, such as those of rows added before this call, are gathered
    // first so that the file cannot take one of them again.
    std::set<std::int32_t> bits;
    {
        CMDBTopologiesSet added(&db);
        added.Open(kDaoForwardOnly);
        for (; !added.IsEOF(); added.MoveNext())
            bits.insert(added.m_topologyId);
        added.Close();
    }
    const CsvTable table = readCsv(path);
    const auto at = mapColumns(table, {"TopologyID", "Name", "Flags"});
    CMDBTopologiesSet set(&db);
    set.Open(kDaoForwardOnly);
    for (const auto& row : table.rows) {
        const auto bit = static_cast<std::int32_t>(parseInteger(table, row, row.fields[at[0]], 0, kLastTopologyBit));
        // The column is 16 bits wide: a code above 0x7fff keeps its bit pattern.
        const auto code = static_cast<std::int32_t>(parseInteger(table, row, row.fields[at[2]], 0, 0xffff));
        if (builtIn.count(code))
            table.Fail(row.line, "the topology " + row.fields[at[2]] + " is an engine topology, its rows are built in");
        // The set holds just the codes of this file. Built-in codes are refused above and so do
        // not reach addComponents either.
        if (!codes.insert(code).second)
            table.Fail(row.line, "the topology " + row.fields[at[2]] + " is listed twice");
        if (!bits.insert(bit).second)
            table.Fail(row.line, "the bit number " + row.fields[at[0]] + " is taken by another topology");
        set.AddNew();
        set.m_topologyId = bit;
        set.m_name = row.fields[at[1]];
        // For example, 0x8001 is 32769 and is stored as -32767, which has the same 16 bits.
        set.m_flags = static_cast<short>(static_cast<std::uint16_t>(code));
        set.Update();
    }
    set.Close();
    return codes;
}

void addComponents(CMDBDatabase& db, const fs::path& path, const std::set<std::int32_t>& topologies)
{
    if (!fs::exists(path))
        return;
    const CsvTable table = readCsv(path);
    // The positions in at follow this list: 0 to 5 are the names here, the inputs start at 6, and
    // the indices 11 to 13 used below presuppose five inputs. Inserting a column or changing
    // kInputCount means renumbering them.
    std::vector<std::string> columns = {"Topology", "Parameter Order", "Display Order", "Name", "Type", "Hidden Layer"};
    for (int i = 0; i < CMDBComponentsTable::kInputCount; ++i)
        columns.push_back(CMDBComponentsTable::kInputPrefix + std::to_string(i));
    columns.insert(columns.end(), {"Position X", "Position Y", "Default Step Size"});
    const auto at = mapColumns(table, columns);
    // Column is an index into the expected names, not into the file's header. The limits are those
    // of a short, so the cast loses nothing.
    auto small = [&](const CsvRow& row, std::size_t column) {
        return static_cast<short>(parseInteger(table, row, row.fields[at[column]], -32768, 32767));
    };
    // A component is identified by its topology and parameter order together; the same order may
    // occur again under another topology.
    std::set<std::pair<std::int32_t, short>> keys;
    CMDBComponentsSet set(&db);
    set.Open(kDaoForwardOnly);
    for (const auto& row : table.rows) {
        // The column is 16 bits wide: a code above 0x7fff keeps its bit pattern.
        const auto code = static_cast<std::int32_t>(parseInteger(table, row, row.fields[at[0]], 0, 0xffff));
        if (!topologies.count(code))
            table.Fail(row.line, "the topology " + row.fields[at[0]] + " is not in topologies.csv");
        set.AddNew();
        set.m_topology = static_cast<short>(static_cast<std::uint16_t>(code));
        set.m_parameterOrder = small(row, 1);
        if (!keys.insert({code, set.m_parameterOrder}).second)
            table.Fail(row.line, "a second component with this topology and parameter order");
        set.m_displayOrder = small(row, 2);
        set.m_name = row.fields[at[3]];
        set.m_type = small(row, 4);
        set.m_hiddenLayer = small(row, 5);
        for (int i = 0; i < CMDBComponentsTable::kInputCount; ++i)
            set.m_inputs[i] = small(row, 6 + static_cast<std::size_t>(i));
        set.m_positionX = small(row, 11);
        set.m_positionY = small(row, 12);
        set.m_defaultStepSize = parseReal(table, row, row.fields[at[13]]);
        set.Update();
    }
    set.Close();
}

// ---- the seed function file ----

// Reads the seed function file into the tables. It takes the lines of the function file, with
// the seed's own rules: every definition sits in a group, top-level definitions are built-in
// ones with their id ("IFUNCTION: 57|Name", "SYSTEM: 120|Name", "ALERT: 130|Name"), and no
// definition carries an external library (the seed holds no native code).
class SeedDefinitionsReader {
public:
    // The reader keeps its own copy of the text because it goes through it twice.
    SeedDefinitionsReader(CMDBDatabase& db, std::string text) : m_db(db), m_text(std::move(text)) {}

    void Read()
    {
        // This has to run before the first row is stored: rule sets and rules are numbered above
        // the highest explicit id, which may stand anywhere in the file.
        CollectExplicitIds();
        std::istringstream in(m_text);
        std::string line;
        bool header = false;
        bool ended = false;
        while (ReadTextLine(in, line)) {
            // Blocks consume their own closing empty line; further empty lines between them are
            // skipped here.
            if (line.empty())
                continue;
            if (!header) {
                CheckHeader(line);
                header = true;
                continue;
            }
            // The end line is required, so a file that was cut short is noticed. Text after it is
            // not read.
            if (line == "END OF FUNCTION FILE") {
                ended = true;
                break;
            }
            // Dispatch shares the stream and may consume the rest of the block, so the next line
            // read here starts something new.
            Dispatch(in, line);
        }
        if (!ended)
            Fail("the file does not end with \"END OF FUNCTION FILE\"");
        // Both steps need the complete map of definitions and therefore wait until the whole file
        // has been read.
        ResolveSteps();
        StoreInputCounts();
    }

private:
    // What the closing passes need to know about a stored definition, kept in memory so that they
    // can look it up by id.
    struct Definition {
        std::int32_t id = 0;
        short type = 0;
        std::int32_t primary = 0;
        std::int32_t system = 0; // the system or alert whose inputs rule sets and rules share
        std::string formula;
        int inputs = 0;
    };
    // A step whose row is already stored, but whose called definition is still known by name
    // alone.
    struct PendingStep {
        std::int32_t stepId;
        std::int32_t owner;
        std::string name;
    };

    [[noreturn]] void Fail(const std::string& what) const
    {
        throw SeedError(std::string(MDBSeedBuilder::kDefinitionsFile) + ": " + what);
    }

    // The id stays a long so that the range check sees what the text says, not its narrowed rest.
    static bool ParseIdAndName(const std::string& value, long& id, std::string& name)
    {
        // The first bar separates id and name, so the name may contain further ones: "57|A|B"
        // gives 57 and "A|B".
        const auto bar = value.find('|');
        if (bar == std::string::npos)
            return false;
        id = foundation::StringToLong(value.substr(0, bar));
        name = value.substr(bar + 1);
        return true;
    }

    // Looks at each line of the file without regard to its place. A line without a bar is passed
    // over here and refused later by Dispatch.
    void CollectExplicitIds()
    {
        std::istringstream in(m_text);
        std::string line;
        while (ReadTextLine(in, line)) {
            const auto [key, value] = SplitKeyLine(line);
            long id = 0;
            std::string name;
            if ((key == "IFUNCTION: " || key == "SYSTEM: " || key == "ALERT: ") && ParseIdAndName(value, id, name)) {
                // Zero is excluded because it stands for "none" in the reader's state and in step
                // targets.
                if (id <= 0 || id >= kFirstUserFunctionDefId)
                    Fail("\"" + line + "\": a built-in definition's id must lie between 1 and 9999");
                if (!m_explicitIds.insert(static_cast<std::int32_t>(id)).second)
                    Fail("\"" + line + "\": the id " + std::to_string(id) + " is used twice");
            }
        }
        // The set is sorted, so its last element is the highest id: with 57, 120 and 130 the first
        // rule set or rule gets 131.
        m_nextChildId = m_explicitIds.empty() ? 1 : *m_explicitIds.rbegin() + 1;
    }

    // The line must go on after the prefix. A number of 3 or more behind "v." is refused, while a
    // header without "v." is accepted.
    static void CheckHeader(const std::string& line)
    {
        const std::string prefix = "Orvanta Function ";
        if (!StartsWith(line, prefix) || line.size() == prefix.size())
            throw SeedError(std::string(MDBSeedBuilder::kDefinitionsFile) +
                            ": the first line must be the function file's header");
        const auto pos = line.find("v.");
        if (pos != std::string::npos && foundation::StringToLong(line.substr(pos + 2)) >= 3)
            throw SeedError(std::string(MDBSeedBuilder::kDefinitionsFile) + ": unknown file version");
    }

    // Chooses the handler from the line's key, whose indentation is part of the comparison. The
    // ids of the open group, system, rule set, definition and step decide which lines are allowed
    // at this point, so the order of the branches matters.
    void Dispatch(std::istream& in, const std::string& line)
    {
        const auto [key, value] = SplitKeyLine(line);
        if (key == "GROUP: ") {
            ReadGroup(in, value);
        } else if (m_groupId == 0) {
            // From here on the branches may rely on an open group.
            Fail("\"" + line + "\" stands before the first group");
        } else if (key == "IFUNCTION: " || key == "SYSTEM: " || key == "ALERT: ") {
            const short type = key == "SYSTEM: "  ? kFunctionDefSystem
                               : key == "ALERT: " ? kFunctionDefAlert
                                                  : kFunctionDefFunction;
            long id = 0;
            std::string name;
            if (!ParseIdAndName(value, id, name))
                Fail("\"" + line + "\": a built-in definition needs its id before \"|\"");
            // CollectExplicitIds has checked every id against 1..9999.
            ReadDefinition(in, line, static_cast<std::int32_t>(id), type, name, 0);
        } else if (key == "FUNCTION: ") {
            Fail("\"" + line + "\": the seed holds built-in definitions only (\"IFUNCTION: <id>|<name>\")");
        } else if (key == " RULESET: ") {
            // An alert sets this parent too, so rule sets are accepted beneath alerts as well as
            // systems.
            if (m_parentSystemId == 0)
                Fail("\"" + line + "\": a rule set outside an entry/exit system");
            ReadChild(in, line, kFunctionDefRuleSet, value, m_parentSystemId);
        } else if (key == "  RULE: ") {
            if (m_parentRuleSetId == 0)
                Fail("\"" + line + "\": a rule outside a rule set");
            ReadChild(in, line, kFunctionDefRule, value, m_parentRuleSetId);
        } else if (m_defId == 0) {
            // Lines that open a definition have been handled above; what follows describes one and
            // needs it to be open.
            Fail("unexpected line \"" + line + "\"");
        } else if (key == "   INPUT: ") {
            ReadInput(in, value);
        } else if (key == "   STEP: ") {
            ReadStep(in);
        } else if ((key == "      INPUT COLUMN: " || key == "      INPUT VALUE: ") && m_stepId != 0) {
            ReadStepInput(in, key == "      INPUT COLUMN: ", value);
        } else if (line == "   FUNCTIONDLL") {
            Fail("\"" + line + "\": the seed carries no external-function libraries");
        } else {
            Fail("unexpected line \"" + line + "\"");
        }
    }

    void ReadGroup(std::istream& in, const std::string& name)
    {
        if (name.empty())
            Fail("a group without a name");
        // Names are compared in lower case, so two groups that differ just in case count as the
        // same.
        if (!m_groupNames.insert(foundation::Lower(name)).second)
            Fail("the group \"" + name + "\" is listed twice");
        CMDBFunctionGroupsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        set.AddNew();
        set.m_name = name;
        // Overwrite is set because the row is new. The call also gives the group its position
        // among the groups of its kind.
        set.ReadText(in, true);
        set.Update();
        set.Close();
        // The id is generated by the database, and the row just added has the highest one, so the
        // maximum gives it back. This relies on nobody else adding groups during the build.
        m_groupId =
            static_cast<std::int32_t>(set.SelectMinMax(CMDBFunctionGroupsTable::kFunctionGroupId, true).AsInt());
        // A new group closes whatever was open, so a rule set directly after it has no parent and
        // is refused.
        m_parentSystemId = m_parentRuleSetId = m_defId = m_stepId = 0;
    }

    // Stores one definition of whatever kind and makes it the open one, to which the following
    // inputs and steps belong. Top-level definitions pass 0 as primary and no childFormula;
    // ReadChild supplies both along with the order.
    void ReadDefinition(std::istream& in, const std::string& line, std::int32_t id, short type, const std::string& name,
                        std::int32_t primary, short order = 0, const std::string& childFormula = {})
    {
        CMDBFunctionDefsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        set.AddNew();
        set.m_functionDefId = id;
        set.m_functionGroupId = m_groupId;
        set.m_type = type;
        set.m_primaryFunctionDefId = primary;
        set.m_nameInSelection = name;
        set.m_order = order;
        set.ReadText(in);
        // A rule set's or rule's internal formula name follows from its order.
        if (!childFormula.empty())
            set.m_nameInFormula = childFormula;
        // Definitions of the installation are locked and marked as coming from the seed file.
        set.m_flags |= kFunctionDefLocked | kFunctionDefFromSeed;
        // Rule sets and rules are exempt, since their formula names repeat by design: the first
        // rule set of each system is "~RS0".
        if (type != kFunctionDefRuleSet && type != kFunctionDefRule) {
            if (name.empty() || set.m_nameInFormula.empty())
                Fail("\"" + line + "\": a definition needs a name and a \"   FORMULA: \" line");
            // Uniqueness regardless of case matters because ResolveSteps looks these names up in
            // lower case and takes the first match.
            if (!m_formulaNames.insert(foundation::Lower(set.m_nameInFormula)).second)
                Fail("\"" + line + "\": the formula name " + set.m_nameInFormula + " is used twice");
            if (!m_selectionNames.insert(foundation::Lower(name)).second)
                Fail("\"" + line + "\": the name " + name + " is used twice");
        }
        // The id column generates numbers by itself, so the chosen id is handed over explicitly;
        // steps and child definitions refer to it.
        set.SetFieldValueByName("Function Def ID", foundation::DbValue(id));
        set.Update();
        set.Close();

        Definition def;
        def.id = id;
        def.type = type;
        def.primary = primary;
        def.formula = set.m_nameInFormula;
        // Opening a system or alert closes the previous rule set. Rule sets and rules leave the
        // system open, and a plain function closes both levels.
        if (type == kFunctionDefSystem || type == kFunctionDefAlert) {
            m_parentSystemId = id;
            m_parentRuleSetId = 0;
            def.system = id;
        } else if (type == kFunctionDefRuleSet) {
            m_parentRuleSetId = id;
            def.system = m_parentSystemId;
        } else if (type == kFunctionDefRule) {
            def.system = m_parentSystemId;
        } else {
            m_parentSystemId = m_parentRuleSetId = 0;
        }
        m_definitions[id] = def;
        // The new definition is now the open one: no step is open yet, and its inputs and steps
        // are numbered from 1 again.
        m_defId = id;
        m_stepId = 0;
        m_nextInputOrder = 1;
        m_nextStepOrder = 1;
    }

    // Adds a rule set or rule, whose id, name and formula name are all derived. Rule set 2 of
    // system 120 gets the next free id, the name "120-2" and the formula name "~RS2"; for a rule,
    // the parent is the rule set.
    void ReadChild(std::istream& in, const std::string& line, short type, const std::string& value, std::int32_t parent)
    {
        // Orders count from 0, as the definition editor numbers a system's four rule sets and the
        // rules of a set.
        const bool digits = !value.empty() && value.size() <= 4 &&
                            std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
        // Four digits at most keep the order at 9999 or below, so it fits a short; signs and
        // blanks are refused.
        if (!digits)
            Fail("\"" + line + "\": a rule set or rule needs its order");
        const int order = foundation::StringToInt(value);
        while (m_explicitIds.count(m_nextChildId))
            ++m_nextChildId;
        const std::int32_t id = m_nextChildId++;
        // Reaching 10000 would enter the range of user definitions. An explicit id of 9999 already
        // leaves no room for a rule set or rule.
        if (id >= kFirstUserFunctionDefId)
            Fail("no ids below 10000 are left for the rule sets and rules");
        const std::string prefix = type == kFunctionDefRuleSet ? kRuleSetFormulaPrefix : kRuleFormulaPrefix;
        ReadDefinition(in, line, id, type, std::to_string(parent) + "-" + std::to_string(order), parent,
                       static_cast<short>(order), prefix + std::to_string(order));
    }

    // Adds an input to the open definition. The position comes from the counter, starting at 1,
    // and the count in the map is later written to the table by StoreInputCounts.
    void ReadInput(std::istream& in, const std::string& name)
    {
        CMDBFunctionDefInputsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        set.AddNew();
        set.m_functionDefId = m_defId;
        set.m_order = static_cast<short>(m_nextInputOrder++);
        set.m_defaultName = name;
        set.ReadText(in);
        set.Update();
        set.Close();
        ++m_definitions[m_defId].inputs;
    }

    void ReadStep(std::istream& in)
    {
        CMDBFunctionStepsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        set.AddNew();
        set.m_functionDefId = m_defId;
        // The position comes from the counter; the number in the "   STEP: " line is not used.
        set.m_order = static_cast<short>(m_nextStepOrder++);
        const std::string name = set.ReadText(in);
        set.Update();
        set.Close();
        // As with groups, the highest id is that of the row just added. The step inputs that
        // follow are attached to it.
        m_stepId = static_cast<std::int32_t>(set.SelectMinMax(CMDBFunctionStepsTable::kFunctionStepId, true).AsInt());
        m_nextStepInputOrder = 1;
        // The called definition may not have been read yet, so the row stays without a target
        // until ResolveSteps.
        m_pending.push_back({m_stepId, m_defId, name});
    }

    // The argument is complete in its key line, so no block reader is needed. The member that is
    // not assigned keeps its default, and a column of 0 is what marks a constant.
    void ReadStepInput(std::istream& in, bool column, const std::string& value)
    {
        CMDBFunctionStepInputsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        set.AddNew();
        set.m_functionStepId = m_stepId;
        set.m_order = static_cast<short>(m_nextStepInputOrder++);
        if (column)
            set.m_inputColumn = static_cast<short>(foundation::StringToInt(value));
        else
            set.m_numericValue = foundation::StringToDouble(value);
        set.Update();
        set.Close();
        // The line is dropped unchecked, so the block must have its closing empty line; otherwise
        // the first line of the next block would be lost.
        CMDBFunctionStepInputsSet::SkipTextLine(in);
    }

    // Steps may perform definitions that stand later in the file: they are resolved at the end.
    // A rule set's or rule's internal name is looked up among the definitions the step's owner owns.
    void ResolveSteps()
    {
        for (const auto& step : m_pending) {
            std::int32_t target = 0;
            // A step without a name is accepted and keeps the target 0.
            if (!step.name.empty()) {
                std::string name = step.name;
                // The file's spelling is turned into the internal one: " RULESET: 0" becomes
                // "~RS0" and "  RULE: 2" becomes "~R2". The offsets 10 and 8 are the lengths of
                // the two prefixes.
                if (StartsWith(name, " RULESET: "))
                    name = kRuleSetFormulaPrefix + name.substr(10);
                else if (StartsWith(name, "  RULE: "))
                    name = kRuleFormulaPrefix + name.substr(8);
                // Names with a tilde are unique just within their owner, so the owner is compared
                // too and the spelling must match exactly. Other names are unique in the file and
                // are compared regardless of case.
                const bool owned = StartsWith(name, "~");
                for (const auto& [id, def] : m_definitions) {
                    if (owned ? (def.primary == step.owner && def.formula == name)
                              : (def.type != kFunctionDefRuleSet && def.type != kFunctionDefRule &&
                                 foundation::Lower(def.formula) == foundation::Lower(name))) {
                        target = id;
                        break;
                    }
                }
                if (target == 0)
                    Fail("Reference to unknown function: " + step.name);
            }
            // The step was stored long before, so its row is fetched again by id and just the
            // target is changed.
            CMDBFunctionStepsSet set(&m_db);
            set.SetFilterId(CMDBFunctionStepsTable::kFunctionStepId, step.stepId);
            set.Open(kDaoFirstRowOnly | kDaoForwardOnly);
            set.Edit();
            set.m_performFunctionDefId = target;
            set.Update();
            set.Close();
        }
    }

    // Writes the number of inputs into the definition rows, which were stored before their inputs
    // had been read.
    void StoreInputCounts()
    {
        CMDBFunctionDefsSet set(&m_db);
        set.Open(kDaoForwardOnly);
        for (; !set.IsEOF(); set.MoveNext()) {
            const auto it = m_definitions.find(set.m_functionDefId);
            // Rows that did not come from this file keep their count.
            if (it == m_definitions.end())
                continue;
            const auto& def = it->second;
            const bool child = def.type == kFunctionDefRuleSet || def.type == kFunctionDefRule;
            // Rule sets and rules take over the count of their system or alert: if system 120 has
            // 3 inputs, its rule sets and their rules get 3 too.
            const int count = child && m_definitions.count(def.system) ? m_definitions[def.system].inputs : def.inputs;
            set.Edit();
            set.m_numberOfInputs = static_cast<short>(count);
            set.Update();
        }
        set.Close();
    }

    CMDBDatabase& m_db;
    std::string m_text;
    // Being sorted is relied on: CollectExplicitIds takes the last element as the highest id.
    std::set<std::int32_t> m_explicitIds;
    std::int32_t m_nextChildId = 1;
    // This set and the next two hold lower-case names, used just to detect duplicates.
    std::set<std::string> m_groupNames;
    std::set<std::string> m_formulaNames;
    std::set<std::string> m_selectionNames;
    std::map<std::int32_t, Definition> m_definitions;
    std::vector<PendingStep> m_pending;
    // In this id and the four after it, 0 means that nothing of that level is open.
    std::int32_t m_groupId = 0;
    std::int32_t m_parentSystemId = 0;
    std::int32_t m_parentRuleSetId = 0;
    std::int32_t m_defId = 0;
    std::int32_t m_stepId = 0;
    int m_nextInputOrder = 1;
    int m_nextStepOrder = 1;
    int m_nextStepInputOrder = 1;
};

// Creates one table through its own class and closes it again; the record sets used later open it
// for themselves.
template <typename Table> void createTable(CMDBDatabase& db)
{
    Table table(&db);
    if (!table.OpenOrCreate(true, 0))
        throw SeedError("the table " + table.GetTableName() + " could not be created");
    table.Close();
}

// Deletes a database together with its lock and journal files. Errors go into ec and are ignored,
// so files that do not exist are no problem and cleaning up cannot throw.
void removeDatabaseFiles(const std::string& path)
{
    std::error_code ec;
    for (const char* suffix : {"", ".lock", "-wal", "-shm", "-journal"})
        fs::remove(path + suffix, ec);
}

} // namespace

// Returns false with a message in error when something fails. An existing output file is not
// replaced before the new one is complete.
bool MDBSeedBuilder::Build(const std::string& sourceFolder, const std::string& outputFile, std::string& error,
                           const BuiltInRows& builtInRows)
{
    const fs::path source(sourceFolder);
    const fs::path output(outputFile);
    // The temporary file lies in the same folder as the output, so the final rename does not have
    // to cross file systems.
    const std::string building = outputFile + ".building";
    error.clear();
    try {
        // A bare file name has no parent folder, and there is then nothing to create.
        if (!output.parent_path().empty())
            fs::create_directories(output.parent_path());
        // Remains of an interrupted build would otherwise be taken up by the new database.
        removeDatabaseFiles(building);
        {
            // The inner scope ends the life of the database object before the file is renamed.
            SeedDatabase db;
            db.CreateFile(building);
            createTable<CMDBSettingsTable>(db);
            createTable<CMDBComponentsTable>(db);
            createTable<CMDBFunctionGroupsTable>(db);
            createTable<CMDBFunctionDefsTable>(db);
            createTable<CMDBFunctionDLLsTable>(db);
            createTable<CMDBFunctionDefInputsTable>(db);
            createTable<CMDBFunctionStepsTable>(db);
            createTable<CMDBFunctionStepInputsTable>(db);
            createTable<CMDBSolutionInfoTable>(db);
            createTable<CMDBTopologiesTable>(db);

            // The rows from here to the commit belong to one transaction, so they are stored
            // together or not at all.
            db.BeginTrans("SEED");
            {
                CMDBSettingsSet settings(&db);
                settings.StoreValue(CMDBDatabase::kVersionKey, std::to_string(CMDBDatabase::kCurrentVersion));
            }
            // This must come before addTopologies, which reads back the bit numbers of these rows
            // and refuses their codes. Without a callback the set is empty.
            const auto builtIn = builtInRows ? builtInRows(db) : std::set<std::int32_t>{};
            const auto codes = addTopologies(db, source / kTopologiesFile, builtIn);
            addComponents(db, source / kComponentsFile, codes);
            const fs::path definitions = source / kDefinitionsFile;
            // Like the two CSV files, the definitions file may be missing; its tables then get no
            // rows from here.
            if (fs::exists(definitions)) {
                SeedDefinitionsReader reader(db, readWholeFile(definitions));
                reader.Read();
            }
            // User definitions are told from built-in ones by their id: the first one a work
            // directory creates must get 10000, not the id after the last built-in one.
            CDaoTableDef defs(&db);
            defs.Open(tables::kFunctionDefs);
            // The counter is just raised, not lowered, so one that already stands at 10000 or
            // above is left alone.
            if (defs.GetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId) < kFirstUserFunctionDefId)
                defs.SetFieldAutoIncrementSeed(CMDBFunctionDefsTable::kFunctionDefId, kFirstUserFunctionDefId);
            defs.Close();
            // The commit has to come before the journal mode is changed, because SQLite cannot
            // leave write-ahead logging inside a transaction.
            db.CommitTrans("SEED");
            // One self-contained file: the copies made from it need no journal beside them.
            db.Connection()->Exec("PRAGMA journal_mode=DELETE");
            db.Close();
        }
        // An existing output file is replaced in this one step; the call after it clears away side
        // files left under the temporary name.
        fs::rename(building, output);
        removeDatabaseFiles(building);
        return true;
    } catch (const CDaoException& e) {
        error = "database error: " + e.GetDescription();
    } catch (const std::exception& e) {
        error = e.what();
    }
    // The exception has already destroyed the database object at this point, so the unfinished
    // file is no longer held open by it when it is deleted.
    removeDatabaseFiles(building);
    return false;
}

} // namespace database
