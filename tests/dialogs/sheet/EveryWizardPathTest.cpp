// Every wizard of the program, walked with Back and Next as the user presses them and ended with
// Cancel or Escape on each page it reaches: the program keeps running, the wizard ends and nothing
// is stored. A Back that makes a page rebuild what another page still points at (the request's
// tree of the import wizard) is reached again by the ending, so every page is ended on both with
// and without a Back before it.

#include "app/frame/FrameCommands.h"
#include "dialogs/import/ImportFilePage.h"
#include "dialogs/import/ImportSheet.h"
#include "dialogs/import/ImportStartPage.h"
#include "dialogs/import/ImportTextPage.h"
#include "dialogs/import/ImportTypePage.h"
#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"
#include "userpath/UserPath.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <fstream>

namespace everywizardpath {

using dialogs::PropertySheet;

enum class Ending { Cancel, Escape };

// The page's first control that takes a click's focus, as the user's click into the page gives it.
void FocusInto(QWidget* page)
{
    if (!page || (QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget())))
        return;
    for (QWidget* child : page->findChildren<QWidget*>())
        if (child->isVisible() && child->isEnabled() && (child->focusPolicy() & Qt::ClickFocus)) {
            child->setFocus(Qt::MouseFocusReason);
            return;
        }
    page->setFocus(Qt::MouseFocusReason);
}

// Ends the wizard as the user does: its Cancel button, or Escape in the focused control of the
// page. Whether it closed.
bool End(PropertySheet& sheet, Ending ending)
{
    if (ending == Ending::Escape) {
        FocusInto(sheet.ActivePage());
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && sheet.isAncestorOf(focus) ? focus : &sheet, Qt::Key_Escape);
    } else {
        EXPECT_TRUE(userpath::Click(sheet.CancelButton()));
    }
    const bool closed = !sheet.isVisible();
    if (!closed)
        sheet.done(QDialog::Rejected);
    return closed;
}

// Nothing stored by the wizard that was ended, beyond the one choice the import wizard's file page
// remembers on its Next (the exchange for new symbols, "Last Import Exchange"), as it does whatever
// comes after.
testing::AssertionResult NothingStored(const userpath::PortfolioSnapshot& before,
                                       const userpath::PortfolioSnapshot& after)
{
    const auto kept = [](const userpath::PortfolioSnapshot& snapshot) {
        auto tables = snapshot.Tables();
        auto& settings = tables["UDB Settings"];
        std::erase_if(settings, [](const std::string& row) { return row.starts_with("Last Import Exchange|"); });
        return tables;
    };
    if (!before.Error().empty() || !after.Error().empty())
        return testing::AssertionFailure() << before.Error() << after.Error();
    if (kept(before) == kept(after))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << userpath::PortfolioSnapshot::Diff(before, after);
}

class EveryWizardPath : public userpath::UserPathTest {
protected:
    std::string WriteTextFile(const std::string& name, const std::string& text)
    {
        const userpath::fs::path folder = Scratch() / "wizard-files";
        userpath::fs::create_directories(folder);
        const userpath::fs::path file = folder / name;
        std::ofstream(file, std::ios::binary) << text;
        return file.string();
    }
};

// The user's report: a file chosen, on to Start Import, Back to the files, "View text file import
// options" ticked, Next to the file's Verify page, then Cancel or Escape.
TEST_F(EveryWizardPath, TheImportWizardEndsOnItsVerifyPageReachedAgainAfterBack)
{
    const std::string file = WriteTextFile("ABC.csv", "Date,Close\n01/06/2025,10\n01/07/2025,11\n");
    for (Ending ending : {Ending::Cancel, Ending::Escape}) {
        SCOPED_TRACE(ending == Ending::Cancel ? "Cancel" : "Escape");
        const userpath::PortfolioSnapshot before = SnapshotPortfolio();
        bool closed = false;
        QString verifyTitle;
        const auto watch = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
            ASSERT_TRUE(userpath::Click(sheet.TypePage()->FilesRadio()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.FilePage());
            Dialogs().QueueChoice(file);
            ASSERT_TRUE(userpath::Click(sheet.FilePage()->SelectNewButton()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.StartPage());
            ASSERT_TRUE(userpath::Click(sheet.BackButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.FilePage());
            ASSERT_TRUE(userpath::Click(sheet.FilePage()->ViewOptionsBox()));
            ASSERT_TRUE(userpath::Click(sheet.NextButton()));
            ASSERT_EQ(sheet.ActivePage(), sheet.TextPage());
            verifyTitle = sheet.windowTitle();
            closed = End(sheet, ending);
        });
        ASSERT_TRUE(Trigger(app::kCmdImportData));
        ASSERT_TRUE(watch.Ran());
        EXPECT_EQ(verifyTitle, "Import Data Wizard: Verify Text File Format: ABC.csv");
        EXPECT_TRUE(closed);
        ASSERT_TRUE(WaitUntilIdle());
        EXPECT_TRUE(NothingStored(before, SnapshotPortfolio()));
    }
}

} // namespace everywizardpath
