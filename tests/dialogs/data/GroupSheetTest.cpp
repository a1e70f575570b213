// The group sheet: captions, the sibling-name refusal, the series' common properties written by
// Apply Changes, and subgroups created, ordered (by buttons and by dragging) and deleted.

#include "dialogs/data/groups/GroupSheet.h"
#include "DataDialogFixture.h"
#include "database/portfolio/tables/UDBGroupsTable.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupDisplayPage.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSubgroupPage.h"
#include "dialogs/data/groups/NewGroupDialog.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/time/Period.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidgetItem>

namespace {

using dialogs::CGroupDialog;
using Answer = dialogs::DialogServices::Answer;
using Notice = datatest::RecordingHost::Notice;
using portfoliorows::DbValue;

// The tests hang top-level groups under this id. The caption test reads the same group's name with
// a literal [Group ID] = 1, so it holds only while the constant is 1.
constexpr long kRoot = CUDBGroupsSet::kTopGroupId;

// Adds writers that put rows straight into the portfolio's tables, and readers that flatten a
// table or a list into one string, so that a single comparison covers names, order and count
// together. In rows() the columns are joined by "|" and each row ends in a newline.
class GroupSheetTest : public datatest::DataDialogFixture {
protected:
    // By hand: the tests choose the order and a daily periodicity, and the facade's group
    // notice would stand among the notices they compare.
    long addGroup(const std::string& name, long parent, long order = 1)
    {
        // The given order is stored as it is, without looking at the siblings' orders, so a test
        // that needs distinct places has to pass distinct numbers; the default gives 1 every time.
        portfoliorows::Insert(m_db, "Groups & Portfolios",
                              {{"Name", DbValue(name)},
                               {"Parent ID", DbValue(parent)},
                               {"Order", DbValue(order)},
                               {"Period Flags", DbValue(foundation::kPeriodDaily)}});
        // The new id is read back as the highest one, which holds while ids are handed out in
        // ascending order. stol stops at the newline that ends the row.
        return std::stol(rows("SELECT MAX([Group ID]) FROM [Groups & Portfolios]"));
    }
    long addMember(const std::string& ticker, long group, long exchange)
    {
        // The exchange goes into the series as given: 0 comes back as 0 in [Exchange ID], which is
        // how a test gets a series without an exchange.
        const long id = addCloseSeries(ticker, foundation::kPeriodDaily, exchange);
        // By hand: the facade's membership flags the series for a group update, and the tests
        // compare the series' "[Flags]".
        portfoliorows::Insert(m_db, "Data Groups", {{"Data ID", DbValue(id)}, {"Group ID", DbValue(group)}});
        return id;
    }
    std::string children(long group)
    {
        // Reads direct children only, so a grandchild does not show up in its grandparent's
        // string. The group id breaks ties between equal orders and keeps the text the same from
        // run to run.
        return rows("SELECT [Name], [Order] FROM [Groups & Portfolios] WHERE [Parent ID] = " + std::to_string(group) +
                    " ORDER BY [Order], [Group ID]");
    }
    static std::string listed(const QListWidget* list)
    {
        // Each item is closed by ";", so two equal names next to each other still count as two, as
        // in "Two;Two;", and an empty list gives an empty string.
        std::string out;
        for (int i = 0; i < list->count(); ++i)
            out += list->item(i)->text().toStdString() + ";";
        return out;
    }
};

TEST_F(GroupSheetTest, CaptionNamesPortfolioOrGroup)
{
    const std::string root = rows("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = 1");
    ASSERT_FALSE(root.empty());
    // The name read by rows() still carries its closing newline, so the caption gets one too
    // before the two are compared.
    EXPECT_EQ(CGroupDialog(m_host, kRoot, 0, nullptr).windowTitle().toStdString() + "\n", "Modify Portfolio: " + root);
    const long stocks = addGroup("Stocks", kRoot);
    EXPECT_EQ(CGroupDialog(m_host, stocks, 0, nullptr).windowTitle(), "Modify Group: Stocks");
    // No group has the id 9999: the caption then drops the colon and the name instead of showing
    // an empty one.
    EXPECT_EQ(CGroupDialog(m_host, 9999, 0, nullptr).windowTitle(), "Modify Group");
}

TEST_F(GroupSheetTest, SiblingNameInOtherCaseIsRefusedOwnCaseChangeIsSaved)
{
    addGroup("Stocks", kRoot, 1);
    // Bonds is the group under edit, Stocks the sibling whose name is taken, and Nested a name in
    // use one level further down, under Other.
    const long bonds = addGroup("Bonds", kRoot, 2);
    const long other = addGroup("Other", kRoot, 3);
    addGroup("Nested", other, 1);
    CGroupDialog dialog(m_host, bonds, 0, nullptr);
    dialogs::CGroupNamePage& page = *dialog.Sheet().NamePage();
    page.NameEdit()->setText("STOCKS");
    EXPECT_TRUE(page.ApplyButton()->isEnabled());
    // A refused save returns false, leaves the three rows as they were and keeps the edit pending,
    // so the user can correct the name and try again.
    EXPECT_FALSE(page.SaveChanges());
    EXPECT_EQ(titles(), std::vector<std::string>{"Duplicate Group Name"});
    EXPECT_EQ(children(kRoot), "Stocks|1\nBonds|2\nOther|3\n");
    EXPECT_TRUE(page.HasPendingChanges());

    // The same name under another parent is free; a change of case of its own name is a change.
    // Only the name changed: nothing asks about the market type of the group's (no) series.
    page.NameEdit()->setText("Nested");
    EXPECT_TRUE(page.SaveChanges());
    page.NameEdit()->setText("NESTED");
    // This save differs from the stored name by case alone. A check that ignored case but did not
    // leave out the group's own row would refuse it as a duplicate of itself.
    page.ApplyButton()->click();
    // The recorded boxes add up over the whole test, so the single title from the first attempt
    // also shows that neither of the two later saves opened a box.
    EXPECT_EQ(titles(), std::vector<std::string>{"Duplicate Group Name"});
    EXPECT_EQ(children(kRoot), "Stocks|1\nNESTED|2\nOther|3\n");
    // One notice for each save that went through, "Nested" and then "NESTED"; the refused "STOCKS"
    // sent none. The first number is the series, 0 here, and the second the group.
    EXPECT_EQ(m_host.m_notices, (std::vector<Notice>{{0, bonds, 4}, {0, bonds, 4}}));
    EXPECT_EQ(dialog.windowTitle(), "Modify Group: NESTED");
    EXPECT_FALSE(page.ApplyButton()->isEnabled());
}

TEST_F(GroupSheetTest, TheServiceGroupsButtonUpdatesTheSolutionServiceOthersImport)
{
    for (bool service : {true, false}) {
        SCOPED_TRACE(service ? "service group" : "own group");
        const long group = addGroup(service ? "Service" : "Own", kRoot);
        // Apart from the name, this stored flag is the only difference between the two groups, so
        // it alone decides the button's text, its action and whether the name can be edited.
        if (service)
            m_db.Execute("UPDATE [Groups & Portfolios] SET [Flags] = 4096 WHERE [Group ID] = ?", {DbValue(group)});
        // The host outlives both rounds. Without the reset the second round would still see the
        // service update counted in the first.
        m_host.serviceUpdates = 0;
        m_host.importGroups.clear();
        CGroupDialog dialog(m_host, group, 0, nullptr);
        dialogs::CGroupNamePage& page = *dialog.Sheet().NamePage();
        EXPECT_EQ(page.ImportButton()->text().toStdString(), service ? "Update Solution Service" : "Import Data");
        // The name box must be enabled exactly when the group is not the service's, hence the
        // comparison for inequality with the flag.
        EXPECT_NE(page.NameEdit()->isEnabled(), service) << "the service names its own groups";
        page.ImportButton()->click();
        EXPECT_EQ(m_host.serviceUpdates, service ? 1 : 0);
        // Together with the count above, this shows that a click takes one of the two ways and
        // never both: the own group's import is asked for by its id, and the service group's list
        // stays empty.
        EXPECT_EQ(m_host.importGroups, service ? std::vector<long>{} : std::vector<long>{group});
    }
}

TEST_F(GroupSheetTest, TheDiagnosticModesTestsShowAndRemoveTheGroupsLastDate)
{
    const long group = addGroup("Tech", kRoot);
    // Both series hold the same two days. The later one, 01/03/2024, is the date that the question
    // must name and that the removal must take away.
    const std::vector<foundation::DateTime> days = {foundation::DateTime(2024, 1, 2), foundation::DateTime(2024, 1, 3)};
    std::vector<long> series;
    for (const char* ticker : {"AAA", "BBB"}) {
        series.push_back(addSeries(ticker, foundation::kPeriodDaily, days));
        testsupport::PortfolioBuilder(m_db).AddToGroup(series.back(), group);
    }
    m_db.UpdateGroupDateRange(group, 0, 0, true, foundation::DateTime(0.0)); // as the data manager does
    {
        // The block destroys this dialog before the diagnostic mode is switched on, so the two
        // states are seen on two separately built dialogs.
        CGroupDialog plain(m_host, group, 0, nullptr);
        // The dialog is never shown, so isVisible() would be false in either mode. isVisibleTo()
        // tells whether the box would appear if the page did, which is what differs.
        EXPECT_FALSE(plain.Sheet().NamePage()->DiagnosticBox()->isVisibleTo(plain.Sheet().NamePage()));
    }
    m_host.diagnostic = true;
    CGroupDialog dialog(m_host, group, 0, nullptr);
    dialogs::CGroupNamePage& page = *dialog.Sheet().NamePage();
    ASSERT_TRUE(page.DiagnosticBox()->isVisibleTo(&page));
    // Each series keeps its bars in a table of its own named after its id, so the row count of
    // that table is the number of days left.
    const std::string aaa = "SELECT COUNT(*) FROM [Data Series:" + std::to_string(series[0]) + "]";

    // The answer has to be queued before the click, because the box opens and takes its answer
    // while the click is being handled.
    m_host.boxes.QueueAnswer(Answer::Cancel);
    page.RemoveLastDateButton()->click();
    EXPECT_EQ(rows(aaa), "2\n") << "Cancel removes nothing";
    m_host.boxes.QueueAnswer(Answer::Ok);
    page.RemoveLastDateButton()->click();
    // Both clicks asked the same question, so both titles are there although the first was
    // cancelled.
    ASSERT_EQ(titles(), (std::vector<std::string>{"BWMode: Remove Last Date", "BWMode: Remove Last Date"}));
    EXPECT_EQ(m_host.boxes.Boxes()[0].text, "This BWMode test will remove the last date for all data in this "
                                            "group.\n\nContinue to remove 01/03/2024 12:00:00AM?");
    EXPECT_EQ(rows(aaa), "1\n");
    // The second series loses its last day as well, from 2 bars to 1: the removal covers the whole
    // group and not just its first member.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM [Data Series:" + std::to_string(series[1]) + "]"), "1\n");

    // "Cancel: Skip it".
    m_host.boxes.QueueAnswer(Answer::Cancel);
    // The question is declined, so all that is checked is that the button leads to it.
    page.FindBestButton()->click();
    EXPECT_EQ(titles().back(), "BWMode: Find Best");
}

TEST_F(GroupSheetTest, CommonPropertiesShowMixedValuesAndApplyOnlyDefiniteOnes)
{
    const long exchange = m_db.GetDefaultExchangeId();
    const long group = addGroup("Mixed", kRoot);
    const long sub = addGroup("Sub", group);
    // One series sits in the group itself with the default exchange, the other in the subgroup
    // with none. The page sees mixed exchanges only if it also looks into subgroups.
    const long a = addMember("AAA", group, exchange);
    const long b = addMember("BBB", sub, 0);
    CGroupDialog dialog(m_host, group, 0, nullptr);
    dialogs::CGroupNamePage& page = *dialog.Sheet().NamePage();
    EXPECT_EQ(page.ExchangeList()->currentText(), "<Multiple Exchanges>");
    EXPECT_EQ(page.SourceList()->currentText(), "Files or None");
    // Neither series has the update bit, so the box is plainly unchecked and not in the partial
    // state.
    EXPECT_EQ(page.UpdateWithGroupBox()->checkState(), Qt::Unchecked);

    // Renaming leaves every series' exchange as it was (the market type, shown as the first one for
    // series without one, is confirmed and stored).
    page.NameEdit()->setText("Renamed");
    m_host.boxes.QueueAnswer(Answer::Ok);
    EXPECT_TRUE(page.SaveChanges());
    const std::string before = rows("SELECT [Data ID], [Exchange ID], [Flags] FROM [Data] ORDER BY [Data ID]");
    // The rename wrote neither exchange nor flags: the text shown for mixed exchanges is no value
    // to store. Ids rise in the order of creation, so AAA's row comes first.
    EXPECT_EQ(before, std::to_string(a) + "|" + std::to_string(exchange) + "|0\n" + std::to_string(b) + "|0|0\n");

    // Ticking the update box gives every series of the group and its subgroups the bit.
    page.UpdateWithGroupBox()->click();
    ASSERT_TRUE(page.HasPendingChanges());
    EXPECT_TRUE(page.SaveChanges());
    // Both rows have gained 16 in [Flags], while the exchanges still differ, the default one and
    // 0. A save writes the property that was made definite and leaves the mixed one alone.
    EXPECT_EQ(rows("SELECT [Exchange ID], [Flags] FROM [Data] ORDER BY [Data ID]"),
              std::to_string(exchange) + "|16\n0|16\n");
    // Here the series id is set and the group is 0, the reverse of a group's notice. The last one
    // names BBB, so the subgroup's series is announced too.
    EXPECT_EQ(m_host.m_notices.back(), (Notice{b, 0, 0x200000}));
}

TEST_F(GroupSheetTest, SubgroupsAreCreatedOrderedAndDeleted)
{
    const long group = addGroup("Parent", kRoot);
    // The third argument picks the page that is open at the start: 2 gives the subgroup page, as
    // the check of the active page confirms.
    CGroupDialog dialog(m_host, group, 2, nullptr);
    dialogs::CGroupSubgroupPage& page = *dialog.Sheet().SubgroupPage();
    ASSERT_EQ(dialog.Sheet().ActivePage(), &page);
    // An empty list shows one line of text instead of nothing. That line is not a subgroup, so
    // Delete must stay disabled although the list has an item.
    EXPECT_EQ(listed(page.List()), "No subgroups specified.;");
    EXPECT_FALSE(page.DeleteButton()->isEnabled());

    // Stands in for the name dialog: each call takes the next name from the front. The vector
    // holds exactly as many names as there are clicks below, since front() on an empty vector is
    // undefined.
    std::vector<std::string> names = {"One", "Two", "Two", "Three"};
    page.SetNameAsker([&](std::string& name) {
        name = names.front();
        names.erase(names.begin());
        return true;
    });
    for (int i = 0; i < 4; ++i)
        page.NewButton()->click();
    // A sibling's name is allowed for a new subgroup; orders follow the list.
    EXPECT_EQ(children(group), "One|1\nTwo|2\nTwo|3\nThree|4\n");
    // The newest subgroup is selected. It stands last, so there is nowhere further down to slide
    // it.
    EXPECT_EQ(page.List()->currentRow(), 3);
    EXPECT_FALSE(page.DownButton()->isEnabled());

    // A step up swaps two neighbours' orders: Three goes from 4 to 3 and the second Two from 3 to
    // 4. The selection follows the moved entry to row 2.
    page.UpButton()->click();
    EXPECT_EQ(children(group), "One|1\nTwo|2\nThree|3\nTwo|4\n");
    EXPECT_EQ(page.List()->currentRow(), 2);

    // Dragging the last one to the top slides it three places, each announced.
    m_host.m_notices.clear();
    page.OnItemMoved(3, 0);
    EXPECT_EQ(children(group), "Two|1\nOne|2\nTwo|3\nThree|4\n");
    // The move from row 3 to row 0 runs as single steps, 3 to 2, 2 to 1 and 1 to 0, which makes
    // three equal notices for the parent group.
    EXPECT_EQ(m_host.m_notices, std::vector<Notice>(3, Notice{0, group, 0x2000000}));

    // Several selected: no sliding; deleting asks once, in the plural.
    page.List()->clearSelection();
    // Rows 1 and 3 are One and Three, which do not touch, so the deletion leaves gaps that have to
    // be closed.
    page.List()->item(1)->setSelected(true);
    page.List()->item(3)->setSelected(true);
    EXPECT_FALSE(page.UpButton()->isEnabled());
    m_host.boxes.QueueAnswer(Answer::No);
    page.DeleteButton()->click();
    EXPECT_EQ(children(group), "Two|1\nOne|2\nTwo|3\nThree|4\n");
    m_host.boxes.QueueAnswer(Answer::Yes);
    page.DeleteButton()->click();
    // The two left had orders 1 and 3 and are renumbered to 1 and 2.
    EXPECT_EQ(children(group), "Two|1\nTwo|2\n");
    EXPECT_EQ(listed(page.List()), "Two;Two;");
    EXPECT_EQ(titles(), (std::vector<std::string>{"Delete Subgroups", "Delete Subgroups"}));
}

TEST_F(GroupSheetTest, NewSubgroupNameMustBeValid)
{
    dialogs::CNewGroupDialog dialog(m_host.boxes, nullptr);
    // accept() is called directly on a dialog that was never run, so its result is still the
    // initial Rejected. A refused name must leave it that way and open one box, three in all.
    for (const char* bad : {"", "a|b", "say \"hi\""}) {
        dialog.NameEdit()->setText(bad);
        dialog.accept();
        EXPECT_NE(dialog.result(), QDialog::Accepted) << bad;
    }
    EXPECT_EQ(m_host.boxes.Boxes().size(), 3u);
    // A comma is allowed in a group name, and the name comes back unaltered.
    dialog.NameEdit()->setText("Tech, Large");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "Tech, Large");
}

} // namespace

namespace {

// Builds on the group fixture to reuse its group and list helpers, and adds the rows that make up
// a group's display.
class GroupDisplayTest : public GroupSheetTest {
protected:
    void addDisplay(long group, long order, long field, long width = 75)
    {
        portfoliorows::Insert(m_db, "Field Display",
                              {{"Group ID", DbValue(group)},
                               {"Order", DbValue(order)},
                               {"Field ID", DbValue(field)},
                               {"Width", DbValue(width)}});
    }
    std::string display(long group)
    {
        // Rows whose field is 0 are left out, so the string shows only entries that name a field.
        return rows("SELECT [Order], [Field ID], [Width] FROM [Field Display] WHERE [Group ID] = " +
                    std::to_string(group) + " AND [Field ID] <> 0 ORDER BY [Order]");
    }
};

TEST_F(GroupDisplayTest, InheritedEntriesAreShownFixedAndOwnOnesMoveAroundThem)
{
    const long parent = addGroup("Upper", kRoot);
    const long child = addGroup("Lower", parent);
    // A calculated field that belongs to the parent group. Seen from the child it is listed with
    // "(n/a)" after the parent's name, unlike the two entries with negative ids.
    const long average =
        portfoliorows::AddField(m_db, {.groupId = parent, .name = "Average", .origin = kOriginFunction});
    addDisplay(parent, 1, -1);
    addDisplay(parent, 2, average);
    addDisplay(parent, 3, -10, 35);
    {
        // The dialog lives in a block of its own because its change notice is sent on destruction;
        // the checks after the block depend on that.
        CGroupDialog dialog(m_host, child, 3, nullptr);
        dialogs::CGroupDisplayPage& page = *dialog.Sheet().DisplayPage();
        ASSERT_EQ(dialog.Sheet().ActivePage(), &page);
        EXPECT_EQ(listed(page.List()), "Display Date   (from Upper);Average   (from Upper (n/a));"
                                       "Primary Signal   (from Upper);");
        EXPECT_EQ(page.InheritedCount(), 3);
        page.List()->setCurrentRow(1);
        EXPECT_FALSE(page.RemoveButton()->isEnabled());
        EXPECT_FALSE(page.UpButton()->isEnabled());
        // Calls the slide directly, past the disabled button, to reach the refusal inside the
        // handler itself.
        page.OnSlide(true);
        EXPECT_EQ(titles(), std::vector<std::string>{"Slide Not Allowed"});

        // Own entries go after the inherited block; the block's place is not changed by adding.
        page.AddDisplayEntry(-4, page.List()->count());
        page.AddDisplayEntry(-11, page.List()->count());
        // The child's own orders start at 1 whatever the three inherited entries use, since only
        // its own rows are stored under its id.
        EXPECT_EQ(display(child), "1|-4|-1\n2|-11|35\n");
        // Sliding the first own entry up moves it above the whole block in one step.
        page.List()->setCurrentRow(3);
        page.UpButton()->click();
        EXPECT_EQ(listed(page.List()), "Total Samples;Display Date   (from Upper);Average   (from Upper (n/a));"
                                       "Primary Signal   (from Upper);Secondary Signal;");
        EXPECT_EQ(page.List()->currentRow(), 0);
        // The place of the inherited block is kept with the group and not in the display rows: 1
        // means that one own entry stands before it. The own rows keep the orders 1 and 2, as the
        // next comparison shows.
        EXPECT_EQ(rows("SELECT [Parent Display Order] FROM [Groups & Portfolios] WHERE [Group ID] = " +
                       std::to_string(child)),
                  "1\n");

        // A field already shown asks; removing renumbers without gaps.
        m_host.boxes.QueueAnswer(Answer::No);
        page.AddDisplayEntry(-4, page.List()->count());
        EXPECT_EQ(display(child), "1|-4|-1\n2|-11|35\n");
        page.List()->clearSelection();
        // Row 0 is now Total Samples, the own entry that was moved above the block. With it gone,
        // Secondary Signal drops from order 2 to 1 and the block is first in the list again.
        page.List()->item(0)->setSelected(true);
        page.RemoveButton()->click();
        EXPECT_EQ(display(child), "1|-11|35\n");
        EXPECT_EQ(page.List()->item(0)->text(), "Display Date   (from Upper)");
        EXPECT_TRUE(m_host.m_notices.empty());
    }
    // The change is announced once, when the dialog goes.
    EXPECT_EQ(m_host.m_notices, (std::vector<Notice>{{0, child, 0x4000000}}));
    // The portfolio itself inherits nothing.
    CGroupDialog top(m_host, parent, 3, nullptr);
    EXPECT_EQ(top.Sheet().DisplayPage()->InheritedCount(), 0);
}

TEST_F(GroupDisplayTest, CreatingAnAnalysisOfASignalAddsItsOutputsToTheDisplay)
{
    const long group = addGroup("Tech", kRoot);
    const long member = addSeries("AAA", foundation::kPeriodDaily,
                                  {foundation::DateTime(2024, 1, 2), foundation::DateTime(2024, 1, 3)});
    testsupport::PortfolioBuilder(m_db).AddToGroup(member, group);
    m_db.CreateDefaultSignalAnalysisSettings();
    // The field model reaches the portfolio through the program's access.
    struct Access : fieldmodel::DatabaseAccess {
        // The test's database is lent out and stays with the fixture, so Release has nothing to
        // do. No function database is offered.
        CUDBDatabase* portfolio = nullptr;
        CUDBDatabase* AcquirePortfolio(const std::string&) override { return portfolio; }
        CMDBDatabase* AcquireFunctions(const std::string&) override { return nullptr; }
        void Release(const std::string&, CKDBDatabase*) override {}
    } access;
    access.portfolio = &m_db;
    // Puts the previous access back however the test ends, an early return from a failed ASSERT
    // included. It is declared after the access object, so it is destroyed first and no pointer to
    // a dead object stays installed.
    struct Installed {
        fieldmodel::DatabaseAccess* previous;
        ~Installed() { fieldmodel::InstallDatabaseAccess(previous); }
    } installed{fieldmodel::InstallDatabaseAccess(&access)};
    std::vector<std::vector<long>> runs;
    long created = 0;
    // The wizard as the program runs it: a signal analysis of the proposed signal, two statistics.
    m_host.m_newFieldSheet = [&](long dataId, long groupId, int preset, long proposed) -> long {
        // Records what the page passes in, so the call can be checked after the click and not only
        // its outcome.
        runs.push_back({dataId, groupId, preset, proposed});
        CFieldEdit edit;
        EXPECT_TRUE(edit.Load(&m_db, 0, dataId, groupId, proposed));
        edit.ConvertToSignalAnalysis();
        edit.SetOutputDefinitionFieldID(proposed);
        edit.AddSignalAnalysisOutput(0x111F05);
        edit.AddSignalAnalysisOutput(0x11F02);
        edit.m_saveRequested = true;
        EXPECT_TRUE(edit.Save(0, 3, &m_db)) << edit.m_errorText;
        // Read after the save, and handed back to the page as the result of the wizard. The
        // variable stays 0 if the wizard never runs, which the check below catches.
        created = edit.GetPrimaryOutputFieldID(false);
        return created;
    };
    CGroupDialog dialog(m_host, group, 3, nullptr);
    dialogs::CGroupDisplayPage& page = *dialog.Sheet().DisplayPage();
    ASSERT_EQ(dialog.Sheet().ActivePage(), &page);
    QTreeWidgetItem* create = page.Tree()->FindItem("(Create an analysis of this signal...)");
    ASSERT_NE(create, nullptr);
    page.Tree()->clearSelection();
    // The selection is emptied first so that this entry is the only one Add acts on; others
    // selected along with it would add display entries of their own.
    create->setSelected(true);
    ASSERT_TRUE(page.AddButton()->isEnabled());
    page.AddButton()->click();

    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], (std::vector<long>{0, group, 6, -10})) << "the group's analysis of its primary signal";
    ASSERT_NE(created, 0);
    CFieldEdit stored;
    // Loads the analysis afresh from the database, so the output ids compared with the display are
    // the stored ones and not those left in the wizard's object.
    ASSERT_TRUE(stored.Load(&m_db, created, 0, 0, 0));
    ASSERT_EQ(stored.GetOutputs().size(), 2u);
    const long first = stored.GetOutputs()[0]->m_fieldId, second = stored.GetOutputs()[1]->m_fieldId;
    // Each output joins the display at the end, in output order: the last one added comes first.
    EXPECT_EQ(display(group), "1|" + std::to_string(second) + "|-1\n2|" + std::to_string(first) + "|-1\n");
    EXPECT_EQ(page.List()->count(), 2);
    EXPECT_NE(page.Tree()->FindItem(stored.GetOutputs()[0]->m_name), nullptr) << "the tree shows the new analysis";
}

} // namespace
