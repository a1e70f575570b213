// The engine wrapper: which libraries it agrees to load, how it binds and creates networks, and how
// failing engine calls reach the caller and the message list.

#include "prediction/PQNetwork.h"
#include "prediction/PQNetwork_Double.h"
#include "prediction/PQNetwork_Float.h"

#include "BuildDir.h"
#include "LoadConfirmationRecorder.h"
#include "foundation/AppServices.h"
#include "foundation/GlobalLocks.h"
#include "support/FakeServices.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Passed as the access text to nearly every wrapper here. One test has the fake library refuse it,
// and another block passes an empty text instead.
const std::string kAccess = "orvanta";

// The services fake reports this same folder as the topology directory, so a path built from here
// counts as inside it.
fs::path TopologyFolder()
{
    return testsupport::BuildDir() / "lib/orvanta/Topology";
}

// These files lie outside the topology folder and do not fit the engine name rule, so each load
// goes through the confirmation recorder, which says yes unless a test changes its answer.
std::string FakeEngine(const std::string& variant)
{
    return (testsupport::BuildDir() / "tests/probe" / ("FakeEngine_" + variant + ".so")).string();
}

// The fake pointing at the build tree's topology folder, counting weight-file locks.
class Services : public testsupport::FakeServices {
public:
    std::string GetTopologyDirectory() const override { return TopologyFolder().string() + "/"; }
    // The attempt is counted before any refusal, so m_fileLocks holds requests rather than granted
    // locks. While m_refuseLocks is set, every lock number is refused, not just the weight-file
    // one.
    bool AcquireGlobalLock(int lockNumber) override
    {
        if (lockNumber == kLockNetworkFiles)
            ++m_fileLocks;
        return !m_refuseLocks && FakeServices::AcquireGlobalLock(lockNumber);
    }
    // Counted apart from the requests so that a test can check that a lock was given back as often
    // as it was taken.
    void ReleaseGlobalLock(int lockNumber) override
    {
        if (lockNumber == kLockNetworkFiles)
            ++m_fileUnlocks;
        FakeServices::ReleaseGlobalLock(lockNumber);
    }
    int m_fileLocks = 0;
    int m_fileUnlocks = 0;
    bool m_refuseLocks = false;
};

// The stand-in library's knobs, reached through a second handle on the same loaded file.
class FakeKnobs {
public:
    // Opening a file that is already loaded yields the same library instance, so values set here
    // are the ones the wrapper's engine calls see. The path must name a library that exports
    // fakeControl.
    explicit FakeKnobs(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        m_control = reinterpret_cast<int (*)(const char*, int)>(dlsym(m_handle, "fakeControl"));
    }
    // Gives back only this object's reference. Tests declare the knobs before the wrappers, so the
    // library and its counters stay loaded until the last wrapper in the test is gone.
    ~FakeKnobs() { dlclose(m_handle); }
    // Reading and writing share one exported function. Passing kKeep asks for the current value
    // without changing it, so -999 cannot be used as a knob value.
    int Get(const char* name) { return m_control(name, kKeep); }
    void Set(const char* name, int value) { m_control(name, value); }

private:
    static constexpr int kKeep = -999;
    void* m_handle;
    int (*m_control)(const char*, int);
};

// Installs the fake services and the recorder around each test. Wrappers are locals of the test
// body, so they are destroyed before TearDown and still find the fakes in place during their own
// cleanup.
class PQNetworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = foundation::InstallAppServices(&m_services);
        m_previousConfirmation = prediction::InstallLibraryLoadConfirmation(&m_confirmation);
    }
    void TearDown() override
    {
        // Both installed pointers refer to members of this fixture, so the earlier ones must be
        // put back before the fixture is destroyed or the global pointers would dangle.
        prediction::InstallLibraryLoadConfirmation(m_previousConfirmation);
        foundation::InstallAppServices(m_previous);
    }
    Services m_services;
    predtest::LoadConfirmationRecorder m_confirmation;
    foundation::AppServices* m_previous = nullptr;
    prediction::LibraryLoadConfirmation* m_previousConfirmation = nullptr;
};

TEST(EngineLibraryNames, OnlyTheEngineNameRuleInTheTopologyFolder)
{
    EXPECT_TRUE(prediction::IsEngineLibraryFileName("VQB_0210.so"));
    EXPECT_TRUE(prediction::IsEngineLibraryFileName("VQB_3a0F.so"));
    // Each name breaks one part of the rule: three digits, five digits, a non-hexadecimal digit, a
    // lower-case prefix, another extension, text after the extension, and a folder in front.
    for (const char* name : {"VQB_021.so", "VQB_02100.so", "VQB_021G.so", "vqb_0210.so", "VQB_0210.dll",
                             "VQB_0210.so.1", "../VQB_0210.so"})
        EXPECT_FALSE(prediction::IsEngineLibraryFileName(name)) << name;
}

TEST_F(PQNetworkTest, LoadsEngineLibrariesFromTheTopologyFolderWithoutAsking)
{
    const std::string path = (TopologyFolder() / "VQB_0210.so").string();
    PQNetwork probe(path, 0, false);
    EXPECT_EQ(probe.GetStatus(), PQNetwork::kStatusUsable);
    EXPECT_TRUE(probe.IsLoaded());
    EXPECT_FALSE(probe.IsDoublePrecision());
    EXPECT_EQ(probe.GetEngineVersion(), 200);
    // The base class only loads and binds the library. It creates no network, so the level stays
    // unusable although the status is usable.
    EXPECT_EQ(probe.GetLevel(), PQNetwork::kLevelUnusable);
    EXPECT_TRUE(m_confirmation.m_asked.empty());
    // The same folder reached through ".." is still the topology folder.
    PQNetwork_Float again((TopologyFolder() / "../Topology/VQB_0210.so").string(), 0, kAccess, false);
    EXPECT_TRUE(again.HasNetwork());
    EXPECT_TRUE(m_confirmation.m_asked.empty());
}

TEST_F(PQNetworkTest, OtherPathsLoadOnlyAfterConfirmation)
{
    // A copy of an engine library outside the topology folder is a foreign library.
    const fs::path dir = fs::temp_directory_path() / ("pqnetwork-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The copy keeps a name that fits the engine rule, so the folder alone decides that the
    // question is asked.
    const fs::path copy = dir / "VQB_0210.so";
    fs::copy_file(TopologyFolder() / "VQB_0210.so", copy, fs::copy_options::overwrite_existing);

    m_confirmation.m_answer = false;
    PQNetwork_Float refused(copy.string(), 7, kAccess, false);
    EXPECT_EQ(refused.GetStatus(), PQNetwork::kStatusNotLoaded);
    EXPECT_FALSE(refused.IsLoaded());
    ASSERT_EQ(m_confirmation.m_asked.size(), 1u);

    // With nobody installed to ask, the load is treated as refused.
    prediction::InstallLibraryLoadConfirmation(nullptr);
    PQNetwork_Float noOneToAsk(copy.string(), 7, kAccess, false);
    EXPECT_EQ(noOneToAsk.GetStatus(), PQNetwork::kStatusNotLoaded);
    prediction::InstallLibraryLoadConfirmation(&m_confirmation);

    m_confirmation.m_answer = true;
    PQNetwork_Float confirmed(copy.string(), 7, kAccess, false);
    EXPECT_TRUE(confirmed.HasNetwork());
    // Two questions for three wrappers: the refused and the confirmed one. The middle wrapper had
    // no recorder to reach.
    EXPECT_EQ(m_confirmation.m_asked.size(), 2u);
    // The confirmed wrapper still has the copy loaded here. On Linux, removing the file leaves the
    // existing mapping intact.
    fs::remove_all(dir);
}

// The recorder answers yes, so it is the absent library file and not a refusal that leaves this
// wrapper unloaded.
TEST_F(PQNetworkTest, AnUnloadedWrapperAnswersMinusOneToEverything)
{
    PQNetwork_Float net(FakeEngine("missing"), 3, kAccess, false);
    EXPECT_EQ(net.GetStatus(), PQNetwork::kStatusNotLoaded);
    EXPECT_EQ(net.GetLevel(), PQNetwork::kLevelUnusable);
    int inputs = 5, outputs = 5;
    EXPECT_EQ(net.GetInputOutputInfo(inputs, outputs), -1);
    // The count is reset from 5 to 0 even though the call fails, so a caller that ignores the -1
    // does not go on with a stale value.
    EXPECT_EQ(inputs, 0);
    EXPECT_EQ(net.GetNumberOfInputs(), -1);
    EXPECT_EQ(net.LoadWeights("x"), -1);
    EXPECT_EQ(net.SaveWeights("x"), -1);
    EXPECT_EQ(net.GetBestCost(), -1.0);
    EXPECT_EQ(net.GetStepSize(1), -1.0);
    EXPECT_FALSE(net.IsDynamicNetwork());
    float values[2] = {};
    EXPECT_EQ(net.Train(1, 1, values, values), -1);
    // LoadWeights and SaveWeights give up before asking for the weight-file lock, and none of
    // these failures adds a message although the wrapper is not quiet.
    EXPECT_EQ(m_services.m_fileLocks, 0);
    EXPECT_TRUE(m_services.Messages().empty());
}

TEST_F(PQNetworkTest, LevelFollowsTheExportsTheLibraryOffers)
{
    // The expected level serves twice: it is what GetLevel returns and also the type the library
    // is asked to create. Level -1 means no creation call is made at all.
    struct Case {
        const char* variant;
        int status;
        int level;
        bool hasNetwork;
    };
    const Case cases[] = {
        {"full", 0, 2, true},
        {"nosensitivity", 2, -1, false},
        {"nosetbestcost", 0, 0, true},
        {"nosetstepsize", 0, 1, true},
    };
    for (const Case& c : cases) {
        FakeKnobs knobs(FakeEngine(c.variant));
        // The counter lives in the library, so the no-network case compares with this starting
        // value instead of assuming zero.
        const int created = knobs.Get("createCalls");
        PQNetwork_Float net(FakeEngine(c.variant), 0, kAccess, false);
        EXPECT_EQ(net.GetStatus(), c.status) << c.variant;
        EXPECT_EQ(net.GetLevel(), c.level) << c.variant;
        EXPECT_EQ(net.HasNetwork(), c.hasNetwork) << c.variant;
        EXPECT_EQ(net.IsLoaded(), c.hasNetwork) << c.variant;
        if (c.hasNetwork)
            EXPECT_EQ(knobs.Get("createdType"), c.level) << c.variant;
        else
            EXPECT_EQ(knobs.Get("createCalls"), created) << c.variant;
    }
}

TEST_F(PQNetworkTest, ARefusedAccessStringIsRetriedOnceWithout)
{
    FakeKnobs knobs(FakeEngine("full"));
    knobs.Set("refuseAccess", 1);
    knobs.Set("createCalls", 0);
    {
        PQNetwork_Float net(FakeEngine("full"), 0, kAccess, false);
        EXPECT_TRUE(net.HasNetwork());
        // The first call carries the access text and is refused; the second passes null and
        // succeeds, which lastAccessNull confirms.
        EXPECT_EQ(knobs.Get("createCalls"), 2);
        EXPECT_EQ(knobs.Get("lastAccessNull"), 1);
    }
    knobs.Set("createCalls", 0);
    {
        // An empty access string is passed as an empty text, and not retried.
        PQNetwork_Float net(FakeEngine("full"), 0, "", false);
        EXPECT_FALSE(net.HasNetwork());
        EXPECT_EQ(net.GetStatus(), PQNetwork::kStatusCreateFailed);
        EXPECT_EQ(knobs.Get("createCalls"), 1);
    }
    knobs.Set("refuseAccess", 0);
}

TEST_F(PQNetworkTest, LoadWeightsRetriesUnderOneLock)
{
    FakeKnobs knobs(FakeEngine("full"));
    PQNetwork_Float net(FakeEngine("full"), 9, kAccess, false);
    knobs.Set("loadCalls", 0);
    // The first four loads fail and the fifth succeeds, giving five calls and a result of 0. With
    // five failures the attempts run out, so the result is -1 after the same five calls.
    knobs.Set("loadFailures", 4);
    EXPECT_EQ(net.LoadWeights("weights.pqw"), 0);
    EXPECT_EQ(knobs.Get("loadCalls"), 5);
    // One request and one release for five attempts show that the lock is held across the retries.
    // The failures that were overcome leave no message.
    EXPECT_EQ(m_services.m_fileLocks, 1);
    EXPECT_EQ(m_services.m_fileUnlocks, 1);
    EXPECT_TRUE(m_services.Messages().empty());

    knobs.Set("loadCalls", 0);
    knobs.Set("loadFailures", 5);
    EXPECT_EQ(net.LoadWeights("weights.pqw"), -1);
    EXPECT_EQ(knobs.Get("loadCalls"), 5);
    const auto messages = m_services.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "General exception occurred in PQLoadWeights - Weights file may now be left open.");
    // The field id is the second constructor argument, which ties the message to the wrapper's
    // owner.
    EXPECT_EQ(messages[0].fieldId, 9);

    m_services.m_refuseLocks = true;
    knobs.Set("loadCalls", 0);
    // A refused lock has its own result, -2, when loading, while saving reports it as a plain -1.
    // The engine's load function is not called in either case.
    EXPECT_EQ(net.LoadWeights("weights.pqw"), -2);
    EXPECT_EQ(net.SaveWeights("weights.pqw"), -1);
    EXPECT_EQ(knobs.Get("loadCalls"), 0);
    knobs.Set("loadFailures", 0);
}

TEST_F(PQNetworkTest, ExceptionsInsideTheEngineAreReportedOrDeferred)
{
    FakeKnobs knobs(FakeEngine("full"));
    knobs.Set("throwHidden", 1);
    {
        PQNetwork_Float net(FakeEngine("full"), 12, kAccess, false);
        // The exception stops at the wrapper and becomes -1. The label records the call with its
        // arguments, so the message shows which layer and size failed.
        EXPECT_EQ(net.SetNumberOfHiddenLayerPEs(2, 15), -1);
        const auto messages = m_services.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "General exception occurred in PQSetNumberOfHiddenLayerPEs(2,15)");
        EXPECT_EQ(messages[0].type, foundation::kMessageError);
    }
    m_services.ClearMessages();
    {
        // Quiet: nothing reported, the last label kept until the owner reports it.
        PQNetwork_Float net(FakeEngine("full"), 0, kAccess, true);
        EXPECT_EQ(net.SetNumberOfHiddenLayerPEs(1, 4), -1);
        EXPECT_EQ(net.SetNumberOfHiddenLayerPEs(3, 8), -1);
        EXPECT_TRUE(m_services.Messages().empty());
        // Only one label is kept: the failure for layer 3 has replaced the one for layer 1.
        EXPECT_EQ(net.GetLastFailureLabel(), "PQSetNumberOfHiddenLayerPEs(3,8)");
        net.ReportException(net.GetLastFailureLabel(), true);
        const auto messages = m_services.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].source, foundation::kSourceException);
    }
    m_services.ClearMessages();
    {
        // Diagnostic mode reports even a quiet wrapper, as a diagnostic message.
        m_services.SetDiagnosticMode(true);
        PQNetwork_Float net(FakeEngine("full"), 4, kAccess, true);
        EXPECT_EQ(net.SetNumberOfHiddenLayerPEs(2, 15), -1);
        const auto messages = m_services.Messages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, "BWMode: General exception occurred in PQSetNumberOfHiddenLayerPEs(2,15)");
        EXPECT_EQ(messages[0].type, foundation::kMessageDiagnostic);
        // Reporting at once does not replace the deferred route; the label is still kept for the
        // owner.
        EXPECT_EQ(net.GetLastFailureLabel(), "PQSetNumberOfHiddenLayerPEs(2,15)");
        m_services.SetDiagnosticMode(false);
    }
    knobs.Set("throwHidden", 0);
}

TEST_F(PQNetworkTest, TrainingCallsReachTheEngineOnlyInTheClassPrecision)
{
    FakeKnobs knobs(FakeEngine("full"));
    knobs.Set("trainCalls", 0);
    PQNetwork_Float net(FakeEngine("full"), 0, kAccess, false);
    std::vector<float> f(3, 0.0f);
    std::vector<double> d(3, 0.0);
    // The fifth argument, -1, makes this call fail before it reaches the engine, even though the
    // buffers have the right precision.
    EXPECT_EQ(net.TrainWithCrossValidation(1, 1, f.data(), f.data(), -1, f.data(), f.data()), -1);
    EXPECT_EQ(net.Train(1, 1, d.data(), d.data()), -1);
    EXPECT_EQ(knobs.Get("trainCalls"), 0);
    EXPECT_EQ(net.Train(1, 1, f.data(), f.data()), 0);
    EXPECT_EQ(net.TrainWithCrossValidation(1, 1, f.data(), f.data(), 1, f.data(), f.data()), 0);
    EXPECT_EQ(knobs.Get("trainCalls"), 2);
    EXPECT_FLOAT_EQ(net.GetBestCost(), 0.25);

    // The double form of a library without getVersionNumber binds the same names but passes
    // doubles; it answers the float forms with the base's -1.
    PQNetwork_Double wide(FakeEngine("full"), 0, kAccess, false);
    EXPECT_TRUE(wide.IsDoublePrecision());
    EXPECT_EQ(wide.Train(1, 1, f.data(), f.data()), -1);
    // Both wrappers share one loaded library and so one counter. It stays at 2 because the float
    // call on the double wrapper never reaches the engine.
    EXPECT_EQ(knobs.Get("trainCalls"), 2);
}

// A real engine library through the wrapper: size the network, train it, save the weights and
// answer the same responses from a second network that loads them.
TEST_F(PQNetworkTest, TrainedWeightsRecallTheSameThroughASecondWrapper)
{
    const std::string path = (TopologyFolder() / "VQB_0210.so").string();
    PQNetwork_Float learner(path, 0, kAccess, false);
    ASSERT_TRUE(learner.HasNetwork());
    ASSERT_EQ(learner.GetLevel(), PQNetwork::kLevelFull);
    ASSERT_EQ(learner.SetNumberOfInputs(2), 0);
    ASSERT_EQ(learner.SetNumberOfOutputs(1), 0);
    EXPECT_EQ(learner.GetNumberOfInputs(), 2);
    EXPECT_EQ(learner.GetNumberOfOutputs(), 1);
    // A fixed seed makes the training run repeatable, so the cost comparison below does not depend
    // on chance.
    ASSERT_EQ(learner.SeedRandom(5), 0);

    constexpr int kExemplars = 64;
    constexpr int kEpochs = 40;
    std::vector<float> inputs, desired;
    // The target is a linear function of two inputs. For i = 13, a = 5/8 = 0.625 and b = 3/5 =
    // 0.6, so the desired output is 0.375 - 0.18 = 0.195. Input pairs repeat after 40 exemplars.
    for (int i = 0; i < kExemplars; ++i) {
        const float a = static_cast<float>(i % 8) / 8.0f;
        const float b = static_cast<float>(i % 5) / 5.0f;
        inputs.insert(inputs.end(), {a, b});
        desired.push_back(0.6f * a - 0.3f * b);
    }
    ASSERT_EQ(learner.Train(kEpochs, kExemplars, inputs.data(), desired.data()), 0);
    ASSERT_EQ(learner.GetNumberOfEpochsTrained(), kEpochs);
    // The engine fills in one cost per trained epoch, so the buffer must hold kEpochs values.
    std::vector<float> costs(kEpochs);
    ASSERT_EQ(learner.GetCostData(costs.data()), 0);
    std::vector<double> wideCosts(kEpochs);
    EXPECT_EQ(learner.GetCostData(wideCosts.data()), -1);
    EXPECT_LT(costs.back(), costs.front());

    const fs::path dir = fs::temp_directory_path() / ("pqnetwork-w-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string weights = (dir / "PQ Weights 1.pqw").string();
    ASSERT_EQ(learner.SaveWeights(weights), 0);

    // The second network gets the same input and output counts before the weights are loaded, and
    // it is neither seeded nor trained, so its responses come from the file.
    PQNetwork_Float recall(path, 0, kAccess, false);
    ASSERT_EQ(recall.SetNumberOfInputs(2), 0);
    ASSERT_EQ(recall.SetNumberOfOutputs(1), 0);
    ASSERT_EQ(recall.LoadWeights(weights), 0);
    std::vector<float> expected(kExemplars), actual(kExemplars);
    ASSERT_EQ(learner.GetResponse(kExemplars, inputs.data(), expected.data()), 0);
    ASSERT_EQ(recall.GetResponse(kExemplars, inputs.data(), actual.data()), 0);
    // The comparison is exact, so saving and loading must not lose precision that shows in any
    // response.
    EXPECT_EQ(actual, expected);
    // One lock for the save and one for the load; training and recall take none.
    EXPECT_EQ(m_services.m_fileLocks, 2);
    fs::remove_all(dir);
}

} // namespace
