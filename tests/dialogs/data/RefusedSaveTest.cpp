// A save that the user or a check refuses writes nothing: every page of the data-series and group
// dialogs asks all of its questions before it removes bars or stores an exchange, and the dialog
// stays open with the user's edits when the save it was told to make is refused.

#include "app/frame/FrameCommands.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/selection/SelectionDialogs.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "dialogs/data/groups/GroupDialog.h"
#include "dialogs/data/groups/GroupNamePage.h"
#include "dialogs/data/groups/GroupSheet.h"
#include "dialogs/data/series/DataDialog.h"
#include "dialogs/data/series/DataNamePage.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/data/series/DataTradingPage.h"
#include "dialogs/trading/TradeFieldsDialog.h"
#include "dialogs/trading/TradeFieldsPage.h"
#include "dialogs/trading/TradePropertiesDialog.h"
#include "dialogs/trading/TradeSelectionDialog.h"
#include "dialogs/trading/TradeSettingsPage.h"
#include "userpath/BusClient.h"
#include "userpath/UserPath.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDBusMessage>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

using dialogs::CDataDialog;
using dialogs::CDataSheet;
using dialogs::CDataTradingPage;
using dialogs::CGroupDialog;
using Answer = dialogs::DialogServices::Answer;

// Saturday 01/04/2025 is not a day of the FOREX exchange; the weekdays are.
constexpr const char* kBarsWithASaturday = "Date,Open,High,Low,Close,Volume\n01/03/2025,10,11,9,10.5,1000\n"
                                           "01/04/2025,10.5,12,10,11.5,1200\n01/06/2025,11.5,12,11,11.75,900\n";
// A single weekday bar for a second series. Its ticker, XYZ, is what the duplicate check runs
// into.
constexpr const char* kOtherDays = "Date,Open,High,Low,Close,Volume\n01/03/2025,10,11,9,10.5,1000\n";
// Serves both as the entry to choose in the exchange lists and as the name expected in
// [Exchanges], so the two have to match to the letter.
constexpr const char* kForex = "U.S. FOREX Trading";

// Drives the dialogs from the portfolio pane through their own controls. Its helpers open a dialog
// and run a callback inside it, count stored bars and list the titles of the boxes shown.
class RefusedSave : public userpath::UserPathTest {
protected:
    // The series' stored bars.
    long bars(long id)
    {
        // ReadNumber takes a parameter with the statement, so the condition gives it a place to
        // go. It compares "all" with itself and therefore counts every row.
        return ReadNumber("SELECT count(*) FROM [Data Series:" + std::to_string(id) + "] WHERE ? = 'all'", "all");
    }
    std::vector<std::string> titles()
    {
        // Covers the boxes recorded since the last Clear(), in the order they came. A test that
        // wants the titles of one step has to clear first.
        std::vector<std::string> shown;
        for (const auto& box : Dialogs().Boxes())
            shown.push_back(box.title);
        return shown;
    }
    // Opens the series' or group's properties from the pane (series 0: the group's own row).
    void openProperties(long dataId, long groupId, std::function<void(CDataDialog&)> series,
                        std::function<void(CGroupDialog&)> group = {})
    {
        // Whichever callback is set decides which type of dialog is awaited; an empty
        // std::function counts as false. The watch has to be in place before the menu item is
        // chosen, because that is what opens the dialog.
        userpath::DialogWatch watch =
            series ? WhenOpens<CDataDialog>(std::move(series)) : WhenOpens<CGroupDialog>(std::move(group));
        // A failed ASSERT leaves only this helper and the calling test goes on. The check of Ran()
        // matters for a similar reason: the expectations live in the callback and would be passed
        // over in silence if no dialog came.
        ASSERT_TRUE(ChoosePaneMenuItem(dataId, groupId, views::CPortfolioTreeWindow::kCmdProperties));
        EXPECT_TRUE(watch.Ran());
        ASSERT_TRUE(WaitUntilIdle());
    }
    static CDataTradingPage& tradingPage(CDataDialog& dialog)
    {
        // The page is made active first, as a user would have to before editing it. The
        // static_cast is not checked at run time, so the index and the class named here must stay
        // a pair.
        EXPECT_TRUE(dialog.Sheet().SetActivePage(CDataSheet::kTradingPage));
        return *static_cast<CDataTradingPage*>(dialog.Sheet().PageAt(CDataSheet::kTradingPage));
    }
};

TEST_F(RefusedSave, AcceptedExchangeChangeRemovesTheBarsOutsideItsDaysWithTheExchange)
{
    const long id = ImportTextSeries("ABC", kBarsWithASaturday);
    ASSERT_GT(id, 0);
    // Counted before the change, so the final check is relative: of the bars imported, exactly
    // one, the Saturday's, has to go.
    const long before = bars(id);
    openProperties(id, 1, [&](CDataDialog& dialog) {
        dialogs::CDataNamePage& page = *dialog.Sheet().NamePage();
        // The steps keep the user's order: the exchange is chosen, the answer laid ready, then
        // Apply clicked. The question comes during the click, so an answer queued later would be
        // too late for it.
        ASSERT_TRUE(userpath::ChooseItem(page.ExchangeList(), kForex));
        Dialogs().QueueAnswer(Answer::Yes); // "Remove Times For New Exchange?"
        EXPECT_TRUE(userpath::Click(page.ApplyButton()));
        // With nothing pending after Apply, Close has no reason to ask. The single title compared
        // below confirms that it did not.
        EXPECT_FALSE(page.HasPendingChanges());
        userpath::Click(dialog.CloseButton());
    });
    EXPECT_EQ(titles(), std::vector<std::string>{"Remove Times For New Exchange?"});
    EXPECT_EQ(ReadRow("SELECT e.[Name] FROM [Data] d JOIN [Exchanges] e ON e.[Exchange ID] = d.[Exchange ID] "
                      "WHERE d.[Data ID] = ?",
                      std::to_string(id)),
              kForex);
    EXPECT_EQ(bars(id), before - 1) << "the Saturday bar is gone";
}

// One refusal: the edits typed into the page, the answers given to its questions (in the order
// they come, warnings included), the boxes shown.
struct Refusal {
    // Names the case in the failure output by way of SCOPED_TRACE, which is needed because one
    // body runs through all the cases.
    const char* what;
    // Takes the plain widget so that one type serves pages and whole dialogs alike. Each edit
    // casts it to the class it expects, and a wrong pairing throws std::bad_cast.
    std::function<void(QWidget& page)> edit;
    // All of them are queued before the save is clicked, one for each title expected in the next
    // field.
    std::vector<Answer> answers;
    std::vector<std::string> shown;
};

TEST_F(RefusedSave, NoRefusalOfASeriesOrGroupPageChangesTheFile)
{
    // Sets up what the refusals need: XYZ is a ticker that is already taken, Energy a sibling's
    // name already taken, and ABC has the Saturday bar that the FOREX exchange would drop.
    const long tech = AddGroup("Tech");
    ASSERT_GT(tech, 0);
    const long id = ImportTextSeries("ABC", kBarsWithASaturday, tech);
    ASSERT_GT(id, 0);
    ASSERT_GT(ImportTextSeries("XYZ", kOtherDays, tech), 0);
    ASSERT_GT(AddGroup("Energy"), 0);
    // Makes an edit from up to three values, where a null pointer leaves that control alone. The
    // pointers are copied into the inner function, which is sound for the string literals passed
    // here. That function returns nothing, as ASSERT_TRUE requires.
    const auto nameEdits = [](const char* ticker, const char* market, const char* exchange) {
        return [=](QWidget& widget) {
            auto& page = dynamic_cast<dialogs::CDataNamePage&>(widget);
            if (exchange) {
                ASSERT_TRUE(userpath::ChooseItem(page.ExchangeList(), exchange));
            }
            if (ticker)
                userpath::TypeInto(page.TickerEdit(), ticker);
            if (market) {
                ASSERT_TRUE(userpath::ChooseItem(page.MarketTypeList(), market));
            }
        };
    };
    // The same scheme for the trading page, which has an exchange and a market type but no ticker
    // to type.
    const auto tradingEdits = [](const char* market, const char* exchange) {
        return [=](QWidget& widget) {
            auto& page = dynamic_cast<CDataTradingPage&>(widget);
            if (exchange) {
                ASSERT_TRUE(userpath::ChooseItem(page.ExchangeList(), exchange));
            }
            if (market) {
                ASSERT_TRUE(userpath::ChooseItem(page.MarketTypeList(), market));
            }
        };
    };
    // The same scheme for a group, with the name in place of the ticker.
    const auto groupEdits = [](const char* name, const char* market, const char* exchange) {
        return [=](QWidget& widget) {
            auto& page = dynamic_cast<dialogs::CGroupNamePage&>(widget);
            if (exchange) {
                ASSERT_TRUE(userpath::ChooseItem(page.ExchangeList(), exchange));
            }
            if (name)
                userpath::TypeInto(page.NameEdit(), name);
            if (market) {
                ASSERT_TRUE(userpath::ChooseItem(page.MarketTypeList(), market));
            }
        };
    };
    // The cases that begin with Yes are the telling ones. If the page removed the bars as soon as
    // it got that Yes, ABC's Saturday bar would be missing from the snapshot once the later
    // question refuses. Cancel, and the exchange set to none, cover a refusal at the first
    // question.
    const std::vector<Refusal> seriesName = {
        {"a duplicate ticker after Yes to removing the bars",
         nameEdits("XYZ", nullptr, kForex),
         {Answer::Yes, Answer::Ok},
         {"Remove Times For New Exchange?", "Duplicate Ticker Name"}},
        {"No to the ticker change after Yes to removing the bars",
         nameEdits("NEW", nullptr, kForex),
         {Answer::Yes, Answer::No},
         {"Remove Times For New Exchange?", "Ticker Name Changed"}},
        {"No to a market type that needs settings after Yes to removing the bars",
         nameEdits(nullptr, "Futures", kForex),
         {Answer::Yes, Answer::No},
         {"Remove Times For New Exchange?", "Change Market Type?"}},
        {"an invalid ticker after Yes to removing the bars",
         nameEdits("A,B", nullptr, kForex),
         {Answer::Yes, Answer::Ok},
         {"Remove Times For New Exchange?", "Ticker Name Error"}},
        {"Cancel to removing the bars",
         nameEdits(nullptr, nullptr, kForex),
         {Answer::Cancel},
         {"Remove Times For New Exchange?"}},
        {"the exchange changed to none",
         nameEdits(nullptr, nullptr, "<none or not listed>"),
         {Answer::No},
         {"Define a New Exchange?"}},
    };
    // The trading page opens with the same question about the bars, but its later refusal comes
    // from settings that do not fit the chosen market type.
    const std::vector<Refusal> seriesTrading = {
        {"No to invalid trading settings after Yes to removing the bars",
         tradingEdits("Futures", kForex),
         {Answer::Yes, Answer::No},
         {"Remove Times For New Exchange?", "Trading Settings Not Valid"}},
        {"Cancel to removing the bars",
         tradingEdits(nullptr, kForex),
         {Answer::Cancel},
         {"Remove Times For New Exchange?"}},
        {"the exchange changed to none",
         tradingEdits(nullptr, "<none or not listed>"),
         {Answer::No},
         {"Define a New Exchange?"}},
    };
    // On the group page the name and the market type come before the bars. Both cases also choose
    // the FOREX exchange, yet only "Duplicate Group Name" or "Changing Market Type" is expected,
    // because the refusal ends the save before the question about the bars.
    const std::vector<Refusal> groupName = {
        {"Cancel to removing the series' bars",
         groupEdits(nullptr, nullptr, kForex),
         {Answer::Cancel},
         {"Remove Times For New Exchange?"}},
        {"Cancel to removing the bars after a rename",
         groupEdits("Technology", nullptr, kForex),
         {Answer::Cancel},
         {"Remove Times For New Exchange?"}},
        {"a sibling's name", groupEdits("Energy", nullptr, kForex), {Answer::Ok}, {"Duplicate Group Name"}},
        {"Cancel to the market type",
         groupEdits(nullptr, "Futures", kForex),
         {Answer::Cancel},
         {"Changing Market Type"}},
        {"the exchange changed to none",
         groupEdits(nullptr, nullptr, "<none or not listed>"),
         {Answer::No},
         {"Define a New Exchange?"}},
    };

    // Taken once, after the set-up and before the first dialog. As no case may change anything,
    // the same snapshot serves for all of them and is never renewed.
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    // Each refusal: the tables stay as they were, the page keeps the edits, and closing with Yes
    // to "Changes Pending" refuses again and keeps the dialog open; No then closes it.
    const auto refuse = [&](const Refusal& refusal, QDialog& dialog, dialogs::CDataGroupPage& page, QPushButton* apply,
                            QPushButton* close) {
        SCOPED_TRACE(refusal.what);
        // Forgets the boxes of the earlier steps, so the titles compared below belong to this
        // attempt alone.
        Dialogs().Clear();
        refusal.edit(page);
        for (Answer answer : refusal.answers)
            Dialogs().QueueAnswer(answer);
        userpath::Click(apply);
        EXPECT_EQ(titles(), refusal.shown);
        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
        // Had the page dropped the edits, the tables would be unchanged all the same, so this is
        // checked apart from the snapshot.
        EXPECT_TRUE(page.HasPendingChanges()) << "the edits stay";

        // The second attempt goes through Close. The edits are still there, so the save asks the
        // same questions again and needs the same answers, this time after the Yes to saving.
        Dialogs().Clear();
        Dialogs().QueueAnswer(Answer::Yes); // "Changes Pending"
        for (Answer answer : refusal.answers)
            Dialogs().QueueAnswer(answer);
        userpath::Click(close);
        // For the duplicate ticker, for example, this gives "Changes Pending", "Remove Times For
        // New Exchange?" and "Duplicate Ticker Name".
        std::vector<std::string> again{"Changes Pending"};
        again.insert(again.end(), refusal.shown.begin(), refusal.shown.end());
        EXPECT_EQ(titles(), again);
        EXPECT_TRUE(dialog.isVisible()) << "a refused save keeps the dialog open";
        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
        // The third attempt gives the edits up. It is also what ends the dialog, so that the next
        // case can open a fresh one.
        Dialogs().QueueAnswer(Answer::No);
        userpath::Click(close);
        EXPECT_FALSE(dialog.isVisible());
    };
    // Every case opens the dialog anew, so no edit left over from one refusal can influence the
    // next.
    for (const Refusal& refusal : seriesName)
        openProperties(id, tech, [&](CDataDialog& dialog) {
            refuse(refusal, dialog, *dialog.Sheet().NamePage(), dialog.Sheet().NamePage()->ApplyButton(),
                   dialog.CloseButton());
        });
    for (const Refusal& refusal : seriesTrading)
        openProperties(id, tech, [&](CDataDialog& dialog) {
            CDataTradingPage& page = tradingPage(dialog);
            refuse(refusal, dialog, page, page.ApplyButton(), dialog.CloseButton());
        });
    // Series 0 stands for the group's own row. The empty first callback makes the helper wait for
    // a group dialog instead of a series dialog.
    for (const Refusal& refusal : groupName)
        openProperties(0, tech, {}, [&](CGroupDialog& dialog) {
            refuse(refusal, dialog, *dialog.Sheet().NamePage(), dialog.Sheet().NamePage()->ApplyButton(),
                   dialog.CloseButton());
        });
    // The last step of each case, closing with No, is not followed by a snapshot of its own. This
    // one would show anything written there.
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
}

// A click on a check box's mark, as the mouse gives it.
void clickBox(QCheckBox* box)
{
    // The mark is at the left end of the box, so the point lies half the height in from the left:
    // (10, 10) for a box 20 pixels high. The middle of a wide box could miss both mark and text.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(box->height() / 2, box->height() / 2));
}

QPushButton* buttonNamed(QWidget& dialog, const QString& text)
{
    // text() returns a copy, so taking out the "&" that marks the shortcut key does not touch the
    // button's own caption. Hidden buttons are passed over, and null is returned when no visible
    // one matches.
    for (QPushButton* button : dialog.findChildren<QPushButton*>())
        if (button->text().remove('&') == text && button->isVisible())
            return button;
    return nullptr;
}

void choose(QListWidget* list, const std::string& text)
{
    // Matches the whole text, so a name that merely begins another one is not mistaken for it.
    // When nothing matches, the failed ASSERT leaves this helper with the list's current item as
    // it was.
    const auto found = list->findItems(QString::fromStdString(text), Qt::MatchExactly);
    ASSERT_FALSE(found.isEmpty()) << text;
    list->setCurrentItem(found.front());
}

TEST_F(RefusedSave, NoRefusalOfTheExchangeOrTradingStyleDialogsChangesTheFile)
{
    const long id = ImportTextSeries("ABC", kBarsWithASaturday);
    ASSERT_GT(id, 0);
    // The exchange is looked up through the series, which guarantees that the one edited below is
    // in use. That is what brings up the "Exchange In Use" question.
    const std::string exchange =
        ReadRow("SELECT e.[Name] FROM [Data] d JOIN [Exchanges] e ON e.[Exchange ID] = d.[Exchange ID] "
                "WHERE d.[Data ID] = ?",
                std::to_string(id));
    ASSERT_FALSE(exchange.empty()) << "an imported series trades on the default exchange";
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();
    // Names the table left out of the second pair of snapshots. The exchange dialogs are held to
    // the full snapshot; only the final check after the trading styles uses the reduced one.
    const std::set<std::string> remembered{"UDB Settings"};
    const userpath::PortfolioSnapshot beforeButSettings = SnapshotPortfolio(remembered);

    using dialogs::CExchangePropertiesDialog;
    const std::vector<Refusal> exchangeRefusals = {
        {"an empty name",
         [](QWidget& w) { userpath::TypeInto(dynamic_cast<CExchangePropertiesDialog&>(w).NameEdit(), ""); },
         {Answer::Ok},
         {"Exchange Name Required"}},
        {"another exchange's name",
         [](QWidget& w) { userpath::TypeInto(dynamic_cast<CExchangePropertiesDialog&>(w).NameEdit(), "NASDAQ"); },
         {Answer::Ok},
         {"Exchange Name In Use"}},
        {"no trading day after Yes to removing the bars",
         [](QWidget& w) {
             auto& dialog = dynamic_cast<CExchangePropertiesDialog&>(w);
             // A click toggles, so only the days that are ticked get one; clicking all seven would
             // tick the days that were off. The first answer accepts the removal of bars, and the
             // empty week must then still stop the save.
             for (int day = 0; day < 7; ++day)
                 if (dialog.DayBox(day)->isChecked())
                     clickBox(dialog.DayBox(day));
         },
         {Answer::Yes, Answer::Ok},
         {"Exchange In Use", "Enter Days of Week"}},
    };
    // The callbacks nest as the dialogs do: the outer one works the list, and each click on Edit
    // runs the inner one in the properties dialog before the loop goes on.
    const userpath::DialogWatch exchanges =
        WhenOpens<dialogs::CExchangeSelectionDialog>([&](dialogs::CExchangeSelectionDialog& list) {
            for (const Refusal& refusal : exchangeRefusals) {
                SCOPED_TRACE(refusal.what);
                // Selected anew in every round, so the loop does not depend on what the list has
                // current after a properties dialog closes.
                choose(list.List(), exchange);
                const userpath::DialogWatch properties =
                    WhenOpens<CExchangePropertiesDialog>([&](CExchangePropertiesDialog& dialog) {
                        Dialogs().Clear();
                        for (Answer answer : refusal.answers)
                            Dialogs().QueueAnswer(answer);
                        refusal.edit(dialog);
                        userpath::Click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));
                        EXPECT_EQ(titles(), refusal.shown);
                        EXPECT_TRUE(dialog.isVisible()) << "the entries stay for another try";
                        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
                        // The refused OK left the dialog open, so Cancel is what ends it and gives
                        // control back to the list.
                        userpath::Click(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel));
                    });
                userpath::Click(list.EditButton());
                // The checks sit in the inner callback, so this makes sure that it ran in this
                // round.
                EXPECT_TRUE(properties.Ran());
            }
            Dialogs().Clear();
            choose(list.List(), exchange);
            Dialogs().QueueAnswer(Answer::No); // "Delete Exchange"
            // The step holds either way: if Delete is disabled for this exchange nothing can
            // happen, and if it is enabled the queued No has to stop it.
            if (list.DeleteButton()->isEnabled())
                userpath::Click(list.DeleteButton());
            EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
            userpath::Click(buttonNamed(list, "Done"));
        });
    // The command opens the list, and everything set up above runs while it is open. The watch
    // therefore has to be complete by now.
    ASSERT_TRUE(Trigger(app::kCmdDefineExchanges));
    EXPECT_TRUE(exchanges.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    // Compared once more with the dialogs closed and the program idle, which also takes in the
    // settings table.
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));

    using dialogs::CTradePropertiesDialog;
    // The returned function keeps the pointer and not a copy of the text, so whatever string is
    // passed must outlive the edit. The other style's name does, being declared before the cases
    // that use it.
    const auto styleName = [](const char* name) {
        return [=](QWidget& w) {
            userpath::TypeInto(dynamic_cast<CTradePropertiesDialog&>(w).SettingsPage()->GetControls().name, name);
        };
    };
    const userpath::DialogWatch styles =
        WhenOpens<dialogs::CTradeSelectionDialog>([&](dialogs::CTradeSelectionDialog& list) {
            // Two styles are needed: the first is the one edited, and the second lends the name
            // that collides.
            ASSERT_GE(list.List()->count(), 2);
            const std::string other = list.List()->item(1)->text().toStdString();
            const std::vector<Refusal> styleRefusals = {
                {"an empty name", styleName(""), {Answer::Ok}, {"Trading Style Name Needed"}},
                {"another style's name, Cancel to keeping the default",
                 styleName(other.c_str()),
                 {Answer::Cancel},
                 {"Keeping Original Default"}},
            };
            for (const Refusal& refusal : styleRefusals) {
                SCOPED_TRACE(refusal.what);
                // Both cases edit the first style. As the first case stored nothing, the second
                // starts from the same state.
                list.List()->setCurrentRow(0);
                const userpath::DialogWatch sheet =
                    WhenOpens<CTradePropertiesDialog>([&](CTradePropertiesDialog& dialog) {
                        Dialogs().Clear();
                        for (Answer answer : refusal.answers)
                            Dialogs().QueueAnswer(answer);
                        refusal.edit(dialog);
                        userpath::Click(dialog.OkButton());
                        EXPECT_EQ(titles(), refusal.shown);
                        EXPECT_TRUE(dialog.isVisible()) << "the entries stay for another try";
                        EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio()));
                        // Ready for a question that Cancel may raise about the edits. The titles
                        // were compared before this point, so such a box does not disturb the
                        // case.
                        Dialogs().QueueAnswer(Answer::Yes);
                        userpath::Click(dialog.CancelButton());
                    });
                userpath::Click(list.EditButton());
                EXPECT_TRUE(sheet.Ran());
            }
            userpath::Click(buttonNamed(list, "Done"));
        });
    ASSERT_TRUE(Trigger(app::kCmdDefineTradingStyles));
    EXPECT_TRUE(styles.Ran());
    ASSERT_TRUE(WaitUntilIdle());
    // Closing the list remembers its market type among the settings; nothing else changed.
    EXPECT_TRUE(userpath::SameTables(beforeButSettings, SnapshotPortfolio(remembered)));
}

// A field of the portfolio chosen as a style's trading value ("Select Other Fields...", Add New...)
// and deleted by a client on the bus before OK, for a stored style (Edit...) and a new one (Add
// New...): OK says "Field Deleted" once and stays with the user's edits; no row of the style is
// written, nor any naming the field.
TEST_F(RefusedSave, OkOnAStyleNamingAFieldAClientDeletedSaysFieldDeletedAndStoresNothing)
{
    // Builds a series long enough for moving averages of 3 and 4 days: 30 closes that run from 20
    // to 26 and start over.
    std::string bars = "Date,Close\n";
    QDate day(2025, 1, 6);
    // Steps over weekends: day 5 is Friday, so Friday 01/10 is followed by Monday 01/13, and any
    // other day by the next one.
    for (int i = 0; i < 30; ++i, day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1))
        bars += day.toString("MM/dd/yyyy").toStdString() + "," + std::to_string(20 + i % 7) + "\n";
    const long series = ImportTextSeries("WAVE", bars);
    ASSERT_GT(series, 0);
    constexpr long kMovingAverage = 200;
    // A second way into the running program: the test's dialogs and this client act on the same
    // portfolio, which lets a field disappear while a dialog still refers to it.
    userpath::BusClient client(App());
    ASSERT_TRUE(client.Ready());
    const QString seriesPath = client.SeriesPath("WAVE");
    // A statement without a "?" gets a condition that is true for the default parameter, so the
    // value passed along has a place. Such a statement must not have a WHERE of its own; one that
    // has a "?" is used as it stands.
    const auto count = [&](const std::string& select, const std::string& parameter = "x") {
        return ReadNumber(select + (select.find('?') == std::string::npos ? " WHERE ? = 'x'" : ""), parameter);
    };

    // Collects what happens inside the nested dialogs, so that the comparisons can be made after
    // all of them are closed. A failed check in the middle could otherwise leave a dialog open.
    struct Row {
        const char* style;
        bool stored;
        std::string name;    // typed over the style's name before OK
        std::string field;   // the average chosen as the trading value
        long fieldId = 0;    // the field the trading value names
        bool picked = false; // the sheet's trading value named it before the delete
        std::vector<std::string> told;
        bool stayed = false;
        bool editsKept = false;
        bool retried = false;                        // OK with another trading value closed the sheet
        long styleId = 0;                            // the style the sheet edits (0: a new one)
        // The counts before and after start from different values, -1 and -2, and the last two
        // from -1 where 0 is expected. If the callback never ran, the comparisons would fail
        // instead of passing on equal defaults.
        long styles = -1, rows = -1, styleRows = -1; // counts before OK
        long stylesAfter = -2, rowsAfter = -2, styleRowsAfter = -2, naming = -1, renamed = -1;
    };
    Row rows[] = {{"a stored style", true, "Renamed Alpha"}, {"a new style", false, "Beta"}};
    for (Row& row : rows) {
        // The two averages differ in length, 3 and 4, so each case has a field of its own to
        // delete and the second does not miss the one removed in the first.
        row.field = AddFunctionField(series, app::kCmdAddCalculationField, kMovingAverage, {row.stored ? "3" : "4"});
        ASSERT_FALSE(row.field.empty());
        ASSERT_TRUE(WaitUntilIdle());
    }

    using dialogs::CTradePropertiesDialog;
    const userpath::DialogWatch styles =
        WhenOpens<dialogs::CTradeSelectionDialog>([&](dialogs::CTradeSelectionDialog& list) {
            // The stored style: one the user made before, Alpha.
            const userpath::DialogWatch alpha = WhenOpens<CTradePropertiesDialog>([&](CTradePropertiesDialog& dialog) {
                userpath::TypeInto(dialog.SettingsPage()->GetControls().name, "Alpha");
                userpath::Click(dialog.OkButton());
                // If OK was refused, the sheet is cancelled so that the test can go on; the later
                // search for Alpha then reports the failure.
                if (dialog.isVisible())
                    dialog.PressCancel();
            });
            userpath::Click(list.AddButton());
            EXPECT_TRUE(alpha.Ran());
            for (Row& row : rows) {
                SCOPED_TRACE(row.style);
                const userpath::DialogWatch sheet =
                    WhenOpens<CTradePropertiesDialog>([&](CTradePropertiesDialog& dialog) {
                        const long styleId = dialog.WorkingStyle().m_tradingStyleId;
                        // An id of 0 marks a style that has no row yet, so Edit must bring a
                        // nonzero id and Add a zero.
                        EXPECT_EQ(styleId != 0, row.stored);
                        row.styleId = styleId;
                        dialogs::CTradeFieldsPage& page = *dialog.FieldsPage();
                        EXPECT_TRUE(dialog.SetActivePage(&page));
                        // The trading value's own list: what it held taken off, the average added.
                        const userpath::DialogWatch fields =
                            WhenOpens<dialogs::CTradeFieldsDialog>([&](dialogs::CTradeFieldsDialog& chosen) {
                                // Empties the list first, so that the average ends up as the only
                                // trading field. The loop relies on Remove being disabled once
                                // nothing is left to take off.
                                while (chosen.RemoveButton()->isEnabled())
                                    userpath::Click(chosen.RemoveButton());
                                const userpath::DialogWatch picker =
                                    WhenOpens<dialogs::CSelectionDialog>([&](dialogs::CSelectionDialog& pick) {
                                        pick.Tree()->CollectAll();
                                        QTreeWidgetItem* item = pick.Tree()->FindItem(row.field);
                                        // A failed ASSERT would merely return and leave the picker
                                        // open. Recording the failure and rejecting the dialog
                                        // lets the test run to its end.
                                        if (!item) {
                                            ADD_FAILURE() << "no " << row.field << " to pick";
                                            return pick.reject();
                                        }
                                        pick.Tree()->setCurrentItem(item);
                                        userpath::Click(pick.OkButton());
                                    });
                                userpath::Click(buttonNamed(chosen, "Add New..."));
                                EXPECT_TRUE(picker.Ran());
                                userpath::Click(buttonNamed(chosen, "OK"));
                                // Closes the list should OK have kept it open, so that the sheet
                                // beneath can be reached again.
                                if (chosen.isVisible())
                                    chosen.reject();
                            });
                        // Choosing this entry is what opens the list of fields, so the watch for
                        // it had to be set up first.
                        userpath::ChooseItem(page.Combo(0), "Select Other Fields...");
                        EXPECT_TRUE(fields.Ran());
                        const auto& value = dialog.WorkingStyle().m_tradingFields[0];
                        // The working style must hold exactly this field with a real id. Without
                        // this check the case could pass although the style never named the field
                        // to be deleted.
                        row.picked = value.size() == 1 && value[0].m_fieldName == row.field && value[0].m_fieldId > 0;
                        if (row.picked)
                            row.fieldId = value[0].m_fieldId;
                        userpath::TypeInto(dialog.SettingsPage()->GetControls().name, QString::fromStdString(row.name));

                        // The client finds the field by name below the series and deletes it while
                        // the sheet is open, so the sheet's working copy goes on naming a field
                        // that is gone.
                        const QString fieldPath = userpath::BusClient::PathOf(
                            client.Call(seriesPath, "FindField", {QString::fromStdString(row.field)}));
                        const QDBusMessage reply = client.Call(fieldPath, "Delete");
                        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
                        // Counted after the delete and before OK. Any row the delete itself takes
                        // away is already missing here, so a difference afterwards can come from
                        // OK alone.
                        row.styles = count("SELECT count(*) FROM [Trading Styles]");
                        row.rows = count("SELECT count(*) FROM [Trading Fields]");
                        row.styleRows = count("SELECT count(*) FROM [Trading Fields] WHERE [Trading Style ID] = ?",
                                              std::to_string(styleId));
                        // Only boxes from this index on belong to the OK click; those recorded
                        // earlier are not charged to it.
                        const size_t boxes = Dialogs().Boxes().size();
                        userpath::Click(dialog.OkButton());
                        for (size_t i = boxes; i < Dialogs().Boxes().size(); ++i)
                            row.told.push_back(Dialogs().Boxes()[i].title);
                        row.stayed = dialog.isVisible();
                        row.editsKept = dialog.SettingsPage()->GetControls().name->text().toStdString() == row.name;
                        row.stylesAfter = count("SELECT count(*) FROM [Trading Styles]");
                        row.rowsAfter = count("SELECT count(*) FROM [Trading Fields]");
                        row.styleRowsAfter = count("SELECT count(*) FROM [Trading Fields] WHERE [Trading Style ID] = ?",
                                                   std::to_string(styleId));
                        // Asks by the deleted field's id across all styles, so a row written for
                        // another style would be found as well.
                        row.naming = count("SELECT count(*) FROM [Trading Fields] WHERE [Field ID] = ?",
                                           std::to_string(row.fieldId));
                        row.renamed = count("SELECT count(*) FROM [Trading Styles] WHERE [Name] = ?", row.name);
                        // Another choice of the trading value, and OK again: the style is stored once.
                        QComboBox* value0 = page.Combo(0);
                        // Replaces the deleted field by the first entry of the list. The second OK
                        // then has to succeed with the name still typed, which shows that the
                        // refusal left the sheet usable.
                        userpath::ChooseItem(value0, value0->itemText(0));
                        userpath::Click(dialog.OkButton());
                        row.retried = !dialog.isVisible();
                        // Should the second OK be refused too, the sheet is cancelled so the list
                        // can be reached; the flag noted above reports it.
                        if (dialog.isVisible())
                            dialog.PressCancel();
                    });
                if (row.stored) {
                    // Accepts a line that carries more text after the name. The stored style is
                    // the first of the two cases, so it is still called Alpha at this point; the
                    // retry at its end renames it.
                    const auto found = list.List()->findItems("Alpha", Qt::MatchStartsWith);
                    ASSERT_FALSE(found.empty()) << "no Alpha in the list";
                    list.List()->setCurrentItem(found.front());
                    userpath::Click(list.EditButton());
                } else {
                    userpath::Click(list.AddButton());
                }
                EXPECT_TRUE(sheet.Ran());
            }
            userpath::Click(buttonNamed(list, "Done"));
        });
    ASSERT_TRUE(Trigger(app::kCmdDefineTradingStyles));
    EXPECT_TRUE(styles.Ran());
    ASSERT_TRUE(WaitUntilIdle());

    for (const Row& row : rows) {
        SCOPED_TRACE(row.style);
        EXPECT_TRUE(row.picked) << "the trading value named " << row.field << " before the delete";
        EXPECT_EQ(row.told, std::vector<std::string>{"Field Deleted"});
        EXPECT_TRUE(row.stayed) << "OK closed the sheet";
        EXPECT_TRUE(row.editsKept) << "the name typed is still there";
        EXPECT_EQ(row.stylesAfter, row.styles) << "no style was added";
        EXPECT_EQ(row.rowsAfter, row.rows) << "no trading field row was written";
        EXPECT_EQ(row.styleRowsAfter, row.styleRows);
        EXPECT_EQ(row.naming, 0) << "a row names the deleted field";
        EXPECT_EQ(row.renamed, 0) << "the name typed was stored";
        // Confirms the premise of the case: the field is gone from the table, so OK met a field
        // that was deleted and not one that was merely unselected.
        EXPECT_EQ(count("SELECT count(*) FROM [Fields] WHERE [Field ID] = ?", std::to_string(row.fieldId)), 0)
            << "the client's delete was made";
    }
    // The retries: the stored style renamed in its own row, the new one added once.
    EXPECT_TRUE(rows[0].retried && rows[1].retried);
    EXPECT_EQ(count("SELECT count(*) FROM [Trading Styles] WHERE [Name] = ?", "Alpha"), 0);
    // The row that bears the new name has the id the sheet opened with: the rename updated the
    // style in place instead of adding another.
    EXPECT_EQ(count("SELECT [Trading Style ID] FROM [Trading Styles] WHERE [Name] = ?", rows[0].name), rows[0].styleId);
    EXPECT_EQ(count("SELECT count(*) FROM [Trading Styles] WHERE [Name] = ?", rows[1].name), 1);
    // The second case took its count after Alpha had been renamed and before Beta was stored, so
    // exactly one more style is expected at the end.
    EXPECT_EQ(count("SELECT count(*) FROM [Trading Styles]"), rows[1].styles + 1);
}

} // namespace
