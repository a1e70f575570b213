// The momentum search looks at each weight as it writes it, so the check after an update skips its
// own scan only when the search wrote every weight and saw all of them finite.

#include "network/components/axons/BackBiasAxon.h"
#include "network/components/axons/BiasAxon.h"
#include "network/components/searches/Momentum.h"
#include "network/components/NetContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(MomentumWeightCheck, NonFiniteWeightsBecomeZero)
{
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        int searched;      // weights the search covers, of 3
        float gradient[3]; // gradient sums
        float planted;     // value of forward weight 2 before the update
        float expected[3];
    };
    const Case cases[] = {
        {"all finite", 3, {1.0f, 2.0f, 3.0f}, 0.0f, {0.1f, 0.2f, 0.3f}},
        {"an infinite step", 3, {1.0f, kInf, 3.0f}, 0.0f, {0.1f, 0.0f, 0.3f}},
        {"a NaN step", 3, {kNaN, 2.0f, 3.0f}, 0.0f, {0.0f, 0.2f, 0.3f}},
        // The search stops short of a weight that is already NaN: the scan must still run.
        {"NaN beyond the search", 2, {1.0f, 2.0f, 0.0f}, kNaN, {0.1f, 0.2f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        network::NetContext context;
        BiasAxon forward(context);
        forward.SetRows(3);
        BackBiasAxon dual(context);
        dual.SetForwardTwin(&forward);
        for (int i = 0; i < 3; ++i)
            *forward.WeightAt(i) = 0.0f;
        *forward.WeightAt(2) = c.planted;
        Momentum search(context);
        search.SetComponent(&dual);
        search.SetWeightCount(c.searched);
        search.SetMomentum(0.7f);
        search.SetStepSize(0.1f);
        for (int i = 0; i < 3; ++i)
            *dual.WeightAt(i) = c.gradient[i];
        search.ApplyUpdate(&forward);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(*forward.WeightAt(i), c.expected[i]) << "weight " << i;
    }
}
