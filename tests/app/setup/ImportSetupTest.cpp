// The import in the program: its services are installed for the program's lifetime, and the main
// frame's "Import Data" command opens the import wizard on the target group.

#include "AppTestFixture.h"
#include "feeds/ProphetPeers.h"
#include "userpath/UserPath.h"

#include "app/AppSettings.h"
#include "app/frame/FrameCommands.h"
#include "app/setup/ImportSetup.h"
#include "database/common/UserSettingKeys.h"
#include "database/portfolio/tables/UDBSeriesTable.h"
#include "dialogs/import/ImportSheet.h"
#include "import/ImportServices.h"
#include "import/manager/ImportManager.h"
#include "import/source/DataSource.h"

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <thread>

namespace apptest {
namespace {

class ImportInTheProgram : public StartedProgram {};
class ImportAsTheUserDoes : public userpath::UserPathTest {};

// The user's Import Data: the wizard opens on the portfolio's top group; Cancel queues and writes
// nothing.
TEST_F(ImportAsTheUserDoes, ImportDataOpensTheWizardAndCancelQueuesNothing)
{
    ASSERT_NE(App().Import(), nullptr);
    EXPECT_NE(import::GetSymbolLookup(), nullptr);
    EXPECT_NE(import::GetImportEventSink(), nullptr);
    EXPECT_EQ(App().Import()->Existing(), nullptr) << "the manager is made on first use";
    const userpath::PortfolioSnapshot before = SnapshotPortfolio();

    std::string caption;
    std::string group;
    const userpath::DialogWatch wizard = WhenOpens<dialogs::CImportSheet>([&](dialogs::CImportSheet& sheet) {
        caption = sheet.windowTitle().toStdString();
        group = sheet.GetTargetGroupName();
        userpath::Click(sheet.CancelButton());
    });
    ASSERT_TRUE(Trigger(app::kCmdImportData));
    EXPECT_TRUE(wizard.Ran());
    EXPECT_EQ(caption, "Import File Wizard");
    EXPECT_NE(group, "~error~") << "the portfolio's top group is the target";
    ASSERT_NE(App().Import()->Existing(), nullptr);
    EXPECT_EQ(App().Import()->Existing()->QueueLength(), 0u);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(userpath::SameTables(before, SnapshotPortfolio())) << "Cancel writes nothing";
}

// A text file taken through the wizard to Finish becomes a series of its bars, shown in the pane.
TEST_F(ImportAsTheUserDoes, AFileTakenThroughTheWizardBecomesASeriesWithItsBars)
{
    const long id = ImportTextSeries("XYZ", "Date,Open,High,Low,Close,Volume\n"
                                            "01/02/2025,10,11,9,10.5,1000\n"
                                            "01/03/2025,10.5,12,10,11.5,1200\n");
    ASSERT_GT(id, 0);
    const userpath::PortfolioSnapshot after = SnapshotPortfolio();
    EXPECT_EQ(after.Rows(CUDBSeriesTable::TableNameFor(id, 0)).size(), 2u);
    EXPECT_GT(PortfolioRow(id, 1), 0) << "the pane shows the new series in the portfolio";
    EXPECT_EQ(Dialogs().Boxes().size(), 0u);
}

// The import timer stops also when its stop comes from the import worker (a request ended there).
TEST_F(ImportInTheProgram, TheImportTimerStopsWhenAWorkerAsks)
{
    ASSERT_NE(m_program->App().Import(), nullptr);
    ImportManagerHost& host = m_program->App().Import()->Host();
    Frame().StartImportTimer();
    ASSERT_TRUE(Frame().IsTimerRunning(app::CMainFrame::kImportTimer));
    std::thread worker([&] { host.StopImportTimer(); });
    worker.join();
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(Frame().IsTimerRunning(app::CMainFrame::kImportTimer));
}

// The history server's source is made at the address of its setting: without one it is refused,
// with one it is made and kept in its slot. IQFeed counts as installed (its client is reached
// through sockets), Quotes Plus never (its library exists only for Windows).
TEST_F(ImportInTheProgram, TheHistoryServerSourceIsMadeFromItsSetting)
{
    CImportManager* manager = m_program->App().Import()->Manager();
    ASSERT_NE(manager, nullptr);
    UserSettingKeys::Set(*m_program->App().Pool(), UserSettingKeys::kTwsFolder, "/nonexistent/Jts");
    for (const auto& [type, installed] : std::vector<std::pair<long, bool>>{
             {0, false}, {1, true}, {2, false}, {3, false}, {4, true}, {5, false}, {6, false}, {7, true}, {9, false}})
        EXPECT_EQ(manager->IsDataSourceInstalled(type), installed) << type;
    // Trader Workstation counts as installed where its folder (a setting) exists.
    UserSettingKeys::Set(*m_program->App().Pool(), UserSettingKeys::kTwsFolder,
                         std::filesystem::temp_directory_path().string());
    EXPECT_TRUE(manager->IsDataSourceInstalled(9));

    bool failed = false;
    EXPECT_EQ(manager->GetDataSource(7, true, &failed, true), nullptr);
    EXPECT_TRUE(failed) << "no history server set";
    UserSettingKeys::Set(*m_program->App().Pool(), UserSettingKeys::kHistoryServer, "https://127.0.0.1:9/");
    CDataSource* source = manager->GetDataSource(7, true, &failed, true);
    ASSERT_NE(source, nullptr);
    EXPECT_FALSE(failed);
    EXPECT_EQ(manager->GetDataSource(7, false, nullptr, true), source);
}

// Prophet is made from its profile section and signs in with the keyring's account and token;
// without its servers it is not installed, without its token it does not start.
TEST_F(ImportInTheProgram, TheProphetSourceSignsInWithTheKeyringsAccount)
{
    constexpr long kProphet = 2;
    HttpPeer login(
        [](const SeenRequest& r) {
            return HttpOk(r.Line().find("action=login") != std::string::npos
                              ? "<status>0</status>\n<authkey>SESSION</authkey>\n"
                              : "<status>0</status>\n");
        },
        2);
    CImportManager* manager = m_program->App().Import()->Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->IsDataSourceInstalled(kProphet)) << "no servers set";
    for (const char* server : {app::kProphetLoginServer, app::kProphetDataServer, app::kProphetStreamingServer})
        m_program->m_profile->SetString(app::kProphetSection, server, login.Url());
    EXPECT_TRUE(manager->IsDataSourceInstalled(kProphet));

    ASSERT_TRUE(m_program->App().Settings().SetDataSourceAccount(kProphet, "trader", "pa ss"));
    bool failed = false;
    EXPECT_EQ(manager->GetDataSource(kProphet, true, &failed, true), nullptr);
    EXPECT_TRUE(failed) << "no access token in the keyring";
    EXPECT_TRUE(login.Requests().empty());

    ASSERT_TRUE(m_program->App().Settings().SetVendorToken(app::kProphetTokenName, "TOKEN42"));
    failed = false;
    ASSERT_NE(manager->GetDataSource(kProphet, true, &failed, true), nullptr);
    EXPECT_FALSE(failed);
    EXPECT_TRUE(manager->ReleaseDataSource(kProphet));
    const std::vector<SeenRequest> seen = login.Requests();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[0].Line().find("&license=TOKEN42&username=trader&password=pa%20ss "), std::string::npos);
    EXPECT_NE(seen[1].Line().find("action=logout&appId=19&authkey=SESSION "), std::string::npos);
}

TEST(ImportSetupServices, TheProgramPutsBackWhatWasInstalledBefore)
{
    class Sink : public import::ImportEventSink {
    public:
        void FireImportEvent(int, long, double) override {}
    } mine;
    import::ImportEventSink* previous = import::InstallImportEventSink(&mine);
    const fs::path scratch = ScratchFolder("orvanta-import-setup-");
    {
        TestProgram program(scratch, {"--work-dir", (scratch / "Work").string()});
        EXPECT_NE(import::GetImportEventSink(), &mine);
        std::vector<int> codes;
        program.App().Import()->SetEventForwarder([&](int code, long, double) { codes.push_back(code); });
        import::FireImportEvent(3, 7, 0.0);
        EXPECT_EQ(codes, std::vector<int>{3});
    }
    EXPECT_EQ(import::GetImportEventSink(), &mine);
    import::InstallImportEventSink(previous);
    fs::remove_all(scratch);
}

} // namespace
} // namespace apptest
