// The trading-style block of the quantiset text: read, write what was read and read it again.

#include "fuzz/FuzzEntries.h"

#include "database/portfolio/values/UDBTradingStyleData.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

int fuzz::TradingStyle(const std::uint8_t* data, std::size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    CUDBTradingStyleData style;
    bool converted = false;
    style.ReadText(in, converted);

    std::ostringstream out;
    style.WriteText(out, nullptr);
    std::istringstream again(out.str());
    CUDBTradingStyleData back;
    back.ReadText(again, converted);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::TradingStyle)
