// Responses, sensitivities, training runs, input search, gradients and masks as the engine
// interface exposes them.

#include "EngineLibrary.h"

#include "network/components/NetComponent.h"
#include "network/topologies/ExtendedLearningNetwork.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace enginetest;

namespace {

// The epoch count comes first because getCostData takes only a pointer and no length, so the
// buffer has to be sized beforehand. The record covers the latest training run alone: after runs
// of 2 and then 3 epochs it holds 3 costs.
std::vector<float> Costs(Network& net)
{
    int epochs = 0;
    net("getNumberOfEpochsTrained", &epochs);
    std::vector<float> costs(static_cast<std::size_t>(epochs));
    // With no epoch recorded the vector is empty and its data() may be null, so the call is left
    // out and an empty vector comes back.
    if (epochs > 0)
        net("getCostData", costs.data());
    return costs;
}

// Rejects NaN as well as both infinities; an empty vector passes.
bool AllFinite(const std::vector<float>& values)
{
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}

} // namespace

// Five channels with the mask {1, 0, 0, 1, 0} leave channels 0 and 3 selected. Input b differs
// from a only in the deselected channels 1, 2 and 4, while c differs from a only in the selected
// channel 0.
TEST(Responses, MaskedInputsAreReadFromTheirChannelsOnly)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 2);
    ASSERT_EQ(net("setNumberOfInputs", 5), 0);
    std::vector<int> mask = {1, 0, 0, 1, 0};
    ASSERT_EQ(net("setInputDataMask", static_cast<const int*>(mask.data())), 0);
    int inputs = 0, outputs = 0;
    net("getInputOutputInfo", &inputs, &outputs);
    EXPECT_EQ(inputs, 5);
    // Filled with 7, which no mask entry here uses, so an entry the getter fails to write shows up
    // in the comparison.
    std::vector<int> read(5, 7);
    ASSERT_EQ(net("getInputDataMask", read.data()), 0);
    EXPECT_EQ(read, mask);

    std::vector<float> a = {0.3f, 9.0f, -4.0f, -0.6f, 2.0f};
    std::vector<float> b = {0.3f, -1.0f, 5.0f, -0.6f, 0.0f};
    std::vector<float> c = {0.1f, 9.0f, -4.0f, -0.6f, 2.0f};
    std::vector<float> ya(6), yb(6), yc(6);
    net("getResponse", 1, a.data(), ya.data());
    net("getResponse", 1, b.data(), yb.data());
    net("getResponse", 1, c.data(), yc.data());
    // Exact equality is intended: a deselected channel must not reach the arithmetic at all, not
    // merely have a small effect.
    EXPECT_EQ(ya, yb);
    EXPECT_NE(ya, yc);

    // Entries other than 1 deselect; no selected input keeps the previous mask.
    std::vector<int> twos = {1, 2, 1, 0, 0};
    ASSERT_EQ(net("setInputDataMask", static_cast<const int*>(twos.data())), 0);
    net("getInputDataMask", read.data());
    EXPECT_EQ(read, (std::vector<int>{1, 0, 1, 0, 0}));
    std::vector<int> none(5, 0);
    // The refused mask returns 3 and must leave {1, 0, 1, 0, 0} in force, which the next read
    // confirms.
    EXPECT_EQ(net("setInputDataMask", static_cast<const int*>(none.data())), 3);
    net("getInputDataMask", read.data());
    EXPECT_EQ(read, (std::vector<int>{1, 0, 1, 0, 0}));
    EXPECT_EQ(net("removeInputDataMask"), 0);
    // Once the mask is removed there is nothing to read, and the getter reports 3 instead of
    // handing out a mask of ones.
    EXPECT_EQ(net("getInputDataMask", read.data()), 3);
}

// The same single sample is answered twice. The first answer leaves state behind in the dynamic
// network, so the second one differs.
TEST(Responses, DynamicNetworksCarryStateUntilReset)
{
    EngineLibrary lib(0x3103);
    Network net(lib, 0);
    std::vector<float> in(8, 0.5f), first(6), second(6), afterReset(6);
    net("getResponse", 1, in.data(), first.data());
    net("getResponse", 1, in.data(), second.data());
    EXPECT_NE(first, second);
    // A static network answers the same inputs the same.
    EngineLibrary staticLib(0x0200);
    Network mlp(staticLib, 0);
    mlp("getResponse", 1, in.data(), first.data());
    mlp("getResponse", 1, in.data(), second.data());
    EXPECT_EQ(first, second);
}

// The result is laid out input by input with six outputs each, so the entry for input k and output
// l is at k * 6 + l. The last argument is the size of the change made to the inputs.
TEST(Responses, SensitivitySumsOutputChangesPerInput)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 2);
    const SineData data = MakeSine(3, 8, 6);
    // The fill of 5 makes sure the zeros expected for a change of 0 were really written.
    std::vector<float> sensitivity(8 * 6, 5.0f);
    float* out = sensitivity.data();
    // The buffer is passed as the address of a pointer to it, hence the separate variable.
    ASSERT_EQ(net("getSensitivity", 3, data.inputs.data(), &out, 0.0f), 0);
    EXPECT_TRUE(std::all_of(sensitivity.begin(), sensitivity.end(), [](float v) { return v == 0.0f; }));
    ASSERT_EQ(net("getSensitivity", 3, data.inputs.data(), &out, 0.01f), 0);
    EXPECT_GT(*std::max_element(sensitivity.begin(), sensitivity.end()), 0.0f);

    std::vector<int> mask = {0, 1, 1, 1, 1, 1, 1, 1};
    net("setInputDataMask", static_cast<const int*>(mask.data()));
    ASSERT_EQ(net("getSensitivity", 3, data.inputs.data(), &out, 0.01f), 0);
    // Input 0 is masked out, so its six entries, 0 to 5, must be 0. Entry 6 is input 1 with output
    // 0, which is still selected.
    for (int l = 0; l < 6; ++l)
        EXPECT_EQ(sensitivity[static_cast<std::size_t>(l)], 0.0f);
    EXPECT_GT(sensitivity[6], 0.0f);
}

TEST(Training, BatchTrainingGroupsSamplesIntoExemplars)
{
    EngineLibrary lib(0x3203);
    Network net(lib, 2);
    const SineData data = MakeSine(10, 8, 6);
    // The network groups 4 samples into an exemplar. Ten samples leave 2 over and are refused with
    // 3, while eight make two whole exemplars.
    EXPECT_EQ(net("train", 1, 10, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 3);
    EXPECT_EQ(net("train", 1, 8, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    EXPECT_EQ(Costs(net).size(), 1u);
    float cost = 0;
    net("getCurrentCost", &cost);
    EXPECT_EQ(cost, Costs(net)[0]);
}

namespace {

// The callback is a plain function pointer without user data, so what it sees goes through these
// globals. A test that counts calls has to zero the counter first.
int gCalls = 0;
void* gHandle = nullptr;

int StopAfterFirst(void* handle)
{
    ++gCalls;
    gHandle = handle;
    // A nonzero result ends training after the current epoch; 0 lets it go on.
    return 1;
}

} // namespace

TEST(Training, EpochCallbackStopsTrainingAndGetsTheHandle)
{
    EngineLibrary lib(0x0200);
    Network net(lib, 2);
    gCalls = 0;
    ASSERT_EQ(net("setOnEpochEndedFunctionPointer", &StopAfterFirst), 0);
    const SineData data = MakeSine(20, 8, 6);
    // Ten epochs are asked for and one is run. Stopping early still counts as success, so the
    // result is 0.
    ASSERT_EQ(net("train", 10, 20, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    EXPECT_EQ(gCalls, 1);
    EXPECT_EQ(gHandle, net.Handle());
    EXPECT_EQ(Costs(net).size(), 1u);
    // The forced check after the last epoch takes the one cost as the best.
    int epoch = 0;
    float best = 0;
    net("getEpochOfBestCost", &epoch);
    net("getBestCost", &best);
    EXPECT_EQ(epoch, 1);
    EXPECT_EQ(best, Costs(net)[0]);
    // A null pointer removes the callback, and the following run completes its 3 epochs. The cast
    // gives the null the callback's type.
    ASSERT_EQ(net("setOnEpochEndedFunctionPointer", static_cast<network::EpochCallback>(nullptr)), 0);
    ASSERT_EQ(net("train", 3, 20, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    EXPECT_EQ(Costs(net).size(), 3u);
}

// A constant desired channel cannot be scaled to a range; its responses stay finite.
TEST(Training, ConstantDesiredChannelsKeepResponsesFinite)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 1);
    SineData data = MakeSine(40, 8, 6);
    // Makes output channel 2 of each of the 40 samples 3.5, so its maximum minus its minimum, the
    // divisor of the usual scale, is 0. Such a channel gets scale 1 and offset -1 - 3.5 = -4.5
    // instead, which maps 3.5 to -1.
    for (std::size_t j = 0; j < 40; ++j)
        data.desired[j * 6 + 2] = 3.5f;
    ASSERT_EQ(net("train", 20, 40, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    std::vector<float> outputs(40 * 6);
    net("getResponse", 40, data.inputs.data(), outputs.data());
    EXPECT_TRUE(AllFinite(outputs));
    // Entry 2 is channel 2 of the first sample; the response has to come back near the constant in
    // the original units.
    EXPECT_NEAR(outputs[2], 3.5f, 0.5f);
}

// Responses, input searches and gradients between training runs leave the next run as it would
// have been without them.
TEST(Training, RunsBetweenTrainingsDoNotAlterTheNextTraining)
{
    EngineLibrary lib(0x0200);
    const SineData data = MakeSine(24, 8, 6);
    // Each call builds its own network and seeds it before the reset, so both variants start from
    // the same weights and differ only in the interleaved calls.
    auto trainTwice = [&](bool interleave) {
        Network net(lib, 2);
        net("seedRandom", 9u);
        net("resetNetwork");
        net("train", 2, 24, data.inputs.data(), data.desired.data(), 0, kNone, kNone);
        if (interleave) {
            std::vector<float> outputs(24 * 6), found(8), gradient(8);
            net("getResponse", 24, data.inputs.data(), outputs.data());
            net("getInput", data.inputs.data(), data.desired.data(), 0.01f, found.data());
            net("getGradient", data.desired.data(), gradient.data());
        }
        net("train", 3, 24, data.inputs.data(), data.desired.data(), 0, kNone, kNone);
        return Costs(net);
    };
    const auto plain = trainTwice(false);
    const auto interleaved = trainTwice(true);
    // Three costs, those of the second run alone. The assertion also keeps two empty records from
    // passing as equal below.
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(interleaved, plain);
}

TEST(Training, InputSearchApproachesTheDesiredOutputs)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 1);
    net("seedRandom", 2u);
    net("resetNetwork");
    const SineData data = MakeSine(60, 8, 6);
    ASSERT_EQ(net("train", 50, 60, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    std::vector<float> start(8, 0.0f), target(6), found(8), before(6), after(6);
    // The target is the network's own response to sample 30 (row offset 8 * 30 = 240), so an input
    // that reaches it is known to exist.
    net("getResponse", 1, data.inputs.data() + 8 * 30, target.data());
    ASSERT_EQ(net("getInput", start.data(), target.data(), 1e-4f, found.data()), 0);
    net("getResponse", 1, start.data(), before.data());
    net("getResponse", 1, found.data(), after.data());
    double errorBefore = 0, errorAfter = 0;
    // Compares summed squared errors over the six outputs; the search from the all-zero start has
    // to at least halve the error.
    for (int i = 0; i < 6; ++i) {
        errorBefore += std::pow(before[static_cast<std::size_t>(i)] - target[static_cast<std::size_t>(i)], 2);
        errorAfter += std::pow(after[static_cast<std::size_t>(i)] - target[static_cast<std::size_t>(i)], 2);
    }
    EXPECT_LT(errorAfter, 0.5 * errorBefore);
}

TEST(Training, InputGradientIsTheTransposedJacobianTimesTheErrors)
{
    EngineLibrary lib(0x0110);
    Network net(lib, 2);
    // Both normalizations are removed so that the gradient and the differences of the responses
    // are in the same units.
    net("removeInputNormalization");
    net("removeOutputNormalization");
    std::vector<float> x = {0.1f, -0.2f, 0.3f, 0.4f, -0.5f, 0.6f, 0.0f, 0.2f};
    std::vector<float> errors = {0.5f, -1.0f, 0.25f, 0.0f, 1.0f, -0.5f};
    std::vector<float> y(6), gradient(8);
    // getGradient is given only the errors, so the point x is set by the response just before it.
    // The shifted responses below have to come after the gradient is taken.
    net("getResponse", 1, x.data(), y.data());
    ASSERT_EQ(net("getGradient", errors.data(), gradient.data()), 0);
    for (int k = 0; k < 8; ++k) {
        auto shifted = x;
        const float h = 1e-2f;
        std::vector<float> up(6), down(6);
        shifted[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)] + h;
        net("getResponse", 1, shifted.data(), up.data());
        shifted[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)] - h;
        net("getResponse", 1, shifted.data(), down.data());
        // Central difference: the responses at x[k] + 0.01 and x[k] - 0.01 are subtracted, divided
        // by 0.02, weighted by the errors and summed over the outputs. The tolerance grows with
        // the result; for a value of 0.5 it is 0.005 + 0.01 = 0.015.
        double numeric = 0;
        for (int l = 0; l < 6; ++l)
            numeric += errors[static_cast<std::size_t>(l)] *
                       (up[static_cast<std::size_t>(l)] - down[static_cast<std::size_t>(l)]) / (2 * h);
        // The tanh duals add a small derivative offset.
        EXPECT_NEAR(gradient[static_cast<std::size_t>(k)], numeric, 5e-3 + 2e-2 * std::fabs(numeric)) << k;
    }
}

TEST(Training, StepSizesAndSettingsPersist)
{
    EngineLibrary lib(0x3203);
    Network net(lib, 2);
    // The argument is a percentage: 10 turns 0.001 into 0.0011, and -100 brings each of the nine
    // step sizes to exactly 0.
    ASSERT_EQ(net("bumpStepSizes", 10.0f), 0);
    float value = 0;
    net("getStepSize", 1, &value);
    EXPECT_FLOAT_EQ(value, 0.001f * 1.1f);
    ASSERT_EQ(net("bumpStepSizes", -100.0f), 0);
    for (int index = 1; index <= 9; ++index) {
        net("getStepSize", index, &value);
        EXPECT_EQ(value, 0.0f);
    }
    ASSERT_EQ(net("setMomentum", 3, 0.25f), 0);
    net("getMomentum", 3, &value);
    EXPECT_EQ(value, 0.25f);
    ASSERT_EQ(net("setCustomExemplarsPerUpdate", 5), 0);
    int count = 0;
    net("getCustomExemplarsPerUpdate", &count);
    EXPECT_EQ(count, 5);
    bool flag = false;
    net("setNormalizeInputByChannel", false);
    net("getNormalizeInputByChannel", &flag);
    EXPECT_FALSE(flag);
    net("setInputNormMin", -0.5f);
    net("getInputNormMin", &value);
    EXPECT_EQ(value, -0.5f);
    net("getSaveBestWeightsForTraining", &flag);
    EXPECT_TRUE(flag);
    net("getAutoComputeOutputNormCoeff", &flag);
    EXPECT_TRUE(flag);
    // Removing the output normalization also switches off its automatic computation; otherwise the
    // next training would bring it back.
    net("removeOutputNormalization");
    net("getAutoComputeOutputNormCoeff", &flag);
    EXPECT_FALSE(flag);
}

TEST(Training, SameInputCountKeepsNormalizationAndMask)
{
    EngineLibrary lib(0x0100);
    Network net(lib, 2);
    const SineData data = MakeSine(20, 8, 6);
    std::vector<int> mask = {1, 1, 0, 1, 1, 1, 1, 1};
    net("setInputDataMask", static_cast<const int*>(mask.data()));
    ASSERT_EQ(net("train", 2, 20, data.inputs.data(), data.desired.data(), 0, kNone, kNone), 0);
    std::vector<float> before(6), after(6);
    net("getResponse", 1, data.inputs.data(), before.data());
    // Setting the count it already has must change nothing, so the response stays identical bit
    // for bit and the mask survives. A different count, 6, drops the mask, as its 8 entries no
    // longer fit.
    ASSERT_EQ(net("setNumberOfInputs", 8), 0);
    net("getResponse", 1, data.inputs.data(), after.data());
    EXPECT_EQ(after, before);
    std::vector<int> read(8);
    EXPECT_EQ(net("getInputDataMask", read.data()), 0);
    ASSERT_EQ(net("setNumberOfInputs", 6), 0);
    EXPECT_EQ(net("getInputDataMask", read.data()), 3);
}

namespace {

// The network the callback below works on, since that ignores its handle. It must be set before
// training starts.
ExtendedLearningNetwork* gZeroing = nullptr;

// Sets the network to answer -1 on every output, which is what a constant desired signal is
// normalized to, so every later epoch costs exactly 0.
int MakeFollowingEpochsFree(void*)
{
    // With all other weights at 0 nothing of the input gets through, and the -1 in the output
    // axon's weights alone decides the answer.
    for (const auto& component : gZeroing->Topology().components) {
        NetComponent* forward = gZeroing->ForwardComponent(component.name);
        for (int i = 0; i < forward->GetWeightTotal(); ++i)
            *forward->WeightAt(i) = component.name == "outputAxon" ? -1.0f : 0.0f;
    }
    // Step sizes of 0 keep later updates from moving the weights away from these values.
    for (int index = 1; index <= 4; ++index)
        gZeroing->SetStepSize(index, 0.0f);
    return 0;
}

} // namespace

// An epoch of cost 0 is not recorded, and neither is its cross-validation cost, so the two
// records stay paired.
TEST(Training, EpochsOfZeroCostAreNotRecordedAndCostsStayPaired)
{
    // Used directly and not through the library interface, because the callback needs its
    // components and their weights.
    ExtendedLearningNetwork net(*network::FindTopology(0x0100));
    ASSERT_EQ(net.Init(), 0);
    gZeroing = &net;
    net.SetOnEpochEndedFunctionPointer(&MakeFollowingEpochsFree);
    net.SetCrossValidationEnabled(true);
    SineData data = MakeSine(20, 8, 6);
    // A constant 2 gets scale 1 and offset -3, so the normalized target is 2 - 3 = -1, the answer
    // the callback sets up.
    std::fill(data.desired.begin(), data.desired.end(), 2.0f);
    const SineData cv = MakeSine(10, 8, 6, 0.7f);
    ASSERT_EQ(net.Train(4, 20, data.inputs.data(), data.desired.data(), 10, cv.inputs.data(), cv.desired.data()), 0);
    int epochs = 0;
    net.GetNumberOfEpochsTrained(&epochs);
    // Of the four epochs only the first is recorded: it ran before the callback changed the
    // weights. The current cost still follows the unrecorded epochs and reads 0.
    EXPECT_EQ(epochs, 1);
    float current = -1;
    net.GetCurrentCost(&current);
    EXPECT_EQ(current, 0.0f);
    // One float each is enough room, as a single epoch is on record.
    float training = 0, validation = 0;
    ASSERT_EQ(net.GetCostData(&training), 0);
    ASSERT_EQ(net.GetCrossValidationCostData(&validation), 0);
    EXPECT_GT(training, 0.0f);
    // Still the first epoch's validation cost, not that of a later free epoch.
    float later = 0;
    net.GetCurrentCrossValidationCost(&later);
    EXPECT_NE(validation, later);
    // The network is local to this test, so the pointer must not outlive it.
    gZeroing = nullptr;
}
