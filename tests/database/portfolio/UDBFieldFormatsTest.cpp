// The display format that applies to a field: its own, inherited from a group above, or the
// default by kind, with the markers of pending and failed fields.

#include "UDBFieldTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/portfolio/tables/UDBFormatsTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"

#include <gtest/gtest.h>

namespace {

using fieldtest::PortfolioTest;
using foundation::DbValue;

// The tests write formats, groups and fields straight into the tables and then ask m_db for the
// flags and the name of the format that applies. SetUp stores four formats and a two-level tree,
// group 2 below group 1, so that a field in group 2 can take its format from the field of the same
// name in group 1. AddField gives a field the format, processing type and pending update that a
// case needs. A test keeps the returned ids and compares the answers with stored, built-in or
// default values.
class FieldFormats : public PortfolioTest {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, since the tables below are opened on its m_db. A
        // failed ASSERT here ends SetUp, and the test body is then not run.
        PortfolioTest::SetUp();
        CUDBFormatsTable formats(&m_db);
        ASSERT_TRUE(formats.OpenOrCreate(true, 0));
        formats.Close();
        CUDBGroupsTable groups(&m_db);
        ASSERT_TRUE(groups.OpenOrCreate(true, 0));
        groups.Close();
        // Two formats are stored with flags of their own and two with 0, because a stored 0 sends
        // the look-up on to the built-in or default flags.
        m_currency = AddFormat("Currency", 3442);
        AddFormat("Percentage", 0);
        m_zero = AddFormat("Zero", 0);
        m_custom = AddFormat("Custom", 0x1234);
        AddGroup(1, 0);
        AddGroup(2, 1);
    }
    // The id is read back by name after the insert, so a test must not add two formats of the same
    // name.
    long AddFormat(const std::string& name, long flags)
    {
        m_db.Execute("INSERT INTO [Formats] ([Name], [Flags]) VALUES (?, ?)", {DbValue(name), DbValue(flags)});
        return m_db.FindFormatId(name);
    }
    void AddGroup(long id, long parent)
    {
        m_db.Execute("INSERT INTO [Groups & Portfolios] ([Group ID], [Parent ID], [Name]) VALUES (?, ?, ?)",
                     {DbValue(id), DbValue(parent), DbValue("G" + std::to_string(id))});
    }
    // AddFieldRow does not take the format, processing type and pending update, so a second
    // statement sets them on the new row. A formatId of 0 means that the field has no format of
    // its own.
    long AddField(const std::string& name, long dataId, long groupId, long formatId = 0, short type = 30,
                  std::uint32_t origin = kOriginFunction, short processing = 0, short pendingUpdate = 0)
    {
        const long id = AddFieldRow(name, origin, type, dataId, groupId);
        m_db.Execute("UPDATE [Fields] SET [Format ID] = ?, [Processing Type] = ?, [Pending Update Type] = ? "
                     "WHERE [Field ID] = ?",
                     {DbValue(formatId), DbValue(static_cast<long>(processing)),
                      DbValue(static_cast<long>(pendingUpdate)), DbValue(id)});
        return id;
    }
    long m_currency = 0, m_zero = 0, m_custom = 0;
};

TEST_F(FieldFormats, FlagsByNamePreferStoredNonZeroFlags)
{
    struct Case {
        std::string name;
        std::int32_t flags;
    };
    // "Zero" is stored with 0 and has no built-in flags to fall back on, so it ends at the default
    // 3380, just as the empty name does.
    for (const auto& c : std::vector<Case>{{"Currency", 3442},
                                           {"Percentage", 3506}, // stored with 0: the built-in
                                           {"Zero", 3380},
                                           {"Custom", 0x1234},
                                           {"custom", 0x1234}, // stored rows compare as the database does
                                           {"Integer", 3344},
                                           {"Signal", 0x200000B1},
                                           {"signal", 3380}, // built-in names compare exactly
                                           {"", 3380}})
        EXPECT_EQ(m_db.GetFormatFlagsByName(c.name), c.flags) << c.name;
    ExpectNoMessages();
}

TEST_F(FieldFormats, OwnInheritedAndDefaultFormats)
{
    // This field in group 1 is the source of the inherited cases: later "Avg" fields without a
    // usable format of their own lead to its Currency, 3442.
    AddField("Avg", 0, 1, m_currency);
    const long groupAvg = AddField("Avg", 0, 2);
    const long topOnly = AddField("Top", 0, 1);
    const long seriesAvg = AddField("Avg", 1, 0);
    const long volume = AddField("Volume", 1, 0);
    const long signal = AddField("Sig", 1, 0, 0, kFieldTypeSignal);
    const long zeroFlags = AddField("Z", 1, 0, m_zero);
    const long own = AddField("Avg", 4, 0, m_custom);
    // From here the series ids differ so that several fields can share the name "Avg" and thus the
    // same group field, while their processing state varies.
    const long pending = AddField("Avg", 2, 0, 0, 30, kOriginFunction, kProcessTrain);
    const long failed = AddField("Avg", 3, 0, 0, 30, kOriginFunction | kOriginHeldBack);
    const long lowPending = AddField("Avg", 5, 0, 0, 30, kOriginFunction, kProcessAnalyzeSignal);
    const long deleted = AddField("Avg", 6, 0, m_currency, 30, kOriginFunction, 0, kPendingDelete);

    struct Case {
        const char* what;
        long field, fallback;
        std::int32_t flags, markedFlags;
        std::string name, nameWithoutOwn;
    };
    for (const auto& c : std::vector<Case>{
             {"group field inherits from the parent group", groupAvg, 0, 3442, 3442, "Currency", "Currency"},
             {"top-level group field does not inherit", topOnly, 0, 3380, 3380, "Price", "Price"},
             {"series field looks in group 1", seriesAvg, 0, 3442, 3442, "Currency", "Currency"},
             {"series field looks in the fallback group", seriesAvg, 2, 3442, 3442, "Currency", "Currency"},
             {"Volume without a group field", volume, 0, 3344, 3344, "Integer", "Integer"},
             {"signal field", signal, 0, 0x200000B1, 0x200000B1, "Signal", "Signal"},
             {"own format with zero flags", zeroFlags, 0, 3380, 3380, "Zero", "Price"},
             {"own format", own, 0, 0x1234, 0x1234, "Custom", "Currency"},
             {"training pending: no inherited flags", pending, 0, 3380, 3380 | 0x1000000, "Currency", "Currency"},
             {"failed: no inherited flags", failed, 0, 3380, 3380 | 0x2000000, "Currency", "Currency"},
             {"analysis pending still inherits", lowPending, 0, 3442, 3442, "Currency", "Currency"},
             {"pending deletion counts as missing", deleted, 0, 3380, 3380, "Price", "Price"},
             {"no field", 0, 0, 0, 0, "Price", "Price"},
         }) {
        // The last argument means something different in the two calls: for the flags it adds the
        // markers, for the name it leaves out the field's own format. The training case gives
        // 3380, then 3380 | 0x1000000, while its name stays "Currency" both times.
        EXPECT_EQ(m_db.GetFieldFormatFlags(c.field, c.fallback, false), c.flags) << c.what;
        EXPECT_EQ(m_db.GetFieldFormatFlags(c.field, c.fallback, true), c.markedFlags) << c.what;
        EXPECT_EQ(m_db.GetFieldFormatName(c.field, c.fallback, false), c.name) << c.what;
        EXPECT_EQ(m_db.GetFieldFormatName(c.field, c.fallback, true), c.nameWithoutOwn) << c.what;
    }
    ExpectNoMessages();
}

TEST_F(FieldFormats, LoopInTheGroupTreeEnds)
{
    // Groups 3 and 4 are each other's parent.
    AddGroup(3, 4);
    AddGroup(4, 3);
    // Neither "Loop" field has a format, so nothing stops the climb early: it goes from group 3 to
    // 4 and would come back to 3. The look-up has to notice this and settle for the default.
    const long a = AddField("Loop", 0, 3);
    AddField("Loop", 0, 4);
    EXPECT_EQ(m_db.GetFieldFormatFlags(a, 0, false), 3380);
    EXPECT_EQ(m_db.GetFieldFormatName(a, 0, false), "Price");
}

} // namespace
