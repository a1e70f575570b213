/*
 * Saves and loads weight files through the engine library and checks their text, the result codes
 * and the answers of the networks afterwards. Most tests share a fixture that trains one small
 * network, saves it and keeps the file text; they edit that text, load it into a new network and
 * compare responses with the trained one. In the results checked here, 0 is success, 2 means a
 * section is missing or does not fit the network, and 3 means the data in a section cannot be
 * used. The last test repeats the round trip for a list of topology codes with resized layers and
 * taps.
 */
#include "EngineLibrary.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace enginetest;

namespace {

// A trained static network and its weight file.
class WeightFiles : public ::testing::Test {
protected:
    // The order matters: the network is trained before it is saved, and the text is read only
    // after a successful save. A failed assertion in SetUp keeps the test body from running, so no
    // test works on an empty text.
    void SetUp() override
    {
        // Code 0x0200 has two hidden layers, of 4 and 2 units. With 8 inputs and 6 outputs this
        // fixes the counts that the edits below search for, such as 32 weights in hidden1Synapse.
        m_lib = std::make_unique<EngineLibrary>(0x0200);
        m_learner = std::make_unique<Network>(*m_lib, 1);
        m_data = MakeSine(32, 8, 6);
        ASSERT_EQ((*m_learner)("train", 4, 32, m_data.inputs.data(), m_data.desired.data(), 0, kNone, kNone), 0);
        m_path = m_dir.File("trained.pqw");
        ASSERT_EQ((*m_learner)("saveWeights", m_path.c_str()), 0);
        m_text = ReadText(m_path);
    }

    // Runs the first 4 training rows, which gives 24 values. The network must take 8 inputs per
    // row and give 6 outputs, because the buffers are laid out for these sizes.
    std::vector<float> Response(Network& net)
    {
        std::vector<float> out(4 * 6);
        net("getResponse", 4, m_data.inputs.data(), out.data());
        return out;
    }

    // Replaces the first occurrence only. Text that is not found is recorded as a failure and the
    // text comes back unchanged; EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    std::string Edited(const std::string& from, const std::string& to)
    {
        std::string edited = m_text;
        auto at = edited.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            edited.replace(at, from.size(), to);
        return edited;
    }

    // Each call overwrites the same edited.pqw, so one test can load many variants without leaving
    // more files behind.
    int Load(Network& net, const std::string& content)
    {
        const std::string file = m_dir.File("edited.pqw");
        WriteText(file, content);
        return net("loadWeights", file.c_str());
    }

    TempDir m_dir;
    // Members are destroyed in reverse order: the learner goes before the library it was made
    // from, and the directory goes last.
    std::unique_ptr<EngineLibrary> m_lib;
    std::unique_ptr<Network> m_learner;
    SineData m_data;
    std::string m_path;
    std::string m_text;
};

} // namespace

TEST_F(WeightFiles, BeginWithTheVersionLineAndThreeEmptyLines)
{
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix.
    EXPECT_EQ(m_text.rfind("#PQWeightFileVersion 215;\n\n\n\n#inputAxon Axon\n", 0), 0u);
}

// The copy is a learning network like the one that wrote the file, and its second file must have
// the same text byte for byte. Equal text shows that no digits are lost between reading and
// writing.
TEST_F(WeightFiles, RoundTripExactly)
{
    Network copy(*m_lib, 1);
    ASSERT_EQ(copy("loadWeights", m_path.c_str()), 0);
    const std::string again = m_dir.File("again.pqw");
    ASSERT_EQ(copy("saveWeights", again.c_str()), 0);
    EXPECT_EQ(ReadText(again), m_text);
    EXPECT_EQ(Response(copy), Response(*m_learner));
}

TEST_F(WeightFiles, ReadWindowsLineEnds)
{
    // Puts a carriage return before each line feed. The weights must come out the same, as the
    // responses are compared exactly.
    std::string crlf;
    for (char c : m_text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    Network recall(*m_lib, 0);
    ASSERT_EQ(Load(recall, crlf), 0);
    EXPECT_EQ(Response(recall), Response(*m_learner));
}

TEST_F(WeightFiles, LoadWithoutVersionLine)
{
    // Only the text of the version line goes; its line end stays, so the file begins with four
    // empty lines.
    Network recall(*m_lib, 0);
    EXPECT_EQ(Load(recall, Edited("#PQWeightFileVersion 215;", "")), 0);
    EXPECT_EQ(Response(recall), Response(*m_learner));
}

TEST_F(WeightFiles, MissingDesiredSectionTurnsOutputNormalizationOff)
{
    // Cuts everything from the desired section to the end of the file. Loading still succeeds, and
    // saving again shows the effect: the input section is written, the desired one is not.
    std::string edited = m_text.substr(0, m_text.find("#desiredFile File"));
    Network recall(*m_lib, 0);
    ASSERT_EQ(Load(recall, edited), 0);
    const std::string again = m_dir.File("again.pqw");
    recall("saveWeights", again.c_str());
    const std::string saved = ReadText(again);
    EXPECT_NE(saved.find("#inputFile File"), std::string::npos);
    EXPECT_EQ(saved.find("#desiredFile File"), std::string::npos);
}

TEST_F(WeightFiles, SectionOfAnotherTypeDoesNotMatch)
{
    // The search stops at the first section of the name, even when a right one follows.
    std::string edited = Edited("#hidden1Axon TanhAxon", "#hidden1Axon LinearAxon");
    // Appends the right section, taken from its header up to the next one, at the end of the file.
    // The result is 2 nevertheless, because the section with the wrong type comes first.
    auto at = m_text.find("#hidden1Axon TanhAxon");
    auto end = m_text.find("#hidden2Synapse");
    edited += m_text.substr(at, end - at);
    Network recall(*m_lib, 0);
    EXPECT_EQ(Load(recall, edited), 2);
}

TEST_F(WeightFiles, OtherInputOrOutputCountsAreRefusedWithoutChange)
{
    // A good file is loaded first, so that there is an answer to compare with after the two
    // refusals, for 5 inputs instead of 8 and for 7 outputs instead of 6.
    Network recall(*m_lib, 0);
    ASSERT_EQ(recall("loadWeights", m_path.c_str()), 0);
    const auto before = Response(recall);
    EXPECT_EQ(Load(recall, Edited("#inputAxon Axon\n8 1", "#inputAxon Axon\n5 1")), 2);
    EXPECT_EQ(Load(recall, Edited("#outputAxon BiasAxon\n6 1", "#outputAxon BiasAxon\n7 1")), 2);
    int inputs = 0, outputs = 0;
    recall("getInputOutputInfo", &inputs, &outputs);
    EXPECT_EQ(inputs, 8);
    EXPECT_EQ(outputs, 6);
    EXPECT_EQ(Response(recall), before);
}

// Row counts of 0 and 1000001 and a letter in front of the first weight give 3. The cut in the
// desired section leaves only 20 characters of its values after the count, which also gives 3,
// while a file that ends before a whole section gives 2.
TEST_F(WeightFiles, BadDataGivesAResultInsteadOfEndingTheProcess)
{
    Network recall(*m_lib, 0);
    EXPECT_EQ(Load(recall, Edited("#hidden1Axon TanhAxon\n4 1", "#hidden1Axon TanhAxon\n0 1")), 3);
    EXPECT_EQ(Load(recall, Edited("#hidden1Axon TanhAxon\n4 1", "#hidden1Axon TanhAxon\n1000001 1")), 3);
    EXPECT_EQ(Load(recall, Edited("#hidden1Axon TanhAxon\n4 1\n4 ", "#hidden1Axon TanhAxon\n4 1\n4 x")), 3);
    // Data that ends where values were announced.
    EXPECT_EQ(Load(recall, m_text.substr(0, m_text.find("#desiredFile File\n6\n") + 40)), 3);
    // A file cut between sections lacks the later ones.
    EXPECT_EQ(Load(recall, m_text.substr(0, m_text.find("#hidden2Synapse"))), 2);
    // The network still answers.
    EXPECT_EQ(Response(recall).size(), 24u);
}

// A hidden layer of another size in the file resizes the network in place; everything attached
// to it follows, so the network keeps answering.
TEST_F(WeightFiles, HiddenSizesFromTheFileAreFollowed)
{
    EngineLibrary extendedLib(0x0200);
    Network wide(extendedLib, 2);
    ASSERT_EQ(wide("setNumberOfHiddenLayerPEs", 1, 7), 0);
    ASSERT_EQ(wide("train", 2, 32, m_data.inputs.data(), m_data.desired.data(), 0, kNone, kNone), 0);
    const std::string widePath = m_dir.File("wide.pqw");
    ASSERT_EQ(wide("saveWeights", widePath.c_str()), 0);
    Network recall(*m_lib, 0);
    // The network still has 4 units in its first hidden layer while the file has 7. Any result but
    // 1 is accepted here; the exact comparison is made below with a network that was sized first.
    EXPECT_NE(recall("loadWeights", widePath.c_str()), 1);
    EXPECT_EQ(Response(recall).size(), 24u);
    // Dimensioned to the file first, a network reads it exactly.
    Network sized(extendedLib, 2);
    ASSERT_EQ(sized("setNumberOfHiddenLayerPEs", 1, 7), 0);
    ASSERT_EQ(sized("loadWeights", widePath.c_str()), 0);
    EXPECT_EQ(Response(sized), Response(wide));
}

TEST_F(WeightFiles, MaskedInputsWriteTheirOwnNormalizationCount)
{
    Network net(*m_lib, 2);
    // Five of the eight inputs stay active, and both the normalization section and the input axon
    // in the file must show that 5.
    std::vector<int> mask = {1, 0, 1, 1, 0, 1, 1, 0};
    ASSERT_EQ(net("setInputDataMask", static_cast<const int*>(mask.data())), 0);
    ASSERT_EQ(net("train", 2, 32, m_data.inputs.data(), m_data.desired.data(), 0, kNone, kNone), 0);
    const std::string masked = m_dir.File("masked.pqw");
    ASSERT_EQ(net("saveWeights", masked.c_str()), 0);
    const std::string saved = ReadText(masked);
    EXPECT_NE(saved.find("#inputFile File\n5\n"), std::string::npos);
    EXPECT_NE(saved.find("#inputAxon Axon\n5 1"), std::string::npos);
    int inputs = 0, outputs = 0;
    net("getInputOutputInfo", &inputs, &outputs);
    // The caller still sees 8 inputs, since the data passed in keeps its masked columns.
    EXPECT_EQ(inputs, 8);

    Network other(*m_lib, 2);
    EXPECT_EQ(other("loadWeights", masked.c_str()), 2); // 8 active inputs
    // With the same mask the active inputs agree with the file, so the load that has just been
    // refused now succeeds.
    ASSERT_EQ(other("setInputDataMask", static_cast<const int*>(mask.data())), 0);
    EXPECT_EQ(other("loadWeights", masked.c_str()), 0);
    EXPECT_EQ(Response(other), Response(net));
}

TEST_F(WeightFiles, BestWeightsOfCrossValidationNameTheirEpoch)
{
    Network net(*m_lib, 1);
    const std::string best = m_dir.File("best.pqw");
    net("setBestWeightsPathName", best.c_str());
    net("setSaveBestWeightsEnabled", true);
    // With saving during training switched off, the file can come only from cross validation,
    // whose remark is looked for below.
    net("setSaveBestWeightsForTraining", false);
    net("setCrossValidationEnabled", true);
    const SineData cv = MakeSine(16, 8, 6, 0.5f);
    ASSERT_EQ(net("train", 6, 32, m_data.inputs.data(), m_data.desired.data(), 16, cv.inputs.data(), cv.desired.data()),
              0);
    int epoch = 0;
    net("getEpochOfBestCost", &epoch);
    // The epoch starts at 0 here, so a run that names no best epoch stops at this point instead of
    // searching the file for epoch 0.
    ASSERT_GT(epoch, 0);
    const std::string saved = ReadText(best);
    EXPECT_NE(saved.find("\n\n// Saved During Cross Validation, Epoch " + std::to_string(epoch) + "\n\n#inputAxon"),
              std::string::npos);
    // Both buffers need one place for each of the 6 epochs trained.
    std::vector<float> costs(6), cvCosts(6);
    EXPECT_EQ(net("getCostData", costs.data()), 0);
    EXPECT_EQ(net("getCrossValidationCostData", cvCosts.data()), 0);
}

// Weight files are private whatever the umask, and they are written through a fresh name that is
// never a file or link someone else put beside the target.
TEST_F(WeightFiles, AreWrittenForTheOwnerOnlyThroughAFreshName)
{
    // Uses lstat so that a link is judged itself and not the file it points to. A file that cannot
    // be examined gives 0, which cannot equal 0600.
    auto mode = [](const std::string& file) {
        struct stat info {};
        return ::lstat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // The target exists with mode 0644, which must not carry over to the new content. The link
    // beside it bears an easily guessed temporary name and leads to another file; writing through
    // it would change that file.
    const std::string target = m_dir.File("shared.pqw");
    WriteText(target, "old");
    std::filesystem::permissions(target, std::filesystem::perms(0644));
    const std::string victim = m_dir.File("victim");
    WriteText(victim, "keep");
    std::filesystem::create_symlink(victim, target + ".part");

    // The umask belongs to the whole process, so it is put back right after the save and before an
    // assertion could leave the test. Under 022 a file created with default permissions would be
    // readable by others.
    const mode_t previous = ::umask(022);
    const int result = (*m_learner)("saveWeights", target.c_str());
    ::umask(previous);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(mode(m_path), 0600u);
    EXPECT_EQ(mode(target), 0600u);
    EXPECT_EQ(ReadText(target), m_text);
    EXPECT_EQ(ReadText(victim), "keep");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, hence the sort. The exact list shows that no
    // temporary file is left and that the planted link is still there.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"shared.pqw", "shared.pqw.part", "trained.pqw", "victim"}));
}

// Sizes in a file that do not fit the network, or that would ask for more memory than the file's
// own values fill, are refused before anything changes.
TEST_F(WeightFiles, SizesThatDoNotFitTheNetworkAreRefusedWithoutChange)
{
    const std::string hidden1 = "#hidden1Axon TanhAxon\n4 1\n";
    const std::string hidden2 = "#hidden2Axon TanhAxon\n2 1\n";
    // Gives both hidden layers the same new size but leaves the synapse counts alone, so layers
    // and synapses no longer agree.
    auto both = [&](const std::string& size) {
        std::string edited = Edited(hidden1, "#hidden1Axon TanhAxon\n" + size + "\n");
        auto at = edited.find(hidden2);
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? edited
                                       : edited.replace(at, hidden2.size(), "#hidden2Axon TanhAxon\n" + size + "\n");
    };
    // Changes the first number of a synapse section, its weight count, and leaves the values as
    // they are.
    auto synapseCount = [&](const std::string& content, const std::string& section, int from, int to) {
        std::string edited = content;
        const std::string header = "#" + section + " FullSynapse\n" + std::to_string(from) + " ";
        auto at = edited.find(header);
        EXPECT_NE(at, std::string::npos) << section;
        if (at != std::string::npos)
            edited.replace(at, header.size(), "#" + section + " FullSynapse\n" + std::to_string(to) + " ");
        return edited;
    };
    struct Case {
        const char* what;
        std::string content;
        int result;
    };
    // The counts follow from the layers: outputSynapse has 2 x 6 = 12 weights and hidden1Synapse 8
    // x 4 = 32. In the last case 8 x 200000 = 1600000 agrees with the enlarged layer, so the size
    // check between the two cannot refuse it; the file simply holds too few values. 65536 x 65536
    // is 2 to the power 32, more than a 32-bit int can hold.
    const Case cases[] = {
        {"hidden layers larger than their synapses", both("50000 1"), 2},
        {"a layer size beyond an int", both("65536 65536"), 3},
        {"one hidden layer resized alone", Edited(hidden1, "#hidden1Axon TanhAxon\n5 1\n"), 2},
        {"a synapse count that differs from its layers", synapseCount(m_text, "outputSynapse", 12, 11), 2},
        {"more weights than the file holds",
         synapseCount(Edited(hidden1, "#hidden1Axon TanhAxon\n200000 1\n"), "hidden1Synapse", 32, 1600000), 3},
    };
    Network recall(*m_lib, 0);
    ASSERT_EQ(recall("loadWeights", m_path.c_str()), 0);
    const auto before = Response(recall);
    for (const auto& c : cases) {
        // One network takes all the cases in turn, so a change left behind by one refusal would
        // also show in the later comparisons.
        EXPECT_EQ(Load(recall, c.content), c.result) << c.what;
        EXPECT_EQ(Response(recall), before) << c.what;
    }

    // A learning network also checks its criterion against the output layer.
    Network learning(*m_lib, 1);
    ASSERT_EQ(learning("loadWeights", m_path.c_str()), 0);
    const std::string criterion = "#criterion L2TemporalCriterion\n6 1\n";
    EXPECT_EQ(Load(learning, Edited(criterion, "#criterion L2TemporalCriterion\n50000 1\n")), 2);
    // 3 x 2 is 6 elements, as many as 6 x 1, and is refused all the same: the shape must agree,
    // not just the product.
    EXPECT_EQ(Load(learning, Edited(criterion, "#criterion L2TemporalCriterion\n3 2\n")), 2);
    EXPECT_EQ(Response(learning), before);
}

// Every family reads back what it writes, also with resized hidden layers and memory taps: the
// size checks refuse only files that do not fit.
class WeightFilesOfEachFamily : public ::testing::TestWithParam<std::uint16_t> {};

TEST_P(WeightFilesOfEachFamily, LoadBackIntoEveryNetworkType)
{
    TempDir dir;
    EngineLibrary lib(GetParam());
    // Gives each layer and memory axon a size that depends only on its index: layers 4, 5 and so
    // on, taps 3, 4 and so on. Results are ignored because a context layer refuses its size. Where
    // a memory layer is tied to a hidden one, the later call wins, so two networks of one topology
    // still end up with equal dimensions.
    auto reshape = [](Network& net) {
        int layers = 0, axons = 0;
        net("getNumberOfHiddenLayers", &layers);
        for (int layer = 1; layer <= layers; ++layer)
            net("setNumberOfHiddenLayerPEs", layer, 3 + layer); // tied layers refuse: fine
        if (net("getNumberOfTDNNAxons", &axons) == 0)
            for (int axon = 1; axon <= axons; ++axon)
                net("setNumberOfTDNNAxonTaps", axon, 2 + axon);
    };
    Network written(lib, 2);
    reshape(written);
    const SineData data = MakeSine(8, 8, 6);
    ASSERT_EQ(written("train", 1, 8, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    const std::string path = dir.File("w.pqw");
    ASSERT_EQ(written("saveWeights", path.c_str()), 0);
    std::vector<float> expected(8 * 6), actual(8 * 6);
    ASSERT_EQ(written("getResponse", 8, data.inputs.data(), expected.data()), 0);
    for (int type : {0, 1, 2}) {
        Network read(lib, type);
        // Types 0 and 1 keep their default sizes and must take the new ones from the file. Type 2
        // is given the sizes of the writer before it loads.
        if (type == 2)
            reshape(read);
        EXPECT_EQ(read("loadWeights", path.c_str()), 0) << "type " << type;
        EXPECT_EQ(read("getResponse", 8, data.inputs.data(), actual.data()), 0);
    }
    // Dimensioned like the writer, a network answers as the writer did.
    Network same(lib, 2);
    reshape(same);
    ASSERT_EQ(same("loadWeights", path.c_str()), 0);
    ASSERT_EQ(same("getResponse", 8, data.inputs.data(), actual.data()), 0);
    EXPECT_EQ(actual, expected);
}

INSTANTIATE_TEST_SUITE_P(Families, WeightFilesOfEachFamily, ::testing::ValuesIn(kFamilyCodes),
                         [](const auto& info) { return CodeName(info.param); });
