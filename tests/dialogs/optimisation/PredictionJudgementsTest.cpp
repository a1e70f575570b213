// The judgements of the prediction-analysis pages: failure texts, scores and the exact sentences.

#include "dialogs/optimisation/prediction/PredictionJudgements.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "foundation/numeric/MissingValue.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using namespace dialogs;

namespace {

// Calls the judgement functions directly, without pages or widgets. A fixture links three records
// to one input, a test fills in a few figures, and the functions turn them into scores and the
// scores into graded sentences. Record 0 is the training period; most score checks put their
// figures in record 2 and use record 0 for comparison. Since the sentences are compared word for
// word, a change to a threshold or a phrase shows up here.
constexpr int kClasses = CUDBFieldAnalysisData::kClasses;

// A prediction with one record per period, each without figures until a test gives them.
struct Fixture {
    std::array<CUDBFieldAnalysisData, 3> records;
    PredictionAnalysisInput input;

    // The input points into this fixture's own records, so a fixture is built in place and never
    // copied. The argument chooses between a signal output and a plain value, which changes both
    // the scoring and the wording.
    explicit Fixture(bool signal = false)
    {
        input.hasOutput = true;
        input.signalOutput = signal;
        for (int p = 0; p < 3; ++p)
            input.records[p] = &records[p];
    }
    // A confusion matrix whose samples are `right` correct and `wrong` wrong (desired strong
    // long predicted strong short).
    void SetRatio(int period, int right, int wrong)
    {
        // The matrix is stored row by row, at desired class times kClasses plus predicted class.
        // Index 0 is therefore a correct strong long, and index 4 a strong long predicted as class
        // 4. Both cells are overwritten, so a second call replaces the first ratio.
        records[period].m_confusionCounts[0] = right;
        records[period].m_confusionCounts[0 * kClasses + 4] = wrong;
    }
};

TEST(PredictionJudgementsTest, FailureTextsFollowTheFirstMatchingGroup)
{
    const std::string prefix = "The training step for this prediction failed ";
    // The order of the groups matters: 0x212 contains the bit of 0x200 but gets its own text about
    // the weights. Codes are printed in decimal, 0x400 as 1024. 0x20 fits none of the earlier
    // groups and ends in the recall text, where the printed code is 0 and not the whole status.
    const struct {
        std::uint16_t status;
        std::string text;
    } cases[] = {
        {0, ""},
        {0x212, prefix + "because the training weights could not be saved."},
        {0x7, prefix + "for an unknown reason during training (rc = 7)."},
        {0x200, prefix + "because one or more input fields or desired output fields did not contain data."},
        {0x800, "This prediction needs to be trained before it can be analyzed."},
        {0x400, prefix + "for an unknown reason during analysis (rc = 1024)."},
        {0x2000, "The training weights for this prediction could not be found or are invalid. Please retrain the "
                 "prediction."},
        {0x9000, "This prediction evaluated to infinity and cannot be used. This may be due to the learning rates "
                 "being too high or the desired value being constant."},
        {0x4000, "The prediction step for this field failed for an unknown reason during recall (rc = 16384)."},
        {0x20, "The prediction step for this field failed for an unknown reason during recall (rc = 0)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TrainingFailureText(c.status), c.text) << std::hex << c.status;

    // The overload for a whole input takes its status from the training record, and gives an empty
    // text when there is no current output.
    Fixture fresh;
    fresh.records[0].m_stateFlags = 0x800;
    EXPECT_EQ(TrainingFailureText(fresh.input), "This prediction needs to be trained before it can be analyzed.");
    fresh.input.hasOutput = false;
    EXPECT_EQ(TrainingFailureText(fresh.input), "");
}

TEST(PredictionJudgementsTest, NoFiguresGiveNoScoresAndTheWaitingSentences)
{
    Fixture none;
    for (AnalysisKind kind : {AnalysisKind::Predictive, AnalysisKind::Correlational, AnalysisKind::Directional})
        EXPECT_TRUE(foundation::IsMissing(ComputeAnalysisScore(none.input, kind).score));
    EXPECT_EQ(GetModelText(none.input, AnalysisKind::Predictive, false, {}).text,
              "This data needs to be predicted before it can be analyzed.");
    // Missing correlation figures are read as a constant prediction, so this kind gets a sentence
    // of its own and not the waiting one.
    EXPECT_EQ(GetModelText(none.input, AnalysisKind::Correlational, false, {}).text,
              "This prediction is producing a single constant value. Constant values cannot be analyzed for "
              "correlation.");
    bool needsPrediction = false;
    // The flag is passed by reference and is set by this call, as the check below confirms.
    EXPECT_EQ(GetSummaryText(none.input, needsPrediction),
              "This data needs to be predicted before it can be analyzed.");
    EXPECT_TRUE(needsPrediction) << "the overview tells the later pages";
    Fixture noOutput(true);
    noOutput.input.hasOutput = false;
    // The flag is false here, so the missing output is enough to bring up the waiting sentence.
    EXPECT_EQ(GetMatrixText(noOutput.input, false), "This data needs to be predicted before it can be analyzed.");
}

TEST(PredictionJudgementsTest, ScoresNormaliseScaleAndApplyTheDeadBand)
{
    Fixture value;
    // An error ratio below 1 beats the simple comparison, and the score fits (1 - 0.9) x 20 = 2.
    // The result is compared with a tolerance because 0.9 has no exact binary form.
    value.records[2].m_error[0] = 0.9;
    EXPECT_NEAR(ComputeAnalysisScore(value.input, AnalysisKind::Predictive).score, 2, 1e-9);

    Fixture signal(true);
    // 55 of 100 samples are right, which gives (0.55 - 0.25) x 10 = 3.
    signal.SetRatio(2, 55, 45);
    const AnalysisScore directional = ComputeAnalysisScore(signal.input, AnalysisKind::Directional);
    EXPECT_NEAR(directional.score, 3, 1e-9);
    EXPECT_TRUE(foundation::IsMissing(directional.directionBias)) << "signal outputs have no bias";

    // Only the training record holds figures: the score comes from it and nothing is specialised.
    Fixture trainingOnly;
    trainingOnly.records[0].m_error[0] = 0.8;
    const AnalysisScore fromTraining = ComputeAnalysisScore(trainingOnly.input, AnalysisKind::Predictive);
    EXPECT_NEAR(fromTraining.score, 4, 1e-9);
    EXPECT_EQ(fromTraining.specialisation, 0);
    // A score of 4 reads "excellent" here, while the matrix text further down still calls a 4
    // "very good".
    EXPECT_EQ(GetModelText(trainingOnly.input, AnalysisKind::Predictive, false, {true, true, false}).text,
              "This might be an excellent predictive model. It performed far better than simply repeating the last "
              "known value.");
}

TEST(PredictionJudgementsTest, GradedSentenceWithEveryClause)
{
    Fixture value;
    value.records[2].m_error = {0.9, 0.9, 0.6};
    // The training score is (1 - 0.825) x 20 = 3.5 against 2 for the judged record. That gap of
    // 1.5 earns "slightly specialized".
    value.records[0].m_error[0] = 0.825;
    const ModelText text = GetModelText(value.input, AnalysisKind::Predictive, false, {true, true, true});
    EXPECT_EQ(text.text, "This might be a good predictive model. It performed better than simply repeating the last "
                         "known value; however, it is slightly specialized on the training data and specialized "
                         "primarily on upward trends.");
    // The figures are still in place, but a pending prediction takes precedence over them.
    EXPECT_EQ(GetModelText(value.input, AnalysisKind::Predictive, true, {}).text,
              "This data needs to be predicted before it can be analyzed.");

    // Only rising predictions, a weak model: the bias phrase follows ". It is also ".
    Fixture oneSided;
    // The score is (1 - 0.99) x 20 = 0.2, hence "weak". The missing third figure leaves one
    // direction without predictions. Record 0 stays empty, so no clause about the training data
    // appears.
    oneSided.records[2].m_error = {0.99, 0.99, foundation::kMissingValue};
    EXPECT_EQ(GetModelText(oneSided.input, AnalysisKind::Predictive, false, {true, true, true}).text,
              "This might be a weak predictive model. It performed little better than simply repeating the last known "
              "value. It is also only producing upward predictions for this data.");
    // With the first two options off, the comparison and the bias clause disappear and the advice
    // about further inputs takes their place.
    EXPECT_EQ(GetModelText(oneSided.input, AnalysisKind::Predictive, false, {false, false, true}).text,
              "This might be a weak predictive model. Other significant inputs may be required to model this value.");
}

TEST(PredictionJudgementsTest, ErrorAnalysisLetsTheHigherScoreLead)
{
    Fixture signal(true);
    // The predictive score is the higher one, so its sentence leads and the correlational one is
    // joined with "Also".
    signal.records[2].m_error[0] = 0.9;        // predictive 2
    signal.records[2].m_correlation[0] = 0.06; // correlational 1.2
    EXPECT_EQ(GetErrorAnalysisText(signal.input, false),
              "The raw model might be a good predictive model. Its error was better than predicting a constant hold "
              "signal. Also, it might be a reasonable correlational model. It produced values with a weak correlation "
              "to the desired data.");

    // The same fixture with the ranking turned round: now correlation leads, the weaker finding is
    // joined with "However", and a closing remark is added.
    signal.records[2].m_error[0] = 0.98;      // predictive 0.4
    signal.records[2].m_correlation[0] = 0.1; // correlational 2
    EXPECT_EQ(GetErrorAnalysisText(signal.input, false),
              "The raw model might be a good correlational model. It produced values with a small correlation to the "
              "desired data. However, it might be a weak predictive model. Its error was little better than "
              "predicting a constant hold signal. However, it may still contain profitable information.");
}

TEST(PredictionJudgementsTest, SummaryPicksTheBestSentence)
{
    Fixture value;
    // The three kinds score 1, 3 and 2, so the correlational sentence wins, and its 3 reads "very
    // good".
    value.records[2].m_error[0] = 0.95;           // predictive 1
    value.records[2].m_correlation[0] = 0.15;     // correlational 3
    value.records[2].m_correctDirection[0] = 0.6; // directional 2
    bool needsPrediction = false;
    EXPECT_EQ(GetSummaryText(value.input, needsPrediction),
              "This might be a very good correlational model. See the associated pages for more information.");
    EXPECT_FALSE(needsPrediction);
}

TEST(PredictionJudgementsTest, MatrixTextGradesStrictlyAndNamesItsFindings)
{
    Fixture signal(true);
    signal.SetRatio(2, 65, 35); // (0.65 - 0.25) x 10 = 4: "a very good", the grades are strict
    signal.SetRatio(0, 95, 5);  // training 7: three grades better, specialised
    // With this value the expected text has no advice on postprocessing; the holds fixture below
    // leaves the field at its default and does get it.
    signal.input.processingType = 0x100;
    // Every short entry (predicted class 4) was wrong, and longs outnumber shorts 65 to 35.
    EXPECT_EQ(GetMatrixText(signal.input, false),
              "This might be a very good directional model; however, it is specialized on the training data and "
              "most of its short entry signals are contrary to the desired signal. Also, it is slightly specialized "
              "on producing positive signals.");
    // One more correct sample lifts the training score to (0.96 - 0.25) x 10 = 7.1. The gap to 4
    // is now 3.1, just past the 3 that still read "specialized".
    signal.SetRatio(0, 96, 4);
    EXPECT_NE(GetMatrixText(signal.input, false).find("it is overly specialized on the training data"),
              std::string::npos);

    // Predicts only holds where strong longs were wanted: weak, and postprocessing is suggested.
    Fixture holds(true);
    // Fills desired class 0 with predicted class 2 in all three records, so no sample is correct.
    // Equal records also keep any remark about the training data out of the text.
    for (CUDBFieldAnalysisData& record : holds.records)
        record.m_confusionCounts[0 * kClasses + 2] = 10;
    EXPECT_EQ(GetMatrixText(holds.input, false),
              "This is probably not a promising directional model. It is only producing hold signals. Adding "
              "postprocessing typically helps with this type of modeling.");
}

TEST(PredictionJudgementsTest, AnalysisCellsShowNumbersOrNa)
{
    EXPECT_EQ(MakeAnalysisCell(foundation::kMissingValue).text, "n/a");
    EXPECT_FALSE(MakeAnalysisCell(foundation::kMissingValue).numeric);
    EXPECT_EQ(MakeAnalysisCell(0.1).text, "0.1");
    // The text is rounded to 13 decimals, which turns the last digit into 7, while 0.1 shows no
    // trailing zeros.
    EXPECT_EQ(MakeAnalysisCell(2.0 / 3).text, "0.6666666666667");
}

} // namespace
