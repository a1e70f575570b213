#pragma once

#include <string>
#include <vector>

namespace definitions {

// The buffer code asked of the generator: none, a fixed size (2 or more), the size given by an
// integer constant input, or growing buffers of all previous values.
inline constexpr int kDllBufferNone = 0;
inline constexpr int kDllBufferByInput = -1;
inline constexpr int kDllBufferGrowing = -2;

// What the code file of an external-function library is generated from.
struct DllTemplateOptions {
    struct Input {
        std::string identifier; // a C identifier, unique within the definition
        short type = 0;         // FunctionInputType
        int position = 0;       // index in the input array (the input's number minus 1)
    };
    std::string prefix;           // the function prefix, a C identifier
    std::vector<Input> inputs;    // in the definition's order
    bool dateInformation = false; // the input array ends with the bar's date
    bool entryExitSystem = false;
    int bufferChoice = kDllBufferNone; // kDllBuffer... or the fixed size
    std::string bufferInput;           // identifier of the size input (kDllBufferByInput)
    bool sample = false;               // moving-average sample code
    std::string sampleInput;           // identifier of the first data input
    std::string headerInclude;         // the path written into #include "..."
};

// Writes the C++ source of an external-function library: every export of the program's library
// interface, with the marked places for the user's logic and the optional buffer and sample code.
class DllTemplateWriter {
public:
    // Text of the code file; lines end with "\n".
    static std::string Write(const DllTemplateOptions& options);
    // The input identifiers of names: C identifiers, unique, none named Date (the date buffer's
    // name).
    static std::vector<std::string> MakeIdentifiers(const std::vector<std::string>& names);
};

} // namespace definitions

namespace definitions {

// Outcome of generating a library template (CFunctionDefEdit::GenerateDllTemplate).
enum DllTemplateResult : int {
    kDllTemplateDone = 0,
    kDllTemplateInternalError = 1, // no size input for the by-input buffer, or names unfit for code
    kDllTemplateNoFolder = 2,      // the project or function-library folder could not be created
    kDllTemplateCodeFailed = 3,    // the code file could not be written
    kDllTemplateNoTemplates = 4,   // the installed header or project template is missing
    kDllTemplateProjectFailed = 5, // the project file could not be created or updated
    kDllTemplateHeaderFailed = 6,  // the header could not be copied into the function-library folder
};

// Brings a library's CMake project file up to date in place: the name token becomes the library
// name, and the code file and the header are added to the source and header groups when missing.
// Everything else (the user's own changes) is kept. True when the file lists both afterwards.
class CMakeProjectEditor {
public:
    static bool Update(const std::string& projectFile, const std::string& temporaryFile, const std::string& dllName,
                       const std::string& codeEntry, const std::string& headerEntry);
    // A path as a quoted CMake argument.
    static std::string Quote(const std::string& path);
};

} // namespace definitions
