#pragma once

#include <string>
#include <vector>

namespace definitions {

// The seven values an alert message may take from one of the alert's inputs, by index.
const std::vector<std::string>& AlertValueNames();

// Converts the input references of an alert message between the stored form "[1:0]" (value
// index, input position) and the readable form "[Current Value of input: Close]". allResolved
// turns false when a reference names no value or input (it is then left as it is, or in the
// readable direction shown for the current value of the first input).
std::string ConvertInputReferences(const std::string& text, bool toReadable, const std::vector<std::string>& inputs,
                                   bool& allResolved);

} // namespace definitions
