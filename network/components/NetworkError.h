#pragma once

#include <stdexcept>
#include <string>

namespace network {

// Bad data in a stream or a weight-file section (a malformed number, a value out of range, an
// unexpected end). Components throw it instead of ending the process; the engine interface turns
// it into a result code.
class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

// A stream that cannot be opened.
class OpenError : public std::runtime_error {
public:
    explicit OpenError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace network
