#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace app {

namespace {

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

constexpr const char* kWorkDirOption = "--work-dir";
constexpr const char* kSkipQuestionsOption = "--no-first-start-questions";

} // namespace

CommandLine CommandLine::Parse(const std::vector<std::string>& arguments, bool readEnvironment)
{
    CommandLine line;
    if (readEnvironment) {
        if (const char* dir = std::getenv("ORVANTA_WORK_DIR"); dir && *dir)
            line.workDirectory = dir;
        if (const char* skip = std::getenv("ORVANTA_NO_FIRST_START_QUESTIONS"); skip && std::string(skip) == "1")
            line.skipFirstStartQuestions = true;
    }
    bool plainSeen = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const std::string lower = Lower(argument);
        if (lower == kWorkDirOption && i + 1 < arguments.size()) {
            line.workDirectory = arguments[++i];
        } else if (lower.rfind(std::string(kWorkDirOption) + "=", 0) == 0) {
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
            line.unknown.push_back(argument);
        }
    }
    return line;
}

} // namespace app
