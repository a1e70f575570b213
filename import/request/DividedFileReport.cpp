/*
 * Gathers what the parts of one divided file found and turns it into the file's own messages in
 * the destructor. The calls of the parts only set flags, counters and notes, so their order
 * matters just for the failure and the note, where the first non-empty one stays. A failure
 * silences the rest of the output, and a bare cancellation is told only when no part has added a
 * result.
 */
#include "import/request/DividedFileReport.h"

#include "foundation/AppServices.h"
#include "foundation/Guarded.h"
#include "import/ImportServices.h"
#include "import/tree/ImportDataTreeNode.h"

#include <algorithm>

namespace import {
namespace {

using foundation::App;
constexpr int kEventTopFailed = 1;

void message(const std::string& text, int type)
{
    App().AddMessage(foundation::kSourceImport, text, type, 0);
}

} // namespace

std::string FileWarnings(int kind, const std::string& note, long unreadableValues, bool somethingImported)
{
    if (kind == kSourceKindMetaStock)
        return note; // what its MASTER file held beside the listing
    if (kind != kSourceKindTextFile && kind != kSourceKindEndOfDayFile)
        return {};
    std::string text = note;
    // With the note "A" and one unread value the text is "A 1 value could not be read and was left
    // empty."; without an import the count is left out and the note stands alone.
    if (somethingImported && unreadableValues > 0)
        text += (text.empty() ? "" : " ") + std::to_string(unreadableValues) +
                (unreadableValues == 1 ? " value could not be read and was left empty."
                                       : " values could not be read and were left empty.");
    return text;
}

DividedFileReport::DividedFileReport(std::string name, std::string source, int kind)
    : m_name(std::move(name)), m_source(std::move(source)), m_kind(kind)
{
}

void DividedFileReport::AddFailure(const std::string& note, int type)
{
    if (!m_failure.empty())
        return;
    // The destructor takes a non-empty m_failure as the sign that the file failed, so an empty
    // note is stored as one space. The same test keeps a later failure from replacing this one.
    m_failure = note.empty() ? std::string(" ") : note;
    m_failureType = type;
}

void DividedFileReport::AddCancelled()
{
    ++m_cancelled;
}

void DividedFileReport::AddPart(bool imported, bool reported, const std::string& note, long unreadableValues,
                                bool withTask)
{
    ++m_parts;
    m_imported = m_imported || imported;
    m_reported = m_reported || reported;
    m_withTask = m_withTask || withTask;
    if (m_note.empty())
        m_note = note;
    // The parts read the same rows: the most any of them found is the file's.
    m_unreadable = std::max(m_unreadable, unreadableValues);
}

DividedFileReport::~DividedFileReport()
{
    foundation::Guarded([&] {
        if (!m_failure.empty()) {
            message(m_name + " - " + m_failure, m_failureType);
            FireImportEvent(kEventTopFailed, 0, 0.0);
            return;
        }
        if (m_parts == 0) {
            if (m_cancelled > 0)
                message(m_name + " - Import cancelled.", foundation::kMessageInfo);
            return;
        }
        // A cancelled part counts as something told: if the other parts imported their series, the
        // file reads "The remainder of the import was successful." and not plain success.
        bool reported = m_reported || m_cancelled > 0;
        const std::string warnings = FileWarnings(m_kind, m_note, m_unreadable, m_imported);
        if (!warnings.empty()) {
            CImportDataTreeNode::AppendToLog(m_source, {warnings});
            message(m_name + " - " + warnings, foundation::kMessageWarning);
            reported = true;
        }
        if (m_imported && reported)
            message(m_name + " - The remainder of the import was successful.", foundation::kMessageInfo);
        else if (m_imported)
            message(m_name + " - Import successful.", foundation::kMessageInfo);
        else if (!reported && m_withTask)
            message(m_name + " - No action was performed.", foundation::kMessageInfo);
    });
}

} // namespace import
