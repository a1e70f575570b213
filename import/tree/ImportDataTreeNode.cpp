#include "import/tree/ImportDataTreeNode.h"

#include "foundation/text/StringHelpers.h"
#include "import/table/UDBImportDataTable.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr std::int32_t kIntradayBit = 0x10000;
constexpr std::int32_t kLengthMask = 0xFFFF;
constexpr std::int32_t kWeekly = 0x20007;
constexpr std::int32_t kMonthly = 0x2001E;
constexpr long kSecondsPerMinute = 60;
// Warnings named in a node's summary before "and n others".
constexpr size_t kSummaryWarnings = 3;

bool isZeroDate(foundation::DateTime date)
{
    return date.IsValid() && date.Value() == 0.0;
}

} // namespace

CImportDataTreeNode::CImportDataTreeNode(int type) : m_type(type) {}

CImportDataTreeNode::~CImportDataTreeNode() = default;

bool CImportDataTreeNode::SetName(const std::string& text)
{
    if (m_type != kNodeRequest) {
        m_label = text;
        return true;
    }
    std::string label = text;
    const auto open = text.rfind(" [");
    if (open != std::string::npos && !text.empty() && text.back() == ']') {
        std::string symbol = text.substr(open + 2, text.size() - open - 3);
        for (char& c : symbol)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        label = text.substr(0, open);
        m_symbol = symbol;
    }
    if (!foundation::IsValidObjectName(label, true))
        return false;
    m_label = label;
    return true;
}

void CImportDataTreeNode::SetFailed(const std::string& text)
{
    m_note = text;
    m_state = kStateFailed;
}

void CImportDataTreeNode::SetCancelled()
{
    m_note = "Import cancelled.";
    m_state = kStateCancelled;
}

CImportDataTreeNode* CImportDataTreeNode::GetNextSibling() const
{
    if (!m_parent)
        return nullptr;
    const auto& siblings = m_parent->m_children;
    for (size_t i = 0; i + 1 < siblings.size(); ++i)
        if (siblings[i].get() == this)
            return siblings[i + 1].get();
    return nullptr;
}

CImportDataTreeNode* CImportDataTreeNode::AddChild(std::unique_ptr<CImportDataTreeNode> child)
{
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

std::unique_ptr<CImportDataTreeNode> CImportDataTreeNode::RemoveChild(CImportDataTreeNode* child)
{
    for (auto it = m_children.begin(); it != m_children.end(); ++it) {
        if (it->get() == child) {
            std::unique_ptr<CImportDataTreeNode> owned = std::move(*it);
            m_children.erase(it);
            owned->m_parent = nullptr;
            return owned;
        }
    }
    return nullptr;
}

void CImportDataTreeNode::DeleteChildren()
{
    m_children.clear();
}

CImportDataTreeNode* CImportDataTreeNode::AddImportDataNode(const std::string& name, short importCode, bool enabled)
{
    constexpr short kCodeDate = 10;
    constexpr short kCodeText = 20;
    auto column = std::make_unique<CImportDataTreeNode>(kNodeColumn);
    column->m_name = name;
    column->m_label = name;
    column->m_data.importCode = importCode;
    column->m_state = !enabled                  ? kStateUnchecked
                      : importCode == kCodeDate ? kStateCheckedFixed
                      : importCode == kCodeText ? kStateTicker
                                                : kStateChecked;
    return AddChild(std::move(column));
}

int CImportDataTreeNode::CountCheckedById(int type) const
{
    int count = 0;
    for (const auto& child : m_children) {
        if (child->m_type == type && child->IsChecked())
            ++count;
        count += child->CountCheckedById(type);
    }
    return count;
}

std::string CImportDataTreeNode::GetDisplayName() const
{
    if (m_type == kNodeRequest && !m_symbol.empty())
        return m_label + " [" + m_symbol + "]";
    return m_label;
}

std::string CImportDataTreeNode::GetMessageCaption() const
{
    if (m_type == kNodeRequest)
        return GetDisplayName() + " (" + m_text + ")";
    return GetDisplayName();
}

void CImportDataTreeNode::CopyFrom(const CImportDataTreeNode& other)
{
    m_name = other.m_name;
    m_label = other.m_label;
    m_text = other.m_text;
    m_symbol = other.m_symbol;
    m_state = other.m_state;
    m_data.kind = other.m_data.kind;
    m_data.periodicity = other.m_data.periodicity;
    m_data.sourceId = other.m_data.sourceId;
    m_data.exchangeId = other.m_data.exchangeId;
    m_data.targetId = other.m_data.targetId;
}

CImportDataTreeNode* CImportDataTreeNode::FindRequestById(long dataId)
{
    if (m_type == kNodeRequest && m_data.targetId == dataId)
        return this;
    for (const auto& child : m_children)
        if (CImportDataTreeNode* found = child->FindRequestById(dataId))
            return found;
    return nullptr;
}

bool CImportDataTreeNode::AreAllRequestsDone() const
{
    for (const auto& child : m_children) {
        if (child->m_type == kNodeRequest && child->m_state <= kStateChecked)
            return false;
        if (child->m_type != kNodeColumn && !child->AreAllRequestsDone())
            return false;
    }
    return true;
}

bool CImportDataTreeNode::HasMixedSources() const
{
    for (size_t i = 1; i < m_children.size(); ++i)
        if (m_children[i]->m_data.sourceId != m_children[0]->m_data.sourceId)
            return true;
    return false;
}

bool CImportDataTreeNode::HasIntradayRequest() const
{
    if (m_type != kNodeColumn && (m_data.periodicity & kIntradayBit) != 0 && m_type == kNodeRequest)
        return true;
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const auto& child) { return child->HasIntradayRequest(); });
}

int CImportDataTreeNode::GetPeriodicityKind() const
{
    if ((m_data.periodicity & kIntradayBit) != 0)
        return 3;
    if (m_data.periodicity == kWeekly)
        return 1;
    if (m_data.periodicity == kMonthly)
        return 2;
    return 0;
}

long CImportDataTreeNode::GetBarSeconds() const
{
    if ((m_data.periodicity & kIntradayBit) != 0)
        return static_cast<long>(m_data.periodicity & kLengthMask) * kSecondsPerMinute;
    return 1;
}

void CImportDataTreeNode::SetImportTable(std::unique_ptr<CUDBImportDataTable> table)
{
    m_table = std::move(table);
    if (m_table)
        m_tableName = m_table->GetTableName();
}

void CImportDataTreeNode::CloseImportTables(bool all)
{
    m_table.reset();
    if (all)
        for (const auto& child : m_children)
            child->CloseImportTables(true);
}

int CImportDataTreeNode::CountChildrenWithTarget(const std::string& name) const
{
    return static_cast<int>(std::count_if(m_children.begin(), m_children.end(),
                                          [&](const auto& child) { return child->m_tableName == name; }));
}

void CImportDataTreeNode::AddWarning(foundation::DateTime date, int kind)
{
    if (!m_warnings.empty() && m_warnings.back().date == date)
        return;
    m_warnings.push_back({date, kind});
}

void CImportDataTreeNode::RemoveWarningsOutsideRange(foundation::DateTime from, foundation::DateTime to)
{
    std::erase_if(m_warnings, [&](const ImportWarning& w) { return w.date < from || w.date > to; });
}

std::string CImportDataTreeNode::GetWarningSummary(const std::string& logName) const
{
    if (m_warnings.empty())
        return {};
    std::string text = "Imported data may contain errors: ";
    const size_t shown = std::min(m_warnings.size(), kSummaryWarnings);
    for (size_t i = 0; i < shown; ++i)
        text += (i ? ", " : "") + m_warnings[i].date.Format("%m/%d/%Y");
    if (m_warnings.size() > shown)
        text += ", and " + std::to_string(m_warnings.size() - shown) + " others";
    return text + ". Double-click to view " + logName + ".";
}

bool CImportDataTreeNode::ValidateRequest()
{
    if (m_symbol.empty() && m_text.empty()) {
        SetFailed("Internal error. Request incomplete.");
        return false;
    }
    if (isZeroDate(m_data.requestStart) || isZeroDate(m_data.requestEnd)) {
        SetFailed("Internal error. Request dates not set.");
        return false;
    }
    if (m_data.requestStart > m_data.requestEnd) {
        SetFailed("Internal error. Request dates out of order.");
        return false;
    }
    return true;
}
