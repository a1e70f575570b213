/*
 * Checks which failures FailureReporters reports, how it words them, and under which source and
 * type they are added. The fixture passes in a message sink, a diagnostic switch and a clock as
 * lambdas over its own members, so a test sets m_diagnostic or m_now and the next call sees the
 * new value. Each report call is judged twice, by the text it returns and by what arrived in
 * m_added.
 */
#include "processing/services/FailureReporters.h"

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using processing::FailureReporters;

struct Added {
    int source;
    std::string text;
    int type;
};

class Reporters : public ::testing::Test {
protected:
    Reporters()
        : m_reporters(
              [this](int s, const std::string& t, int ty) {
                  m_added.push_back({s, t, ty});
              },
              [this] { return m_diagnostic; }, [this] { return m_now; })
    {
    }
    std::vector<Added> m_added;
    bool m_diagnostic = true;
    double m_now = 1000.0;
    // Declared after the members its lambdas use, so they are constructed before it and destroyed
    // after it.
    FailureReporters m_reporters;
};

TEST_F(Reporters, DatabaseAndGeneralExceptionsOnlyInDiagnosticMode)
{
    m_diagnostic = false;
    CDaoException dao(3022, "duplicate");
    m_reporters.ReportDaoException(&dao);
    m_reporters.ReportException(nullptr);
    EXPECT_TRUE(m_added.empty());

    m_diagnostic = true;
    m_reporters.ReportDaoException(nullptr);
    m_reporters.ReportException(nullptr);
    const std::runtime_error general("disk gone");
    m_reporters.ReportException(&general);
    EXPECT_EQ(m_reporters.ReportException(&general, false), "General Exception: disk gone") << "built, not added";
    // Counts the two null calls and the first general one. It is an ASSERT because the lines below
    // index into the list.
    ASSERT_EQ(m_added.size(), 3u);
    EXPECT_EQ(m_added[0].text, "Database Exception No information available.");
    EXPECT_EQ(m_added[1].text, "General Exception: No information available.");
    EXPECT_EQ(m_added[2].text, "General Exception: disk gone");
    for (const Added& a : m_added) {
        EXPECT_EQ(a.source, foundation::kSourceException);
        EXPECT_EQ(a.type, foundation::kMessageError);
    }
}

TEST_F(Reporters, FileExceptionNamesTheFileAndTheCause)
{
    m_diagnostic = false; // file exceptions are always reported
    using F = FailureReporters::FileFailure;
    struct Case {
        std::optional<F> failure;
        std::string caller;
        std::string text;
    };
    // A file name wins over the caller and is quoted, as "a.txt" does over Export. Without one the
    // caller is named unquoted, and with neither the text says "a file". An absent failure still
    // gives a message, with an unknown error as its cause.
    const Case cases[] = {
        {F{7, ""}, "Export", "Processing of Export failed because of a general file error."},
        {F{2, ""}, "", "Processing of a file failed because the file could not be found."},
        {F{13, "a.txt"}, "Export", "Processing of \"a.txt\" failed because the disk is full."},
        {F{12, ""}, "x", "Processing of x failed because of a lock violation."},
        {std::nullopt, "y (for delete)", "Processing of y (for delete) failed because of an unknown error."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_reporters.ReportFileException(c.failure, true, c.caller), c.text);
    EXPECT_EQ(m_added.size(), std::size(cases));
}

TEST_F(Reporters, SlowProcessingFromSixtySecondsAndPortfolioTooLarge)
{
    // A start time of 0 gives no report, although the clock at 1000 would make the wait far longer
    // than sixty seconds.
    EXPECT_EQ(m_reporters.ReportSlowProcessing(0.0, "T"), "");
    EXPECT_EQ(m_reporters.ReportSlowProcessing(m_now - 59.99, "T"), "");
    // The start is 1000 - 125.7 = 874.3, and the elapsed 125.7 seconds appear in the text cut down
    // to 125.
    EXPECT_EQ(m_reporters.ReportSlowProcessing(m_now - 125.7, "UDB:IE"),
              "Compacting the portfolio files may resolve processing delays (UDB:IE:125).");
    EXPECT_EQ(m_reporters.ReportPortfolioTooLarge("", false),
              "Operation cancelled. Portfolio too large. Please remove unused data or split this Work directory.");
    EXPECT_EQ(m_reporters.ReportPortfolioTooLarge("Import", true),
              "Import cancelled. Portfolio too large. Please compact database now.");
    // One slow report and two size reports; the two calls that returned an empty text added
    // nothing.
    ASSERT_EQ(m_added.size(), 3u);
    for (const Added& a : m_added) {
        EXPECT_EQ(a.source, foundation::kSourceCompact);
        EXPECT_EQ(a.type, foundation::kMessageWarning);
    }
}

} // namespace
