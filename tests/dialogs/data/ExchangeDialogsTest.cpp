// The exchange dialogs: a new exchange's calendar, the weekday boxes that describe sessions
// through midnight, the refusals of a save, and the one warning when an exchange in use changes,
// after which exactly the bars outside the new hours go.

#include "DataDialogFixture.h"
#include "dialogs/data/exchanges/ExchangePropertiesDialog.h"
#include "dialogs/data/exchanges/ExchangeSelectionDialog.h"
#include "foundation/time/Period.h"
#include "userpath/UserPath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>

namespace {

using dialogs::CExchangePropertiesDialog;
using dialogs::CExchangeSelectionDialog;
using Answer = dialogs::DialogServices::Answer;
using foundation::DateTime;

// Creates, edits and deletes exchanges through their two dialogs and checks the boxes raised, the
// stored exchange rows and the bars left in the series that use them. Most tests first save an
// exchange with newExchange and then open it again by its id. Edits are made on the controls, in
// places followed by a direct call of the handler, and bars are removed when the dialog is
// accepted. Answers are queued on the shared host in the order in which the questions come.
constexpr std::int32_t kFiveMinutes = 0x10005;

class ExchangeDialogsTest : public datatest::DataDialogFixture {
protected:
    // A Monday-to-Friday exchange saved through the dialog.
    long newExchange(const std::string& name)
    {
        // Id 0 opens the dialog for a new exchange; after the save ExchangeId() gives the id it
        // was stored under. The check is an EXPECT because a fatal assertion cannot be used in a
        // function that returns a value.
        CExchangePropertiesDialog dialog(m_host, 0);
        dialog.NameEdit()->setText(QString::fromStdString(name));
        EXPECT_TRUE(dialog.SaveExchange()) << ::testing::PrintToString(titles());
        return dialog.ExchangeId();
    }
    // The day boxes as text: per day "T" trading, "o"/"c" opens/closes checked, "-" when disabled.
    static std::string boxes(const CExchangePropertiesDialog& d)
    {
        // Day 0 is Sunday, and each day ends with a space. "To-c" reads: trading, opens checked
        // but locked, closes checked and free to change. "..-.-" is a day off with both boxes
        // locked.
        std::string out;
        for (int day = 0; day < 7; ++day) {
            out += d.DayBox(day)->isChecked() ? "T" : ".";
            out += d.OpensBox(day)->isChecked() ? "o" : ".";
            out += d.OpensBox(day)->isEnabled() ? "" : "-";
            out += d.ClosesBox(day)->isChecked() ? "c" : ".";
            out += d.ClosesBox(day)->isEnabled() ? "" : "-";
            out += " ";
        }
        return out;
    }
    // Gives weekday and time for each bar, in date order, with 0 for Sunday. SQLite wants a Julian
    // day: 2415020.5 is midnight of 1 January 1900, which is day 2 in the stored dates, hence the
    // 2 taken off. Monday 4 January 2010 at 10:00 gives "1 10:00".
    std::string barTimes(long id)
    {
        return rows("SELECT strftime('%w %H:%M', [Date] - 2 + 2415020.5) FROM [Data Series:" + std::to_string(id) +
                    "] ORDER BY [Date]");
    }
};

TEST_F(ExchangeDialogsTest, NewExchangeShowsTheWeekAndSavesItUnderAUniqueName)
{
    CExchangePropertiesDialog dialog(m_host, 0);
    EXPECT_EQ(dialog.NameEdit()->text(), "New Exchange");
    EXPECT_EQ(dialog.SymbolGroupCombo()->currentText(), "<None, Futures, or FOREX>");
    // Sunday and Saturday off; Monday must open and Friday must close on their own day.
    EXPECT_EQ(boxes(dialog), "..-.- To-c Toc Toc Toc Toc- ..-.- ");
    EXPECT_EQ(dialog.OpenEdit(1)->time(), QTime(9, 30));
    EXPECT_EQ(dialog.CloseEdit(5)->time(), QTime(16, 0));
    EXPECT_FALSE(dialog.OpenEdit(0)->isEnabled());

    const long first = newExchange("Test Exchange");
    ASSERT_GT(first, 0);
    // 1040187392 is 0x3E000000, bits 25 to 29, one for each day from Monday to Friday. Bit 24
    // would be Sunday.
    EXPECT_EQ(rows("SELECT [Name], [Flags], [Symbol Source Group ID] FROM [Exchanges] WHERE [Exchange ID] = " +
                   std::to_string(first)),
              "Test Exchange|1040187392|0\n");

    // The name differs from the stored one in case alone and must still count as taken.
    CExchangePropertiesDialog other(m_host, 0);
    other.NameEdit()->setText("test exchange");
    EXPECT_FALSE(other.SaveExchange());
    EXPECT_EQ(titles().back(), "Exchange Name In Use");
    CExchangePropertiesDialog same(m_host, first);
    EXPECT_EQ(same.NameEdit()->text(), "Test Exchange");
    EXPECT_TRUE(same.SaveExchange()) << "its own name is no clash";
}

TEST_F(ExchangeDialogsTest, SaveRefusalsKeepTheDialogOpen)
{
    // Each case spoils one thing in a fresh dialog and names the title of the box that must refuse
    // it.
    struct Case {
        const char* what;
        std::function<void(CExchangePropertiesDialog&)> edit;
        const char* title;
    };
    const std::vector<Case> cases = {
        {"empty name", [](auto& d) { d.NameEdit()->clear(); }, "Exchange Name Required"},
        {"no weekday",
         [](auto& d) {
             for (int day = 1; day <= 5; ++day) {
                 d.DayBox(day)->setChecked(false);
                 // The handler is called directly after the change, so the case does not depend on
                 // which event a user's click would raise.
                 d.OnDayChecked(day);
             }
         },
         "Enter Days of Week"},
        {"closes one minute before the next open",
         [](auto& d) {
             // One minute short of midnight, which the save must refuse.
             d.CloseEdit(5)->setTime(QTime(23, 59));
             d.OnCloseTimeKillFocus(5);
         },
         "Market Closed for One Minute"},
    };
    for (const Case& c : cases) {
        CExchangePropertiesDialog dialog(m_host, 0);
        // Shown first, since the visibility check after accept() would mean nothing for a dialog
        // that was never open.
        dialog.show();
        c.edit(dialog);
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(dialog.result(), 0) << c.what;
        // The titles pile up over the cases, so the last one belongs to this save.
        EXPECT_EQ(titles().back(), c.title) << c.what;
    }
    EXPECT_EQ(rows("SELECT count(*) FROM [Exchanges] WHERE [Name] = 'New Exchange'"), "0\n");
}

TEST_F(ExchangeDialogsTest, SessionsThroughMidnightLoadAndEditAsTheBoxesSay)
{
    // Sunday 17:00 to Friday 16:00 without a break.
    const long id = newExchange("Round The Clock");
    // Times are stored as fractions of a day: 17.0/24 is 17:00 and 86399.0/86400 is 23:59:59. A
    // close at that last second followed by an open at 0 on the next day counts as one unbroken
    // session. The flags 0x3F000000 add Sunday's bit to the five weekdays.
    m_db.Connection()->Exec("UPDATE [Exchanges] SET [Flags] = " + std::to_string(0x3F000000) +
                            ", [Open Time:0] = 17.0/24, [Close Time:0] = 86399.0/86400"
                            ", [Open Time:1] = 0, [Close Time:1] = 86399.0/86400"
                            ", [Open Time:2] = 0, [Close Time:2] = 86399.0/86400"
                            ", [Open Time:3] = 0, [Close Time:3] = 86399.0/86400"
                            ", [Open Time:4] = 0, [Close Time:4] = 86399.0/86400"
                            ", [Open Time:5] = 0, [Close Time:5] = 16.0/24 WHERE [Exchange ID] = " +
                            std::to_string(id));
    CExchangePropertiesDialog dialog(m_host, id);
    // Sunday must open because Saturday is off, and Friday must close for the same reason, so
    // those boxes are locked. The days between trade with neither box checked, as the session runs
    // through both midnights.
    EXPECT_EQ(boxes(dialog), "To-. T.. T.. T.. T.. T.c- ..-.- ");

    // Wednesday off in a Monday-to-Friday week: Tuesday closes and Thursday opens, both forced.
    CExchangePropertiesDialog week(m_host, newExchange("Week"));
    week.DayBox(3)->setChecked(false);
    week.OnDayChecked(3);
    EXPECT_EQ(boxes(week), "..-.- To-c Toc- ..-.- To-c Toc- ..-.- ");
}

TEST_F(ExchangeDialogsTest, ClosingEarlierWarnsOnceAndRemovesExactlyTheBarsAfterTheNewClose)
{
    const long id = newExchange("Intraday");
    // Monday 4 January 2010 and the Tuesday after.
    const long series =
        addSeries("FIVE", kFiveMinutes,
                  {DateTime(2010, 1, 4, 10, 0, 0), DateTime(2010, 1, 4, 11, 55, 0), DateTime(2010, 1, 4, 12, 5, 0),
                   DateTime(2010, 1, 4, 15, 55, 0), DateTime(2010, 1, 5, 15, 55, 0)},
                  id);
    // Daily bars carry no time of day. They serve as the control: new hours must not touch them.
    const long daily = addSeries("DAY", foundation::kPeriodDaily, {DateTime(2010, 1, 4), DateTime(2010, 1, 5)}, id);
    ASSERT_EQ(barTimes(series), "1 10:00\n1 11:55\n1 12:05\n1 15:55\n2 15:55\n");

    // The first answer goes to the warning about the exchange in use, the second to the copy
    // question.
    m_host.boxes.QueueAnswer(Answer::Yes);
    m_host.boxes.QueueAnswer(Answer::No); // no copy of the close time to other days
    CExchangePropertiesDialog dialog(m_host, id);
    dialog.show();
    dialog.CloseEdit(1)->setTime(QTime(12, 0));
    dialog.OnCloseTimeKillFocus(1);
    // A second change to the same exchange, which must not bring the warning again. Opening
    // earlier puts no bar outside the hours.
    dialog.OpenEdit(1)->setTime(QTime(9, 0));
    EXPECT_EQ(titles(), (std::vector<std::string>{"Exchange In Use", "Copy Close Time?"}));
    EXPECT_NE(m_host.boxes.Boxes().front().text.find("intraday data series"), std::string::npos);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Monday now closes at 12:00, so its 12:05 and 15:55 bars go and 11:55 stays. Tuesday keeps
    // its 15:55 bar because the copy to other days was declined.
    EXPECT_EQ(barTimes(series), "1 10:00\n1 11:55\n2 15:55\n");
    EXPECT_EQ(rows("SELECT count(*) FROM [Data Series:" + std::to_string(daily) + "]"), "2\n");
}

// A time typed whole into a picker is the time it holds, whatever section the caret was in; the
// copy question comes once per edited time, and not again once declined.
TEST_F(ExchangeDialogsTest, ATypedTimeIsTakenWholeAndTheCopyQuestionComesOncePerEdit)
{
    CExchangePropertiesDialog dialog(m_host, newExchange("Typed"));
    dialog.show();
    struct Case {
        const char* typed;
        QTime held;
    };
    // The cases include an hour without a leading zero and a time without seconds, which must be
    // held with 0 seconds.
    const Case cases[] = {{"00:00:00", QTime(0, 0, 0)},
                          {"10:05:07", QTime(10, 5, 7)},
                          {"9:45:00", QTime(9, 45, 0)},
                          {"16:00", QTime(16, 0, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QTimeEdit* open = dialog.OpenEdit(1);
        // Starts from a time whose hour, minute and second are all set, so a section left over
        // from it would show: "16:00" must not become 16:00:15.
        open->setTime(QTime(9, 30, 15));
        userpath::TypeInto(open, c.typed);
        // Return ends the typing; its question copies the time to the other days.
        m_host.boxes.QueueAnswer(Answer::Yes);
        QTest::keyClick(open, Qt::Key_Return);
        EXPECT_EQ(open->time(), c.held) << open->time().toString().toStdString();
    }
    // Return twice ends one edit: one question, declined; a later edit is not asked about.
    const size_t before = titles().size();
    // Leaves out the questions raised by the loop above and returns the later ones.
    const auto asked = [&] {
        const std::vector<std::string> all = titles();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
    };
    // One answer for two presses of Return, since the second press must not ask.
    m_host.boxes.QueueAnswer(Answer::No);
    QTimeEdit* close = dialog.CloseEdit(2);
    userpath::TypeInto(close, "15:30:00");
    QTest::keyClick(close, Qt::Key_Return);
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(asked(), (std::vector<std::string>{"Copy Close Time?"}));
    userpath::TypeInto(close, "15:45:00");
    QTest::keyClick(close, Qt::Key_Return);
    EXPECT_EQ(asked(), (std::vector<std::string>{"Copy Close Time?"})) << "declined: not asked again";
    // Declining stops the question, not the edit: the new time is still taken.
    EXPECT_EQ(close->time(), QTime(15, 45, 0));
    EXPECT_EQ(dialog.CloseEdit(3)->time(), QTime(16, 0, 0)) << "the other days keep theirs";
}

TEST_F(ExchangeDialogsTest, CancelAfterAgreeingToRemoveBarsRemovesNothing)
{
    const long id = newExchange("Intraday");
    const long series = addSeries("FIVE", kFiveMinutes, {DateTime(2010, 1, 4, 15, 55, 0)}, id);
    // Agrees to the warning that the earlier close raises, which makes WillRemoveBars() true.
    m_host.boxes.QueueAnswer(Answer::Yes);
    {
        // The dialog is gone before the bars are read, so the check also covers its destruction.
        CExchangePropertiesDialog dialog(m_host, id);
        dialog.CloseEdit(1)->setTime(QTime(12, 0));
        EXPECT_TRUE(dialog.WillRemoveBars());
        // The agreement only marks the bars for removal; leaving by reject() must drop it.
        dialog.reject();
    }
    EXPECT_EQ(barTimes(series), "1 15:55\n");
}

TEST_F(ExchangeDialogsTest, DeletingAsksProtectsAndReleasesTheSeriesReferences)
{
    const long used = newExchange("Used");
    const long spareA = newExchange("Spare A");
    const long spareB = newExchange("Spare B");
    addSeries("USE", foundation::kPeriodDaily, {DateTime(2010, 1, 4)}, used);
    // May be 0 when there is no default exchange; the check of the protected one is then skipped.
    const long defaultId = m_db.GetDefaultExchangeId();

    CExchangeSelectionDialog dialog(m_host);
    QListWidget* list = dialog.List();
    // Selects rows by the exchange id kept under Qt::UserRole, so neither names nor sort order
    // matter. The old selection is cleared first.
    auto select = [&](std::vector<long> ids) {
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            for (long id : ids)
                if (list->item(i)->data(Qt::UserRole).toLongLong() == id)
                    list->item(i)->setSelected(true);
    };
    // One exchange in use is enough to stop the deletion of a mixed selection.
    select({used, spareA});
    dialog.OnDelete();
    EXPECT_EQ(titles().back(), "Exchanges In Use");
    if (defaultId != 0) {
        select({defaultId});
        dialog.OnDelete();
        EXPECT_EQ(titles().back(), "Protected Exchange");
    }
    select({spareA, spareB});
    // With two rows selected there is no single exchange to edit, but both can be deleted.
    EXPECT_FALSE(dialog.EditButton()->isEnabled());
    EXPECT_TRUE(dialog.DeleteButton()->isEnabled());
    m_host.boxes.QueueAnswer(Answer::Yes);
    dialog.OnDelete();
    EXPECT_EQ(m_host.boxes.Boxes().back().text, "Are you sure that you want to delete the selected exchanges ?");
    EXPECT_EQ(rows("SELECT count(*) FROM [Exchanges] WHERE [Name] LIKE 'Spare%'"), "0\n");
    // The list must follow the table without the dialog being opened again.
    EXPECT_EQ(list->findItems("Spare A", Qt::MatchExactly).size(), 0);
    EXPECT_EQ(rows("SELECT count(*) FROM [Exchanges] WHERE [Exchange ID] = " + std::to_string(used)), "1\n");
}

TEST_F(ExchangeDialogsTest, AddNewSelectsTheNewExchangeAndEscapeEndsLikeDone)
{
    CExchangeSelectionDialog dialog(m_host);
    // Stands in for the properties dialog, which would wait for a user. It saves an exchange,
    // hands its id back through the reference and returns true to report the save.
    dialog.SetPropertiesRunner([this](long& id, QWidget*) {
        id = newExchange("AAA First By Name");
        return true;
    });
    dialog.OnAddNew();
    ASSERT_NE(dialog.List()->currentItem(), nullptr);
    EXPECT_EQ(dialog.List()->currentItem()->text(), "AAA First By Name");
    // Escape reaches a QDialog as reject(). Here it must give the accepted result.
    dialog.reject();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
