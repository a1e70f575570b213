/*
 * Keeps the steps of a composite definition as rows and converts them to and from text blocks of
 * function files. The row refers to the called definition by id, the text by name, and this code
 * does not translate between the two. WriteText is therefore handed the name, and ReadText returns
 * it with the id left at 0 for the caller to fill in. Buffer options travel as lines whose mere
 * presence sets a flag.
 */
#include "database/functiondb/MDBFunctionStepsTable.h"

#include "database/functiondb/MDBTableSupport.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/common/TableNames.h"

#include <string_view>

namespace {

using Table = CMDBFunctionStepsTable;

// SplitKeyLine's key is compared with these as a whole, so indentation and the trailing blank are
// part of the match.
constexpr std::string_view kStepKey = "   STEP: ";
constexpr std::string_view kPerformKey = "      PERFORM: ";
constexpr const char* kBufferRecalcLine = "      BUFFERRECALC";
constexpr const char* kBufferPropLine = "      BUFFERPROP";

} // namespace

CMDBFunctionStepsTable::CMDBFunctionStepsTable(CKDBDatabase* database) : CMDBTable(database, tables::kFunctionSteps) {}

void CMDBFunctionStepsTable::CreateKeyFields()
{
    Guarded([&] { CreateField(kFunctionStepId, kColumnLong, 0, kColumnAutoIncrement); });
}

void CMDBFunctionStepsTable::CreateFields()
{
    using namespace database;
    Guarded([&] {
        AddColumn(*this, kFunctionDefId, kColumnLong);
        AddColumn(*this, kOrder, kColumnShort);
        AddColumn(*this, kPerformFunctionDefId, kColumnLong);
        AddColumn(*this, kFlags, kColumnLong);
        CreateSingleColumnIndex(kFunctionStepId, true, false);
    });
}

void CMDBFunctionStepsTable::Upgrade(int storedVersion)
{
    if (storedVersion < 4)
        RecreatePrimaryIndex(kFunctionStepId);
}

CMDBFunctionStepsSet::CMDBFunctionStepsSet(CKDBDatabase* database) : CMDBRecordSet(database, tables::kFunctionSteps)
{
    SetDefaults();
}

void CMDBFunctionStepsSet::SetDefaults()
{
    m_functionDefId = 0;
    m_order = 0;
    m_performFunctionDefId = 0;
    m_flags = 0;
    // Matches the five Exchange calls in DoFieldExchange, the step's id included.
    m_fields = 5;
}

void CMDBFunctionStepsSet::DoFieldExchange(CDaoFieldExchange& fx)
{
    fx.SetSpare(0);
    ExchangeLongNoStore(fx, Table::kFunctionStepId, m_functionStepId);
    ExchangeLong(fx, Table::kFunctionDefId, m_functionDefId);
    ExchangeShort(fx, Table::kOrder, m_order);
    ExchangeLong(fx, Table::kPerformFunctionDefId, m_performFunctionDefId);
    ExchangeLong(fx, Table::kFlags, m_flags);
}

void CMDBFunctionStepsSet::WriteText(std::ostream& out, const std::string& performName) const
{
    using database::WriteTextLine;
    WriteTextLine(out, std::string(kStepKey) + std::to_string(m_order));
    WriteTextLine(out, std::string(kPerformKey) + performName);
    // Flags of 0x3 give both option lines, recalculation first; bits other than these two are not
    // written.
    if (m_flags & kFunctionStepBufferRecalc)
        WriteTextLine(out, kBufferRecalcLine);
    if (m_flags & kFunctionStepBufferProp)
        WriteTextLine(out, kBufferPropLine);
    WriteTextLine(out, "");
}

std::string CMDBFunctionStepsSet::ReadText(std::istream& in)
{
    // An id or option from an earlier read must not survive, because absent lines change nothing
    // below.
    m_performFunctionDefId = 0;
    m_flags = 0;
    std::string name;
    std::string line;
    while (database::ReadTextLine(in, line) && !line.empty()) {
        // The option lines are compared whole, since they carry no value. Lines that match nothing
        // are passed over, and a block without a PERFORM line returns an empty name.
        const auto [key, value] = database::SplitKeyLine(line);
        if (key == kPerformKey)
            name = value;
        else if (line == kBufferRecalcLine)
            m_flags |= kFunctionStepBufferRecalc;
        else if (line == kBufferPropLine)
            m_flags |= kFunctionStepBufferProp;
    }
    return name;
}
