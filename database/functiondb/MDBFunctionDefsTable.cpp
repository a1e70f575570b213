/*
 * Defines the columns of the function definitions and their upgrades, and writes and reads a
 * definition's block in function files. The header line depends on the type and on whether the
 * definition is built in; after it come description, notes, format, preprocessing and flags, up to
 * an empty line. The caller reads the header line itself and must have set m_functionDefId before
 * ReadText, which uses it to decide whether flags and input count start afresh. Text that could be
 * mistaken for the block's structure is escaped, split or stuffed on writing and restored on
 * reading.
 */
#include "database/functiondb/MDBFunctionDefsTable.h"

#include "database/functiondb/MDBFormatNames.h"
#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"
#include "foundation/dao/KDBDatabase.h"
#include "foundation/text/StringHelpers.h"

#include <string_view>
#include <vector>

namespace {

using Table = CMDBFunctionDefsTable;

constexpr const char* kLockedLine = "   LOCKED";
constexpr const char* kHasDateLine = "   HASDATE";
constexpr const char* kHasBufferLine = "   HASBUFFER";
constexpr const char* kSystemOnlyLine = "   SYSTEMONLY";
constexpr const char* kFunctionOnlyLine = "   FUNCTIONONLY";
constexpr const char* kSummaryLine = "   SUMMARY";
// The trailing space belongs to the line: the reader compares whole lines, so dropping it here
// would stop existing files from setting the flag.
constexpr const char* kExternalDllLine = "   EXTERNALDLL ";

constexpr std::string_view kFormulaKey = "   FORMULA: ";
constexpr std::string_view kDescKey = "   DESC: ";
// Each further line of a description that holds line breaks.
constexpr std::string_view kDescMoreKey = "   DESC+: ";
constexpr std::string_view kNotesKey = "   NOTES: ";
// Starts at the margin, unlike the keys, and is recognised only while notes are being read.
constexpr std::string_view kEndOfNotes = "END OF NOTES";
constexpr std::string_view kFormatKey = "   FORMAT: ";
constexpr std::string_view kPreprocKey = "   PREPROC: ";

constexpr const char* kCrLf = "\r\n";

// Ties a flag's line to its bit, so that writer and reader can loop over tables instead of testing
// each flag by hand.
struct FlagLine {
    const char* line;
    std::int32_t bit;
};
// In the order in which the writer puts them after the format lines.
constexpr FlagLine kTrailingFlags[] = {{kHasDateLine, kFunctionDefHasDate},
                                       {kHasBufferLine, kFunctionDefHasBuffer},
                                       {kSystemOnlyLine, kFunctionDefSystemOnly},
                                       {kFunctionOnlyLine, kFunctionDefFunctionOnly},
                                       {kExternalDllLine, kFunctionDefExternalDll}};
// The reader's table. It also holds LOCKED and SUMMARY, which the writer puts near the header
// under conditions of their own and which are therefore not among the trailing flags. A new flag
// needs an entry here, or its line is not recognised.
constexpr FlagLine kAllFlags[] = {{kLockedLine, kFunctionDefLocked},
                                  {kHasDateLine, kFunctionDefHasDate},
                                  {kHasBufferLine, kFunctionDefHasBuffer},
                                  {kSystemOnlyLine, kFunctionDefSystemOnly},
                                  {kFunctionOnlyLine, kFunctionDefFunctionOnly},
                                  {kSummaryLine, kFunctionDefSummary},
                                  {kExternalDllLine, kFunctionDefExternalDll}};

// The lines of a multi-line text: breaks are CR LF, a lone LF or a lone CR.
std::vector<std::string> splitLines(std::string_view text)
{
    // Starts with one empty line, so the result is never empty and front() and back() are valid
    // even for empty text. A text with n breaks gives n + 1 lines: "a\r\nb\n\nc" gives "a", "b",
    // "" and "c".
    std::vector<std::string> lines(1);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            // Steps over the LF of a CR LF pair, which would otherwise count as a second break and
            // add an empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            lines.emplace_back();
        } else {
            lines.back() += c;
        }
    }
    return lines;
}

} // namespace

CMDBFunctionDefsTable::CMDBFunctionDefsTable(CKDBDatabase* database) : CMDBTable(database, tables::kFunctionDefs) {}

void CMDBFunctionDefsTable::CreateKeyFields()
{
    // The database numbers the definitions itself, which is why DoFieldExchange does not store the
    // id.
    Guarded([&] { CreateField(kFunctionDefId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CMDBFunctionDefsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionGroupId, kColumnLong);
        AddColumn(*this, kType, kColumnShort);
        AddColumn(*this, kPrimaryFunctionDefId, kColumnLong);
        AddColumn(*this, kOrder, kColumnLong);
        AddTextColumn(*this, kNameInSelection);
        AddTextColumn(*this, kNameInFormula);
        AddMemoColumn(*this, kDescription);
        AddMemoColumn(*this, kNotes);
        AddColumn(*this, kNumberOfInputs, kColumnShort);
        AddColumn(*this, kFlags, kColumnLong);
        // Indexes a column that CreateKeyFields creates, so that method has to run first.
        CreateSingleColumnIndex(kFunctionDefId, true, false);
        AddColumn(*this, kDefaultPreprocessing, kColumnShort);
        AddColumn(*this, kDefaultFormatId, kColumnLong);
    });
}

// Each step tests the stored version by itself: a version 3 database gets the new primary index
// and both columns, a version 5 database only the columns. The column types must agree with those
// in CreateFields.
void CMDBFunctionDefsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 4)
        RecreatePrimaryIndex(kFunctionDefId);
    if (storedVersion < 8) {
        Guarded([&] {
            database::AddMissingColumn(*this, kDefaultFormatId, kColumnLong);
            database::AddMissingColumn(*this, kDefaultPreprocessing, kColumnShort);
        });
    }
}

CMDBFunctionDefsSet::CMDBFunctionDefsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kFunctionDefs)
{
    SetDefaults();
}

void CMDBFunctionDefsSet::SetDefaults()
{
    // The id is not reset along with the other members; a caller that relies on it, as WriteText
    // and ReadText do, has to set or load it.
    m_functionGroupId = 0;
    m_type = 0;
    m_primaryFunctionDefId = 0;
    m_order = 0;
    m_nameInSelection.clear();
    m_nameInFormula.clear();
    m_description.clear();
    m_notes.clear();
    m_numberOfInputs = 0;
    m_flags = 0;
    m_defaultFormatId = 0;
    m_defaultPreprocessing = 0;
    // Has to equal the number of Exchange calls in DoFieldExchange, the id included.
    m_fields = 13;
}

void CMDBFunctionDefsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    // Reads the id but does not write it back, since it is an auto-increment column.
    ExchangeLongNoStore(fx, Table::kFunctionDefId, m_functionDefId);
    ExchangeLong(fx, Table::kFunctionGroupId, m_functionGroupId);
    ExchangeShort(fx, Table::kType, m_type);
    ExchangeLong(fx, Table::kPrimaryFunctionDefId, m_primaryFunctionDefId);
    ExchangeShort(fx, Table::kOrder, m_order);
    ExchangeText(fx, Table::kNameInSelection, m_nameInSelection);
    ExchangeText(fx, Table::kNameInFormula, m_nameInFormula);
    ExchangeText(fx, Table::kDescription, m_description);
    ExchangeText(fx, Table::kNotes, m_notes);
    ExchangeShort(fx, Table::kNumberOfInputs, m_numberOfInputs);
    ExchangeLong(fx, Table::kFlags, m_flags);
    // These two names go through Bracketed, while the other constants are passed as they stand.
    ExchangeLong(fx, kdb::Bracketed(Table::kDefaultFormatId), m_defaultFormatId);
    ExchangeShort(fx, kdb::Bracketed(Table::kDefaultPreprocessing), m_defaultPreprocessing);
}

std::string CMDBFunctionDefsSet::GetDescriptionText(bool generate) const
{
    // A stored description always wins. With generate false, an empty one is returned empty, so
    // the caller can tell that none was entered.
    if (!m_description.empty() || !generate)
        return m_description;
    const char* leadIn = nullptr;
    switch (m_type) {
    case kFunctionDefFunction:
        leadIn = "Your calculation for";
        break;
    case kFunctionDefSystem:
        leadIn = "The entry/exit system that you call";
        break;
    case kFunctionDefAlert:
        leadIn = "Your alert for";
        break;
    case kFunctionDefSolution:
        leadIn = "The quantiset that you call";
        break;
    default:
        break;
    }
    // Built for the caller only and not stored in the row: a function named "Momentum" gives "Your
    // calculation for Momentum."
    return (leadIn ? std::string(leadIn) : std::string()) + " " + m_nameInSelection + ".";
}

void CMDBFunctionDefsSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    // Ids below the first user id belong to built-in definitions. Their header carries the id, and
    // a function gets a keyword of its own.
    const bool builtIn = m_functionDefId < kFirstUserFunctionDefId;
    if (m_type == kFunctionDefRuleSet) {
        // Rule sets and rules are identified by their order number alone; they get no name,
        // formula, summary or locked line.
        WriteTextLine(out, " RULESET: " + std::to_string(m_order));
    } else if (m_type == kFunctionDefRule) {
        WriteTextLine(out, "  RULE: " + std::to_string(m_order));
    } else {
        std::string header;
        switch (m_type) {
        case kFunctionDefFunction:
            header = builtIn ? "IFUNCTION: " : "FUNCTION: ";
            break;
        case kFunctionDefSystem:
            header = "SYSTEM: ";
            break;
        case kFunctionDefAlert:
            header = "ALERT: ";
            break;
        default:
            break;
        }
        // A function "Momentum" with the built-in id 12 gives "IFUNCTION: 12|Momentum", a user's
        // own gives "FUNCTION: Momentum".
        if (builtIn)
            header += std::to_string(m_functionDefId) + "|";
        WriteTextLine(out, header + database::EscapeLineValue(m_nameInSelection));
        WriteTextLine(out, std::string(kFormulaKey) + database::EscapeLineValue(m_nameInFormula));
        if (m_flags & kFunctionDefSummary)
            WriteTextLine(out, kSummaryLine);
        // The locked state of a built-in definition is not passed on.
        if (!builtIn && (m_flags & kFunctionDefLocked))
            WriteTextLine(out, kLockedLine);
    }

    if (!m_description.empty()) {
        // A description with line breaks goes on one line per piece; the pieces after the first
        // get a keyword of their own, so that an empty piece never ends the block and every
        // break comes back.
        const auto lines = splitLines(m_description);
        // front() exists even for an empty text. "a\nb" is written as "   DESC: a" and "   DESC+:
        // b", and the reader joins the pieces with CR LF whatever the break was.
        WriteTextLine(out, std::string(kDescKey) + lines.front());
        for (std::size_t i = 1; i < lines.size(); ++i)
            WriteTextLine(out, std::string(kDescMoreKey) + lines[i]);
    }
    if (!m_notes.empty()) {
        // The key stands alone on its line: the empty value is what switches the reader into notes
        // mode.
        WriteTextLine(out, kNotesKey);
        // A notes line that reads like the end line is stuffed so that it stays a notes line.
        for (const auto& line : splitLines(m_notes))
            WriteTextLine(out, database::StuffEndMarker(line, kEndOfNotes));
        WriteTextLine(out, kEndOfNotes);
    }
    if (m_defaultFormatId != 0) {
        if (auto* formats = database::GetMDBFormatNames()) {
            // The name is written instead of the id, and looked up again by the reader. No answer
            // and an empty name both leave the line out.
            const auto name = formats->GetFormatName(m_defaultFormatId, database::MDBFormatNames::kWriteTag);
            if (name && !name->empty())
                WriteTextLine(out, std::string(kFormatKey) + *name);
        }
    }
    if (m_defaultPreprocessing != 0)
        WriteTextLine(out, std::string(kPreprocKey) + std::to_string(m_defaultPreprocessing));
    for (const auto& flag : kTrailingFlags)
        if (m_flags & flag.bit)
            WriteTextLine(out, flag.line);
    // Ends the block, so none of the lines before it may be empty, except those between the notes
    // markers.
    WriteTextLine(out, "");
}

void CMDBFunctionDefsSet::ReadText(std::istream& in)
{
    m_description.clear();
    m_notes.clear();
    // A user's definition starts without flags or inputs. A built-in one keeps both, and the flag
    // lines of the file are added to the flags it already has.
    if (m_functionDefId >= kFirstUserFunctionDefId) {
        m_numberOfInputs = 0;
        m_flags = 0;
    }
    bool notesMode = false;
    // True only while the line before belonged to the description.
    bool afterDescription = false;
    std::string line;
    while (database::ReadTextLine(in, line)) {
        database::RemoveLineBreaks(line);
        // Tested before the empty line check, so that empty lines inside the notes do not end the
        // block. Keys and flags inside the notes are plain text as well.
        if (notesMode) {
            if (line == kEndOfNotes) {
                notesMode = false;
            } else {
                if (!m_notes.empty())
                    m_notes += kCrLf;
                // Undoes the stuffing of the writer, which let a notes line that reads like the
                // end marker pass the comparison above.
                m_notes += database::UnstuffEndMarker(line, kEndOfNotes);
            }
            continue;
        }
        if (line.empty())
            break;
        const auto [key, value] = database::SplitKeyLine(line);
        bool continuesDescription = false;
        if (key == kFormulaKey) {
            m_nameInFormula = database::UnescapeLineValue(value);
        } else if (key == kDescKey) {
            m_description = value;
            continuesDescription = true;
        } else if (key == kDescMoreKey) {
            // Adds the break even when the piece is empty, which brings back blank lines within a
            // description.
            m_description += kCrLf;
            m_description += value;
            continuesDescription = true;
        } else if (key == kNotesKey) {
            // Text on the key's own line is a complete one-line note; only a bare key opens the
            // form that runs to the end marker.
            if (value.empty())
                notesMode = true;
            else
                m_notes = value;
        } else if (key == kFormatKey) {
            if (auto* formats = database::GetMDBFormatNames()) {
                // Two kinds of miss differ here: with no portfolio database there is no value and
                // the column stays, while an unknown name gives 0 and clears the format.
                if (const auto id = formats->FindFormatId(value, database::MDBFormatNames::kReadTag))
                    m_defaultFormatId = static_cast<std::int32_t>(*id);
            }
        } else if (key == kPreprocKey) {
            m_defaultPreprocessing = static_cast<short>(foundation::StringToInt(value));
        } else {
            bool isFlag = false;
            for (const auto& flag : kAllFlags) {
                // Compares the whole line, indentation included, since flag lines have no value
                // part.
                if (line == flag.line) {
                    m_flags |= flag.bit;
                    isFlag = true;
                    break;
                }
            }
            // An unknown line counts only directly after the description; anywhere else it is
            // ignored, so keys not known here do no harm.
            if (!isFlag && afterDescription) {
                // Files of earlier versions put the further lines of a description as they are.
                m_description += line;
                continuesDescription = true;
            }
        }
        // Any recognised line other than a description line ends the description. After "   DESC:
        // a" and "   HASDATE", an unknown line is no longer added to it.
        afterDescription = continuesDescription;
    }
}

// Compares both names, the type and, of the flags, only the external library bit. Definitions that
// differ in description, notes, inputs, format or locked state still count as the same.
bool CMDBFunctionDefsSet::IsSameDefinition(const CMDBFunctionDefsSet& other) const
{
    return m_nameInSelection == other.m_nameInSelection && m_nameInFormula == other.m_nameInFormula &&
           (m_flags & kFunctionDefExternalDll) == (other.m_flags & kFunctionDefExternalDll) && m_type == other.m_type;
}

void CMDBFunctionDefsSet::ClearDefaultFormatAndPreprocessing()
{
    // 0 stands for none in both columns, and WriteText then leaves out the FORMAT and PREPROC
    // lines.
    m_defaultFormatId = 0;
    m_defaultPreprocessing = 0;
}
