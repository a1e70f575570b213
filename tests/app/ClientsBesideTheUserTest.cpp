// An automation client working on the portfolio while the user works in the program: what the
// user sees selected, and what the program promises about alerts.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "app/setup/AutomationSetup.h"
#include "automation/AutoResult.h"
#include "automation/objects/portfolio/AutoVQGroup.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <fstream>

namespace {

class ClientsBesideTheUser : public userpath::UserPathTest {};

// The user works on one series while a client imports a new one that sorts before it: the pane
// keeps the user's series highlighted, the highlighted row is the current selection, and Modify
// Field Properties opens that series.
TEST_F(ClientsBesideTheUser, TheSeriesAClientImportedIsTheCurrentSelectionWhereItIsHighlighted)
{
    const long first = ImportTextSeries("ZZZ", "Date,Close\n01/05/2004,10\n01/06/2004,11\n01/07/2004,12\n");
    ASSERT_NE(first, 0);
    ASSERT_TRUE(ClickPortfolioRow(first, 1));

    const std::filesystem::path file = Scratch() / "AAB.csv";
    std::ofstream(file) << "Date,Close\n01/05/2004,20\n01/06/2004,21\n01/07/2004,22\n";
    app::AutomationSetup automation(App());
    automation::CAutoVQGroup portfolio(automation.Host());
    ASSERT_EQ(portfolio.SetID(1), automation::S_OK);
    ASSERT_EQ(portfolio.ImportDataFromFile(file.string(), false), automation::S_OK);
    ASSERT_TRUE(userpath::WaitFor([&] { return SeriesId("AAB") != 0; }));
    ASSERT_TRUE(WaitUntilIdle());
    const long second = SeriesId("AAB");

    views::CPortfolioTreeWindow& tree = PortfolioTree();
    const long highlighted = tree.GetRowSeriesId(tree.currentIndex().row());
    EXPECT_EQ(highlighted, first) << "the user's series stays highlighted (the client's is " << second << ")";
    views::PortfolioSelection selection;
    tree.GetSelectionInfo(selection);
    EXPECT_EQ(selection.dataId, highlighted) << "the highlighted row is the current selection (new series "
                                             << second << ", the user's " << first << ")";

    long opened = 0;
    const auto data = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        opened = dynamic_cast<dialogs::CDataSheet&>(dialog.GetSheet()).DataId();
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdModifyField));
    ASSERT_TRUE(data.Ran());
    EXPECT_EQ(opened, highlighted) << "Modify Field Properties opens the highlighted series";
}

// The group's dialog open (the pane's Properties) with a new name typed while a client deletes the
// group: Apply Changes says the group was deleted and closes the dialog; no group is made again.
TEST_F(ClientsBesideTheUser, ApplyOnTheDialogOfAGroupAClientDeletedSavesNothing)
{
    const long group = AddGroup("Tech");
    ASSERT_NE(group, 0);
    app::AutomationSetup automation(App());
    bool closed = false;
    const int told = Dialogs().CountTitled("Group Deleted");
    const auto dialog = WhenOpens<dialogs::CGroupDialog>([&](dialogs::CGroupDialog& opened) {
        QObject::connect(&opened, &QDialog::finished, [&] { closed = true; });
        auto* page = qobject_cast<dialogs::CGroupNamePage*>(opened.GetSheet().ActivePage());
        if (!page) {
            ADD_FAILURE() << "no name page";
            return opened.EndWithCancel();
        }
        userpath::TypeInto(page->NameEdit(), "Renamed");
        automation::CAutoVQGroup client(automation.Host());
        ASSERT_EQ(client.SetID(group), automation::S_OK);
        ASSERT_EQ(client.Delete(), automation::S_OK);
        userpath::Click(page->ApplyButton());
        if (!closed) {
            ADD_FAILURE() << "the dialog stayed open on a deleted group";
            opened.EndWithCancel();
        }
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, group, views::CPortfolioTreeWindow::kCmdProperties));
    ASSERT_TRUE(dialog.Ran());
    EXPECT_TRUE(closed);
    EXPECT_EQ(Dialogs().CountTitled("Group Deleted"), told + 1) << "the user was told";
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(GroupId("Renamed"), 0) << "no group was made again";
    EXPECT_EQ(GroupId("Tech"), 0) << "the group stays deleted";
}

// The Add Alert Field wizard's introduction, as the frame's command opens it, promises alerts only
// for the bars that the program does check: bars that come in, not values typed over held bars.
TEST_F(ClientsBesideTheUser, TheAlertWizardPromisesAlertsForTheBarsThatComeIn)
{
    const long series = ImportTextSeries("AAA", "Date,Close\n01/05/2004,10\n01/06/2004,11\n01/07/2004,12\n");
    ASSERT_NE(series, 0);
    ASSERT_TRUE(ClickPortfolioRow(series, 1));
    QStringList texts;
    const auto wizard = WhenOpens<dialogs::CNewFieldSheet>([&](dialogs::CNewFieldSheet& sheet) {
        if (QWidget* page = qobject_cast<dialogs::CNewFieldIntroductionPage*>(sheet.ActivePage()))
            for (const QLabel* label : page->findChildren<QLabel*>())
                texts << label->text();
        sheet.PressCancel();
    });
    ASSERT_TRUE(Trigger(app::kCmdAddAlertField));
    ASSERT_TRUE(wizard.Ran());
    const QString all = texts.join('\n');
    EXPECT_FALSE(all.contains("while data is being streamed or updated")) << all.toStdString();
    EXPECT_TRUE(all.contains("new bars brought in by an import, a data update, streaming or an automation client"))
        << all.toStdString();
    EXPECT_TRUE(all.contains("values typed or changed on bars already held raise no alert")) << all.toStdString();
}

} // namespace
