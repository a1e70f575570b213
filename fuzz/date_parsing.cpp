// Date text in every order and flag: a valid result lies in the date range.

#include "fuzz/FuzzEntries.h"

#include "foundation/time/DateTime.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using foundation::DateTime;

// The first byte gives the flags and the rest is the text, tried once per field order.
int fuzz::DateParsing(const std::uint8_t* data, std::size_t size)
{
    // Keeps size - 1 from wrapping round on empty input.
    if (size < 1)
        return 0;
    // The mask drops the other bits, so any byte yields a usable flag set.
    const unsigned flags = data[0] & (DateTime::kDateValueOnly | DateTime::kTimeValueOnly);
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (auto order : {DateTime::DateOrder::MDY, DateTime::DateOrder::DMY, DateTime::DateOrder::YMD}) {
        DateTime d;
        if (d.ParseDateTime(text, flags, order)) {
            if (d.Value() < DateTime::kMinValue || d.Value() > DateTime::kMaxValue)
                __builtin_trap();
            (void)d.Format("%Y-%m-%d %H:%M:%S");
        }
    }
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::DateParsing)
