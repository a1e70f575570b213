/*
 * Adds a library's source and header entries to an existing CMake project file and fills in the
 * library's name where the name token stands. Update reads the project into memory, noting whether
 * either entry is already listed, then writes the lines to a temporary file and puts a missing
 * entry just before the end of an outermost group whose filter names the matching extension.
 * Renaming the temporary file over the project comes last, so a failed write leaves the project as
 * it was. Quote makes a path into one quoted CMake argument.
 */
#include "definitions/library/DllTemplateWriter.h"

#include "foundation/Guarded.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace definitions {

namespace {

constexpr const char* kNameToken = "PROJECTNAME";
constexpr const char* kGroupStart = "# Begin Group ";
constexpr const char* kGroupEnd = "# End Group";
constexpr const char* kFilter = "# PROP Default_Filter ";

bool LongerAndStartsWith(const std::string& line, const std::string& start)
{
    return line.size() > start.size() && line.compare(0, start.size(), start) == 0;
}

bool ContainsAny(const std::string& line, std::initializer_list<const char*> parts)
{
    for (const char* part : parts)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// The line with each name token replaced by the library's name. A name that holds the token is
// left as it stands where an earlier generation wrote it: a token that overlaps any occurrence of
// the name stays, so that the name does not grow at every generation into the same project.
std::string WithLibraryName(const std::string& line, const std::string& name)
{
    const std::string token = kNameToken;
    // Marks the characters that belong to an occurrence of the name. With the name MyPROJECTNAME,
    // a first run turns PROJECTNAME into MyPROJECTNAME; a second run finds those 13 characters
    // marked and leaves the token inside them alone.
    std::vector<bool> written(line.size(), false);
    if (name.find(token) != std::string::npos)
        for (auto at = line.find(name); at != std::string::npos; at = line.find(name, at + 1))
            std::fill_n(written.begin() + static_cast<std::ptrdiff_t>(at), name.size(), true);
    std::string result;
    for (std::size_t at = 0; at < line.size();) {
        const auto from = written.begin() + static_cast<std::ptrdiff_t>(at);
        if (line.compare(at, token.size(), token) == 0 &&
            std::none_of(from, from + static_cast<std::ptrdiff_t>(token.size()), [](bool taken) { return taken; })) {
            result += name;
            at += token.size();
        } else {
            result += line[at++];
        }
    }
    return result;
}

} // namespace

std::string CMakeProjectEditor::Quote(const std::string& path)
{
    std::string quoted = "\"";
    for (const char c : path) {
        // Inside a quoted CMake argument these four would end the string, start an escape or a
        // variable reference, or split a list, so each gets a backslash: a;b becomes "a\;b".
        if (c == '\\' || c == '"' || c == '$' || c == ';')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

bool CMakeProjectEditor::Update(const std::string& projectFile, const std::string& temporaryFile,
                                const std::string& dllName, const std::string& codeEntry,
                                const std::string& headerEntry)
{
    std::ifstream in(projectFile, std::ios::binary);
    if (!in)
        return false;
    std::ofstream out(temporaryFile, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    bool hasCode = false;
    bool hasHeader = false;
    int depth = 0;
    bool sourceGroup = false;
    bool headerGroup = false;
    const bool written = foundation::GuardedAllOr(false, [&] {
        // The whole file first: an entry already listed further down is not added again above.
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            line = WithLibraryName(line, dllName);
            // Entries are compared without their indentation, which the user may change.
            const std::string bare = line.substr(std::min(line.find_first_not_of(" \t"), line.size()));
            hasCode = hasCode || bare == codeEntry;
            hasHeader = hasHeader || bare == headerEntry;
            lines.push_back(std::move(line));
        }
        for (const std::string& line : lines) {
            if (LongerAndStartsWith(line, kGroupStart)) {
                ++depth;
            } else if (line == kGroupEnd) {
                // Tests the depth before this end is counted, so the end of a nested group (depth
                // 2) keeps the flags and only the end of the outermost one writes an entry and
                // resets them.
                if (depth-- == 1) {
                    if (sourceGroup && !hasCode) {
                        out << "    " << codeEntry << '\n';
                        hasCode = true;
                    } else if (headerGroup && !hasHeader) {
                        out << "    " << headerEntry << '\n';
                        hasHeader = true;
                    }
                    sourceGroup = false;
                    headerGroup = false;
                }
            } else if (LongerAndStartsWith(line, kFilter)) {
                // The quotes and semicolons make cpp match as the first, last or sole extension of
                // the filter, and not as part of a longer one.
                if (ContainsAny(line, {"\"cpp;", ";cpp\"", "\"cpp\""}))
                    sourceGroup = true;
                if (ContainsAny(line, {"\"h;", ";h\"", "\"h\""}))
                    headerGroup = true;
            }
            out << line << '\n';
        }
        out.flush();
        return static_cast<bool>(out);
    });
    // Both streams must be closed before the rename, since Windows does not let an open file be
    // replaced.
    in.close();
    out.close();
    std::error_code error;
    if (!written) {
        std::filesystem::remove(temporaryFile, error);
        return false;
    }
    std::filesystem::rename(temporaryFile, projectFile, error);
    return !error && hasCode && hasHeader;
}

} // namespace definitions
