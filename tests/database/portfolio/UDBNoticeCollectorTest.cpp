// When the portfolio object raises the notices of its operations: at once outside a transaction,
// after the outermost commit inside one, never for what a savepoint or a failure gave back.

#include "UDBGroupsTestFixture.h"

#include "database/common/ChangeFlags.h"
#include "database/common/MarketType.h"
#include "database/portfolio/series/UDBSeriesSet.h"
#include "database/portfolio/tables/UDBSeriesValueWriter.h"
#include "database/portfolio/values/UDBDataTradingData.h"

#include "foundation/dao/DaoDatabase.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/dao/DaoSavepoint.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using groupstest::DbValue;

// What the tests compare of a raised notice. A test writes through m_db, takes what m_services
// gathered as Notice values and compares the whole vector, so a missing, extra or misplaced notice
// fails as surely as a wrong id or flag. Taking the notices empties the list, so a comparison
// covers just the writes since the one before it. The date range of a notice is not copied here; a
// test that needs it must read m_services.seriesNotices first.
struct Notice {
    long long dataId;
    long long groupId;
    unsigned flags;
    // An expected notice written with three values therefore also demands that no sender was
    // passed on.
    long long sender = 0;
    bool operator==(const Notice&) const = default;
};

// GoogleTest prints mismatches through this operator. Flags come out in hex because they are
// combined bits; std::dec puts the stream back so that the sender, and whatever is printed next,
// stays decimal.
std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    return out << "{" << n.dataId << ", " << n.groupId << ", 0x" << std::hex << n.flags << std::dec << ", " << n.sender
               << "}";
}

class NoticeCollector : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        // The lowest group id serves as the parent of the groups these tests add.
        m_top = ScalarLong("SELECT Min([Group ID]) FROM [Groups & Portfolios]");
        m_stocks = m_db.AddGroup("Stocks", m_top);
        m_series = AddSeries("KRB");
        // Adding the group raises a notice of its own, which would otherwise head the first list a
        // test compares.
        Notices();
    }
    // Reading is destructive: the list is cleared after copying, so a second call in a row gives
    // an empty vector. A bare call is how the tests discard the notices of their preparations.
    std::vector<Notice> Notices()
    {
        std::vector<Notice> notices;
        for (const auto& n : m_services.seriesNotices)
            notices.push_back({n.dataId, n.groupId, n.flags, n.sender});
        m_services.seriesNotices.clear();
        return notices;
    }
    std::string GroupName(long group)
    {
        CDaoRecordset set(&m_db);
        set.m_filter = "[Group ID] = ?";
        set.m_filterParams = {DbValue(group)};
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Name] FROM [Groups & Portfolios]");
        return set.IsEOF() ? std::string("<none>") : set.GetFieldVariantByIndex(0).AsText();
    }
    // The write of a save that gave up after its first step, as a window's transaction runs it.
    void FailedSave(const std::string& owner)
    {
        m_db.BeginTrans(owner);
        try {
            // The exception leaves this scope without a call of Finish, so the savepoint's
            // destructor runs during unwinding, before the handler below. The rename is then
            // already given back when the transaction is closed.
            CDaoSavepoint scope(m_db, "failed_save");
            ASSERT_EQ(m_db.RenameGroup(m_stocks, "Abandoned"), database::GroupNameCheck::kAccepted);
            throw std::runtime_error("the second write failed");
        } catch (const std::runtime_error&) {
            // Closes just this owner's level. Called alone, it ends the transaction; called
            // between BeginTrans("outer") and its commit, it leaves the outer one open with the
            // writes made there.
            m_db.EndTrans(owner);
        }
    }
    long m_top = 0;
    long m_stocks = 0;
    long m_series = 0;
};

TEST_F(NoticeCollector, OutsideATransactionANoticeIsRaisedAtOnce)
{
    EXPECT_EQ(m_db.RenameGroup(m_stocks, "Equities"), database::GroupNameCheck::kAccepted);
    // A group's notice has data id 0 and carries the group id instead; a rename names the renamed
    // group itself.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_stocks, kChangeRenamed}}));
}

TEST_F(NoticeCollector, InsideATransactionTheNoticeComesAfterTheCommitWithTheRowsReadable)
{
    // A receiver on another connection reads the name it is told about.
    CDaoDatabase reader;
    // A second connection to the same file sees committed rows only, so the name it reads tells
    // whether the notice came before or after the commit: "Stocks" before, "Equities" after.
    reader.Open(m_db.GetName(), false, true);
    std::vector<std::string> seen;
    // Runs while a notice is being raised and keeps references to the local reader and seen, which
    // must outlive it.
    m_services.onSeriesNotice = [&](const foundation::SeriesNotice&) {
        CDaoRecordset set(&reader);
        set.m_filter = "[Group ID] = ?";
        set.m_filterParams = {DbValue(m_stocks)};
        set.Open(kDaoReadOnly | kDaoForwardOnly, "SELECT [Name] FROM [Groups & Portfolios]");
        seen.push_back(set.IsEOF() ? std::string("<none>") : set.GetFieldVariantByIndex(0).AsText());
    };

    m_db.BeginTrans("outer");
    EXPECT_EQ(m_db.RenameGroup(m_stocks, "Equities"), database::GroupNameCheck::kAccepted);
    const long bonds = m_db.AddGroup("Bonds", m_top);
    EXPECT_TRUE(Notices().empty()) << "nothing is raised before the commit";
    m_db.CommitTrans("outer");

    // The rename names the group, while the added group is announced on its parent, m_top, not
    // with the new id in bonds.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_stocks, kChangeRenamed}, {0, m_top, kChangeGroupAdded}}))
        << "raised in the order written";
    // The receiver ran twice, once for each notice, and found the new name both times: the commit
    // was complete before the first notice went out.
    EXPECT_EQ(seen, (std::vector<std::string>{"Equities", "Equities"}));
    EXPECT_GT(bonds, 0);
    // Taken off before the reader closes and the captured locals go out of scope; a later notice
    // would otherwise call into them.
    m_services.onSeriesNotice = nullptr;
    reader.Close();
}

TEST_F(NoticeCollector, NestedTransactionsAndSavepointsRaiseOnceAtTheOutermostCommit)
{
    m_db.BeginTrans("outer");
    // Two owners nest here, and the savepoint below adds a third level, so the rename's notice has
    // to pass through two inner ends before the last commit releases it.
    m_db.BeginTrans("inner");
    {
        CDaoSavepoint scope(m_db, "kept");
        EXPECT_EQ(m_db.RenameGroup(m_stocks, "Equities"), database::GroupNameCheck::kAccepted);
        // Keeping the savepoint hands its notices to the enclosing transaction; it does not raise
        // them.
        scope.Finish(true);
    }
    m_db.CommitTrans("inner");
    EXPECT_TRUE(Notices().empty()) << "an inner commit raises nothing";
    m_db.CommitTrans("outer");
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_stocks, kChangeRenamed}}));

    // A savepoint alone is a transaction: its release is the commit.
    {
        CDaoSavepoint scope(m_db, "alone");
        EXPECT_EQ(m_db.RenameGroup(m_stocks, "Shares"), database::GroupNameCheck::kAccepted);
        // Held back although BeginTrans was never called for this write: the open savepoint is
        // enough to make notices wait.
        EXPECT_TRUE(Notices().empty());
        scope.Finish(true);
    }
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_stocks, kChangeRenamed}}));
}

TEST_F(NoticeCollector, ARolledBackSavepointDropsItsNoticesAndKeepsTheOthers)
{
    m_db.BeginTrans("outer");
    // Written before the savepoint, so its notice has to survive the rollback that follows.
    const long bonds = m_db.AddGroup("Bonds", m_top);
    {
        CDaoSavepoint scope(m_db, "given_back");
        EXPECT_EQ(m_db.RenameGroup(m_stocks, "Equities"), database::GroupNameCheck::kAccepted);
        // Gives back the rename and with it the notices collected since the savepoint began, not
        // those collected earlier.
        scope.Finish(false);
    }
    // Collecting must go on normally after the rollback. This notice joins the one for the added
    // group, which leaves two of the three writes announced.
    EXPECT_EQ(m_db.RenameGroup(bonds, "Notes"), database::GroupNameCheck::kAccepted);
    m_db.CommitTrans("outer");

    EXPECT_EQ(GroupName(m_stocks), "Stocks") << "the rename was given back";
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_top, kChangeGroupAdded}, {0, bonds, kChangeRenamed}}));
}

TEST_F(NoticeCollector, AThrownOperationGivenBackRaisesNoneOfItsNoticesNowOrWithALaterCommit)
{
    // No outer transaction is open here, so the EndTrans inside is the outermost end. A notice
    // left over from the rename would be raised there or with the next commit; both are checked.
    FailedSave("first");
    EXPECT_EQ(GroupName(m_stocks), "Stocks");
    EXPECT_TRUE(Notices().empty());

    // The next transaction raises its own notice and nothing of the failed one.
    m_db.BeginTrans("next");
    // A changed name alone gives the rename bit. The notice carries the series id, and group 0
    // because no origin is passed.
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.name = "Krb Inc"}), database::SeriesSettingsCheck::kStored);
    m_db.CommitTrans("next");
    EXPECT_EQ(Notices(), (std::vector<Notice>{{m_series, 0, kChangeRenamed}}));

    // Inside a transaction that goes on: only the failed save's part is dropped.
    m_db.BeginTrans("outer");
    // Stored in the outer transaction before the failing save, so its settings notice must still
    // be there at the commit.
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 3}), database::SeriesSettingsCheck::kStored);
    FailedSave("nested");
    m_db.CommitTrans("outer");
    EXPECT_EQ(Notices(), (std::vector<Notice>{{m_series, 0, kChangeSettings}}));
}

// An operation whose first write is stored and whose next one throws, in each host that closes its
// transaction with EndTrans: EndTrans commits (there is no rollback), so what it committed is
// announced; only a savepoint around it that is given back takes the write and its notice away.
TEST_F(NoticeCollector, WhatAThrownOperationCommittedIsAnnounced)
{
    // Captured by reference: the hosts are built once, but the operation reads the name when it
    // runs, after the loop has set a new one.
    std::string name;
    // The first write succeeds and the throw stands for the second, so whatever runs this has one
    // stored rename to commit or give back.
    const auto operation = [&] {
        ASSERT_EQ(m_db.RenameGroup(m_stocks, name), database::GroupNameCheck::kAccepted);
        throw std::runtime_error("the second write failed");
    };
    // A window's transaction as the spreadsheet's typed value and the trading pages close it.
    const auto handlerCloses = [&] {
        m_db.BeginTrans("window");
        try {
            operation();
        } catch (const std::runtime_error&) {
            m_db.EndTrans("window");
        }
    };
    // One way of running the operation. The committed member states whether the rename outlasts
    // the host, and from it the loop derives both the expected name and the expected notice.
    struct Host {
        const char* what;
        std::function<void()> run;
        bool committed;
    };
    const std::vector<Host> hosts = {
        {"an owner transaction closed by its exception handler", handlerCloses, true},
        {"the same inside an outer transaction that commits",
         [&] {
             m_db.BeginTrans("outer");
             handlerCloses();
             // Closing "window" in the handler ends an inner level, so the notice still waits for
             // "outer".
             EXPECT_TRUE(Notices().empty()) << "nothing before the outermost commit";
             m_db.CommitTrans("outer");
         },
         true},
        {"a worker's burst whose state write throws after the values",
         [&] {
             CUDBSeriesValueWriter writer(m_db, m_series, 0, {});
             // Flush must let the exception out to its caller, and yet the rename made inside it
             // is expected to stand and be announced.
             EXPECT_THROW(writer.Flush("burst", operation), std::runtime_error);
         },
         true},
        {"the same inside a savepoint that is given back",
         [&] {
             m_db.BeginTrans("outer");
             {
                 CDaoSavepoint scope(m_db, "given_back");
                 // The handler's EndTrans ends a level inside the savepoint, so what it committed
                 // can still be taken back by Finish(false) below.
                 handlerCloses();
                 scope.Finish(false);
             }
             m_db.CommitTrans("outer");
         },
         false},
    };
    int renames = 0;
    for (const Host& host : hosts) {
        // Names carry over from host to host. The first three leave "Renamed 3", so the fourth,
        // which tries "Renamed 4" and gives it back, must read "Renamed 3" again.
        const std::string before = GroupName(m_stocks);
        // A fresh number each time tells this host's write from the previous one's.
        name = "Renamed " + std::to_string(++renames);
        host.run();
        // A transaction left open would swallow the next host's notices until some later commit,
        // so the failure is caught at the host that caused it.
        EXPECT_FALSE(m_db.Connection()->InTransaction()) << host.what;
        EXPECT_EQ(GroupName(m_stocks), host.committed ? name : before) << host.what;
        const std::vector<Notice> announced =
            host.committed ? std::vector<Notice>{{0, m_stocks, kChangeRenamed}} : std::vector<Notice>{};
        EXPECT_EQ(Notices(), announced) << host.what;
    }
}

TEST_F(NoticeCollector, CollectedNoticesAboutTheSameSeriesAreOneWithAllTheirBits)
{
    const long other = AddSeries("OTHER");
    // Discards what adding the second series may have raised, so the list below holds the
    // transaction's notices alone.
    Notices();
    m_db.BeginTrans("outer");
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 3}), database::SeriesSettingsCheck::kStored);
    EXPECT_EQ(m_db.StoreSeriesSettings(other, {.name = "Other Inc"}), database::SeriesSettingsCheck::kStored);
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.name = "Krb Inc"}), database::SeriesSettingsCheck::kStored);
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 4}), database::SeriesSettingsCheck::kStored);
    m_db.CommitTrans("outer");
    // Four writes become two notices. The first write opens the entry for m_series with the
    // settings bit, the third adds the rename bit to it, and the fourth sets a bit that is already
    // there. The entry keeps the place of its first write, ahead of the other series.
    EXPECT_EQ(Notices(),
              (std::vector<Notice>{{m_series, 0, kChangeSettings | kChangeRenamed}, {other, 0, kChangeRenamed}}));

    // Outside a transaction each write is its own notice.
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 5}), database::SeriesSettingsCheck::kStored);
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 6}), database::SeriesSettingsCheck::kStored);
    // The same bit for the same series twice stays two notices here, as there is no commit to
    // gather them for.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{m_series, 0, kChangeSettings}, {m_series, 0, kChangeSettings}}));
}

// The editors' writes that announce what the windows used to announce by hand: what each raises
// once written, and nothing when it is refused.
TEST_F(NoticeCollector, EachEditorWriteAnnouncesItselfAndARefusedOneNothing)
{
    const long bonds = m_db.AddGroup("Bonds", m_top);
    const long displayField = AddField(0, m_stocks, "Avg", kOriginFunction);
    Notices();
    CUDBDataTradingData futures;
    futures.m_marketType = kMarketFutures;
    // One editor write with the notices it should raise. An empty list stands for a refused or
    // needless write, which must also return false.
    struct Case {
        const char* what;
        std::function<bool()> write;
        std::vector<Notice> written;
    };
    // The cases share one database and depend on their order: the sibling's name needs "Bonds"
    // from above, the same market type needs the case that first sets it, and the field shown
    // already needs the one that adds it.
    const std::vector<Case> cases = {
        {"a group renamed in the pane",
         [&] { return m_db.RenameGroup(m_stocks, "Equities", {.sender = 9}) == database::GroupNameCheck::kAccepted; },
         {{0, m_stocks, kChangeRenamed, 9}}},
        {"a group renamed to a sibling's name",
         [&] { return m_db.RenameGroup(m_stocks, "bonds") == database::GroupNameCheck::kAccepted; },
         {}},
        {"a series renamed in its group's row",
         [&] {
             // The origin's group and sender come back in the notice, so a receiver can tell in
             // which group's row, and by whom, the series was renamed.
             return m_db.StoreSeriesSettings(m_series, {.name = "Krb Inc"}, false,
                                             {.groupId = m_stocks, .sender = 9}) ==
                    database::SeriesSettingsCheck::kStored;
         },
         {{m_series, m_stocks, kChangeRenamed, 9}}},
        {"a series renamed to a name the rule refuses",
         [&] {
             // The origin is given here as well, so the silence comes from the refused name and
             // not from a missing origin.
             return m_db.StoreSeriesSettings(m_series, {.name = "a|b"}, false, {.groupId = m_stocks}) ==
                    database::SeriesSettingsCheck::kStored;
         },
         {}},
        {"a new market type",
         [&] {
             return m_db.SetSeriesDataTrading(m_series, futures, true, database::NoticeOrigin{.groupId = m_stocks});
         },
         {{m_series, m_stocks, kChangeSettings}}},
        {"the same market type again",
         [&] { return m_db.SetSeriesDataTrading(m_series, futures, true, database::NoticeOrigin{}); },
         {}},
        {"a new subgroup", [&] { return m_db.AddGroup("Notes", m_stocks) != 0; }, {{0, m_stocks, kChangeGroupAdded}}},
        {"a subgroup of a refused name", [&] { return m_db.AddGroup("a|b", m_stocks) != 0; }, {}},
        {"the subgroups reordered",
         [&] {
             // Bonds was added after Stocks, so this list turns their order round. The notice goes
             // to the parent and uses the same bit as a new subgroup.
             return m_db.StoreSubgroupOrder(m_top, {bonds, m_stocks});
         },
         {{0, m_top, kChangeGroupAdded}}},
        {"a field shown in the group's display",
         [&] { return m_db.AddGroupDisplayField(m_stocks, displayField) == database::DisplayFieldAdd::kAdded; },
         {{0, m_stocks, kChangeDisplayColumns}}},
        {"a field the display shows already",
         [&] { return m_db.AddGroupDisplayField(m_stocks, displayField) == database::DisplayFieldAdd::kAdded; },
         {}},
    };
    for (const Case& c : cases) {
        // Ties the return value to the notices: a write reports success exactly where the case
        // expects one.
        EXPECT_EQ(c.write(), !c.written.empty()) << c.what;
        // Also empties the list, so that a stray notice is charged to the case that raised it.
        EXPECT_EQ(Notices(), c.written) << c.what;
    }
    // Automation keeps its settings unannounced.
    EXPECT_EQ(m_db.StoreSeriesSettings(m_series, {.sourceId = 2}, true), database::SeriesSettingsCheck::kStored);
    EXPECT_TRUE(Notices().empty());
    // Without an origin a trading change stays unannounced too (automation, the sample portfolio).
    CUDBDataTradingData stock;
    // Differs from the futures type set above, so this is a real change and returns true; the
    // missing origin is what keeps it quiet.
    stock.m_marketType = kMarketStockEtf;
    EXPECT_TRUE(m_db.SetSeriesDataTrading(m_series, stock, true));
    EXPECT_TRUE(Notices().empty());
}

TEST_F(NoticeCollector, ANewSeriesIsAnnouncedWithItsMembershipOnlyWhenItStandsWhole)
{
    const long created = m_db.CreateSeries({.ticker = "NEW", .periodFlags = 0x20001, .groupId = m_stocks});
    ASSERT_GT(created, 0);
    // One call gives two notices: first the membership, on the group with data id 0, then the new
    // series under its own id.
    EXPECT_EQ(Notices(), (std::vector<Notice>{{0, m_stocks, kChangeMembership}, {created, 0, kChangeCreated}}));

    // Makes the membership insert fail, so the creation breaks off partway and the series has to
    // be given back.
    m_db.Connection()->Exec("CREATE TRIGGER refuse_member BEFORE INSERT ON [Data Groups] "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_EQ(m_db.CreateSeries({.ticker = "FAIL", .periodFlags = 0x20001, .groupId = m_stocks}), 0);
    EXPECT_TRUE(Notices().empty()) << "a series given back is not announced";
    m_services.ClearMessages();
}

TEST_F(NoticeCollector, NewDatesAreAnnouncedOnceFromTheFirstToTheLastAdded)
{
    const DateTime d1(2003, 1, 6, 0, 0, 0), d2(2003, 1, 7, 0, 0, 0), d3(2003, 1, 8, 0, 0, 0);
    CUDBSeriesTable table(&m_db, m_series, 0);
    ASSERT_TRUE(table.OpenOrCreate(false, 0));
    CUDBSeriesSet set(&m_db, m_series, 0, 0);
    // The middle date exists beforehand, so the insert below meets a mix: d1 and d3 are new, d2 is
    // already there.
    ASSERT_TRUE(set.AddDate(d2));
    Notices();

    DateTime first, last;
    // Returns whether a date was added, and sets first and last to the ends of the added range.
    ASSERT_TRUE(m_db.InsertSeriesDates(set, m_stocks, {d1, d2, d3}, first, last));
    EXPECT_EQ(first, d1);
    EXPECT_EQ(last, d3);
    // The dates are read from the services directly, and before Notices() is called, because that
    // call clears the list and does not carry them.
    ASSERT_EQ(m_services.seriesNotices.size(), 1u);
    EXPECT_EQ(m_services.seriesNotices.front().first, d1);
    EXPECT_EQ(m_services.seriesNotices.front().last, d3);
    EXPECT_EQ(Notices(), (std::vector<Notice>{{m_series, m_stocks, kChangeValues}}));
    // Three rows, not four: d2 was passed over rather than stored twice.
    EXPECT_EQ(Count(StripBrackets(CUDBSeriesTable::TableNameFor(m_series, 0))), 3);

    // With no new date the call returns false and raises nothing, so a repeated insert does not
    // disturb the receivers.
    EXPECT_FALSE(m_db.InsertSeriesDates(set, m_stocks, {d1, d3}, first, last)) << "every date is there";
    EXPECT_TRUE(Notices().empty());
}

} // namespace
