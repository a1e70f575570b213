/*
 * Checks the help list parser, the menu built from it, the video player's text and failure path,
 * and the filter on web addresses. The fixture gives each list test an empty temporary
 * installation and a manager wired to a recorder, so tests compare strings instead of meeting
 * modal boxes. List text goes through the manager into a tree of entries plus named contexts that
 * point into that tree, and the menu dialog is then built from those same entries. The video and
 * web tests need the Qt application but not the fixture.
 */
#include "TestPaths.h"
#include "app/help/HelpContextManager.h"
#include "app/help/HelpMenuDialog.h"
#include "app/help/VideoDialog.h"
#include "app/help/WebPage.h"

#include "widgets/QtTestApp.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace {

// Records the boxes and dialogs the help asked for.
class RecordingHelpUi : public HelpUi {
public:
    void ShowError(QWidget* owner, const std::string& caption, const std::string& text) override
    {
        (void)owner;
        // Each call becomes one string in a fixed format, so a test can compare the whole
        // sequence, order included, with a plain vector.
        calls.push_back("error " + caption + ": " + text);
    }
    void RunHelpMenu(QWidget* owner, const CHelpContext* context, const CHelpEntry* root, bool welcome) override
    {
        (void)owner, (void)root;
        // A null context stands for the menu of all topics and is recorded as "<all>". The welcome
        // flag adds a suffix, so PlayWelcomeVideo gives "menu <all> welcome".
        calls.push_back(std::string("menu ") + (context != nullptr ? context->name : "<all>") +
                        (welcome ? " welcome" : ""));
    }
    void RunVideo(QWidget* owner, const std::string& path) override
    {
        (void)owner;
        calls.push_back("video " + path);
    }
    std::vector<std::string> calls;
};

class HelpListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Widgets cannot be made without an application object, so this comes first. A failed
        // ASSERT here keeps the test body from running.
        ASSERT_NE(apptest::EnsureQtApp(), nullptr);
        ASSERT_TRUE(m_install.isValid());
        // The folder is still empty, so this manager starts without a tree. The trailing slash
        // matters because file and folder names are appended to the path as plain text.
        m_manager = std::make_unique<CHelpContextManager>(nullptr, m_install.path().toStdString() + "/", &m_ui);
    }

    void Read(const std::string& text)
    {
        // A fresh manager keeps one text's nodes out of the next. The old tree goes with the old
        // manager, so entry and context pointers taken before a Read must not be used after it.
        m_manager = std::make_unique<CHelpContextManager>(nullptr, m_install.path().toStdString() + "/", &m_ui);
        std::istringstream in(text);
        m_manager->ReadHelpList(in);
    }

    // The tree as "title(kind)[children]" siblings joined by spaces.
    static std::string Shape(const CHelpEntry* node)
    {
        std::string out;
        // Siblings are walked in the loop and children by recursion, so a null node gives an empty
        // string. A subgroup with two topics comes out as "Charts(2)[Make a chart(6) What bars
        // are(5)]".
        for (; node != nullptr; node = node->nextSibling.get()) {
            if (!out.empty())
                out += ' ';
            out += node->title + "(" + std::to_string(node->kind) + ")";
            if (node->firstChild)
                out += "[" + Shape(node->firstChild.get()) + "]";
        }
        return out;
    }

    QTemporaryDir m_install;
    // Declared before the manager, which keeps a pointer to it, so that it is destroyed after the
    // manager.
    RecordingHelpUi m_ui;
    std::unique_ptr<CHelpContextManager> m_manager;
};

// Besides the plain cases, the text holds a comment line, blank lines, spaces around the colon, an
// indented CONTEXT, a context without topics and a section whose keys must not become topics.
// Several tests count on its exact order and titles, so a change here shifts their expected
// indexes and shapes.
const char* const kHelpList = R"(// Orvanta help list
HELPTREE
Welcome: Welcome to Orvanta

HELPGROUP: Basics
Intro_Start   :   Getting started
HELPSUBGROUP: Charts
HowTo_Chart: Make a chart
Concept_Bars: What bars are
HELPSUBGROUP: Sheets
Tour_Sheet: A tour of the sheet
howto_lower: Lower case stays a topic
HELPGROUP: Systems
Approach_Signals: Signals
   CONTEXT  :   TaskMenu
HowTo_Chart
Concept_Bars
Intro_Start
CONTEXT: MessageMenu
FUTUREIDLIST
Anything: at all
HELPTREE
)";

TEST_F(HelpListTest, ReadsTheTreeAndContexts)
{
    Read(kHelpList);
    // The number is the kind: 1 for a group, 2 for a subgroup, and for a topic the prefix of its
    // name decides. Approach_ gives 4, Concept_ 5, HowTo_ 6 and Tour_ 7, while Intro_Start and
    // howto_lower fall back to 3, which shows that the prefix is matched by case.
    EXPECT_EQ(Shape(m_manager->Root()),
              "Welcome to Orvanta(3) Basics(1)[Getting started(3) Charts(2)[Make a chart(6) What bars are(5)] "
              "Sheets(2)[A tour of the sheet(7) Lower case stays a topic(3)]] Systems(1)[Signals(4)]");
    const CHelpEntry* chart = m_manager->FindEntry("HowTo_Chart");
    ASSERT_NE(chart, nullptr);
    // Topics under a subgroup keep the group as their parent.
    EXPECT_EQ(chart->parent->title, "Basics");
    EXPECT_EQ(m_manager->FindEntry("Welcome")->parent, nullptr);

    ASSERT_EQ(m_manager->Contexts().size(), 2u);
    const CHelpContext* tasks = m_manager->FindContext("TaskMenu");
    ASSERT_NE(tasks, nullptr);
    ASSERT_EQ(tasks->entries.size(), 3u);
    // A context refers to the tree's own node and not to a copy, hence the comparison of pointers.
    EXPECT_EQ(tasks->entries[0], chart);
    EXPECT_EQ(tasks->entries[2]->name, "Intro_Start");
    // FUTUREIDLIST closes this context before it gets a topic. It still exists, which differs from
    // the null returned for an unknown name.
    EXPECT_TRUE(m_manager->FindContext("MessageMenu")->entries.empty());
    EXPECT_EQ(m_manager->FindContext("taskmenu"), nullptr);
    EXPECT_EQ(m_manager->FindEntry("Anything"), nullptr);
}

TEST_F(HelpListTest, MalformedLinesEndTheReadingKeepingWhatCameBefore)
{
    // A context naming an unknown topic.
    Read("HELPTREE\nA_Topic: A\nCONTEXT: One\nA_Topic\nCONTEXT: Two\nMissing\nCONTEXT: Three\n");
    // Two is counted because it was created before its unknown topic stopped the reading; Three
    // comes after that point.
    EXPECT_EQ(m_manager->Contexts().size(), 2u);
    EXPECT_EQ(m_manager->FindContext("One")->entries.size(), 1u);
    EXPECT_EQ(m_manager->FindContext("Three"), nullptr);

    // A second tree after the first node.
    Read("HELPTREE\nA_Topic: A\nHELPTREE\nB_Topic: B\n");
    // The second HELPTREE stops the reading, so B is neither appended to the first tree nor put in
    // its place.
    EXPECT_EQ(Shape(m_manager->Root()), "A(3)");

    // A key before any section.
    Read("Stray: line\nHELPTREE\nA_Topic: A\n");
    // The stray key stops the reading on the first line, so the valid tree below it is not
    // reached.
    EXPECT_EQ(m_manager->Root(), nullptr);

    // A context before the tree has nodes.
    Read("CONTEXT: Early\nA_Topic\nHELPTREE\n");
    EXPECT_EQ(m_manager->Root(), nullptr);
    // Early itself is kept, although its topic cannot be found in a tree that has no nodes yet.
    EXPECT_EQ(m_manager->Contexts().size(), 1u);
}

TEST_F(HelpListTest, GroupBeforeAnyTopicStartsTheTree)
{
    Read("HELPTREE\nHELPGROUP: First\nA_Topic: A\nHELPSUBGROUP: Sub\nB_Topic: B\n");
    // The group becomes the root itself. Sub follows A as a sibling inside First, and B is nested
    // under Sub.
    EXPECT_EQ(Shape(m_manager->Root()), "First(1)[A(3) Sub(2)[B(3)]]");
}

TEST_F(HelpListTest, MissingFileLeavesAnEmptyManagerAndUnknownContextsShowAllTopics)
{
    EXPECT_EQ(m_manager->Root(), nullptr);
    m_manager->ShowContext(nullptr, "TaskMenu");
    // An unknown context is reported first, and then the menu opens on all topics, so the user
    // still gets help.
    EXPECT_EQ(m_ui.calls, std::vector<std::string>(
                              {"error Help Context Not Found: Help Context \"TaskMenu\" not found.", "menu <all>"}));
    Read(kHelpList);
    // The recorder outlives the manager that Read replaces, so the earlier two calls would
    // otherwise still be in the list.
    m_ui.calls.clear();
    m_manager->ShowContext(nullptr, "TaskMenu");
    m_manager->PlayWelcomeVideo(nullptr);
    EXPECT_EQ(m_ui.calls, std::vector<std::string>({"menu TaskMenu", "menu <all> welcome"}));
}

TEST_F(HelpListTest, ReadsTheInstalledFile)
{
    QFile file(m_install.filePath(CHelpContextManager::kHelpListFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kHelpList);
    // Closing flushes the text to disk, which must happen before the constructor below reads the
    // file.
    file.close();
    // A new manager is needed because the list is read on construction, and the fixture's manager
    // was made while the folder was still empty.
    CHelpContextManager manager(nullptr, m_install.path().toStdString() + "/", &m_ui);
    EXPECT_NE(manager.FindContext("TaskMenu"), nullptr);
}

TEST_F(HelpListTest, ShippedListDefinesEveryContextTheProgramAsksFor)
{
    const std::filesystem::path shipped =
        std::filesystem::path(testsupport::TestSourceDir()) / "app/help" / CHelpContextManager::kHelpListFile;
    // This overload takes a path and fills the fixture's manager, which is still empty at this
    // point.
    m_manager->ReadHelpList(shipped.string());
    for (const char* name :
         {"TaskMenu",      "MessageMenu", "InfoViewMenu",    "PortViewMenu",  "ChartMenu",         "SheetMenu",
          "ChartDialog",   "SheetDialog", "DefineFunctions", "DefineSystems", "DefineAlerts",      "DefineSolutions",
          "DefineStyles",  "Correlation", "SignalAnalysis",  "FieldWizard",   "OptimizationRange", "Import",
          "AlertIntro",    "CalcIntro",   "CommitteeIntro",  "OptSigIntro",   "PredIntro",         "AnalSigIntro",
          "ApplySolIntro", "EESysIntro"}) {
        const CHelpContext* context = m_manager->FindContext(name);
        // Context names match by case, so a different spelling in the list fails here. ASSERT is
        // needed because the next line dereferences the pointer.
        ASSERT_NE(context, nullptr) << name;
        EXPECT_FALSE(context->entries.empty()) << name;
    }
    EXPECT_NE(m_manager->FindEntry(CHelpContextManager::kWelcomeTopic), nullptr);
}

TEST_F(HelpListTest, PlaysOnlyVideosThatExist)
{
    Read(kHelpList);
    const CHelpEntry& topic = *m_manager->FindEntry("HowTo_Chart");
    // There is no Video folder yet, so the call ends in the error box and no player is asked for.
    PlayHelpVideo(nullptr, topic, m_manager->VideoDirectory(), m_ui);
    EXPECT_EQ(m_ui.calls.back(), "error Help Video Not Found: Help Video \"HowTo_Chart\" not found.");

    ASSERT_TRUE(QDir(m_install.path()).mkpath(QStringLiteral("Video")));
    // The file name is the topic's name plus the extension, not its title. Its case has to match
    // on file systems that tell upper from lower case.
    const std::string path = m_manager->VideoDirectory() + "HowTo_Chart.WMV";
    QFile video(QString::fromStdString(path));
    ASSERT_TRUE(video.open(QIODevice::WriteOnly));
    // An empty file is enough, since the existence of the file decides here and not its content.
    video.close();
    PlayHelpVideo(nullptr, topic, m_manager->VideoDirectory(), m_ui);
    EXPECT_EQ(m_ui.calls.back(), "video " + path);
}

TEST_F(HelpListTest, IconsByKind)
{
    Read(kHelpList);
    // The item icon marks a topic as a playable video whatever its kind, while the kind icon tells
    // the kinds apart.
    EXPECT_EQ(HelpItemIcon(*m_manager->FindEntry("HowTo_Chart")), kHelpIconVideo);
    EXPECT_EQ(HelpKindIcon(*m_manager->FindEntry("HowTo_Chart")), kHelpIconInformation);
    EXPECT_EQ(HelpKindIcon(*m_manager->FindEntry("Concept_Bars")), kHelpIconQuestion);
    EXPECT_EQ(HelpKindIcon(*m_manager->FindEntry("Tour_Sheet")), kHelpIconHand);
    // The root is the first top-level node, Welcome, so its next sibling is Basics and the one
    // after that is Systems.
    const CHelpEntry* basics = m_manager->Root()->nextSibling.get();
    EXPECT_EQ(HelpItemIcon(*basics), kHelpIconVideo); // its first child is a topic
    // Systems takes its icon from its first child too, here an Approach_ topic.
    EXPECT_EQ(HelpItemIcon(*basics->nextSibling), kHelpIconApproach);
    CHelpEntry empty;
    empty.kind = kHelpGroup;
    // Without a child to take an icon from, a group falls back to the folder.
    EXPECT_EQ(HelpItemIcon(empty), kHelpIconFolder);
}

TEST_F(HelpListTest, MenuDialogViewsAndPlayButton)
{
    Read(kHelpList);
    std::vector<std::string> played;
    auto play = [&](const CHelpEntry& topic) { played.push_back(topic.name); };
    CHelpMenuDialog dialog(nullptr, m_manager->FindContext("TaskMenu"), m_manager->Root(), false, play);
    QTreeWidget* tree = dialog.Tree();
    EXPECT_EQ(dialog.Heading()->title(), QString::fromLatin1(CHelpMenuDialog::kContextHeading));
    // A header at each change of kind, titled by the entry's parent, then the switch to all topics.
    ASSERT_EQ(tree->topLevelItemCount(), 4);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Basics"));
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), QStringLiteral("Make a chart"));
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), QStringLiteral("What bars are"));
    EXPECT_EQ(tree->topLevelItem(3)->text(0), QString::fromLatin1(CHelpMenuDialog::kToAllItem));
    EXPECT_FALSE(dialog.PlayButton()->isEnabled());

    tree->setCurrentItem(tree->topLevelItem(0)); // a group: Play stays off
    EXPECT_EQ(dialog.PlayButton()->text(), QStringLiteral("Play"));
    EXPECT_FALSE(dialog.PlayButton()->isEnabled());
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
    EXPECT_TRUE(dialog.PlayButton()->isEnabled());
    dialog.OnPlay();
    EXPECT_EQ(played, std::vector<std::string>({"HowTo_Chart"}));

    // The switch item shares the button with the topics. Choosing it plays nothing but fills the
    // tree anew, so items are fetched again by index afterwards.
    tree->setCurrentItem(tree->topLevelItem(3));
    EXPECT_EQ(dialog.PlayButton()->text(), QStringLiteral("Select"));
    dialog.OnPlay();
    EXPECT_TRUE(dialog.IsShowingAll());
    EXPECT_EQ(dialog.Heading()->title(), QString::fromLatin1(CHelpMenuDialog::kAllHeading));
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QString::fromLatin1(CHelpMenuDialog::kToContextItem));
    EXPECT_EQ(tree->topLevelItemCount(), 4); // the switch, Welcome, Basics, Systems
    // Item 2 is Basics, its child 1 is Charts after "Getting started", and the first topic in
    // Charts is the chart one.
    EXPECT_EQ(tree->topLevelItem(2)->child(1)->child(0)->text(0), QStringLiteral("Make a chart"));
    tree->setCurrentItem(tree->topLevelItem(0));
    dialog.OnPlay();
    EXPECT_FALSE(dialog.IsShowingAll());
    EXPECT_EQ(tree->topLevelItemCount(), 4);
}

TEST_F(HelpListTest, WelcomeModePlaysTheWelcomeTopic)
{
    Read(kHelpList);
    std::vector<std::string> played;
    CHelpMenuDialog dialog(nullptr, nullptr, m_manager->Root(), true,
                           [&](const CHelpEntry& topic) { played.push_back(topic.name); });
    // The topic is played while the dialog is being constructed, without a click or a running
    // event loop.
    EXPECT_EQ(played, std::vector<std::string>({"Welcome"}));

    Read("HELPTREE\nA_Topic: A\n");
    CHelpMenuDialog without(nullptr, nullptr, m_manager->Root(), true,
                            [&](const CHelpEntry& topic) { played.push_back(topic.name); });
    // The count is still 1 from the first dialog: with no welcome topic in the list, nothing is
    // played and the dialog just shows the tree.
    EXPECT_EQ(played.size(), 1u);
    // With no context to go back to, there is no switch item, and the single topic is the whole
    // tree.
    EXPECT_EQ(without.Tree()->topLevelItemCount(), 1);
}

TEST(VideoDialogTest, PositionTextAndFailures)
{
    ASSERT_NE(apptest::EnsureQtApp(), nullptr);
    // Milliseconds are cut to whole seconds, not rounded: 59,999 gives 59 and 61,000 gives 1:01.
    // Seconds are padded to two digits, minutes are not.
    EXPECT_EQ(CVideoDialog::FormatPosition(59'999, 61'000), QStringLiteral("0:59 / 1:01"));
    EXPECT_EQ(CVideoDialog::FormatPosition(9'500, 600'000), QStringLiteral("0:09 / 10:00"));
    EXPECT_EQ(CVideoDialog::FormatPosition(0, 0), QStringLiteral("0:00 / 0:00"));

    QString caption;
    QString text;
    // The failure is reported through this callback during construction, so both strings have to
    // exist before the dialog and can be checked right after it.
    CVideoDialog dialog(nullptr, QString(), [&](const QString& c, const QString& t) {
        caption = c;
        text = t;
    });
    EXPECT_FALSE(dialog.IsOpen());
    EXPECT_EQ(caption, QStringLiteral("Video Help Not Available"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("An unexpected error has occurred.")));
    EXPECT_TRUE(dialog.AutoClose()->isChecked());
}

// Receives the addresses the desktop would open.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    // QDesktopServices calls this by name through the meta-object, so it has to stay a slot and
    // keep the name passed to setUrlHandler.
    void Open(const QUrl& url) { urls << url.toString(); }

public:
    QStringList urls;
};

TEST(WebPageTest, OnlyHttpAddressesReachTheDesktop)
{
    ASSERT_NE(apptest::EnsureQtApp(), nullptr);
    // The last address shows that surrounding spaces and an upper-case scheme are accepted.
    for (const char* good : {"http://www.example.com/", "https://example.com/orvanta?x=1", " HTTPS://example.com "})
        EXPECT_TRUE(help::IsOpenableWebAddress(QString::fromLatin1(good))) << good;
    // Among the refused are an https address without a host and a host without a scheme, not just
    // other schemes.
    for (const char* bad : {"file:///etc/passwd", "/etc/passwd", "javascript:alert(1)", "ftp://example.com/",
                            "https://", "example.com", "", "mailto:someone@example.com", "smb://host/share"})
        EXPECT_FALSE(help::IsOpenableWebAddress(QString::fromLatin1(bad))) << bad;

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "Open");
    // The file scheme is caught as well, so that a file address let through would show up in the
    // catcher instead of opening on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    EXPECT_TRUE(help::OpenWebPage(QStringLiteral("https://example.com/")));
    EXPECT_FALSE(help::OpenWebPage(QStringLiteral("file:///etc/passwd")));
    // Handlers are registered for the whole process, so they are removed before the catcher goes
    // out of scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // One entry proves both halves: the https address arrived, and the file address was stopped
    // before it reached the desktop.
    EXPECT_EQ(catcher.urls, QStringList({"https://example.com/"}));
}

} // namespace

#include "HelpTest.moc"
