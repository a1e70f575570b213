#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace database {

// The weight files a quantiset file names: the numbers of its " T_WEIGHTFILE: " lines, each taken
// as the 16-bit value those lines carry, without 0 (no weight file), in the order written. False
// when the file cannot be opened or read.
bool ReadSolutionWeightNumbers(const std::string& path, std::vector<std::int16_t>& numbers);

} // namespace database
