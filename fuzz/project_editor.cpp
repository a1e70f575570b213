// The library generator's project editor over any project file and any library name (the first
// line of the input; the rest is the project): it ends, leaves no temporary behind, grows the file
// by no more than the replaced names and the two entries, and an update that succeeded changes
// nothing when it runs again on its own result.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "definitions/library/DllTemplateWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

namespace {

// Longer names are no library's; they only slow the run.
constexpr std::size_t kLongestName = 64;

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t Count(std::string_view text, std::string_view part)
{
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string_view::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

int fuzz::ProjectEditor(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string name(input.substr(0, std::min({newline, input.size(), kLongestName})));
    const std::string_view project = newline == std::string_view::npos ? std::string_view() : input.substr(newline + 1);

    const auto folder = FreshFolder("project-editor");
    const auto file = folder / "CMakeLists.txt";
    const auto temporary = folder / "Lib.tmp";
    WriteBytes(file, project);
    const std::string code = definitions::CMakeProjectEditor::Quote("Lib.cpp");
    const std::string header = definitions::CMakeProjectEditor::Quote("../vqdll.h");
    const bool updated = definitions::CMakeProjectEditor::Update(file.string(), temporary.string(), name, code, header);
    Require(!std::filesystem::exists(temporary));
    const std::string first = ReadAll(file);
    // Each name token becomes the name once; every line may gain a line break; two entries at most.
    const std::size_t tokens = Count(project, "PROJECTNAME");
    const std::size_t lines = Count(project, "\n") + 1;
    Require(first.size() <= project.size() + tokens * name.size() + lines + 2 * (code.size() + header.size() + 5));
    if (updated) {
        Require(first.find(code) != std::string::npos && first.find(header) != std::string::npos);
        // A name that holds the token is left where it stands: it does not grow at each update.
        if (first.find("PROJECTNAME") == std::string::npos || name.find("PROJECTNAME") != std::string::npos) {
            Require(definitions::CMakeProjectEditor::Update(file.string(), temporary.string(), name, code, header));
            Require(ReadAll(file) == first);
        }
    }
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::ProjectEditor)
