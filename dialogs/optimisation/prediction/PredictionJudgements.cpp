/*
 * Turns the analysis records of a prediction output into scores, and the scores into the sentences
 * and cell texts that the pages show. A raw figure is chosen by kind and normalised so that 0
 * means no merit and 1 full merit, then divided by a grade step and compared with limits from 1 to
 * 4. ComputeAnalysisScore yields these measures, GetModelText words them for one kind, and the
 * summary and error texts choose or join such sentences. The matrix text takes its own path
 * through the confusion counts. A missing score travels with its text, so callers test the score
 * before using the words.
 */
#include "dialogs/optimisation/prediction/PredictionJudgements.h"

#include "database/portfolio/values/UDBFieldAnalysisData.h"
#include "foundation/numeric/MissingValue.h"

#include <charconv>
#include <cmath>
#include <optional>

namespace dialogs {

namespace {

using foundation::IsMissing;
using foundation::kMissingValue;

// Parts of the status word of a training record.
constexpr unsigned kTrainingResultMask = 0xF;
// Result, run and recall each have four bits of their own in the status word, so a single word can
// report several stages at once.
constexpr unsigned kTrainingRunMask = 0xF00;
constexpr unsigned kRecallMask = 0xF000;
constexpr unsigned kRecallPartsMask = 0xF0F0;
constexpr unsigned kTrainingPartsMask = 0xF0F;
constexpr unsigned kResultWeightsNotSaved = 2;
constexpr unsigned kResultNoExemplars = 3;
constexpr unsigned kRunNotInitialised = 0x100;
constexpr unsigned kRunNoData = 0x200;
constexpr unsigned kRunInfiniteCost = 0x300;
constexpr unsigned kRunNotTrained = 0x800;
constexpr unsigned kRecallNotInitialised = 0x1000;
constexpr unsigned kRecallNoWeights = 0x2000;
constexpr unsigned kRecallInfinite = 0x8000;

// Processing-type bits that say the output is postprocessed.
constexpr std::uint32_t kPostprocessingMask = 0xF00;

// Grades of a score; the sentence is weak below the lowest.
constexpr double kExcellent = 4;
// One unit of score is one grade. Grade accepts a score equal to a limit, while GetMatrixText
// requires it to be above the limit.
constexpr double kVeryGood = 3;
constexpr double kGood = 2;
constexpr double kReasonable = 1;

// The direction bias when only one direction has figures (the model predicts only that one).
constexpr double kOneSidedBias = 2;
// Bias limits apply to differences of normalised figures, which are not divided by the grade step
// as scores are.
constexpr double kStrongBias = 0.5;
constexpr double kPrimaryBias = 0.25;
constexpr double kSlightBias = 0.1;

// The matrix text's own measures: a signal ratio above chance scaled to the score range.
constexpr double kMatrixDeadBand = 0.25;
constexpr double kMatrixScale = 10;
// A side counts as contrary when more than a fifth of its entry signals oppose the desired
// direction; above half, the wording changes from "many" to "most".
constexpr double kContraryShare = 0.2;
constexpr double kMostShare = 0.5;
// Ratios between the larger and the smaller signal direction, so they are compared with values of
// 1 or more.
constexpr double kPrimaryMix = 3;
constexpr double kSlightMix = 1.5;

// Signal classes of the confusion matrix (0 strong long ... 4 strong short).
constexpr int kStrongUp = 0;
constexpr int kUp = 1;
constexpr int kDown = 3;
constexpr int kStrongDown = 4;
constexpr int kGroups = 3;
constexpr int kPeriods = 3;

constexpr int kCellDigits = 13;
// Scores are compared with grade limits after rounding to this many decimals, so that figures
// such as an error of 0.9 (score 2) are not graded one step lower for a binary rounding residue.
constexpr double kScoreRounding = 1e9;

double RoundScore(double score)
{
    return std::round(score * kScoreRounding) / kScoreRounding;
}

const char* const kTrainingFailedPrefix = "The training step for this prediction failed ";
const char* const kNeedsPrediction = "This data needs to be predicted before it can be analyzed.";
const char* const kConstantValue =
    "This prediction is producing a single constant value. Additional training or inputs may be needed.";

struct KindConstants {
    double low;      // the raw figure of no merit
    double high;     // the raw figure of full merit
    double deadBand; // scores within it count as 0
    double scale;    // one grade step in normalised units
};

KindConstants ConstantsOf(AnalysisKind kind, bool signalOutput)
{
    switch (kind) {
    case AnalysisKind::Predictive:
        return {1, 0, 0, 0.05};
    case AnalysisKind::Correlational:
        return {0, 1, 0, 0.05};
    case AnalysisKind::Directional:
        break;
    }
    return signalOutput ? KindConstants{0, 1, 0.25, 0.1} : KindConstants{0.5, 1, 0, 0.1};
}

const char* KindWord(AnalysisKind kind)
{
    switch (kind) {
    case AnalysisKind::Predictive:
        return "predictive";
    case AnalysisKind::Correlational:
        return "correlational";
    case AnalysisKind::Directional:
        break;
    }
    return "directional";
}

// Preprocessed records are judged by the figures of their changes, others by those of their
// values. For signal outputs the directional figure is one ratio for the entire record, so the
// group has no effect there.
double RawFigure(const PredictionAnalysisInput& input, const CUDBFieldAnalysisData& record, AnalysisKind kind,
                 int group)
{
    const bool changes = record.m_preprocessing != 0;
    switch (kind) {
    case AnalysisKind::Predictive:
        return changes ? record.m_changeError[group] : record.m_error[group];
    case AnalysisKind::Correlational:
        return changes ? record.m_changeCorrelation[group] : record.m_correlation[group];
    case AnalysisKind::Directional:
        break;
    }
    return input.signalOutput ? record.GetCorrectDirectionRatio(false, true) : record.m_correctDirection[group];
}

// The normalised figure n(period, group), or none.
std::optional<double> Normalised(const PredictionAnalysisInput& input, AnalysisKind kind, int period, int group)
{
    const CUDBFieldAnalysisData* record = input.records[period];
    if (!input.hasOutput || record == nullptr)
        return std::nullopt;
    const double raw = RawFigure(input, *record, kind, group);
    // Both the missing marker and NaN end here, so the arithmetic that follows and the averages
    // built on it see real numbers only.
    if (IsMissing(raw) || std::isnan(raw))
        return std::nullopt;
    const KindConstants c = ConstantsOf(kind, input.signalOutput);
    // Also works when high is below low: an error of 0.9 gives (0.9 - 1) / (0 - 1) = 0.1. Figures
    // worse than low come out negative.
    return (raw - c.low) / (c.high - c.low);
}

// Tested from the top down, so the first limit reached decides. Negative scores also end as weak.
const char* Grade(double score)
{
    if (score >= kExcellent)
        return "an excellent";
    if (score >= kVeryGood)
        return "a very good";
    if (score >= kGood)
        return "a good";
    if (score >= kReasonable)
        return "a reasonable";
    return "a weak";
}

// Words the size of the score and its sign separately. A correlational score of -3.2 reads "a
// strong inverse" correlation. For the other kinds 1.5 reads "slightly better", 0.5 "little
// better", -0.5 "no better" and -1.5 "slightly worse".
std::string PerformanceClause(const PredictionAnalysisInput& input, AnalysisKind kind, double score)
{
    const double m = std::fabs(score);
    std::string word;
    if (kind == AnalysisKind::Correlational) {
        if (m < kReasonable)
            word = "no significant";
        else
            word = m >= kExcellent ? "a very strong" : m >= kVeryGood ? "a strong" : m >= kGood ? "a small" : "a weak";
        if (m >= kReasonable && score < 0)
            word += " inverse";
        return "It produced values with " + word + " correlation to the desired data";
    }
    if (score >= 0) {
        word = m >= kExcellent    ? "far "
               : m >= kVeryGood   ? "much "
               : m >= kGood       ? ""
               : m >= kReasonable ? "slightly "
                                  : "little ";
        word += "better";
    } else {
        word = m < kReasonable ? "no better" : m < kGood ? "slightly worse" : "worse";
    }
    // Signal outputs are compared with a constant hold signal, for the predictive and the
    // directional kind alike. This test must stay before the one on the kind.
    if (input.signalOutput)
        return "Its error was " + word + " than predicting a constant hold signal";
    if (kind == AnalysisKind::Predictive)
        return "It performed " + word + " than simply repeating the last known value";
    return "It predicted the direction of changes " + word + " than simply predicting a random direction";
}

// The correct-direction score of a record for the matrix text; a record without counted samples
// counts as a ratio of 0.
double MatrixScore(const CUDBFieldAnalysisData& record)
{
    // With the missing ratio taken as 0 the score is (0 - 0.25) * 10 = -2.5, below each grade
    // limit. A ratio of 0.45 gives 2. Unlike the dead band in ComputeAnalysisScore, ratios under
    // 0.25 go negative here instead of counting as 0.
    double ratio = record.GetCorrectDirectionRatio(false, true);
    if (IsMissing(ratio) || std::isnan(ratio))
        ratio = 0;
    return RoundScore((ratio - kMatrixDeadBand) * kMatrixScale);
}

// Shares of all samples in the confusion matrix (desired class in rows, predicted in columns).
struct MatrixShares {
    // Held by reference, so the shares must not outlive the record they were made from.
    const CUDBFieldAnalysisData& record;
    double total = 0;

    // The total is a double, which makes the division in Cell a floating-point one and keeps the
    // sum of the 32-bit counts from overflowing.
    explicit MatrixShares(const CUDBFieldAnalysisData& r) : record(r)
    {
        for (std::int32_t count : r.m_confusionCounts)
            total += count;
    }
    // An empty matrix yields 0 for each cell instead of a division by zero, so callers can use a
    // share of 0 as "no such signals". With 200 samples, a count of 10 gives 0.05.
    double Cell(int desired, int predicted) const
    {
        if (total <= 0)
            return 0;
        return record.m_confusionCounts[desired * CUDBFieldAnalysisData::kClasses + predicted] / total;
    }
    // Adds up one column: how often the class was predicted, whatever was desired.
    double Predicted(int predicted) const
    {
        double sum = 0;
        for (int desired = 0; desired < CUDBFieldAnalysisData::kClasses; ++desired)
            sum += Cell(desired, predicted);
        return sum;
    }
};

} // namespace

// Reports one stage only, in the order result, run, recall; an empty string means there is nothing
// to report. The word 0x802 therefore speaks of the weights that could not be saved and not of the
// missing training.
std::string TrainingFailureText(std::uint16_t statusWord)
{
    const unsigned w = statusWord;
    if (w == 0)
        return {};
    const std::string prefix = kTrainingFailedPrefix;
    if (const unsigned result = w & kTrainingResultMask; result != 0) {
        if (result == kResultWeightsNotSaved)
            return prefix + "because the training weights could not be saved.";
        if (result == kResultNoExemplars)
            return prefix + "because the training samples could not be divided into exemplars based on the samples "
                            "per exemplar setting.";
        return prefix + "for an unknown reason during training (rc = " + std::to_string(result) + ").";
    }
    if (const unsigned run = w & kTrainingRunMask; run != 0) {
        // The run part is compared as a whole value: 0x300 is the infinite cost, not the two lower
        // codes together. Unknown codes are printed in decimal and in place, so 0x400 appears as
        // rc = 1024.
        switch (run) {
        case kRunNotInitialised:
            return prefix + "because the neural network could not be initialized.";
        case kRunNoData:
            return prefix + "because one or more input fields or desired output fields did not contain data.";
        case kRunInfiniteCost:
            return prefix + "because the learning rates resulted in the cost evaluating to infinity.";
        case kRunNotTrained:
            return "This prediction needs to be trained before it can be analyzed.";
        default:
            return prefix + "for an unknown reason during analysis (rc = " + std::to_string(run) + ").";
        }
    }
    if ((w & kTrainingPartsMask) == 0 && (w & kRecallPartsMask) != 0) {
        // Recall codes are tested bit by bit, so the order sets their priority: 0x3000 reports the
        // missing weights, not the failed initialisation.
        if ((w & kRecallNoWeights) != 0)
            return "The training weights for this prediction could not be found or are invalid. Please retrain the "
                   "prediction.";
        if ((w & kRecallInfinite) != 0)
            return "This prediction evaluated to infinity and cannot be used. This may be due to the learning rates "
                   "being too high or the desired value being constant.";
        if ((w & kRecallNotInitialised) != 0)
            return "The prediction step for this field failed because the neural network could not be initialized.";
        return "The prediction step for this field failed for an unknown reason during recall (rc = " +
               std::to_string(w & kRecallMask) + ").";
    }
    return {};
}

std::string TrainingFailureText(const PredictionAnalysisInput& input)
{
    const CUDBFieldAnalysisData* training = input.records[kPeriodTraining];
    if (!input.hasOutput || training == nullptr)
        return {};
    // Only the low 16 bits of the state flags form the status word; the cast drops the rest.
    return TrainingFailureText(static_cast<std::uint16_t>(training->m_stateFlags));
}

// The result starts with all three measures missing, and each is filled only when its figures
// exist. Callers have to test them one by one.
AnalysisScore ComputeAnalysisScore(const PredictionAnalysisInput& input, AnalysisKind kind)
{
    const KindConstants c = ConstantsOf(kind, input.signalOutput);
    AnalysisScore out{kMissingValue, kMissingValue, kMissingValue};

    // Data the model was not trained on is preferred: testing first, then cross validation, and
    // training only as the last resort. A record that exists but has no figure of this kind is
    // passed over too.
    std::optional<double> selected = Normalised(input, kind, kPeriodTesting, 0);
    if (!selected)
        selected = Normalised(input, kind, kPeriodCrossValidation, 0);
    if (!selected)
        selected = Normalised(input, kind, kPeriodTraining, 0);

    if (selected) {
        double score = *selected;
        // The band is subtracted and not just cut off, so scores grow from 0 at its edge. A signal
        // ratio of 0.45 leaves 0.2, which is score 2; a ratio of 0.2 gives 0.
        if (c.deadBand != 0)
            score = score > c.deadBand ? score - c.deadBand : score < -c.deadBand ? score + c.deadBand : 0;
        if (c.scale != 0)
            score /= c.scale;
        out.score = RoundScore(score);
        const std::optional<double> training = Normalised(input, kind, kPeriodTraining, 0);
        // The lead of training over the selected period, in grades and without the dead band.
        // Training error 0.7 against testing error 0.8 gives (0.3 - 0.2) / 0.05 = 2. When training
        // itself was selected the result is 0.
        if (training && c.scale != 0)
            out.specialisation = RoundScore((*training - *selected) / c.scale);
    }

    // For signal outputs the bias stays missing, and GetModelText then leaves out the sentence
    // about trends.
    if (!input.signalOutput) {
        double sum[kGroups] = {};
        int count[kGroups] = {};
        for (int period = 0; period < kPeriods; ++period) {
            for (int group = 1; group < kGroups; ++group) {
                // Periods without a figure are left out of the average and do not count as 0,
                // hence a separate count for each group.
                if (const std::optional<double> n = Normalised(input, kind, period, group)) {
                    sum[group] += *n;
                    ++count[group];
                }
            }
        }
        if (count[1] > 0 && count[2] > 0)
            out.directionBias = sum[2] / count[2] - sum[1] / count[1];
        else if (count[1] > 0)
            out.directionBias = kOneSidedBias;
        else if (count[2] > 0)
            out.directionBias = -kOneSidedBias;
    }
    return out;
}

// Builds one sentence in steps: grade and kind, then the performance clause, the specialisation
// phrases and the hint about inputs. The score is returned even with a text that gives no
// judgement, so that callers can tell the cases apart.
ModelText GetModelText(const PredictionAnalysisInput& input, AnalysisKind kind, bool needsPrediction,
                       ModelTextOptions options)
{
    const AnalysisScore measures = ComputeAnalysisScore(input, kind);
    const double score = measures.score;
    // Missing scores are handled before the flag is looked at, so the correlational kind reports a
    // constant value even while a prediction is still needed.
    if (IsMissing(score)) {
        if (kind == AnalysisKind::Correlational)
            return {"This prediction is producing a single constant value. Constant values cannot be analyzed for "
                    "correlation.",
                    score};
        return {kNeedsPrediction, score};
    }
    if (needsPrediction)
        return {kNeedsPrediction, score};

    const bool weak = score < kReasonable;
    std::string text = std::string("This might be ") + Grade(score) + " " + KindWord(kind) + " model";
    if (options.performance)
        text += ". " + PerformanceClause(input, kind, score);

    bool continued = false;
    if (options.specialisation) {
        const auto append = [&](const std::string& phrase) {
            // The first phrase is a contrast for a good grade and an addition for a weak one;
            // later phrases join with "and". A good model may read "...model; however, it is
            // slightly specialized on the training data and...".
            text += continued ? " and " : weak ? ". It is also " : "; however, it is ";
            text += phrase;
            continued = true;
        };
        if (const double s = measures.specialisation; !IsMissing(s)) {
            // Limits are exclusive: a lead of exactly 2 grades is still "slightly specialized",
            // and one of exactly 1 is not mentioned.
            const char* phrase = s > 3   ? "overly specialized on the training data"
                                 : s > 2 ? "specialized on the training data"
                                 : s > 1 ? "slightly specialized on the training data"
                                         : nullptr;
            if (phrase != nullptr)
                append(phrase);
        }
        if (const double b = measures.directionBias; !IsMissing(b)) {
            const std::string direction = b > 0 ? " upward " : " downward ";
            const double magnitude = std::fabs(b);
            // The exact comparison works because ComputeAnalysisScore assigns this very constant
            // for the one-sided case. It must come before the larger-than tests, which would catch
            // the value too.
            if (magnitude == kOneSidedBias)
                append("only producing" + direction + "predictions for this data");
            else if (magnitude > kStrongBias)
                append("overly specialized on" + direction + "trends");
            else if (magnitude > kPrimaryBias)
                append("specialized primarily on" + direction + "trends");
            else if (magnitude > kSlightBias)
                append("slightly specialized on" + direction + "trends");
        }
    }
    // The hint is for a weak model with no other explanation; any specialisation phrase above
    // suppresses it.
    if (weak && !continued && options.inputsHint)
        text += ". Other significant inputs may be required to model this value";
    text += ".";
    return {text, score};
}

// Also reports back through needsPrediction: it is set when there is no predictive score and
// otherwise left as it came, so a caller that reuses the flag has to clear it.
std::string GetSummaryText(const PredictionAnalysisInput& input, bool& needsPrediction)
{
    const ModelTextOptions options{false, false, true};
    const ModelText predictive = GetModelText(input, AnalysisKind::Predictive, needsPrediction, options);
    const ModelText correlational = GetModelText(input, AnalysisKind::Correlational, needsPrediction, options);
    const ModelText directional = GetModelText(input, AnalysisKind::Directional, needsPrediction, options);
    if (IsMissing(predictive.score)) {
        needsPrediction = true;
        return kNeedsPrediction;
    }
    if (IsMissing(correlational.score))
        return kConstantValue;
    std::string text = predictive.text;
    if (correlational.score > predictive.score)
        text = correlational.text;
    // The directional sentence is weighed against the correlational one, as the pages always did.
    if (!IsMissing(directional.score) && directional.score > correlational.score)
        text = directional.text;
    return text + " See the associated pages for more information.";
}

std::string GetErrorAnalysisText(const PredictionAnalysisInput& input, bool needsPrediction)
{
    const ModelTextOptions options{true, false, false};
    const ModelText predictive = GetModelText(input, AnalysisKind::Predictive, needsPrediction, options);
    const ModelText correlational = GetModelText(input, AnalysisKind::Correlational, needsPrediction, options);
    // These returns must come before the joining below, which expects both texts to be full model
    // sentences.
    if (needsPrediction || IsMissing(predictive.score))
        return kNeedsPrediction;
    if (IsMissing(correlational.score))
        return kConstantValue;

    // On equal scores the predictive sentence leads.
    const bool predictiveLeads = !(predictive.score < correlational.score);
    const ModelText& lead = predictiveLeads ? predictive : correlational;
    const ModelText& other = predictiveLeads ? correlational : predictive;
    // Both sentences begin with "This", so cutting four characters leaves " might be ...". That
    // lets the second follow "However, it" or "Also, it" and the first follow "The raw model". A
    // new opening in GetModelText would break the joined text.
    const std::size_t opening = std::string("This").size();
    // "However" marks a real contrast, a lead above 1 and the other below 1; otherwise the second
    // sentence is introduced as an addition.
    const char* intro = lead.score > kReasonable && other.score < kReasonable ? " However, it" : " Also, it";
    std::string text = lead.text + intro + other.text.substr(opening);
    text = "The raw model" + text.substr(opening);
    if (predictive.score < kReasonable)
        text += " However, it may still contain profitable information.";
    return text;
}

std::string GetMatrixText(const PredictionAnalysisInput& input, bool needsPrediction)
{
    const CUDBFieldAnalysisData* r0 = input.records[kPeriodTraining];
    const CUDBFieldAnalysisData* r1 = input.records[kPeriodCrossValidation];
    const CUDBFieldAnalysisData* e = input.records[kPeriodTesting];
    // The same preference as in ComputeAnalysisScore, but it depends only on which records exist,
    // not on whether they hold a figure.
    if (e == nullptr)
        e = r1 != nullptr ? r1 : r0;
    if (!input.hasOutput || needsPrediction || e == nullptr)
        return kNeedsPrediction;

    const double v = MatrixScore(*e);
    bool weak = false;
    std::string text;
    if (v > kExcellent)
        text = "This might be an excellent";
    else if (v > kVeryGood)
        text = "This might be a very good";
    else if (v > kGood)
        text = "This might be a good";
    else if (v > kReasonable)
        text = "This might be a reasonable";
    else {
        text = "This is probably not a promising";
        weak = true;
    }
    text += " directional model";

    bool noted = false;
    // A comparison needs a training record other than the one being judged. The better of training
    // and cross validation becomes the reference, and cross validation is left out when it is
    // itself the judged record.
    if (e != r0 && r0 != nullptr) {
        double reference = MatrixScore(*r0);
        std::string name = "training data";
        if (r1 != nullptr && r1 != e && MatrixScore(*r1) > reference) {
            reference = MatrixScore(*r1);
            name = "cross validation data";
        }
        // The gap is counted in grades: a reference of 4 against 1.5 gives 2.5, worded as plain
        // "specialized"; above 3 it is "overly", up to 2 "slightly".
        const double d = reference - v;
        if (d > 1) {
            text += weak ? ". It is also " : "; however, it is ";
            text += d > 3 ? "overly " : d > 2 ? "" : "slightly ";
            text += "specialized on the " + name;
            noted = true;
        }
    }

    const MatrixShares shares(*e);
    const double a = shares.Predicted(kStrongUp);
    const double b = shares.Predicted(kStrongDown);
    // Entry signals whose desired class pointed the other way; a desired hold does not count as
    // contrary. If long entries make up 0.2 of the samples and 0.06 were meant to be down, the
    // share is 0.3 and the text says "many".
    const double c = shares.Cell(kDown, kStrongUp) + shares.Cell(kStrongDown, kStrongUp);
    const double d = shares.Cell(kStrongUp, kStrongDown) + shares.Cell(kUp, kStrongDown);
    std::optional<double> share;
    std::string side;
    // The tests for a and b come first in each condition, so a side without entry signals is never
    // divided by. When both sides are contrary their shares are pooled and no side is named.
    if (a > 0 && b > 0 && c / a > kContraryShare && d / b > kContraryShare)
        share = (c + d) / (a + b);
    else if (a > 0 && c / a > kContraryShare) {
        share = c / a;
        side = "long ";
    } else if (b > 0 && d / b > kContraryShare) {
        share = d / b;
        side = "short ";
    }
    if (share) {
        text += noted ? " and " : weak ? ", " : "; however, ";
        text += (*share > kMostShare ? "most" : "many") + std::string(" of its ") + side +
                "entry signals are contrary to the desired signal";
        noted = true;
    }

    // Hold predictions belong to neither sum, so the two need not add up to 1.
    const double positive = shares.Predicted(kStrongUp) + shares.Predicted(kUp);
    const double negative = shares.Predicted(kDown) + shares.Predicted(kStrongDown);
    const double entries = shares.Predicted(kStrongUp) + shares.Predicted(kStrongDown);
    double q = 0;
    std::string phrase;
    // The complete absences are tested first, which leaves only nonzero divisors for the ratio in
    // the last branch.
    if (positive == 0 && negative == 0)
        phrase = "only producing hold signals";
    else if (entries == 0)
        phrase = "not producing entry signals";
    else if (negative == 0)
        phrase = "not producing long exit signals";
    else if (positive == 0)
        phrase = "not producing short exit signals";
    else {
        const bool morePositive = positive > negative;
        // Larger over smaller, so q is at least 1 here; 0 is left to mean that one of the absences
        // above applied. Shares of 0.4 and 0.1 give 4, "specialized primarily".
        q = morePositive ? positive / negative : negative / positive;
        const char* word = morePositive ? "positive signals" : "negative signals";
        if (q > kPrimaryMix)
            phrase = std::string("specialized primarily on producing ") + word;
        else if (q > kSlightMix)
            phrase = std::string("slightly specialized on producing ") + word;
    }
    if (!phrase.empty()) {
        text += noted ? ". Also, it is " : (weak || q != 0) ? ". It is " : ". However, it is ";
        text += phrase;
        // Only a complete absence counts as a finding that calls for the advice below; a mere
        // imbalance between directions does not.
        if (q == 0)
            noted = true;
    }

    // Postprocessing is suggested first if the output has none. With postprocessing in place, the
    // hint about inputs appears only for a weak model without other findings.
    if (weak || noted) {
        if ((input.processingType & kPostprocessingMask) == 0)
            text += ". Adding postprocessing typically helps with this type of modeling";
        else if (weak && !noted)
            text += ". Other significant inputs may be required to model this value";
    }
    return text + ".";
}

// The flag tells the grid whether the text is a number; the missing marker becomes "n/a" and never
// appears as a figure.
AnalysisCell MakeAnalysisCell(double value)
{
    if (IsMissing(value))
        return {false, "n/a"};
    // Locale-independent: the cell parses the text back as a number.
    char buffer[32];
    // Thirteen significant digits hide binary residue, so 0.1 + 0.2 is written as 0.3. to_chars
    // adds no terminating zero, which is why the string is built from the end pointer.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, kCellDigits);
    return {true, std::string(buffer, written.ptr)};
}

} // namespace dialogs
