// The prediction field object's network, training and analysis settings on its edit, and the
// prediction analysis object's range rules.
#include "FieldFixture.h"

#include "automation/objects/analysis/AutoVQPredictionAnalysis.h"
#include "automation/objects/fields/AutoVQFieldFactory.h"
#include "automation/objects/fields/AutoVQFieldPrediction.h"
#include "foundation/numeric/MissingValue.h"

#include <fstream>

namespace automationtest {
namespace {

using namespace automation;

class PredictionFieldTest : public FieldTest {
protected:
    std::shared_ptr<CAutoVQPredictionField> NewPrediction()
    {
        auto field =
            std::dynamic_pointer_cast<CAutoVQPredictionField>(MakeFieldObject(m_host, AutoClassId::kPredictionField));
        EXPECT_NE(field, nullptr);
        EXPECT_EQ(field->Initialize(0, m_series, 0, CAutoVQField::kKindPrediction), S_OK);
        return field;
    }
};

TEST_F(PredictionFieldTest, NetworkTypesMapOntoTopologiesBothWays)
{
    auto field = NewPrediction();
    ASSERT_EQ(field->put_NetworkType(1), S_OK);
    ASSERT_EQ(field->put_HiddenLayers(1), S_OK);
    CFieldEdit& edit = *field->Edit();
    ASSERT_EQ(edit.m_topologyCode, 0x0100);
    // Every type reads back as itself; the hidden layers follow the field except in fixed codes.
    const std::pair<long, short> some[] = {{2, 0x0110},  {5, 0x1220},  {9, 0x2202},  {12, 0x2111},
                                           {13, 0x2212}, {15, 0x3111}, {20, 0x3103}, {28, 0x4113}};
    for (long type = 1; type <= CAutoVQPredictionField::kLastNetworkType; ++type) {
        ASSERT_EQ(field->put_HiddenLayers(1), S_OK);
        ASSERT_EQ(field->put_NetworkType(type), S_OK) << type;
        long read = -1;
        EXPECT_EQ(field->get_NetworkType(read), S_OK);
        EXPECT_EQ(read, type);
        for (const auto& [which, code] : some) {
            if (which == type) {
                EXPECT_EQ(edit.m_topologyCode, code) << type;
            }
        }
    }
    // A type beyond the table: refused, and the field falls back to the plain perceptron.
    ASSERT_EQ(field->put_NetworkType(7), S_OK);
    EXPECT_EQ(field->put_NetworkType(29), E_INVALIDARG);
    EXPECT_EQ(edit.m_topologyCode, 0x0100);
    // A code without a type reads as a failure with type 1.
    edit.m_topologyCode = 0x3100;
    long type = -1;
    EXPECT_EQ(field->get_NetworkType(type), E_FAIL);
    EXPECT_EQ(type, 1);
}

TEST_F(PredictionFieldTest, OneHiddenLayerTurnsTwoLayerVariantsIntoTheirOneLayerForm)
{
    auto field = NewPrediction();
    CFieldEdit& edit = *field->Edit();
    const std::pair<long, short> cases[] = {{5, 0x1100}, {6, 0x1100}, {9, 0x2101}, {13, 0x2101}};
    for (const auto& [type, expected] : cases) {
        ASSERT_EQ(field->put_NetworkType(type), S_OK);
        EXPECT_EQ(field->put_HiddenLayers(1), S_OK);
        EXPECT_EQ(edit.m_topologyCode, expected) << type;
    }
    EXPECT_EQ(field->put_HiddenLayers(3), E_INVALIDARG);
}

TEST_F(PredictionFieldTest, ACustomLibraryHasNoNetworkStructure)
{
    auto field = NewPrediction();
    std::string path = "x";
    EXPECT_EQ(field->get_PredictionDLL(path), S_OK);
    EXPECT_EQ(path, "") << "the stored \"?\" reads as none";
    ASSERT_EQ(field->put_NetworkType(CAutoVQPredictionField::kCustomNetwork), S_OK);
    EXPECT_EQ(field->Edit()->GetPredictionDllName(), "<unknown>");
    long type = -1;
    short value = 0;
    double ratio = 0.0;
    EXPECT_EQ(field->get_NetworkType(type), S_OK);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(field->get_HiddenLayers(value), E_NOTIMPL);
    EXPECT_EQ(field->get_MemoryDepth(value), E_NOTIMPL);
    EXPECT_EQ(field->get_SamplesPerWeight(ratio), E_NOTIMPL);
    // A library is named by a full path of a file; nothing else reaches the user's question.
    EXPECT_EQ(field->put_PredictionDLL(""), E_INVALIDARG);
    EXPECT_EQ(field->put_PredictionDLL("VQB_0100.so"), E_INVALIDARG);
    EXPECT_TRUE(m_host.m_libraryQuestions.empty());
}

TEST_F(PredictionFieldTest, AnEditDroppedWhileTheUserIsAskedAboutALibraryIsNotWritten)
{
    auto field = NewPrediction();
    const std::string library = (m_dir / "libnetwork.so").string();
    std::ofstream(library) << "not a library";
    // The client unloads the field while the question waits; the user then says yes.
    m_host.m_libraryConsent = true;
    m_host.m_whileAsking = [&] { field->Unload(); };
    EXPECT_EQ(field->put_PredictionDLL(library), E_FAIL);
    m_host.m_whileAsking = nullptr;
    EXPECT_EQ(m_host.m_libraryQuestions.size(), 1U);
    EXPECT_EQ(field->Edit(), nullptr) << "nothing was written into the dropped edit";
}

TEST_F(PredictionFieldTest, TrainingSettingsRaiseTheChangeLevelOnlyWhenTheyChange)
{
    auto field = NewPrediction();
    CFieldEdit& edit = *field->Edit();
    edit.m_changeLevel = kChangeNone;
    ASSERT_EQ(field->put_TrainingEpochs(static_cast<short>(edit.m_epochs)), S_OK);
    EXPECT_EQ(edit.m_changeLevel, kChangeNone);
    ASSERT_EQ(field->put_TrainingEpochs(-3), S_OK);
    EXPECT_EQ(edit.m_epochs, -3) << "stored sign-extended, no range";
    EXPECT_GE(edit.m_changeLevel, kChangeDisplay);

    // Pre- and post-processing share the desired output's processing value, each in its own bits.
    ASSERT_EQ(field->put_DesiredPreprocessing(4), S_OK);
    ASSERT_EQ(field->put_Postprocessing(0x200), S_OK);
    ASSERT_EQ(field->put_DesiredPreprocessing(2), S_OK);
    long pre = 0;
    long post = 0;
    EXPECT_EQ(field->get_DesiredPreprocessing(pre), S_OK);
    EXPECT_EQ(field->get_Postprocessing(post), S_OK);
    EXPECT_EQ(pre, 2);
    EXPECT_EQ(post, 0x200);

    // A value output takes no signal criterion; an unknown criterion is refused.
    EXPECT_EQ(field->put_GeneticTrainingCriterion(0), E_NOTIMPL);
    EXPECT_EQ(field->put_GeneticTrainingCriterion(3), E_INVALIDARG);
    ASSERT_EQ(field->put_GeneticTrainingCriterion(2), S_OK);
    long criterion = -1;
    EXPECT_EQ(field->get_GeneticTrainingCriterion(criterion), S_OK);
    EXPECT_EQ(criterion, 2);

    // A new field needs training: it cannot be told otherwise, and asking for it means retraining.
    EXPECT_EQ(field->put_NeedsTraining(false), E_NOTIMPL);
    ASSERT_EQ(field->put_NeedsTraining(true), S_OK);
    EXPECT_EQ(edit.m_changeLevel, kChangeRetrain);
    std::shared_ptr<CAutoVQPredictionAnalysis> analysis;
    EXPECT_EQ(field->get_PredictionAnalysis(analysis), E_OBJECT_REQUIRED) << "not saved yet";
}

TEST_F(PredictionFieldTest, AnalysisRangeRules)
{
    CAutoVQPredictionAnalysis analysis(m_host);
    EXPECT_EQ(analysis.AttachField(0), E_FAIL);
    EXPECT_EQ(analysis.SetAnalysisRange(CAutoVQPredictionAnalysis::kAllSets), E_NOTIMPL) << "bound to no field";
    EXPECT_EQ(analysis.put_EndDate(Day(3).Value()), E_NOTIMPL);

    ASSERT_EQ(analysis.AttachField(m_close), S_OK);
    ASSERT_EQ(analysis.SetAnalysisRange(CAutoVQPredictionAnalysis::kNoRange), S_OK);
    double start = -1.0;
    double end = -1.0;
    analysis.get_StartDate(start);
    analysis.get_EndDate(end);
    EXPECT_EQ(start, 0.0);
    EXPECT_EQ(end, 0.0);
    // A date beyond the field's data leaves nothing to analyse; an empty date opens the range again.
    ASSERT_EQ(analysis.put_EndDate(Day(kBars + 5).Value()), S_OK);
    EXPECT_TRUE(analysis.IsUnavailable());
    long samples = -1;
    double error = 0.0;
    EXPECT_EQ(analysis.get_Samples(0, samples), S_OK);
    EXPECT_EQ(samples, 0);
    EXPECT_EQ(analysis.get_Error(0, error), S_OK);
    EXPECT_EQ(error, foundation::kMissingValue);
    EXPECT_EQ(analysis.get_Error(3, error), E_INVALIDARG);
    ASSERT_EQ(analysis.put_EndDate(0.0), S_OK);
    EXPECT_FALSE(analysis.IsUnavailable());
}

} // namespace
} // namespace automationtest
