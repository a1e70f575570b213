// The lock files the program's databases keep beside them while it runs: the portfolio and the
// function database's in the work directory, the symbol database's in the installation folder.
// None of them is left behind once the program has ended.

#include "userpath/UserPath.h"

#include "BuildDir.h"

#include <algorithm>

namespace apptest {
namespace {

class LockFilesAfterTheProgram : public testing::Test, public userpath::UserProgram {
protected:
    void SetUp() override
    {
        // An installation of the test's own (the build's files linked), so that no other test's
        // program claims its symbol database meanwhile.
        m_installation = ScratchFolder("orvanta-installation-");
        for (const auto& entry : fs::directory_iterator(testsupport::BuildDataDir()))
            if (entry.path().extension() != ".lock")
                fs::create_symlink(entry.path(), m_installation / entry.path().filename());
        UseInstallation(m_installation);
        ASSERT_TRUE(Start());
    }
    void TearDown() override
    {
        Stop();
        fs::remove_all(m_installation);
    }
    static std::vector<std::string> LockFiles(const fs::path& folder)
    {
        std::vector<std::string> locks;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".lock")
                locks.push_back(entry.path().filename().string());
        std::sort(locks.begin(), locks.end());
        return locks;
    }

    fs::path m_installation;
};

TEST_F(LockFilesAfterTheProgram, NeitherTheWorkNorTheInstallationFolderKeepsOne)
{
    // The import looks its symbol up in the symbol database.
    ASSERT_GT(ImportTextSeries("ACME", "Date,Close\n01/06/2025,10\n01/07/2025,11\n"), 0);
    const fs::path work = WorkDirectory();
    ASSERT_TRUE(fs::exists(m_installation / "BWVQSym.mdb.lock")) << "the symbol database was opened where installed";
    ASSERT_FALSE(LockFiles(work).empty()) << "the work directory's databases were open";

    Program().Stop();
    for (const fs::path& folder : {work, m_installation})
        EXPECT_EQ(LockFiles(folder), std::vector<std::string>{}) << folder;
}

} // namespace
} // namespace apptest
