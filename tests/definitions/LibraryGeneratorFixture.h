/*
 * Gives tests an install directory holding the header and project template copied from the source
 * tree, points the application object at it, and adds helpers to read files, count text and run a
 * compiler. SetUp needs the base fixture to have run, because the directory lies under its m_root;
 * TearDown clears the shared setting before the base cleans up.
 */
#pragma once

// A work directory with the generator's installed files (header and project template) and the
// tools to build what it writes.

#include "TestPaths.h"
#include "DefinitionTestFixture.h"

#include "platform/ProgramRunner.h"

#include <fstream>
#include <sstream>

namespace definitions_test {

class LibraryGeneratorTest : public DefinitionTest {
protected:
    void SetUp() override
    {
        DefinitionTest::SetUp();
        m_install = m_root / "install";
        const fs::path templates = fs::path(testsupport::TestSourceDir()) / "definitions/library/templates";
        fs::create_directories(m_install / "Function DLLs");
        for (const char* name : {"vqdll.h", "VQDLLProject_CMakeLists.txt"})
            fs::copy_file(templates / name, m_install / "Function DLLs" / name);
        foundation::App().SetInstallDirectory(m_install.string());
        m_userFolder = foundation::App().GetUserFunctionDllDirectory();
    }
    void TearDown() override
    {
        foundation::App().SetInstallDirectory("");
        DefinitionTest::TearDown();
    }

    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static std::size_t Count(const std::string& text, const std::string& part)
    {
        std::size_t n = 0;
        // Goes on by one character, so overlapping matches count too: "aa" is found twice in
        // "aaa".
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++n;
        return n;
    }
    // Runs a tool; on failure the test sees its output.
    static bool Run(const std::vector<std::string>& arguments, const fs::path& log, std::string& output)
    {
        const int code = platform::ProgramRunner::Run(arguments, log.string());
        output = Read(log);
        return code == 0;
    }
    // Empty when g++ is not on PATH; tests that compile then skip.
    static std::string Compiler() { return platform::ProgramRunner::Find("g++"); }

    fs::path m_install;
    std::string m_userFolder;
};

} // namespace definitions_test
