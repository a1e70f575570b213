// A name refused in one place is refused everywhere: the portfolio pane's rename typed in place,
// the name pages of the series' and group's Properties and an automation client (renaming, or
// making a subgroup over the bus) all go through the portfolio's one name rule, with the same
// messages.

#include "userpath/BusClient.h"
#include "userpath/UserPath.h"

#include "automation/AutoResult.h"
#include "automation/objects/portfolio/AutoVQDataSeries.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

enum class Path { kPaneRename, kPage, kClient, kClientSubgroup };
enum class Owner { kSeries, kGroup };

class NamesAsTheUserGivesThem : public userpath::UserPathTest {
protected:
    void SetUp() override
    {
        userpath::UserPathTest::SetUp();
        m_group = AddGroup("Tech");
        ASSERT_GT(m_group, 1);
        m_series = ImportTextSeries("KRB", "Date,Close\n01/06/2025,10\n01/07/2025,11\n", m_group);
        ASSERT_GT(m_series, 0);
        ASSERT_TRUE(WaitUntilIdle());
    }

    // The name stored for the series or group; on the subgroup path the name of the group's newest
    // subgroup (empty while it has none).
    std::string StoredName(Owner owner, Path path) const
    {
        if (path == Path::kClientSubgroup)
            return ReadRow("SELECT [Name] FROM [Groups & Portfolios] WHERE [Parent ID] = ? ORDER BY [Group ID] DESC",
                           std::to_string(m_group));
        return owner == Owner::kSeries
                   ? ReadRow("SELECT [Name] FROM [Data] WHERE [Data ID] = ?", std::to_string(m_series))
                   : ReadRow("SELECT [Name] FROM [Groups & Portfolios] WHERE [Group ID] = ?", std::to_string(m_group));
    }

    // Gives the series or group the name the path's way: F2 on its row, the name typed and Return;
    // its Properties' name page typed and applied; a client's SetName; a client's CreateSubgroup on
    // the group over the bus. The client's answer.
    automation::HRESULT Rename(userpath::BusClient& client, Path path, Owner owner, const std::string& name)
    {
        const QString typed = QString::fromStdString(name);
        const long series = owner == Owner::kSeries ? m_series : 0;
        switch (path) {
        case Path::kPaneRename: {
            EXPECT_TRUE(ClickPortfolioRow(series, m_group));
            QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
            QCoreApplication::sendEvent(&PortfolioTree(), &f2);
            QLineEdit* editor = PortfolioTree().NameEditor();
            EXPECT_NE(editor, nullptr) << "F2 opens the name's editor";
            if (editor) {
                userpath::TypeInto(editor, typed);
                QTest::keyClick(editor, Qt::Key_Return);
            }
            break;
        }
        case Path::kPage: {
            userpath::DialogWatch watch = owner == Owner::kSeries
                                              ? WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
                                                    dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
                                                    userpath::TypeInto(page.NameEdit(), typed);
                                                    if (page.ApplyButton()->isEnabled())
                                                        userpath::Click(page.ApplyButton());
                                                    userpath::Click(dialog.CloseButton());
                                                })
                                              : WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& dialog) {
                                                    dialogs::CGroupNamePage& page = *dialog.Sheet().NamePage();
                                                    userpath::TypeInto(page.NameEdit(), typed);
                                                    if (page.ApplyButton()->isEnabled())
                                                        userpath::Click(page.ApplyButton());
                                                    userpath::Click(dialog.CloseButton());
                                                });
            EXPECT_TRUE(ChoosePaneMenuItem(series, m_group, views::CPortfolioTreeWindow::kCmdProperties));
            EXPECT_TRUE(watch.Ran());
            break;
        }
        case Path::kClient:
            if (owner == Owner::kSeries) {
                automation::CAutoVQDataSeries series(client.Host());
                EXPECT_EQ(series.SetID(m_series), automation::S_OK);
                return series.put_Name(name);
            } else {
                automation::CAutoVQGroup group(client.Host());
                EXPECT_EQ(group.SetID(m_group), automation::S_OK);
                return group.put_Name(name);
            }
        case Path::kClientSubgroup:
            return static_cast<automation::HRESULT>(userpath::BusClient::ResultOf(
                client.Call("/com/brelwick/Orvanta/Group/" + QString::number(m_group), "CreateSubgroup", {typed})));
        }
        EXPECT_TRUE(WaitUntilIdle());
        return automation::S_OK;
    }

    long m_group = 0;
    long m_series = 0;
};

std::size_t Characters(const std::string& text)
{
    return static_cast<std::size_t>(QString::fromStdString(text).size());
}

// One table: a 256-character name (the columns hold 255) and a name with a bar are refused by the
// pane, the page and a client alike, and a 255-character name is taken by each.
TEST_F(NamesAsTheUserGivesThem, EveryPathRefusesWhatTheNameRuleRefuses)
{
    userpath::BusClient client(App()); // the object model, on a bus of the test's own
    ASSERT_TRUE(client.Ready());
    struct Case {
        Path path;
        Owner owner;
        const char* what;
    };
    const std::vector<Case> cases = {
        {Path::kPaneRename, Owner::kSeries, "the pane's rename of a series"},
        {Path::kPaneRename, Owner::kGroup, "the pane's rename of a group"},
        {Path::kPage, Owner::kSeries, "the series' name page"},
        {Path::kPage, Owner::kGroup, "the group's name page"},
        {Path::kClient, Owner::kSeries, "a client's SetName of a series"},
        {Path::kClient, Owner::kGroup, "a client's SetName of a group"},
        {Path::kClientSubgroup, Owner::kGroup, "a client's CreateSubgroup"},
    };
    char letter = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string caption = c.owner == Owner::kSeries ? "Data Name Error" : "Group Name Error";
        const std::string before = StoredName(c.owner, c.path);

        // A bar, or a name of quotes that fits the column: refused with the rule's message, nothing
        // stored.
        std::size_t shown = 0;
        for (const std::string& forbidden : {std::string("Bar|None"), std::string(255, '"')}) {
            SCOPED_TRACE(forbidden.substr(0, 8));
            shown = Dialogs().Boxes().size();
            const automation::HRESULT refused = Rename(client, c.path, c.owner, forbidden);
            EXPECT_EQ(StoredName(c.owner, c.path), before);
            if (c.path == Path::kClient || c.path == Path::kClientSubgroup) {
                EXPECT_EQ(refused, automation::E_INVALIDARG);
            } else {
                // The first box says why; closing a page with the refused name asks about it once more.
                ASSERT_GT(Dialogs().Boxes().size(), shown);
                EXPECT_EQ(Dialogs().Boxes()[shown].title, caption);
            }
        }

        // 256 characters: never stored; the pane says why, a page's edit takes no more than 255.
        const std::string name255(255, letter++);
        shown = Dialogs().Boxes().size();
        const automation::HRESULT tooLong = Rename(client, c.path, c.owner, name255 + "z");
        const std::string stored = StoredName(c.owner, c.path);
        EXPECT_NE(stored, name255 + "z");
        EXPECT_LE(Characters(stored), 255u);
        if (c.path == Path::kClient || c.path == Path::kClientSubgroup) {
            EXPECT_EQ(tooLong, automation::E_INVALIDARG);
            EXPECT_EQ(stored, before);
        } else if (c.path == Path::kPaneRename) {
            EXPECT_EQ(stored, before);
            ASSERT_EQ(Dialogs().Boxes().size(), shown + 1);
            EXPECT_EQ(Dialogs().Boxes().back().title, caption);
        }

        // 255 characters: taken.
        const std::string taken(254, letter++);
        EXPECT_EQ(Rename(client, c.path, c.owner, taken + "."), automation::S_OK);
        EXPECT_EQ(StoredName(c.owner, c.path), taken + ".");
    }
}

} // namespace
