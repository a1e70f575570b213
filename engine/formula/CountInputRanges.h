#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace engine {

class FunctionDefinitionSource;

// The whole numbers a constant may take where it sizes a window, a count of bars back or a
// look-ahead: outside them the formula either cannot be prepared or gives the same constant or
// the missing value on every bar.
struct CountRange {
    int minimum = 0;
    int maximum = 0;
};

// For each input of the definition, by its [Order] - 1: the range its constant must lie in when
// the input reaches such a parameter of a primitive, directly or through the definitions the
// formula performs; none for any other input (nor for an input only reached through arithmetic,
// whose value the check cannot know). Empty when the definition's rows cannot be read.
std::vector<std::optional<CountRange>> CountInputRanges(FunctionDefinitionSource& source, std::int32_t definitionId);

} // namespace engine
