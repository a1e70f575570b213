#pragma once

#include <string>

namespace automation {

// The index a client passes to a collection's item property: a number, a name or a date, as the
// variant types of automation tell them apart. Only whole numbers (16-bit, 32-bit, int) count as
// numbers; a real number, even 1.0, is refused.
struct AutoIndex {
    enum class Type { I2, I4, Int, R8, Text, Date, Empty, ByRef };

    Type type = Type::Empty;
    long long integer = 0; // I2, I4, Int (an I2 uses its low 16 bits only)
    double number = 0.0;   // R8, Date
    std::string text;      // Text

    static AutoIndex Number(long long value, Type type = Type::I4) { return {type, value, 0.0, {}}; }
    static AutoIndex Real(double value) { return {Type::R8, 0, value, {}}; }
    static AutoIndex Name(std::string name) { return {Type::Text, 0, 0.0, std::move(name)}; }
    static AutoIndex Date(double date) { return {Type::Date, 0, date, {}}; }
};

} // namespace automation
