/*
 * Implements the node class that an import works on: one object type serves as root, source,
 * request or column, told apart by the type code that the constructor sets. Nodes hang in the
 * sibling chain inherited from the check tree, and most tree-wide questions are answered by
 * walking that chain recursively. Adding a child hands its ownership to the chain, and removing it
 * hands ownership back. A request carries its state, note and source data, and collects warnings
 * about suspicious bars, which are later turned into a short summary or into lines of the import
 * log. State and note are shared by validation, failure and cancelling, so the last writer wins.
 */
#include "import/tree/ImportDataTreeNode.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/StringHelpers.h"
#include "foundation/time/Period.h"
#include "foundation/time/TimeUnits.h"
#include "import/ImportServices.h"
#include "import/request/DividedFileReport.h"
#include "import/table/UDBImportDataTable.h"
#include "import/text/PendingFilePass.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <stdexcept>

namespace {

// A warning summary longer than this ends with a count of the rest.
constexpr size_t kSummaryLength = 70;
// Automation import events of the warning kinds: this plus the kind.
constexpr int kWarningEventBase = 9;

} // namespace

const char* CImportDataWarning::KindText(int kind)
{
    switch (kind) {
    case kDateRepeated:
        return "date repeated/ignored";
    case kRepeatedValues:
        return "repeated values";
    case kZeroVolume:
        return "zero volume";
    case kZeroPrice:
        return "zero price";
    case kPriceOutlier:
        return "price outlier";
    case kOutsideHighLow:
        return "value outside high/low";
    default:
        return "unknown warning";
    }
}

std::string CImportDataWarning::GetText() const
{
    const bool withTime = date.TimePart() != 0.0;
    return date.Format(foundation::App().GetDateTimeFormat(withTime, 0)) + " (" + KindText(kind) + ")";
}

CImportDataTreeNode::CImportDataTreeNode(int type)
{
    m_typeCode = type;
    m_state = kStateNone;
}

// Defined here and not in the header, which only forward-declares the table and pending-pass
// types: the unique_ptr members need the complete types to delete them.
CImportDataTreeNode::~CImportDataTreeNode() = default;

void CImportDataTreeNode::SetPendingPass(std::unique_ptr<import::PendingFilePass> pass)
{
    m_pendingPass = std::move(pass);
}

// Leaves the member null, so HasPendingPass turns false and a second call returns null. The pass
// can therefore be run by one taker only.
std::unique_ptr<import::PendingFilePass> CImportDataTreeNode::TakePendingPass()
{
    return std::move(m_pendingPass);
}

// A cancelled node still counts, because its note is set and its state is not one of the two
// excluded.
bool CImportDataTreeNode::HasMessage() const
{
    return m_state != kStateFailed && m_state != kStateNoNewData && (!m_message.empty() || !m_warnings.empty());
}

void CImportDataTreeNode::AddChild(CCheckTreeNode* child)
{
    // Only an end-of-day file placed under a root that already has children needs sorting; every
    // other case goes to the base class.
    auto* source = dynamic_cast<CImportDataTreeNode*>(child);
    if (m_typeCode != kNodeRoot || !m_firstChild || !source || source->m_typeCode != kNodeTop ||
        source->m_data.kind != kSourceKindEndOfDayFile) {
        CCheckTreeNode::AddChild(child);
        return;
    }
    for (CCheckTreeNode* at = m_firstChild; at; at = at->m_next) {
        const auto* other = dynamic_cast<const CImportDataTreeNode*>(at);
        // Stops at the first sibling whose date is not earlier, so a file with an equal date lands
        // before the one already there: adding a second 5 March to 3, 5 and 8 March puts it right
        // after the 3rd.
        if (other && !(other->m_data.fileDate < source->m_data.fileDate)) {
            child->m_parent = this;
            child->m_next = at;
            // Must be read before the sibling's back link is redirected to the new child below;
            // otherwise the link to the preceding node would be lost.
            child->m_previous = at->m_previous;
            if (at->m_previous)
                at->m_previous->m_next = child;
            else
                m_firstChild = child;
            at->m_previous = child;
            return;
        }
    }
    CCheckTreeNode::AddChild(child);
}

bool CImportDataTreeNode::SetName(const std::string& text)
{
    if (m_typeCode != kNodeRequest) {
        m_name = text;
        return true;
    }
    std::string label = text;
    // Starts from the current symbol, so a text without brackets renames the series and keeps its
    // symbol.
    std::string symbol = m_keyText;
    const auto open = text.rfind(" [");
    if (open != std::string::npos && !text.empty() && text.back() == ']') {
        // The three characters taken off are the space and the two brackets. For "Daily Close
        // [ibm]" the space is at 11 and the length is 17, so 3 characters from position 13 give
        // "ibm", stored as "IBM". Searching from the end lets the label itself contain brackets.
        symbol = text.substr(open + 2, text.size() - open - 3);
        for (char& c : symbol)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        label = text.substr(0, open);
    }
    // Both parts are checked before either is stored, so a rejected name leaves the node
    // unchanged. An empty symbol is accepted.
    if (!foundation::IsValidObjectName(label, true) ||
        (!symbol.empty() && !foundation::IsValidObjectName(symbol, false)))
        return false;
    m_name = label;
    m_keyText = symbol;
    return true;
}

void CImportDataTreeNode::SetFailed(const std::string& text)
{
    m_message = text;
    m_state = kStateFailed;
}

void CImportDataTreeNode::SetCancelled()
{
    m_message = "Import cancelled.";
    m_state = kStateCancelled;
}

CImportDataTreeNode* CImportDataTreeNode::GetChild(int index) const
{
    CImportDataTreeNode* child = GetFirstChild();
    for (int i = 0; child && i < index; ++i)
        child = child->GetNextSibling();
    // A negative index skips the loop and would otherwise return the first child, hence the
    // separate test.
    if (index < 0 || !child)
        throw std::out_of_range("import tree child index");
    return child;
}

CImportDataTreeNode* CImportDataTreeNode::AddChild(std::unique_ptr<CImportDataTreeNode> child)
{
    CImportDataTreeNode* added = child.release();
    // The cast selects the virtual overload, so children added this way are sorted by date as
    // well. The chain owns the node from here on; the returned pointer is only for access.
    AddChild(static_cast<CCheckTreeNode*>(added));
    return added;
}

std::unique_ptr<CImportDataTreeNode> CImportDataTreeNode::RemoveChild(CImportDataTreeNode* child)
{
    if (!child || child->m_parent != this)
        return nullptr;
    child->Unlink();
    return std::unique_ptr<CImportDataTreeNode>(child);
}

CImportDataTreeNode* CImportDataTreeNode::AddImportDataNode(const std::string& name, short importCode, bool enabled)
{
    constexpr short kCodeDate = 10;
    constexpr short kCodeText = 20;
    auto column = std::make_unique<CImportDataTreeNode>(kNodeColumn);
    column->m_keyText = name;
    column->m_name = name;
    column->m_data.importCode = importCode;
    // The disabled test comes first, so a disabled date column gets state 1 and not 7.
    column->m_state = !enabled                  ? kStateUnchecked
                      : importCode == kCodeDate ? kStateCheckedFixed
                      : importCode == kCodeText ? kStateTicker
                                                : kStateChecked;
    return AddChild(std::move(column));
}

std::string CImportDataTreeNode::GetDisplayName() const
{
    if (m_typeCode == kNodeRequest && !m_keyText.empty())
        return m_name + " [" + m_keyText + "]";
    return m_name;
}

std::string CImportDataTreeNode::GetMessageCaption() const
{
    if (m_typeCode == kNodeRequest)
        return GetDisplayName() + " (" + m_text + ")";
    return GetDisplayName();
}

// Copies neither type, children, note, warnings, pending pass nor divided report. The open table
// stays with the other node and only its name is taken, while the text rows object is shared by
// both nodes.
void CImportDataTreeNode::CopyFrom(const CImportDataTreeNode& other)
{
    m_keyText = other.m_keyText;
    m_name = other.m_name;
    m_text = other.m_text;
    m_state = other.m_state;
    // A part of a split request imports from the same source as the whole: the file's table
    // and rows, its dates and its MetaStock folder, not only its kind.
    m_data = other.m_data;
    m_tableName = other.m_tableName;
    m_textRows = other.m_textRows;
}

CImportDataTreeNode* CImportDataTreeNode::FindRequestById(long dataId)
{
    if (m_typeCode == kNodeRequest && m_data.targetId == dataId)
        return this;
    for (CImportDataTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (CImportDataTreeNode* found = child->FindRequestById(dataId))
            return found;
    return nullptr;
}

bool CImportDataTreeNode::AreAllRequestsDone() const
{
    for (CImportDataTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling()) {
        // Relies on the numeric order of the states: 0 to 2 are still open, while everything from
        // imported (3) up counts as done, including cancelled and failed.
        if (child->m_typeCode == kNodeRequest && child->m_state <= kStateChecked)
            return false;
        // Column nodes are skipped because their state holds a column kind, not progress.
        if (child->m_typeCode != kNodeColumn && !child->AreAllRequestsDone())
            return false;
    }
    return true;
}

bool CImportDataTreeNode::HasMixedSources() const
{
    const CImportDataTreeNode* first = GetFirstChild();
    for (const CImportDataTreeNode* child = first; child; child = child->GetNextSibling())
        if (child->m_data.sourceId != first->m_data.sourceId)
            return true;
    return false;
}

bool CImportDataTreeNode::HasIntradayRequest() const
{
    if (m_typeCode == kNodeRequest && (m_data.periodicity & foundation::kPeriodIntradayBit) != 0)
        return true;
    for (CImportDataTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        if (child->HasIntradayRequest())
            return true;
    return false;
}

int CImportDataTreeNode::GetPeriodicityKind() const
{
    // Tested first because an intraday value also carries its bar length in the low bits. A
    // periodicity that matches none of the tests is reported as daily.
    if ((m_data.periodicity & foundation::kPeriodIntradayBit) != 0)
        return 3;
    if (m_data.periodicity == foundation::kPeriodWeekly)
        return 1;
    if (m_data.periodicity == foundation::kPeriodMonthly)
        return 2;
    return 0;
}

// A 5-minute series gives 5 * 60 = 300. Daily, weekly and monthly series give 1, which is not the
// length of their bars.
long CImportDataTreeNode::GetBarSeconds() const
{
    if ((m_data.periodicity & foundation::kPeriodIntradayBit) != 0)
        return static_cast<long>(m_data.periodicity & foundation::kPeriodLengthMask) * foundation::kSecondsPerMinute;
    return 1;
}

void CImportDataTreeNode::SetImportTable(std::unique_ptr<CUDBImportDataTable> table)
{
    m_table = std::move(table);
    // The name is kept when the table is null or closed later, so GetTargetName still answers
    // after the table object is gone.
    if (m_table)
        m_tableName = m_table->GetTableName();
}

void CImportDataTreeNode::CloseImportTables(bool all)
{
    m_table.reset();
    if (all)
        for (CImportDataTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
            child->CloseImportTables(true);
}

int CImportDataTreeNode::CountChildrenWithTarget(const std::string& name) const
{
    int count = 0;
    for (CImportDataTreeNode* child = GetFirstChild(); child; child = child->GetNextSibling())
        count += child->m_tableName == name ? 1 : 0;
    return count;
}

void CImportDataTreeNode::AddWarning(foundation::DateTime date, int kind)
{
    // Only the last warning is compared, so repeats are caught when a bar's warnings arrive one
    // after another. The first kind found for a bar wins, and a later one is neither stored nor
    // raised as an event.
    if (!m_warnings.empty() && m_warnings.back().date == date)
        return;
    m_warnings.push_back({date, kind});
    // Kinds 1 to 6 become events 10 to 15. An unknown kind is stored without an event.
    if (kind >= CImportDataWarning::kDateRepeated && kind <= CImportDataWarning::kOutsideHighLow)
        import::FireImportEvent(kind + kWarningEventBase, m_data.targetId, date.Value());
}

void CImportDataTreeNode::RemoveWarningsOutsideRange(foundation::DateTime from, foundation::DateTime to)
{
    // Both ends of the range are inclusive: warnings dated exactly from or to are kept.
    std::erase_if(m_warnings, [&](const ImportWarning& w) { return w.date < from || w.date > to; });
}

std::string CImportDataTreeNode::GetWarningSummary() const
{
    if (m_warnings.empty())
        return {};
    std::string text = "Imported data may contain errors: ";
    for (size_t i = 0; i < m_warnings.size(); ++i) {
        // The first warning is always shown. The opening text takes 34 characters, so with entries
        // of 24 characters the length is 60 after one and 86 after two: five warnings show two,
        // then "and 3 others".
        if (i > 0 && text.size() > kSummaryLength) {
            text += "and " + std::to_string(m_warnings.size() - i) + " others. Double-click to view \"" + kLogFileName +
                    "\".";
            break;
        }
        text += m_warnings[i].GetText();
        if (i + 1 < m_warnings.size())
            text += ", ";
    }
    return text;
}

std::string CImportDataTreeNode::GetSourceName() const
{
    // A series of a file names the file; one of a download its symbol.
    const CImportDataTreeNode* parent = GetParent();
    // The file path of the parent comes first, then the node's own text, then its key. The result
    // is empty only if all of these are, which ValidateRequest treats as an incomplete request.
    if (m_typeCode == kNodeRequest && parent && parent->m_typeCode == kNodeTop && !parent->m_text.empty())
        return parent->m_text;
    if (!m_text.empty())
        return m_text;
    return m_keyText;
}

void CImportDataTreeNode::WriteWarningsToLog() const
{
    std::vector<std::string> lines;
    lines.reserve(m_warnings.size());
    for (const ImportWarning& warning : m_warnings)
        lines.push_back("Imported data may contain an error on " + warning.GetText() + ".");
    AppendToLog(lines);
}

void CImportDataTreeNode::AppendToLog(const std::vector<std::string>& lines) const
{
    AppendToLog(GetSourceName(), lines);
}

void CImportDataTreeNode::AppendToLog(const std::string& source, const std::vector<std::string>& lines)
{
    // Without lines the log is neither opened nor created.
    if (lines.empty())
        return;
    std::string path = foundation::App().GetWorkDirectory();
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += kLogFileName;
    foundation::Guarded([&] {
        // Append mode keeps earlier entries and creates a missing file; binary mode writes the
        // line ends unchanged on every platform.
        std::ofstream log(path, std::ios::app | std::ios::binary);
        if (!log) {
            foundation::App().ReportFileException(path, "The file could not be opened.");
            return;
        }
        // Taken once, so all lines of one call carry the same time.
        const foundation::DateTime now = foundation::DateTime::Now();
        const std::string stamp = now.Format(foundation::App().GetDateTimeFormat(true, 0));
        for (const std::string& line : lines) {
            log << stamp << " : " << source << " : " << line << "\n";
            if (!log) {
                foundation::App().ReportFileException(path, "The file could not be written.");
                return;
            }
        }
    });
}

bool CImportDataTreeNode::ValidateRequest()
{
    // A node that failed or found nothing new has said so already.
    if (m_state == kStateFailed || m_state == kStateNoNewData)
        return false;
    // Zero is the default of the date fields, so it means that the date was never filled in.
    const auto unset = [](foundation::DateTime date) { return !date.IsValid() || date.Value() == 0.0; };
    if (unset(m_data.requestStart) || unset(m_data.requestEnd)) {
        SetFailed("Internal error. Request dates not set.");
        return false;
    }
    // Only a target id of zero is refused; negative placeholder ids pass.
    if (GetSourceName().empty() || m_data.targetId == 0 || m_data.periodicity == 0) {
        SetFailed("Internal error. Request incomplete.");
        return false;
    }
    // Equal dates are valid and request a single point in time.
    if (m_data.requestStart > m_data.requestEnd) {
        SetFailed("Internal error. Request dates out of order.");
        return false;
    }
    return true;
}
