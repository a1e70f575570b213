#pragma once

// Frame sizes, weight counts and the indexes into them are ints. A product of two counts that
// would leave that range is refused instead of wrapping round to a small or negative size.

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace network {

// a × b into product when both are at least 0 and the product fits in an int; false otherwise.
inline bool CheckedProduct(int a, int b, int& product)
{
    const std::int64_t wide = static_cast<std::int64_t>(a) * static_cast<std::int64_t>(b);
    if (a < 0 || b < 0 || wide > INT_MAX)
        return false;
    product = static_cast<int>(wide);
    return true;
}

// a × b; std::length_error when CheckedProduct refuses it.
inline int SizeProduct(int a, int b)
{
    int product = 0;
    if (!CheckedProduct(a, b, product))
        throw std::length_error("Component size out of range: " + std::to_string(a) + " x " + std::to_string(b) + ".");
    return product;
}

} // namespace network
