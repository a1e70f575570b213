// Whether a field, or any field, still has processing work waiting.

#include "UDBFieldTestFixture.h"
#include "database/common/FieldTypes.h"

#include <gtest/gtest.h>

namespace {

using fieldtest::PortfolioTest;
using foundation::DbValue;

// Builds [Fields] rows with chosen processing codes, origin bits and pending updates, then puts
// the portfolio's pending-work questions to them: for one field, for a task's input and for the
// whole table. The tables of cases fix how codes, failure bits and absent rows combine, and the
// input look-up is held against the two separate calls it replaces. Most tests end by checking
// that no message was reported; the last one wants a message, because there the table itself is
// missing.
class PendingWork : public PortfolioTest {
protected:
    long AddPending(const std::string& name, short code, std::uint32_t origin = kOriginFunction,
                    short pendingUpdate = kPendingNone)
    {
        const long id = AddFieldRow(name, origin, 0);
        // The row is added first and then given its code and pending update, so a test can combine
        // these with the origin bits freely.
        m_db.Execute("UPDATE [Fields] SET [Processing Type] = ?, [Pending Update Type] = ? WHERE [Field ID] = ?",
                     {DbValue(static_cast<long>(code)), DbValue(static_cast<long>(pendingUpdate)), DbValue(id)});
        return id;
    }
};

TEST_F(PendingWork, FieldAnswersByCodeFailureBitsAndPresence)
{
    const long idle = AddPending("Idle", kProcessNone);
    const long analysis = AddPending("Analysis", kProcessAnalyzeSignal);
    const long recalc = AddPending("Recalc", kProcessRecalculate);
    const long train = AddPending("Train", kProcessTrain);
    const long failed = AddPending("Failed", kProcessRecalculate, kOriginFunction | kOriginHeldBack);
    // A second failure bit beside kOriginHeldBack; either one alone makes the field count as
    // failed.
    const long inputFailed = AddPending("InputFailed", kProcessAnalyzeSignal, kOriginFunction | 0x80000000u);
    const long deleted = AddPending("Deleted", kProcessRecalculate, kOriginFunction, kPendingDelete);
    const long missing = 9999;

    struct Case {
        long id;
        bool recalcOnly, ignoreFailed, expected;
    };
    // With recalcOnly an analysis no longer counts, while recalculation and training still do. A
    // failed field counts until ignoreFailed is set. Where no usable row exists (pending deletion,
    // unknown id, zero or negative id) the answer is simply the opposite of ignoreFailed: id 0
    // with false gives true, id -3 with true gives false.
    for (const auto& c : std::vector<Case>{
             {idle, false, false, false},
             {idle, true, true, false},
             {analysis, false, false, true},
             {analysis, true, false, false},
             {recalc, true, false, true},
             {train, true, true, true},
             {failed, true, false, true},
             {failed, true, true, false},
             {inputFailed, false, true, false},
             {inputFailed, false, false, true},
             {deleted, false, false, true},
             {deleted, false, true, false},
             {missing, false, false, true},
             {missing, true, true, false},
             {0, false, false, true},
             {-3, false, true, false},
         })
        EXPECT_EQ(m_db.IsFieldPendingProcessing(c.id, c.recalcOnly, c.ignoreFailed), c.expected)
            << c.id << " recalcOnly " << c.recalcOnly << " ignoreFailed " << c.ignoreFailed;
    // An id without a row is an ordinary answer, not an error to report.
    ExpectNoMessages();
}

// The scheduler's one-read look-up of a waiting task's input gives what the definition look-up
// and the pending check give together, or leaves the answer to them.
TEST_F(PendingWork, InputLookUpAgreesWithDefinitionAndPendingAnswers)
{
    const long primary = AddPending("Primary", kProcessRecalculate, kOriginFunction | kOriginPrimaryOutput);
    const long done = AddPending("Done", kProcessNone, kOriginFunction | kOriginPrimaryOutput);
    const long analysis = AddPending("Analysis", kProcessAnalyzeSignal, kOriginFunction | kOriginPrimaryOutput);
    const long failed =
        AddPending("Failed", kProcessRecalculate, kOriginFunction | kOriginPrimaryOutput | kOriginHeldBack);
    const long raw = AddPending("Raw", kProcessRecalculate, kOriginRawData);
    // Neither raw data nor a primary output, so the row alone cannot name the definition field and
    // the look-up must decline.
    const long secondary = AddPending("Secondary", kProcessRecalculate, kOriginFunction);
    const long deleted =
        AddPending("Deleted", kProcessRecalculate, kOriginFunction | kOriginPrimaryOutput, kPendingDelete);
    struct Case {
        long id;
        bool answered; // the row alone tells
    };
    for (const auto& c : std::vector<Case>{{primary, true},
                                           {done, true},
                                           {analysis, true},
                                           {failed, true},
                                           {raw, true},
                                           {secondary, false},
                                           {deleted, false},
                                           {9999, false},
                                           {0, false}}) {
        // Start values that betray an untouched result: -1 is no field id, and pending must turn
        // false for idle, analysis and failed rows.
        long definition = -1;
        bool pending = true;
        ASSERT_EQ(m_db.LookUpInputProcessing(c.id, definition, pending), c.answered) << c.id;
        // After a refusal the two results mean nothing; the caller has to use the separate calls.
        if (!c.answered)
            continue;
        const long expected = m_db.GetDefinitionFieldId(c.id, true, false);
        EXPECT_EQ(definition, expected) << c.id;
        // Pending is asked of the definition field, not of the input's own id, with recalcOnly and
        // ignoreFailed both set. The waiting analysis and the failed recalculation therefore count
        // as not pending.
        EXPECT_EQ(pending, m_db.IsFieldPendingProcessing(expected, true, true)) << c.id;
    }
    ExpectNoMessages();
}

TEST_F(PendingWork, AnyFieldPassesOverFailedFieldsUnlessTheyCount)
{
    AddPending("Idle", kProcessNone);
    // The argument says whether failed fields count. Even with them counted, an idle row is no
    // work.
    EXPECT_FALSE(m_db.AnyFieldPendingProcessing(true));

    AddPending("Failed", kProcessRecalculate, kOriginFunction | kOriginHeldBack);
    EXPECT_TRUE(m_db.AnyFieldPendingProcessing(true));
    EXPECT_FALSE(m_db.AnyFieldPendingProcessing(false));

    // Rows pending deletion still count.
    AddPending("Deleted", kProcessAnalyzeSignal, kOriginFunction, kPendingDelete);
    // This differs from the question about a single field, where a row pending deletion is treated
    // like a missing one.
    EXPECT_TRUE(m_db.AnyFieldPendingProcessing(false));
    ExpectNoMessages();
}

TEST_F(PendingWork, UnreadableFieldsTableIsReportedAndGivesTheDefault)
{
    // No "Fields" table at all: the failure is reported, not thrown.
    EXPECT_TRUE(m_db.IsFieldPendingProcessing(5, false, false));
    // The default follows the same rule as for a missing row: the opposite of ignoreFailed.
    EXPECT_FALSE(m_db.IsFieldPendingProcessing(5, false, true));
    EXPECT_FALSE(m_db.AnyFieldPendingProcessing(true));
    EXPECT_FALSE(foundation::App().Messages().empty());
    // The messages belong to the application object the tests share, so the expected one is
    // removed before it can fail a later check.
    foundation::App().ClearMessages();
}

} // namespace
