// The property-sheet layer driven as a user would: tab clicks, wizard buttons, Esc, pages that
// refuse, skip themselves, or come and go while the sheet runs.

#include "ScriptedDialogs.h"

#include "dialogs/sheet/PropertyPage.h"
#include "dialogs/sheet/PropertySheet.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using dialogs::PropertyPage;
using dialogs::PropertySheet;
using dialogs::test::ScriptedDialogs;

namespace {

// A page that logs every hook into a shared log and behaves as its settings say. Its one edit
// must not be empty when the page is left, as a real page validates its values.
class LogPage : public PropertyPage {
public:
    // The page keeps references to the log and the dialogs, so both must live as long as its hooks
    // can still be called.
    LogPage(const QString& name, std::vector<std::string>& log, ScriptedDialogs& dialogs)
        : PropertyPage(name), m_log(log), m_dialogs(dialogs)
    {
        auto* layout = new QVBoxLayout(this);
        m_edit = new QLineEdit(this);
        // The starting text lets the page be left by default; a test that wants a refusal clears
        // the edit first. Since setText does not emit textEdited, the page also starts unmodified.
        m_edit->setText("x");
        layout->addWidget(m_edit);
        // Only typing emits textEdited, so a test needs key clicks, not setText or clear, to mark
        // the page modified.
        connect(m_edit, &QLineEdit::textEdited, this, [this] { SetModified(); });
    }

    // A page that skips still logs "enter" but is never left, so its log shows an "enter" with no
    // "leave" after it.
    bool skip = false;
    bool applyOk = true;
    bool askDiscard = false;
    // These are handed to the sheet at each activation in wizard mode, so a change made while the
    // page is active shows only when OnSetActive runs again.
    unsigned buttons = PropertySheet::WizardBack | PropertySheet::WizardNext;
    WizardMove next = WizardMove::Default();
    // This runs before the move is returned, so pages it inserts are already in the sheet when the
    // sheet acts on the answer.
    std::function<void()> onNext;

    QLineEdit* Edit() const { return m_edit; }

    bool OnSetActive() override
    {
        Log("enter");
        if (skip)
            return false;
        // The buttons are set only after the skip test, so a page that declines to be shown leaves
        // the sheet's buttons alone.
        if (Sheet() != nullptr && Sheet()->GetMode() == PropertySheet::Mode::Wizard)
            Sheet()->SetWizardButtons(buttons);
        return true;
    }
    bool OnKillActive() override
    {
        // Logging comes before the check, so a refused leave is in the log just like an accepted
        // one.
        Log("leave");
        if (!m_edit->text().isEmpty())
            return true;
        m_dialogs.Warn(this, "Value Required", "Enter a value for " + Title().toStdString() + ".");
        return false;
    }
    bool OnApply() override
    {
        Log("apply");
        return applyOk;
    }
    bool OnQueryCancel() override
    {
        Log("query-cancel");
        // The question is asked only when askDiscard is set; otherwise the page agrees at once and
        // no queued answer is needed.
        return !askDiscard || m_dialogs.AskYesNo(this, "Discard changes?", "Discard any changes made to this dialog?");
    }
    void OnCancel() override { Log("cancel"); }
    WizardMove OnWizardNext() override
    {
        Log("next");
        if (onNext)
            onNext();
        return next;
    }
    bool OnWizardFinish() override
    {
        Log("finish");
        return true;
    }

private:
    // An entry is the page's title and the hook, for example "A:leave", so one log shows the order
    // of calls across pages.
    void Log(const char* what) { m_log.push_back(Title().toStdString() + ":" + what); }

    std::vector<std::string>& m_log;
    ScriptedDialogs& m_dialogs;
    QLineEdit* m_edit;
};

class PropertySheetTest : public ::testing::Test {
protected:
    // The fixture owns the page and the test gets a plain pointer. The pointer stays good as more
    // pages are made, because a growing vector moves the unique_ptrs and not the pages.
    LogPage* MakePage(const QString& name)
    {
        m_pages.push_back(std::make_unique<LogPage>(name, m_log, m_dialogs));
        return m_pages.back().get();
    }
    // The log is cleared after the sheet is shown, so the first page's activation is left out and
    // expected logs begin with the test's own actions. The caller owns the sheet and must let it
    // go before the fixture's pages.
    std::unique_ptr<PropertySheet> MakeSheet(PropertySheet::Mode mode, const std::vector<LogPage*>& pages)
    {
        auto sheet = std::make_unique<PropertySheet>(mode, "Sheet");
        for (LogPage* page : pages)
            sheet->AddPage(page);
        sheet->show();
        m_log.clear();
        return sheet;
    }

    // Pages outlive the sheets: the sheet only borrows them.
    std::vector<std::unique_ptr<LogPage>> m_pages;
    std::vector<std::string> m_log;
    ScriptedDialogs m_dialogs;
};

using Log = std::vector<std::string>;

TEST_F(PropertySheetTest, TabbedPageRefusesToBeLeftUntilItsValueIsGiven)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    auto sheet = MakeSheet(PropertySheet::Mode::Tabbed, {a, b});
    // Clearing happens once the page is active, so what it blocks is leaving the page, not showing
    // it.
    a->Edit()->clear();

    sheet->TabBar()->setCurrentIndex(1); // the user clicks the second tab
    EXPECT_EQ(sheet->ActivePage(), a);
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 0) << "the tab goes back to the page that stays";
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Value Required"});
    // A refused leave ends the switch before B's OnSetActive, so B does not count as visited.
    EXPECT_FALSE(sheet->WasVisited(b));

    QTest::keyClicks(a->Edit(), "5");
    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->ActivePage(), b);
    // The two "A:leave" entries are the refused click and the accepted one; B is entered once,
    // after the second.
    EXPECT_EQ(m_log, (Log{"A:leave", "A:leave", "B:enter"}));
}

TEST_F(PropertySheetTest, TabbedOkAppliesOnlyVisitedPagesAndStopsOnARefusal)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    LogPage* c = MakePage("C");
    auto sheet = MakeSheet(PropertySheet::Mode::Tabbed, {a, b, c});
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    QTest::keyClicks(a->Edit(), "1");
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled()) << "an edited page enables Apply";

    // This makes B a visited page while C stays unvisited, which is the difference OK has to
    // respect below.
    sheet->SetActivePage(b);
    b->applyOk = false;
    m_log.clear();
    QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    EXPECT_TRUE(sheet->isVisible()) << "a page that fails to apply keeps the sheet open";
    EXPECT_EQ(sheet->ActivePage(), b);
    // The active page is asked to be left first, then the visited pages apply in page order until
    // one refuses.
    EXPECT_EQ(m_log, (Log{"B:leave", "A:apply", "B:apply"}));

    b->applyOk = true;
    m_log.clear();
    QTest::mouseClick(sheet->OkButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    // The second OK starts over: A applies again although it succeeded the first time, so OnApply
    // must bear being repeated.
    EXPECT_EQ(m_log, (Log{"B:leave", "A:apply", "B:apply"})) << "C was never shown, so it is not applied";
    EXPECT_FALSE(a->IsModified());
}

TEST_F(PropertySheetTest, CancelAsksTheActivePageAndEscCancelsToo)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    auto sheet = MakeSheet(PropertySheet::Mode::Tabbed, {a, b});
    a->askDiscard = true;

    // Answers are queued before the key or click, because the question is asked and answered
    // inside that call.
    m_dialogs.QueueAnswer(ScriptedDialogs::Answer::No);
    QTest::keyClick(sheet.get(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());

    m_dialogs.QueueAnswer(ScriptedDialogs::Answer::Yes);
    QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), QDialog::Rejected);
    EXPECT_EQ(m_dialogs.Titles(), (std::vector<std::string>{"Discard changes?", "Discard changes?"}));
    // Each attempt asks once, but "A:cancel" comes only after the Yes; the No ended the first
    // attempt at the query.
    EXPECT_EQ(m_log, (Log{"A:query-cancel", "A:query-cancel", "A:cancel"})) << "B was never visited";
}

TEST_F(PropertySheetTest, WizardSkipsPagesBothWaysAndFollowsThePageButtons)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    LogPage* c = MakePage("C");
    LogPage* d = MakePage("D");
    // Without WizardBack in its set, the first page leaves the Back button disabled.
    a->buttons = PropertySheet::WizardNext;
    b->skip = true;
    // WizardDisabledFinish puts Finish in place of Next but greyed, for a last page whose input is
    // not complete yet.
    d->buttons = PropertySheet::WizardBack | PropertySheet::WizardDisabledFinish;
    auto sheet = MakeSheet(PropertySheet::Mode::Wizard, {a, b, c, d});
    EXPECT_FALSE(sheet->BackButton()->isEnabled());
    EXPECT_TRUE(sheet->NextButton()->isEnabled());

    QTest::mouseClick(sheet->NextButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->ActivePage(), c) << "B skips itself";
    EXPECT_TRUE(sheet->BackButton()->isEnabled());
    QTest::mouseClick(sheet->NextButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->ActivePage(), d);
    EXPECT_TRUE(sheet->FinishButton()->isVisibleTo(sheet.get()));
    EXPECT_FALSE(sheet->NextButton()->isVisibleTo(sheet.get())) << "Finish takes Next's place";
    EXPECT_FALSE(sheet->FinishButton()->isEnabled());
    EXPECT_FALSE(sheet->PressFinish()) << "a disabled Finish does nothing";

    m_log.clear();
    QTest::mouseClick(sheet->BackButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->BackButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->ActivePage(), a) << "B is skipped going back as well";
    // Going back from C tries B, which logs "B:enter" and declines, so the sheet carries on to A.
    // B has no "leave" because it never became the active page.
    EXPECT_EQ(m_log, (Log{"D:leave", "C:enter", "C:leave", "B:enter", "A:enter"}));

    // The last page enables Finish once its input is complete.
    sheet->SetActivePage(d);
    // The buttons must be set after the activation, since D's OnSetActive has just put back its
    // disabled Finish.
    sheet->SetWizardButtons(PropertySheet::WizardBack | PropertySheet::WizardFinish);
    m_log.clear();
    QTest::mouseClick(sheet->FinishButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(m_log, (Log{"D:leave", "D:finish"})) << "Finish applies nothing by itself";
}

TEST_F(PropertySheetTest, WizardStaysWhenThePageRefusesOrNoPageAcceptsAndJumpsWhereAsked)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    LogPage* c = MakePage("C");
    auto sheet = MakeSheet(PropertySheet::Mode::Wizard, {a, b, c});

    // An empty value makes the leave check refuse, which stops Next just as it stops a tab click.
    a->Edit()->clear();
    EXPECT_FALSE(sheet->PressNext());
    EXPECT_EQ(sheet->ActivePage(), a);
    EXPECT_EQ(m_dialogs.Titles(), std::vector<std::string>{"Value Required"});

    a->Edit()->setText("ok");
    // With a valid value the leave check passes, so here it is the page's own answer to Next that
    // holds the wizard.
    a->next = PropertyPage::WizardMove::Stay();
    EXPECT_FALSE(sheet->PressNext());
    EXPECT_EQ(sheet->ActivePage(), a);

    a->next = PropertyPage::WizardMove::Jump(c);
    EXPECT_TRUE(sheet->PressNext());
    EXPECT_EQ(sheet->ActivePage(), c);
    // The jump goes straight from A to C and never offers B the activation.
    EXPECT_FALSE(sheet->WasVisited(b));

    // Past the last page nothing accepts: the wizard stays and the page sets its buttons again.
    sheet->SetWizardButtons(PropertySheet::WizardNext);
    c->buttons = PropertySheet::WizardBack | PropertySheet::WizardNext;
    EXPECT_FALSE(sheet->PressNext());
    EXPECT_EQ(sheet->ActivePage(), c);
    EXPECT_EQ(sheet->WizardButtons(), c->buttons);
}

TEST_F(PropertySheetTest, PagesAddedAndRemovedWhileTheWizardRuns)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    LogPage* extra = MakePage("Extra");
    auto sheet = MakeSheet(PropertySheet::Mode::Wizard, {a, b});
    // A choice on the first page brings in a page of its own before the next one.
    a->onNext = [&] { sheet->InsertPage(1, extra); };
    ASSERT_TRUE(sheet->PressNext());
    EXPECT_EQ(sheet->ActivePage(), extra);
    EXPECT_EQ(sheet->PageCount(), 3);
    EXPECT_EQ(extra->Sheet(), sheet.get());

    // Removing the active page activates the one that follows and gives the page back.
    sheet->RemovePage(extra);
    EXPECT_EQ(sheet->ActivePage(), b);
    EXPECT_EQ(extra->Sheet(), nullptr);
    EXPECT_EQ(extra->parent(), nullptr);
    // B moves from index 2 to 1 and takes the place of the removed page, so the active index keeps
    // its number though the page changes.
    EXPECT_EQ(sheet->ActiveIndex(), 1);

    // Removing a page before the active one keeps the same page active.
    sheet->RemovePage(a);
    EXPECT_EQ(sheet->ActivePage(), b);
    // Here it is the other way round: the page stays and its index drops from 1 to 0.
    EXPECT_EQ(sheet->ActiveIndex(), 0);
}

TEST_F(PropertySheetTest, TabsFollowPagesThatComeGoOrAreDeleted)
{
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    auto sheet = MakeSheet(PropertySheet::Mode::Tabbed, {a, b});
    // This page is owned by the test itself and not made by MakePage, so that it can be destroyed
    // while the sheet still shows it.
    auto doomed = std::make_unique<LogPage>("Doomed", m_log, m_dialogs);
    sheet->AddPage(doomed.get());
    ASSERT_TRUE(sheet->SetActivePage(doomed.get()));
    EXPECT_EQ(sheet->TabBar()->count(), 3);

    doomed.reset(); // a page deleted by its owner while shown
    EXPECT_EQ(sheet->PageCount(), 2);
    EXPECT_EQ(sheet->TabBar()->count(), 2);
    // The deleted page was the last of three and has none after it, so the sheet falls back to the
    // one before, B at index 1.
    EXPECT_EQ(sheet->ActivePage(), b);
    EXPECT_EQ(sheet->TabBar()->currentIndex(), 1);

    a->SetTitle("Renamed");
    EXPECT_EQ(sheet->TabBar()->tabText(0), "Renamed");

    // The sheet goes before its pages without deleting them.
    sheet.reset();
    EXPECT_EQ(a->parent(), nullptr);
    EXPECT_EQ(b->Sheet(), nullptr);
}

TEST_F(PropertySheetTest, EmbeddedSheetIsAChildWithTabsAndNoButtons)
{
    QWidget pane;
    // The sheet is a child of the pane, yet it is deleted by hand below so that the pages' parent
    // can be checked while the pane still exists.
    auto* sheet = new PropertySheet(PropertySheet::Mode::Embedded, {}, &pane);
    LogPage* a = MakePage("A");
    LogPage* b = MakePage("B");
    sheet->AddPage(a);
    sheet->AddPage(b);
    pane.show();
    EXPECT_FALSE(sheet->isWindow());
    EXPECT_TRUE(sheet->isVisible());
    // An embedded sheet makes no buttons, so the accessors return null and callers have to allow
    // for that.
    EXPECT_EQ(sheet->OkButton(), nullptr);
    EXPECT_EQ(sheet->BackButton(), nullptr);

    sheet->TabBar()->setCurrentIndex(1);
    EXPECT_EQ(sheet->ActivePage(), b);
    m_log.clear();
    EXPECT_TRUE(sheet->PressApply());
    // Apply works without a button and follows the same order as OK: leave the active page, then
    // apply the visited ones.
    EXPECT_EQ(m_log, (Log{"B:leave", "A:apply", "B:apply"}));
    delete sheet;
    EXPECT_EQ(a->parent(), nullptr);
}

// An embedded sheet has no ending of its own: Escape in one of its pages, or a rejection of the
// sheet, ends the window that holds it, and the sheet itself never hides.
TEST_F(PropertySheetTest, EscapeInAnEmbeddedSheetEndsTheWindowThatHoldsIt)
{
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "reject");
        QDialog holder;
        auto* layout = new QVBoxLayout(&holder);
        auto* sheet = new PropertySheet(PropertySheet::Mode::Embedded, {}, &holder);
        layout->addWidget(sheet);
        LogPage* a = MakePage("A");
        sheet->AddPage(a);
        int rejected = 0;
        // Counting the signal, and not just looking at the holder, would show a rejection passed
        // on twice.
        QObject::connect(&holder, &QDialog::rejected, [&rejected] { ++rejected; });
        holder.show();
        m_log.clear();
        // The key goes to the line edit, where a user's focus would be; the other pass calls
        // reject on the sheet through its QDialog base.
        if (escape)
            QTest::keyClick(a->findChild<QLineEdit*>(), Qt::Key_Escape);
        else
            static_cast<QDialog*>(sheet)->reject();
        EXPECT_EQ(rejected, 1);
        EXPECT_FALSE(holder.isVisible());
        // isHidden tells whether the sheet itself was hidden; isVisible would be false here merely
        // because its holder is closed.
        EXPECT_FALSE(sheet->isHidden()) << "the sheet stays in its window";
        EXPECT_TRUE(m_log.empty()) << "the holder's own ending asks the pages what it asks";
        // The page belongs to the fixture, so it is taken back before the holder goes and destroys
        // its child sheet.
        sheet->RemovePage(a);
    }
}

} // namespace
