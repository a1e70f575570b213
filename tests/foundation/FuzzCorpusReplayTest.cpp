// The seed corpora of the foundation's readers of outside input, replayed through their fuzzing
// harnesses.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, DateParsing)
{
    testsupport::ReplayFuzzCorpus("date_parsing", fuzz::DateParsing);
}

TEST(FuzzCorpusReplay, SqlTranslator)
{
    testsupport::ReplayFuzzCorpus("sql_translator", fuzz::SqlTranslator);
}

TEST(FuzzCorpusReplay, StringHelpers)
{
    testsupport::ReplayFuzzCorpus("string_helpers", fuzz::StringHelpers);
}
