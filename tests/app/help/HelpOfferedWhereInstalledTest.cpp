// One rule for every help command, Help button and video offer of the program: it opens its topic
// where the help file (or a video of its help context) is installed and stands disabled where none
// is. One table over the frame's help commands, the panes' and the chart's help items and the
// Help and video buttons of the dialogs, run once on an installation without help (as the program
// ships) and once on one with a help file and the videos of every help context.

#include "userpath/UserPath.h"

#include "BuildDir.h"
#include "app/frame/ChartWindow.h"
#include "app/frame/FieldCommands.h"
#include "app/frame/FrameCommands.h"
#include "app/frame/FramePanes.h"
#include "app/frame/HelpViewer.h"
#include "app/help/HelpContextManager.h"
#include "app/help/HelpMenuDialog.h"
#include "app/messages/MessageListWindow.h"
#include "app/tasks/TaskListWindow.h"
#include "app/welcome/WelcomeDialog.h"
#include "database/portfolio/DefaultOptimizationRanges.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/analysis/signal/SigAnalysisDetailDialog.h"
#include "dialogs/common/widgets/ThemedButtons.h"
#include "dialogs/data/DataGroupDialog.h"
#include "dialogs/fields/FieldContext.h"
#include "dialogs/fields/prediction/AddPredictionInputDialog.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"
#include "dialogs/optimisation/genetic/SeedDialog.h"
#include "dialogs/optimisation/neural/NeuralDialog.h"
#include "dialogs/optimisation/prediction/OptimalAdvancedDialog.h"
#include "dialogs/optimisation/prediction/PostprocessingDialog.h"
#include "dialogs/optimisation/prediction/PredictionInputDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "dialogs/trading/TradeFitnessGridDialog.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "views/charts/SeriesChartView.h"
#include "views/panes/portfolio/PortfolioTreeWindow.h"
#include "views/viewmodel/ViewModelTypes.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

namespace {

namespace fs = std::filesystem;

// What a help offer opened: the help file's topic ("topic-N", "" for its first page), or the
// help menu of videos.
constexpr const char* kVideoMenu = "<video menu>";

std::string Topic(long id)
{
    return "topic-" + std::to_string(id);
}

// One help offer: whether it is enabled, and what choosing it does.
struct Offer {
    std::string name;
    std::function<bool()> enabled;
    std::function<void()> choose;
    std::string opens;
};

// Where the offer stands in a menu: the action of that text.
QAction* ItemOf(QMenu& menu, const QString& text)
{
    for (QAction* action : menu.actions())
        if (action->text() == text)
            return action;
    ADD_FAILURE() << "no menu item " << text.toStdString();
    return nullptr;
}

class HelpOffered : public testing::TestWithParam<bool>, public userpath::UserProgram {
protected:
    void SetUp() override
    {
        // The build's installation, with the help file and the videos when the case asks for them.
        m_installation = apptest::ScratchFolder("orvanta-installation-");
        for (const auto& entry : fs::directory_iterator(testsupport::BuildDataDir()))
            fs::create_symlink(entry.path(), m_installation / entry.path().filename());
        if (GetParam()) {
            fs::create_directories(m_installation / "Help");
            std::ofstream(m_installation / "Help/Orvanta.html") << "<html><body><p>Orvanta Help</p></body></html>\n";
            fs::create_directories(m_installation / "Video");
            CHelpContextManager list(nullptr, m_installation.string() + "/");
            for (const auto& context : list.Contexts())
                for (const CHelpEntry* entry : context->entries)
                    std::ofstream(m_installation / "Video" / (entry->name + CHelpContextManager::kVideoExtension))
                        << "video";
            // And the welcome screen's video.
            std::ofstream(m_installation / "Video" /
                          (std::string(CHelpContextManager::kWelcomeTopic) + CHelpContextManager::kVideoExtension))
                << "video";
        }
        UseInstallation(m_installation);
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        Stop();
        fs::remove_all(m_installation);
    }

    // What choosing the offer opened: the help viewer's topic or the video menu.
    std::string Opened(const Offer& offer)
    {
        // The video menu is modal: it is closed from inside its own event loop, as the user does.
        bool menu = false;
        QTimer watch;
        watch.setInterval(10);
        QObject::connect(&watch, &QTimer::timeout, [&menu] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* dialog = qobject_cast<CHelpMenuDialog*>(widget); dialog && dialog->isVisible()) {
                    menu = true;
                    dialog->reject();
                }
        });
        watch.start();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<app::HelpViewer*>(widget))
                viewer->hide();
        offer.choose();
        watch.stop();
        if (menu)
            return kVideoMenu;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* viewer = qobject_cast<app::HelpViewer*>(widget); viewer && viewer->isVisible())
                return viewer->source().fragment().toStdString();
        std::string boxes;
        for (const auto& box : Dialogs().Boxes())
            boxes += "[box " + box.title + "]";
        return boxes.empty() ? "<nothing>" : boxes;
    }

    // A dialog's button as an offer: the dialog is made when the table is walked and kept open.
    Offer ButtonOf(const std::string& name, std::function<QDialog*()> make,
                   std::function<QAbstractButton*(QDialog&)> button, const std::string& opens)
    {
        auto dialog = std::make_shared<QDialog*>(nullptr);
        auto target = [this, dialog, make, button]() -> QAbstractButton* {
            if (!*dialog) {
                *dialog = make();
                m_dialogs.emplace_back(*dialog);
                (*dialog)->show();
            }
            return button(**dialog);
        };
        return {name, [target] { return target() && target()->isEnabled(); },
                [target] { userpath::Click(target()); }, opens};
    }
    static QAbstractButton* HelpOf(QDialog& dialog) { return userpath::ButtonNamed(dialog, "Help"); }

    // A click on the entry of the open welcome screen; waits until the screen has let the frame go.
    void ChooseWelcomeEntry(const QString& text)
    {
        auto* welcome = Frame().findChild<CWelcomeDialog*>();
        ASSERT_NE(welcome, nullptr) << "no welcome screen";
        QRect entry;
        for (const auto& menu : welcome->Menus())
            for (const CFancyDialogMenuEntry& item : menu->entries)
                if (item.text == text)
                    entry = item.rect;
        ASSERT_FALSE(entry.isNull()) << "the welcome screen shows no " << text.toStdString();
        QMouseEvent move(QEvent::MouseMove, entry.center(), welcome->mapToGlobal(entry.center()), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(welcome, &move);
        QTest::mouseClick(welcome, Qt::LeftButton, Qt::NoModifier, entry.center());
        EXPECT_TRUE(
            userpath::WaitFor([this] { return !Frame().findChild<CWelcomeDialog*>() && Frame().isEnabled(); }));
    }

    fs::path m_installation;
    std::vector<std::unique_ptr<QDialog>> m_dialogs;
};

TEST_P(HelpOffered, EveryHelpCommandAndButtonOpensItsTopicWhereInstalledAndStandsDisabledWhereNot)
{
    const bool installed = GetParam();
    const long acme = SeriesId("ACMX");
    const long prediction = FieldId("Close Prediction");
    const long system = ReadNumber("SELECT [Field ID] FROM [Fields] WHERE [Name] = 'MA Crossover 10/30' AND [Data ID] = ?",
                                   std::to_string(acme));
    ASSERT_GT(acme, 0);
    ASSERT_GT(prediction, 0);
    ASSERT_GT(system, 0);
    // The field edits the field dialogs open their settings dialogs on, and the program's own help
    // service of those dialogs (the field commands' host).
    CFieldEdit predictionEdit, systemEdit;
    ASSERT_TRUE(predictionEdit.Load(nullptr, prediction, 0, 0, 0));
    ASSERT_TRUE(systemEdit.Load(nullptr, system, 0, 0, 0));
    const dialogs::FieldContext fields = Frame().Fields().Context();
    const dialogs::OptimisationContext optimisation = dialogs::OptimisationOf(fields);
    const dialogs::TradingContext trading = dialogs::TradingOf(fields);
    foundation::HelpService* help = &Frame().Fields();
    CUDBTradingStyleData style;

    ASSERT_TRUE(Frame().OpenChartView(0, acme, 0, viewmodel::kDefaultViewId));
    CSeriesChartView* chart = nullptr;
    for (QMdiSubWindow* sub : Frame().MdiArea()->subWindowList())
        if (auto* window = qobject_cast<app::ChartWindow*>(sub->widget()))
            chart = &window->View();
    ASSERT_NE(chart, nullptr);
    auto* messages = dynamic_cast<app::MessageListWindow*>(Frame().PaneContent(app::kPaneMessages));
    auto* tasks = dynamic_cast<app::TaskListWindow*>(Frame().PaneContent(app::kPaneTasks));
    ASSERT_NE(messages, nullptr);
    ASSERT_NE(tasks, nullptr);
    QMenu messagesMenu, tasksMenu;
    messages->FillContextMenu(messagesMenu, -1);
    tasks->FillContextMenu(tasksMenu, -1);
    const auto menuItem = [](QMenu& menu, const QString& text) {
        return std::pair{std::function<bool()>([&menu, text] { return ItemOf(menu, text)->isEnabled(); }),
                         std::function<void()>([&menu, text] { ItemOf(menu, text)->trigger(); })};
    };
    const auto command = [this](int id) {
        return std::pair{std::function<bool()>([this, id] { return Action(id)->isEnabled(); }),
                         std::function<void()>([this, id] { Action(id)->trigger(); })};
    };
    const auto pane = [this](int id) {
        return std::pair{std::function<bool()>([this, id] { return PortfolioTree().IsCommandEnabled(id); }),
                         std::function<void()>([this, id] { PortfolioTree().RunCommand(id); })};
    };
    const auto chartItem = [chart](int id) {
        return std::pair{std::function<bool()>([chart, id] { return chart->IsCommandEnabled(id); }),
                         std::function<void()>([chart, id] { chart->RunCommand(id); })};
    };
    const auto offer = [](const std::string& name, std::pair<std::function<bool()>, std::function<void()>> item,
                          const std::string& opens) { return Offer{name, item.first, item.second, opens}; };
    using W = views::CPortfolioTreeWindow;
    using V = CSeriesChartView;
    const auto topic = [](int resource) { return Topic(dialogs::DialogHelpTopic(resource)); };

    std::vector<Offer> offers = {
        offer("Help > Getting Started", command(app::kCmdGettingStarted), ""),
        offer("Help > Help Topics and Index", command(app::kCmdHelpTopics), ""),
        offer("Help > View Video Help", command(app::kCmdVideoHelp), kVideoMenu),
        offer("Portfolio View Help...", pane(W::kCmdHelp), Topic(W::kPortfolioViewHelpId)),
        offer("Portfolio View: Video Help...", pane(W::kCmdVideoHelp), kVideoMenu),
        offer("Chart View Help...", chartItem(V::kCmdHelp), Topic(131203)),
        offer("Chart View Video Help...", chartItem(V::kCmdVideoHelp), kVideoMenu),
        offer("Messages Help...", menuItem(messagesMenu, "Messages &Help..."), Topic(0x20257)),
        offer("Messages: Video Help...", menuItem(messagesMenu, "&Video Help..."), kVideoMenu),
        offer("Current Tasks Window Help...", menuItem(tasksMenu, "Current Tasks Window &Help..."), Topic(0x20243)),
        offer("Current Tasks: Video Help...", menuItem(tasksMenu, "&Video Help..."), kVideoMenu),
        ButtonOf(
            "Genetic Algorithm Settings: Help",
            [&] { return new dialogs::CGeneticSettingsDialog(CUDBFieldGeneticData::kTypeSignal, nullptr, optimisation, &Frame(), false); },
            HelpOf, topic(633)),
        ButtonOf(
            "Adjust Random Number Seed: Help",
            [&] { return new dialogs::CSeedDialog(optimisation.dialogs, &Frame(), help); }, HelpOf, topic(527)),
        ButtonOf(
            "Neural Network Settings: Help",
            [&] { return new dialogs::CNeuralDialog(predictionEdit, optimisation, &Frame()); }, HelpOf, topic(299)),
        ButtonOf(
            "Default Optimization Range: Help",
            [&] { return new dialogs::COptimizationDefaultRangeDialog(database::kDefaultRangeSignal, optimisation, &Frame()); }, HelpOf,
            topic(639)),
        ButtonOf(
            "Postprocessing: Help",
            [&] { return new dialogs::CPostprocessingDialog(predictionEdit, optimisation, &Frame()); }, HelpOf,
            topic(464)),
        ButtonOf(
            "Prediction Settings: Help",
            [&] { return new dialogs::CPredictionSettingsDialog(&predictionEdit, optimisation, &Frame()); }, HelpOf,
            topic(651)),
        ButtonOf(
            "Prediction Input: Help",
            [&] { return new dialogs::CPredictionInputDialog(predictionEdit, optimisation, &Frame()); }, HelpOf,
            topic(627)),
        ButtonOf(
            "Optimal Signal Advanced Settings: Help",
            [&] { return new dialogs::COptimalAdvancedDialog(systemEdit, *optimisation.dialogs, &Frame(), help); },
            HelpOf, topic(631)),
        ButtonOf(
            "Signal Optimization: Help",
            [&] { return new dialogs::COptimizationSignalDialog(&systemEdit, optimisation, &Frame()); }, HelpOf,
            topic(635)),
        ButtonOf(
            "Training Optimization: Help",
            [&] { return new dialogs::COptimizationTrainingDialog(&predictionEdit, optimisation, &Frame()); }, HelpOf,
            topic(637)),
        ButtonOf(
            "Postprocessing Optimization: Help",
            [&] { return new dialogs::COptimizationPostprocDialog(&predictionEdit, optimisation, &Frame()); }, HelpOf,
            topic(636)),
        ButtonOf(
            "Modify Optimization Range: Help",
            [&] { return new dialogs::COptimizationRangeDialog(predictionEdit, optimisation, &Frame()); },
            [](QDialog& d) { return static_cast<QAbstractButton*>(
                                 static_cast<dialogs::COptimizationRangeDialog&>(d).GetWidgets().help); },
            Topic(dialogs::COptimizationRangeDialog::kHelpTopic)),
        ButtonOf(
            "Modify Optimization Range: Video Help",
            [&] { return new dialogs::COptimizationRangeDialog(predictionEdit, optimisation, &Frame()); },
            [](QDialog& d) { return static_cast<QAbstractButton*>(
                                 static_cast<dialogs::COptimizationRangeDialog&>(d).GetWidgets().video); },
            kVideoMenu),
        ButtonOf(
            "Analysis Detail: Help", [&] { return new dialogs::CSigAnalysisDetailDialog(&Frame(), help); }, HelpOf,
            topic(721)),
        ButtonOf(
            "Add Prediction Input: Help",
            [&] {
                return new dialogs::CAddPredictionInputDialog(FieldId("Close"), 0, fields.pool, nullptr, &Frame(),
                                                              help);
            },
            HelpOf, topic(656)),
        // The welcome screen on its tutorials page, and the first tutorial chosen there as the user
        // clicks it; last, since a tutorial lays the frame out beside the help.
        {"Help > View Step-by-Step Tutorials", command(app::kCmdTutorials).first,
         [this] {
             Action(app::kCmdTutorials)->trigger();
             ChooseWelcomeEntry("Learning the Basics");
         },
         Topic(107)},
        ButtonOf(
            "Modify Legacy Fitness Settings: Help",
            [&] { return new dialogs::CTradeFitnessGridDialog(style, *trading.dialogs, &Frame(), &trading); }, HelpOf,
            kVideoMenu),
    };

    for (const Offer& o : offers) {
        SCOPED_TRACE(o.name);
        EXPECT_EQ(o.enabled(), installed);
        if (installed)
            EXPECT_EQ(Opened(o), o.opens);
    }
    // A dialog with its Help button as the user sees it (build/test-artifacts/help-button-as-shipped.png
    // and help-button-with-help.png, for a look by eye).
    for (const auto& dialog : m_dialogs)
        if (dialog->windowTitle() == "Genetic Algorithm Settings" || dialog->windowTitle().contains("Genetic")) {
            const fs::path artifacts = testsupport::BuildDir() / "test-artifacts";
            fs::create_directories(artifacts);
            dialog->grab().save(QString::fromStdString(
                (artifacts / (installed ? "help-button-with-help.png" : "help-button-as-shipped.png")).string()));
            break;
        }

    // Modify Group as the pane's Group Properties opens it.
    bool groupHelp = !installed;
    std::string groupOpened;
    const userpath::DialogWatch group = WhenOpens<dialogs::CDataGroupDialog>([&](dialogs::CDataGroupDialog& dialog) {
        QPushButton* button = userpath::ButtonNamed(dialog, "Help");
        groupHelp = button && button->isEnabled();
        if (groupHelp)
            groupOpened = Opened({"Modify Group: Help", [] { return true; }, [button] { userpath::Click(button); }, ""});
        dialog.EndWithCancel();
    });
    ASSERT_TRUE(ChoosePaneMenuItem(0, GroupId("Stocks"), W::kCmdProperties));
    EXPECT_TRUE(group.Ran());
    EXPECT_EQ(groupHelp, installed) << "Modify Group: Help";
    if (installed)
        EXPECT_EQ(groupOpened, "");
    // Nothing that is offered ends in a box that the help cannot be found.
    EXPECT_EQ(Dialogs().CountTitled("Orvanta Help Topic Not Found"), 0);
    EXPECT_EQ(Dialogs().CountTitled("Help Context Not Found"), 0);
    EXPECT_EQ(Dialogs().CountTitled("Help Video Not Found"), 0);
    m_dialogs.clear();
}

// The welcome screen offers what is installed, as the Help menu does: without a help file and the
// welcome video its pages leave out the video, the tutorials and What's New (each a topic of the
// help file or a video) and the web sites without an address; what it offers opens without a box,
// and the frame is laid out beside the help only when the help opened.
TEST_P(HelpOffered, TheWelcomeScreenOffersOnlyWhatIsInstalledAndLaysTheFrameOutOnlyForHelpThatOpened)
{
    const bool installed = GetParam();
    const auto entries = [this] {
        std::vector<std::string> texts;
        if (auto* welcome = Frame().findChild<CWelcomeDialog*>())
            for (const auto& menu : welcome->Menus())
                for (const CFancyDialogMenuEntry& item : menu->entries)
                    texts.push_back(item.text.toStdString());
        return texts;
    };
    const QRect before = Frame().geometry();

    ASSERT_TRUE(Trigger(app::kCmdDisplayWelcome));
    ASSERT_NE(Frame().findChild<CWelcomeDialog*>(), nullptr);
    EXPECT_EQ(entries(), installed ? (std::vector<std::string>{"Welcome Video", "Step-by-Step Tutorials",
                                                               "What's New in v4.0?", "Start Working"})
                                   : (std::vector<std::string>{"Start Working"}));
    ChooseWelcomeEntry("Start Working");

    // The About page: a web site is offered where its address is set.
    ASSERT_TRUE(Trigger(app::kCmdAbout));
    std::vector<std::string> about = {"View Authors"};
    if (Action(app::kCmdVisitProductSite)->isEnabled())
        about.push_back("Visit Orvanta Web Site");
    if (Action(app::kCmdVisitMakerSite)->isEnabled())
        about.push_back("Visit Brelwick Web Site");
    about.push_back("Return to Program");
    EXPECT_EQ(entries(), about);
    ChooseWelcomeEntry("Return to Program");
    EXPECT_EQ(Frame().geometry(), before) << "nothing chosen yet lays the frame out";

    if (installed) {
        // A tutorial whose help opened lays the frame out beside it.
        ASSERT_TRUE(Trigger(app::kCmdTutorials));
        EXPECT_EQ(entries(),
                  (std::vector<std::string>{"Learning the Basics", "Using the Interface", "Creating Trading Signals",
                                            "Using Advanced Features", "Return to Program"}));
        ChooseWelcomeEntry("Using the Interface");
        EXPECT_NE(Frame().geometry(), before);
    } else {
        EXPECT_FALSE(Action(app::kCmdTutorials)->isEnabled());
        EXPECT_EQ(Frame().geometry(), before);
    }
    EXPECT_TRUE(Dialogs().Boxes().empty()) << Dialogs().Boxes().front().title;
}

// The video offers are decided once: the program does not look through the video folder each time
// a command's state is updated (several times a second). Videos taken away while it runs are still
// offered; choosing one then says that it is not found.
using VideoOffers = HelpOffered;

TEST_P(VideoOffers, AreDecidedOnceAndNotByLookingAtTheVideoFolderOnEveryUpdate)
{
    using W = views::CPortfolioTreeWindow;
    const std::vector<std::pair<std::string, std::function<bool()>>> offers = {
        {"Help > View Video Help", [this] { return Action(app::kCmdVideoHelp)->isEnabled(); }},
        {"Portfolio View: Video Help...", [this] { return PortfolioTree().IsCommandEnabled(W::kCmdVideoHelp); }},
    };
    for (const auto& [name, enabled] : offers)
        EXPECT_TRUE(enabled()) << name;
    fs::remove_all(m_installation / "Video");
    for (const auto& [name, enabled] : offers)
        EXPECT_TRUE(enabled()) << name << " after the videos went";
}

INSTANTIATE_TEST_SUITE_P(Installation, VideoOffers, testing::Values(true),
                         [](const testing::TestParamInfo<bool>&) { return "WithHelpAndVideos"; });

INSTANTIATE_TEST_SUITE_P(Installation, HelpOffered, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithHelpAndVideos" : "AsShipped";
                         });

} // namespace
