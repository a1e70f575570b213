// The seed corpora of the feeds' line and message readers, replayed through their fuzzing
// harnesses.

#include "FuzzReplay.h"

#include "fuzz/FuzzEntries.h"

TEST(FuzzCorpusReplay, IQFeedLines)
{
    testsupport::ReplayFuzzCorpus("iqfeed_lines", fuzz::IQFeedLines);
}

TEST(FuzzCorpusReplay, TwsMessages)
{
    testsupport::ReplayFuzzCorpus("tws_messages", fuzz::TwsMessages);
}

TEST(FuzzCorpusReplay, ProphetRecords)
{
    testsupport::ReplayFuzzCorpus("prophet_records", fuzz::ProphetRecords);
}
