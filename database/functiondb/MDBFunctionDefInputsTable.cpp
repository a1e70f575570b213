/*
 * Defines the columns of the declared inputs and their upgrades, and writes and reads an input's
 * block in function files. The writer leaves out what has its usual value, and the reader first
 * sets such members to that value, so the two must change together. A block ends at its first
 * empty line. The kind travels as a word and not as its number, through the keyword array that
 * both directions index by kind.
 */
#include "database/functiondb/MDBFunctionDefInputsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"
#include "foundation/text/StringHelpers.h"

#include <string_view>

namespace {

using Table = CMDBFunctionDefInputsTable;

// The reader compares keys with their indentation and the trailing ": " included, so a changed
// space here makes existing files unreadable.
constexpr std::string_view kInputKey = "   INPUT: ";
constexpr std::string_view kTypeKey = "      TYPE: ";
constexpr std::string_view kFlagsKey = "      FLAGS: ";
constexpr std::string_view kDefaultKey = "      DEFAULT: ";
constexpr std::string_view kOptMinKey = "      OPTMIN: ";
constexpr std::string_view kOptMaxKey = "      OPTMAX: ";

std::string formatValue(double value)
{
    return foundation::FormatDoubleFull(value);
}

} // namespace

CMDBFunctionDefInputsTable::CMDBFunctionDefInputsTable(CKDBDatabase* database)
    : CMDBTable(database, tables::kFunctionDefInputs)
{
}

void CMDBFunctionDefInputsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionDefId, kColumnLong);
        AddColumn(*this, kOrder, kColumnShort);
        AddTextColumn(*this, kDefaultName);
        AddColumn(*this, kDefaultValue, kColumnDouble);
        AddColumn(*this, kType, kColumnShort);
        AddColumn(*this, kFlags, kColumnShort);
        AddColumn(*this, kDefaultOptMin, kColumnDouble);
        AddColumn(*this, kDefaultOptMax, kColumnDouble);
        CreateTwoColumnIndex(kFunctionDefId, kOrder, true);
    });
}

// The steps are separate tests, not alternatives: a database of version 1 runs all three in order,
// one of version 5 only the last. Columns added here must match those in CreateFields, so that
// upgraded and new databases end up alike.
void CMDBFunctionDefInputsTable::Upgrade(int storedVersion)
{
    using namespace database;
    if (storedVersion < 2)
        Guarded([&] { AddMissingColumn(*this, kDefaultValue, kColumnDouble); });
    if (storedVersion < 4)
        RecreateTwoColumnIndex(kFunctionDefId, kOrder);
    if (storedVersion < 8) {
        Guarded([&] {
            AddMissingColumn(*this, kFlags, kColumnShort);
            AddMissingColumn(*this, kDefaultOptMin, kColumnDouble);
            AddMissingColumn(*this, kDefaultOptMax, kColumnDouble);
        });
    }
}

CMDBFunctionDefInputsSet::CMDBFunctionDefInputsSet(CKDBDatabase* database)
    : CMDBRecordSet(database, tables::kFunctionDefInputs)
{
    SetDefaults();
}

void CMDBFunctionDefInputsSet::SetDefaults()
{
    m_functionDefId = 0;
    m_order = 0;
    m_defaultName.clear();
    m_defaultValue = 1.0;
    // A new row starts as an integer constant, whereas ReadText starts from numeric; the two
    // defaults are not interchangeable.
    m_type = kFunctionInputInteger;
    m_flags = 0;
    m_defaultOptMin = 0.0;
    m_defaultOptMax = 0.0;
    // Has to equal the number of Exchange calls in DoFieldExchange.
    m_fields = 8;
}

void CMDBFunctionDefInputsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLong(fx, Table::kFunctionDefId, m_functionDefId);
    ExchangeShort(fx, Table::kOrder, m_order);
    ExchangeText(fx, Table::kDefaultName, m_defaultName);
    ExchangeDouble(fx, Table::kDefaultValue, m_defaultValue);
    ExchangeShort(fx, Table::kType, m_type);
    ExchangeShort(fx, Table::kFlags, m_flags);
    ExchangeDouble(fx, Table::kDefaultOptMin, m_defaultOptMin);
    ExchangeDouble(fx, Table::kDefaultOptMax, m_defaultOptMax);
}

void CMDBFunctionDefInputsSet::WriteText(std::ostream& out) const
{
    using database::WriteTextLine;
    WriteTextLine(out, std::string(kInputKey) + database::EscapeLineValue(m_defaultName));
    // A kind outside the table keeps its line (with no word, which reads back as "numeric") so
    // that the next line stays a line of its own.
    const bool known = m_type >= 0 && m_type < kFunctionInputKindCount;
    // The range test guards the array: a stored kind of 7 would otherwise index past its five
    // words.
    WriteTextLine(out, std::string(kTypeKey) + (known ? FunctionInputKindKeywords[m_type] : ""));
    if (m_flags != 0)
        WriteTextLine(out, std::string(kFlagsKey) + std::to_string(m_flags));
    // A series input has no constant to start from, so neither a default nor a range is written
    // for it.
    if (m_type != kFunctionInputSeries) {
        WriteTextLine(out, std::string(kDefaultKey) + formatValue(m_defaultValue));
        // Equal ends mean that there is no range. With 5 and 5 both lines are left out; with 5 and
        // 20 both are written, never just one.
        if (m_defaultOptMin != m_defaultOptMax) {
            WriteTextLine(out, std::string(kOptMinKey) + formatValue(m_defaultOptMin));
            WriteTextLine(out, std::string(kOptMaxKey) + formatValue(m_defaultOptMax));
        }
    }
    WriteTextLine(out, "");
}

void CMDBFunctionDefInputsSet::ReadText(std::istream& in)
{
    // The writer omits FLAGS when they are 0 and DEFAULT for a series, so these values stand in
    // for the absent lines and clear what an earlier row left in the set.
    m_defaultValue = 1.0;
    m_type = kFunctionInputNumeric;
    m_flags = 0;
    std::string line;
    while (database::ReadTextLine(in, line) && !line.empty()) {
        const auto [key, value] = database::SplitKeyLine(line);
        if (key == kTypeKey) {
            // A word that matches no keyword leaves the kind at numeric. The comparison is exact,
            // so "Integer" does not match "integer".
            for (int kind = 0; kind < kFunctionInputKindCount; ++kind)
                if (value == FunctionInputKindKeywords[kind])
                    m_type = static_cast<short>(kind);
        } else if (key == kFlagsKey) {
            m_flags = static_cast<short>(foundation::StringToInt(value));
        } else if (key == kDefaultKey) {
            m_defaultValue = foundation::StringToDouble(value);
        } else if (key == kOptMinKey) {
            // Lines may come in any order, since each key sets its own member; a line with an
            // unknown key is passed over.
            m_defaultOptMin = foundation::StringToDouble(value);
        } else if (key == kOptMaxKey) {
            m_defaultOptMax = foundation::StringToDouble(value);
        }
    }
}

void CMDBFunctionDefInputsSet::InitOptimizationRange()
{
    // Both ends become equal, which WriteText treats as no range: a default of 14 gives 14 to 14
    // and no OPTMIN or OPTMAX line.
    m_defaultOptMin = m_defaultValue;
    m_defaultOptMax = m_defaultValue;
    m_flags = 0;
}
