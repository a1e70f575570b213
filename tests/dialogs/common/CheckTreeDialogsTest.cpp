// The check-tree handler and its dialogs driven offscreen: the click table, partly checked items,
// fixed and unavailable items, renames and duplicates, Cancel, and each dialog's OK rule.

#include "dialogs/common/checktree/CheckTreeDialogs.h"
#include "ScriptedDialogs.h"
#include "dialogs/common/checktree/CheckTreeNode.h"
#include "dialogs/common/daterange/DateRangeDialogs.h"

#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

using dialogs::CCheckTreeHandler;
using dialogs::test::ScriptedDialogs;
using Answer = dialogs::DialogServices::Answer;

template <typename Node, typename... Args> Node* Add(CCheckTreeNode* parent, std::int32_t state, Args&&... args)
{
    auto* node = new Node(std::forward<Args>(args)...);
    node->m_state = state;
    parent->AddChild(node);
    return node;
}

// The fields of one series: "Date" fixed, "Close" checked and "High" unchecked under "Raw Data",
// "Avg" under "Calculations", and one field that cannot be chosen.
struct FieldTree {
    FieldTree()
    {
        root = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "root");
        group = Add<CExportDataTreeNode>(root.get(), kCheckChecked, CExportDataTreeNode::kGroup, "AAA Fields");
        CCheckTreeNode* dateSection =
            Add<CExportDataTreeNode>(group, kCheckChecked, CExportDataTreeNode::kSection, "Date");
        date = Add<CExportDataTreeNode>(dateSection, kCheckFixed, CExportDataTreeNode::kField, "Date");
        raw = Add<CExportDataTreeNode>(group, kCheckChecked, CExportDataTreeNode::kSection, "Raw Data");
        close = Add<CExportDataTreeNode>(raw, kCheckChecked, CExportDataTreeNode::kField, "Close");
        high = Add<CExportDataTreeNode>(raw, kCheckUnchecked, CExportDataTreeNode::kField, "High");
        calc = Add<CExportDataTreeNode>(group, kCheckChecked, CExportDataTreeNode::kSection, "Calculations");
        avg = Add<CExportDataTreeNode>(calc, kCheckUnchecked, CExportDataTreeNode::kField, "Avg");
        locked = Add<CExportDataTreeNode>(calc, kCheckNotAvailableIcon, CExportDataTreeNode::kField, "Locked");
    }
    std::unique_ptr<CExportDataTreeNode> root;
    CCheckTreeNode *group, *date, *raw, *close, *high, *calc, *avg, *locked;
};

int Image(const CCheckTreeNode* node)
{
    return CCheckTreeHandler::StateImage(CCheckTreeHandler::ItemOf(node));
}

// What a click on an item's check box does: Qt toggles the box and reports the change.
void ClickBox(const CCheckTreeNode* node)
{
    QTreeWidgetItem* item = CCheckTreeHandler::ItemOf(node);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

TEST(CheckTreeDialogs, ClicksCheckSubtreesAndTheirAncestorsFollow)
{
    FieldTree tree;
    ScriptedDialogs boxes;
    dialogs::CExportDataTreeDialog dialog(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Fields, boxes);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Export Field Selection");
    EXPECT_EQ(Image(tree.raw), dialogs::kImagePartly) << "Close checked, High not";
    EXPECT_EQ(Image(tree.group), dialogs::kImagePartly);
    EXPECT_EQ(Image(tree.date), dialogs::kImageFixed);
    EXPECT_TRUE(CCheckTreeHandler::ItemOf(tree.group)->isExpanded());

    ClickBox(tree.high);
    EXPECT_EQ(Image(tree.high), dialogs::kImageChecked);
    EXPECT_EQ(Image(tree.raw), dialogs::kImageChecked);

    // A double click toggles and does not expand or collapse.
    QTreeWidgetItem* calc = CCheckTreeHandler::ItemOf(tree.calc);
    const bool expanded = calc->isExpanded();
    emit dialog.Tree()->itemDoubleClicked(calc, 0);
    EXPECT_EQ(Image(tree.avg), dialogs::kImageChecked);
    EXPECT_EQ(Image(tree.locked), dialogs::kImageNotAvailable) << "unavailable items keep their picture";
    EXPECT_EQ(calc->isExpanded(), expanded);
    EXPECT_EQ(Image(tree.group), dialogs::kImageChecked);

    // Unchecking the group leaves the fixed "Date" alone.
    dialog.SetItemCheck(CCheckTreeHandler::ItemOf(tree.group), dialogs::kImageUnchecked);
    EXPECT_EQ(Image(tree.group), dialogs::kImageUnchecked);
    EXPECT_EQ(Image(tree.date), dialogs::kImageFixed);
    EXPECT_EQ(Image(tree.close), dialogs::kImageUnchecked);

    // Fixed items ignore clicks; unavailable ones say why.
    ClickBox(tree.date);
    EXPECT_EQ(Image(tree.date), dialogs::kImageFixed);
    ClickBox(tree.locked);
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"Item Not Available"});
    EXPECT_EQ(boxes.Boxes()[0].text, "This item is not available for selection.");

    // The context menu offers what the picture allows.
    std::unique_ptr<QMenu> menu(dialog.ContextMenu(CCheckTreeHandler::ItemOf(tree.close), nullptr));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "&Export this Item");
    EXPECT_TRUE(menu->actions()[0]->isEnabled());
    EXPECT_FALSE(menu->actions()[1]->isEnabled());
    menu->actions()[0]->trigger();
    EXPECT_EQ(Image(tree.close), dialogs::kImageChecked);
    EXPECT_EQ(Image(tree.raw), dialogs::kImagePartly);
    std::unique_ptr<QMenu> fixedMenu(dialog.ContextMenu(CCheckTreeHandler::ItemOf(tree.date), nullptr));
    EXPECT_FALSE(fixedMenu->actions()[0]->isEnabled());
    EXPECT_FALSE(fixedMenu->actions()[1]->isEnabled());

    // Nothing reached the nodes yet; OK reads the tree (a partly checked item reads back as 2).
    EXPECT_EQ(tree.high->m_state, kCheckUnchecked);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tree.raw->m_state, kCheckChecked);
    EXPECT_EQ(tree.high->m_state, kCheckUnchecked);
    EXPECT_EQ(tree.close->m_state, kCheckChecked);
    EXPECT_EQ(tree.date->m_state, kCheckFixed);
    EXPECT_EQ(tree.locked->m_state, kCheckNotAvailableIcon);
}

TEST(CheckTreeDialogs, CancelLeavesTheNodesAndSelectAllChecksEverything)
{
    FieldTree tree;
    ScriptedDialogs boxes;
    {
        dialogs::CExportDataTreeDialog dialog(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Fields, boxes);
        dialog.show();
        dialog.SelectAllButton()->click();
        EXPECT_EQ(Image(tree.avg), dialogs::kImageChecked);
        EXPECT_EQ(Image(tree.group), dialogs::kImageChecked);
        dialog.reject();
    }
    EXPECT_EQ(tree.avg->m_state, kCheckUnchecked);
    EXPECT_EQ(tree.high->m_state, kCheckUnchecked);
    EXPECT_EQ(tree.root->m_firstChild->m_treeItem, nullptr) << "no node points at a gone item";

    dialogs::CExportDataTreeDialog dialog(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Fields, boxes);
    dialog.show();
    dialog.ClearAllButton()->click();
    dialog.accept();
    EXPECT_EQ(tree.close->m_state, kCheckUnchecked);
    EXPECT_EQ(tree.group->m_state, kCheckUnchecked);
}

TEST(CheckTreeDialogs, RenamesAreCheckedAndDuplicatesRefuseOk)
{
    FieldTree tree;
    ScriptedDialogs boxes;
    dialogs::CExportDataTreeDialog dialog(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Fields, boxes);
    dialog.show();
    ClickBox(tree.high);

    // A field name with a forbidden character is refused and the old text comes back.
    QTreeWidgetItem* high = CCheckTreeHandler::ItemOf(tree.high);
    high->setText(0, "Hi|gh");
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"Field Name Error"});
    EXPECT_EQ(high->text(0), "High");

    // Two selected fields of one section with one name.
    high->setText(0, "Close");
    dialog.accept();
    EXPECT_EQ(boxes.Titles().back(), "Duplicate Names");
    EXPECT_EQ(boxes.Boxes().back().text,
              "There are items with duplicate names.\nPlease rename the items with duplicate names before proceeding.");
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    // The same name in another section is fine.
    high->setText(0, "High");
    ClickBox(tree.avg);
    CCheckTreeHandler::ItemOf(tree.avg)->setText(0, "Close");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(tree.avg->m_name, "Close");

    // Editing is refused where a dialog does not allow it.
    FieldTree other;
    ScriptedDialogs refusals;
    dialogs::CExportFunctionTreeDialog functions(other.root.get(), refusals);
    functions.show();
    functions.Tree()->editItem(CCheckTreeHandler::ItemOf(other.close), 0);
    EXPECT_EQ(refusals.Titles(), std::vector<std::string>{"Item Name Not Editable"});
    dialog.Tree()->editItem(CCheckTreeHandler::ItemOf(tree.date), 0);
    EXPECT_EQ(boxes.Titles().back(), "Item Name Not Editable") << "a fixed item's name stays";
}

TEST(CheckTreeDialogs, TopologiesNeedOneChosenAndHighIndexesAreNeverCollected)
{
    auto root = std::make_unique<CTopologyTreeNode>(CTopologyTreeNode::kRoot, 0, "root", 0);
    auto* family = Add<CTopologyTreeNode>(root.get(), kCheckChecked, CTopologyTreeNode::kFamily, 0, "Family", 0);
    auto* layers = Add<CTopologyTreeNode>(family, kCheckChecked, CTopologyTreeNode::kLayers, 0, "1 Hidden", 0);
    auto* low = Add<CTopologyTreeNode>(layers, kCheckChecked, CTopologyTreeNode::kTopology, 5, "Low", 3);
    auto* high = Add<CTopologyTreeNode>(layers, kCheckChecked, CTopologyTreeNode::kTopology, 6, "High", 64);

    ScriptedDialogs boxes;
    dialogs::CTopologyTreeDialog dialog(root.get(), boxes);
    dialog.show();
    dialog.ClearAllButton()->click();
    dialog.accept();
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"No Topologies Selected"});
    EXPECT_NE(dialog.result(), QDialog::Accepted);

    ClickBox(high);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(low->m_state, kCheckUnchecked);
    CTopologyTreeNode::TopologySet set{};
    root->CollectTopologySet(set);
    EXPECT_EQ(set, (CTopologyTreeNode::TopologySet{0, 0})) << "index 64 has no bit";
}

TEST(CheckTreeDialogs, ImportingOverExistingFunctionsAsks)
{
    auto root = std::make_unique<CImportFunctionTreeNode>(CImportFunctionTreeNode::kRoot);
    auto* group = Add<CImportFunctionTreeNode>(root.get(), kCheckChecked, CImportFunctionTreeNode::kGroup);
    group->m_name = "Group";
    auto* fresh = Add<CImportFunctionTreeNode>(group, kCheckChecked, CImportFunctionTreeNode::kDefinition);
    fresh->m_name = "Fresh";
    auto* existing = Add<CImportFunctionTreeNode>(group, kCheckUnchecked, CImportFunctionTreeNode::kDefinition);
    existing->m_name = "Existing";
    existing->m_exists = true;

    ScriptedDialogs boxes;
    dialogs::CImportFunctionTreeDialog dialog(root.get(), boxes);
    dialog.show();
    dialog.accept();
    EXPECT_TRUE(boxes.Boxes().empty()) << "nothing existing is selected";
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    dialogs::CImportFunctionTreeDialog again(root.get(), boxes);
    again.show();
    ClickBox(existing);
    again.accept();
    ASSERT_EQ(boxes.Titles(), std::vector<std::string>{"Overwrite Existing Functions"});
    EXPECT_NE(again.result(), QDialog::Accepted);
    boxes.QueueAnswer(Answer::Yes);
    again.accept();
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

TEST(CheckTreeDialogs, ExportRangeIsRestrictedThroughTheRangeDialog)
{
    FieldTree tree;
    ScriptedDialogs boxes;
    dialogs::CExportDataTreeDialog dialog(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Data, boxes);
    dialog.show();
    EXPECT_FALSE(dialog.RestrictButton()->isVisible()) << "no available range given";

    dialogs::CExportDataTreeDialog ranged(tree.root.get(), dialogs::CExportDataTreeDialog::Mode::Data, boxes);
    ranged.m_firstAvailable = foundation::DateTime(2004, 1, 2);
    ranged.m_lastAvailable = foundation::DateTime(2004, 12, 31);
    ranged.SetRangeRunner([](dialogs::CExportDateRangeDialog& range) {
        range.show();
        range.SetSelectedRange(foundation::DateTime(2004, 3, 1), foundation::DateTime(2004, 6, 30));
        range.UpdateControls();
        range.accept();
        return range.result() == QDialog::Accepted;
    });
    ranged.show();
    EXPECT_TRUE(ranged.RestrictButton()->isVisible());
    ranged.RestrictButton()->click();
    EXPECT_EQ(ranged.m_selectedStart, foundation::DateTime(2004, 3, 1));
    EXPECT_EQ(ranged.m_selectedEnd, foundation::DateTime(2004, 6, 30));
}

} // namespace

namespace {

TEST(CheckTreeDialogs, RequestsAreCheckedByNameAndDuplicateNamesMadeUnique)
{
    // Two sources with requests; "Apple" is asked for twice.
    auto root = std::make_unique<CExportDataTreeNode>(CExportDataTreeNode::kRoot, "root");
    auto request = [](CCheckTreeNode* parent, const std::string& name, const std::string& key, std::int32_t state) {
        auto* node = Add<CExportDataTreeNode>(parent, state, 5, name);
        node->m_keyText = key;
        return node;
    };
    CCheckTreeNode* first = Add<CExportDataTreeNode>(root.get(), kCheckChecked, 1, "File 1");
    CCheckTreeNode* second = Add<CExportDataTreeNode>(root.get(), kCheckChecked, 1, "File 2");
    CCheckTreeNode* apple1 = request(first, "Apple", "AAPL", kCheckChecked);
    CCheckTreeNode* pear = request(first, "Pear", "PEAR", kCheckUnchecked);
    CCheckTreeNode* apple2 = request(second, "Apple", "APL2", kCheckChecked);
    CCheckTreeNode* skipped = request(second, "Apple", "APL3", kCheckUnchecked);

    ScriptedDialogs boxes;
    dialogs::CCheckTreeDialog dialog("Import", "Select", root.get(), dialogs::CheckTreeMenu::Import, boxes);
    dialog.show();
    EXPECT_TRUE(dialog.CheckByTypeAndName("PEAR", 5));
    EXPECT_EQ(Image(pear), dialogs::kImageChecked);
    EXPECT_FALSE(dialog.CheckByTypeAndName("pear", 5)) << "key texts compare exactly";
    EXPECT_FALSE(dialog.CheckByTypeAndName("File 1", 5));

    CCheckTreeHandler::RenameDuplicateRequests(root->m_firstChild, root->m_firstChild);
    EXPECT_EQ(apple1->m_name, "Apple _AAPL");
    EXPECT_EQ(apple2->m_name, "Apple _APL2");
    EXPECT_EQ(skipped->m_name, "Apple") << "unselected requests keep their names";
    EXPECT_EQ(pear->m_name, "Pear");
}

} // namespace
