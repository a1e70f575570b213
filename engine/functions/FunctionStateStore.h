#pragma once

#include <cstdint>

namespace engine {

// Where a compiled definition saves its history between runs and reads it back: the rows of
// "Field Function State" of one field in the program (one [Value] per row, numbered by [Index]),
// a plain list in tests. Failures may be thrown; the caller reports them.
class FunctionStateStore {
public:
    virtual ~FunctionStateStore() = default;

    // Writes one value. In overwrite mode the current row is edited, but only when it carries
    // that field ID and index (else false), and the store moves on; otherwise a row is added.
    virtual bool WriteValue(std::int32_t fieldId, std::int32_t index, double value, bool overwrite) = 0;
    // The current row's value, moving on to the next row; at the end the missing value, with ok
    // set to false (ok is left alone otherwise).
    virtual double ReadValue(bool& ok) = 0;
};

} // namespace engine
