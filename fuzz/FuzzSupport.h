#pragma once

// What the file-reading harnesses share: a scratch folder of their own per process, inputs that
// carry two files, and the trap that marks a broken promise.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace fuzz {

// Stops the run so that libFuzzer keeps the input (and a replayed test binary fails).
inline void Require(bool promise)
{
    if (!promise)
        __builtin_trap();
}

// An empty folder for the harness, the same one for every input of the process.
inline std::filesystem::path FreshFolder(const char* harness)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("orvanta-fuzz-" + std::string(harness) + "-" + std::to_string(getpid()));
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    return folder;
}

inline void RemoveFolder(const std::filesystem::path& folder)
{
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Inputs that carry two files hold the first, a line "%%", then the second; without that line
// the whole input is the first file and the second is empty.
struct TwoFiles {
    std::string_view first;
    std::string_view second;
};

inline TwoFiles SplitTwoFiles(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    constexpr std::string_view kSeparator = "\n%%\n";
    const auto at = text.find(kSeparator);
    if (at == std::string_view::npos)
        return {text, {}};
    return {text.substr(0, at + 1), text.substr(at + kSeparator.size())};
}

} // namespace fuzz
