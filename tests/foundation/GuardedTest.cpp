/*
 * Runs the guards over blocks that complete, fail with a database or general exception, or throw
 * something else, and checks the answer and the messages left behind. The message list is shared
 * by the whole process, so each test clears it first, and takeMessages() empties it while reading
 * so that a check sees only what is new.
 */
#include "foundation/Guarded.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using foundation::App;

namespace {

// The texts the headless services recorded since the last call.
std::vector<std::string> takeMessages()
{
    std::vector<std::string> texts;
    for (const auto& m : App().Messages())
        texts.push_back(m.text);
    App().ClearMessages();
    return texts;
}

// Has no std::exception base, so only a catch-all handler can take it.
struct NotStandard {};

using Thrower = std::function<void()>;
const Thrower kCompletes = [] {};
const Thrower kDatabaseFailure = [] { throw CDaoException(foundation::jet::kDuplicateValue, "Duplicate value."); };
const Thrower kGeneralFailure = [] { throw std::runtime_error("disk gone"); };
const Thrower kNotStandard = [] { throw NotStandard{}; };

// 3022 is the value of jet::kDuplicateValue, which the report places before the description.
const std::string kDatabaseText = "Database Exception 3022: Duplicate value.";
const std::string kGeneralText = "General Exception: disk gone";

struct GuardCase {
    const char* name;
    Thrower body;
    bool answer;
    std::vector<std::string> messages;
};

} // namespace

// Each guard answers whether the block completed and reports what it caught in the message list.
TEST(Guarded, AnswersAndReportsByKindOfFailure)
{
    App().ClearMessages();
    const std::vector<GuardCase> guarded = {
        {"completes", kCompletes, true, {}},
        {"database", kDatabaseFailure, false, {kDatabaseText}},
        {"general", kGeneralFailure, false, {kGeneralText}},
    };
    for (const GuardCase& c : guarded) {
        EXPECT_EQ(foundation::Guarded(c.body), c.answer) << c.name;
        EXPECT_EQ(takeMessages(), c.messages) << c.name;
        // For standard exceptions the catch-all form must behave exactly like the plain one.
        EXPECT_EQ(foundation::GuardedAll(c.body), c.answer) << c.name;
        EXPECT_EQ(takeMessages(), c.messages) << c.name;
    }

    // A database failure is expected by the quiet form; only a general one is told, and answers false.
    const std::vector<GuardCase> quiet = {
        {"completes", kCompletes, true, {}},
        {"database", kDatabaseFailure, true, {}},
        {"general", kGeneralFailure, false, {kGeneralText}},
    };
    for (const GuardCase& c : quiet) {
        EXPECT_EQ(foundation::GuardedQuietDao(c.body), c.answer) << c.name;
        EXPECT_EQ(takeMessages(), c.messages) << c.name;
    }
}

TEST(Guarded, OnlyTheCatchAllFormTakesWhatIsNotAStandardException)
{
    App().ClearMessages();
    EXPECT_THROW(foundation::Guarded(kNotStandard), NotStandard);
    // The call before the comma throws, so 2 is never returned; it only gives the lambda the int
    // result that the fallback needs.
    EXPECT_THROW(foundation::GuardedOr(1, [] { return (kNotStandard(), 2); }), NotStandard);
    EXPECT_THROW(foundation::GuardedQuietDao(kNotStandard), NotStandard);
    EXPECT_TRUE(takeMessages().empty());

    EXPECT_FALSE(foundation::GuardedAll(kNotStandard));
    EXPECT_EQ(foundation::GuardedAllOr(1, [] { return (kNotStandard(), 2); }), 1);
    // One message from each of the two catch-all calls; the three forms above let the exception
    // through without reporting it.
    EXPECT_EQ(takeMessages(), std::vector<std::string>(2, "General Exception: No information available."));
}

TEST(Guarded, ValueFormsAnswerTheBodyOrTheFallback)
{
    App().ClearMessages();
    EXPECT_EQ(foundation::GuardedOr(std::string("none"), [] { return std::string("read"); }), "read");
    EXPECT_EQ(foundation::GuardedOr(-1, [] { return (kDatabaseFailure(), 7); }), -1);
    EXPECT_EQ(foundation::GuardedAllOr(0.5, [] { return 2.5; }), 2.5);
    EXPECT_EQ(foundation::GuardedAllOr(0.5, [] { return (kGeneralFailure(), 2.5); }), 0.5);
    // Only the two failing calls leave a message, in the order they were made. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the braces.
    EXPECT_EQ(takeMessages(), (std::vector<std::string>{kDatabaseText, kGeneralText}));
}
