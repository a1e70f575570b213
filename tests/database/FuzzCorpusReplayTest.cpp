// The seed corpora of the database's readers of outside input, replayed through their fuzzing
// harnesses.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, FieldText)
{
    testsupport::ReplayFuzzCorpus("field_text", fuzz::FieldText);
}

TEST(FuzzCorpusReplay, SeedReader)
{
    testsupport::ReplayFuzzCorpus("seed_reader", fuzz::SeedReader);
}

TEST(FuzzCorpusReplay, TradingStyle)
{
    testsupport::ReplayFuzzCorpus("trading_style", fuzz::TradingStyle);
}
