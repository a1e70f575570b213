// The seed corpus of the library generator's project editor, replayed through its fuzzing harness.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, ProjectEditor)
{
    testsupport::ReplayFuzzCorpus("project_editor", fuzz::ProjectEditor);
}
