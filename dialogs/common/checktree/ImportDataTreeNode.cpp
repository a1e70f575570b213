/*
 * Implements the nodes of an import request tree (request root, sources, series and columns) and
 * the replaceable services they call for date texts, import tables, events and the MetaStock
 * library. A node gathers its source names, dates, state and warnings, and records failed checks
 * on itself through SetFailed. It also holds an import table, a work file and a MetaStock handle,
 * which its destructor gives up with the help of the services, so an installed services object
 * must outlive the nodes. Walks over children go through AsImport, which lets them skip nodes of
 * other kinds.
 */
#include "dialogs/common/checktree/ImportDataTreeNode.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "foundation/text/PathHelpers.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

using foundation::DateTime;

namespace dialogs {

namespace {

// The fallback is a function-local static, built on first use, so it can be asked for before
// anything has been installed.
ImportNodeServices& PlainServices()
{
    static ImportNodeServices plain;
    return plain;
}

ImportNodeServices* g_services = nullptr;

} // namespace

std::string ImportNodeServices::FormatDate(const DateTime& date, bool withTime) const
{
    // In the Microsoft runtime the # flag drops the leading zero of the hour, giving 9:30:00
    // rather than 09:30:00.
    return date.Format(withTime ? "%m/%d/%Y %#I:%M:%S %p" : "%m/%d/%Y");
}

// Returns the services installed before, or null when there were none, so a caller can put them
// back later. The pointer is kept but not owned; passing null returns to the plain services.
ImportNodeServices* InstallImportNodeServices(ImportNodeServices* services)
{
    ImportNodeServices* previous = g_services;
    g_services = services;
    return previous;
}

ImportNodeServices& GetImportNodeServices()
{
    return g_services ? *g_services : PlainServices();
}

} // namespace dialogs

namespace {

// Texts longer than this end the warning summary with a count of the rest.
constexpr std::size_t kSummaryLength = 70;
// Automation import events carry the warning kind plus this.
constexpr int kImportEventBase = 9;
constexpr int kDaysPerWeek = 7;
constexpr int kSecondsPerMinute = 60;
constexpr int kMetaStockOpenMode = 4;
// Words of the folder-information record that a usable folder fills.
constexpr std::array<std::size_t, 3> kFolderInfoWords = {4, 12, 20};
// The periodicity kinds handed to data vendors.
constexpr int kKindDaily = 0;
constexpr int kKindWeekly = 1;
constexpr int kKindMonthly = 2;
constexpr int kKindIntraday = 3;

// Strips spaces and tabs at both ends, not line breaks; a text of nothing else gives an empty
// string.
std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Adds the slash only where it is missing: "work" and "work/" both give "work/x.asc" for "x.asc".
// With an empty work directory the bare name is returned.
std::string WorkFile(const std::string& name)
{
    std::string folder = foundation::App().GetWorkDirectory();
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + name;
}

// Gives null both for a null node and for a node of another kind, so callers need one test. The
// static_cast relies on IsImportDataNode being true for this class alone.
CImportDataTreeNode* AsImport(CCheckTreeNode* node)
{
    return node && node->IsImportDataNode() ? static_cast<CImportDataTreeNode*>(node) : nullptr;
}

} // namespace

const char* CImportDataWarning::KindText(std::int32_t kind)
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
    // A time part of zero counts as a date without time, so end-of-day warnings show the date
    // alone, and so does a bar stamped exactly at midnight.
    const bool withTime = m_date.TimePart() != 0.0;
    return dialogs::GetImportNodeServices().FormatDate(m_date, withTime) + " (" + KindText(m_kind) + ")";
}

CImportDataTreeNode::CImportDataTreeNode(std::int32_t typeCode)
{
    m_typeCode = typeCode;
}

// The order matters: the node's own table handle is released before the table is deleted by name.
// A table still in use is kept, and so is the text file belonging to it.
CImportDataTreeNode::~CImportDataTreeNode()
{
    dialogs::ImportNodeServices& services = dialogs::GetImportNodeServices();
    m_importTable.reset();
    const bool inUse = !m_importTableName.empty() && services.IsImportTableInUse(m_importTableName);
    if (!m_importTableName.empty() && !inUse)
        services.DeleteImportTable(m_importTableName);
    // The names differ once MakeImportFileName has put a work file into m_keyText and the original
    // into m_sourceName. While they are equal, m_keyText is the user's own file and must not be
    // removed. The error_code overload keeps a failed removal from throwing out of the destructor.
    if (m_sourceKind == kSourceTextFile && !m_sourceName.empty() && m_sourceName != m_keyText && !inUse) {
        std::error_code ignored;
        std::filesystem::remove(m_keyText, ignored);
    }
    CloseMetaStockFile();
}

std::string CImportDataTreeNode::GetDisplayText() const
{
    // SetName reads this same "name [key]" form back after an edit, so the two must change
    // together.
    return m_typeCode == kSeries ? m_name + " [" + m_keyText + "]" : m_name;
}

// Failed and noted nodes answer false even when they have a message or warnings.
bool CImportDataTreeNode::HasMessage() const
{
    return m_state != kCheckFailed && m_state != kCheckNoted && (!m_message.empty() || !m_warnings.empty());
}

// Only a dated-file source added to a request root that already has children is placed by date;
// everything else goes straight to the base class.
void CImportDataTreeNode::AddChild(CCheckTreeNode* child)
{
    CImportDataTreeNode* source = AsImport(child);
    if (m_typeCode != kRequestRoot || !m_firstChild || !source || source->m_typeCode != kSource ||
        source->m_sourceKind != kSourceDatedFile) {
        CCheckTreeNode::AddChild(child);
        return;
    }
    // Dated files stay in ascending date order.
    for (CCheckTreeNode* at = m_firstChild; at; at = at->m_next) {
        const CImportDataTreeNode* other = AsImport(at);
        // Stops at the first sibling whose date is not earlier. With files of 3 and 5 January, one
        // of 4 January goes before the 5th; a file of an equal date goes before the one already
        // there.
        if (other && !(other->m_fileDate < source->m_fileDate)) {
            child->m_parent = this;
            child->m_next = at;
            child->m_previous = at->m_previous;
            // Without a previous sibling the new node becomes the first child, so the parent's
            // link must change instead of a sibling's.
            if (at->m_previous)
                at->m_previous->m_next = child;
            else
                m_firstChild = child;
            at->m_previous = child;
            return;
        }
    }
    // Reached when every dated sibling is earlier; the order then relies on the base class adding
    // at the end.
    CCheckTreeNode::AddChild(child);
}

void CImportDataTreeNode::SetCancelled()
{
    m_message = "Import cancelled.";
    m_state = kCheckCancelled;
}

// For a series the text holds both name and key: "Daily bars [abc]" gives the name "Daily bars"
// and the key "ABC". An empty part leaves its field as it was. Other node types take the text
// unchecked.
bool CImportDataTreeNode::SetName(const std::string& text)
{
    if (m_typeCode != kSeries) {
        m_name = text;
        return true;
    }
    std::string name;
    std::string source;
    // The last opening bracket is used, so a name may itself contain one. When the closing bracket
    // is missing, the rest of the text is the key.
    const auto open = text.rfind('[');
    if (open == std::string::npos) {
        name = Trimmed(text);
    } else {
        name = Trimmed(text.substr(0, open > 0 ? open - 1 : 0));
        const auto close = text.rfind(']');
        source = close != std::string::npos && close > open ? text.substr(open + 1, close - open - 1)
                                                            : text.substr(open + 1);
    }
    // Both parts are checked before either is stored, so a refused edit changes nothing.
    if ((!name.empty() && !foundation::IsValidObjectName(name, true)) ||
        (!source.empty() && !foundation::IsValidObjectName(source, false)))
        return false;
    if (!name.empty())
        m_name = name;
    if (!source.empty()) {
        std::transform(source.begin(), source.end(), source.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        m_keyText = source;
    }
    return true;
}

CImportDataTreeNode* CImportDataTreeNode::AddImportDataNode(const std::string& name, std::int16_t columnCode,
                                                            bool enabled)
{
    auto* column = new CImportDataTreeNode(kColumn);
    column->m_name = name;
    column->m_keyText = name;
    column->m_columnCode = columnCode;
    // Being disabled comes first, so even a date column starts unchecked then. An enabled date or
    // text column gets a fixed state instead of a plain check.
    column->m_state = !enabled                    ? kCheckUnchecked
                      : columnCode == kColumnDate ? kCheckFixed
                      : columnCode == kColumnText ? kCheckFixedText
                                                  : kCheckChecked;
    // The parent takes over the new column here; the returned pointer is for further setup and
    // does not pass ownership.
    AddChild(column);
    return column;
}

void CImportDataTreeNode::AddWarning(const DateTime& date, std::int32_t kind)
{
    // Compares with the last warning only. When warnings arrive in date order, the first one for a
    // date wins and later ones for it are dropped, with no event queued.
    if (!m_warnings.empty() && m_warnings.back().m_date == date)
        return;
    m_warnings.emplace_back(date, kind);
    if (kind >= CImportDataWarning::kDateRepeated && kind <= CImportDataWarning::kOutsideHighLow)
        dialogs::GetImportNodeServices().QueueImportEvent(kind + kImportEventBase, m_seriesId, date);
}

// Both ends belong to the range: a warning dated exactly at start or end stays.
void CImportDataTreeNode::RemoveWarningsOutsideRange(const DateTime& start, const DateTime& end)
{
    std::erase_if(m_warnings, [&](const CImportDataWarning& w) { return w.m_date < start || w.m_date > end; });
}

// Widens the range to whole weeks or months and keeps the times of day. In a weekly request, a
// start on weekday 4 moves back 3 days and an end on weekday 4 moves on 3 days, to weekday 7. In a
// monthly one, 15 February to 10 March becomes 1 February to 31 March. Other periodicities are
// left alone.
void CImportDataTreeNode::AlignRangeToPeriod()
{
    if (m_periodicity == foundation::kPeriodWeekly) {
        m_startDate -= static_cast<double>(m_startDate.GetDayOfWeek() - 1);
        m_endDate += static_cast<double>(kDaysPerWeek - m_endDate.GetDayOfWeek());
    } else if (m_periodicity == foundation::kPeriodMonthly) {
        m_startDate = DateTime(m_startDate.GetYear(), m_startDate.GetMonth(), 1, m_startDate.GetHour(),
                               m_startDate.GetMinute(), m_startDate.GetSecond());
        m_endDate = DateTime(m_endDate.GetYear(), m_endDate.GetMonth(),
                             DateTime::DaysInMonth(m_endDate.GetYear(), m_endDate.GetMonth()), m_endDate.GetHour(),
                             m_endDate.GetMinute(), m_endDate.GetSecond());
    }
}

void CImportDataTreeNode::MakeImportFileName()
{
    std::string file = foundation::GetFileNamePart(m_keyText, true);
    // Cuts at the first dot, so "prices.v2.csv" gives "_Import_prices.asc" before the name is made
    // safe. A dot in first place is not a cut, since it would leave an empty name.
    if (const auto dot = file.find('.'); dot != std::string::npos && dot > 0)
        file.resize(dot);
    std::string name = "_Import_" + file + ".asc";
    foundation::MakeJetNameSafe(name);
    // The original path must be saved before m_keyText is overwritten; the destructor compares the
    // two to recognise a work file.
    m_sourceName = m_keyText;
    m_keyText = WorkFile(name);
}

// Copies what names the source and its table, but not the open table, the MetaStock handle, dates,
// warnings or children. Both nodes then name the same import table, so IsImportTableInUse decides
// whether the first one destroyed deletes it.
void CImportDataTreeNode::CopyFrom(const CImportDataTreeNode& other)
{
    m_name = other.m_name;
    m_keyText = other.m_keyText;
    m_state = other.m_state;
    m_sourceKind = other.m_sourceKind;
    m_dataSourceType = other.m_dataSourceType;
    m_importTableName = other.m_importTableName;
    m_sourceName = other.m_sourceName;
}

void CImportDataTreeNode::WriteWarningsToLog() const
{
    if (m_warnings.empty())
        return;
    const std::string path = WorkFile(kLogFileName);
    foundation::Guarded([&] {
        // Appends to the existing log; binary mode keeps each "\n" from being turned into another
        // line ending.
        std::ofstream log(path, std::ios::app | std::ios::binary);
        if (!log) {
            foundation::App().ReportFileException(path, "The file could not be opened.");
            return;
        }
        const dialogs::ImportNodeServices& services = dialogs::GetImportNodeServices();
        // Taken once, so the lines of one call carry the same time.
        const std::string now = services.FormatDate(DateTime::Now(), true);
        for (const CImportDataWarning& warning : m_warnings) {
            log << now << " : " << m_sourceName << " : Imported data may contain an error on " << warning.GetText()
                << ".\n";
            // Tested after each line, so a failed write is reported once and the remaining
            // warnings are not tried.
            if (!log) {
                foundation::App().ReportFileException(path, "The file could not be written.");
                return;
            }
        }
    });
}

std::string CImportDataTreeNode::GetWarningSummary() const
{
    if (m_warnings.empty())
        return {};
    std::string text = "Imported data may contain errors: ";
    for (std::size_t i = 0; i < m_warnings.size(); ++i) {
        if (i > 0) {
            // The length is tested before a warning is added, so the first is always shown and the
            // text may run past the limit. The opening words take 34 characters and "01/02/2024
            // (zero volume), " takes 26: after one the text has 60 and a second is added, after
            // two it has 86. With five such warnings it ends in "and 3 others".
            if (text.size() > kSummaryLength) {
                text += "and " + std::to_string(m_warnings.size() - i) + " others. Double-click to view \"" +
                        kLogFileName + "\".";
                break;
            }
        }
        text += m_warnings[i].GetText();
        if (i + 1 < m_warnings.size())
            text += ", ";
    }
    return text;
}

// A failed or noted request is turned down at once, so its earlier message is not replaced. The
// first check that fails sets the message and ends the test.
bool CImportDataTreeNode::ValidateRequest()
{
    if (m_state == kCheckFailed || m_state == kCheckNoted)
        return false;
    // A date value of zero counts as not set, even though it may be valid as a date.
    auto set = [](const DateTime& d) { return d.IsValid() && d.Value() != 0.0; };
    if (!set(m_startDate) || !set(m_endDate)) {
        SetFailed("Internal error. Request dates not set.");
        return false;
    }
    if (m_sourceName.empty() || m_seriesId == 0 || m_periodicity == 0) {
        SetFailed("Internal error. Request incomplete.");
        return false;
    }
    // Equal dates pass, so a request may cover a single moment or day.
    if (m_startDate > m_endDate) {
        SetFailed("Internal error. Request dates out of order.");
        return false;
    }
    return true;
}

// A series is done when its state lies above kCheckChecked, so this depends on the numeric order
// of the states. Other nodes are done when their import children are; a node without children
// counts as done.
bool CImportDataTreeNode::AreAllRequestsDone() const
{
    if (m_typeCode == kSeries)
        return m_state > kCheckChecked;
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next) {
        const CImportDataTreeNode* node = AsImport(child);
        if (node && !node->AreAllRequestsDone())
            return false;
    }
    return true;
}

// The node's own periodicity is tested before its children. The walk goes no deeper than series,
// so columns are not visited.
bool CImportDataTreeNode::HasIntradayRequest() const
{
    if (m_periodicity & foundation::kPeriodIntradayBit)
        return true;
    if (m_typeCode >= kSeries)
        return false;
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (const CImportDataTreeNode* node = AsImport(child); node && node->HasIntradayRequest())
            return true;
    return false;
}

// Compares direct children with the first one, which is enough to find a difference. With no
// children, or a first child of another kind, the answer is false.
bool CImportDataTreeNode::HasMixedSources() const
{
    const CImportDataTreeNode* first = AsImport(m_firstChild);
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (const CImportDataTreeNode* node = AsImport(child);
            node && first && node->m_dataSourceType != first->m_dataSourceType)
            return true;
    return false;
}

bool CImportDataTreeNode::HasChildOfSourceKind2Or3() const
{
    if (m_typeCode != kRequestRoot)
        return false;
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (const CImportDataTreeNode* node = AsImport(child);
            node && (node->m_sourceKind == kSourceTextFile || node->m_sourceKind == kSourceDatedFile))
            return true;
    return false;
}

bool CImportDataTreeNode::HasSourceId(std::int32_t type) const
{
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (const CImportDataTreeNode* node = AsImport(child); node && node->m_dataSourceType == type)
            return true;
    return false;
}

// Searches depth first below this node and does not test the node itself. With duplicate ids the
// first in tree order is returned, and null when there is none.
CImportDataTreeNode* CImportDataTreeNode::FindRequestById(std::int32_t seriesId)
{
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next) {
        CImportDataTreeNode* node = AsImport(child);
        if (!node)
            continue;
        if (node->m_typeCode == kSeries && node->m_seriesId == seriesId)
            return node;
        if (CImportDataTreeNode* found = node->FindRequestById(seriesId))
            return found;
    }
    return nullptr;
}

// Counts direct children and compares the table name exactly, including case.
int CImportDataTreeNode::CountChildrenWithTarget(const std::string& name) const
{
    int count = 0;
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (const CImportDataTreeNode* node = AsImport(child); node && node->m_importTableName == name)
            ++count;
    return count;
}

// Takes ownership and drops the former handle. Passing null keeps m_importTableName, which the
// destructor needs to delete the table.
void CImportDataTreeNode::SetImportTable(std::unique_ptr<dialogs::ImportTableHandle> table)
{
    m_importTable = std::move(table);
    if (m_importTable)
        m_importTableName = m_importTable->TableName();
}

// Closes the handles but keeps the table names, so the tables can still be found and deleted
// later.
void CImportDataTreeNode::CloseImportTables(bool all)
{
    m_importTable.reset();
    if (!all)
        return;
    for (CCheckTreeNode* child = m_firstChild; child; child = child->m_next)
        if (CImportDataTreeNode* node = AsImport(child))
            node->CloseImportTables(true);
}

// A nonzero handle means the folder is already open, so repeated calls succeed without opening it
// again. On failure the reason is set on the node and the handle stays or becomes zero.
bool CImportDataTreeNode::OpenMetaStockDirectory()
{
    if (m_sourceKind != kSourceMetaStock)
        return false;
    if (m_metaStockHandle != 0)
        return true;
    dialogs::MetaStockLibrary* library = dialogs::GetImportNodeServices().MetaStock();
    if (!library || !library->Initialise()) {
        SetFailed("Internal Error. MetaStock file support could not be initialized.");
        return false;
    }
    const std::string folder = foundation::GetDirectoryPart(m_keyText);
    unsigned char handle = 0;
    if (const int code = library->Open(folder, handle, kMetaStockOpenMode); code != 0) {
        const std::string reason = library->ErrorText(code);
        SetFailed("MetaStock directory could not be opened." + (reason.empty() ? "" : "  Reason: " + reason));
        return false;
    }
    // Stored before the folder is examined, so that CloseMetaStockFile can release it if the
    // folder turns out bad.
    m_metaStockHandle = handle;
    dialogs::MetaStockLibrary::FolderInfo info{};
    const std::uint32_t size = dialogs::MetaStockLibrary::kFolderInfoSize;
    // The record starts with its own size, which must be filled in before the call. memcpy moves
    // the words without relying on the alignment of the byte buffer.
    std::memcpy(info.data(), &size, sizeof size);
    bool good = library->DescribeFolder(handle, info) == 0;
    for (std::size_t offset : kFolderInfoWords) {
        std::uint32_t word = 0;
        std::memcpy(&word, info.data() + offset, sizeof word);
        // A single zero word is enough to make the folder bad, even when the call itself
        // succeeded.
        good = good && word != 0;
    }
    if (!good) {
        SetFailed("MetaStock directory in a bad state.");
        CloseMetaStockFile();
    }
    // The bad-state branch has set the handle to zero by closing it, so this gives false there.
    return m_metaStockHandle != 0;
}

// Can be called repeatedly: the handle is zeroed after the first call, even when no library is
// available to close it.
void CImportDataTreeNode::CloseMetaStockFile()
{
    if (m_metaStockHandle == 0)
        return;
    if (dialogs::MetaStockLibrary* library = dialogs::GetImportNodeServices().MetaStock())
        library->Close(m_metaStockHandle);
    m_metaStockHandle = 0;
}

// The intraday bit is tested first and decides alone. Among end-of-day periodicities, those other
// than exactly weekly or monthly count as daily, as does a value with neither bit.
int CImportDataTreeNode::GetPeriodicityKind() const
{
    if (m_periodicity & foundation::kPeriodIntradayBit)
        return kKindIntraday;
    if (!(m_periodicity & foundation::kPeriodEndOfDayBit))
        return kKindDaily;
    return m_periodicity == foundation::kPeriodWeekly    ? kKindWeekly
           : m_periodicity == foundation::kPeriodMonthly ? kKindMonthly
                                                         : kKindDaily;
}

// Converts the period length from minutes: a length of 5 gives 300. Without the intraday bit the
// result is 1, not the length of a day.
int CImportDataTreeNode::GetBarSeconds() const
{
    if (!(m_periodicity & foundation::kPeriodIntradayBit))
        return 1;
    return foundation::PeriodLength(m_periodicity) * kSecondsPerMinute;
}
