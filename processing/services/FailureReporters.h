#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string>

class CDaoException;

namespace processing {

// Turns caught failures into messages with the program's fixed wording: database and general
// exceptions (only in diagnostic mode), file exceptions (always), slow operations and operations
// refused because the portfolio is too large. Each builds its text, adds it when post is true and
// returns it; none throws.
class FailureReporters {
public:
    // Where the messages go: source, text, type.
    using MessageSink = std::function<void(int source, const std::string& text, int type)>;

    // The causes of a file exception, as the file layer numbers them.
    enum FileCause : int {
        kFileGeneric = 0,
        kFileNotFound = 2,
        kFileBadPath = 3,
        kFileTooManyOpen = 4,
        kFileAccessDenied = 5,
        kFileInvalid = 6,
        kFileRemoveCurrentDir = 7,
        kFileDirectoryFull = 8,
        kFileBadSeek = 9,
        kFileHardIo = 10,
        kFileSharingViolation = 11,
        kFileLockViolation = 12,
        kFileDiskFull = 13,
        kFileEndOfFile = 14,
    };
    // A file exception as the reporter reads it.
    struct FileFailure {
        int cause = kFileGeneric;
        std::string fileName; // the file the exception names; may be empty
    };

    static constexpr double kSlowSeconds = 60.0;

    FailureReporters(MessageSink sink, std::function<bool()> diagnosticMode, std::function<double()> clock = {});

    std::string ReportDaoException(const CDaoException* e, bool post = true);
    // Without an exception: "No information available." (a catch-all handler).
    std::string ReportException(const std::exception* e, bool post = true);
    std::string ReportFileException(const std::optional<FileFailure>& failure, bool post,
                                    const std::string& callerName);
    // Nothing for a start time of 0 or less than a minute; the text otherwise.
    std::string ReportSlowProcessing(double startSeconds, const std::string& tag);
    std::string ReportPortfolioTooLarge(const std::string& operation, bool compactRecommended);

    static std::string FileCauseText(int cause);

private:
    void Add(int source, const std::string& text, int type) const;

    MessageSink m_sink;
    std::function<bool()> m_diagnosticMode;
    std::function<double()> m_clock;
};

} // namespace processing
