#pragma once

// What the benchmarks of windows share: boxes that never show, and a main that runs the
// benchmarks under an offscreen application (with the program's session, for those that run it).

#include "dialogs/common/DialogServices.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace bench {

// Nothing a benchmark measures asks the user anything; a box that comes anyway is cancelled.
class SilentDialogs : public dialogs::DialogServices {
public:
    Answer AskUser(QWidget*, const std::string&, const std::string&, Icon, Buttons) override { return Answer::Cancel; }
    std::string ChooseFolder(QWidget*, const std::string&, const std::string&) override { return {}; }
    std::string ChooseOpenFile(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::string ChooseSaveFile(QWidget*, const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
};

inline int RunQtBenchmarks(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The main of a benchmark of the running program: its session (a class with Open and Close) is
// opened once under the offscreen application and published through `current` while the
// benchmarks run; a session that does not open publishes nothing, so each benchmark skips.
template <class Session> int RunQtBenchmarksWithSession(int argc, char** argv, Session*& current)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto session = std::make_unique<Session>();
    if (session->Open())
        current = session.get();
    benchmark::RunSpecifiedBenchmarks();
    current = nullptr;
    session->Close();
    session.reset();
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
