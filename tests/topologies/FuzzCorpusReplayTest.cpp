// The seed corpus of the weight-file reader, replayed through its fuzzing harness: every
// topology's exported interface loads each file and, when it takes it, answers a recall.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, WeightFile)
{
    testsupport::ReplayFuzzCorpus("weight_file", fuzz::WeightFile);
}
