// The normalisation coefficients training computes from its data, channel by channel, against a
// plain pass per channel: enough channels and rows that the pass over the data goes through all
// of its groups and blocks, with a constant channel on each side.

#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <sstream>

using namespace enginetest;

namespace {

struct Coefficients {
    std::vector<float> scale;
    std::vector<float> offset;
};

// The pairs of a normalisation section ("#name File", the count, then a scale and an offset a line).
Coefficients ReadSection(const std::string& text, const std::string& name)
{
    Coefficients c;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("#" + name + " ", 0) == 0)
            break;
    int count = 0;
    in >> count;
    for (int i = 0; i < count; ++i) {
        double scale = 0;
        double offset = 0;
        in >> scale >> offset;
        c.scale.push_back(static_cast<float>(scale));
        c.offset.push_back(static_cast<float>(offset));
    }
    return c;
}

// Each channel's range as a plain pass keeps it: a value lower than the minimum replaces it, else
// one higher than the maximum replaces that.
Coefficients Expected(const std::vector<float>& data, int rows, int channels, float low, float high, bool output)
{
    Coefficients c;
    for (int i = 0; i < channels; ++i) {
        float min = data[static_cast<std::size_t>(i)];
        float max = min;
        for (int j = 1; j < rows; ++j) {
            const float v = data[static_cast<std::size_t>(j * channels + i)];
            if (v < min)
                min = v;
            else if (v > max)
                max = v;
        }
        if (min != max) {
            c.scale.push_back((high - low) / (max - min));
            c.offset.push_back((max * low - min * high) / (max - min));
        } else {
            c.scale.push_back(output ? 1.0f : 0.0f);
            c.offset.push_back(output ? -1.0f - min : -1.0f);
        }
    }
    return c;
}

void ExpectSameBits(const Coefficients& got, const Coefficients& want)
{
    ASSERT_EQ(got.scale.size(), want.scale.size());
    for (std::size_t i = 0; i < got.scale.size(); ++i) {
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.scale[i]), std::bit_cast<std::uint32_t>(want.scale[i]))
            << "scale " << i << ": " << got.scale[i] << " against " << want.scale[i];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(got.offset[i]), std::bit_cast<std::uint32_t>(want.offset[i]))
            << "offset " << i << ": " << got.offset[i] << " against " << want.offset[i];
    }
}

} // namespace

TEST(NormalizationCoefficients, EachChannelAsAPlainPass)
{
    struct Case {
        int inputs;
        int outputs;
        int samples;
    };
    // Channel counts with one, two and three groups of four and one or more left over; sample
    // counts within one block of rows and across several.
    const Case cases[] = {{11, 7, 150}, {8, 6, 40}, {13, 5, 129}, {4, 9, 65}};
    const float* const none = nullptr;
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputs << " inputs " << c.outputs << " outputs " << c.samples
                                        << " samples");
        SineData data = MakeSine(c.samples, c.inputs, c.outputs);
        for (int j = 0; j < c.samples; ++j) {
            const std::size_t in = static_cast<std::size_t>(j * c.inputs);
            const std::size_t out = static_cast<std::size_t>(j * c.outputs);
            data.inputs[in + 2] = 0.25f;   // constant
            data.desired[out + 1] = -0.5f; // constant
            data.inputs[in + 1] *= 1.0f + 0.01f * static_cast<float>(j % 5);
        }
        EngineLibrary lib(0x0210);
        Network net(lib, 2);
        ASSERT_EQ(net("seedRandom", 3u), 0);
        ASSERT_EQ(net("resetNetwork"), 0);
        ASSERT_EQ(net("setNumberOfInputs", c.inputs), 0);
        ASSERT_EQ(net("setNumberOfOutputs", c.outputs), 0);
        ASSERT_EQ(net("train", 1, c.samples, data.inputs.data(), data.desired.data(), 0, none, none), 0);
        float inputLow = 0, inputHigh = 0, outputLow = 0, outputHigh = 0;
        net("getInputNormMin", &inputLow);
        net("getInputNormMax", &inputHigh);
        net("getOutputNormMin", &outputLow);
        net("getOutputNormMax", &outputHigh);
        const std::string path = dir.File("weights.pqw");
        ASSERT_EQ(net("saveWeights", path.c_str()), 0);
        const std::string text = ReadText(path);
        ExpectSameBits(ReadSection(text, "inputFile"),
                       Expected(data.inputs, c.samples, c.inputs, inputLow, inputHigh, false));
        ExpectSameBits(ReadSection(text, "desiredFile"),
                       Expected(data.desired, c.samples, c.outputs, outputLow, outputHigh, true));
    }
}
