#pragma once

#include <QApplication>

namespace apptest {

// The widget tests run under gtest's own main, so the first fixture makes the one QApplication
// of the binary; later calls (from any fixture of any folder) find it and leave it alone.
inline QApplication* EnsureQtApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (QCoreApplication::instance() != nullptr)
        return nullptr; // a non-widget application made elsewhere: widgets cannot run here
    // Widget tests never need a display; a run by hand (or a runner that drops the environment)
    // still gets the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

} // namespace apptest
