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

    bool Holds(double value) const { return value >= minimum && value <= maximum; }
};

// For each input of the definition, by its [Order] - 1: the range its constant must lie in when
// the input reaches such a parameter of a primitive, directly or through the definitions the
// formula performs; none for any other input (nor for an input only reached through arithmetic,
// whose value the check cannot know). Empty when the definition's rows cannot be read.
std::vector<std::optional<CountRange>> CountInputRanges(FunctionDefinitionSource& source, std::int32_t definitionId);

// The range of the definition's input of the given [Order] (from 1): none where CountInputRanges
// gives none or the order names no input.
std::optional<CountRange> InputCountRange(FunctionDefinitionSource& source, std::int32_t definitionId, int order);
// The same over the ranges already read for the definition (a check of several constants reads
// them once).
std::optional<CountRange> InputCountRange(const std::vector<std::optional<CountRange>>& ranges, int order);

} // namespace engine
