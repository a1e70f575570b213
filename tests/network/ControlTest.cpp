// Control components and schedulers.

#include "NetTestSupport.h"

#include "network/components/control/DeltaThresholdControl.h"
#include "network/components/control/ExponentialScheduler.h"
#include "network/components/control/LinearScheduler.h"
#include "network/components/control/ReciprocalScheduler.h"
#include "network/components/control/ThresholdControl.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace nettest;

namespace {

// Drives threshold controls and schedulers by hand, one Deliver or OnEpoch at a time, on plain
// floats owned by the test. Controls smooth the values they watch, test them against a threshold
// and call an action for each receiver; Record, used as that action, appends the receiver's name
// here. The list is shared between tests, so it must be cleared before a delivery whose actions
// are checked. Schedulers change the configured values in place.
std::vector<std::string> g_acted;

// Ignores the component pointer, as the receivers are added with null components and only their
// names tell them apart.
void Record(void*, const char* name)
{
    g_acted.emplace_back(name);
}

} // namespace

TEST(ThresholdControl, SmoothsTestsAndActs)
{
    network::NetContext context;
    ThresholdControl control(context);
    control.SetAction(Record);
    control.AddReceiver(nullptr, "first");
    control.AddReceiver(nullptr, "second");
    float value = 2.0f;
    control.Configure(&value, 1, 1);
    // With no buffer passed in, the control provides its own, reached through SmoothingBuffer().
    control.SetSmoothingBuffer(nullptr);
    g_acted.clear();
    control.Deliver();
    // The buffer starts at 1 and keeps 0.7 of its old value: 0.7 x 1 + 0.3 x 2 = 1.3, then 0.7 x
    // 1.3 + 0.3 x 2 = 1.51.
    EXPECT_FLOAT_EQ(*control.SmoothingBuffer()->ElementAt(0), 1.3f);
    EXPECT_EQ(g_acted, (std::vector<std::string>{"first", "second"})); // holds from the first delivery
    control.Deliver();
    EXPECT_FLOAT_EQ(*control.SmoothingBuffer()->ElementAt(0), 1.51f);
    EXPECT_EQ(control.GetThreshold(), 1.0f); // step 1, multiplicative

    // Quiet networks silence it.
    g_acted.clear();
    {
        network::QuietScope quiet(context);
        control.Deliver();
    }
    EXPECT_TRUE(g_acted.empty());

    // An additive step moves the threshold each time the condition holds.
    control.SetMultiplicativeStep(false);
    control.SetThresholdStep(0.5f);
    // The smoothed value is at least 1.51 and still passes the threshold of 1, which then moves to
    // 1 + 0.5.
    control.Deliver();
    EXPECT_EQ(control.GetThreshold(), 1.5f);
    control.Restart();
    // With an additive step the threshold restarts from 0, while the smoothing buffer returns to
    // 1.
    EXPECT_EQ(control.GetThreshold(), 0.0f);
    EXPECT_EQ(*control.SmoothingBuffer()->ElementAt(0), 1.0f);
}

TEST(ThresholdControl, TestModes)
{
    // Mode 0 needs every element to pass and accepts equality, so {1, 2} holds at threshold 1.
    // Mode 1 needs just one but excludes equality, so {1, 1} fails. Mode 5 does not hold even for
    // {9, 9}.
    struct Case {
        int mode;
        bool below;
        std::vector<float> values;
        bool holds;
    };
    // Smoothing off (alpha 0) so the values are tested as they are; threshold 1.
    const Case cases[] = {
        {0, false, {1, 2}, true},    {0, false, {0.5f, 2}, false}, {0, true, {1, 0.5f}, true},
        {1, false, {0.5f, 2}, true}, {1, false, {1, 1}, false},    {1, true, {2, 0.9f}, true},
        {2, false, {0, 2}, true},    {2, true, {0, 2}, false},     {5, false, {9, 9}, false},
    };
    for (const Case& c : cases) {
        // A new control for each case, so no threshold or smoothed value carries over.
        network::NetContext context;
        ThresholdControl control(context);
        control.SetAction(Record);
        control.AddReceiver(nullptr, "x");
        std::vector<float> values = c.values;
        control.Configure(values.data(), 1, 2);
        control.SetSmoothingBuffer(nullptr);
        control.SetSmoothing(0.0f);
        control.SetTestMode(c.mode);
        control.SetBelow(c.below);
        g_acted.clear();
        control.Deliver();
        EXPECT_EQ(!g_acted.empty(), c.holds) << c.mode << " " << c.below << " " << c.values[0];
    }
}

TEST(ThresholdControl, DeltasAndReceiverLimit)
{
    network::NetContext context;
    DeltaThresholdControl control(context);
    float value = 5.0f;
    control.Configure(&value, 1, 1);
    control.SetSmoothingBuffer(nullptr);
    control.SetSmoothing(0.0f);
    control.Deliver();
    // The first delivery has no earlier value to subtract and yields the full 5.
    EXPECT_EQ(*control.SmoothingBuffer()->ElementAt(0), 5.0f);
    value = 3.0f;
    control.Deliver();
    EXPECT_EQ(*control.SmoothingBuffer()->ElementAt(0), 2.0f); // |3 - 5|

    for (int i = 0; i < ControlAccess::kMaxReceivers; ++i)
        control.AddReceiver(nullptr, "r");
    EXPECT_THROW(control.AddReceiver(nullptr, "one too many"), std::length_error);
}

TEST(Scheduler, AnnealsWithinItsEpochsAndBounds)
{
    float value = 0.5f;
    ExponentialScheduler exponential;
    exponential.Configure(&value, 1, 1);
    double expected = 0.5;
    for (int epoch = 0; epoch < 1000; ++epoch) {
        exponential.OnEpoch(epoch);
        expected *= 0.9f;
    }
    // 0.5 x 0.9^1000 is about 9e-47, below the smallest float, hence an absolute tolerance.
    EXPECT_NEAR(value, expected, 1e-30);
    const float last = value;
    // Epochs 0 to 999 were applied above; epoch 1000 is past the end and leaves the value alone.
    exponential.OnEpoch(1000);
    EXPECT_EQ(value, last);

    float values[3] = {0.0f, 0.5f, -1.0f};
    ReciprocalScheduler reciprocal;
    reciprocal.Configure(values, 3, 1);
    reciprocal.SetFactor(0.1f);
    reciprocal.OnEpoch(0);
    EXPECT_EQ(values[0], 0.0f);
    // The step is the factor divided by the value: 0.5 - 0.1 / 0.5 = 0.3. A value of 0 has no such
    // step and stays as it is.
    EXPECT_FLOAT_EQ(values[1], 0.3f);
    EXPECT_EQ(values[2], -1.0f); // neither changed nor clamped

    float rate = 0.95f;
    LinearScheduler linear;
    linear.Configure(&rate, 1, 1);
    linear.SetFactor(0.1f);
    CountingProbe next;
    linear.SetNext(&next);
    linear.OnEpoch(0);
    // 0.95 + 0.1 would be 1.05.
    EXPECT_EQ(rate, 1.0f); // clamped to the maximum
    // One epoch passes exactly one delivery on to the chained access.
    EXPECT_EQ(next.m_deliveries, 1);
}
