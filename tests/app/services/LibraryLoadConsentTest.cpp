// Libraries Orvanta did not install load only after the user agreed through the dialogs.

#include "AppTestFixture.h"

#include "app/services/LibraryLoadConsent.h"
#include "prediction/PQNetwork.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <future>
#include <thread>

namespace apptest {
namespace {

constexpr int kPumpLimitMs = 5000;
constexpr const char* kQuestionTitle = "Load Prediction Library?";

std::string ProbeLibrary()
{
    return (testsupport::BuildDir() / "tests/probe/Probe_learning.so").string();
}

int LoadStatus(const std::string& path)
{
    PQNetwork network(path, 0, true);
    return network.GetStatus();
}

class LibraryConsent : public StartedProgram {};

TEST_F(LibraryConsent, AForeignLibraryLoadsOnlyAfterTheUserAgreesAndTheQuestionShowsItsPath)
{
    auto& dialogs = *m_program->m_dialogs;
    // No scripted answer: the box's safe answer (No) refuses it.
    EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusNotLoaded);
    ASSERT_EQ(dialogs.CountTitled(kQuestionTitle), 1);
    EXPECT_NE(dialogs.Boxes().back().text.find(ProbeLibrary()), std::string::npos);
    EXPECT_EQ(dialogs.Boxes().back().icon, app::DialogServices::Icon::Warning);

    dialogs.QueueAnswer(app::DialogServices::Answer::Yes);
    EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusUsable);
    EXPECT_EQ(dialogs.CountTitled(kQuestionTitle), 2);
    // The consent holds for the unchanged file.
    EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusUsable);
    EXPECT_EQ(dialogs.CountTitled(kQuestionTitle), 2);
}

TEST_F(LibraryConsent, AChangedFileIsAskedForAgain)
{
    const fs::path copy = m_scratch / "Custom.so";
    fs::copy_file(ProbeLibrary(), copy);
    auto& dialogs = *m_program->m_dialogs;
    dialogs.QueueAnswer(app::DialogServices::Answer::Yes);
    EXPECT_EQ(LoadStatus(copy.string()), PQNetwork::kStatusUsable);
    // Another library in its place (a different size) is not covered by the first consent.
    fs::remove(copy);
    fs::copy_file(testsupport::BuildDir() / "tests/probe/Probe_recall.so", copy);
    fs::resize_file(copy, fs::file_size(copy) + 1);
    EXPECT_EQ(LoadStatus(copy.string()), PQNetwork::kStatusNotLoaded);
    EXPECT_EQ(dialogs.CountTitled(kQuestionTitle), 2);
}

TEST_F(LibraryConsent, AWorkerWaitsForTheAnswerOnTheMainThreadAndIsRefusedWhenTheProgramEnds)
{
    auto& dialogs = *m_program->m_dialogs;
    dialogs.QueueAnswer(app::DialogServices::Answer::Yes);
    auto agreed = std::async(std::launch::async, [] { return LoadStatus(ProbeLibrary()); });
    QElapsedTimer timer;
    timer.start();
    while (agreed.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready && timer.elapsed() < kPumpLimitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_EQ(agreed.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_EQ(agreed.get(), PQNetwork::kStatusUsable);
    EXPECT_EQ(dialogs.CountTitled(kQuestionTitle), 1);

    // The main thread never serves this question: the end of the program answers it.
    const fs::path other = m_scratch / "Other.so";
    fs::copy_file(ProbeLibrary(), other);
    fs::resize_file(other, fs::file_size(other) + 1);
    auto refused = std::async(std::launch::async, [&] { return LoadStatus(other.string()); });
    EXPECT_EQ(refused.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout) << "waits for the answer";
    m_program->App().ExitInstance();
    ASSERT_EQ(refused.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(refused.get(), PQNetwork::kStatusNotLoaded);
    EXPECT_EQ(dialogs.CountTitled(kQuestionTitle), 1);
}

TEST(LibraryConsentWithoutUser, NobodyToAskRefusesWithoutABox)
{
    const fs::path scratch = ScratchFolder("orvanta-consent-");
    for (const bool automation : {false, true}) {
        std::vector<std::string> arguments{"--work-dir", (scratch / "Work").string()};
        if (automation)
            arguments.push_back("-automation");
        TestProgram program(scratch, arguments);
        program.m_dialogs->QueueAnswer(app::DialogServices::Answer::Yes);
        // Before the main window is up nobody is asked.
        EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusNotLoaded);
        if (automation) {
            ASSERT_TRUE(program.App().InitInstance());
            EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusNotLoaded);
        }
        EXPECT_EQ(program.m_dialogs->CountTitled(kQuestionTitle), 0);
    }
    // The program gone, its consent is no longer installed: other paths are refused.
    EXPECT_EQ(LoadStatus(ProbeLibrary()), PQNetwork::kStatusNotLoaded);
    fs::remove_all(scratch);
}

} // namespace
} // namespace apptest
