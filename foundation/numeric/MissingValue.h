#pragma once

#include <cfloat>

namespace foundation {

// The program-wide missing value: the smallest positive normal double marks an empty element in
// every series buffer, vector, matrix and computed result.
inline constexpr double kMissingValue = DBL_MIN;

inline bool IsMissing(double value)
{
    return value == kMissingValue;
}

// Type codes of the database and automation values that VariantToDouble reads (the by-reference
// bit marks a pointer to the value).
enum VariantType : unsigned short {
    kVariantEmpty = 0,
    kVariantNull = 1,
    kVariantInt16 = 2,
    kVariantInt32 = 3,
    kVariantFloat = 4,
    kVariantDouble = 5,
    kVariantCurrency = 6,
    kVariantDate = 7,
    kVariantText = 8,
    kVariantBool = 11,
    kVariantUInt8 = 17,
    kVariantInt = 22,
    kVariantByRef = 0x4000,
};

// A database or automation value as a double: 16-bit integers and booleans (true is -1), 32-bit
// integers, floats, doubles and dates (days), unsigned bytes, each also by reference; any other
// type is the missing value. data points to the value in its own width (for a by-reference type,
// to the pointer); a null pointer gives the missing value.
double VariantToDouble(unsigned short type, const void* data);

} // namespace foundation
