/*
 * Checks which names the save dialog lists, proposes and refuses, and how a stored window
 * rectangle is brought back onto the visible area. Saved views are rows that AddView writes
 * straight into the database for one series, with the view's kind in the "Source" column. Each
 * test inserts its rows before it builds the dialog that should find them, and refusals show up as
 * message boxes recorded in m_dialogs.
 */
#include "dialogs/ScriptedDialogs.h"
#include "viewmodel/ViewModelFixture.h"

#include "views/charts/WindowPlacement.h"
#include "views/viewdialogs/ViewSaveDialog.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QComboBox>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace viewmodel;
using foundation::DbValue;
using viewtest::ViewModelTest;

namespace {

class ViewSaveDialogTest : public ViewModelTest {
protected:
    void AddView(const std::string& name, short kind)
    {
        portfoliorows::Insert(*m_db, "Data Views",
                              {{"Data ID", DbValue(m_aaa)}, {"Name", DbValue(name)}, {"Source", DbValue(long{kind})}});
    }
    std::vector<std::string> Names(const CViewSaveDialog& dialog)
    {
        std::vector<std::string> names;
        for (int i = 0; i < dialog.NameBox()->count(); ++i)
            names.push_back(dialog.NameBox()->itemText(i).toStdString());
        return names;
    }
    dialogs::test::ScriptedDialogs m_dialogs;
};

TEST_F(ViewSaveDialogTest, ListsTheSeriesViewsOfItsKindOrProposesAName)
{
    // The view stored under LastViewName is not offered as a name, so the list is still empty and
    // the dialog proposes "My Chart".
    AddView(LastViewName, kKindChart);
    CViewSaveDialog chart(m_db, m_dialogs, m_aaa, kKindChart, false);
    EXPECT_EQ(Names(chart), (std::vector<std::string>{"My Chart"}));
    CViewSaveDialog sheet(m_db, m_dialogs, m_aaa, kKindSpreadsheet, false);
    EXPECT_EQ(Names(sheet), (std::vector<std::string>{"My Spreadsheet"}));
    AddView("Weekly \"swing\"", kKindChart);
    AddView("Another", kKindChart);
    AddView("Sheet only", kKindSpreadsheet);
    CViewSaveDialog listed(m_db, m_dialogs, m_aaa, kKindChart, false);
    // The names come sorted, not in the order of insertion, and the spreadsheet's view is left
    // out.
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"Another", "Weekly \"swing\""}));
    listed.NameBox()->setEditText(QString());
    EXPECT_FALSE(listed.OkButton()->isEnabled()) << "an empty name cannot be saved";
    listed.NameBox()->setEditText(QStringLiteral("New"));
    EXPECT_TRUE(listed.OkButton()->isEnabled());
    EXPECT_EQ(listed.GetViewName(), "New");
}

TEST_F(ViewSaveDialogTest, RenamingRefusesANameInUseByAViewOfTheSameKind)
{
    AddView("Old", kKindChart);
    AddView("Taken \"x\"", kKindChart);
    AddView("Sheet name", kKindSpreadsheet);
    // Keeping the view's own name is no clash, and neither is a name used by a view of the other
    // kind. The taken name contains double quotes to show that such a name is still found.
    struct Case {
        const char* name;
        bool accepted;
    } cases[] = {{"Old", true}, {"Taken \"x\"", false}, {"Sheet name", true}, {"Fresh", true}};
    for (const auto& c : cases) {
        CViewSaveDialog dialog(m_db, m_dialogs, m_aaa, kKindChart, true);
        dialog.SetViewName("Old", "Old");
        EXPECT_EQ(Names(dialog), (std::vector<std::string>{"Old"}));
        dialog.NameBox()->setEditText(QString::fromStdString(c.name));
        // m_dialogs keeps its boxes across the cases, so each case compares with the count from
        // before accept.
        const auto boxes = m_dialogs.Boxes().size();
        dialog.accept();
        EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted) << c.name;
        EXPECT_EQ(m_dialogs.Boxes().size(), boxes + (c.accepted ? 0 : 1)) << c.name;
    }
    // One title for all four cases: just the taken name brought up a box.
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Name Already in Use"}));
}

TEST(WindowPlacementTest, StoredRectanglesAreMovedOntoTheVisibleArea)
{
    // A rectangle is pushed back by its own size: x 2500 becomes 1000 - 400 = 600 and y 1200
    // becomes 700 - 300 = 400. One larger than the area is cut to the area, and a null rectangle
    // stays null.
    const QRect area(0, 0, 1000, 700);
    struct Case {
        QRect stored, expected;
    } cases[] = {
        {QRect(100, 100, 400, 300), QRect(100, 100, 400, 300)},   // already visible
        {QRect(2500, 1200, 400, 300), QRect(600, 400, 400, 300)}, // on a second screen that is gone
        {QRect(-900, -50, 400, 300), QRect(0, 0, 400, 300)},
        {QRect(-10, 10, 3000, 2000), QRect(0, 0, 1000, 700)}, // larger than the area
        {QRect(), QRect()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(views::PlaceOnVisibleArea(c.stored, area), c.expected);
}

} // namespace
