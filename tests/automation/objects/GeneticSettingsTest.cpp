/*
 * Tests the genetic settings object, which keeps no values of its own but works on those of a
 * field edit. Attach gives it a callback for the edit and a selector, which picks either the
 * current output's settings or the edit's training settings. An output therefore has to exist and
 * be current before the settings are used, which MakeOutput arranges. Whether the chosen settings
 * apply depends on that output's type and origin, and the tests cover both the accepted and the
 * refused pairs.
 */
#include "automation/objects/fields/AutoVQGeneticSettings.h"
#include "database/portfolio/values/UDBFieldGeneticData.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "fieldmodel/parts/FieldOutputEdit.h"

#include <gtest/gtest.h>

#include <memory>

namespace automationtest {
namespace {

using namespace automation;
using Settings = CAutoVQGeneticSettings;

// An edit whose current output is a signal or a value, prediction or not; the field object's
// handle on it can be dropped.
class GeneticSettingsTest : public ::testing::Test {
protected:
    // The added output becomes the current one by its index, the last in the list. The change
    // marks are reset at the end, so later checks see just what the settings calls do.
    void MakeOutput(short type, std::uint32_t origin)
    {
        CFieldOutputEdit* output = m_edit->AddOutput();
        output->m_type = type;
        output->m_originFlags = origin;
        m_edit->SetCurrentOutput(static_cast<int>(m_edit->GetOutputs().size()) - 1);
        m_edit->m_changeLevel = kChangeNone;
        m_edit->m_settingsChanged = false;
    }
    Settings Attached(short selector)
    {
        Settings settings;
        // The callback reads m_live when it is called, so a test can make the edit disappear after
        // attaching.
        EXPECT_EQ(settings.Attach([this] { return m_live ? m_edit.get() : nullptr; }, selector), S_OK);
        return settings;
    }

    std::unique_ptr<CFieldEdit> m_edit = std::make_unique<CFieldEdit>();
    bool m_live = true;
};

TEST_F(GeneticSettingsTest, OutputSettingsOfASignalAreReadAndWrittenInPlace)
{
    MakeOutput(CFieldOutputEdit::kTypeSignal, 0x2);
    Settings settings = Attached(Settings::kOutputSettings);
    EXPECT_EQ(settings.put_MaximumTime(300), S_OK);
    short minutes = 0;
    settings.get_MaximumTime(minutes);
    EXPECT_EQ(minutes, 300);
    EXPECT_EQ(m_edit->GetCurrentOutput()->m_genetic.m_maximumTime, 300) << "no copy of its own";
    EXPECT_EQ(m_edit->m_changeLevel, kChangeDisplay);
    EXPECT_TRUE(m_edit->m_settingsChanged);

    // Written past the setter, as the stored field is wider than the short that is read: 40000 -
    // 65536 = -25536.
    m_edit->GetCurrentOutput()->m_genetic.m_maximumTime = 40000;
    settings.get_MaximumTime(minutes);
    EXPECT_EQ(minutes, -25536) << "the low 16 bits, signed";

    EXPECT_EQ(settings.put_AlgorithmType(1), S_OK);
    long type = -5;
    settings.get_AlgorithmType(type);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(settings.put_AlgorithmType(-1), S_OK) << "only 1 sets the steady-state flag";
    settings.get_AlgorithmType(type);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(settings.put_Seed(-7), S_OK);
    long seed = 0;
    settings.get_Seed(seed);
    EXPECT_EQ(seed, -7);

    // The same value again changes nothing on an output.
    m_edit->m_changeLevel = kChangeNone;
    m_edit->m_settingsChanged = false;
    EXPECT_EQ(settings.put_Seed(-7), S_OK);
    EXPECT_EQ(m_edit->m_changeLevel, kChangeNone);
    EXPECT_FALSE(m_edit->m_settingsChanged);
}

TEST_F(GeneticSettingsTest, TrainingSettingsOfAPredictionAlwaysRaiseTheChangeLevel)
{
    // Origin 0x4 makes the training settings available. The last test uses the same type with 0x2,
    // and there they are refused.
    MakeOutput(CFieldOutputEdit::kTypeValue, 0x4);
    Settings settings = Attached(1);
    EXPECT_EQ(settings.put_PopulationSize(60), S_OK);
    EXPECT_EQ(m_edit->m_trainingGenetic.m_populationSize, 60);
    // Repeating the same 60 raises the level again, whereas a repeated value on an output's
    // settings leaves it alone.
    m_edit->m_changeLevel = kChangeNone;
    EXPECT_EQ(settings.put_PopulationSize(60), S_OK);
    EXPECT_EQ(m_edit->m_changeLevel, kChangeDisplay);
}

TEST_F(GeneticSettingsTest, DataSetCodesRoundTripAndKeepTheOtherFlags)
{
    MakeOutput(CFieldOutputEdit::kTypeSignal, 0x2);
    // 0x13 with code 1 becomes 0x11: bit 0x2 is cleared, while 0x10 does not belong to the code
    // and must stay.
    m_edit->GetCurrentOutput()->m_genetic.m_flags = 0x13;
    Settings settings = Attached(Settings::kOutputSettings);
    EXPECT_EQ(settings.put_OptimizationSets(1), S_OK);
    EXPECT_EQ(m_edit->GetCurrentOutput()->m_genetic.m_flags, 0x11U);
    for (long code = 0; code <= 6; ++code) {
        EXPECT_EQ(settings.put_OptimizationSets(code), S_OK);
        long read = -1;
        settings.get_OptimizationSets(read);
        EXPECT_EQ(read, code);
    }
    EXPECT_EQ(settings.put_OptimizationSets(7), E_INVALIDARG);
    // Different flags can share a code: 0x5 reads as 1, though setting code 1 above left 0x11. No
    // flags at all read as 3.
    EXPECT_EQ(Settings::SetsCode(0x5), 1);
    EXPECT_EQ(Settings::SetsCode(0x0), 3);
}

TEST_F(GeneticSettingsTest, WrongOutputsMissingAndGoneEditsAreRefused)
{
    MakeOutput(CFieldOutputEdit::kTypeValue, 0x2);
    Settings output = Attached(Settings::kOutputSettings);
    Settings training = Attached(1);
    double mutation = 9.0;
    EXPECT_EQ(output.get_Mutation(mutation), E_NOTIMPL);
    EXPECT_EQ(mutation, 0.0);
    EXPECT_EQ(output.put_Mutation(1.0), E_NOTIMPL);
    EXPECT_EQ(training.put_Mutation(1.0), E_NOTIMPL);

    Settings unattached;
    EXPECT_EQ(unattached.put_Seed(1), E_FAIL);
    EXPECT_EQ(unattached.Attach(nullptr, 0), E_FAIL);

    // The output turns into a signal after attaching, and the same settings object now accepts the
    // call, so the type is looked at when a call is made and not just in Attach.
    m_edit->GetCurrentOutput()->m_type = CFieldOutputEdit::kTypeSignal;
    EXPECT_EQ(output.put_Mutation(1.5), S_OK);
    m_live = false; // the field object let its edit go
    EXPECT_EQ(output.get_Mutation(mutation), E_FAIL);
    EXPECT_EQ(output.put_Mutation(2.0), E_FAIL);
}

} // namespace
} // namespace automationtest
