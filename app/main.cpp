// The Orvanta desktop program.

#include "app/OrvantaApp.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName("Orvanta");
    QApplication::setOrganizationName("Brelwick");
    QApplication::setApplicationVersion(ORVANTA_VERSION);

    std::vector<std::string> arguments;
    for (const QString& argument : QApplication::arguments().mid(1))
        arguments.push_back(argument.toStdString());

    app::COrvantaApp orvanta(app::AppEnvironment::ForProgram(), app::CommandLine::Parse(arguments));
    if (!orvanta.InitInstance())
        return orvanta.ExitInstance();
    const int loop = QApplication::exec();
    const int code = orvanta.ExitInstance();
    return code != 0 ? code : loop;
}
