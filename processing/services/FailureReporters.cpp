/*
 * Builds one line of text for each kind of failure and hands it, with a source code and a
 * severity, to the sink given at construction. A report method that finds nothing to say returns
 * an empty string and leaves the sink alone; otherwise the caller gets back the same text that
 * went through Add. The object holds three callables that stay as constructed, so the reports
 * depend on no order of calls.
 */
#include "processing/services/FailureReporters.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"

#include <exception>

namespace processing {

FailureReporters::FailureReporters(MessageSink sink, std::function<bool()> diagnosticMode,
                                   std::function<double()> clock)
    : m_sink(std::move(sink)), m_diagnosticMode(std::move(diagnosticMode)), m_clock(std::move(clock))
{
    // Start times given to ReportSlowProcessing must come from the same clock, because it
    // subtracts them from this one.
    if (!m_clock)
        m_clock = [] { return foundation::GetCurrentTimeSeconds(); };
}

void FailureReporters::Add(int source, const std::string& text, int type) const
{
    // Calling an empty std::function throws, so without a sink the text is only returned to the
    // caller.
    if (m_sink)
        m_sink(source, text, type);
}

std::string FailureReporters::ReportDaoException(const CDaoException* e, bool post)
{
    // An unset predicate counts as diagnostic mode off. It is asked on every call, so a change of
    // mode takes effect with the next report.
    if (!m_diagnosticMode || !m_diagnosticMode())
        return {};
    std::string text = "Database Exception ";
    if (e && e->HasErrorInfo())
        text += std::to_string(e->GetErrorCode()) + ": " + e->GetDescription();
    else
        text += "No information available.";
    if (post)
        Add(foundation::kSourceException, text, foundation::kMessageError);
    return text;
}

std::string FailureReporters::ReportException(const std::exception* e, bool post)
{
    if (!m_diagnosticMode || !m_diagnosticMode())
        return {};
    std::string text = "General Exception: ";
    if (!e) {
        text += "No information available.";
    } else {
        // what() is virtual and an override may throw; what then stays null and, like an empty
        // string, gets the fallback wording.
        const char* what = nullptr;
        try {
            what = e->what();
        } catch (...) {
        }
        text += what && *what ? std::string(what) : std::string("Error message could not be retrieved.");
    }
    if (post)
        Add(foundation::kSourceException, text, foundation::kMessageError);
    return text;
}

// Each text completes a sentence ending in "failed because ", hence the leading "of" in some.
// kFileGeneric and kFileRemoveCurrentDir have no case and get the default.
std::string FailureReporters::FileCauseText(int cause)
{
    switch (cause) {
    case kFileNotFound:
        return "the file could not be found.";
    case kFileBadPath:
        return "it had a bad path.";
    case kFileTooManyOpen:
        return "there are too many open files.";
    case kFileAccessDenied:
        return "access to that file was denied.";
    case kFileInvalid:
        return "it is an invalid file.";
    case kFileDirectoryFull:
        return "the disk directory has too many files.";
    case kFileBadSeek:
        return "of bad disk seek information.";
    case kFileHardIo:
        return "of a hardware error.";
    case kFileSharingViolation:
        return "of a sharing violation.";
    case kFileLockViolation:
        return "of a lock violation.";
    case kFileDiskFull:
        return "the disk is full.";
    case kFileEndOfFile:
        return "of an unexpected end-of-file.";
    default:
        return "of a general file error.";
    }
}

std::string FailureReporters::ReportFileException(const std::optional<FileFailure>& failure, bool post,
                                                  const std::string& callerName)
{
    // The failure's own file name wins and is quoted; callerName is the unquoted second choice.
    // Cause 13 with a.dat gives: Processing of "a.dat" failed because the disk is full.
    std::string text = "Processing of ";
    if (failure && !failure->fileName.empty())
        text += "\"" + failure->fileName + "\"";
    else if (!callerName.empty())
        text += callerName;
    else
        text += "a file";
    text += " failed because ";
    text += failure ? FileCauseText(failure->cause) : std::string("of an unknown error.");
    if (post)
        Add(foundation::kSourceException, text, foundation::kMessageError);
    return text;
}

std::string FailureReporters::ReportSlowProcessing(double startSeconds, const std::string& tag)
{
    // Exactly 0 means no start was taken; without this test the whole clock reading would count as
    // elapsed time.
    if (startSeconds == 0.0)
        return {};
    const double elapsed = m_clock() - startSeconds;
    // Exactly 60 seconds is reported. A start of 100 and a clock at 175.9 show 75, as the cast
    // drops the fraction.
    if (elapsed < kSlowSeconds)
        return {};
    std::string text = "Compacting the portfolio files may resolve processing delays (" + tag + ":" +
                       std::to_string(static_cast<long long>(elapsed)) + ").";
    Add(foundation::kSourceCompact, text, foundation::kMessageWarning);
    return text;
}

std::string FailureReporters::ReportPortfolioTooLarge(const std::string& operation, bool compactRecommended)
{
    std::string text = (operation.empty() ? std::string("Operation") : operation) + " cancelled. Portfolio too large." +
                       (compactRecommended ? " Please compact database now."
                                           : " Please remove unused data or split this Work directory.");
    // There is no post switch here: the warning goes to the sink on every call.
    Add(foundation::kSourceCompact, text, foundation::kMessageWarning);
    return text;
}

} // namespace processing
