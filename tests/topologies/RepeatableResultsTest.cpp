// Exact results of short seeded training runs, one network per family, on-line and batch. Speed
// work on the component loops must not move a single bit: the digests cover the cost of every
// epoch, the whole weight file (weights, gradient sums, previous updates, printed exactly) and the
// trained network's responses. The digests are those of this build (x86-64, SSE arithmetic, the
// system's libm); a deliberate change of results updates them together with its reason.

#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace enginetest;

namespace {

// FNV-1a over bytes.
class Digest {
public:
    void Add(const void* data, std::size_t size)
    {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3ull;
        }
    }
    void Add(const std::vector<float>& values) { Add(values.data(), values.size() * sizeof(float)); }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    std::uint64_t Value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

struct PinnedRun {
    std::uint16_t code;
    int method; // 0 on-line, 1 batch
    // Layer sizes: inputs, hidden 1, hidden 2, outputs; 0 keeps the default.
    int sizes[4];
    std::uint64_t costs;
    std::uint64_t weights;
    std::uint64_t responses;
};

constexpr int kSamples = 64;
constexpr int kEpochs = 6;

const PinnedRun kRuns[] = {
    {0x0210, 0, {}, 0x1c8134d71f29e952ull, 0x38663b115fd42a9aull, 0x127f8b35c554b52aull},
    {0x0210, 1, {}, 0x744833582f96ab2bull, 0x5f42beab1eefb181ull, 0x8074cc26a28d16e9ull},
    {0x1230, 0, {}, 0xa90a8364d902ec2dull, 0xc251d53c156008d9ull, 0x99fe8638b9354921ull},
    {0x1230, 1, {}, 0x368668d023ff6d98ull, 0x2364a6913532a241ull, 0xa2c029152ad4d2d1ull},
    {0x2201, 0, {}, 0xa17e69e831b8fe97ull, 0x5e000d2441facf58ull, 0x7d7265b182437bbfull},
    {0x2201, 1, {}, 0xe13e42047cf52daeull, 0xbf5c718b3f2fcdcfull, 0x091163b507328a8dull},
    {0x3202, 0, {}, 0x3e2121e50a937f11ull, 0x96aa845d925a4dbeull, 0xb73858138217ce6eull},
    {0x3202, 1, {}, 0xe88093d74b64a034ull, 0x60e02b7f49dada4full, 0xa0b1f6ef0c5b7a4bull},
    {0x4212, 0, {}, 0xed596fbf359776cbull, 0x2261311f92a7f833ull, 0x6c11433d70e215efull},
    {0x4212, 1, {}, 0x0d15c2af0025e332ull, 0xbb01adf9118321c8ull, 0x77fb11b9d44a5887ull},
    // Odd sizes, so that every loop runs through its remainder.
    {0x0210, 0, {13, 9, 7, 5}, 0xaef19d6aa56b6400ull, 0x0b4b23334dd6d1fbull, 0x6303e938c73bc2caull},
    {0x0210, 1, {13, 9, 7, 5}, 0x7b3923e2a19e4b1dull, 0xb9a66e00f92b22dfull, 0x00e91b7b70285989ull},
};

} // namespace

TEST(RepeatableResults, SeededTrainingGivesTheRecordedBits)
{
    const float* const none = nullptr;
    TempDir dir;
    for (const PinnedRun& run : kRuns) {
        const int inputs = run.sizes[0] ? run.sizes[0] : 8;
        const int outputs = run.sizes[3] ? run.sizes[3] : 6;
        const SineData data = MakeSine(kSamples, inputs, outputs);
        const SineData probe = MakeSine(16, inputs, outputs, 0.5f);
        char label[32];
        std::snprintf(label, sizeof label, "%04X method %d", run.code, run.method);
        SCOPED_TRACE(label);
        EngineLibrary lib(run.code);
        Network net(lib, 2);
        ASSERT_EQ(net("seedRandom", 3u), 0);
        ASSERT_EQ(net("resetNetwork"), 0);
        ASSERT_EQ(net("setUpdateMethod", run.method), 0);
        if (run.sizes[0]) {
            ASSERT_EQ(net("setNumberOfInputs", inputs), 0);
            ASSERT_EQ(net("setNumberOfOutputs", outputs), 0);
            ASSERT_EQ(net("setNumberOfHiddenLayerPEs", 1, run.sizes[1]), 0);
            ASSERT_EQ(net("setNumberOfHiddenLayerPEs", 2, run.sizes[2]), 0);
        }
        ASSERT_EQ(net("train", kEpochs, kSamples, data.inputs.data(), data.desired.data(), 0, none, none), 0);

        int epochs = 0;
        net("getNumberOfEpochsTrained", &epochs);
        ASSERT_EQ(epochs, kEpochs);
        std::vector<float> costs(kEpochs);
        net("getCostData", costs.data());
        Digest costDigest;
        costDigest.Add(costs);

        const std::string path = dir.File("weights.pqw");
        ASSERT_EQ(net("saveWeights", path.c_str()), 0);
        Digest weightDigest;
        weightDigest.Add(ReadText(path));

        std::vector<float> responses(static_cast<std::size_t>(16 * outputs));
        ASSERT_EQ(net("getResponse", 16, probe.inputs.data(), responses.data()), 0);
        Digest responseDigest;
        responseDigest.Add(responses);

        // On a mismatch the row as this build computes it, to replace the recorded one when the
        // change of results is deliberate.
        char row[128];
        std::snprintf(row, sizeof row, "{0x%04X, %d, {%d, %d, %d, %d}, 0x%016llxull, 0x%016llxull, 0x%016llxull}",
                      run.code, run.method, run.sizes[0], run.sizes[1], run.sizes[2], run.sizes[3],
                      static_cast<unsigned long long>(costDigest.Value()),
                      static_cast<unsigned long long>(weightDigest.Value()),
                      static_cast<unsigned long long>(responseDigest.Value()));
        EXPECT_EQ(costDigest.Value(), run.costs) << row;
        EXPECT_EQ(weightDigest.Value(), run.weights) << row;
        EXPECT_EQ(responseDigest.Value(), run.responses) << row;
    }
}
