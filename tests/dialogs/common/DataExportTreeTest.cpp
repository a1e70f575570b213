// The data export tree over a new portfolio: groups, series and the field sections.

#include "dialogs/common/checktree/DataExportTree.h"

#include "database/UDBGroupsTestFixture.h"
#include "database/common/FieldTypes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds export trees with BuildExportDataNode from rows that each test adds to the fixture's
// database, then walks them by first child and next sibling, so the order of children is checked
// along with their content. A call names either a group or a series and passes 0 for the other. A
// group gives a node holding its series and then its subgroups; a series gives a node holding
// field sections.
class DataExportTreeTest : public groupstest::PortfolioFixture {
protected:
    // Lists direct children only, in sibling order; a parent without children gives an empty list.
    static std::vector<std::string> Names(const CCheckTreeNode* parent)
    {
        std::vector<std::string> names;
        for (const CCheckTreeNode* child = parent->GetFirstChild(); child != nullptr; child = child->m_next)
            names.push_back(child->m_name);
        return names;
    }
};

TEST_F(DataExportTreeTest, GroupsHoldTheirOwnSeriesThenTheirSubgroups)
{
    const long top = m_db.AddGroup("Top", 0);
    const long sub = m_db.AddGroup("Sub", top);
    const long empty = m_db.AddGroup("Empty", 0);
    const long a = AddSeries("AAA");
    const long b = AddSeries("BBB");
    ASSERT_TRUE(m_db.AddSeriesToGroup(a, top));
    ASSERT_TRUE(m_db.AddSeriesToGroup(b, sub));

    const auto tree = BuildExportDataNode(m_db, top, 0, false, false);
    EXPECT_EQ(tree->m_typeCode, CExportDataTreeNode::kGroup);
    EXPECT_EQ(tree->m_name, "Top");
    // A tree with fewer children ends the test here, before the first child and its m_next are
    // followed without null checks.
    ASSERT_EQ(tree->GetChildCount(), 2);
    // The links are typed as the base node, so m_typeCode and m_seriesId need the cast. It checks
    // nothing at run time and relies on the builder making CExportDataTreeNode children.
    const auto* series = static_cast<const CExportDataTreeNode*>(tree->GetFirstChild());
    EXPECT_EQ(series->m_typeCode, CExportDataTreeNode::kSeries);
    EXPECT_EQ(series->m_seriesId, a);
    EXPECT_EQ(series->m_name, m_db.GetSeriesOrGroupName(a, 0, true, false));
    const CCheckTreeNode* subNode = series->m_next;
    EXPECT_EQ(subNode->m_name, "Sub");
    ASSERT_EQ(subNode->GetChildCount(), 1);
    EXPECT_EQ(static_cast<const CExportDataTreeNode*>(subNode->GetFirstChild())->m_seriesId, b);

    const auto lone = BuildExportDataNode(m_db, empty, 0, false, false);
    EXPECT_EQ(lone->m_typeCode, CExportDataTreeNode::kGroup);
    EXPECT_EQ(lone->GetChildCount(), 0);
}

TEST_F(DataExportTreeTest, FieldsLandInTheirSectionsAndEmptySectionsGo)
{
    const long a = AddSeries("AAA"); // comes with a raw "Close"
    const long plain = portfoliorows::AddSeriesRow(m_db, "CCC", 0x20001, 0);
    AddField(a, 0, "Date", kOriginPrediction); // "Date" is fixed whatever its flags
    AddField(a, 0, "Average", 0);
    AddField(a, 0, "Forecast", kOriginPrediction);
    AddField(a, 0, "Entry", 0, kFieldTypeSignal);
    AddField(a, 0, "Inner", kOriginFixed);
    const long deleted = AddField(a, 0, "Gone", kOriginRawData);
    // The row stays in the table with this value set, and that is enough to keep "Gone" out of Raw
    // Data, where its origin would otherwise place it.
    m_db.Execute("UPDATE [Fields] SET [Pending Update Type] = 3 WHERE [Field ID] = " + std::to_string(deleted));

    const auto tree = BuildExportDataNode(m_db, 0, a, true, true);
    EXPECT_EQ(tree->m_name, m_db.GetSeriesOrGroupName(a, 0, true, false) + " Fields");
    EXPECT_EQ(Names(tree.get()),
              (std::vector<std::string>{"Date", "Raw Data", "Calculations", "Predictions", "Signals"}));
    const CCheckTreeNode* date = tree->GetFirstChild();
    ASSERT_EQ(date->GetChildCount(), 1);
    EXPECT_EQ(date->GetFirstChild()->m_state, kCheckFixed);
    EXPECT_EQ(Names(date->m_next), std::vector<std::string>{"Close"});
    EXPECT_EQ(date->m_next->GetFirstChild()->m_state, kCheckChecked);
    // The search goes below the sections, as "Average" is a child of Calculations and not of the
    // root. The two lookups that must find nothing use the same code 7, which is seen here to
    // match a field.
    EXPECT_EQ(tree->FindByTypeAndName(7, "Average")->m_state, kCheckUnchecked) << "unchecked outside raw data";
    EXPECT_EQ(tree->FindByTypeAndName(7, "Inner"), nullptr);
    EXPECT_EQ(tree->FindByTypeAndName(7, "Gone"), nullptr);

    // A series without fields has no sections at all.
    EXPECT_EQ(BuildExportDataNode(m_db, 0, plain, true, false)->GetChildCount(), 0);
}

} // namespace
