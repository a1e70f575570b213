// The seed corpora of the import's readers of outside input, replayed through their fuzzing
// harnesses.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, TextFile)
{
    testsupport::ReplayFuzzCorpus("text_file", fuzz::TextFile);
}

TEST(FuzzCorpusReplay, SchemaSection)
{
    testsupport::ReplayFuzzCorpus("schema_section", fuzz::SchemaSection);
}

TEST(FuzzCorpusReplay, TextTable)
{
    testsupport::ReplayFuzzCorpus("text_table", fuzz::TextTable);
}

TEST(FuzzCorpusReplay, MetaStockFolder)
{
    testsupport::ReplayFuzzCorpus("metastock_folder", fuzz::MetaStockFolder);
}
