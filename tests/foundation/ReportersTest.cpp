// The application services' failure reporters: their texts, codes and when they speak.

#include "foundation/AppServices.h"
#include "foundation/dao/DaoException.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using foundation::App;

// The message list outlives a test, so it is emptied on both sides: before, so that counts start
// at zero, and after, so that nothing is left for other tests.
class Reporters : public ::testing::Test {
protected:
    void SetUp() override { App().ClearMessages(); }
    void TearDown() override { App().ClearMessages(); }
};

TEST_F(Reporters, DatabaseAndGeneralExceptionsAreErrorsOfTheExceptionSource)
{
    // A null exception is allowed and is still reported, with a standard text in place of the
    // missing details.
    App().ReportDaoException(nullptr);
    App().ReportException(nullptr);
    const std::runtime_error general("disk gone");
    App().ReportAnyException(general);
    EXPECT_EQ(App().ReportException(&general, false), "General Exception: disk gone") << "built, not added";
    const auto messages = App().Messages();
    // Four reports were built, but the one called with false is returned without being added.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].text, "Database Exception No information available.");
    EXPECT_EQ(messages[1].text, "General Exception: No information available.");
    EXPECT_EQ(messages[2].text, "General Exception: disk gone");
    for (const auto& m : messages) {
        EXPECT_EQ(m.source, foundation::kSourceException);
        EXPECT_EQ(m.type, foundation::kMessageError);
    }
}

TEST_F(Reporters, FileSlowAndTooLargeReportsAreAlwaysMade)
{
    EXPECT_EQ(App().ReportFileException("Export", "the disk is full."),
              "Processing of Export failed because the disk is full.");
    // An empty name is replaced by "a file".
    EXPECT_EQ(App().ReportFileException("", "of an unknown error."),
              "Processing of a file failed because of an unknown error.");
    const double now = foundation::GetCurrentTimeSeconds();
    // A start time of 0.0 yields no report, although the time since then would be huge.
    EXPECT_EQ(App().ReportSlowProcessing(0.0, "T"), "");
    EXPECT_EQ(App().ReportSlowProcessing(now - 59.9, "T"), "");
    // The seconds are cut and not rounded: 125.7 gives 125. The start lies 0.3 seconds short of
    // 126, which leaves room for the time the calls themselves take.
    EXPECT_EQ(App().ReportSlowProcessing(now - 125.7, "UDB:IE"),
              "Compacting the portfolio files may resolve processing delays (UDB:IE:125).");
    // An empty name becomes "Operation", and the flag chooses between advice to remove data and
    // advice to compact.
    EXPECT_EQ(App().ReportPortfolioTooLarge("", false),
              "Operation cancelled. Portfolio too large. Please remove unused data or split this Work directory.");
    EXPECT_EQ(App().ReportPortfolioTooLarge("Import", true),
              "Import cancelled. Portfolio too large. Please compact database now.");
    const auto messages = App().Messages();
    // Two file reports, one slow report and two about size; the two slow calls that returned an
    // empty text added nothing.
    ASSERT_EQ(messages.size(), 5u);
    EXPECT_EQ(messages[0].source, foundation::kSourceException);
    EXPECT_EQ(messages[0].type, foundation::kMessageError);
    // Starts at 2 to pass over the file reports, which are errors of another source.
    for (std::size_t i = 2; i < messages.size(); ++i) {
        EXPECT_EQ(messages[i].source, foundation::kSourceCompact);
        EXPECT_EQ(messages[i].type, foundation::kMessageWarning);
    }
}

} // namespace
