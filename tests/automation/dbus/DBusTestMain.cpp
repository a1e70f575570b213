// The D-Bus tests need one QCoreApplication for the bus connections' event handling.

#include "app/platform/EventLoopCheck.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // As in the program: numbers in the C library's calls keep "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    // A call served in a loop with a write scope open would wait on its own thread's lock.
    app::InstallEventLoopCheck();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
