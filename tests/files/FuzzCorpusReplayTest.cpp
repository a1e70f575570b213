// The seed corpora of the function and quantiset file imports and of the notes readers, replayed
// through their fuzzing harnesses.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, FunctionFile)
{
    testsupport::ReplayFuzzCorpus("function_file", fuzz::FunctionFile);
}

TEST(FuzzCorpusReplay, NotesFile)
{
    testsupport::ReplayFuzzCorpus("notes_file", fuzz::NotesFile);
}

TEST(FuzzCorpusReplay, QuantisetFile)
{
    testsupport::ReplayFuzzCorpus("quantiset_file", fuzz::QuantisetFile);
}
