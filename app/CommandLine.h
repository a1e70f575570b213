#pragma once

#include <iosfwd>
#include <optional>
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
    // Options the program does not know (the start is refused, see AnswerBeforeStart).
    std::vector<std::string> unknown;
    // An option given without the value it needs ("--work-dir" last): the start is refused too.
    std::string missingValue;

    // arguments without the program name.
    static CommandLine Parse(const std::vector<std::string>& arguments, bool readEnvironment = true);

    // Before anything starts (no display is needed): "--help" and "--version" print their text
    // and end the program with 0; an option neither the program nor Qt knows ends it with one line
    // on the error stream and exit code 2, and so does an option without its value. Nothing when
    // the start goes on.
    static constexpr int kUsageExitCode = 2;
    static std::optional<int> AnswerBeforeStart(const std::vector<std::string>& arguments, std::ostream& out,
                                                std::ostream& error);
    // What the start asks for, read before anything starts: without Qt's own options and their
    // values (the registration switches need no display, so they are answered before one is opened).
    static CommandLine ParseBeforeStart(const std::vector<std::string>& arguments);

    bool IsDiagnostic() const { return ownSwitch == OwnSwitch::Diagnostic; }
    bool IsScreenshot() const { return ownSwitch == OwnSwitch::Screenshot; }
    bool IsVideo() const { return ownSwitch == OwnSwitch::Video; }
    // Screenshot, video and "resetwindow" leave the workspace file and the last views alone.
    bool RestoresWorkspace() const { return ownSwitch == OwnSwitch::None || ownSwitch == OwnSwitch::Diagnostic; }
};

} // namespace app
