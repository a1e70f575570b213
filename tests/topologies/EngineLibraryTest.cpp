#include "EngineLibrary.h"

#include "network/topologies/TopologyTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>

using namespace enginetest;

namespace {

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    pclose(pipe);
    return output;
}

std::vector<float> CostData(Network& net)
{
    int epochs = 0;
    net("getNumberOfEpochsTrained", &epochs);
    std::vector<float> costs(static_cast<std::size_t>(epochs));
    if (epochs > 0)
        net("getCostData", costs.data());
    return costs;
}

} // namespace

// Every library has its exact file name, exports exactly the interface and needs nothing but the
// C runtime.
TEST(EngineLibraries, ExportExactlyTheInterfaceAndNeedOnlyTheCRuntime)
{
    const std::set<std::string> expected(network::kEngineExportNames.begin(), network::kEngineExportNames.end());
    ASSERT_EQ(expected.size(), 88u);
    const std::set<std::string> runtime = {"libc.so.6", "libm.so.6", "ld-linux-x86-64.so.2"};
    int libraries = 0;
    for (const auto& row : network::TopologyRows()) {
        const std::string path = LibraryPath(row.code);
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        // One listing per library: defined symbols carry an address, imports do not.
        std::set<std::string> exported;
        std::istringstream symbols(RunCommand("nm -D '" + path + "'"));
        std::string line;
        while (std::getline(symbols, line)) {
            std::istringstream words(line);
            std::vector<std::string> fields;
            for (std::string word; words >> word;)
                fields.push_back(word);
            if (fields.size() == 3) {
                exported.insert(fields[2]);
            } else if (fields.size() == 2) {
                // Bad data gives a result code; nothing in a library may end the process.
                const std::string name = fields[1].substr(0, fields[1].find('@'));
                EXPECT_TRUE(name != "exit" && name != "_exit" && name != "quick_exit") << path << " imports " << name;
            }
        }
        EXPECT_EQ(exported, expected) << path;
        std::istringstream dynamic(RunCommand("readelf -d '" + path + "'"));
        while (std::getline(dynamic, line)) {
            auto open = line.find("Shared library: [");
            if (open == std::string::npos)
                continue;
            auto close = line.find(']', open);
            std::string needed = line.substr(open + 17, close - open - 17);
            EXPECT_TRUE(runtime.count(needed)) << path << " needs " << needed;
        }
        ++libraries;
    }
    EXPECT_EQ(libraries, 51);
}

TEST(EngineLibraries, CreateNetworkAnswersByTypeAndAccessString)
{
    EngineLibrary lib(0x3203);
    void* sentinel = reinterpret_cast<void*>(0x1234);
    void* handle = sentinel;
    EXPECT_EQ(lib.Call("createNetwork", &handle, 2, static_cast<const char*>(nullptr)), 4);
    EXPECT_EQ(handle, sentinel);
    EXPECT_EQ(lib.Call("createNetwork", &handle, 2, "orvantx"), 4);
    EXPECT_EQ(lib.Call("createNetwork", &handle, 2, "orvanta-longer"), 4);
    EXPECT_EQ(handle, sentinel);
    EXPECT_EQ(lib.Call("createNetwork", &handle, 3, network::kEngineAccessString), 1);
    EXPECT_EQ(lib.Call("createNetwork", &handle, -1, network::kEngineAccessString), 1);
    EXPECT_EQ(handle, sentinel);

    for (int type = 0; type <= 2; ++type) {
        Network net(lib, type);
        int inputs = 0, outputs = 0;
        EXPECT_EQ(net("getInputOutputInfo", &inputs, &outputs), 0);
        EXPECT_EQ(inputs, 8);
        EXPECT_EQ(outputs, 6);
    }
}

TEST(EngineLibraries, UnsupportedOperationsAnswerTheClassStubCode)
{
    EngineLibrary lib(0x0210);
    Network recall(lib, 0);
    Network learning(lib, 1);
    Network extended(lib, 2);
    std::vector<float> in(8, 0.5f), out(6, 1.0f);
    EXPECT_EQ(recall("train", 1, 1, in.data(), out.data(), 0, static_cast<const float*>(nullptr),
                     static_cast<const float*>(nullptr)),
              1);
    EXPECT_EQ(recall("removeInputNormalization"), 1);
    EXPECT_EQ(recall("removeOutputNormalization"), 1);
    EXPECT_EQ(recall("seedRandom", 1u), 1);
    EXPECT_EQ(recall("setUpdateMethod", 0), 1);
    EXPECT_EQ(learning("setUpdateMethod", 0), 2);
    EXPECT_EQ(learning("setDataPreDifferenced", true), 2);
    EXPECT_EQ(extended("setUpdateMethod", 0), 0);
    // The learning classes answer what the recall class answers for the shared operations.
    EXPECT_EQ(learning("getResponse", 1, in.data(), out.data()), 0);
}

TEST(EngineLibraries, ForeignAndDestroyedHandlesAreRefused)
{
    EngineLibrary lib(0x0100);
    int inputs = 0, outputs = 0;
    int notANetwork = 0;
    EXPECT_EQ(lib.Call("getInputOutputInfo", static_cast<void*>(&notANetwork), &inputs, &outputs), 4);
    void* handle = lib.Create(1);
    // A handle used just before its network is destroyed is refused all the same.
    EXPECT_EQ(lib.Call("getInputOutputInfo", handle, &inputs, &outputs), 0);
    EXPECT_EQ(lib.Call("destroyNetwork", handle), 0);
    EXPECT_EQ(lib.Call("getInputOutputInfo", handle, &inputs, &outputs), 4);
    EXPECT_EQ(lib.Call("destroyNetwork", handle), 4);
    // A handle of one library is foreign to another.
    EngineLibrary other(0x0110);
    Network net(other, 0);
    EXPECT_EQ(lib.Call("getInputOutputInfo", net.Handle(), &inputs, &outputs), 4);
}

namespace {

const std::vector<std::pair<std::string, std::string>> k3203Sections = {
    {"inputAxon", "LaguarreAxon"},
    {"hidden1Synapse", "FullSynapse"},
    {"hidden1Axon", "TanhAxon"},
    {"hidden2Synapse", "FullSynapse"},
    {"hidden2Axon", "TanhAxon"},
    {"outputSynapse", "FullSynapse"},
    {"memory1Axon", "LaguarreAxon"},
    {"memory2Axon", "LaguarreAxon"},
    {"outputAxon", "BiasAxon"},
    {"inputAxonBackpropGradient", "Momentum"},
    {"hidden1SynapseBackprop", "BackFullSynapse"},
    {"hidden1SynapseBackpropGradient", "Momentum"},
    {"hidden1AxonBackpropGradient", "Momentum"},
    {"hidden2SynapseBackprop", "BackFullSynapse"},
    {"hidden2SynapseBackpropGradient", "Momentum"},
    {"hidden2AxonBackpropGradient", "Momentum"},
    {"outputSynapseBackprop", "BackFullSynapse"},
    {"outputSynapseBackpropGradient", "Momentum"},
    {"memory1AxonBackpropGradient", "Momentum"},
    {"memory2AxonBackpropGradient", "Momentum"},
    {"criterion", "L2TemporalCriterion"},
    {"outputAxonBackpropGradient", "Momentum"},
    {"inputFile", "File"},
    {"desiredFile", "File"},
};

} // namespace

// The whole path of a prediction: train a time-lagged network on a sine series until its cost
// falls, save the weights, load them into a recall network and answer the same responses.
TEST(EngineLibraries, TrainedWeightsAnswerTheSameInARecallNetwork)
{
    TempDir dir;
    EngineLibrary lib(0x3203);
    Network learner(lib, 2);
    ASSERT_EQ(learner("seedRandom", 11u), 0);
    ASSERT_EQ(learner("randomizeWeights"), 0);
    ASSERT_EQ(learner("setUpdateMethod", 0), 0);
    const SineData data = MakeSine(400, 8, 6);
    ASSERT_EQ(learner("train", 60, 400, data.inputs.data(), data.desired.data(), 0, static_cast<const float*>(nullptr),
                      static_cast<const float*>(nullptr)),
              0);
    const auto costs = CostData(learner);
    ASSERT_EQ(costs.size(), 60u);
    EXPECT_LT(costs.back(), 0.5f * costs.front());

    const std::string path = dir.File("trained.pqw");
    ASSERT_EQ(learner("saveWeights", path.c_str()), 0);
    EXPECT_EQ(Sections(ReadText(path)), k3203Sections);

    Network recall(lib, 0);
    ASSERT_EQ(recall("loadWeights", path.c_str()), 0);
    const SineData probe = MakeSine(40, 8, 6, 1.0f);
    std::vector<float> expected(40 * 6), actual(40 * 6);
    ASSERT_EQ(learner("getResponse", 40, probe.inputs.data(), expected.data()), 0);
    ASSERT_EQ(recall("getResponse", 40, probe.inputs.data(), actual.data()), 0);
    EXPECT_EQ(actual, expected);
    // The recall network writes the forward sections and the normalization only.
    const std::string again = dir.File("recall.pqw");
    ASSERT_EQ(recall("saveWeights", again.c_str()), 0);
    auto recallSections = Sections(ReadText(again));
    std::vector<std::pair<std::string, std::string>> forward(k3203Sections.begin(), k3203Sections.begin() + 9);
    forward.push_back({"inputFile", "File"});
    forward.push_back({"desiredFile", "File"});
    EXPECT_EQ(recallSections, forward);
    // A recall network's file lacks the plane: a learning network refuses it.
    Network other(lib, 1);
    EXPECT_EQ(other("loadWeights", again.c_str()), 2);
}

// The random state is the network's own: a seeded run repeats, also while another network of the
// same library trains on another thread.
TEST(EngineLibraries, SeededTrainingRepeatsAcrossThreads)
{
    EngineLibrary lib(0x4202);
    const SineData data = MakeSine(96, 8, 6);
    auto run = [&](std::vector<float>& costs, std::vector<float>& response) {
        Network net(lib, 2);
        net("seedRandom", 5u);
        net("resetNetwork");
        net("train", 15, 96, data.inputs.data(), data.desired.data(), 0, static_cast<const float*>(nullptr),
            static_cast<const float*>(nullptr));
        costs = CostData(net);
        response.assign(8 * 6, 0.0f);
        net("getResponse", 8, data.inputs.data(), response.data());
    };
    std::vector<float> costs1, response1, costs2, response2, costs3, response3;
    run(costs1, response1);
    std::thread a([&] { run(costs2, response2); });
    std::thread b([&] { run(costs3, response3); });
    a.join();
    b.join();
    ASSERT_EQ(costs1.size(), 15u);
    EXPECT_EQ(costs2, costs1);
    EXPECT_EQ(costs3, costs1);
    EXPECT_EQ(response2, response1);
    EXPECT_EQ(response3, response1);
}

// Weight files are written and read the same whatever the user's locale says about decimals.
TEST(EngineLibraries, WeightFilesIgnoreACommaDecimalLocale)
{
    TempDir dir;
    std::string locale;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"})
        if (std::setlocale(LC_ALL, name)) {
            locale = name;
            break;
        }
    if (locale.empty()) {
        // Build one into the test's own folder when the locale sources are installed.
        const std::string command = "localedef -i de_DE -f UTF-8 '" + dir.File("de_DE.UTF-8") + "' >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0 || std::filesystem::exists(dir.File("de_DE.UTF-8/LC_NUMERIC"))) {
            setenv("LOCPATH", dir.Path().c_str(), 1);
            if (std::setlocale(LC_ALL, "de_DE.UTF-8"))
                locale = "de_DE.UTF-8";
        }
    }
    if (locale.empty() || std::strcmp(std::localeconv()->decimal_point, ",") != 0) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma";
    }

    EngineLibrary lib(0x0210);
    Network learner(lib, 1);
    const SineData data = MakeSine(64, 8, 6);
    ASSERT_EQ(learner("train", 5, 64, data.inputs.data(), data.desired.data(), 0, static_cast<const float*>(nullptr),
                      static_cast<const float*>(nullptr)),
              0);
    const std::string path = dir.File("comma.pqw");
    ASSERT_EQ(learner("saveWeights", path.c_str()), 0);
    const std::string text = ReadText(path);
    Network recall(lib, 0);
    ASSERT_EQ(recall("loadWeights", path.c_str()), 0);
    std::vector<float> expected(6), actual(6);
    learner("getResponse", 1, data.inputs.data(), expected.data());
    recall("getResponse", 1, data.inputs.data(), actual.data());
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(text.find(','), std::string::npos);
    EXPECT_NE(text.find("e-0"), std::string::npos);
    EXPECT_EQ(actual, expected);
}
