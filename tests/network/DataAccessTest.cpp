// Data-access views: delivery chains, buffers, coefficients and file streams.

#include "NetTestSupport.h"

#include "network/components/data/BufferedDataAccess.h"
#include "network/components/data/ExemplarDataAccess.h"
#include "network/components/data/File.h"
#include "network/components/NetworkError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace nettest;

namespace {

// A unique temporary directory per test, removed afterwards.
class TempDir {
public:
    // Needs a running test, since current_test_info answers null outside one. The process id keeps
    // parallel runs of the same test apart.
    TempDir()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path() /
                 ("orvanta-nn-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    // Builds a path without creating anything. Inside TempDir this name hides the File class.
    std::string File(const char* name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(DataAccess, ChainsShareGeometryAndDeliveries)
{
    float data[6] = {1, 2, 3, 4, 5, 6};
    DataAccess first;
    CountingProbe second;
    first.Configure(data, 2, 3);
    first.SetNext(&second); // configured at once
    EXPECT_EQ(second.GetRows(), 2);
    EXPECT_EQ(second.GetCount(), 6);
    // One row of five starting at data + 1 ends exactly at the last of the six elements.
    first.Configure(data + 1, 1, 5); // reconfiguring the head reconfigures the chain
    EXPECT_EQ(second.GetData(), data + 1);
    EXPECT_EQ(second.GetColumns(), 5);
    first.Deliver();
    EXPECT_EQ(second.m_deliveries, 1);
    first.SetDataAndDeliver(data);
    EXPECT_EQ(second.GetData(), data);
    // The probe now saw 1, the first element, where the delivery before had started at 2; moving
    // the head's pointer moved the chain before it delivered.
    EXPECT_EQ(second.m_seen.front(), 1.0f);
}

TEST(BufferedDataAccess, AllocationRulesAndFill)
{
    BufferedDataAccess buffer;
    buffer.Configure(2, 2);
    ASSERT_EQ(buffer.GetCount(), 4);
    float* data = buffer.GetData();
    // Neither a zero count nor one below the current 4 touches the buffer: address and count both
    // stay, so pointers handed out earlier remain valid.
    buffer.Allocate(0);
    buffer.Allocate(3);
    EXPECT_EQ(buffer.GetData(), data);
    EXPECT_EQ(buffer.GetCount(), 4);
    buffer.Fill(2.5f);
    EXPECT_EQ(*buffer.ElementAt(3), 2.5f);
    buffer.Clear();
    EXPECT_EQ(*buffer.ElementAt(3), 0.0f);
    network::Random random;
    buffer.Randomize(random);
    for (int i = 0; i < 4; ++i) {
        EXPECT_GE(*buffer.ElementAt(i), -0.5f);
        EXPECT_LE(*buffer.ElementAt(i), 0.5f);
    }
    buffer.Release();
    EXPECT_EQ(buffer.GetCount(), 0);
    EXPECT_EQ(buffer.GetData(), nullptr);
}

// Denormalize maps in place by x * scale + offset, 3 x 2 + 1 = 7. Normalize inverts it, (7 - 1) /
// 2 = 3, and puts the result in the separate output buffer.
TEST(NormalizingDataAccess, CoefficientsBothWays)
{
    ExemplarDataAccess access;
    access.Configure(1, 1);
    access.Scale()[0] = 2.0f;
    access.Offset()[0] = 1.0f;
    *access.ElementAt(0) = 3.0f;
    access.Denormalize();
    EXPECT_EQ(*access.ElementAt(0), 7.0f);
    access.Normalize();
    EXPECT_EQ(access.Output()[0], 3.0f);

    // Without a host function the coefficients still apply on delivery.
    access.SetNormalize(true);
    *access.ElementAt(0) = 3.0f;
    access.Deliver();
    EXPECT_EQ(*access.ElementAt(0), 7.0f);

    // Outgoing data are normalised into the output buffer and handed to the host.
    struct Host {
        static void Take(float* data, int, int, void* user) { *static_cast<float*>(user) = data[0]; }
    };
    float received = 0;
    access.SetCallback(Host::Take, &received);
    // Reverses the transfer, so the callback now receives data. The host gets (9 - 1) / 2 = 4
    // while the element keeps its 9.
    access.SetIncoming(false);
    *access.ElementAt(0) = 9.0f;
    access.Deliver();
    EXPECT_EQ(received, 4.0f);
    EXPECT_EQ(*access.ElementAt(0), 9.0f);
}

TEST(File, TextReadingWrapsAndWritingRoundTrips)
{
    // Declared before the File objects so that it is destroyed after them, when their streams are
    // closed.
    TempDir dir;
    const std::string path = dir.File("two.txt");
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // File opens it.
    std::ofstream(path) << "1.5 2.5\n";
    File file(path, true, File::kText);
    float values[3];
    file.Configure(values, 1, 3);
    file.Deliver();
    EXPECT_EQ(values[0], 1.5f);
    EXPECT_EQ(values[1], 2.5f);
    EXPECT_EQ(values[2], 1.5f); // the third value comes from the start of the stream

    const std::string out = dir.File("out.bin");
    {
        // The inner scope ends the writer and closes its stream before the reader opens the same
        // path.
        File writer(out, false, File::kBinary);
        float record[2] = {0.25f, -4.0f};
        writer.Configure(record, 1, 2);
        writer.Deliver();
    }
    File reader(out, true, File::kBinary);
    float back[2] = {0, 0};
    reader.Configure(back, 1, 2);
    reader.SetHoldMode(1);
    reader.Deliver();
    // Clearing the values shows that the second delivery really writes the record again.
    back[0] = back[1] = 0;
    reader.Deliver(); // held: the same record again
    EXPECT_EQ(back[0], 0.25f);
    EXPECT_EQ(back[1], -4.0f);
}

TEST(File, OpenFailuresAndBadDataAreErrors)
{
    TempDir dir;
    EXPECT_THROW(File(dir.File("missing/none.txt"), true, File::kText), network::OpenError);
    EXPECT_THROW(File(dir.File("x.txt"), true, 7), network::OpenError);
    // Without a name, Open answers false instead of throwing.
    File unnamed;
    EXPECT_FALSE(unnamed.Open());

    const std::string empty = dir.File("empty.txt");
    std::ofstream(empty).close();
    File nothing(empty, true, File::kText);
    float value = 0;
    nothing.Configure(&value, 1, 1);
    // Wrapping to the start cannot supply a value from an empty stream, so the delivery has to
    // fail rather than keep rewinding.
    EXPECT_THROW(nothing.Deliver(), network::DataError);

    const std::string garbage = dir.File("garbage.txt");
    std::ofstream(garbage) << "1.0 oops\n";
    File bad(garbage, true, File::kText);
    float pair[2];
    bad.Configure(pair, 1, 2);
    // Opening succeeds, as the content is not parsed until delivery; 1.0 reads well and the word
    // after it raises the error.
    EXPECT_THROW(bad.Deliver(), network::DataError);
}
