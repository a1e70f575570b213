/*
 * Provokes each nonzero result code of the engine interface, from 1 to 6, with one test per code.
 * Every call goes by name through a Network made from an EngineLibrary, and the topology code is
 * chosen so that the operation does or does not apply. Refusals are often paired with a
 * neighbouring call that succeeds, so a code can be traced to the one argument that differs.
 * Several checks depend on the calls before them, because settings and training results stay in
 * the network.
 */
#include "EngineLibrary.h"

#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// The framework builds a new fixture for each test, so files written by one test are not seen by
// another.
class ResultCodes : public ::testing::Test {
protected:
    TempDir m_dir;
};

} // namespace

// Result 1: recall-only networks, unknown types (see CreateNetwork...) and files that cannot be
// opened.
TEST_F(ResultCodes, FilesThatCannotBeOpenedGiveOne)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 1);
    EXPECT_EQ(net("loadWeights", m_dir.File("absent.pqw").c_str()), 1);
    EXPECT_EQ(net("saveWeights", m_dir.File("no/such/folder/w.pqw").c_str()), 1);
    // A null path counts as a file that cannot be opened and gives the same 1. The cast gives the
    // null a string pointer's type.
    EXPECT_EQ(net("loadWeights", static_cast<const char*>(nullptr)), 1);
    // Saving must not create the folders missing from its path.
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("no")));
}

// Result 2: no data yet, buffers too small, best-weights files that could not be written.
TEST_F(ResultCodes, NoDataSmallBuffersAndFailedBestWeightsGiveTwo)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 1);
    std::vector<float> costs(10);
    // Nothing has been trained yet, so there is no cost record to copy.
    EXPECT_EQ(net("getCostData", costs.data()), 2);
    EXPECT_EQ(net("getCrossValidationCostData", costs.data()), 2);

    const std::string path = m_dir.File("best.pqw");
    ASSERT_EQ(net("setBestWeightsPathName", path.c_str()), 0);
    int length = 0;
    // A null buffer of size 0 asks for the length alone and succeeds. The length leaves out the
    // terminating zero, so a caller has to allocate one more.
    EXPECT_EQ(net("getBestWeightsPathName", static_cast<char*>(nullptr), 0, &length), 0);
    EXPECT_EQ(length, static_cast<int>(path.size()));
    // Exactly as long as the path, hence one short for the terminator. The call gives 2 and the
    // last 'x' shows that no cut-off path was written up to the end.
    std::vector<char> exact(path.size(), 'x');
    EXPECT_EQ(net("getBestWeightsPathName", exact.data(), static_cast<int>(exact.size()), &length), 2);
    EXPECT_EQ(exact.back(), 'x');
    std::vector<char> room(path.size() + 1);
    EXPECT_EQ(net("getBestWeightsPathName", room.data(), static_cast<int>(room.size()), &length), 0);
    EXPECT_EQ(std::string(room.data()), path);

    // Paths longer than the old fixed buffer are kept whole.
    const std::string longPath = m_dir.File(std::string(300, 'p') + ".pqw");
    ASSERT_EQ(net("setBestWeightsPathName", longPath.c_str()), 0);
    std::vector<char> longRoom(longPath.size() + 1);
    EXPECT_EQ(net("getBestWeightsPathName", longRoom.data(), static_cast<int>(longRoom.size()), &length), 0);
    EXPECT_EQ(std::string(longRoom.data()), longPath);

    const SineData data = MakeSine(32, 8, 6);
    net("setSaveBestWeightsEnabled", true);
    // The setter does not reveal the missing folder; it shows as the 2 that training returns. The
    // same network trains with result 0 once the path can be written.
    net("setBestWeightsPathName", m_dir.File("missing-folder/best.pqw").c_str());
    EXPECT_EQ(net("train", 3, 32, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 2);
    net("setBestWeightsPathName", path.c_str());
    EXPECT_EQ(net("train", 3, 32, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    // The note on the epoch begins at character 27, after the file's opening text.
    EXPECT_EQ(ReadText(path).find("// Saved During Training, Epoch "), 27u);
}

// Result 3: invalid data or operations that do not apply to the topology.
TEST_F(ResultCodes, InvalidDataAndInapplicableOperationsGiveThree)
{
    EngineLibrary dynamicLib(0x3203);
    Network dynamicNet(dynamicLib, 2);
    const SineData data = MakeSine(10, 8, 6);
    // Ten samples do not divide into exemplars of 4, eight do.
    EXPECT_EQ(dynamicNet("train", 2, 10, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 3);
    EXPECT_EQ(dynamicNet("train", 2, 8, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    EXPECT_EQ(dynamicNet("setNumberOfInputs", 0), 3);
    EXPECT_EQ(dynamicNet("setNumberOfOutputs", 1000001), 3);
    EXPECT_EQ(dynamicNet("setUpdateMethod", 3), 3);
    std::vector<int> none(8, 0), mask(8);
    // A mask that selects nothing is refused and not stored, so reading and removing find no mask
    // and give 3 as well.
    EXPECT_EQ(dynamicNet("setInputDataMask", static_cast<const int*>(none.data())), 3);
    EXPECT_EQ(dynamicNet("getInputDataMask", mask.data()), 3);
    EXPECT_EQ(dynamicNet("removeInputDataMask"), 3);

    EngineLibrary staticLib(0x0210);
    Network staticNet(staticLib, 2);
    int count = 0;
    // A static network has no exemplars made of several samples, so both the getters and the
    // setters refuse.
    EXPECT_EQ(staticNet("getSamplesPerExemplar", &count), 3);
    EXPECT_EQ(staticNet("setSamplesPerExemplar", 2), 3);
    EXPECT_EQ(staticNet("getSamplesPerExemplarBackprop", &count), 3);
    EXPECT_EQ(staticNet("setSamplesPerExemplarBackprop", 2), 3);
    EXPECT_EQ(staticNet("train", 1, 0, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 3);

    EngineLibrary recurrentLib(0x4110);
    Network recurrent(recurrentLib, 2);
    // The arguments are ordinary ones; it is the topology, without such taps, that makes the call
    // inapplicable. The hidden layer query shows the network itself answers normally.
    EXPECT_EQ(recurrent("setNumberOfTDNNAxonTaps", 1, 3), 3);
    EXPECT_EQ(recurrent("getNumberOfTDNNAxonTaps", 1, &count), 3);
    EXPECT_EQ(recurrent("getNumberOfHiddenLayers", &count), 0);
    EXPECT_EQ(count, 1);

    // A weight file whose normalization count differs from the network's.
    Network learner(staticLib, 1);
    const SineData sine = MakeSine(16, 8, 6);
    ASSERT_EQ(learner("train", 1, 16, sine.inputs.data(), sine.desired.data(), 0, kNone, kNone), 0);
    const std::string path = m_dir.File("w.pqw");
    ASSERT_EQ(learner("saveWeights", path.c_str()), 0);
    std::string text = ReadText(path);
    // Only the count line changes, from 8 to 7, while the pairs below it stay. The length 18 is
    // the 15 characters of the heading, a line break, the digit and another line break.
    auto at = text.find("#inputFile File\n8\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 18, "#inputFile File\n7\n");
    WriteText(path, text);
    EXPECT_EQ(learner("loadWeights", path.c_str()), 3);
}

// Result 4: bad arguments.
TEST_F(ResultCodes, BadArgumentsGiveFour)
{
    EngineLibrary lib(0x3203);
    Network net(lib, 2);
    const SineData data = MakeSine(8, 8, 6);
    EXPECT_EQ(net("train", 0, 8, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 4);
    EXPECT_EQ(net("train", -3, 8, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 4);
    float value = 0;
    // Indexes run from 1 to 9, so 10 and 0 both fall outside. The values are valid here, since a
    // negative one would give 5 instead.
    EXPECT_EQ(net("setStepSize", 10, 0.1f), 4);
    EXPECT_EQ(net("getStepSize", 0, &value), 4);
    EXPECT_EQ(net("setMomentum", 10, 0.5f), 4);
    EXPECT_EQ(net("getMomentum", 10, &value), 4);
    EXPECT_EQ(net("setNumberOfHiddenLayerPEs", 5, 3), 4);
    int count = 0;
    EXPECT_EQ(net("getNumberOfHiddenLayerPEs", 0, &count), 4);
    EXPECT_EQ(net("setNumberOfTDNNAxonTaps", 4, 3), 4);
    EXPECT_EQ(net("setSamplesPerExemplar", 0), 4);
    EXPECT_EQ(net("setSamplesPerExemplarBackprop", -1), 4);
    // NaN needs its own check because every ordered comparison with it is false, so a plain test
    // for less than 0 would let it through. The accepted 0.5 shows that each name is known and
    // that the value caused the refusal.
    for (const char* setter :
         {"setSmallChangeScale", "setLargeChangeScale", "setRightDirectionScale", "setWrongDirectionScale",
          "setSmallChangeRightDirectionScale", "setLargeChangeRightDirectionScale", "setSmallChangeWrongDirectionScale",
          "setLargeChangeWrongDirectionScale", "setDiscountRate"}) {
        EXPECT_EQ(net(setter, -0.5f), 4) << setter;
        EXPECT_EQ(net(setter, std::nanf("")), 4) << setter;
        EXPECT_EQ(net(setter, 0.5f), 0) << setter;
    }
}

// Result 5: values out of range, and a back-propagated sample count clipped to the samples.
TEST_F(ResultCodes, OutOfRangeValuesGiveFive)
{
    EngineLibrary lib(0x3203);
    Network net(lib, 2);
    EXPECT_EQ(net("setNumberOfHiddenLayerPEs", 9, 0), 5); // the size test comes first
    EXPECT_EQ(net("setNumberOfHiddenLayerPEs", 1, 1000001), 5);
    EXPECT_EQ(net("setStepSize", 1, -0.1f), 5);
    // The value is tested before the index: 99 alone would give 4, but the negative step size
    // gives 5 first.
    EXPECT_EQ(net("setStepSize", 99, -0.1f), 5);
    EXPECT_EQ(net("setMomentum", 1, -0.1f), 5);
    EXPECT_EQ(net("setNumberOfTDNNAxonTaps", 1, 0), 5);

    int count = 0;
    // Result 5 does not mean the call had no effect: the 6 is cut to the 4 samples of an exemplar
    // and stored.
    EXPECT_EQ(net("setSamplesPerExemplarBackprop", 6), 5);
    net("getSamplesPerExemplarBackprop", &count);
    EXPECT_EQ(count, 4);
    // Shrinking the exemplar to 2 samples pulls the back-propagated count down from 4 to 2, so it
    // never exceeds the exemplar. Setting it to exactly 2 afterwards is within the limit.
    EXPECT_EQ(net("setSamplesPerExemplar", 2), 0);
    net("getSamplesPerExemplarBackprop", &count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(net("setSamplesPerExemplarBackprop", 2), 0);
}

// Result 6: the context layer of a Jordan/Elman network fed from the input or output axon.
TEST_F(ResultCodes, ContextLayersTiedToTheInputsOrOutputsGiveSix)
{
    for (std::uint16_t code : {0x2100, 0x2103, 0x2210, 0x2213}) {
        EngineLibrary lib(code);
        Network net(lib, 2);
        int layers = 0;
        net("getNumberOfHiddenLayers", &layers);
        // The last hidden layer is the context layer here. Its size is dictated by the axon
        // feeding it, so even the valid size 3 is refused.
        EXPECT_EQ(net("setNumberOfHiddenLayerPEs", layers, 3), 6) << std::hex << code;
    }
    EngineLibrary lib(0x2111);
    Network net(lib, 2);
    // Here the context layer is fed from hidden layer 1, which can be resized. Setting layer 2 to
    // 3 therefore succeeds and sets layer 1 to 3 too.
    EXPECT_EQ(net("setNumberOfHiddenLayerPEs", 2, 3), 0);
    int rows = 0;
    net("getNumberOfHiddenLayerPEs", 1, &rows);
    EXPECT_EQ(rows, 3); // the context's source follows
}
