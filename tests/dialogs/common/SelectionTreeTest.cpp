// The selection tree on a fixture portfolio: what each content word lists, lazy loading on
// expansion, the selection queries, and the copy-range dialog's checks.

#include "BuildDir.h"
#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/functiondb/MDBDatabase.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using dialogs::CSelectionTreeCtrl;

// The visible tree as indented lines; "+" marks an item whose children wait to load.
std::string Dump(const QTreeWidgetItem* item, int depth, const CSelectionTreeCtrl& tree)
{
    std::string text = std::string(static_cast<size_t>(depth) * 2, ' ') + item->text(0).toStdString();
    // The mark comes from the node's own flag, not from the child count, so a dump can tell an
    // item that waits to load from one that has no children.
    if (tree.NodeOf(item)->placeholder)
        text += " +";
    text += "\n";
    // A top item's children are listed even when it is collapsed; further down only expanded items
    // are opened. Dumping does not expand anything, so it leaves waiting items as they are.
    if (item->isExpanded() || depth == 0)
        for (int i = 0; i < item->childCount(); ++i)
            text += Dump(item->child(i), depth + 1, tree);
    return text;
}

std::string Dump(const CSelectionTreeCtrl& tree)
{
    std::string text;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        text += Dump(tree.topLevelItem(i), 0, tree);
    return text;
}

// One group, Stocks, holds BBB and AAA, added in that order so that a tree sorted by name differs
// from one in order of creation. AAA carries at least one field for each category folder, while
// BBB is the series without optimisation ranges.
class SelectionTree : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        // This override replaces the base SetUp, so the base one has to be called by hand, before
        // the rows below are added.
        groupstest::PortfolioFixture::SetUp();
        m_stocks = m_db.AddGroup("Stocks", 1);
        m_bbb = AddSeries("BBB");
        m_aaa = AddSeries("AAA");
        ASSERT_TRUE(m_db.AddSeriesToGroup(m_bbb, m_stocks));
        ASSERT_TRUE(m_db.AddSeriesToGroup(m_aaa, m_stocks));
        m_close = m_db.FindSeriesFieldId(m_aaa, "Close", true);
        m_avg = AddField(m_aaa, 0, "Avg", kOriginFunction);
        // The held-back flag is what sets this field apart from Avg; the tree shows it as "*
        // Broken <error>".
        m_broken = AddField(m_aaa, 0, "Broken", kOriginFunction | kOriginHeldBack);
        m_signal = AddField(m_aaa, 0, "Sig", kOriginFunction, kFieldTypeSignal);
        m_pred = AddField(m_aaa, 0, "Pred", kOriginPrediction);
        // This row is what makes Pred count as optimised. BBB has none, so its optimised tree
        // shows a message instead of fields.
        Insert("Field Optimization", {{"Field ID", foundation::DbValue(m_pred)}});
    }
    // The source and the flags are set before Reload, which lists the items according to them. The
    // caller owns the tree, which is given the address of m_db and so has to be destroyed before
    // the fixture.
    std::unique_ptr<CSelectionTreeCtrl> Tree(std::uint32_t flags, long series = 0, long group = 0)
    {
        auto tree = std::make_unique<CSelectionTreeCtrl>(nullptr, &m_db);
        tree->SetSource(series, group);
        tree->SetContentFlags(flags, false);
        tree->Reload(false);
        return tree;
    }

    long m_stocks = 0, m_aaa = 0, m_bbb = 0, m_close = 0, m_avg = 0, m_broken = 0, m_signal = 0, m_pred = 0;
};

TEST_F(SelectionTree, EachContentWordListsItsStructure)
{
    // With no content flag there is nothing to choose, so the control is disabled as well as
    // empty.
    auto empty = Tree(0);
    EXPECT_EQ(empty->topLevelItemCount(), 0);
    EXPECT_FALSE(empty->isEnabled());

    auto groups = Tree(dialogs::kSelectGroups);
    // The top item's text is read from the tree instead of being spelled out, so the comparisons
    // below do not depend on the portfolio's caption.
    const std::string top = groups->topLevelItem(0)->text(0).toStdString();
    EXPECT_EQ(Dump(*groups), top + "\n  Stocks\n");

    // Groups and series: children load when a group is expanded; series sort by name.
    auto series = Tree(dialogs::kSelectSeries | dialogs::kSelectNoneItem);
    EXPECT_EQ(Dump(*series), top + "\n  Stocks +\n(None)\n");
    // Expanding the item is what loads its children: the plus goes away and both series appear.
    series->FindItem("Stocks")->setExpanded(true);
    EXPECT_EQ(Dump(*series), top + "\n  Stocks\n    AAA\n    BBB\n(None)\n");

    // One source: category folders in their order, status marks.
    auto fields = Tree(dialogs::kSelectOneSource, m_aaa);
    // The folder order does not follow creation: Pred was added after Sig, yet Predictions comes
    // before Signals.
    EXPECT_EQ(Dump(*fields), "AAA\n"
                             "  Raw Data\n    Close\n"
                             "  Calculations\n    Avg\n    * Broken <error>\n"
                             "  Predictions\n    Pred\n"
                             "  Signals\n    Sig\n");

    // With a narrowing flag the matching fields hang directly under the source, without category
    // folders.
    auto optimised = Tree(dialogs::kSelectOneSource | dialogs::kSelectOptimized, m_aaa);
    EXPECT_EQ(Dump(*optimised), "AAA\n  Pred\n");
    auto none = Tree(dialogs::kSelectOneSource | dialogs::kSelectOptimized, m_bbb);
    EXPECT_EQ(Dump(*none), "BBB\n  No optimization ranges defined.\n");
    auto signalTree = Tree(dialogs::kSelectOneSource | dialogs::kSelectSignalFields, m_aaa);
    EXPECT_EQ(Dump(*signalTree), "AAA\n  Sig\n");

    // A series without fields.
    const long bare = portfoliorows::AddSeriesRow(m_db, "BARE", 0x20001, 0);
    auto bareTree = Tree(dialogs::kSelectOneSource, bare);
    EXPECT_EQ(Dump(*bareTree), "BARE\n  No fields defined.\n");
}

TEST_F(SelectionTree, TheWholePortfolioSelectsTheFieldToSelectOnItsPath)
{
    // The helper is not used here because it would call Reload before the field to select is
    // known.
    auto tree = std::make_unique<CSelectionTreeCtrl>(nullptr, &m_db);
    tree->SetContentFlags(dialogs::kSelectPortfolio, false);
    // The return value is the series that owns the field. Reload(true) then selects the field and
    // loads the items on the way to it.
    EXPECT_EQ(tree->SetSelectedFieldId(m_avg), m_aaa);
    tree->Reload(true);
    EXPECT_EQ(tree->GetSelectedFieldId(), m_avg);
    EXPECT_EQ(tree->GetSelectedSeriesId(), m_aaa);
    EXPECT_EQ(tree->GetSelectedFieldName(), "Avg");
    EXPECT_EQ(tree->GetSelectedSourceName(), "AAA");
    // A field gives kind 1. The folder selected further down gives kind 2, which is not a valid
    // selection although its fields can be collected.
    EXPECT_EQ(tree->GetSelectionKind(), 1);
    EXPECT_TRUE(tree->HasValidSelection());
    // BBB was not on the path: it waits to load.
    EXPECT_TRUE(tree->NodeOf(tree->FindItem("BBB"))->placeholder);
    tree->FindItem("BBB")->setExpanded(true);
    EXPECT_FALSE(tree->NodeOf(tree->FindItem("BBB"))->placeholder);

    // The bare name of a marked field; a folder collects its fields.
    tree->clearSelection();
    // FindItem goes by the text shown, so the mark and the error suffix have to be part of it.
    QTreeWidgetItem* broken = tree->FindItem("* Broken <error>");
    tree->setCurrentItem(broken);
    EXPECT_EQ(tree->GetSelectedFieldName(), "Broken");
    tree->clearSelection();
    QTreeWidgetItem* calculations = broken->parent();
    tree->setCurrentItem(calculations);
    EXPECT_EQ(tree->GetSelectionKind(), 2);
    EXPECT_FALSE(tree->HasValidSelection());
    EXPECT_EQ(tree->CollectSelection(), (std::vector<long>{m_avg, m_broken}));

    // Around a removal: the next sibling with an id, else the previous one.
    tree->clearSelection();
    tree->setCurrentItem(broken);
    // Broken is the last item in Calculations, so there is no next sibling and the previous one,
    // Avg, is chosen.
    EXPECT_EQ(tree->SelectNearestValidItem(), m_avg);
}

TEST_F(SelectionTree, ChartsViewsAndOutputs)
{
    // AAA already has Close, so High and Low complete the set for the High/Low/Close charts.
    AddField(m_aaa, 0, "High", kOriginRawData);
    AddField(m_aaa, 0, "Low", kOriginRawData);
    auto charts = Tree(dialogs::kSelectOneSource | dialogs::kSelectCharts | dialogs::kSelectSignalFields, m_aaa);
    EXPECT_EQ(Dump(*charts),
              "AAA\n  Composite Charts\n    High/Low/Close Area Chart\n    High/Low/Close Bar Chart\n  Sig\n")
        << "without \"Open\" only the two High/Low/Close charts";

    using foundation::DbValue;
    // Source 1 puts a view under Chart Views and 0 puts it under Spreadsheet Views. The name '
    // LAST ' is stored twice but must be listed once, as "* Most Recent View", after the named
    // views.
    for (const char* name : {"' LAST '", "Mine", "' LAST '"})
        Insert("Data Views",
               {{"Data ID", DbValue(m_aaa)}, {"Name", DbValue(std::string(name))}, {"Source", DbValue(1)}});
    Insert("Data Views",
           {{"Data ID", DbValue(m_aaa)}, {"Name", DbValue(std::string("Sheet"))}, {"Source", DbValue(0)}});
    auto views = Tree(dialogs::kSelectOneSource | dialogs::kSelectViews | dialogs::kSelectViewsOnly, m_aaa);
    EXPECT_EQ(Dump(*views), "AAA\n  Chart Views\n    Mine\n    * Most Recent View\n  Spreadsheet Views\n    Sheet\n");

    auto outputs = Tree(dialogs::kSelectOneSource | dialogs::kSelectOutputs | dialogs::kSelectSignalFields, m_aaa);
    QTreeWidgetItem* sig = outputs->FindItem("Sig");
    ASSERT_NE(sig, nullptr);
    // With kSelectOutputs a signal field becomes a parent whose children are its outputs.
    EXPECT_EQ(sig->childCount(), 4);
    EXPECT_EQ(sig->child(2)->text(0), "Percent Change in Value");
    // Text and node data are checked on the same child, so a change that reorders only one of them
    // shows up.
    EXPECT_EQ(outputs->NodeOf(sig->child(2))->data.kind, 2);
}

TEST_F(SelectionTree, CopyRangeDialogRefusesWhatHasNoRange)
{
    // This object collects the titles and texts of the message boxes so the test can read them. It
    // is declared before the dialog that uses it and therefore outlives it.
    dialogs::test::ScriptedDialogs boxes;
    dialogs::CDateRangeSelectionDialog dialog(nullptr, &m_db, boxes);
    dialog.SetSource(m_aaa, 0);
    dialog.SetFieldToSelect(m_pred);
    dialog.Initialise();
    // Of AAA's fields only Pred has an optimisation row, so it is the only one offered.
    EXPECT_EQ(Dump(*dialog.Tree()), "AAA\n  Pred\n");
    EXPECT_EQ(dialog.RangeList()->count(), 10);
    EXPECT_EQ(dialog.RangeList()->currentText(), "Accuracy Testing Set Only");
    EXPECT_TRUE(dialog.OkButton()->isEnabled());

    // Entry 5 can be picked in the list but does not count as a range, so accept() refuses it
    // while OK is still enabled.
    dialog.RangeList()->setCurrentIndex(5);
    dialog.accept();
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"Date Range Not Available"});
    EXPECT_EQ(boxes.Boxes()[0].text, "A range must be selected for copying.");

    // Entry 1 does count as a range, so accept() gets past the first refusal and stops at the
    // missing analysis information.
    dialog.RangeList()->setCurrentIndex(1);
    dialog.accept();
    EXPECT_EQ(boxes.Boxes().back().text, "The analysis information for the field could not be found.")
        << "the portfolio's reason, in the same box";
    // QDialog::accept sets the result to Accepted, so a refusal has to return without reaching it.
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // Qt keeps the current item apart from the selection, so both are cleared to leave no field
    // chosen.
    dialog.Tree()->clearSelection();
    dialog.Tree()->setCurrentItem(nullptr);
    dialog.accept();
    EXPECT_EQ(boxes.Boxes().back().text, "A field must be selected for copying.");
}

TEST_F(SelectionTree, ASelectionDialogKeepsItsCaptionWithoutATitle)
{
    dialogs::CSelectionDialog plain({}, {}, nullptr, &m_db);
    plain.Initialise();
    EXPECT_EQ(plain.windowTitle(), "<title>");

    dialogs::CSelectionDialog dialog("Select Target Group", "Select the group to import into.", nullptr, &m_db);
    // The content is set before Initialise, so the tree is filled with groups from the start.
    dialog.Tree()->SetContentFlags(dialogs::kSelectGroups, false);
    dialog.Initialise();
    EXPECT_EQ(dialog.windowTitle(), "Select Target Group");
    EXPECT_FALSE(dialog.OkButton()->isEnabled());
    // OK follows the selection: it stays disabled until a group is chosen.
    dialog.Tree()->setCurrentItem(dialog.Tree()->FindItem("Stocks"));
    EXPECT_TRUE(dialog.OkButton()->isEnabled());
    // Emitting the tree's own signal stands in for a real double click, which has to accept the
    // dialog.
    emit dialog.Tree()->itemDoubleClicked(dialog.Tree()->FindItem("Stocks"), 0);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The selection can still be read after the dialog has closed. A group fills in groupId and
    // leaves the field name empty.
    EXPECT_EQ(dialog.GetSelection().groupId, m_stocks);
    EXPECT_EQ(dialog.GetSelection().fieldName, "");
}

} // namespace

namespace {

TEST(SelectionTreeFunctions, TheLibraryListsFunctionsByGroup)
{
    // The test adds rows, so it works on a copy and leaves the shared seed unchanged. Overwriting
    // lets a copy from an earlier run be replaced.
    const std::filesystem::path seed = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
    ASSERT_TRUE(std::filesystem::exists(seed)) << "the build makes the seed";
    const std::filesystem::path copy = std::filesystem::path(::testing::TempDir()) / "SelectionTreeFunctions.mdb";
    std::filesystem::copy_file(seed, copy, std::filesystem::copy_options::overwrite_existing);
    CMDBDatabase functions;
    functions.Open(copy.string(), false, false);
    // The order value 99 is meant to sort Mine behind the seeded groups; the test relies on this
    // when it takes the root's last child.
    functions.Execute("INSERT INTO [Function Groups] ([Function Group ID], [Name], [Order], [Type]) VALUES "
                      "(900, 'Mine', 99, 0)");
    // The two functions differ in their flags: 0 is offered and 64 is left out, so Mine ends up
    // with Zeta Mine alone.
    functions.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Function Group ID], [Type], "
                      "[Name In Selection], [Flags]) VALUES (9001, 900, 0, 'Zeta Mine', 0), "
                      "(9002, 900, 0, 'Alpha Mine', 64)");

    // Listing functions needs no portfolio, so the database pointer is null and the model gets the
    // function database instead, before Reload. The tree is declared after that database and is
    // therefore destroyed first.
    CSelectionTreeCtrl tree(nullptr, nullptr);
    tree.Model().SetFunctionDatabase(&functions);
    tree.SetContentFlags(dialogs::kSelectFunctions, false);
    tree.Reload(false);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_EQ(root->text(0), "Optimizable Functions");
    EXPECT_TRUE(root->isExpanded());
    // The checks below need All Functions at index 0 and a separate group as the last child.
    ASSERT_GT(root->childCount(), 1);
    EXPECT_EQ(root->child(0)->text(0), "All Functions");
    QTreeWidgetItem* mine = root->child(root->childCount() - 1);
    EXPECT_EQ(mine->text(0), "Mine");
    ASSERT_EQ(mine->childCount(), 1) << "flags of 64 and above are not offered";
    EXPECT_EQ(mine->child(0)->text(0), "Zeta Mine");
    // The loop starts at 1 to leave out All Functions.
    for (int i = 1; i < root->childCount(); ++i)
        EXPECT_GT(root->child(i)->childCount(), 0) << "an empty group folder is removed";

    tree.setCurrentItem(mine->child(0));
    EXPECT_TRUE(tree.HasValidSelection());
    // The function's id has its own query; the field id stays 0 when a function is selected.
    EXPECT_EQ(tree.GetSelectedFunctionId(), 9001);
    EXPECT_EQ(tree.GetSelectedFieldId(), 0);
    functions.Close();
}

} // namespace

namespace {

TEST_F(SelectionTree, AGroupsDisplayFieldsOfferCommonDataInformationAndSignals)
{
    // Series 0 together with a group id makes this a field of the group itself.
    const long analysis =
        AddField(0, m_stocks, "Long Signal Analysis", kOriginSignalAnalysis | kOriginFunction | kOriginHasInputs);
    // The input row links the analysis to the signal it examines, which is how it comes to be
    // listed in the first signal's folder.
    Insert("Field Inputs", {{"Primary Output Field ID", foundation::DbValue(analysis)},
                            {"Order", foundation::DbValue(-1)},
                            {"Input Field ID", foundation::DbValue(-10)}});

    // The source is a group here, so the series argument is 0.
    auto tree = Tree(dialogs::kSelectOneSource | dialogs::kSelectCommonDisplay | dialogs::kSelectSignals, 0, m_stocks);
    QTreeWidgetItem* common = tree->FindItem("Common Display Fields");
    ASSERT_NE(common, nullptr);
    EXPECT_TRUE(common->isExpanded());
    QTreeWidgetItem* commonData = tree->FindItem("Common Data");
    ASSERT_NE(commonData, nullptr);
    ASSERT_EQ(commonData->childCount(), 1) << "only the group-level fields the group has";
    EXPECT_EQ(commonData->child(0)->text(0), "Close");
    QTreeWidgetItem* information = tree->FindItem("Data Information");
    ASSERT_NE(information, nullptr);
    EXPECT_EQ(information->childCount(), 4);
    EXPECT_EQ(tree->FindItem("Streaming Tick Information")->childCount(), 8);
    ASSERT_NE(tree->FindItem("Other Display Fields"), nullptr);

    // The first designated signal's folder lists the analysis of it and the "create" item.
    QTreeWidgetItem* signal = common->child(0);
    // Three children are the minimum for the checks below: the current value, the analysis and the
    // create item at the end.
    ASSERT_GE(signal->childCount(), 3) << signal->text(0).toStdString();
    EXPECT_EQ(signal->child(0)->text(0), "Current Value of Signal");
    EXPECT_EQ(signal->child(1)->text(0), "Long Signal Analysis");
    EXPECT_EQ(tree->NodeOf(signal->child(1))->data.id, analysis);
    EXPECT_EQ(signal->child(signal->childCount() - 1)->text(0), "(Create an analysis of this signal...)");
    // The create item is recognised by its kind, not by its caption.
    EXPECT_EQ(tree->NodeOf(signal->child(signal->childCount() - 1))->data.kind, dialogs::kSelectionCreateAnalysis);
    EXPECT_EQ(common->child(1)->childCount(), 2) << "the second signal has no analysis";
}

} // namespace
