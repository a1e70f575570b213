// The sample portfolio as a new user meets it at the first start: its currency pair's trading
// settings are complete, so the first Apply finds no field computed with invalid ones; and the
// repair of a portfolio the program made itself (the sample, then the sample after two imports
// through the wizard) finds nothing to correct.

#include "userpath/UserPath.h"

#include "app/frame/FrameCommands.h"
#include "support/LocaleText.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataTradingPage.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SamplePortfolioAsANewUserMeetsIt : public userpath::UserPathTest {
protected:
    // The frame's Repair Portfolio Files, confirmed; the sentence it posts to the messages.
    std::string Repair()
    {
        Dialogs().QueueAnswer(app::DialogServices::Answer::Yes);
        if (!Trigger(app::kCmdRepairPortfolio) || !WaitUntilIdle())
            return {};
        return ReadRow("SELECT [Text] FROM [Messages] WHERE [Text] LIKE ? ORDER BY rowid DESC", "Repair%");
    }
};

TEST_F(SamplePortfolioAsANewUserMeetsIt, TheCurrencyPairsTradingSettingsAreCompleteAndItsFirstApplyFindsNothingInvalid)
{
    const long pair = SeriesId("XSAXSB");
    const long fx = GroupId("FX");
    ASSERT_GT(pair, 0);
    ASSERT_GT(fx, 0);
    std::string pip, spread;
    const userpath::DialogWatch properties = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(dialog.Sheet().SetActivePage(dialogs::CDataSheet::kTradingPage));
        auto& page = *static_cast<dialogs::CDataTradingPage*>(dialog.Sheet().ActivePage());
        pip = page.Edit(dialogs::CDataTradingPage::kPipSize)->text().toStdString();
        spread = page.Edit(dialogs::CDataTradingPage::kSpread)->text().toStdString();
        // A wider spread, applied: the questions about the fields are answered No.
        QLineEdit* edit = page.Edit(dialogs::CDataTradingPage::kSpread);
        edit->setFocus(Qt::TabFocusReason);
        userpath::TypeInto(edit, "3");
        QTest::keyClick(edit, Qt::Key_Tab);
        for (int i = 0; i < 3; ++i)
            Dialogs().QueueAnswer(app::DialogServices::Answer::No);
        EXPECT_TRUE(userpath::Click(page.ApplyButton()));
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(pair, fx, views::CPortfolioTreeWindow::kCmdProperties));
    EXPECT_TRUE(properties.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(pip, InLocale("0.0001").toStdString());
    EXPECT_EQ(spread, "2");
    EXPECT_EQ(Dialogs().CountTitled("Recalculate Fields That Used Invalid Settings?"), 0);
    EXPECT_EQ(Dialogs().CountTitled("Trading Settings Not Valid"), 0);
    // Every sample series stores a market; the pair its pip and the spread applied.
    EXPECT_EQ(ReadNumber("SELECT count(*) FROM [Data] WHERE [Data ID] NOT IN (SELECT [Data ID] FROM [Data Trading] "
                         "WHERE [Field ID] = 0 AND [Market Type] <> ?)",
                         "0"),
              0);
}

// A portfolio the program made itself repairs clean: the sample as the first start leaves it, and
// again after two series came in through the import wizard.
TEST_F(SamplePortfolioAsANewUserMeetsIt, RepairOfTheSampleAndOfItAfterTwoImportsFindsNoProblem)
{
    const std::string clean = "Repair completed without locating any problems.";
    EXPECT_EQ(Repair(), clean) << "the sample as delivered";
    EXPECT_EQ(Repair(), clean) << "and a second time";
    ASSERT_GT(ImportTextSeries("ABC", "Date,Open,High,Low,Close,Volume\n01/06/2025,10,11,9,10.5,1000\n"
                                      "01/07/2025,10.5,12,10,11,1200\n01/08/2025,11,12,10.5,11.5,900\n"),
              0);
    ASSERT_GT(ImportTextSeries("XYZ", "Date,Close\n01/06/2025,20\n01/07/2025,21\n01/08/2025,22\n"), 0);
    EXPECT_EQ(Repair(), clean) << "after two imports";
}

} // namespace
