/*
 * Checks the Fields table of a portfolio database and the row object CUDBFieldsSet that carries a
 * field's processing state. The fixture creates the table before each database test. Most tests
 * then walk a case table: they build a CUDBFieldsSet in memory, assign its members, call one
 * method and compare the members afterwards. Tests about stored data add rows first and reach them
 * through OpenField, so a result counts only once it has been saved. Messages collect in the
 * global foundation::App() object, so loops that count them clear them after each case.
 */
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFieldsTable.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "foundation/dao/DaoException.h"

#include "UDBFieldTestFixture.h"

#include <gtest/gtest.h>

namespace {

using fieldtest::PortfolioTest;
using foundation::DateTime;

// Serves twice: as the expected dump of a new table, and as the text from which LayoutAt builds
// older layouts using kFieldsSteps. The steps quote pieces of these lines, such as "Origin Flags
// INTEGER", so a column that is renamed or retyped here has to be changed there too.
const char* const kFieldsLayout = R"(Field ID INTEGER key
Data ID INTEGER
Group ID INTEGER
Name VARCHAR(255)
Origin Flags INTEGER
Type SMALLINT
Function Def ID INTEGER
Format ID INTEGER
Definition Field ID INTEGER
Primary Output Field ID INTEGER
Output Field Order SMALLINT
Index Offset SMALLINT
Priority Flags INTEGER
Processing Type SMALLINT
Pending Update Type SMALLINT
Pending Update Name VARCHAR(255)
Processing Start Date DATETIME REAL
Processing End Date DATETIME REAL
Last Processed Date DATETIME REAL
index Field ID unique (Field ID)
index Name (Name)
)";

// Consecutive days, because the range tests need a date just inside, on and just outside a stored
// range, and one case expects work to resume exactly one day after the 6th.
const DateTime kJan5(2004, 1, 5);
const DateTime kJan6(2004, 1, 6);
const DateTime kJan7(2004, 1, 7);
const DateTime kJan8(2004, 1, 8);
// A valid date with the value 0.0, which stands for an open end of a processing range. It is not
// the same as DateTime::Null(); MarkForRecalculation is tested with both.
const DateTime kZero(0.0);

// Init has to reset an object that has been used, so the members are given other values first. Its
// argument picks the origin word: false gives 0x10000000, the bit that holds a field back from
// processing, and true gives 1, the raw data bit.
TEST(FieldTypeInfo, InitGivesRawOrHeldBackDefaults)
{
    CUDBFieldTypeInfo info;
    EXPECT_EQ(info.originFlags, 1u);
    EXPECT_EQ(info.type, 30);
    info.formatID = 4;
    info.indexOffset = 2;
    info.definitionFieldID = 9;
    info.Init(false);
    EXPECT_EQ(info.originFlags, 0x10000000u);
    EXPECT_EQ(info.type, 30);
    EXPECT_EQ(info.formatID, 0);
    EXPECT_EQ(info.indexOffset, 0);
    EXPECT_EQ(info.definitionFieldID, 0);
    // Called on the same object without clearing it first: the result is exactly 1, so Init
    // replaces the origin word and the 0x10000000 from the previous call does not linger.
    info.Init(true);
    EXPECT_EQ(info.originFlags, 1u);
}

// The low bits give the basic kind: 0x1 raw data, 0x2 calculation, 0x4 prediction. A higher bit
// refines a calculation: 0x232 is 0x32 plus 0x200 and becomes an entry/exit field, while 0x4000
// gives a quantiset and 0x10000 an alert.
TEST(FieldTypeInfo, KindFromOrigin)
{
    EXPECT_EQ(FieldKindFromOrigin(0x21), kFieldKindRawData);
    EXPECT_EQ(FieldKindFromOrigin(0x32), kFieldKindCalculation);
    EXPECT_EQ(FieldKindFromOrigin(0x232), kFieldKindEntryExit);
    EXPECT_EQ(FieldKindFromOrigin(0x4032), kFieldKindQuantiset);
    EXPECT_EQ(FieldKindFromOrigin(0x10032), kFieldKindAlert);
    EXPECT_EQ(FieldKindFromOrigin(0x34), kFieldKindPrediction);
}

// Fixture that starts each test with an empty Fields table in the current layout. Tests that want
// an older layout must delete this table before they create their own.
class FieldsTable : public PortfolioTest {
protected:
    void SetUp() override
    {
        // The base class goes first because the lines below already use the database m_db. A
        // failed assertion in SetUp makes GoogleTest skip the test body.
        PortfolioTest::SetUp();
        CUDBFieldsTable table(&m_db);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
    }

    // A fields set positioned on one row.
    std::unique_ptr<CUDBFieldsSet> OpenField(long id)
    {
        auto set = std::make_unique<CUDBFieldsSet>(&m_db);
        // The filter has to be in place before Open, which runs the query. An id without a row
        // leaves the set at its end, which a caller can tell by IsEOF.
        set->SetFilterId(CUDBFieldsTable::kFieldID, id);
        set->Open();
        return set;
    }
};

// Each step names the version that introduced a change, then the line beginnings an older layout
// lacks, then pairs of current text and the older text it replaced. A layout for version 11 lies
// before every step: it has no Format ID and its Origin Flags are still SMALLINT.
const std::vector<schemadump::UpgradeStep> kFieldsSteps = {
    {12, {"Format ID "}},
    {16, {}, {{"Origin Flags INTEGER", "Origin Flags SMALLINT"}}},
    {28, {"Last Processed Date "}},
    {35, {}, {{"index Field ID unique (Field ID)", "index Field ID (Field ID)"}}},
    {39, {"Pending Update Type ", "Pending Update Name "}},
    {41, {"Priority Flags "}},
    {46, {"index Name "}},
};

TEST_F(FieldsTable, NewLayoutAndUpgrades)
{
    ExpectNewLayout<CUDBFieldsTable>("Fields", kFieldsLayout);
    ExpectUpgrades<CUDBFieldsTable>("Fields", kFieldsLayout, kFieldsSteps);
}

TEST_F(FieldsTable, WideningTheOriginFlagsKeepsTheirValues)
{
    // SetUp has already made a current table, which must go before a version 11 table can take its
    // name.
    m_db.DeleteTableDef("Fields");
    schemadump::CreateFromDump(m_db, "Fields", schemadump::LayoutAt(kFieldsLayout, kFieldsSteps, 11));
    // 16417 is 0x4021, which fits the old SMALLINT column, so a difference after the upgrade can
    // only come from the conversion. Field ID is left to the key numbering, and the test counts on
    // the first row getting 1.
    schemadump::Exec(m_db, "INSERT INTO Fields (Name, \"Origin Flags\") VALUES ('Close', 16417)");
    CUDBFieldsTable table(&m_db);
    ASSERT_TRUE(table.OpenOrCreate(true, 11));
    table.Close();
    auto set = OpenField(1);
    ASSERT_FALSE(set->IsEOF());
    EXPECT_EQ(set->m_originFlags, 16417u);
    EXPECT_EQ(set->m_name, "Close");
    ExpectNoMessages();
}

TEST_F(FieldsTable, AFormatColumnAlreadyThereIsNoError)
{
    m_db.DeleteTableDef("Fields");
    // Version 11 has no Format ID, so the column is added by hand. The step to version 12 then
    // meets a column it was about to create and must carry on with the later steps, without a
    // message and with the normal final layout.
    schemadump::CreateFromDump(m_db, "Fields",
                               schemadump::LayoutAt(kFieldsLayout, kFieldsSteps, 11) + "Format ID INTEGER\n");
    CUDBFieldsTable table(&m_db);
    EXPECT_TRUE(table.OpenOrCreate(true, 11));
    table.Close();
    EXPECT_EQ(schemadump::DumpTable(m_db, "Fields", true), schemadump::Canonical(kFieldsLayout));
    ExpectNoMessages();
}

TEST_F(FieldsTable, NewRowHoldsTheDefaults)
{
    const long id = AddFieldRow("X", 1, 0);
    CUDBFieldsSet fresh(&m_db);
    fresh.SetDefaults();
    auto set = OpenField(id);
    EXPECT_EQ(set->m_originFlags, 1u);
    EXPECT_EQ(set->m_type, 0);
    EXPECT_EQ(set->m_pendingUpdateName, "");
    EXPECT_EQ(set->m_priorityFlags, 0u);
    // Unset dates are stored as valid zero dates and not as null, which matters to code that
    // compares them as range bounds.
    for (const DateTime* d : {&set->m_processingStart, &set->m_processingEnd, &set->m_lastProcessed}) {
        EXPECT_TRUE(d->IsValid());
        EXPECT_EQ(d->Value(), 0.0);
    }
    CUDBFieldTypeInfo info;
    set->GetTypeInfo(info);
    EXPECT_EQ(info.definitionFieldID, id) << "0 reports the row itself";
    // The row's own id is reported only while the stored definition id is 0. Once 7 is stored,
    // GetTypeInfo passes on 7.
    set->m_definitionFieldID = 7;
    set->GetTypeInfo(info);
    EXPECT_EQ(info.definitionFieldID, 7);
    info.formatID = 3;
    // The second argument decides whether the format is copied. With false the row keeps format 0
    // although info holds 3; with true it takes the 3.
    set->SetTypeInfo(info, false);
    EXPECT_EQ(set->m_formatID, 0);
    set->SetTypeInfo(info, true);
    EXPECT_EQ(set->m_formatID, 3);
}

// RaiseProcessingType only moves the pending stage upwards and returns whether anything changed.
// Without the prediction bit 0x4 in the origin, a request above 1600 is lowered to 1152, so 2688
// becomes 1152 for origin 0x32 but stays 2688 for 0x36.
TEST_F(FieldsTable, RaiseProcessingType)
{
    struct Case {
        std::uint32_t origin;
        short pending;
        bool partialRange;
        short requested;
        bool changed;
        short stored;
    };
    const Case cases[] = {
        {0x32, 0, false, 2688, true, 1152},    // a calculation is never trained
        {0x36, 0, false, 2688, true, 2688},    // a prediction is
        {0x32, 0, false, 1600, true, 1600},    // 1600 is the last value open to every field
        {0x32, 1152, false, 640, false, 1152}, // smaller requests are ignored
        {0x32, 1152, false, 1152, false, 1152},
        {0x2032, 1152, true, 1152, true, 1152}, // the same type unbounds a partial range
        {0x2032, 640, true, 1152, true, 1152},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin << " " << c.pending << " " << c.requested);
        CUDBFieldsSet set(&m_db);
        set.m_originFlags = c.origin;
        set.m_processingType = c.pending;
        // The partial cases carry bit 0x2000 together with a bounded range from the 5th to the
        // 7th. A request for the stage already pending normally changes nothing, but here it asks
        // for the full range, so it drops the bounds and the bit and reports a change.
        if (c.partialRange) {
            set.m_processingStart = kJan5;
            set.m_processingEnd = kJan7;
        }
        EXPECT_EQ(set.RaiseProcessingType(c.requested), c.changed);
        EXPECT_EQ(set.m_processingType, c.stored);
        if (c.changed) {
            EXPECT_EQ(set.m_processingStart, kZero);
            EXPECT_EQ(set.m_processingEnd, kZero);
            EXPECT_FALSE(set.m_originFlags & kOriginPartialPending);
        }
    }
}

// MarkForRecalculation makes sure that at least stage 1152 is pending and merges the requested
// dates into the stored range. It returns true when the row was altered, which tells a caller
// whether there is something to save.
TEST_F(FieldsTable, MarkForRecalculation)
{
    struct Case {
        const char* what;
        std::uint32_t origin;
        short pending;
        DateTime storedStart, storedEnd;
        bool enable;
        DateTime start, end;
        bool partial;
        bool changed;
        DateTime expectStart, expectEnd;
        std::uint32_t expectOrigin;
    };
    // A null bound also means unbounded, but it is stored as null and not turned into zero, so the
    // expected column has to tell the two apart.
    const DateTime null = DateTime::Null();
    // With 1152 already pending the ranges are united: stored 6th to 7th and requested 5th to 7th
    // gives 5th to 7th, and a request inside the range changes nothing. A zero or null bound is
    // wider than any date. When a larger stage such as 2688 is pending, the range is left alone.
    // Bit 0x2000 is set only for a partial request with a real start date. Enabling clears
    // 0x10000000, and a set 0x20000000 is cleared and counts as a change by itself.
    const Case cases[] = {
        {"no work yet", 0x22, 0, kZero, kZero, false, kJan6, kJan7, false, true, kJan6, kJan7, 0x22},
        {"earlier start widens", 0x22, 1152, kJan6, kJan7, false, kJan5, kJan7, false, true, kJan5, kJan7, 0x22},
        {"later start and end inside", 0x22, 1152, kJan5, kJan7, false, kJan6, kJan6, false, false, kJan5, kJan7, 0x22},
        {"later end widens", 0x22, 1152, kJan5, kJan7, false, kJan6, kJan8, false, true, kJan5, kJan8, 0x22},
        {"zero start stays", 0x22, 1152, kZero, kJan7, false, kJan6, kJan7, false, false, kZero, kJan7, 0x22},
        {"null start unbounds", 0x22, 1152, kJan6, kJan7, false, null, kJan7, false, true, null, kJan7, 0x22},
        {"zero end unbounds", 0x22, 1152, kJan6, kJan7, false, kJan6, kZero, false, true, kJan6, kZero, 0x22},
        {"larger work keeps range", 0x26, 2688, kZero, kZero, false, kJan6, kJan7, false, false, kZero, kZero, 0x26},
        {"partial marks", 0x22, 0, kZero, kZero, false, kJan6, kJan7, true, true, kJan6, kJan7, 0x2022},
        {"partial from the start", 0x22, 0, kZero, kZero, false, kZero, kJan7, true, true, kZero, kJan7, 0x22},
        {"enable releases", 0x10000022, 2688, kZero, kZero, true, kJan6, kJan7, false, true, kZero, kZero, 0x22},
        {"held back stays", 0x10000022, 2688, kZero, kZero, false, kJan6, kJan7, false, false, kZero, kZero,
         0x10000022},
        {"reported change", 0x20000022, 2688, kZero, kZero, false, kJan6, kJan7, false, true, kZero, kZero, 0x22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUDBFieldsSet set(&m_db);
        set.m_originFlags = c.origin;
        set.m_processingType = c.pending;
        set.m_processingStart = c.storedStart;
        set.m_processingEnd = c.storedEnd;
        EXPECT_EQ(set.MarkForRecalculation(c.enable, c.start, c.end, c.partial), c.changed);
        EXPECT_EQ(set.m_processingStart, c.expectStart);
        EXPECT_EQ(set.m_processingEnd, c.expectEnd);
        EXPECT_EQ(set.m_originFlags, c.expectOrigin);
        // Whichever path was taken, the pending stage must not end below a recalculation, even
        // where the method reported no change.
        EXPECT_GE(set.m_processingType, 1152);
    }
}

// The processing-type state machine: each completed stage and the stage it leaves pending.
TEST_F(FieldsTable, CompleteProcessingStateMachine)
{
    // The stage being completed is given separately from the pending one, because a larger request
    // may have arrived while the work was running.
    struct Case {
        const char* what;
        std::uint32_t origin;
        short type;
        short pending;
        short completed;
        bool skipAnalysis;
        bool changed;
        short next;
        std::uint32_t expectOrigin;
    };
    // Origins for a plain calculation and a prediction. The skip bit is added to some rows and is
    // absent from their expected origin, since completing a training or analysis stage uses it up.
    const std::uint32_t calc = 0x22, pred = 0x26, skip = kOriginSkipPostprocessing;
    // Type 40 fields take extra stages: 1664 after training, and 576 at the end. The skip bit
    // leads them from training straight to 1152, so 3200 gives 1152 with it and 1664 without. A
    // prediction passes through 640 after recalculation unless skipAnalysis is set. If the pending
    // stage is larger than the completed one, or has no known successor like 2000, it stays and
    // the result is false.
    const Case cases[] = {
        {"value calculation", calc, 30, 1152, 1152, false, true, 0, calc},
        {"partial recalculation done", calc | 0x2000, 30, 1152, 1152, false, true, 0, calc},
        {"signal calculation", calc, 40, 1152, 1152, false, true, 576, calc},
        {"signal analysed", calc, 40, 576, 576, false, true, 0, calc},
        {"prediction recalculated", pred, 30, 1152, 1152, false, true, 640, pred},
        {"prediction without analysis", pred, 30, 1152, 1152, true, true, 0, pred},
        {"prediction analysed", pred, 30, 640, 640, false, true, 0, pred},
        {"signal prediction analysed", pred, 40, 640, 640, false, true, 576, pred},
        {"value training", pred | skip, 30, 2688, 2688, false, true, 1152, pred},
        {"value optimisation", pred | skip, 30, 3200, 3200, false, true, 1152, pred},
        {"signal training", pred | skip, 40, 2688, 2688, false, true, 1664, pred},
        {"signal training variant", pred, 40, 2624, 2624, false, true, 1664, pred},
        {"signal optimisation skipping", pred | skip, 40, 3200, 3200, false, true, 1152, pred},
        {"signal optimisation", pred, 40, 3200, 3200, false, true, 1664, pred},
        {"signal training reused skipping", pred | skip, 40, 2592, 2592, false, true, 1152, pred},
        {"recalculation before analysis", pred, 40, 2176, 2176, false, true, 2112, pred},
        {"analysis before post-processing", pred, 40, 2112, 2112, false, true, 1664, pred},
        {"analysis, post-processing skipped", pred | skip, 40, 2112, 2112, false, true, 1152, pred},
        {"post-processed after analysis", pred, 40, 1664, 1664, false, true, 1152, pred},
        {"post-processed", pred, 30, 1600, 1600, false, true, 1152, pred},
        {"larger request arrived", pred, 30, 2688, 1152, false, false, 2688, pred},
        {"unknown large stage", pred, 30, 2000, 2000, false, false, 2000, pred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUDBFieldsSet set(&m_db);
        set.m_originFlags = c.origin;
        set.m_type = c.type;
        set.m_processingType = c.pending;
        // Zero bounds say that the work had no date limits, which keeps the range handling out of
        // this table; that is tested with real bars in a later test.
        EXPECT_EQ(set.CompleteProcessing(c.completed, c.skipAnalysis, kZero, kZero), c.changed);
        EXPECT_EQ(set.m_processingType, c.next);
        EXPECT_EQ(set.m_originFlags, c.expectOrigin);
    }

    // The whole road of a signal prediction after training.
    CUDBFieldsSet set(&m_db);
    set.m_originFlags = pred;
    set.m_type = 40;
    set.m_processingType = 2688;
    std::vector<short> road{2688};
    // Each pass completes whatever stage is pending, so the stages must chain by themselves down
    // to 0. The limit of 10 entries ends the loop if a stage ever fails to advance, and the
    // comparison then shows where it stuck.
    while (set.m_processingType != 0 && road.size() < 10) {
        set.CompleteProcessing(set.m_processingType, false, kZero, kZero);
        road.push_back(set.m_processingType);
    }
    EXPECT_EQ(road, (std::vector<short>{2688, 1664, 1152, 640, 576, 0}));
}

// Completing the last stage with the announce bit 0x2000000 set posts one message about the
// field's analysis. The text depends on the field's kind and on the state flags stored in the
// Field Analysis table.
TEST_F(FieldsTable, CompletionAnnouncesTheAnalysis)
{
    struct Case {
        std::uint32_t origin;
        short type;
        long dataId;
        short stateFlags;
        const char* message; // nullptr: none
        int messageType;
    };
    // A message needs a series (data id not 0) and either a prediction or a type 40 field. State
    // flag 4 turns the text into a failure only for a prediction: origin 0x2000026 reports the
    // failure as message type 1, while 0x2000022 with type 40 still reports a ready analysis as
    // type 2.
    const Case cases[] = {
        {0x2000026, 30, 1, 0, "An analysis of this field is ready.", 2},
        {0x2000026, 30, 1, 4, "The processing of this field failed. See the prediction analysis for more information.",
         1},
        {0x2000022, 40, 1, 4, "An analysis of this field is ready.", 2},
        {0x2000022, 30, 1, 0, nullptr, 0},
        {0x2000026, 30, 0, 0, nullptr, 0},
    };
    schemadump::CreateFromDump(m_db, "Field Analysis", "Field ID INTEGER\nSubset SMALLINT\nState Flags SMALLINT\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.origin);
        // Each case needs exactly one analysis row for field 5; rows left from an earlier case
        // would bring their own state flags with them.
        schemadump::Exec(m_db, "DELETE FROM \"Field Analysis\"");
        schemadump::Exec(m_db, "INSERT INTO \"Field Analysis\" VALUES (5, 0, " + std::to_string(c.stateFlags) + ")");
        CUDBFieldsSet set(&m_db);
        set.m_fieldID = 5;
        set.m_dataID = c.dataId;
        set.m_originFlags = c.origin;
        set.m_type = c.type;
        set.m_processingType = 576;
        EXPECT_TRUE(set.CompleteProcessing(576, false, kZero, kZero));
        EXPECT_EQ(set.m_processingType, 0);
        const auto messages = foundation::App().Messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].type, c.messageType);
            EXPECT_EQ(messages[0].fieldId, 5);
            // The announce bit is spent with the message, so a later completion does not post it
            // again.
            EXPECT_FALSE(set.m_originFlags & kOriginAnnounceAnalysis);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        foundation::App().ClearMessages();
    }
}

TEST_F(FieldsTable, CompletedRecalculationKeepsWhatIsStillPending)
{
    // Series 1 starts on 5 January and has bars from the 5th to the 8th.
    AddSeriesRow(1, "MSFT", 131073, kJan5.Value(), kJan8.Value());
    schemadump::CreateFromDump(m_db, "Data Series:1", "Date DATETIME REAL\nClose DOUBLE\n");
    // The bars let the clipped case find where to go on: with work done up to the 6th, the next
    // start is the bar on the 7th.
    for (const DateTime& d : {kJan5, kJan6, kJan7, kJan8})
        schemadump::Exec(m_db, "INSERT INTO \"Data Series:1\" VALUES (" + std::to_string(d.Value()) + ", 1.0)");
    fieldtest::RecordingServices services;
    // The texts compared below are diagnostic messages, so diagnostic mode is turned on before the
    // first completion.
    foundation::App().SetDiagnosticMode(true);

    struct Case {
        const char* what;
        DateTime storedStart, storedEnd, doneStart, doneEnd;
        bool changed;
        short next;
        DateTime expectStart;
        const char* message;
    };
    // The dates actually processed are compared with the stored range. If the stored start is now
    // earlier than the processed one, nothing counts as done and the range stays, even when the
    // end was clipped as well. If only the end was clipped, stage 1152 stays pending from the next
    // bar. A stored start of zero is not treated this way: work from the 6th to the 7th finishes
    // the field although the stored end is the 8th.
    const Case cases[] = {
        {"whole range done", kJan6, kJan8, kJan6, kJan8, true, 0, kZero, nullptr},
        {"clipped end", kJan5, kJan8, kJan5, kJan6, true, 1152, kJan7,
         "BWMode: Calc through 01/08/2004 12:00:00AM clipped to 01/06/2004 12:00:00AM. Next calc will start at "
         "01/07/2004 12:00:00AM. This is fine."},
        {"start moved back", kJan5, kJan8, kJan6, kJan8, false, 1152, kJan5,
         "BWMode: Recalc completed after start date moved back."},
        {"start moved back and end clipped", kJan5, kJan8, kJan6, kJan7, false, 1152, kJan5,
         "BWMode: Recalc completed after start date moved back."},
        {"unbounded range", kZero, kJan8, kJan6, kJan7, true, 0, kZero, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUDBFieldsSet set(&m_db);
        set.m_fieldID = 9;
        set.m_dataID = 1;
        set.m_originFlags = 0x2022;
        set.m_type = 30;
        set.m_processingType = 1152;
        set.m_processingStart = c.storedStart;
        set.m_processingEnd = c.storedEnd;
        EXPECT_EQ(set.CompleteProcessing(1152, false, c.doneStart, c.doneEnd), c.changed);
        EXPECT_EQ(set.m_processingType, c.next);
        EXPECT_EQ(set.m_processingStart, c.expectStart);
        // The partial bit lives exactly as long as the bounded recalculation: kept while 1152 is
        // still pending, removed when the field is done.
        EXPECT_EQ((set.m_originFlags & kOriginPartialPending) != 0, c.next == 1152);
        const auto messages = foundation::App().Messages();
        if (c.message) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].type, foundation::kMessageDiagnostic);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        foundation::App().ClearMessages();
    }
}

// Renaming a field on a series also means renaming a column later. Pending type 2 records that,
// and the pending name holds what the column is called now, so the later step can find it.
TEST_F(FieldsTable, RenameKeepsTheColumnsPresentName)
{
    struct Case {
        const char* what;
        long dataId;
        short pending;
        const char* pendingName;
        short expectPending;
        const char* expectName;
        const char* expectPendingName;
    };
    // A field without a series has no column and just gets its new name. The same holds for type
    // 1, where the column is not yet added and will be created under the new name. A name already
    // remembered ("First") is not overwritten. With deletion (3) or a group update (256) pending,
    // the rename is refused and "Old" stays.
    const Case cases[] = {
        {"series field", 1, 0, "", 2, "New", "Old"},
        {"group field", 0, 0, "", 0, "New", ""},
        {"column not yet added", 1, 1, "", 1, "New", ""},
        {"renamed before", 1, 2, "First", 2, "New", "First"},
        {"rename pending without name", 1, 2, "", 2, "New", "Old"},
        {"pending deletion", 1, 3, "", 3, "Old", ""},
        {"group update", 0, 256, "", 256, "Old", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUDBFieldsSet set(&m_db);
        set.m_name = "Old";
        set.m_dataID = c.dataId;
        set.m_pendingUpdateType = c.pending;
        set.m_pendingUpdateName = c.pendingName;
        set.Rename("New");
        EXPECT_EQ(set.m_pendingUpdateType, c.expectPending);
        EXPECT_EQ(set.m_name, c.expectName);
        EXPECT_EQ(set.m_pendingUpdateName, c.expectPendingName);
    }
    // Two renames in a row, A to B to C: the column is still called A, so A must be remembered and
    // the intermediate B forgotten.
    CUDBFieldsSet twice(&m_db);
    twice.m_name = "A";
    twice.m_dataID = 1;
    twice.Rename("B");
    twice.Rename("C");
    EXPECT_EQ(twice.m_pendingUpdateName, "A");
    EXPECT_EQ(twice.m_name, "C");
}

TEST_F(FieldsTable, PendingColumnChangesAndQueueing)
{
    fieldtest::RecordingServices services;
    CUDBFieldsSet set(&m_db);
    set.m_fieldID = 4;
    // With neither a group nor a series id the marks have nothing to act on, so they leave the
    // pending type at 0 and nothing is queued.
    set.MarkGroupUpdate();
    EXPECT_EQ(set.m_pendingUpdateType, 0);
    EXPECT_EQ(set.MarkDeleted(), 0);
    EXPECT_EQ(set.m_pendingUpdateType, 0);
    set.NotifyPendingUpdate();
    EXPECT_TRUE(services.queuedFields.empty());
    set.m_dataID = 2;
    set.MarkAdded();
    EXPECT_EQ(set.m_pendingUpdateType, 1);
    set.NotifyPendingUpdate();
    EXPECT_EQ(services.queuedFields, std::vector<long long>{4});
    // The deletion replaces the pending addition: type 1 becomes 3 instead of being kept beside
    // it.
    EXPECT_EQ(set.MarkDeleted(), 2);
    EXPECT_EQ(set.m_pendingUpdateType, 3);
    set.m_groupID = 6;
    // Once the row has a group id, a group update takes effect, and it replaces even the pending
    // deletion.
    set.MarkGroupUpdate();
    EXPECT_EQ(set.m_pendingUpdateType, 256);

    struct Case {
        const char* what;
        std::uint32_t origin;
        short processing;
        short pendingUpdate;
        long dataId;
        std::uint32_t priority;
        bool queued;
    };
    // Due work is held back by origin bits 0x10000000 and 0x80000000 and by a pending deletion. A
    // secondary output (neither 0x20 nor 0x1 set) is not recalculated by itself, but its stage 576
    // is queued. On a streaming series stage 640 has to wait while 1152 goes ahead.
    const Case cases[] = {
        {"due", 0x22, 1152, 0, 1, 0, true},
        {"due with priority", 0x22, 1152, 0, 1, 0x10, true},
        {"nothing due", 0x22, 0, 0, 1, 0, false},
        {"held back", 0x10000022, 1152, 0, 1, 0, false},
        {"top bit", 0x80000022, 1152, 0, 1, 0, false},
        {"being deleted", 0x22, 1152, 3, 1, 0, false},
        {"secondary output", 0x2, 1152, 0, 1, 0, false},
        {"secondary output analysed", 0x2, 576, 0, 1, 0, true},
        {"analysis while streaming", 0x22, 640, 0, 7, 0, false},
        {"recalculation while streaming", 0x22, 1152, 0, 7, 0, true},
    };
    // Set only now, so that series 7 counts as streaming for the last two cases; the other cases
    // use series 1.
    services.streaming = {7};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorder outlives the loop, so its tasks are cleared to let each case count only its
        // own.
        services.processingTasks.clear();
        CUDBFieldsSet row(&m_db);
        row.m_fieldID = 11;
        row.m_originFlags = c.origin;
        row.m_processingType = c.processing;
        row.m_pendingUpdateType = c.pendingUpdate;
        row.m_dataID = c.dataId;
        row.m_priorityFlags = c.priority;
        row.QueueProcessing(true);
        ASSERT_EQ(services.processingTasks.size(), c.queued ? 1u : 0u);
        if (c.queued) {
            EXPECT_EQ(services.processingTasks[0].fieldId, 11);
            EXPECT_TRUE(services.processingTasks[0].batch);
            // The flag is true only for a field without priority bits, so the case with 0x10
            // expects false.
            EXPECT_EQ(services.processingTasks[0].flag, c.priority == 0);
        }
    }
}

// Bit 0x400000 is shared by several users, and the bits just above the low 16 count them: one user
// gives 0x410000, three give 0x430000. Bits such as 0x40 and 0x4 carry no count and are simply set
// or cleared.
TEST_F(FieldsTable, PriorityFlagsCountTheirUsers)
{
    const long id = AddFieldRow("Calc", 0x22, 30);
    struct Step {
        std::uint32_t bits;
        int action;
        int repeat;
        bool changed; // of the last repetition
        std::uint32_t word;
    };
    // The steps build on each other, each starting from the word the previous one left, so their
    // order matters. Action 1 adds a user and action 2 releases one; the bit goes with the last.
    // Action 3 drops the bit at once whatever the count: 0x420000 becomes 0. Only the first user
    // and the final removal report a change. The count has six bits, so 70 additions stop at
    // 0x7F0000, and 62 releases then lead back to 0x410000.
    const Step steps[] = {
        {0x400000, 1, 1, true, 0x410000},
        {0x400000, 1, 2, false, 0x430000},
        {0x400000, 2, 2, false, 0x410000},
        {0x400000, 2, 1, true, 0},
        {0x400000, 2, 1, false, 0},
        {0x40, 1, 1, true, 0x40},
        {0x40, 1, 1, false, 0x40},
        {0x40, 4, 1, true, 0},
        {0x40, 4, 1, false, 0},
        {0x40, 2, 1, false, 0},
        {0x400000, 1, 2, false, 0x420000},
        {0x400000, 3, 1, true, 0},
        {0x400000, 1, 1, true, 0x410000},
        {0x4, 1, 1, true, 0x410004},
        {0x400000, 4, 1, true, 0x4},
        {0x4, 4, 1, false, 0x4}, // the own-change byte of 0x4 is empty
        {0x4, 2, 1, true, 0},
        // Sixteen users and more: a release must not take the count for zero.
        {0x400000, 1, 16, false, 0x500000},
        {0x400000, 2, 1, false, 0x4F0000},
        {0x400000, 2, 14, false, 0x410000},
        {0x400000, 2, 1, true, 0},
        // The count stops at 63 users.
        {0x400000, 1, 70, false, 0x7F0000},
        {0x400000, 2, 62, false, 0x410000},
        {0x400000, 2, 1, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << std::hex << s.bits << " action " << s.action << " x" << s.repeat);
        bool changed = false;
        for (int i = 0; i < s.repeat; ++i) {
            // The row is opened anew for each repetition, so the count has to come from the
            // database. ChangePriorityFlags must therefore save its result itself; a change kept
            // only in memory would be lost here.
            auto set = OpenField(id);
            changed = set->ChangePriorityFlags(s.bits, s.action);
        }
        EXPECT_EQ(changed, s.changed);
        EXPECT_EQ(OpenField(id)->m_priorityFlags, s.word) << std::hex << OpenField(id)->m_priorityFlags;
    }
    ExpectNoMessages();
}

TEST_F(FieldsTable, PriorityFlagsOfAVanishedOrDeletedField)
{
    const long id = AddFieldRow("Calc", 0x22, 30);
    {
        // The inner scope ends this set before the row is opened again, so the next call reads the
        // stored deletion mark, and the word must stay 0.
        auto set = OpenField(id);
        set->Edit();
        set->m_pendingUpdateType = 3;
        set->Update();
    }
    EXPECT_FALSE(OpenField(id)->ChangePriorityFlags(0x400000, 1));
    EXPECT_EQ(OpenField(id)->m_priorityFlags, 0u);

    const long other = AddFieldRow("Other", 0x22, 30);
    // The set is opened before the row is deleted, so it holds a row that no longer exists when
    // the change is tried. The call must return false without a message or an exception.
    auto set = OpenField(other);
    m_db.DeleteWhere("Fields", "[Field ID]", other);
    EXPECT_FALSE(set->ChangePriorityFlags(0x40, 1)) << "a row gone is passed over";
    ExpectNoMessages();
}

// WriteText turns a field into header lines and returns whether the text is complete; ReadTextLine
// takes such lines back one at a time. Lines without content are left out: a field with no
// function and offset 0 has neither a FUNCTION nor an OFFSET line.
TEST_F(FieldsTable, HeaderTextLines)
{
    AddSeriesRow(1, "MSFT");
    AddSeriesRow(2, "IBM", 131079);
    CUDBFormatsTable formats(&m_db);
    ASSERT_TRUE(formats.OpenOrCreate(true, 0));
    formats.Close();
    {
        CUDBFormatsSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_name = "Percentage";
        set.Update();
    }
    m_db.m_functionNames = {{12, "Moving Average"}};
    const long prediction = AddFieldRow("Net", 0x26 | kOriginSuppliedWeights, 30);
    // Several origin bits are set here that must not reach the text: of the whole word only 0x4 is
    // written.
    const long secondary = AddFieldRow("Net Out 2", 0x4 | 0x40 | 0x200000 | 0x1000000 | 0x2000, 40);
    const long calc = AddFieldRow("Avg", 0x32, 30, 2);
    {
        auto set = OpenField(calc);
        set->Edit();
        set->m_functionDefID = 12;
        set->m_formatID = 1;
        set->m_indexOffset = -2;
        set->Update();
    }

    struct Case {
        long fieldId;
        bool withKey;
        long dataId;
        long definitionFieldId;
        bool complete;
        const char* text;
    };
    // ORIGIN is decimal: 4194342 is 0x400026. For the secondary output, 4194308 is its own 0x4
    // plus 0x400000 taken over from the prediction named as its definition field; without that
    // field it is just 4. Asking for a key with data id 0 yields a text without a key and the
    // result false. A row with no format shows a default by type: Price for 30, Signal for 40.
    const Case cases[] = {
        {calc, true, 2, 0, true,
         "FIELD: IBM\t131079\tAvg\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n FORMAT: Percentage\n"
         " OFFSET: -2\n\n"},
        {calc, false, 0, 0, true,
         "FIELD: Avg\n ORIGIN: 50\n TYPE: 30\n FUNCTION: Moving Average\n FORMAT: Percentage\n OFFSET: -2\n\n"},
        {prediction, true, 1, 0, true, "FIELD: MSFT\tNet\n ORIGIN: 4194342\n TYPE: 30\n FORMAT: Price\n\n"},
        {secondary, true, 1, prediction, true,
         "SUBFIELD: MSFT\tNet Out 2\n ORIGIN: 4194308\n TYPE: 40\n FORMAT: Signal\n\n"},
        {secondary, true, 0, 0, false, "SUBFIELD: Net Out 2\n ORIGIN: 4\n TYPE: 40\n FORMAT: Signal\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto set = OpenField(c.fieldId);
        std::ostringstream out;
        EXPECT_EQ(set->WriteText(out, c.withKey, c.dataId, c.definitionFieldId), c.complete);
        EXPECT_EQ(out.str(), c.text);

        // Read back.
        CUDBFieldsSet read(&m_db);
        CUDBFieldsSet::HeaderText header;
        // The same header object goes through all lines of one field, as it gathers what the row
        // has no member for, such as whether the first line said SUBFIELD. The blank line that
        // ends a header is not passed on.
        for (const auto& line : Lines(c.text)) {
            if (!line.empty()) {
                EXPECT_TRUE(read.ReadTextLine(line, header)) << line;
            }
        }
        EXPECT_EQ(read.m_name, set->m_name);
        EXPECT_EQ(read.m_type, set->m_type);
        EXPECT_EQ(read.m_indexOffset, set->m_indexOffset);
        EXPECT_EQ(header.subfield, !(set->m_originFlags & 0x21));
        EXPECT_EQ(read.m_originFlags & ~kOriginWrittenMask, 0u);
    }
    CUDBFieldsSet::HeaderText header;
    CUDBFieldsSet read(&m_db);
    // The reader is strict: the space after the colon, a numeric value and the exact case of the
    // keyword are each required.
    EXPECT_FALSE(read.ReadTextLine(" FORMAT:Price", header));
    EXPECT_FALSE(read.ReadTextLine(" TYPE: x", header));
    EXPECT_FALSE(read.ReadTextLine(" type: 30", header));

    // With the function's name unknown, the FUNCTION line is dropped and the result is false, yet
    // the remaining lines are still written.
    m_db.m_functionNames.clear();
    std::ostringstream out;
    EXPECT_FALSE(OpenField(calc)->WriteText(out, false, 0, 0)) << "no function database";
    EXPECT_EQ(out.str(), "FIELD: Avg\n ORIGIN: 50\n TYPE: 30\n FORMAT: Percentage\n OFFSET: -2\n\n");
    ExpectNoMessages();
}

// The portfolio look-ups the field tables rely on.
TEST_F(FieldsTable, FieldAndSeriesLookups)
{
    // The second series begins earlier and ends later than the first, so the merge at the end of
    // the test must move both bounds.
    AddSeriesRow(1, "MSFT", 131073, kJan6.Value(), kJan7.Value());
    AddSeriesRow(2, "ES", 65541, kJan5.Value(), kJan8.Value());
    schemadump::CreateFromDump(m_db, "Data Groups", "Data ID INTEGER\nGroup ID INTEGER\n");
    // Puts series 1 into group 3, the link by which a series field finds the definition held by
    // its group.
    schemadump::Exec(m_db, "INSERT INTO \"Data Groups\" VALUES (1, 3)");
    CUDBFormatsTable formats(&m_db);
    ASSERT_TRUE(formats.OpenOrCreate(true, 0));
    formats.Close();
    schemadump::Exec(m_db, "INSERT INTO Formats (Name, Flags) VALUES ('Currency', 3442)");
    {
        CUDBGroupsTable groups(&m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
    }

    const long close = AddFieldRow("Close", 0x21, 30);
    const long volume = AddFieldRow("Volume", 0x21, 30);
    // Belongs to group 3 and to no series. The rows added without these last arguments are fields
    // of series 1, so the later "Avg" there is an instance of this one.
    const long groupAvg = AddFieldRow("Avg", 0x32, 30, 0, 3);
    {
        auto set = OpenField(groupAvg);
        set->Edit();
        set->m_formatID = 1;
        set->Update();
    }
    const long avg = AddFieldRow("Avg", 0x22, 30);
    const long gone = AddFieldRow("Gone", 0x22, 30);
    {
        auto set = OpenField(gone);
        set->Edit();
        set->MarkDeleted();
        set->Update();
    }

    // Started at -1 so that a 0 proves the call wrote the value. For the deleted field both the
    // name and the data id come back empty, although its row is on series 1.
    long dataId = -1, groupId = -1;
    EXPECT_EQ(m_db.GetFieldName(groupAvg, &dataId, &groupId), "Avg");
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(groupId, 3);
    EXPECT_EQ(m_db.GetFieldName(gone, &dataId), "");
    EXPECT_EQ(dataId, 0);
    EXPECT_EQ(m_db.GetFieldName(gone, nullptr, nullptr, false, true), "Gone");
    EXPECT_EQ(m_db.GetFieldName(0), "<Error>") << "id 0 is the first built-in pseudo-field";
    CUDBFieldTypeInfo info;
    m_db.GetFieldNameAndTypeInfo(avg, info);
    EXPECT_EQ(info.originFlags, 0x22u);

    // The name is matched without regard to case. The last argument leaves out fields marked as
    // deleted, so "Gone" is found only with false.
    EXPECT_EQ(m_db.FindSeriesFieldId(1, "avg", true), avg);
    EXPECT_EQ(m_db.FindSeriesFieldId(1, "Gone", true), 0);
    EXPECT_EQ(m_db.FindSeriesFieldId(1, "Gone", false), gone);
    EXPECT_EQ(m_db.FindSeriesFieldId(2, "Avg", true), 0);

    EXPECT_EQ(m_db.GetDefinitionFieldId(close, true, true), close);
    EXPECT_EQ(m_db.GetDefinitionFieldId(avg, true, true), groupAvg) << "an instance follows its group's field";

    // With the group tree, the outermost group holding the definition wins.
    {
        CUDBGroupsTable groups(&m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
        CUDBGroupsSet set(&m_db);
        set.Open();
        // Builds a chain in which each new group has the previous one as its parent: 1 at the top,
        // then 2, then 3. The test relies on the ids being given out in this order, so that group
        // 3 ends up below group 1.
        for (int parent : {0, 1, 2}) {
            set.AddNew();
            set.m_parentID = parent;
            set.Update();
        }
    }
    // A second definition in the top group. The instance that pointed to group 3's field a moment
    // ago now resolves to this one, though nothing in its own row has changed.
    const long rootAvg = AddFieldRow("Avg", 0x32, 30, 0, 1);
    EXPECT_EQ(m_db.GetDefinitionFieldId(avg, true, true), rootAvg);
    EXPECT_EQ(m_db.GetDefinitionFieldId(groupAvg, true, true), groupAvg) << "a group field holding its own definition";
    EXPECT_EQ(m_db.GetDefinitionFieldId(avg, false, false), avg);
    EXPECT_EQ(m_db.GetDefinitionFieldId(0, true, true), 0);

    // A series field inherits from the fallback group (group 1), whose "Avg" has no format of its
    // own, not from whichever group holds the series: the display formats' one rule.
    EXPECT_EQ(m_db.GetFieldFormatName(avg), "Price");
    EXPECT_EQ(m_db.GetFieldFormatName(avg), m_db.GetFieldFormatName(avg, 0, false));
    // Volume and Close are stored with the same origin and type and no format, so it is the name
    // that makes the difference between Integer and Price.
    EXPECT_EQ(m_db.GetFieldFormatName(volume), "Integer");
    EXPECT_EQ(m_db.GetFieldFormatName(close), "Price");

    EXPECT_EQ(m_db.GetSeriesKey(1), "MSFT");
    // The key adds the period only for some series: 65541 is appended after a tab, while 131073 is
    // left out. An unknown series gives an empty key.
    EXPECT_EQ(m_db.GetSeriesKey(2), "ES\t65541");
    EXPECT_EQ(m_db.GetSeriesKey(9), "");

    DateTime first, last;
    std::int32_t period = 0;
    m_db.MergeSeriesDateRange(1, first, last, period, 18);
    EXPECT_EQ(first, kJan6);
    EXPECT_EQ(last, kJan7);
    EXPECT_EQ(period, 131073);
    // Merges into the results of the first call. 131073 is 0x20001 and 65541 is 0x10005: the high
    // parts combine to 0x30000, and since the low parts 1 and 5 differ, 0x8000 takes their place.
    m_db.MergeSeriesDateRange(2, first, last, period, 0x1000 | 0x1 | 0x20);
    EXPECT_EQ(first, kJan5);
    EXPECT_EQ(last, kJan8);
    EXPECT_EQ(period, 0x30000 | 0x8000) << "different bar lengths";
    ExpectNoMessages();
}

} // namespace
