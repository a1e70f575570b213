#pragma once

// Replays the seed corpus of a fuzzing harness in the ordinary test suite: every input that once
// mattered to a reader (a crash found, a branch reached) goes through the harness again, which
// traps or crashes the test binary when a reader breaks.

#include "TestPaths.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace testsupport {

using FuzzHarness = int (*)(const std::uint8_t* data, std::size_t size);

inline void ReplayFuzzCorpus(const char* harness, FuzzHarness entry)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(FuzzCorpusDir()) / harness;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> inputs;
    for (const auto& item : fs::directory_iterator(folder))
        if (item.is_regular_file())
            inputs.push_back(item.path());
    std::sort(inputs.begin(), inputs.end());
    ASSERT_FALSE(inputs.empty()) << folder;
    for (const auto& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(entry(bytes.data(), bytes.size()), 0);
    }
}

} // namespace testsupport
