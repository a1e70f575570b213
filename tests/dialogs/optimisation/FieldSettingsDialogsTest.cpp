// The dialogs that edit one field edit in memory: the optimal-signal kind and noise, the
// postprocessing thresholds and the prediction inputs. OK checks everything before it writes, and
// Cancel or a refused OK leaves the field edit as it was.

#include "EntryWalk.h"
#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/OptimizationRangeDialog.h"
#include "dialogs/optimisation/prediction/OptimalAdvancedDialog.h"
#include "dialogs/optimisation/prediction/PostprocessingDialog.h"
#include "dialogs/optimisation/prediction/PredictionInputDialog.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/numeric/MissingValue.h"
#include "support/LocaleText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace dialogs;
using dialogs::test::ScriptedDialogs;
using Answer = DialogServices::Answer;
using foundation::DateTime;

// Tests compare stored values with this by plain equality, so it has to be an ordinary number; a
// NaN would not even equal itself.
constexpr double kUnset = foundation::kMissingValue;

// The first half opens a new dialog for each stored kind, the second keeps one dialog open through
// the noise steps, the refusals and the final OK.
TEST(OptimalAdvanced, TypesAndNoise)
{
    struct Case {
        short stored;
        int item;
        short afterOk;
    };
    // The last two rows are stored values that OK normalises: 5 selects item 0 and is written as
    // 4, and 0x11 selects item 1 and is written as 1. Only these two differ from what was stored,
    // so only they raise the change level to kChangeReprocess.
    const Case cases[] = {{4, 0, 4}, {1, 1, 1}, {2, 2, 2}, {8, 3, 8}, {0, 4, 0}, {5, 0, 4}, {0x11, 1, 1}};
    for (const Case& c : cases) {
        ScriptedDialogs boxes;
        CFieldEdit edit;
        CFieldOutputEdit* output = edit.AddOutput();
        output->m_optimalType = c.stored;
        // Cleared after the output has been set up, so the level found after OK comes from the
        // dialog alone.
        edit.m_changeLevel = kChangeNone;
        COptimalAdvancedDialog dialog(edit, boxes);
        dialog.show();
        EXPECT_EQ(dialog.GetControls().type->currentIndex(), c.item) << c.stored;
        // The 10 is only a proposal while the entry is disabled. OK does not count it as a change,
        // or the rows that keep their kind would not stay at kChangeNone.
        EXPECT_EQ(dialog.GetControls().noise->Text(), "10");
        EXPECT_FALSE(dialog.GetControls().noise->isEnabled());
        dialog.accept();
        EXPECT_EQ(output->m_optimalType, c.afterOk);
        EXPECT_EQ(edit.m_changeLevel, c.stored == c.afterOk ? kChangeNone : kChangeReprocess) << c.stored;
    }

    ScriptedDialogs boxes;
    CFieldEdit edit;
    CFieldOutputEdit* output = edit.AddOutput();
    output->m_optimalNoise = 3.0;
    COptimalAdvancedDialog dialog(edit, boxes);
    dialog.show();
    NumberEntry* noise = dialog.GetControls().noise;
    EXPECT_EQ(noise->Text(), "3");
    // Down takes whole steps as far as 1 and halves from there, so the value gets smaller without
    // reaching 0, which OK would refuse.
    const std::array<QString, 5> downs = {"2", "1", "0.5", "0.25", "0.125"};
    for (const QString& expected : downs) {
        noise->Down()->click();
        EXPECT_EQ(noise->Text(), InLocale(expected));
    }
    noise->SetText("0.25");
    // Up does not retrace the halves: from 0.25 one click goes straight to 1.
    noise->Up()->click();
    EXPECT_EQ(noise->Text(), "1");
    // The same dialog is used for all the texts, because a refused OK leaves it open and the
    // stored 3.0 untouched.
    for (const char* bad : {"0", "-5", ""}) {
        noise->SetText(bad);
        dialog.accept();
        EXPECT_EQ(boxes.Titles().back(), "Noise Percentage Out Of Range");
        EXPECT_EQ(output->m_optimalNoise, 3.0) << "nothing written";
    }
    // The entry still holds the last refused text, yet OK passes: with the box unticked the text
    // is not checked and the noise is stored as 0.
    dialog.GetControls().noiseCheck->setChecked(false);
    dialog.accept();
    EXPECT_EQ(output->m_optimalNoise, 0.0);
}

class Postprocessing : public ::testing::Test {
protected:
    // The tests also call this themselves to start another case. m_edit is not replaced by that; a
    // further output is added and m_output points to the new one, so an older pointer to the
    // output must not be used after the call.
    void SetUp() override
    {
        m_output = m_edit.AddOutput();
        m_output->m_type = CFieldOutputEdit::kTypeSignal;
        m_output->m_originFlags |= 0x10; // has inputs
        m_output->m_definitionProcessingFlags = 0x100;
        // Four falling values, so the defaults pass the order check and a refusal in a test comes
        // from what it typed.
        m_output->m_postprocessing = {2.0, 1.0, 0.0, -1.0};
        // A data id other than 0 makes this a field with values of its own; with 0 the dialog
        // treats it as a group field.
        m_edit.m_dataID = 5;
    }
    // Fills the four entries in order, hidden ones included, without any check at this point; the
    // texts are judged when the dialog is accepted.
    void Type(CPostprocessingDialog& dialog, const std::array<const char*, 4>& texts)
    {
        for (std::size_t i = 0; i < texts.size(); ++i)
            dialog.GetControls().edits[i]->setText(texts[i]);
    }
    // Only the boxes are supplied and the other three members are null, so these tests must stay
    // on paths of the dialog that need nothing more.
    OptimisationContext Context() { return {nullptr, nullptr, nullptr, &m_boxes}; }

    CFieldEdit m_edit;
    CFieldOutputEdit* m_output = nullptr;
    ScriptedDialogs m_boxes;
};

TEST_F(Postprocessing, ThresholdsAreCheckedBeforeAnythingIsWritten)
{
    // "1,5" is no number where the decimal point is "." (the user's German locale reads it as 1.5).
    const QLocale userLocale;
    // The old default is copied first and put back at the end. The checks in between are EXPECT,
    // because an ASSERT that returned early would leave the English locale set for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::English));
    struct Case {
        std::array<const char*, 4> texts;
        const char* refusal; // caption of the warning, or null when OK passes
    };
    // Each threshold may equal the one before it but not exceed it: 1, 1, 1, 1 passes, while 1, 2
    // fails at the second value and 0, 1 at the fourth. A text that is no number gets a caption of
    // its own.
    const Case cases[] = {
        {{"3", "1", "0", "-1"}, nullptr},
        {{"1", "1", "1", "1"}, nullptr},
        {{"1", "2", "0", "-1"}, "Invalid Thresholds"},
        {{"2", "1", "0", "1"}, "Invalid Thresholds"},
        {{"abc", "1", "0", "-1"}, "Invalid Value"},
        {{"1,5", "1", "0", "-1"}, "Invalid Value"},
        {{"2", "unset", "0", "-1"}, "Invalid Value"}, // a set value cannot be typed back to unset
    };
    for (const Case& c : cases) {
        SetUp();
        // Starts from 0, so that the flag checks below see only what this OK has set.
        m_output->m_genetic.m_flags = 0;
        CPostprocessingDialog dialog(m_edit, Context());
        dialog.show();
        EXPECT_EQ(dialog.GetControls().edits[0]->text(), "2");
        // Ticked in every row, so a refused OK also has something besides the thresholds that it
        // must not write.
        dialog.GetControls().optimisePostprocessing->setChecked(true);
        Type(dialog, c.texts);
        dialog.accept();
        if (c.refusal) {
            EXPECT_EQ(m_boxes.Titles().back(), c.refusal) << c.texts[0] << " " << c.texts[1];
            EXPECT_EQ(m_output->m_postprocessing[0], 2.0) << "nothing written";
            EXPECT_EQ(m_output->m_genetic.m_flags, 0u) << "not even the optimisation choices";
            EXPECT_EQ(m_output->m_definitionProcessingFlags, 0x100u);
        } else {
            // Both passing rows have "1" as the second text, so one expected value serves for
            // them.
            EXPECT_EQ(m_output->m_postprocessing[1], 1.0);
            EXPECT_EQ(m_output->m_genetic.m_flags & 0x800u, 0x800u);
            EXPECT_EQ(m_output->m_definitionProcessingFlags & 0x1000u, 0x1000u);
        }
    }
    QLocale::setDefault(userLocale);
}

// Three dialogs in a row, each opened on an output that SetUp has just prepared; the checks after
// each OK read that output.
TEST_F(Postprocessing, OffsetModeAndUnsetValues)
{
    CPostprocessingDialog offset(m_edit, Context());
    offset.show();
    offset.GetControls().type->setCurrentIndex(CPostprocessingDialog::kOffsetMultiply);
    // The kind is changed from code, so the labels and the visible entries are refreshed by hand
    // before they are checked.
    offset.UpdateControls();
    EXPECT_EQ(offset.GetControls().labels[1]->text(), "Multiplier:");
    EXPECT_TRUE(offset.GetControls().edits[2]->isHidden());
    // The "x" texts sit in entries this kind does not use. They must not cause a refusal, so the
    // caption checked next is the one for the multiplier 0.
    Type(offset, {"-3", "0", "x", "x"});
    offset.accept();
    EXPECT_EQ(m_boxes.Titles().back(), "Invalid Multiplier");
    Type(offset, {"-3", "2", "x", "x"});
    offset.accept();
    // The two bits of the mask hold one kind: 0x200 has replaced the 0x100 from SetUp and was not
    // added to it.
    EXPECT_EQ(m_output->m_definitionProcessingFlags & 0x300u, 0x200u);
    EXPECT_EQ(m_output->m_postprocessing[0], -3.0);
    EXPECT_EQ(m_output->m_postprocessing[1], 2.0);
    EXPECT_EQ(m_output->m_postprocessing[2], kUnset) << "the change of kind reset the values";

    // An unset value beside numbers: the order checks are skipped and the numbers stored.
    SetUp();
    m_output->m_postprocessing = {kUnset, kUnset, kUnset, kUnset};
    CPostprocessingDialog partial(m_edit, Context());
    partial.show();
    EXPECT_EQ(partial.GetControls().edits[0]->text(), "unset");
    // With numbers in all four places, 5 after 0 would be refused as out of order. The word
    // "unset" is accepted here because the stored values were unset already.
    Type(partial, {"0", "5", "unset", "unset"});
    partial.accept();
    EXPECT_EQ(m_output->m_postprocessing[1], 5.0);
    EXPECT_EQ(m_output->m_postprocessing[2], kUnset);

    // A group field shows n/a and stores no values.
    SetUp();
    m_edit.m_dataID = 0;
    CPostprocessingDialog group(m_edit, Context());
    group.show();
    EXPECT_EQ(group.GetControls().edits[3]->text(), "n/a");
    EXPECT_FALSE(group.GetControls().values->isEnabled());
    group.accept();
    // The "n/a" texts are not read as numbers: OK is not refused, and the old 2.0 is still there.
    EXPECT_EQ(m_output->m_postprocessing[0], 2.0);
}

// Inputs are appended through the field edit model, which needs a portfolio.
class PredictionInputs : public groupstest::PortfolioFixture {
protected:
    // Hands out the test's own portfolio for every name and has no functions database. Release
    // does nothing, because the portfolio belongs to the test class and is used again after it.
    class Access : public fieldmodel::DatabaseAccess {
    public:
        CUDBDatabase* AcquirePortfolio(const std::string&) override { return m_db; }
        CMDBDatabase* AcquireFunctions(const std::string&) override { return nullptr; }
        void Release(const std::string&, CKDBDatabase*) override {}
        CUDBDatabase* m_db = nullptr;
    };
    // The portfolio is set up before it is offered to the field model, and the previous access
    // object is remembered for TearDown.
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        m_access.m_db = &m_db;
        m_previous = fieldmodel::InstallDatabaseAccess(&m_access);
    }
    void TearDown() override
    {
        // The old access goes back in before the portfolio is torn down, so the field model is not
        // left pointing at this test's objects.
        fieldmodel::InstallDatabaseAccess(m_previous);
        PortfolioFixture::TearDown();
    }
    // Appends an input numbered from 1. The lead is the negated first lag and samples is the
    // length of the range, so lead -3 with 3 samples means lags 3 to 5. The inputs are held by
    // pointer, so the returned reference stays good when more are added.
    CFieldInputEdit& Add(short lead, short samples, std::uint32_t flags = 4)
    {
        auto input = std::make_unique<CFieldInputEdit>(&m_edit, static_cast<short>(m_edit.m_inputs.size() + 1), 11,
                                                       "Close", flags, 0, samples, lead);
        input->m_parameterName = "Close";
        m_edit.m_inputs.push_back(std::move(input));
        return *m_edit.m_inputs.back();
    }
    OptimisationContext Context() { return {nullptr, nullptr, nullptr, &m_boxes}; }

    Access m_access;
    fieldmodel::DatabaseAccess* m_previous = nullptr;
    CFieldEdit m_edit;
    ScriptedDialogs m_boxes;
};

// Follows one dialog through corrections and a refusal. The input itself must not change until the
// last OK, which stores both ends together.
TEST_F(PredictionInputs, LagRangeEditsClampAndApply)
{
    m_edit.AddOutput();
    CFieldInputEdit& input = Add(0, 1);
    // The dialog edits the current input unless SetSelectedInputs names others, so one has to be
    // made current first.
    m_edit.SetCurrentInput(0);
    CPredictionInputDialog dialog(m_edit, Context());
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.from->Text(), "0");
    EXPECT_EQ(w.to->Text(), "1");
    EXPECT_FALSE(w.lag->isChecked());
    w.lag->click();
    // A From above To moves To up; a number beyond the 16-bit lag is refused by name, not wrapped.
    w.from->SetText("4");
    // Setting the text does not count as leaving the entry, so the adjustment of the other end is
    // triggered by hand.
    w.from->onLeave();
    EXPECT_EQ(w.to->Text(), "4");
    w.to->SetText("70000");
    dialog.accept();
    EXPECT_EQ(m_boxes.Boxes().back().text, "Lag to must be a whole number from -32768 to 32767.");
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(input.m_samples, 1) << "nothing applied";
    w.to->SetText("2");
    // The rule works in the other direction too: To falls to 2, below the From of 4, and pulls
    // From down with it.
    w.to->onLeave();
    EXPECT_EQ(w.from->Text(), "2");
    w.from->SetText("0");
    w.to->SetText("1");
    // Lags 0 to 1 are stored as lead 0 and 1 - 0 + 1 = 2 samples.
    dialog.accept();
    EXPECT_EQ(input.m_lead, 0);
    EXPECT_EQ(input.m_samples, 2);
}

// Splitting changes the edit at once, without an OK. Lags 3 to 5 become leads -3, -4 and -5: the
// existing input is cut down to its first lag, and the other two are added after it.
TEST_F(PredictionInputs, SplitKeepsTheFirstLagAndAppendsTheOthers)
{
    m_edit.AddOutput();
    Add(-3, 3); // lags 3 to 5
    m_edit.SetCurrentInput(0);
    CPredictionInputDialog dialog(m_edit, Context());
    dialog.show();
    EXPECT_EQ(dialog.GetControls().from->Text(), "3");
    EXPECT_EQ(dialog.GetControls().to->Text(), "5");
    EXPECT_TRUE(dialog.GetControls().split->isEnabled());
    m_boxes.QueueAnswer(Answer::Yes);
    dialog.OnSplitLaggedInput();
    EXPECT_NE(m_boxes.Boxes().back().text.find("into 3 individual inputs lagged from 3 to 5"), std::string::npos);
    ASSERT_EQ(m_edit.m_inputs.size(), 3u);
    EXPECT_EQ(m_edit.m_inputs[0]->m_lead, -3);
    EXPECT_EQ(m_edit.m_inputs[0]->m_samples, 1);
    EXPECT_EQ(m_edit.m_inputs[1]->m_lead, -4);
    EXPECT_EQ(m_edit.m_inputs[2]->m_lead, -5);
    // The new inputs go to the end, so the index of the current input still means the same one.
    EXPECT_EQ(m_edit.GetCurrentInputIndex(), 0);
}

TEST_F(PredictionInputs, SeveralInputsWithDifferentLagsKeepTheirOwn)
{
    m_edit.AddOutput();
    Add(0, 2, 4);
    Add(-1, 3, 2 | 0x2000000);
    CPredictionInputDialog dialog(m_edit, Context());
    // Must come before show(), which fills the controls from the chosen inputs.
    dialog.SetSelectedInputs({0, 1});
    dialog.show();
    const auto& w = dialog.GetControls();
    // Where the inputs disagree, the control shows a mixed state: "*" for the lags, kMultiple for
    // the preprocessing, and a half-ticked box for the optimisation bit that only the second input
    // has.
    EXPECT_EQ(w.from->Text(), "*");
    EXPECT_EQ(w.preprocessing->currentIndex(), CPredictionInputDialog::kMultiple);
    EXPECT_EQ(w.optimisation->checkState(), Qt::PartiallyChecked);
    w.training->setChecked(false);
    dialog.accept();
    EXPECT_EQ(m_edit.m_inputs[0]->m_samples, 2);
    EXPECT_EQ(m_edit.m_inputs[1]->m_lead, -1);
    // Only the training box was touched, so 0x1000000 is added to both inputs. The controls left
    // in their mixed state write nothing, and each input keeps its own preprocessing, 4 or 2, and
    // its own 0x2000000 bit or the lack of it.
    EXPECT_EQ(m_edit.m_inputs[0]->m_processingFlags, 4u | 0x1000000u);
    EXPECT_EQ(m_edit.m_inputs[1]->m_processingFlags, 2u | 0x1000000u | 0x2000000u);

    // Conditional: trains always, never optimised; with a lag range OK offers to split.
    CPredictionInputDialog conditional(m_edit, Context());
    conditional.SetSelectedInputs({0});
    conditional.show();
    conditional.GetControls().preprocessing->setCurrentIndex(CPredictionInputDialog::kConditional);
    // Called by hand after the index was set, so the boxes are in step with the new kind before
    // they are checked.
    conditional.OnPreprocessingChanged();
    // The OK above switched training off for this very input; choosing the conditional kind turns
    // it on again.
    EXPECT_TRUE(conditional.GetControls().training->isChecked());
    EXPECT_FALSE(conditional.GetControls().optimisation->isEnabled());
    // Input 0 still has 2 samples, a range and not a single lag, so OK asks about the split. No
    // answer is queued, which counts as No.
    conditional.accept();
    EXPECT_EQ(m_boxes.Titles().back(), "Split Conditional Lags?");
    EXPECT_EQ(m_edit.m_inputs.size(), 2u) << "No keeps the dialog open and splits nothing";
}

// The lags of a prediction input, walked as the user meets them with lags turned on: what their
// 16-bit column cannot hold is refused by name, and the inputs and the portfolio keep theirs.
TEST_F(PredictionInputs, EveryLagRefusesWhatItsColumnCannotHold)
{
    m_edit.AddOutput();
    Add(2, 3);
    m_edit.SetCurrentInput(0);
    CPredictionInputDialog dialog(m_edit, Context());
    dialog.show();
    // Keyboard focus goes to widgets of the active window, so the dialog is made active before its
    // entries are walked.
    QApplication::setActiveWindow(&dialog);
    // Clicked only if it is off, since a click on a ticked box would switch the lags off and take
    // the two entries out of the walk.
    if (!dialog.GetControls().lag->isChecked())
        dialog.GetControls().lag->click();
    // Combines the whole portfolio with the lead and samples of every input, so a refused OK that
    // wrote to either place shows up as a different text.
    const auto state = [this] {
        std::string out = entrywalk::Snapshot(m_db);
        for (const auto& input : m_edit.m_inputs)
            out += std::to_string(input->m_lead) + "/" + std::to_string(input->m_samples) + "\n";
        return out;
    };
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &dialog, m_boxes,
        [&dialog] {
            dialog.accept();
            return !dialog.isVisible();
        },
        state);
    // The exact list also proves that the walk reached both entries; one that was disabled or
    // skipped would be missing here.
    EXPECT_EQ(walked, (std::vector<std::string>{"Lag from", "Lag to"}));
}

// The data runs from 3 January 1995 to 31 December 2004. Each test decides whether its range lies
// inside these dates, and nothing here needs a portfolio.
class OptimisationRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_edit.AddOutput();
        m_edit.m_dataID = 5;
        m_edit.m_dataPeriodicity = 0x20001;
        m_edit.m_firstCommonInputDate = DateTime(1995, 1, 3);
        m_edit.m_dataLastDate = DateTime(2004, 12, 31);
    }
    OptimisationContext Context() { return {nullptr, nullptr, nullptr, &m_boxes}; }

    CFieldEdit m_edit;
    ScriptedDialogs m_boxes;
};

// The adjustment happens when the dialog opens, before any OK, and is written to the edit itself.
// The warning quotes the old dates, which can no longer be read from the edit afterwards.
TEST_F(OptimisationRange, ARangeBeyondTheDataIsTruncatedWithAWarning)
{
    m_edit.m_optimizationStart = DateTime(1990, 1, 1);
    m_edit.m_optimizationEnd = DateTime(2005, 12, 31);
    COptimizationRangeDialog dialog(m_edit, Context());
    dialog.show();
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Boxes().front().title, "Training Range Adjusted");
    EXPECT_NE(m_boxes.Boxes().front().text.find("01/01/1990 to 12/31/2005"), std::string::npos)
        << m_boxes.Boxes().front().text;
    EXPECT_DOUBLE_EQ(m_edit.m_optimizationStart.Value(), DateTime(1995, 1, 3).Value());
    EXPECT_DOUBLE_EQ(m_edit.m_optimizationEnd.Value(), DateTime(2004, 12, 31).Value());
}

TEST_F(OptimisationRange, DivisionGoesIntoTheFieldAndShowsApproximateSizes)
{
    m_edit.m_optimizationStart = DateTime(1996, 1, 2);
    m_edit.m_optimizationEnd = DateTime(2003, 12, 31);
    struct Case {
        long bars;
        QString training, crossVal, testing;
    };
    // The two kept shares are 20 percent each, rounded down, and training gets the rest. For 999
    // bars, 199.8 becomes 199 twice, and 999 - 398 leaves 601.
    for (const Case& c : {Case{1000, "600", "200", "200"}, Case{999, "601", "199", "199"}}) {
        m_edit.m_rangeSampleCount = c.bars;
        COptimizationRangeDialog dialog(m_edit, Context());
        dialog.show();
        // The boxes are collected over all the dialogs of the test, so this also covers the ones
        // opened before.
        EXPECT_TRUE(m_boxes.Boxes().empty()) << "a range inside the data is not adjusted";
        EXPECT_EQ(dialog.GetWidgets().trainingSize->text(), c.training);
        EXPECT_EQ(dialog.GetWidgets().crossValSize->text(), c.crossVal);
        EXPECT_EQ(dialog.GetWidgets().testingSize->text(), c.testing);
    }

    COptimizationRangeDialog dialog(m_edit, Context());
    dialog.show();
    m_edit.m_testingPercent = 99;
    m_edit.m_crossValidationPercent = 0;
    // The shares were changed behind the open dialog, so its controls are brought into line first.
    // Cross validation is then off, and the click below turns it on.
    dialog.RefreshDivisionControls();
    dialog.GetWidgets().crossValCheck->click();
    // Switching cross validation on needs at least 1 percent. Testing held 99, so it gives up 1,
    // and 1 + 98 still leaves 1 percent for training.
    EXPECT_EQ(m_edit.m_testingPercent, 98);
    EXPECT_EQ(m_edit.m_crossValidationPercent, 1);
    dialog.GetWidgets().testing->SetText("0");
    dialog.GetWidgets().testing->onLeave();
    // A 0 switches the share off. The field stores 0, while the disabled entry shows 20 as the
    // proposal for switching it on again, and the ordering list drops the testing part.
    EXPECT_EQ(m_edit.m_testingPercent, 0);
    EXPECT_EQ(dialog.GetWidgets().testing->Text(), "20");
    EXPECT_FALSE(dialog.GetWidgets().testing->isEnabled());
    EXPECT_EQ(dialog.GetWidgets().ordering->itemText(0), "Training    |  Validation");
}

TEST_F(OptimisationRange, DoneAsksAboutThePendingModelUpdateUnlessTold)
{
    for (const bool skip : {false, true}) {
        // New boxes for each pass, so the question from the first pass is not counted in the
        // second.
        m_boxes = ScriptedDialogs();
        // Set again for each pass, because the No of the first pass clears it and the second would
        // then have nothing to ask about.
        m_edit.m_sizingIncomplete = true;
        COptimizationRangeDialog dialog(m_edit, Context());
        dialog.SkipModelUpdateQuestion = skip;
        dialog.show();
        dialog.accept();
        // Holds in both directions: the question appears when it is not skipped, and no box at all
        // appears when it is.
        EXPECT_EQ(m_boxes.Boxes().empty(), skip);
        if (!skip) {
            EXPECT_EQ(m_boxes.Titles().back(), "Update Model?");
            EXPECT_FALSE(m_edit.m_sizingIncomplete) << "No clears the mark";
        }
    }
}

// The shares of the training range kept for cross validation and for testing, walked with both
// turned on: what their 16-bit column cannot hold is refused by name and the field keeps its own.
TEST_F(OptimisationRange, EveryShareRefusesWhatItsColumnCannotHold)
{
    // Both shares start above 0, so that both are switched on and their entries can be walked.
    m_edit.m_crossValidationPercent = 10;
    m_edit.m_testingPercent = 10;
    COptimizationRangeDialog dialog(m_edit, Context());
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    // Turns on whatever is still off. Each box is tested at its turn, so one that an earlier click
    // has enabled or ticked is judged by its new state.
    for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->isEnabled() && !box->isChecked())
            box->click();
    // The flags are included with the two shares, so a refused OK that changed only an option
    // would be noticed as well.
    const auto state = [this] {
        return std::to_string(m_edit.m_crossValidationPercent) + "/" + std::to_string(m_edit.m_testingPercent) + "/" +
               std::to_string(m_edit.m_optimizationFlags);
    };
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &dialog, m_boxes,
        [&dialog] {
            // The walk learns from this whether OK went through: a refused dialog stays visible.
            dialog.accept();
            return !dialog.isVisible();
        },
        state);
    EXPECT_EQ(walked, (std::vector<std::string>{"Cross Validation", "Accuracy Testing"}));
}

} // namespace
