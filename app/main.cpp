// The Orvanta desktop program.

#include "app/OrvantaApp.h"
#include "app/platform/EventLoopCheck.h"
#include "app/setup/AutomationSetup.h"
#include "app/setup/SessionServerClaim.h"

#include <QApplication>
#include <QCoreApplication>

#include <clocale>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    // Answered before the application object exists, so that they need no display.
    if (const auto answered = app::CommandLine::AnswerBeforeStart({argv + 1, argv + argc}, std::cout, std::cerr))
        return *answered;
    // Registering the automation server writes a file and opens no window: it needs no display.
    if (const app::CommandLine early = app::CommandLine::ParseBeforeStart({argv + 1, argv + argc});
        early.registerServer || early.unregisterServer) {
        QCoreApplication core(argc, argv);
        const bool done =
            early.unregisterServer ? app::AutomationSetup::UnregisterServer() : app::AutomationSetup::RegisterServer();
        return done ? 0 : 1;
    }

    QApplication application(argc, argv);
    // Qt has taken its own options (-platform, -style, ...) out of the list by now.
    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());
    app::CommandLine commandLine = app::CommandLine::Parse(arguments);
    // The claim of the session's automation role comes before any start-up work: a start made in
    // this one's first moments sees it, and a client's copy that finds another's claim ends here.
    std::unique_ptr<app::SessionServerClaim> claim = app::SessionServerClaim::Take(commandLine.automationStart);
    if (claim && !claim->StartRuns())
        return 0;
    // The application object applies the user's LC_NUMERIC; the C library's number calls (and the
    // engines') keep "." so that files and settings read the same everywhere. What the user sees
    // and types follows QLocale.
    std::setlocale(LC_NUMERIC, "C");
#ifdef ORVANTA_EVENT_LOOP_CHECK
    // The CI build ends at once when a loop runs with a write scope open, so no such path hides.
    app::InstallEventLoopCheck();
#endif
    QApplication::setApplicationName("Orvanta");
    QApplication::setOrganizationName("Brelwick");
    QApplication::setApplicationVersion(app::COrvantaApp::kVersionText);

    app::AppEnvironment environment = app::AppEnvironment::ForProgram();
    environment.serverClaim = std::move(claim);
    app::COrvantaApp orvanta(std::move(environment), std::move(commandLine));
    if (!orvanta.InitInstance())
        return orvanta.ExitInstance();
    const int loop = QApplication::exec();
    const int code = orvanta.ExitInstance();
    return code != 0 ? code : loop;
}
