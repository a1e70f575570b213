// Probing prediction libraries: what each one offers decides the status the field model shows.

#include "prediction/EngineLibraryProbe.h"
#include "prediction/PQNetwork.h"

#include "BuildDir.h"
#include "LoadConfirmationRecorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Builds the path from the variant name: "recall" becomes tests/probe/Probe_recall.so under the
// build directory.
std::string probeLibrary(const std::string& variant)
{
    return (testsupport::BuildDir() / "tests/probe" / ("Probe_" + variant + ".so")).string();
}

// The confirmation handler is shared state outside the fixture, so each test swaps in its own
// recorder and TearDown puts the earlier handler back, whatever the test installed in between. The
// handler is held by pointer and the recorder dies with the fixture, so it must not stay installed
// after TearDown.
class EngineLibraryProbe : public ::testing::Test {
protected:
    void SetUp() override { m_previous = prediction::InstallLibraryLoadConfirmation(&m_confirmation); }
    void TearDown() override { prediction::InstallLibraryLoadConfirmation(m_previous); }
    predtest::LoadConfirmationRecorder m_confirmation;
    prediction::LibraryLoadConfirmation* m_previous = nullptr;
};

TEST_F(EngineLibraryProbe, TellsLibrariesApartByWhatTheyExport)
{
    struct Case {
        std::string path;
        bool loaded;
        bool hasNetwork;
        int status;
        int capability;
    };
    // Status 0 goes with a usable network, 1 with a file that did not load and 2 with a library
    // that loaded but gave no network. Capability is reported apart from that: the refusing
    // library still answers 1, while -1 stands where none was found.
    const Case cases[] = {
        {probeLibrary("recall"), true, true, 0, 0},
        {probeLibrary("learning"), true, true, 0, 1},
        {probeLibrary("noresponse"), true, false, 2, -1},
        {probeLibrary("refuse"), true, false, 2, 1},
        {(testsupport::BuildDir() / "lib/orvanta/Topology/VQB_0100.so").string(), true, true, 0, 2},
        {(testsupport::BuildDir() / "tests/probe/NoSuchLibrary.so").string(), false, false, 1, -1},
    };
    for (const auto& c : cases) {
        const prediction::EngineLibraryProbe probe = prediction::ProbeEngineLibrary(c.path);
        EXPECT_EQ(probe.loaded, c.loaded) << c.path;
        EXPECT_EQ(probe.hasNetwork, c.hasNetwork) << c.path;
        EXPECT_EQ(probe.status, c.status) << c.path;
        EXPECT_EQ(probe.capability, c.capability) << c.path;
    }
    const prediction::EngineLibraryProbe learning = prediction::ProbeEngineLibrary(probeLibrary("learning"));
    EXPECT_EQ(learning.inputs, 3);
    EXPECT_EQ(learning.outputs, 1);
}

// The probe loads through the program's one safe loader: a library outside the topology folder is
// refused unless the user confirms it, and a refused one is never opened.
TEST_F(EngineLibraryProbe, OtherPathsLoadOnlyAfterConfirmation)
{
    const std::string path = probeLibrary("learning");
    m_confirmation.m_answer = false;
    const prediction::EngineLibraryProbe refused = prediction::ProbeEngineLibrary(path);
    EXPECT_FALSE(refused.loaded);
    EXPECT_EQ(refused.status, 1);
    // Comparing the whole list shows that the question came exactly once and with the path as
    // given.
    EXPECT_EQ(m_confirmation.m_asked, std::vector<std::string>{path});

    prediction::InstallLibraryLoadConfirmation(nullptr);
    EXPECT_FALSE(prediction::ProbeEngineLibrary(path).loaded) << "no one to ask: refused";
    // The recorder must be back before the last step, which would otherwise be refused for want of
    // anyone to ask.
    prediction::InstallLibraryLoadConfirmation(&m_confirmation);

    m_confirmation.m_answer = true;
    EXPECT_TRUE(prediction::ProbeEngineLibrary(path).hasNetwork);
}

TEST_F(EngineLibraryProbe, AFileThatIsNoLibraryDoesNotLoad)
{
    const auto path = std::filesystem::temp_directory_path() / "orvanta-probe-not-a-library.so";
    // The temporary stream is destroyed at the end of this statement, so the text is written and
    // the file closed before the probe opens it.
    std::ofstream(path) << "not a library";
    EXPECT_FALSE(prediction::ProbeEngineLibrary(path.string()).loaded);
    std::filesystem::remove(path);
}

} // namespace
