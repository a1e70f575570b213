#pragma once

// The main of a widget test binary: one QApplication (offscreen unless told otherwise) for every
// test, set up as the program sets itself up.

#include "app/platform/EventLoopCheck.h"
#include "dialogs/common/WindowClosing.h"

#include <QApplication>
#include <QLocale>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

inline int RunWidgetTests(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As in the program: the application object has applied the user's LC_NUMERIC; the C library's
    // number calls keep "." while what the user sees follows QLocale.
    std::setlocale(LC_NUMERIC, "C");
    // No test may run a box or a loop with a write scope open.
    app::InstallEventLoopCheck();
    // A window that closes once nothing opened from it runs looks again soon: the tests wait for
    // its end, not for the look's pace.
    dialogs::SetCloseRecheckInterval(std::chrono::milliseconds(10));
    // The comma-decimal leg must fail rather than pass quietly under a locale it could not load.
    if (qEnvironmentVariableIsSet("ORVANTA_COMMA_LOCALE") && QLocale().decimalPoint() != QStringLiteral(",")) {
        std::fprintf(stderr, "the comma-decimal leg runs without a comma-decimal locale\n");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
