// The D-Bus tests need one QCoreApplication for the bus connections' event handling.

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // As in the program: numbers in the C library's calls keep "." whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
