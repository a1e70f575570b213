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
            m_value ^= bytes[i];
            m_value *= 0x100000001b3ull;
        }
    }
    void Add(const std::vector<float>& values) { Add(values.data(), values.size() * sizeof(float)); }
    void Add(const std::string& text) { Add(text.data(), text.size()); }
    std::uint64_t Value() const { return m_value; }

private:
    std::uint64_t m_value = 0xcbf29ce484222325ull;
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
    {0x0210, 0, {}, 0x33aa683053786337ull, 0xf1ea189ac2e9996eull, 0x67613cb4a9b85a34ull},
    {0x0210, 1, {}, 0x255629d83c63007cull, 0x99f17b28be92091dull, 0x6d74b7a543b5aaccull},
    {0x1230, 0, {}, 0xb13689a7290f0785ull, 0x475ac45751dfa405ull, 0xe9131790eb82dc8eull},
    {0x1230, 1, {}, 0xf1ad90d730ed62e3ull, 0x65aebe76f88f1d75ull, 0x220370fc751f7ec1ull},
    {0x2201, 0, {}, 0x81780af423207c40ull, 0x3e73c10c8155eefdull, 0x2f0ecf14795444bbull},
    {0x2201, 1, {}, 0xe13e42047cf52daeull, 0xd0082ee10a9f4789ull, 0x515424c809187f46ull},
    {0x3202, 0, {}, 0x7b7751fad47f9c8dull, 0xa490974f222f9f87ull, 0x41882ffdca5c97a1ull},
    {0x3202, 1, {}, 0x538ba5bace25c3fdull, 0x782b0667867b635eull, 0x287ffc33815ef617ull},
    {0x4212, 0, {}, 0xe4225ff59346b770ull, 0x87eabcb2368074c6ull, 0xed1fa9f4d3d8f7fcull},
    {0x4212, 1, {}, 0x0d15c2af0025e332ull, 0x0dca0121ab4ed001ull, 0x0bb66f15416403fdull},
    // Odd sizes, so that every loop runs through its remainder.
    {0x0210, 0, {13, 9, 7, 5}, 0x0bc1464d7f7ad052ull, 0xb3b2865ed0c99b1bull, 0x6347fb5977cb88bcull},
    {0x0210, 1, {13, 9, 7, 5}, 0x9270cb1983943d75ull, 0x268a626275bf04ffull, 0xbc9af54cd3d5ef6dull},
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
