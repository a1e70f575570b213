#pragma once

#include <string>
#include <vector>

namespace platform {

// Runs outside programs the way the program must: an argument list handed to the program itself,
// never a command line for a shell, so no text can change what runs.
class ProgramRunner {
public:
    // The full path of a program found on PATH (or the name itself when it holds a "/" and is
    // executable); empty when there is none.
    static std::string Find(const std::string& name);
    // Runs arguments[0] with the rest as its arguments, in folder when given, with its output and
    // errors appended to outputFile when given (otherwise discarded); waits for it. Answers its exit
    // code, or -1 when it could not be started or did not exit normally.
    static int Run(const std::vector<std::string>& arguments, const std::string& outputFile = {},
                   const std::string& folder = {});
};

} // namespace platform
