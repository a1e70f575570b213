/*
 * Turns the program's arguments into a CommandLine and answers the ones that end the program
 * before it starts. AnswerBeforeStart handles help and version itself, then has ParseBeforeStart
 * drop Qt's options and run Parse, whose unknown and missingValue fields decide whether the start
 * is refused. Parse only records such problems and never prints or stops. It can also read two
 * environment variables, which ParseBeforeStart leaves out.
 */
#include "app/CommandLine.h"

#include "app/OrvantaApp.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>

namespace app {

namespace {

// The option names are compared with lower-cased arguments, so they must be written in lower case
// here.
constexpr const char* kWorkDirOption = "--work-dir";
constexpr const char* kSkipQuestionsOption = "--no-first-start-questions";
constexpr const char* kHelpOption = "--help";
constexpr const char* kVersionOption = "--version";

// Written by hand apart from Parse: a switch added there has to be added to this text too.
constexpr const char* kUsage = "Usage: orvanta [option...] [bwmode | resetwindow | screenshot | video]\n"
                               "Analyse market data with neural networks, genetic optimisation and trading systems.\n"
                               "\n"
                               "  --work-dir DIR                open the work directory DIR (created when missing)\n"
                               "  --no-first-start-questions    take the default work directory on the first start\n"
                               "  -embedding, -automation       started by an automation client on the session bus\n"
                               "  /regserver, /unregserver      register or unregister the automation server and end\n"
                               "  --help                        show this text and end\n"
                               "  --version                     show the program's version and end\n"
                               "\n"
                               "  bwmode        diagnostic mode\n"
                               "  resetwindow   start with the default window layout\n"
                               "  screenshot    start with the layout for pictures of the program\n"
                               "  video         start with the layout for recording videos\n"
                               "\n"
                               "Environment: ORVANTA_WORK_DIR (as --work-dir), ORVANTA_NO_FIRST_START_QUESTIONS=1.\n";

} // namespace

// Switches match in any case, while values keep the case they were typed in. The results are only
// collected; acting on them is left to the caller.
CommandLine CommandLine::Parse(const std::vector<std::string>& arguments, bool readEnvironment)
{
    CommandLine line;
    if (readEnvironment) {
        // Read before the arguments, so a --work-dir among them replaces this folder. A variable
        // that is set but empty counts as not set.
        if (const char* dir = std::getenv("ORVANTA_WORK_DIR"); dir && *dir)
            line.workDirectory = dir;
        // Only the exact value "1" switches the questions off; "true" or "yes" has no effect.
        if (const char* skip = std::getenv("ORVANTA_NO_FIRST_START_QUESTIONS"); skip && std::string(skip) == "1")
            line.skipFirstStartQuestions = true;
    }
    bool plainSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string lower = foundation::Lower(argument);
        // The next argument is taken as the folder whatever it looks like, and the extra step of i
        // keeps it from being parsed as a switch. When nothing follows, the option is noted as
        // typed for the error line.
        if (lower == kWorkDirOption) {
            if (i + 1 < arguments.size())
                line.workDirectory = arguments[++i];
            else
                line.missingValue = argument;
        } else if (lower.rfind(std::string(kWorkDirOption) + "=", 0) == 0) {
            // Cut from the original argument, not the lower-cased one, because folder names are
            // case-sensitive: "--Work-Dir=/Data/W" loses its first 11 characters and gives
            // "/Data/W".
            line.workDirectory = argument.substr(std::string(kWorkDirOption).size() + 1);
        } else if (lower == kSkipQuestionsOption) {
            line.skipFirstStartQuestions = true;
        } else if (lower == "/register" || lower == "/regserver" || lower == "-regserver") {
            line.registerServer = true;
        } else if (lower == "/unregister" || lower == "/unregserver" || lower == "-unregserver") {
            line.unregisterServer = true;
        } else if (lower == "-embedding" || lower == "/embedding" || lower == "-automation" || lower == "/automation") {
            line.automationStart = true;
        } else if (!argument.empty() && argument[0] != '/' && argument[0] != '-') {
            // Only the first plain parameter counts.
            if (plainSeen)
                continue;
            // Set before the word is compared, so an unrecognised first word uses up the place: in
            // "report video" neither word has an effect, and neither is listed as unknown.
            plainSeen = true;
            if (lower == "bwmode")
                line.ownSwitch = OwnSwitch::Diagnostic;
            else if (lower == "resetwindow")
                line.ownSwitch = OwnSwitch::ResetWindow;
            else if (lower == "screenshot")
                line.ownSwitch = OwnSwitch::Screenshot;
            else if (lower == "video")
                line.ownSwitch = OwnSwitch::Video;
        } else {
            // Takes whatever begins with "-" or "/" and matched nothing above, so a bare absolute
            // path lands here too, as does an empty argument.
            line.unknown.push_back(argument);
        }
    }
    return line;
}

namespace {

// The options QApplication takes for itself, and whether each is followed by a value.
struct QtOption {
    const char* name;
    // When true, WithoutQtOptions drops the argument after the option as well.
    bool hasValue;
};
// Names are listed in lower case with one dash, the form WithoutQtOptions brings an argument to
// before comparing.
constexpr QtOption kQtOptions[] = {
    {"-platform", true},        {"-platformpluginpath", true},
    {"-platformtheme", true},   {"-plugin", true},
    {"-qmljsdebugger", true},   {"-style", true},
    {"-stylesheet", true},      {"-session", true},
    {"-display", true},         {"-geometry", true},
    {"-qwindowgeometry", true}, {"-qwindowtitle", true},
    {"-qwindowicon", true},     {"-name", true},
    {"-title", true},           {"-visual", true},
    {"-reverse", false},        {"-widgetcount", false},
    {"-nograb", false},         {"-dograb", false},
    {"-sync", false},
};

// The arguments without Qt's own options and their values.
std::vector<std::string> WithoutQtOptions(const std::vector<std::string>& arguments)
{
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string name = foundation::Lower(arguments[i]);
        // Two dashes are reduced to one, so "--platform" matches "-platform". Only the copy used
        // for comparing changes; arguments that stay are passed on as typed.
        if (name.rfind("--", 0) == 0)
            name.erase(0, 1);
        const auto qt = std::find_if(std::begin(kQtOptions), std::end(kQtOptions),
                                     [&](const QtOption& option) { return name == option.name; });
        if (qt == std::end(kQtOptions)) {
            rest.push_back(arguments[i]);
            continue;
        }
        // Steps over the value: "-style fusion bwmode" leaves just "bwmode". If the option is
        // last, i passes the end and the loop simply stops.
        if (qt->hasValue)
            ++i;
    }
    return rest;
}

} // namespace

std::optional<int> CommandLine::AnswerBeforeStart(const std::vector<std::string>& arguments, std::ostream& out,
                                                  std::ostream& error)
{
    // This pass has to come before parsing, because Parse does not know these options and would
    // list "--help" as unknown. It looks at every argument, so help is answered even beside a
    // mistyped option; of help and version, the earlier one wins.
    for (const std::string& argument : arguments) {
        const std::string lower = foundation::Lower(argument);
        if (lower == kHelpOption || lower == "-h") {
            out << kUsage;
            return 0;
        }
        if (lower == kVersionOption) {
            out << "Orvanta " << COrvantaApp::kVersionText << "\n";
            return 0;
        }
    }
    const CommandLine line = ParseBeforeStart(arguments);
    // Only the first unknown option is named, and it is reported ahead of a missing value.
    if (!line.unknown.empty()) {
        error << "orvanta: unknown option \"" << line.unknown.front() << "\" (see orvanta --help)\n";
        return kUsageExitCode;
    }
    if (!line.missingValue.empty()) {
        error << "orvanta: " << line.missingValue << " needs a folder (see orvanta --help)\n";
        return kUsageExitCode;
    }
    // No value means the start goes on, as distinct from exit code 0 after help or version.
    return std::nullopt;
}

CommandLine CommandLine::ParseBeforeStart(const std::vector<std::string>& arguments)
{
    // The environment is left out, so the result depends on the arguments alone. Qt's options go
    // first, as Parse would otherwise report "-platform" as unknown and take its value for the one
    // plain word that counts.
    return Parse(WithoutQtOptions(arguments), false);
}

} // namespace app
