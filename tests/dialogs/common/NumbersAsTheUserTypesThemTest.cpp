// The numbers a user types, in the real program: the options sheet and the trading-style sheet
// opened from the frame's commands, and a series' trading settings opened from the portfolio
// pane. Every number entry of their pages, found by walking them, refuses what its stored column
// or range cannot hold by the field's name, and the portfolio file stays as it was.

#include "BuildDir.h"
#include "EntryWalk.h"
#include "app/frame/FrameCommands.h"
#include "database/common/MarketType.h"
#include "dialogs/common/options/OptionsSheet.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataTradingPage.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

class NumbersAsTheUserTypesThem : public userpath::UserPathTest {
protected:
    // The portfolio file's tables as one text, for the walk's before-and-after comparison.
    std::string Tables() const
    {
        const userpath::PortfolioSnapshot snapshot = SnapshotPortfolio();
        std::string out;
        for (const auto& [table, rows] : snapshot.Tables())
            for (const std::string& row : rows)
                out += table + "|" + row + "\n";
        return out;
    }

    // Every page of the sheet in turn, as the user clicks its tab; OK is the sheet's button.
    std::vector<std::string> WalkPages(dialogs::PropertySheet& sheet,
                                       const std::function<void(dialogs::PropertyPage&)>& prepare = nullptr)
    {
        QApplication::setActiveWindow(&sheet);
        std::vector<std::string> walked;
        for (int i = 0; i < sheet.PageCount(); ++i) {
            EXPECT_TRUE(sheet.SetActivePage(i)) << i;
            dialogs::PropertyPage& page = *sheet.ActivePage();
            SCOPED_TRACE(page.Title().toStdString());
            if (prepare)
                prepare(page);
            const std::vector<std::string> fields = entrywalk::ExpectRefusals(
                &page, Dialogs(),
                [&sheet] {
                    userpath::Click(sheet.OkButton());
                    return !sheet.isVisible();
                },
                [this] { return Tables(); });
            walked.insert(walked.end(), fields.begin(), fields.end());
        }
        return walked;
    }

    static bool Has(const std::vector<std::string>& walked, const std::string& field)
    {
        return std::find(walked.begin(), walked.end(), field) != walked.end();
    }
};

TEST_F(NumbersAsTheUserTypesThem, TheOptionsSheetRefusesWhatItsNumbersCannotHold)
{
    std::vector<std::string> walked;
    const userpath::DialogWatch options = WhenOpens<dialogs::COptionsSheet>([&](dialogs::COptionsSheet& sheet) {
        walked = WalkPages(sheet);
        userpath::Click(sheet.CancelButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdOptions));
    EXPECT_TRUE(options.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(Has(walked, "Display chart for last")) << ::testing::PrintToString(walked);
}

TEST_F(NumbersAsTheUserTypesThem, TheTradingStyleSheetRefusesWhatItsNumbersCannotHold)
{
    std::vector<std::string> walked;
    const userpath::DialogWatch list =
        WhenOpens<dialogs::CTradeSelectionDialog>([&](dialogs::CTradeSelectionDialog& styles) {
            const userpath::DialogWatch sheet =
                WhenOpens<dialogs::CTradePropertiesDialog>([&](dialogs::CTradePropertiesDialog& style) {
                    walked = WalkPages(style);
                    userpath::Click(style.CancelButton());
                });
            userpath::Click(styles.AddButton());
            EXPECT_TRUE(sheet.Ran());
            styles.reject();
        });
    ASSERT_TRUE(Trigger(app::kCmdDefineTradingStyles));
    EXPECT_TRUE(list.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    for (const char* field : {"Initial Account Size", "Position Size", "Slippage on Trades"})
        EXPECT_TRUE(Has(walked, field)) << field << " not in " << ::testing::PrintToString(walked);
}

// In the user's locale (the comma-locale leg runs this under de_DE.UTF-8): a number written with
// the locale's thousands separator ("10.000" under a decimal comma, ten thousand to the user) is
// refused with the field's message and writes nothing, where it was read as 10; the numbers the
// sheet shows itself read back, so leaving them as they are raises no number's refusal.
TEST_F(NumbersAsTheUserTypesThem, TheTradingStyleSheetReadsNumbersInTheUsersLocaleOnly)
{
    const QLocale locale;
    std::vector<std::string> untouched;
    std::string refusal;
    bool stayedOpen = false;
    std::string before;
    std::string after;
    const userpath::DialogWatch list =
        WhenOpens<dialogs::CTradeSelectionDialog>([&](dialogs::CTradeSelectionDialog& styles) {
            const userpath::DialogWatch sheet =
                WhenOpens<dialogs::CTradePropertiesDialog>([&](dialogs::CTradePropertiesDialog& style) {
                    QApplication::setActiveWindow(&style);
                    dialogs::NumberEntry* account = nullptr;
                    std::filesystem::create_directories(testsupport::BuildDir() / "test-artifacts");
                    for (int i = style.PageCount() - 1; i >= 0; --i) {
                        EXPECT_TRUE(style.SetActivePage(i));
                        // Each page as it shows its own numbers, for a look by eye.
                        style.grab().save(
                            QString::fromStdString((testsupport::BuildDir() / ("test-artifacts/trading-style-numbers-" +
                                                                               locale.name().toStdString() + "-" +
                                                                               std::to_string(i + 1) + ".png"))
                                                       .string()));
                        // What the sheet shows of itself reads back in the user's locale.
                        for (dialogs::NumberEntry* entry : style.ActivePage()->findChildren<dialogs::NumberEntry*>()) {
                            if (entry->Field() == "Initial Account Size")
                                account = entry;
                            if (entry->isEnabled() && entry->isVisibleTo(style.ActivePage()) &&
                                !entry->Text().isEmpty() && !entry->Refusal().isEmpty())
                                untouched.push_back(entry->Text().toStdString() + ": " +
                                                    entry->Refusal().toStdString());
                        }
                    }
                    ASSERT_NE(account, nullptr);
                    before = Tables();
                    const size_t boxes = Dialogs().Boxes().size();
                    userpath::TypeInto(account->Edit(), "10" + locale.groupSeparator() + "000");
                    userpath::Click(style.OkButton());
                    stayedOpen = style.isVisible();
                    if (Dialogs().Boxes().size() > boxes)
                        refusal = Dialogs().Boxes().back().text;
                    after = Tables();
                    userpath::Click(style.CancelButton());
                });
            userpath::Click(styles.AddButton());
            EXPECT_TRUE(sheet.Ran());
            styles.reject();
        });
    ASSERT_TRUE(Trigger(app::kCmdDefineTradingStyles));
    EXPECT_TRUE(list.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(untouched.empty()) << ::testing::PrintToString(untouched);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(refusal.rfind("Initial Account Size must be a number", 0), 0u) << refusal;
    EXPECT_EQ(after, before);
}

TEST_F(NumbersAsTheUserTypesThem, ASeriesTradingSettingsRefuseWhatTheirNumbersCannotHold)
{
    const long id = ImportTextSeries("ES", "Date,Close\n01/06/2025,10\n01/07/2025,11\n01/08/2025,12\n");
    ASSERT_GT(id, 0);
    std::vector<std::string> walked;
    const userpath::DialogWatch properties = WhenOpens<dialogs::CDataDialog>([&](dialogs::CDataDialog& dialog) {
        QApplication::setActiveWindow(&dialog);
        ASSERT_TRUE(dialog.Sheet().SetActivePage(dialogs::CDataSheet::kTradingPage));
        auto& page = *static_cast<dialogs::CDataTradingPage*>(dialog.Sheet().ActivePage());
        userpath::ChooseItem(page.MarketTypeList(), "Futures");
        walked = entrywalk::ExpectRefusals(
            &page, Dialogs(),
            [&page] {
                userpath::Click(page.ApplyButton());
                return !page.ApplyButton()->isEnabled();
            },
            [this] { return Tables(); });
        // Close leaves the refused edits unsaved, as its message said.
        userpath::Click(dialog.CloseButton());
    });
    ASSERT_TRUE(ChoosePaneMenuItem(id, 1, views::CPortfolioTreeWindow::kCmdProperties));
    EXPECT_TRUE(properties.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(walked, (std::vector<std::string>{"Minimum Price Movement (Tick)", "Tick Value", "Initial Margin",
                                                "Maintenance Margin"}));
}

} // namespace
