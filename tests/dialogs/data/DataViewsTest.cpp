// The views page of the data-series sheet: display only from the main window, rename (the most
// recent view too, the same text stores nothing) and delete.

#include "DataDialogFixture.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataViewsPage.h"

#include <QDialog>
#include <QPushButton>

namespace {

using dialogs::CDataDialog;
using dialogs::CDataSheet;
using foundation::DbValue;
using Answer = dialogs::DialogServices::Answer;
using Notice = datatest::RecordingHost::Notice;

// Drives the views page of the data dialog over a series with two stored views and checks the
// database, the tree and the calls recorded by the host. Each test selects a view by its shown
// text and then clicks a button, whose state and effect depend on that selection. The parent given
// to the dialog decides whether a view can be displayed; renaming and deleting work with a parent
// too. Answers to questions must be queued before the click that asks them.
class DataViewsTest : public datatest::DataDialogFixture {
protected:
    void SetUp() override
    {
        DataDialogFixture::SetUp();
        m_series = addCloseSeries("ABC", 0x20001);
        // The page lists this stored name as "* Most Recent View", so tests look it up by that
        // text but find "' LAST '" in the table.
        m_last = view("' LAST '", 1);
        m_sheet = view("Sheet", 0);
    }
    // Returns the id of the view just inserted, taken as the highest in the table.
    long view(const std::string& name, long source)
    {
        portfoliorows::Insert(m_db, "Data Views",
                              {{"Data ID", DbValue(m_series)}, {"Name", DbValue(name)}, {"Source", DbValue(source)}});
        return portfoliorows::ScalarLong(m_db, "SELECT MAX([Data View ID]) FROM [Data Views]", "1 = 1", {});
    }
    std::string names() { return rows("SELECT [Name] FROM [Data Views] ORDER BY [Data View ID]"); }
    static void select(dialogs::CDataViewsPage& page, const std::string& text)
    {
        QTreeWidgetItem* item = page.Tree()->FindItem(text);
        ASSERT_NE(item, nullptr) << text;
        // Clears the old selection first, so that a click acts on this view alone.
        page.Tree()->clearSelection();
        page.Tree()->setCurrentItem(item);
        item->setSelected(true);
    }

    long m_series = 0;
    long m_last = 0;
    long m_sheet = 0;
};

TEST_F(DataViewsTest, DisplayOpensTheViewAndEndsTheDialog)
{
    m_host.m_viewsOpen = true;
    CDataDialog dialog(m_host, m_series, 0, CDataSheet::kViewsPage, nullptr);
    auto& page = *static_cast<dialogs::CDataViewsPage*>(dialog.Sheet().PageAt(CDataSheet::kViewsPage));
    ASSERT_EQ(dialog.Sheet().ActivePage(), &page) << "opened on its start page";
    EXPECT_FALSE(page.DisplayButton()->isEnabled()) << "nothing selected";
    select(page, "Sheet");
    ASSERT_TRUE(page.DisplayButton()->isEnabled());
    page.DisplayButton()->click();
    EXPECT_EQ(m_host.m_openedViews, (std::vector<Notice>{{m_series, m_sheet, 0}})) << "a spreadsheet view";
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

TEST_F(DataViewsTest, FromAnotherDialogViewsAreRenamedAndDeletedButNotDisplayed)
{
    m_host.m_viewsOpen = true;
    QDialog owner;
    // The host still reports that views can be opened; the owner alone is what disables Display
    // here.
    CDataDialog dialog(m_host, m_series, 0, CDataSheet::kViewsPage, &owner);
    auto& page = *static_cast<dialogs::CDataViewsPage*>(dialog.Sheet().PageAt(CDataSheet::kViewsPage));
    select(page, "* Most Recent View");
    EXPECT_FALSE(page.DisplayButton()->isEnabled());
    ASSERT_TRUE(page.RenameButton()->isEnabled());

    // The same text stores nothing; another name makes it an ordinary view.
    m_host.m_renameTo = "* Most Recent View";
    page.RenameButton()->click();
    // The stored name is unchanged, so the text shown for it was not written back.
    EXPECT_EQ(names(), "' LAST '\nSheet\n");
    m_host.m_renameTo = "Before the split";
    page.RenameButton()->click();
    EXPECT_EQ(names(), "Before the split\nSheet\n");
    // Both rename calls were offered the shown text, since the first one changed nothing.
    EXPECT_EQ(m_host.m_renamed, (std::vector<std::string>{"* Most Recent View", "* Most Recent View"}));
    EXPECT_NE(page.Tree()->FindItem("Before the split"), nullptr);

    // Delete asks first; No keeps everything.
    select(page, "Sheet");
    m_host.boxes.QueueAnswer(Answer::No);
    page.DeleteButton()->click();
    EXPECT_EQ(names(), "Before the split\nSheet\n");
    m_host.boxes.QueueAnswer(Answer::Yes);
    page.DeleteButton()->click();
    EXPECT_EQ(names(), "Before the split\n");
    // Two titles for two clicks: each deletion asks anew, whatever was answered before.
    EXPECT_EQ(titles(), (std::vector<std::string>{"Delete Views?", "Delete Views?"}));
    EXPECT_TRUE(m_host.m_openedViews.empty());
}

} // namespace
