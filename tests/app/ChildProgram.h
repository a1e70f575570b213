#pragma once

// The program in a child process of the test binary, for the tests that signal or kill it: the
// child's own test (a disabled one the parent starts it on) and the parent's handle of it.

#include "userpath/UserPath.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace apptest {

// The child's fixture: the program takes the signals as the program does and starts as a first
// start does.
class ChildProgramTest : public testing::Test, public userpath::UserProgram {
protected:
    void SetUp() override
    {
        EndOnSignals();
        ASSERT_TRUE(Start());
    }
    void TearDown() override { Stop(); }
};

// The end of a child's test: the event loop run as the program's main runs it, to its end, and the
// process ended with the program's code; the folders stay for the parent.
[[noreturn]] inline void RunChildProgramToItsEnd(userpath::UserProgram& program)
{
    const int loop = QApplication::exec();
    const int code = program.App().ExitInstance();
    // The application object goes as it does at the end of main.
    program.Program().Stop();
    std::fflush(nullptr);
    std::_Exit(code != 0 ? code : loop);
}

// This test binary started again on one child test. The child says "SCRATCH <folder>" and
// "WORK <folder>" before its other lines; its scratch folder goes with this object.
class ChildRun {
public:
    ChildRun() = default;
    ~ChildRun()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished();
        }
        if (!m_scratch.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_scratch, ignored);
        }
    }
    ChildRun(const ChildRun&) = delete;
    ChildRun& operator=(const ChildRun&) = delete;

    // Starts the child on the test ("Suite.DISABLED_ChildProgram") with the environment; whether it
    // started.
    bool Start(const QString& test, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=" + test, "--gtest_also_run_disabled_tests"});
        if (!m_process.waitForStarted())
            return false;
        m_pid = static_cast<pid_t>(m_process.processId());
        return true;
    }
    // Reads the child's lines until one is the wanted line; false when the child ended (or the wait
    // ran out) before.
    bool ReadUntil(const std::string& wanted)
    {
        bool seen = false;
        userpath::WaitFor([&] {
            while (m_process.canReadLine()) {
                const std::string line = m_process.readLine().trimmed().toStdString();
                m_output += line + "\n";
                if (line.rfind("SCRATCH ", 0) == 0)
                    m_scratch = line.substr(8);
                if (line.rfind("WORK ", 0) == 0)
                    m_work = line.substr(5);
                seen = seen || line == wanted;
            }
            return seen || m_process.state() == QProcess::NotRunning;
        });
        return seen;
    }
    // A line to the child's input.
    void Write(const char* line) { m_process.write(line); }
    void Signal(int signal) { ::kill(m_pid, signal); }
    std::string Pid() const { return std::to_string(m_pid); }
    // Waits for the end; false (with a test failure) when it did not come.
    bool WaitForEnd()
    {
        const bool ended = userpath::WaitFor([&] { return m_process.state() == QProcess::NotRunning; });
        if (!ended)
            ADD_FAILURE() << "the child did not end";
        return ended;
    }
    bool EndedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }
    int ExitCode() const { return m_process.exitCode(); }
    // The lines read so far.
    const std::string& Output() const { return m_output; }
    const std::filesystem::path& Scratch() const { return m_scratch; }
    const std::filesystem::path& Work() const { return m_work; }

private:
    QProcess m_process;
    pid_t m_pid = 0;
    std::string m_output;
    std::filesystem::path m_scratch;
    std::filesystem::path m_work;
};

} // namespace apptest
