#pragma once

#include <cstdint>
#include <string>

namespace feeds {

// One daily record as the vendor's library fills it (29 bytes, packed).
#pragma pack(push, 1)
struct QuotesPlusRecord {
    std::int8_t month = 0;
    std::int8_t day = 0;
    std::int16_t year = 0;
    float open = 0;
    float high = 0;
    float low = 0;
    float close = 0;
    std::int32_t volume = 0;
    std::int8_t flag = 0;
    float openInterest = 0;
};
#pragma pack(pop)
static_assert(sizeof(QuotesPlusRecord) == 29);

// The calls of the vendor's reading library that the source makes (the library exists only for
// Windows: the program has none, tests give an in-process fake). Answers 0 on success.
class QuotesPlusLibrary {
public:
    virtual ~QuotesPlusLibrary() = default;
    virtual int InitReadStock(const std::string& dataFolder, int a, int b, int c) = 0;
    virtual int OpenFiles(int fileSet, const std::string& dataFolder) = 0;
    // Fill records (at most count, newest first); a record with an invalid date means no data.
    virtual int LoadSymbol(const std::string& symbol, QuotesPlusRecord* records, int count, int a, int b, int c) = 0;
    virtual int LoadFundSymbol(const std::string& symbol, QuotesPlusRecord* records, int count, int a, int b) = 0;
    virtual void CloseFiles(int fileSet) = 0;
    virtual void Done() = 0;
};

} // namespace feeds
