#pragma once

// The harness of each reader of outside input. libFuzzer calls them through its entry (built
// with ORVANTA_LIBFUZZER by scripts/fuzz); the test suites replay the seed corpus of
// tests/fuzz-corpus/<harness>/ through the same functions with the ordinary compiler. Each takes
// any bytes, answers 0, and stops the process (a trap) when a reader breaks a promise.

#include <cstddef>
#include <cstdint>

namespace fuzz {

int DateParsing(const std::uint8_t* data, std::size_t size);
int FieldText(const std::uint8_t* data, std::size_t size);
int FunctionFile(const std::uint8_t* data, std::size_t size);
int IQFeedLines(const std::uint8_t* data, std::size_t size);
int MetaStockFolder(const std::uint8_t* data, std::size_t size);
int ProphetRecords(const std::uint8_t* data, std::size_t size);
int QuantisetFile(const std::uint8_t* data, std::size_t size);
int SchemaSection(const std::uint8_t* data, std::size_t size);
int SeedReader(const std::uint8_t* data, std::size_t size);
int SqlTranslator(const std::uint8_t* data, std::size_t size);
int StringHelpers(const std::uint8_t* data, std::size_t size);
int TextFile(const std::uint8_t* data, std::size_t size);
int TextTable(const std::uint8_t* data, std::size_t size);
int TradingStyle(const std::uint8_t* data, std::size_t size);
int TwsMessages(const std::uint8_t* data, std::size_t size);
int WeightFile(const std::uint8_t* data, std::size_t size);
int WorkspaceFile(const std::uint8_t* data, std::size_t size);

} // namespace fuzz

// Makes harness the libFuzzer entry of a fuzzing build; nothing elsewhere.
#ifdef ORVANTA_LIBFUZZER
#define ORVANTA_FUZZ_ENTRY(harness)                                                                                    \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)                                  \
    {                                                                                                                  \
        return harness(data, size);                                                                                    \
    }
#else
#define ORVANTA_FUZZ_ENTRY(harness)
#endif
