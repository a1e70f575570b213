// Probing prediction libraries: what each one offers decides the status the field model shows.

#include "prediction/EngineLibraryProbe.h"

#include "BuildDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

std::string probeLibrary(const std::string& variant)
{
    return (testsupport::BuildDir() / "tests/probe" / ("Probe_" + variant + ".so")).string();
}

TEST(EngineLibraryProbe, TellsLibrariesApartByWhatTheyExport)
{
    struct Case {
        std::string path;
        bool loaded;
        bool hasNetwork;
        int status;
        int capability;
    };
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

TEST(EngineLibraryProbe, AFileThatIsNoLibraryDoesNotLoad)
{
    const auto path = std::filesystem::temp_directory_path() / "orvanta-probe-not-a-library.so";
    std::ofstream(path) << "not a library";
    EXPECT_FALSE(prediction::ProbeEngineLibrary(path.string()).loaded);
    std::filesystem::remove(path);
}

} // namespace
