// A prediction network's component: loaded from the topology and the field's settings, judged
// against its kind, and given its default taps and learning parameters.

#include "engine/functions/PredictionComponent.h"

#include "database/functiondb/MDBComponentsTable.h"
#include "database/portfolio/tables/UDBFieldComponentsTable.h"

#include <gtest/gtest.h>

namespace {

// Goes through LoadFromTopology alone, so each test starts from a component with no field settings
// loaded. SetDefaults comes before the assignments so that the values given here stand, and the
// inputs past the first two keep their defaults.
CPredictionComponent Component(int code, int hiddenLayer, double defaultStepSize = 0.1)
{
    CMDBComponentsSet row(nullptr);
    row.SetDefaults();
    row.m_type = static_cast<short>(code);
    row.m_hiddenLayer = static_cast<short>(hiddenLayer);
    row.m_defaultStepSize = defaultStepSize;
    row.m_displayOrder = 3;
    row.m_inputs[0] = 1;
    row.m_inputs[1] = 2;
    CPredictionComponent component;
    component.LoadFromTopology(row);
    return component;
}

TEST(PredictionComponent, TopologyRowGivesKindAndInputsWithSettingsCleared)
{
    CPredictionComponent c = Component(0x1100, 1, 0.25);
    EXPECT_EQ(c.GetCode(), 0x1100);
    EXPECT_EQ(c.GetDisplayOrder(), 3);
    EXPECT_EQ(c.GetInput(0), 1);
    EXPECT_EQ(c.GetInput(1), 2);
    // Slot 4 was not filled in the row, so it shows what an unused input reads as.
    EXPECT_EQ(c.GetInput(4), 0);
    // The PEs come from the field's settings, not from the topology row, and are 0 until
    // LoadFieldSettings runs.
    EXPECT_EQ(c.GetPEs(), 0);
    EXPECT_DOUBLE_EQ(c.GetDefaultStepSize(), 0.25);
}

TEST(PredictionComponent, DefaultTapsFollowKindAndDivisor)
{
    struct Case {
        int code;
        int hiddenLayer;
        int inputs;
        int taps;
    };
    // Whole-number division throughout. At layer 0 nothing is divided by 4: 9 inputs of 0x1210
    // stay 9, while for 0x1220 a single input gives 1 * 2 / 3 = 0 and is raised to 1, so the
    // minimum holds without the divisor too.
    const Case cases[] = {
        {0x1220, 2, 12, 2}, // 12 * 2 / 3 = 8, divided by 4
        {0x1210, 2, 3, 1},  // 3 / 4 = 0, raised to 1
        {0x1230, 0, 7, 4},  // 14 / 3
        {0x1210, 0, 9, 9},  {0x1220, 0, 1, 1},
    };
    for (const Case& k : cases) {
        CPredictionComponent c = Component(k.code, k.hiddenLayer);
        c.SetDefaultTaps(k.inputs);
        EXPECT_EQ(c.GetMemoryTaps(), k.taps) << std::hex << k.code << std::dec << " " << k.inputs;
    }
}

TEST(PredictionComponent, FieldSettingsMustSuitTheKind)
{
    struct Case {
        int code;
        int hiddenLayer;
        int pes;
        int taps;
        bool suits;
    };
    // For 0x1100, PEs are required in hidden layer 1 and refused in layer 0. 0x1210 needs taps,
    // and 0x2100 must have none.
    const Case cases[] = {
        {0x1100, 1, 10, 0, true}, {0x1100, 0, 10, 0, false}, {0x1100, 1, 0, 0, false}, {0x1100, 0, 0, 0, true},
        {0x1210, 2, 0, 4, true},  {0x1210, 2, 0, 0, false},  {0x2100, 0, 0, 0, true},  {0x2100, 0, 0, 3, false},
    };
    for (const Case& k : cases) {
        CPredictionComponent c = Component(k.code, k.hiddenLayer);
        CUDBFieldComponentsSet row(nullptr);
        row.SetDefaults();
        row.m_pes = static_cast<short>(k.pes);
        row.m_memoryTaps = static_cast<short>(k.taps);
        row.m_stepSize = 0.05;
        row.m_momentumRate = 0.4;
        row.m_displayOrder = 3;
        // A false result does not discard the settings: the checks below run for the unsuitable
        // rows too and expect the loaded values to be held and stored unchanged.
        EXPECT_EQ(c.LoadFieldSettings(row), k.suits) << std::hex << k.code << std::dec << " " << k.pes << " " << k.taps;
        EXPECT_EQ(c.GetPEs(), k.pes);
        EXPECT_DOUBLE_EQ(c.GetMomentum(), 0.4);

        // A fresh row at its defaults, so the values compared below must have been written by
        // StoreFieldSettings.
        CUDBFieldComponentsSet stored(nullptr);
        stored.SetDefaults();
        c.StoreFieldSettings(stored);
        EXPECT_EQ(stored.m_pes, row.m_pes);
        EXPECT_EQ(stored.m_memoryTaps, row.m_memoryTaps);
        EXPECT_DOUBLE_EQ(stored.m_stepSize, 0.05);
        EXPECT_DOUBLE_EQ(stored.m_momentumRate, 0.4);
        EXPECT_EQ(stored.m_displayOrder, 3);
    }
}

TEST(PredictionComponent, OnlyLearningComponentsKeepLearningParameters)
{
    struct Case {
        int code;
        bool learns;
    };
    // 0x1210 does not learn although its neighbours 0x1220 and 0x1230 do; 0x2FFF and 0x3000 stand
    // on either side of a boundary.
    const Case cases[] = {{0x1210, false}, {0x2100, true},  {0x1100, true}, {0x1220, true}, {0x1230, true},
                          {0x1600, true},  {0x1000, false}, {0x2FFF, true}, {0x3000, false}};
    for (const Case& k : cases) {
        CPredictionComponent c = Component(k.code, 0, 0.3);
        // 9.0 differs from every expected result, so a reset that left either parameter alone
        // would fail. Learning kinds return to the topology's step size, here 0.3, and a momentum
        // of 0.7; the others get 0 for both.
        c.SetStepSize(9.0);
        c.SetMomentum(9.0);
        c.ResetLearningParameters();
        EXPECT_DOUBLE_EQ(c.GetStepSize(), k.learns ? 0.3 : 0.0) << std::hex << k.code;
        EXPECT_DOUBLE_EQ(c.GetMomentum(), k.learns ? 0.7 : 0.0) << std::hex << k.code;
    }
}

} // namespace
