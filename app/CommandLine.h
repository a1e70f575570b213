#pragma once

#include <string>
#include <vector>

namespace app {

// What the command line (and two environment variables) ask of a start.
struct CommandLine {
    enum class OwnSwitch { None, Diagnostic, ResetWindow, Screenshot, Video };

    OwnSwitch ownSwitch = OwnSwitch::None;
    // "/register" or "/regserver": register the automation server and end.
    bool registerServer = false;
    // "/unregister" or "/unregserver": unregister it and end.
    bool unregisterServer = false;
    // Started by an automation client ("-embedding", "-automation").
    bool automationStart = false;
    // "--work-dir DIR" or ORVANTA_WORK_DIR: open this work directory (created when missing).
    std::string workDirectory;
    // "--no-first-start-questions" or ORVANTA_NO_FIRST_START_QUESTIONS=1: the first start takes the
    // default work directory without asking.
    bool skipFirstStartQuestions = false;
    // An option the program does not know (reported, the start goes on).
    std::vector<std::string> unknown;

    // arguments without the program name.
    static CommandLine Parse(const std::vector<std::string>& arguments, bool readEnvironment = true);

    bool IsDiagnostic() const { return ownSwitch == OwnSwitch::Diagnostic; }
    bool IsScreenshot() const { return ownSwitch == OwnSwitch::Screenshot; }
    bool IsVideo() const { return ownSwitch == OwnSwitch::Video; }
    // Screenshot, video and "resetwindow" leave the workspace file and the last views alone.
    bool RestoresWorkspace() const { return ownSwitch == OwnSwitch::None || ownSwitch == OwnSwitch::Diagnostic; }
};

} // namespace app
