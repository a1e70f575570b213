#include "processing/ProcessingPortfolio.h"

#include "app/messages/MessageActions.h"
#include "app/messages/MessageListWindow.h"
#include "app/platform/LocaleFormats.h"
#include "userpath/ScriptedDialogServices.h"
#include "database/common/FieldTypes.h"
#include "dialogs/data/series/DataSheet.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "foundation/AppServices.h"
#include "processing/MainThreadDispatcher.h"
#include "processing/messages/MessageListView.h"
#include "processing/messages/MessageManager.h"
#include "processing/services/GlobalLockSet.h"
#include "support/FakeServices.h"
#include "support/RecordingWorkDirectoryGate.h"
#include "support/RecordingMainFrameCheck.h"
#include "support/RecordingMainThreadCheck.h"

#include <QMenu>
#include <QTableView>

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

namespace {

using namespace processing;

class MainHost : public MessageHost,
                 public testsupport::RecordingWorkDirectoryGate,
                 public testsupport::RecordingMainThreadCheck,
                 public testsupport::RecordingMainFrameCheck {
public:
    bool IsMainFrameVisible() const override { return true; }
};

class MessagesWindow : public proctest::PortfolioFixture {
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_manager = std::make_unique<CMessageManager>(m_locks, m_pool.get(), &m_dispatcher, &m_host, nullptr);
        m_window = std::make_unique<app::MessageListWindow>(m_dialogs, m_formats);
        m_window->SetManager(m_manager.get());
        m_manager->AttachWindow(m_window.get());
        m_dispatcher.DrainAll();
    }
    void TearDown() override
    {
        m_manager->AttachWindow(nullptr);
        m_manager.reset();
        m_window.reset();
        PortfolioFixture::TearDown();
    }
    // Adds the messages from a worker thread, as processing does, then serves the posted refresh.
    void AddFromWorker(const std::vector<std::pair<std::string, int>>& messages)
    {
        std::thread worker([&] {
            for (const auto& [text, type] : messages)
                m_manager->AddGroupMessage(foundation::kSourceProcessing, text, type, kMessageNoSound);
        });
        worker.join();
        m_dispatcher.DrainAll();
    }
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (int row = 0; row < m_window->Model().Count(); ++row)
            texts.push_back(m_window->Model().Row(row).text);
        return texts;
    }

    CGlobalLockSet m_locks;
    QueuedMainThreadDispatcher m_dispatcher;
    MainHost m_host;
    app::ScriptedDialogServices m_dialogs;
    const app::LocaleFormats m_formats;
    std::unique_ptr<CMessageManager> m_manager;
    std::unique_ptr<app::MessageListWindow> m_window;
};

TEST_F(MessagesWindow, WorkerMessagesAppearNewestFirstAndSortByChoice)
{
    EXPECT_EQ(m_window->Model().Count(), 0);
    AddFromWorker({{"beta <b>bold</b>", 1}, {"alpha", 0}, {"gamma", 2}});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"gamma", "alpha", "beta <b>bold</b>"}));
    EXPECT_EQ(m_window->StatusText(), " Messages: 3 / 3");

    m_window->SortMessages(app::kSortText);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha", "beta <b>bold</b>", "gamma"}));
    m_window->SortMessages(app::kSortType);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"alpha", "beta <b>bold</b>", "gamma"}));

    // Checking one off under "Not Checked" moves it below the unchecked ones at once, and the
    // check reaches the table.
    m_window->SortMessages(app::kSortNotChecked);
    m_window->ToggleCheck(0); // gamma is newest
    m_dispatcher.DrainAll();
    EXPECT_EQ(Texts().back(), "gamma");
    EXPECT_EQ(m_window->StatusText(), " Messages: 2 / 3");
    EXPECT_EQ(Scalar("SELECT [Flags] FROM [Messages] WHERE [Text] = 'gamma'") & kMessageChecked, kMessageChecked);
    // The choice survives a full refill.
    m_manager->UpdateMessageList(nullptr, 0, kDisplayGrid);
    m_dispatcher.DrainAll();
    EXPECT_EQ(m_window->SortChoice(), app::kSortNotChecked);
    EXPECT_EQ(Texts().back(), "gamma");
}

TEST_F(MessagesWindow, RemoveCheckedAndExportInShownOrder)
{
    AddFromWorker({{"one", 2}, {"two", 1}});
    m_window->RemoveCheckedMessages();
    EXPECT_EQ(m_dialogs.CountTitled("No Messages Removed"), 1);
    EXPECT_EQ(m_window->Model().Count(), 2);

    m_window->CheckAllMessages();
    m_dispatcher.DrainAll();
    EXPECT_EQ(m_window->StatusText(), " Messages: 0 / 2");
    m_window->ToggleCheck(1); // "one" unchecked again
    m_window->SortMessages(app::kSortText);

    // The first choice cannot be written: the box names it and the next chooser asks again.
    const std::string bad = (m_dir / "missing-folder" / "x.txt").string();
    const std::string good = (m_dir / "out.txt").string();
    m_dialogs.QueueChoice(bad);
    m_dialogs.QueueChoice(good);
    m_window->ExportMessages();
    EXPECT_EQ(m_dialogs.CountTitled("Error Creating File"), 1);
    std::ifstream in(good);
    std::string first;
    std::string second;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_EQ(first.rfind("[-]\t", 0), 0u) << first;
    EXPECT_NE(first.find("\t(Info)\t"), std::string::npos) << first;
    EXPECT_EQ(first.substr(first.size() - 4), "\tone");
    EXPECT_EQ(second.rfind("[x]\t", 0), 0u) << second;
    EXPECT_EQ(second.substr(second.size() - 4), "\ttwo");

    m_window->RemoveCheckedMessages();
    m_dispatcher.DrainAll();
    EXPECT_EQ(Texts(), (std::vector<std::string>{"one"}));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM [Messages]"), 1);
}

// Progress of long walks: the services record the tasks and cancel once the steps of all of them
// reach a number.
class CancellingServices : public testsupport::FakeServices {
public:
    explicit CancellingServices(int stepsBeforeCancel) : m_limit(stepsBeforeCancel) {}
    bool ShouldTaskStop(foundation::TaskHandle, bool) const override
    {
        int steps = 0;
        for (const auto& [task, advanced] : progress)
            steps += advanced;
        return steps >= m_limit;
    }
    // Each task as "name/kind/steps".
    std::vector<std::string> TaskTexts() const
    {
        std::vector<std::string> texts;
        for (const Task& task : tasks)
            texts.push_back(task.name + "/" + std::to_string(task.kind) + "/" + std::to_string(task.steps));
        return texts;
    }

private:
    int m_limit;
};

TEST_F(MessagesWindow, LongWalksShowProgressTheUserCanCancel)
{
    std::vector<std::pair<std::string, int>> many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back("m" + std::to_string(i), 2);
    AddFromWorker(many);
    ASSERT_EQ(m_window->Model().CountUnchecked(), 30);

    CancellingServices services(10);
    services.SetWorkDirectory(foundation::App().GetWorkDirectory());
    foundation::AppServices* previous = foundation::InstallAppServices(&services);
    m_window->CheckAllMessages();
    m_dispatcher.DrainAll();
    EXPECT_EQ(m_window->Model().CountUnchecked(), 20) << "cancelled after ten";
    m_window->RemoveCheckedMessages(); // the walk is cancelled at once: nothing goes
    m_dispatcher.DrainAll();
    foundation::InstallAppServices(previous);
    EXPECT_EQ(m_window->Model().Count(), 30);
    EXPECT_EQ(services.TaskTexts(), (std::vector<std::string>{"Unchecked Messages/27/30", "Checked Messages/24/30"}));
    EXPECT_EQ(services.completed.size(), 2u);

    // Not cancelled, the removal goes through; checking twenty rows needs no task.
    CancellingServices patient(1000);
    patient.SetWorkDirectory(foundation::App().GetWorkDirectory());
    previous = foundation::InstallAppServices(&patient);
    m_window->RemoveCheckedMessages();
    m_dispatcher.DrainAll();
    m_window->CheckAllMessages();
    m_dispatcher.DrainAll();
    foundation::InstallAppServices(previous);
    EXPECT_EQ(m_window->Model().Count(), 20);
    EXPECT_EQ(m_window->Model().CountUnchecked(), 0);
    EXPECT_EQ(patient.TaskTexts(), std::vector<std::string>{"Checked Messages/24/30"});
}

TEST_F(MessagesWindow, NarrowPaneAndStatusWording)
{
    m_window->show();
    m_window->resize(400, 300);
    EXPECT_TRUE(m_window->IsNarrowLayout());
    m_window->resize(600, 300);
    EXPECT_FALSE(m_window->IsNarrowLayout());
    EXPECT_EQ(app::MessageStatusLine(120, 1000), " Msgs: 120 / 1000");
    EXPECT_EQ(app::MessageStatusLine(5, 12), " Messages: 5 / 12");
}

TEST(MessageListMenu, HelpItemsAskForTheTopicAndTheVideos)
{
    app::ScriptedDialogServices dialogs;
    const app::LocaleFormats formats;
    app::MessageListWindow window(dialogs, formats);
    unsigned long topic = 0;
    QString video;
    QObject::connect(&window, &app::MessageListWindow::HelpRequested, [&](unsigned long t) { topic = t; });
    QObject::connect(&window, &app::MessageListWindow::VideoHelpRequested, [&](const QString& c) { video = c; });
    {
        // Without the program's answer that the help is installed, both stand disabled.
        QMenu bare;
        window.FillContextMenu(bare, -1);
        for (QAction* action : bare.actions())
            if (action->text() == "Messages &Help..." || action->text() == "&Video Help...")
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    window.SetHelpAvailable([](unsigned long) { return true; }, [](const QString&) { return true; });
    QMenu menu;
    window.FillContextMenu(menu, -1);
    for (QAction* action : menu.actions())
        if (action->text() == "Messages &Help..." || action->text() == "&Video Help...")
            action->trigger();
    EXPECT_EQ(topic, 0x20257u);
    EXPECT_EQ(video, "MessageMenu");
}

TEST(MessageTexts, TimeTextByDay)
{
    const foundation::DateTime now(2026, 3, 10, 16, 0, 0);
    const app::LocaleFormats formats;
    const std::string today = app::FormatMessageTime(formats, foundation::DateTime(2026, 3, 10, 14, 5, 0), true, now);
    EXPECT_EQ(today.find("        "), std::string::npos);
    EXPECT_NE(today.find("05"), std::string::npos);
    const std::string yesterday =
        app::FormatMessageTime(formats, foundation::DateTime(2026, 3, 9, 14, 5, 0), true, now);
    EXPECT_NE(yesterday.find("        "), std::string::npos);
    const std::string midnight = app::FormatMessageTime(formats, foundation::DateTime(2026, 3, 9), true, now);
    EXPECT_EQ(midnight.find("        "), std::string::npos);
    EXPECT_EQ(app::FormatMessageTime(formats, foundation::DateTime(0.0), true, now), "<unknown>");
    EXPECT_EQ(app::FormatMessageTime(formats, foundation::DateTime::Invalid(), true, now), "<unknown>");
}

TEST(SplitMessages, RatioIsTheWholeNumbersAroundFor)
{
    struct Case {
        const char* text;
        int first;
        int second;
    };
    const Case cases[] = {
        {"Split: A 1-for-10 jump after 3/4/2026. Double-click on this message for more information.", 1, 10},
        {"Split: A 3-for-2 jump after 3/4/2026. Double", 3, 2},
        {"Split: A 10-for-1 jump between 1/2/2026 and 2/2/2026. Double", 10, 1},
        {"Split: no ratio here -for-2", 0, 0},
        {"Split: A x-for-y", 0, 0},
    };
    for (const auto& c : cases) {
        const app::SplitRatio ratio = app::ParseSplitRatio(c.text);
        EXPECT_EQ(ratio.first, c.first) << c.text;
        EXPECT_EQ(ratio.second, c.second) << c.text;
    }
    EXPECT_EQ(app::FindSplitDate("Split: A 3-for-2 jump after 3/4/2026. Double").date, "3/4/2026");
    EXPECT_EQ(app::FindSplitDate("Split: A 3-for-2 jump between 1/2/2026 and 2/2/2026. D").date, "1/2/2026");
    EXPECT_TRUE(app::FindSplitDate("Split: nothing").date.empty());
}

TEST(MessageActions, ChoiceFollowsWhatStillExists)
{
    using app::MessageAction;
    app::MessageFacts field{.fieldId = 5, .dataId = 2, .groupId = 0, .fieldExists = true, .seriesExists = true};
    EXPECT_EQ(app::ChooseMessageAction(field, false).action, MessageAction::FieldSheet);
    // The source column of a field message opens the series instead.
    EXPECT_EQ(app::ChooseMessageAction(field, true).action, MessageAction::DataDialog);
    field.fieldExists = false;
    const auto gone = app::ChooseMessageAction(field, false);
    EXPECT_EQ(gone.action, MessageAction::TextBox);
    EXPECT_EQ(gone.missing, "field");
    EXPECT_NE(app::MessageDetailsText("x", gone.missing)
                  .find("\n\n(The field associated with this message is not longer available.)"),
              std::string::npos);

    app::MessageFacts split{.dataId = 2, .flags = kMessagePossibleSplit, .seriesExists = true};
    EXPECT_EQ(app::ChooseMessageAction(split, false).action, MessageAction::SplitWizard);
    app::MessageFacts log{.dataId = 2, .flags = kMessageImportLog, .seriesExists = true};
    EXPECT_EQ(app::ChooseMessageAction(log, false).action, MessageAction::ImportLog);
    app::MessageFacts compact{.groupId = foundation::kSourceCompact};
    EXPECT_EQ(app::ChooseMessageAction(compact, false).action, MessageAction::Compact);
    app::MessageFacts abnormal{.groupId = foundation::kSourceProcessing, .flags = kMessageAbnormalClose};
    EXPECT_EQ(app::ChooseMessageAction(abnormal, false).action, MessageAction::AbnormalClose);
    app::MessageFacts group{.groupId = 7};
    EXPECT_EQ(app::ChooseMessageAction(group, false).missing, "group");

    // The series dialog opens on the page the message is about.
    using dialogs::CDataSheet;
    struct PageCase {
        app::MessageFacts facts;
        int page;
    };
    const app::MessageFacts signal{.fieldId = 5,
                                   .dataId = 2,
                                   .type = foundation::kMessageAlert,
                                   .fieldType = kFieldTypeSignal,
                                   .fieldExists = true,
                                   .seriesExists = true};
    const PageCase pages[] = {
        {{.dataId = 2, .seriesExists = true}, CDataSheet::kPropertiesPage},
        {{.dataId = 2, .flags = kMessageDataDialogPage2, .seriesExists = true}, CDataSheet::kTradingPage},
        {signal, CDataSheet::kSignalsPage},
        {{.fieldId = 5,
          .dataId = 2,
          .type = foundation::kMessageInfo,
          .fieldType = kFieldTypeSignal,
          .fieldExists = true,
          .seriesExists = true},
         CDataSheet::kPropertiesPage},
        {{.fieldId = 5, .dataId = 2, .fieldOrigin = kOriginPrediction, .fieldExists = true, .seriesExists = true},
         CDataSheet::kPredictionsPage},
    };
    for (const PageCase& c : pages) {
        const auto choice = app::ChooseMessageAction(c.facts, true);
        EXPECT_EQ(choice.action, MessageAction::DataDialog);
        EXPECT_EQ(choice.dataPage, c.page) << c.facts.fieldType << " " << c.facts.fieldOrigin;
    }
    // The field's own sheet opens on the page of its kind.
    struct SheetCase {
        short type;
        std::uint32_t origin;
        int page;
    };
    for (const SheetCase& c :
         {SheetCase{kFieldTypeSignal, 0, dialogs::kEditPageSignalAnalysis},
          SheetCase{0, kOriginPrediction, dialogs::kEditPageTraining}, SheetCase{0, 0, dialogs::kEditPageFirst}}) {
        app::MessageFacts f{.fieldId = 5,
                            .dataId = 2,
                            .fieldType = c.type,
                            .fieldOrigin = c.origin,
                            .fieldExists = true,
                            .seriesExists = true};
        const auto choice = app::ChooseMessageAction(f, false);
        EXPECT_EQ(choice.action, MessageAction::FieldSheet);
        EXPECT_EQ(choice.fieldPage, c.page) << c.type << " " << c.origin;
    }
    // Asking for the trading settings also passes over the field's own sheet.
    app::MessageFacts trading = signal;
    trading.flags = kMessageDataDialogPage2;
    EXPECT_EQ(app::ChooseMessageAction(trading, false).dataPage, CDataSheet::kTradingPage);

    // No message at all: an error heading and the no-text wording.
    EXPECT_EQ(app::MessageDetailsHeading(0, ""), "Error message:\n\n");
    EXPECT_EQ(app::MessageDetailsText("", "").rfind("No text was associated with this message.", 0), 0u);
}

} // namespace
