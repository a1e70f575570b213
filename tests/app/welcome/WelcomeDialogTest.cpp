/*
 * Drives the welcome dialog with keys, mouse events and direct calls, and checks its page, its
 * entries, its hot entry and the result codes it posts. The fixture's Open builds a dialog and a
 * signal spy on it, and Posted runs the event loop before reading the codes, since they arrive
 * late. Page changes are visible at once, without that round of events. The last test covers the
 * other end: a recording host shows which frame actions a result number leads to, and in what
 * order.
 */
#include "app/welcome/WelcomeDialog.h"
#include "app/welcome/WelcomeHost.h"

#include "widgets/QtTestApp.h"

#include <QApplication>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WelcomeDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application object must exist before the first QWidget is built.
        ASSERT_NE(apptest::EnsureQtApp(), nullptr);
        m_owner = std::make_unique<QWidget>();
        m_owner->resize(800, 600);
        m_owner->show();
    }

    // Can be called again within a test: the new dialog and spy replace the old ones, so Posted
    // starts from nothing. The spy is connected before Show, so a result posted while showing is
    // counted too.
    void Open(int page)
    {
        m_welcome = std::make_unique<CWelcomeDialog>(page, m_owner.get());
        m_spy = std::make_unique<QSignalSpy>(m_welcome.get(), &CWelcomeDialog::resultPosted);
        m_welcome->Show(page);
    }

    void MoveTo(const QPoint& point)
    {
        // Sent straight to the dialog with no button held, so it counts as hovering and does not
        // depend on where the real cursor is.
        QMouseEvent event(QEvent::MouseMove, point, m_welcome->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QApplication::sendEvent(m_welcome.get(), &event);
    }

    void Key(Qt::Key key) { QTest::keyClick(m_welcome.get(), key); }

    // Results posted so far (they arrive with the next round of events).
    std::vector<int> Posted()
    {
        QCoreApplication::processEvents();
        // The spy is not emptied here, so a call returns all codes since Open or the last
        // m_spy->clear(), in the order posted.
        std::vector<int> codes;
        for (const auto& call : *m_spy)
            codes.push_back(call.at(0).toInt());
        return codes;
    }

    QString HotText() const
    {
        // A negative menu index means that nothing is hot; the entry index must not be used then,
        // and the text is empty.
        const auto [menu, entry] = m_welcome->HotEntry();
        if (menu < 0)
            return {};
        return m_welcome->Menus()[menu]->entries[entry].text;
    }

    QStringList Texts(int menu = 0) const
    {
        QStringList texts;
        for (const auto& entry : m_welcome->Menus().at(menu)->entries)
            texts << entry.text;
        return texts;
    }

    // Members are destroyed in reverse order: the spy, then the dialog, then the owner that the
    // dialog was given. Keep this order, so that the dialog never outlives its owner.
    std::unique_ptr<QWidget> m_owner;
    std::unique_ptr<CWelcomeDialog> m_welcome;
    std::unique_ptr<QSignalSpy> m_spy;
};

TEST_F(WelcomeDialogTest, PagesCarryTheirEntries)
{
    Open(CWelcomeDialog::kPageWelcome);
    ASSERT_EQ(m_welcome->Menus().size(), 1u);
    EXPECT_EQ(Texts(),
              QStringList({"Welcome Video", "Step-by-Step Tutorials", "What's New in v4.0?", "Start Working"}));
    m_welcome->ShowPage(CWelcomeDialog::kPageAbout);
    EXPECT_EQ(Texts(),
              QStringList({"View Authors", "Visit Orvanta Web Site", "Visit Brelwick Web Site", "Return to Program"}));
    m_welcome->ShowPage(CWelcomeDialog::kPageTutorials);
    // The last entry depends on how the dialog was opened, not on the page just before: it was
    // opened on the welcome page, so it names that menu even though About was showing.
    EXPECT_EQ(Texts().last(), QStringLiteral("Return to the Welcome Menu"));
    // An unknown page number still gets a menu with one entry, so the user has a way out.
    m_welcome->ShowPage(4242);
    EXPECT_EQ(Texts(), QStringList({"Exit from This Menu"}));
    m_welcome->ShowPage(CWelcomeDialog::kPageSplash);
    EXPECT_TRUE(m_welcome->Menus().empty());
}

TEST_F(WelcomeDialogTest, OwnerIsDisabledWhileOpen)
{
    Open(CWelcomeDialog::kPageWelcome);
    // Opening disables the owner, which keeps input from the window behind, and Close has to
    // enable it again.
    EXPECT_FALSE(m_owner->isEnabled());
    EXPECT_TRUE(m_welcome->isEnabled());
    m_welcome->Close();
    EXPECT_TRUE(m_owner->isEnabled());
    EXPECT_FALSE(m_welcome->isVisible());
}

TEST_F(WelcomeDialogTest, EscapeReturnsByPage)
{
    Open(CWelcomeDialog::kPageWelcome);
    Key(Qt::Key_Escape);
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartWorking}));

    // Tutorials reached from the welcome menu go back to it.
    m_spy->clear();
    // A page number given as a result switches the page directly and posts nothing: only the code
    // of the later Escape is in the list below.
    m_welcome->SelectResult(CWelcomeDialog::kPageTutorials);
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageTutorials);
    Key(Qt::Key_Escape);
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageWelcome);
    EXPECT_EQ(Posted(), std::vector<int>({CFancyDialog::kResultReturn}));

    // The tutorials page opened by itself returns to the program.
    Open(CWelcomeDialog::kPageTutorials);
    // No welcome menu came before this page, so both the last entry and Escape lead back to the
    // program.
    EXPECT_EQ(Texts().last(), QStringLiteral("Return to Program"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartWorking}));
}

TEST_F(WelcomeDialogTest, ReturnToAboutShowsTheAboutPage)
{
    Open(CWelcomeDialog::kPageAbout);
    m_welcome->SelectResult(CWelcomeDialog::kPageAuthors);
    EXPECT_EQ(Texts(), QStringList({"Return to About"}));
    Key(Qt::Key_Down); // the only entry becomes hot
    Key(Qt::Key_Return);
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageAbout);
    Key(Qt::Key_Escape);
    // Two codes in order: the first from Return on the Authors page, the second from Escape on
    // About. Going to Authors posted none.
    EXPECT_EQ(Posted(), std::vector<int>({CFancyDialog::kResultReturn, CWelcomeDialog::kResultStartWorking}));
}

TEST_F(WelcomeDialogTest, SplashEndsInStartWorkingOrTheRequestedPage)
{
    Open(CWelcomeDialog::kPageSplash);
    EXPECT_TRUE(m_welcome->IsSplashRunning());
    Key(Qt::Key_Escape);
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartWorking}));

    Open(CWelcomeDialog::kPageSplash);
    m_welcome->FinishSplash();
    EXPECT_FALSE(m_welcome->IsSplashRunning());
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartWorking}));

    // The welcome menu asked for during the splash comes when it ends, with the start-up line.
    Open(CWelcomeDialog::kPageSplash);
    // Show during the splash only notes the page; the splash stays current until FinishSplash.
    m_welcome->Show(CWelcomeDialog::kPageWelcome);
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageSplash);
    m_welcome->FinishSplash();
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageWelcome);
    ASSERT_EQ(m_welcome->Menus().size(), 2u);
    EXPECT_EQ(Texts(1), QStringList({"Change Startup Behavior"}));
    // The requested page takes the place of the start-working result that a splash with no request
    // posts.
    EXPECT_TRUE(Posted().empty());
}

TEST_F(WelcomeDialogTest, ArrowsAndTabMoveTheHotEntry)
{
    Open(CWelcomeDialog::kPageWelcome);
    // With nothing hot, Left or Up starts at the last entry and Right or Down at the first.
    Key(Qt::Key_Left);
    EXPECT_EQ(HotText(), QStringLiteral("Start Working"));
    m_welcome->SetHotEntry(-1, -1);
    Key(Qt::Key_Right);
    EXPECT_EQ(HotText(), QStringLiteral("Welcome Video"));
    // Two steps down go from entry 0 to entry 2, and the Up after them to entry 1.
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(HotText(), QStringLiteral("What's New in v4.0?"));
    Key(Qt::Key_Up);
    EXPECT_EQ(HotText(), QStringLiteral("Step-by-Step Tutorials"));
    Key(Qt::Key_Left);
    Key(Qt::Key_Left); // nothing before the first entry
    EXPECT_EQ(HotText(), QStringLiteral("Welcome Video"));
    Key(Qt::Key_Tab); // one menu: Tab stays
    EXPECT_EQ(HotText(), QStringLiteral("Welcome Video"));
    Key(Qt::Key_Space);
    EXPECT_EQ(m_welcome->CurrentPage(), CWelcomeDialog::kPageWelcome); // the video "played", menu again

    // With the start-up line, Tab moves between the two menus and wraps.
    Open(CWelcomeDialog::kPageSplash);
    m_welcome->Show(CWelcomeDialog::kPageWelcome);
    m_welcome->FinishSplash();
    // The last entry is now that of the second menu, so Up from nothing lands there instead of on
    // Start Working.
    Key(Qt::Key_Up);
    EXPECT_EQ(HotText(), QStringLiteral("Change Startup Behavior"));
    // Wraps from menu 1 to the first entry of menu 0; the next Tab goes to menu 1 again, where
    // Return posts its result.
    Key(Qt::Key_Tab);
    EXPECT_EQ(HotText(), QStringLiteral("Welcome Video"));
    Key(Qt::Key_Tab);
    Key(Qt::Key_Return);
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartupOptions}));
}

TEST_F(WelcomeDialogTest, MouseHotEntryDragBandAndRelease)
{
    Open(CWelcomeDialog::kPageWelcome);
    bool played = false;
    // Set to true only if the player is handed the dialog itself as its owner.
    m_welcome->SetWelcomeVideoPlayer([&](QWidget* owner) { played = owner == m_welcome.get(); });
    const QRect start = m_welcome->Menus()[0]->entries[3].rect;
    MoveTo(start.center());
    EXPECT_EQ(HotText(), QStringLiteral("Start Working"));

    const QRect video = m_welcome->Menus()[0]->entries[0].rect;
    MoveTo(video.center());
    EXPECT_EQ(HotText(), QStringLiteral("Welcome Video"));
    QTest::mouseClick(m_welcome.get(), Qt::LeftButton, Qt::NoModifier, video.center());
    EXPECT_TRUE(played);
    // Makes Start Working hot again, which the press below relies on.
    MoveTo(start.center());

    // Over a hot entry a press in the top band is no drag: the release selects the entry.
    const QPoint before = m_welcome->pos();
    QTest::mousePress(m_welcome.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(m_welcome.get(), Qt::LeftButton, Qt::NoModifier, QPoint(25, 25));
    EXPECT_EQ(m_welcome->pos(), before);
    // The only code since Open, so the click that played the video posted none.
    EXPECT_EQ(Posted(), std::vector<int>({CWelcomeDialog::kResultStartWorking}));

    // Without a hot entry the band drags the window by the distance moved.
    m_welcome->SetHotEntry(-1, -1);
    QTest::mousePress(m_welcome.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseRelease(m_welcome.get(), Qt::LeftButton, Qt::NoModifier, QPoint(25, 15));
    // From the press at (5, 5) to the release at (25, 15) is (20, 10). No move event comes
    // between, so the release alone must apply the distance.
    EXPECT_EQ(m_welcome->pos(), before + QPoint(20, 10));
}

// The frame's side: records what a result made it do.
class RecordingHost : public WelcomeHost {
public:
    bool IsWelcomeOpen() const override { return open; }
    void CloseWelcome() override { calls << "close"; }
    void VisitSite(Site site) override { calls << (site == Site::Maker ? "maker" : "product"); }
    void OpenWorkDirectoryFromWelcome() override { calls << "work"; }
    void ShowOptionsSheet() override { calls << "options"; }
    void ResizeForHelpPanel(int helpId) override { calls << QStringLiteral("help %1").arg(helpId); }

    bool open = true;
    // Kept in call order, so comparing the list also checks that the welcome closes before what
    // follows it.
    QStringList calls;
};

TEST(WelcomeResultTest, FrameCarriesOutEachResult)
{
    // Result numbers are written out, so a changed constant shows up here. Item 7 leaves the
    // welcome open, 999 does nothing but close it, and -1 and 1000 do nothing at all.
    const std::vector<std::pair<int, QStringList>> cases = {
        {1, {"maker"}},
        {2, {"product"}},
        {3, {"close"}},
        {4, {"close", "work"}},
        {6, {"close", "options"}},
        {7, {"help 105"}},
        {8, {"close", "help 107"}},
        {11, {"close", "help 111"}},
        {13, {"close", "help 113"}},
        {999, {"close"}},
        {-1, {}},
        {1000, {}},
    };
    for (const auto& [item, expected] : cases) {
        // A new host for each case, so calls do not add up across rows.
        RecordingHost host;
        welcome::HandleWelcomeResult(host, item);
        EXPECT_EQ(host.calls, expected) << item;
    }
    RecordingHost closed;
    // Item 4 closes and opens the work directory in the table above; with no welcome open the same
    // item must do nothing.
    closed.open = false;
    welcome::HandleWelcomeResult(closed, 4);
    EXPECT_TRUE(closed.calls.isEmpty());
}

} // namespace
