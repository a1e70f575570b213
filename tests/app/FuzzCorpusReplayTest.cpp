// The workspace file's seed corpus, replayed through its fuzzing harness.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, WorkspaceFile)
{
    testsupport::ReplayFuzzCorpus("workspace_file", fuzz::WorkspaceFile);
}
