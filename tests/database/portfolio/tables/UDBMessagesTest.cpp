/*
 * Checks the messages and notes tables and the names that show what a message belongs to. A
 * message's source comes from its data id and group id, looked up in the series and groups tables
 * or, for negative group ids, in a fixed list of names. Period flags are turned into text for
 * those names. Notes are tested for their unique key, for what deletion leaves behind and for a
 * text block format that must read back exactly, even when the note holds the end marker.
 */
#include "UDBDataTestFixture.h"
#include "database/portfolio/tables/UDBDataTable.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "database/portfolio/tables/UDBMessagesTable.h"
#include "database/portfolio/tables/UDBNotesTable.h"
#include "foundation/dao/DaoException.h"
#include "foundation/dao/DaoRecordset.h"

#include <sstream>

namespace {

using namespace udbtest;

const TableHistory kMessages{R"(Message ID INTEGER key
Text LONGTEXT
DateTime DATETIME REAL
Type SMALLINT
Field ID INTEGER
Data ID INTEGER
Group ID INTEGER
Flags INTEGER
index Message ID unique (Message ID)
)"};
UDB_LAYOUT_CASES(Messages, CUDBMessagesTable, kMessages);

// The unique index spans series, group and time together, so one series can have many notes but
// not two for the same moment in the same group.
const TableHistory kNotes{R"(Data ID INTEGER
Group ID INTEGER
Date Time DATETIME REAL
Flags INTEGER
Text LONGTEXT
index Data ID_3 unique (Data ID, Group ID, Date Time)
)",
                          {},
                          {{"Data ID_3", 35}}};
UDB_LAYOUT_CASES(Notes, CUDBNotesTable, kNotes);

TEST(UDBMessages, TypeAndSourceNames)
{
    // Numbers without a name give an empty string. EXPECT_STREQ tells a null pointer from "", so
    // returning null would fail here.
    const std::pair<int, const char*> types[] = {{0, "Error"}, {3, "Alert"}, {4, "Alert (Old)"}, {5, ""}, {9, ""}};
    for (const auto& [type, name] : types)
        EXPECT_STREQ(MessageTypeName(type), name) << type;
    // Negative group ids stand for sources inside the program. Zero and the numbers from the list
    // without a name, such as -9 and -12, give "(Unknown)".
    const std::pair<int, const char*> sources[] = {{0, "(Unknown)"},   {-1, "(Exception)"}, {-3, "(Compact)"},
                                                   {-8, "(External)"}, {-9, "(Unknown)"},   {-12, "(Unknown)"}};
    for (const auto& [group, name] : sources)
        EXPECT_STREQ(MessageSourceName(group), name) << group;
}

class UDBMessagesSource : public PortfolioTest {};

TEST_F(UDBMessagesSource, NamesWhatAMessageBelongsTo)
{
    Create<CUDBDataTable>();
    Create<CUDBGroupsTable>();
    Create<CUDBMessagesTable>();
    {
        CUDBDataSet data(&m_db);
        data.Open();
        // The ids are not assigned here. The cases below count on 1, 2 and 3 being given in this
        // order, and on 1 for the group "Tech".
        for (auto [name, ticker, period] : {std::tuple{"Daily Corp", "DLY", 0x20001},
                                            {"Weekly Corp", "WKL", 0x20007},
                                            {"Quarter Hour", "QTR", 0x1000F}}) {
            data.AddNew();
            data.m_name = name;
            data.m_ticker = ticker;
            data.m_periodFlags = period;
            data.Update();
        }
        CUDBGroupsSet groups(&m_db);
        groups.Open();
        groups.AddNew();
        groups.m_name = "Tech";
        groups.Update();
    }
    // A data id other than zero decides, whatever the group: {3, 7} gives the series QTR although
    // no group 7 exists. With data id 0, a positive group id is looked up and a negative one names
    // a source. An id whose row is not there gives "(Removed)". Daily bars add nothing to the
    // ticker, while other periods follow in brackets, as 0x1000F does with its low part 0x0F = 15.
    const struct {
        std::int32_t dataId, groupId;
        const char* source;
    } cases[] = {
        {0, -3, "(Compact)"},  {0, -12, "(Unknown)"}, {0, 0, "(Unknown)"}, {1, 0, "DLY"},       {2, 0, "WKL (Weekly)"},
        {3, 7, "QTR (15min)"}, {9, 0, "(Removed)"},   {0, 1, "Tech"},      {0, 5, "(Removed)"},
    };
    CUDBMessagesSet set(&m_db);
    set.Open();
    for (const auto& c : cases) {
        set.AddNew();
        set.m_text = "text";
        set.m_dataId = c.dataId;
        set.m_groupId = c.groupId;
        set.Update();
    }
    // The set is read again from its first row, and the loop relies on the rows coming back in the
    // order they were added.
    set.Requery();
    for (const auto& c : cases) {
        ASSERT_FALSE(set.IsEOF());
        EXPECT_EQ(set.GetSourceName(), c.source) << c.dataId << "," << c.groupId;
        set.MoveNext();
    }
    // Looking up series 9 and group 5, which have no rows, must not add messages of its own.
    EXPECT_EQ(MessageTexts(), "");
}

TEST_F(UDBMessagesSource, SeriesAndGroupNames)
{
    Create<CUDBDataTable>();
    Create<CUDBGroupsTable>();
    {
        CUDBDataSet data(&m_db);
        data.Open();
        data.AddNew();
        data.m_name = "Weekly Corp";
        data.m_ticker = "WKL";
        data.m_periodFlags = 0x20007;
        data.Update();
    }
    EXPECT_EQ(m_db.GetSeriesOrGroupName(1, 0, true, false), "Weekly Corp (Weekly Bars)");
    EXPECT_EQ(m_db.GetSeriesOrGroupName(1, 0, false, true), "WKL");
    // An id of 0 or -1 with group 0 gives an empty name, unlike a message's source, which is
    // "(Unknown)" or "(Removed)" when nothing is found.
    EXPECT_EQ(m_db.GetSeriesOrGroupName(0, 0, true, false), "");
    EXPECT_EQ(m_db.GetSeriesOrGroupName(-1, 0, true, false), "");
    EXPECT_EQ(m_db.GetPeriodFlags(1, 0), 0x20007);
    EXPECT_EQ(m_db.GetPeriodFlags(2, 0), 0);
    // The flags combine a kind with a length. 0x1003C is 0x10000, intraday, plus 0x3C = 60
    // minutes. 0x28000 is 0x20000, end-of-day, plus 0x8000, which gives "Multiple Lengths". With
    // both kinds set, as in 0x38001, the text names the two kinds and no length. omitDaily empties
    // the text for daily bars, but flags of 0 still read "Unset".
    const struct {
        std::int32_t flags;
        bool shortForm, omitDaily;
        const char* text;
    } periods[] = {
        {0x1003C, false, false, "60-Minute Bars"},
        {0x20001, true, false, "EOD"},
        {0x20005, false, false, "End-of-Day"},
        {0x20001, false, true, ""},
        {0x38001, false, false, "Intraday and End-of-Day"},
        {0x28000, false, false, "End-of-Day (Multiple Lengths)"},
        {0x18000, false, false, "Intraday (Multiple Lengths)"},
        {0x2001E, true, false, "Monthly"},
        {0, true, true, "Unset"},
    };
    for (const auto& p : periods)
        EXPECT_EQ(CUDBDatabase::DescribePeriodFlags(p.flags, p.shortForm, false, p.omitDaily), p.text) << p.flags;
    // Here the third argument is true, which puts the text in brackets with a blank in front,
    // ready to follow a name. Weekly bars are not daily, so omitDaily has no effect.
    EXPECT_EQ(CUDBDatabase::DescribePeriodFlags(0x20007, false, true, true), " (Weekly Bars)");
}

class UDBNotes : public PortfolioTest {
protected:
    void SetUp() override
    {
        PortfolioTest::SetUp();
        Create<CUDBNotesTable>();
    }
    // The group id is not assigned, so notes added here differ in the unique key by series and
    // date alone. Each call uses a set of its own.
    void AddNote(std::int32_t dataId, const foundation::DateTime& date, std::int32_t flags, const std::string& text)
    {
        CUDBNotesSet set(&m_db);
        set.Open();
        set.AddNew();
        set.m_dataId = dataId;
        set.m_dateTime = date;
        set.m_flags = flags;
        set.m_text = text;
        set.Update();
    }
};

TEST_F(UDBNotes, DeletionKeepsNotesFlaggedToSurviveIt)
{
    AddNote(1, foundation::DateTime(2005, 3, 3), 1, "kept");
    AddNote(1, foundation::DateTime(2005, 3, 4), 0, "gone");
    // Same series, group and time as the note before. The different text does not help, since it
    // is not part of the unique index.
    EXPECT_THROW(AddNote(1, foundation::DateTime(2005, 3, 4), 0, "twice"), CDaoException);
    {
        CUDBNotesSet set(&m_db);
        // Sorting by date puts the flagged note first, so both kinds of deletion happen in a known
        // order.
        set.SetSortOrder(CUDBNotesSet::kDateTime);
        set.Open();
        set.Delete();
        set.MoveNext();
        set.Delete();
    }
    CUDBNotesSet set(&m_db);
    set.Open();
    ASSERT_FALSE(set.IsEOF());
    // The flagged row stays as a marker: its flags go from 1 to 3, that is 1 + 2, and its text is
    // emptied. The row with flags 0 is gone, as the end of the set shows.
    EXPECT_EQ(set.m_flags, 3);
    EXPECT_EQ(set.m_text, "");
    set.MoveNext();
    EXPECT_TRUE(set.IsEOF());
}

TEST_F(UDBNotes, NoteBlocksAreWrittenAndReadBack)
{
    // Month and day have two digits and so do the seconds, but hour and minute are not padded:
    // 9:05:00 is written 9:5:00. An empty note still has one empty line between the markers. A
    // line that is already stuffed gets one more "~", so taking one off each such line when
    // reading restores both.
    const struct {
        foundation::DateTime date;
        const char* text;
        const char* block;
    } cases[] = {
        {foundation::DateTime(2005, 3, 3, 9, 5, 0), "Line one\nLine two",
         "DATETIME: 03/03/2005 9:5:00\nTEXT_START\nLine one\nLine two\nTEXT_END\n"},
        {foundation::DateTime(2010, 12, 31, 23, 59, 58), "", "DATETIME: 12/31/2010 23:59:58\nTEXT_START\n\nTEXT_END\n"},
        // A line of the note that reads as the end marker is stuffed with one "~" more.
        {foundation::DateTime(2005, 3, 3, 9, 5, 0), "before\nTEXT_END\n~TEXT_END\nafter",
         "DATETIME: 03/03/2005 9:5:00\nTEXT_START\nbefore\n~TEXT_END\n~~TEXT_END\nafter\nTEXT_END\n"},
    };
    CUDBNotesSet set(&m_db);
    for (const auto& c : cases) {
        set.m_dateTime = c.date;
        set.m_text = c.text;
        std::ostringstream out;
        set.WriteText(out);
        EXPECT_EQ(out.str(), c.block);
        std::istringstream in(out.str());
        foundation::DateTime date;
        std::string text = "unchanged";
        ASSERT_TRUE(CUDBNotesSet::ReadText(in, date, text));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(text, c.text);
    }
    // Every note of an export reads back, the ones after a stuffed line too.
    {
        // Both notes share one stream, and the second read starts where the first stopped. If the
        // stuffed line ended the first note early, "two" would be left over and the next block
        // would not be found.
        std::ostringstream file;
        for (const char* text : {"one\nTEXT_END\ntwo", "next"}) {
            set.m_dateTime = foundation::DateTime(2005, 3, 3, 9, 5, 0);
            set.m_text = text;
            set.WriteText(file);
        }
        std::istringstream in(file.str());
        foundation::DateTime date;
        std::string text;
        ASSERT_TRUE(CUDBNotesSet::ReadText(in, date, text));
        EXPECT_EQ(text, "one\nTEXT_END\ntwo");
        ASSERT_TRUE(CUDBNotesSet::ReadText(in, date, text));
        EXPECT_EQ(text, "next");
    }
    // Without the end marker the read fails, and the caller's text must stay as it was instead of
    // receiving the part read so far.
    std::istringstream truncated("DATETIME: 03/03/2005 9:5:00\nTEXT_START\nno end\n");
    foundation::DateTime date;
    std::string text = "unchanged";
    EXPECT_FALSE(CUDBNotesSet::ReadText(truncated, date, text));
    EXPECT_EQ(text, "unchanged");
}

} // namespace
