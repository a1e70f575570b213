// The settings dialogs of optimisation and training on a fixture portfolio with scripted boxes:
// what each shows with nothing stored, how its edits clamp, that nothing is stored before OK and
// Cancel leaves everything as it was, and that what the defaults editors store is what a new field
// of each periodicity reads through the field edit model.

#include "EntryWalk.h"
#include "ScriptedDialogs.h"
#include "database/UDBGroupsTestFixture.h"
#include "database/common/FieldTypes.h"
#include "database/common/UDBSettingsKeys.h"
#include "database/portfolio/DefaultOptimizationRanges.h"
#include "database/portfolio/tables/UDBFieldGeneticTable.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/common/widgets/NumberEntry.h"
#include "dialogs/optimisation/OptimizationDefaultRangeDialog.h"
#include "dialogs/optimisation/genetic/GeneticSettingsDialog.h"
#include "dialogs/optimisation/genetic/OptimizationPostprocDialog.h"
#include "dialogs/optimisation/genetic/OptimizationSignalDialog.h"
#include "dialogs/optimisation/genetic/OptimizationTrainingDialog.h"
#include "dialogs/optimisation/genetic/SeedDialog.h"
#include "dialogs/optimisation/prediction/PredictionSettingsDialog.h"
#include "fieldmodel/FieldModelServices.h"
#include "fieldmodel/edit/FieldEdit.h"
#include "foundation/dao/DaoRecordset.h"
#include "foundation/numeric/RandomSeed.h"
#include "support/LocaleText.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace dialogs;
using dialogs::test::ScriptedDialogs;
using foundation::DateTime;
using Answer = DialogServices::Answer;

// Hands the fixture's portfolio to the field edit model.
class Access : public fieldmodel::DatabaseAccess {
public:
    // Ignores the name asked for: whatever path the field model passes, it gets the fixture's
    // portfolio. The result is null until SetUp has set m_db.
    CUDBDatabase* AcquirePortfolio(const std::string&) override { return m_db; }
    // These tests work with no functions database, so whoever asks for one gets null.
    CMDBDatabase* AcquireFunctions(const std::string&) override { return nullptr; }
    // Does nothing because the fixture owns the portfolio. One test can let the field model
    // acquire and release it repeatedly while the dialogs go on using the same database.
    void Release(const std::string&, CKDBDatabase*) override {}
    // Borrowed from the fixture, not owned.
    CUDBDatabase* m_db = nullptr;
};

// Joins a fixture portfolio, a database access for the field model and the scripted boxes. A test
// builds a dialog on Context(), edits and closes it, then checks the result either in the table
// through GeneticRow or by letting a new CFieldEdit load its defaults from the same portfolio.
class SettingsDialogs : public groupstest::PortfolioFixture {
protected:
    void SetUp() override
    {
        // The base goes first, so the portfolio is set up before the field model can reach it
        // through m_access.
        PortfolioFixture::SetUp();
        m_access.m_db = &m_db;
        // The access installed before is kept, because TearDown has to put it back.
        m_previousAccess = fieldmodel::InstallDatabaseAccess(&m_access);
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse. The installed pointer refers to a member of this fixture and
        // would dangle once the test object is destroyed.
        fieldmodel::InstallDatabaseAccess(m_previousAccess);
        PortfolioFixture::TearDown();
    }
    // Fills in just the portfolio and the boxes; the other two entries stay null. Both are passed
    // by address, so a dialog built on the context must not outlive the test.
    OptimisationContext Context() { return {nullptr, &m_db, nullptr, &m_boxes}; }

    // Reads back the stored settings of one field ID and type. In these tests ID 0 holds the
    // defaults and ID -1 the defaults of the brief training search. An empty result means that no
    // row exists, which is how the tests prove that nothing was stored.
    std::optional<CUDBFieldGeneticData> GeneticRow(long fieldId, short type)
    {
        CUDBFieldGeneticSet row(&m_db);
        row.SetFilterTwoIds(CUDBFieldGeneticTable::kFieldID, fieldId, CUDBFieldGeneticTable::kType, type);
        row.Open(kDaoReadOnly | kDaoFirstRowOnly);
        // At the end right after opening means that no row matched. Returning early keeps a
        // missing row distinct from a row that holds default values.
        if (row.IsEOF())
            return std::nullopt;
        CUDBFieldGeneticData data;
        data.LoadFromSet(row);
        return data;
    }

    // A field edit with one output on data of the periodicity, ending mid-2010.
    static void PlaceOnData(CFieldEdit& edit, std::int32_t period)
    {
        // The period code selects which stored default range the field reads, so it has to be set
        // before the defaults are loaded.
        edit.m_dataPeriodicity = period;
        // Default ranges are moved to end on this date, which the tests expect back as the end of
        // the optimisation range.
        edit.m_dataLastDate = DateTime(2010, 6, 30);
        // Early enough to leave room for the longest default range used here: 25 years back from
        // mid-2010 is mid-1985, well after 1980, so the data does not cut the expected length.
        edit.m_dataFirstDate = DateTime(1980, 1, 2);
        edit.m_firstCommonInputDate = DateTime(1980, 1, 2);
    }

    // Types a text and leaves the entry. The clamping hangs on onLeave, so SetText by itself would
    // leave the typed text as it is. The handler is called unchecked, so use this for entries to
    // which the dialog has given one.
    static void Leave(NumberEntry* edit, const QString& text)
    {
        edit->SetText(text);
        edit->onLeave();
    }

    // Installed by address in SetUp, so it has to live as long as the fixture.
    Access m_access;
    fieldmodel::DatabaseAccess* m_previousAccess = nullptr;
    // Records the boxes shown and holds the queued answers. It is shared by all dialogs of a test
    // and not emptied between them, so the tests look at the last box or compare counts.
    ScriptedDialogs m_boxes;
};

// Draws from many entropies, zero included, and checks the limits of both results.
TEST(SeedDrawer, DrawsFifteenBitsAndNeverAsksForARandomSeed)
{
    // Steps through 0, 7, 14 and so on up to 19999, which makes 2858 drawers.
    for (std::uint64_t entropy = 0; entropy < 20000; entropy += 7) {
        foundation::SeedDrawer drawer(entropy);
        const int draw = drawer.Draw();
        EXPECT_GE(draw, 0);
        // 0x7FFF is 32767, the largest number that fits in 15 bits.
        EXPECT_LE(draw, 0x7FFF);
        // Taken from the same drawer after Draw, so this also covers a seed that follows an
        // earlier draw.
        const std::int32_t seed = drawer.Seed();
        EXPECT_GE(seed, 0);
        // Strictly below: this value is the mark for a new random seed in every run, so a seed
        // equal to it would not be a fixed seed at all.
        EXPECT_LT(seed, foundation::kRandomSeedEveryRun);
    }
}

// Opens the dialog once per case, then tries the jog button and the read-only state on dialogs of
// their own.
TEST_F(SettingsDialogs, SeedDialogShowsRandomAndReadsTheEdit)
{
    struct Case {
        std::int32_t seed;
        bool untick;   // clear "random" before OK
        QString typed; // typed into the edit before OK (empty: nothing typed)
        QString shown; // the edit on opening
        std::int32_t result;
    };
    // In the second case the random box is cleared but nothing is typed. The edit then shows the
    // number behind "random", and OK reads the same number back, so the seed still means random.
    const Case cases[] = {
        {foundation::kRandomSeedEveryRun, false, "", "random", foundation::kRandomSeedEveryRun},
        {foundation::kRandomSeedEveryRun, true, "", "random", foundation::kRandomSeedEveryRun},
        {42, false, "", "42", 42},
        {42, false, "1234", "42", 1234},
        {42, false, "seed", "42", 42}, // refused: the dialog stays open and keeps the seed
    };
    for (const Case& c : cases) {
        CSeedDialog dialog(&m_boxes);
        // Set before show, because the controls are filled from it on opening.
        dialog.m_seed = c.seed;
        dialog.show();
        const auto& w = dialog.GetControls();
        EXPECT_EQ(w.seed->Edit()->text(), c.shown);
        // The edit can be used just when the seed is a fixed number; with random chosen there is
        // nothing to type.
        EXPECT_EQ(w.seed->isEnabled(), c.seed != foundation::kRandomSeedEveryRun);
        if (c.untick) {
            // A click rather than setChecked, so that the handlers of a user's click run as well.
            w.random->click();
            EXPECT_EQ(w.seed->Edit()->text(), "2147483647") << "the opener's value shows again";
        }
        if (!c.typed.isEmpty())
            w.seed->Edit()->setText(c.typed);
        // With "seed" typed, accept refuses the text and m_seed keeps 42. That is why the check
        // reads the member and not the edit.
        dialog.accept();
        EXPECT_EQ(dialog.m_seed, c.result) << c.typed.toStdString();
    }

    CSeedDialog jog(&m_boxes);
    jog.m_seed = 7;
    // Replaces the drawing of a seed with a fixed number, so that the result of the jog button can
    // be predicted.
    jog.m_drawSeed = [] { return 31337; };
    jog.show();
    jog.GetControls().jog->click();
    EXPECT_EQ(jog.GetControls().seed->Edit()->text(), "31337");

    CSeedDialog locked(&m_boxes);
    locked.m_seed = 7;
    // Has to be set before show. It locks the two controls that would change the seed without
    // typing.
    locked.m_readOnly = true;
    locked.show();
    EXPECT_FALSE(locked.GetControls().random->isEnabled());
    EXPECT_FALSE(locked.GetControls().jog->isEnabled());
}

// Drives the editor without a field, first as it opens on an empty portfolio, then by typing, then
// with the arrow buttons.
TEST_F(SettingsDialogs, GeneticDefaultsEditorShowsComputedDefaultsAndClampsEdits)
{
    // A null field edit makes this the editor of the defaults; with a field it would edit that
    // field's settings, and the title differs accordingly.
    CGeneticSettingsDialog dialog(CUDBFieldGeneticData::kTypeSignal, nullptr, Context(), nullptr, false);
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.outer->title(), "Modify the default settings used for signal optimization.");
    EXPECT_EQ(w.population->Text(), "25");
    // Fractions are compared in the locale's form, because the decimal separator depends on where
    // the test runs.
    EXPECT_EQ(w.mutation->Text(), InLocale("0.5"));
    EXPECT_EQ(w.crossover->Text(), InLocale("0.9"));
    EXPECT_EQ(w.time->Text(), "5");
    EXPECT_EQ(w.generations->Text(), "500");
    EXPECT_EQ(w.improvement->Text(), "100");

    struct Case {
        NumberEntry* edit;
        QString typed;
        QString after;
    };
    // The typed values lie outside the limits, except the last, which has to come through
    // unchanged. A crossover of 1.5 becomes 1 and -1 becomes 0, while a population of 1 is raised
    // to 2.
    const Case cases[] = {{w.population, "1", "2"},     {w.crossover, "1.5", "1"}, {w.crossover, "-1", "0"},
                          {w.mutation, "-2", "0"},      {w.time, "0", "1"},        {w.generations, "-3", "1"},
                          {w.crossover, "0.35", "0.35"}};
    for (const Case& c : cases) {
        Leave(c.edit, InLocale(c.typed));
        EXPECT_EQ(c.edit->Text(), InLocale(c.after)) << c.typed.toStdString();
    }
    // Set without leaving the entry, so the arrow starts from exactly this text. The first click
    // reaches the limit of 1 and the second must not pass it.
    w.crossover->SetText("0.9");
    w.crossover->Up()->click();
    EXPECT_EQ(w.crossover->Text(), "1");
    w.crossover->Up()->click();
    EXPECT_EQ(w.crossover->Text(), "1") << "clamped at 1";
    // 2 is the lower limit found above by typing; the down arrow has to respect it too.
    w.population->SetText("2");
    w.population->Down()->click();
    EXPECT_EQ(w.population->Text(), "2");

    // Nothing stored before OK; Cancel after a change asks and No keeps the dialog open.
    dialog.reject();
    // No answer was queued, and the dialog stays open, so here an unanswered question does not
    // discard the edits.
    EXPECT_EQ(m_boxes.Titles().back(), "Discard changes?");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypeSignal));
}

// Time and generations are the limits that end a run for certain. With both off, OK is refused
// whether or not the improvement limit is on; just the wording differs.
TEST_F(SettingsDialogs, GeneticOkNeedsAnAbsoluteTerminationCriterion)
{
    struct Case {
        bool improvement;
        std::string sentence;
    };
    // Without the improvement limit the sentence ends at "will stop". With it, the text adds the
    // condition about cross validation and a line break before the request.
    const Case cases[] = {{false, "will stop. Please select"},
                          {true, "will stop if cross validation is not actively checked.\nPlease select"}};
    for (const Case& c : cases) {
        CGeneticSettingsDialog dialog(CUDBFieldGeneticData::kTypePostprocessing, nullptr, Context(), nullptr, false);
        dialog.show();
        const auto& w = dialog.GetControls();
        w.timeCheck->setChecked(false);
        w.generationsCheck->setChecked(false);
        w.improvementCheck->setChecked(c.improvement);
        dialog.accept();
        // Asserted before back() is used, which is undefined on an empty list.
        ASSERT_FALSE(m_boxes.Boxes().empty());
        EXPECT_EQ(m_boxes.Boxes().back().title, "Termination Criteria Required");
        EXPECT_NE(m_boxes.Boxes().back().text.find(c.sentence), std::string::npos) << m_boxes.Boxes().back().text;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypePostprocessing)) << "nothing stored";
    }
}

// Switches the algorithm for a field and checks which numbers follow and which stay.
TEST_F(SettingsDialogs, GeneticSteadyStateChangesOnlyTheGenerationLimits)
{
    CFieldEdit edit;
    edit.AddOutput();
    edit.m_trainingGenetic.SetDefaultsFor(CUDBFieldGeneticData::kTypeTraining, false, false);
    // Differs from the default of 25, so a switch that reloaded all the defaults would show up in
    // the population.
    edit.m_trainingGenetic.m_populationSize = 40;
    CGeneticSettingsDialog dialog(CUDBFieldGeneticData::kTypeTraining, &edit, Context(), nullptr, false);
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.outer->title(), "Modify the settings used for training optimization.");
    EXPECT_EQ(w.generations->Text(), "100");
    w.algorithm->setCurrentIndex(1);
    // Setting the index from code does not emit activated, which Qt sends for a user's choice. The
    // test emits it itself so that the dialog reacts.
    w.algorithm->activated(1);
    // The generations go from 100 to 2500, while the population typed for the field stays at 40.
    EXPECT_EQ(w.generations->Text(), "2500");
    EXPECT_EQ(w.improvement->Text(), "500");
    EXPECT_EQ(w.population->Text(), "40");
    EXPECT_EQ(w.time->Text(), "300");

    const int levelBefore = edit.m_changeLevel;
    dialog.accept();
    EXPECT_EQ(edit.m_trainingGenetic.m_maximumGenerations, 2500);
    EXPECT_TRUE(edit.m_trainingGenetic.m_flags & CUDBFieldGeneticData::kFlagLargeSearch);
    // The change level may rise but not fall: a field already marked with a higher level must keep
    // it, so the expected minimum is the larger of the two.
    EXPECT_GE(edit.m_changeLevel, std::max(levelBefore, static_cast<int>(kChangeDisplay)));
    EXPECT_TRUE(dialog.SettingsChanged());
}

// A field in use by the solution service can have its seed adjusted, but not the settings around
// it.
TEST_F(SettingsDialogs, GeneticLockedFieldLeavesOnlyTheSeed)
{
    CFieldEdit edit;
    edit.AddOutput();
    // Set before the dialog is built, which takes the lock from the field.
    edit.m_inUseBySolutionService = true;
    CGeneticSettingsDialog dialog(CUDBFieldGeneticData::kTypeSignal, &edit, Context(), nullptr, false);
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_TRUE(w.adjustSeed->isEnabled());
    for (QWidget* control : std::initializer_list<QWidget*>{w.algorithm, w.population, w.timeCheck, w.time, w.restore})
        EXPECT_FALSE(control->isEnabled());
}

// Follows the defaults all the way round: typed in the editor, stored on OK, loaded by a new
// field, and finally reset.
TEST_F(SettingsDialogs, GeneticStoredDefaultsAreWhatANewFieldTrainsWith)
{
    // The brief training defaults (row -1), typed in the defaults editor.
    CGeneticSettingsDialog dialog(CUDBFieldGeneticData::kTypeTraining, nullptr, Context(), nullptr, false);
    // Chosen before show, so that the dialog opens with the brief search's values; the 15 below
    // confirms it.
    dialog.m_brief = true;
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.time->Text(), "15");
    Leave(w.population, "33");
    Leave(w.time, "12");
    dialog.accept();
    ASSERT_TRUE(GeneticRow(-1, CUDBFieldGeneticData::kTypeTraining));
    EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypeTraining)) << "the full search keeps its own row";

    CFieldEdit field;
    field.AddOutput();
    // Reads through the field model instead of the table, so it also proves that editor and field
    // agree on the row for the brief search.
    field.LoadDefaultTrainingSettings(kDefaultsBrief, &m_db);
    EXPECT_EQ(field.m_trainingGenetic.m_populationSize, 33);
    EXPECT_EQ(field.m_trainingGenetic.m_maximumTime, 12);

    // ResetToDefaults of the defaults editor writes the computed defaults back over the row.
    CGeneticSettingsDialog reset(CUDBFieldGeneticData::kTypeTraining, nullptr, Context(), nullptr, false);
    reset.m_brief = true;
    // Works without the dialog being shown. It returns true because the row stored above exists,
    // and the population goes from 33 back to 25.
    EXPECT_TRUE(reset.ResetToDefaults());
    EXPECT_EQ(GeneticRow(-1, CUDBFieldGeneticData::kTypeTraining)->m_populationSize, 25);
    CGeneticSettingsDialog none(CUDBFieldGeneticData::kTypeSignal, nullptr, Context(), nullptr, false);
    // With no row it returns false and must not create one, as the check that follows confirms.
    EXPECT_FALSE(none.ResetToDefaults()) << "no stored row: nothing to reset";
    EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypeSignal));
}

// Gives each periodicity its own cross-validation percentage in one dialog, stores them with a
// single OK, and reads each back through a field on data of that periodicity.
TEST_F(SettingsDialogs, DefaultRangesTypedAreReadByANewFieldOfEachPeriodicity)
{
    COptimizationDefaultRangeDialog dialog(database::kDefaultRangeSignal, Context());
    dialog.show();
    const auto& w = dialog.GetWidgets();
    EXPECT_EQ(dialog.ShownCode(), foundation::kPeriodDaily);
    EXPECT_EQ(w.training->text(), "60");
    // The computed default for daily data starts five years before the common end, 31 December
    // 1999.
    EXPECT_EQ(dialog.m_selectedStart.Value(), DateTime(1994, 12, 31).Value());

    struct Case {
        int item;
        QString barSize;
        std::int32_t code;
        // Different in each case, so a range stored or read under the wrong period code is
        // noticed.
        QString crossVal;
        double days; // the computed default's length
    };
    // The lower part of the code carries the bar size: 5 typed gives 0x10005. The first three
    // items have fixed codes, so they need no bar size.
    const Case cases[] = {{1, "", 0x20001, "11", DateTime(1999, 12, 31) - DateTime(1994, 12, 31)},
                          {2, "", 0x20007, "12", DateTime(1999, 12, 31) - DateTime(1989, 12, 31)},
                          {3, "", 0x2001E, "13", DateTime(1999, 12, 31) - DateTime(1974, 12, 31)},
                          {0, "5", 0x10005, "14", 35.0}};
    for (const Case& c : cases) {
        w.periodicity->setCurrentIndex(c.item);
        w.periodicity->activated(c.item);
        if (!c.barSize.isEmpty())
            Leave(w.barSize, c.barSize);
        EXPECT_EQ(dialog.ShownCode(), c.code);
        // Compared before the percentage is typed, so it is the computed default that is measured
        // and not an edited range.
        EXPECT_DOUBLE_EQ(dialog.m_selectedEnd - dialog.m_selectedStart, c.days) << std::hex << c.code;
        // Typed last in each pass. The next pass shows another periodicity, and the dialog has to
        // remember this value until OK.
        Leave(w.crossVal, c.crossVal);
    }
    // 250 is capped at 240, which is 0xF0, so the code becomes 0x100F0. This moves on from bar
    // size 5, whose 14 percent must still be stored by the OK below.
    Leave(w.barSize, "250");
    EXPECT_EQ(w.barSize->Text(), "240");
    EXPECT_EQ(dialog.ShownCode(), 0x100F0);
    dialog.accept();

    for (const Case& c : cases) {
        CFieldEdit field;
        field.AddOutput();
        PlaceOnData(field, c.code);
        // Moves the stored range to the field's data. The daily default is 1826 days long, so
        // ending on 30 June 2010 it starts on 30 June 2005.
        field.SetOptimizationToDefaults(&m_db);
        EXPECT_EQ(field.m_crossValidationPercent, c.crossVal.toInt()) << std::hex << c.code;
        EXPECT_DOUBLE_EQ(field.m_optimizationEnd.Value(), DateTime(2010, 6, 30).Value());
        EXPECT_DOUBLE_EQ(field.m_optimizationEnd - field.m_optimizationStart, c.days) << std::hex << c.code;
    }
}

// Checks how the percentages limit each other and how the ordering list follows the two check
// boxes.
TEST_F(SettingsDialogs, DefaultRangePercentagesKeepATrainingSet)
{
    COptimizationDefaultRangeDialog dialog(database::kDefaultRangeTraining, Context());
    dialog.show();
    const auto& w = dialog.GetWidgets();
    // Testing holds 20 and training must keep at least 1, so 90 is cut to 100 - 20 - 1 = 79.
    Leave(w.crossVal, "90");
    EXPECT_EQ(w.crossVal->Text(), "79") << "with testing at 20";
    EXPECT_EQ(w.training->text(), "1");
    // Zero is taken as switching the set off: the box is cleared, the number returns to 20 and the
    // entry is disabled, ready for when the box is ticked again.
    Leave(w.testing, "0");
    EXPECT_FALSE(w.testingCheck->isChecked());
    EXPECT_EQ(w.testing->Text(), "20");
    EXPECT_FALSE(w.testing->isEnabled());
    EXPECT_EQ(w.ordering->itemText(0), "Training    |  Validation");
    // With cross-validation off as well, training alone is left and there is no order to choose.
    w.crossValCheck->click();
    EXPECT_EQ(w.ordering->itemText(0), "Training");
    EXPECT_FALSE(w.ordering->isEnabled());

    // Cancel right after showing another periodicity asks nothing; after a change it asks.
    COptimizationDefaultRangeDialog unchanged(database::kDefaultRangeTraining, Context());
    unchanged.show();
    unchanged.GetWidgets().periodicity->setCurrentIndex(2);
    unchanged.GetWidgets().periodicity->activated(2);
    // The boxes are shared with the dialog above, so the count is compared before and after
    // instead of expecting none.
    const size_t boxes = m_boxes.Boxes().size();
    unchanged.reject();
    EXPECT_EQ(m_boxes.Boxes().size(), boxes);
    EXPECT_FALSE(unchanged.isVisible());
}

// Runs the restore twice, first cancelled and then confirmed, on one stored range per mode.
TEST_F(SettingsDialogs, RestoreAllDefaultRangesDeletesOnlyThisModeAndOnlyOnOk)
{
    using Ranges = database::DefaultOptimizationRanges;
    database::DefaultOptimizationRange stored;
    stored.start = DateTime(1997, 1, 1);
    stored.end = Ranges::Anchor();
    // Differs from the computed default of 20, so the two can be told apart below.
    stored.crossValPercent = 30;
    // Both modes get a row under the same period code, so that the mode alone separates them when
    // rows are deleted.
    Ranges::Store(m_db, database::kDefaultRangeTraining, 0x20007, stored);
    Ranges::Store(m_db, database::kDefaultRangeSignal, 0x20007, stored);

    // Cancel has to come first: the row found at the start of the second pass then also proves
    // that the cancelled restore left it in place.
    for (const bool ok : {false, true}) {
        COptimizationDefaultRangeDialog dialog(database::kDefaultRangeTraining, Context());
        dialog.show();
        m_boxes.QueueAnswer(Answer::Yes);
        dialog.OnRestoreDefaults();
        EXPECT_EQ(m_boxes.Titles().back(), "Restore Defaults For All Periodicities");
        // The Yes is merely remembered by the dialog at this point; the row with 30 is still in
        // the table.
        EXPECT_TRUE(Ranges::Load(m_db, database::kDefaultRangeTraining, 0x20007)) << "nothing deleted before OK";
        dialog.GetWidgets().periodicity->setCurrentIndex(2);
        dialog.GetWidgets().periodicity->activated(2);
        // The pending restore already hides the stored 30, so the user sees what OK will leave
        // behind.
        EXPECT_EQ(dialog.GetWidgets().crossVal->Text(), "20") << "the weekly range shows its computed default";
        if (ok) {
            dialog.accept();
        } else {
            // The pending restore counts as a change, so Cancel asks; Yes lets the dialog close
            // without storing.
            m_boxes.QueueAnswer(Answer::Yes);
            dialog.reject();
        }
    }
    // The row exists again after the restore, because OK also stores the range on display, which
    // is now the computed one.
    const auto training = Ranges::Load(m_db, database::kDefaultRangeTraining, 0x20007);
    ASSERT_TRUE(training);
    EXPECT_EQ(training->crossValPercent, 20) << "OK stored the shown computed default";
    const auto signal = Ranges::Load(m_db, database::kDefaultRangeSignal, 0x20007);
    ASSERT_TRUE(signal);
    EXPECT_EQ(signal->crossValPercent, 30) << "the other mode's rows stay";
}

// Stores the default flags, loads them into a new prediction, then edits the flags of a field
// directly.
TEST_F(SettingsDialogs, PostprocessingFlagsStoredAndReadByANewPrediction)
{
    COptimizationPostprocDialog dialog(nullptr, Context());
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.fitness->currentIndex(), 0);
    EXPECT_FALSE(w.allData->isChecked());
    EXPECT_EQ(w.fitness->itemText(3), "Optimize Testing Set *") << "the testing set in the fitness is marked";
    w.fitness->setCurrentIndex(4);
    w.allData->setChecked(true);
    dialog.accept();
    const auto row = GeneticRow(0, CUDBFieldGeneticData::kTypePostprocessing);
    ASSERT_TRUE(row);
    // Adds up to 0x1803, the value the new prediction has to load below.
    EXPECT_EQ(row->m_flags, 0x800u | 0x1000u | 0x3u);
    EXPECT_EQ(row->m_populationSize, 25) << "a new row keeps the record set's column defaults";

    CFieldEdit field;
    CFieldOutputEdit* output = field.AddOutput();
    // Marked as a prediction before loading, because the defaults to be read are those of
    // postprocessing.
    output->m_originFlags |= kOriginPrediction;
    output->LoadDefaultGeneticSettings(&m_db);
    EXPECT_EQ(output->m_genetic.m_flags, 0x1803u);

    // A field's flags with training and testing but no cross-validation show "Optimize Training
    // Set" and are stored as such; the bits 0x100 to 0x800 gain 0x800 when all are clear.
    output->m_genetic.m_flags = 0x5;
    COptimizationPostprocDialog forField(&field, Context());
    forField.show();
    EXPECT_EQ(forField.GetControls().fitness->currentIndex(), 1);
    forField.accept();
    // 0x5 loses 0x4 because the choice shown stands for training alone, and gains 0x800 because
    // none of the bits 0x100 to 0x800 was set: 0x1 + 0x800 = 0x801.
    EXPECT_EQ(output->m_genetic.m_flags, 0x801u);
    EXPECT_TRUE(forField.SettingsChanged());
}

// Cancel without a change closes silently, and the answer to the restore question can be taken
// back by asking again.
TEST_F(SettingsDialogs, PostprocessingRestoreAndCancel)
{
    COptimizationPostprocDialog dialog(nullptr, Context());
    dialog.show();
    dialog.reject();
    EXPECT_TRUE(m_boxes.Boxes().empty()) << "nothing changed: no question";

    COptimizationPostprocDialog restored(nullptr, Context());
    restored.show();
    // Queued before the call, since the question is asked and answered inside it.
    m_boxes.QueueAnswer(Answer::Yes);
    restored.OnRestoreDefaults();
    EXPECT_TRUE(restored.RestoreGeneticPending());
    m_boxes.QueueAnswer(Answer::No);
    restored.OnRestoreDefaults();
    EXPECT_FALSE(restored.RestoreGeneticPending()) << "No after Yes clears the pending restore";
}

// Edits two of the default sets in one dialog and reads both back through a field.
TEST_F(SettingsDialogs, TrainingSettingsDefaultSetsAreReadByANewPrediction)
{
    CPredictionSettingsDialog dialog(nullptr, Context());
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.passes->Text(), "5");
    EXPECT_FALSE(w.optimization->isEnabled());
    Leave(w.passes, "7");
    Leave(w.epochs, "0");
    EXPECT_EQ(w.epochs->Text(), "1");
    w.epochs->Up()->click();
    // The arrow steps by 100, so from the clamped 1 it reaches 101, not 100.
    EXPECT_EQ(w.epochs->Text(), "101");
    w.defaultSet->setCurrentIndex(1);
    w.defaultSet->activated(1);
    // Switching the set writes the one being left at once, so this value is in the portfolio
    // before OK.
    EXPECT_EQ(m_db.GetSetting(UDBSettingsKeys::TrainingPassesKey(0), ""), "7") << "stored when switching away";
    // The second set brings its own values. The 7 typed for the first must not carry over.
    EXPECT_EQ(w.passes->Text(), "1");
    EXPECT_EQ(w.epochs->Text(), "100");
    EXPECT_TRUE(w.optimization->isEnabled());
    Leave(w.improvementEpochs, "70");
    // Typed without leaving the entry, so OK itself has to pick up the text.
    w.ratio->SetText("12");
    dialog.accept();

    CFieldEdit field;
    field.AddOutput();
    field.LoadDefaultTrainingSettings(kDefaultsBrief, &m_db);
    EXPECT_EQ(field.m_improvementEpochs, 70);
    // Loads the first set into the same field, which replaces the values of the brief set read
    // just before.
    field.LoadDefaultTrainingSettings(kDefaultsNoOptimization, &m_db);
    EXPECT_EQ(field.m_passes, 7);
    EXPECT_EQ(field.m_epochs, 101);
    // Kept under a single key without a set number, unlike the passes.
    EXPECT_EQ(m_db.GetSetting(UDBSettingsKeys::kDefaultSamplesToWeightsRatio.key, ""), "12");

    // Restore on set 2 shows the built-in values without reading the portfolio.
    CPredictionSettingsDialog full(nullptr, Context());
    full.show();
    full.GetControls().defaultSet->setCurrentIndex(2);
    full.GetControls().defaultSet->activated(2);
    full.OnRestoreDefaults();
    // 12 was stored by the OK above, so a 10 here cannot have come from the portfolio.
    EXPECT_EQ(full.GetControls().ratio->Text(), "10");
    EXPECT_EQ(full.GetControls().improvementEpochs->Text(), "50");
}

// Nothing is edited, yet Cancel asks. The postprocessing and default range dialogs differ:
// unchanged, they close without a question.
TEST_F(SettingsDialogs, TrainingSettingsCancelOnAFreshPortfolioAsks)
{
    CPredictionSettingsDialog dialog(nullptr, Context());
    dialog.show();
    dialog.reject();
    ASSERT_FALSE(m_boxes.Boxes().empty());
    EXPECT_EQ(m_boxes.Titles().back(), "Discard changes?");
}

// Stores the brief search's defaults under their own row, then tries to store a search with
// nothing selected.
TEST_F(SettingsDialogs, TrainingOptimisationDefaultsPerSearch)
{
    COptimizationTrainingDialog brief(nullptr, Context());
    // Chosen before show, because it decides which defaults are displayed and which row OK writes.
    brief.m_briefSearch = true;
    brief.show();
    const auto& w = brief.GetControls();
    EXPECT_EQ(brief.CollectTrainingFlags(), 0x212010Bu);
    EXPECT_EQ(brief.TopologySet()[0], 0x7E000066u);
    EXPECT_EQ(w.fitness->itemText(0), "Maximize Profit (based on Trading Style) *");
    EXPECT_EQ(w.ranges->itemText(6), "Optimize Training, Cross Val., and Testing *");
    w.advanced->setChecked(true);
    brief.accept();
    const auto row = GeneticRow(-1, CUDBFieldGeneticData::kTypeTraining);
    ASSERT_TRUE(row);
    // The flags shown on opening plus the one bit that the advanced box adds; the topology mask
    // stays as it was.
    EXPECT_EQ(row->m_flags, 0x212010Bu | 0x8000000u);
    EXPECT_EQ(row->m_topologyMask[0], 0x7E000066u);
    EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypeTraining));

    // Nothing to optimise: refused, nothing stored.
    COptimizationTrainingDialog none(nullptr, Context());
    none.show();
    // Clearing these two is enough to leave the full search with nothing selected.
    for (QCheckBox* box : {none.GetControls().inputs, none.GetControls().memoryDepth})
        box->setChecked(false);
    none.accept();
    EXPECT_EQ(m_boxes.Titles().back(), "Please Select Optimization");
    EXPECT_FALSE(GeneticRow(0, CUDBFieldGeneticData::kTypeTraining));
}

// Starts from a field whose flags do not all suit a value prediction, and checks what the dialog
// shows and what OK writes back.
TEST_F(SettingsDialogs, TrainingOptimisationTopologyKeepsTheAutomaticRatio)
{
    CFieldEdit edit;
    edit.AddOutput();
    edit.m_trainingGenetic.m_flags = 0x200000 | 0x10000 | 0x40000 | 0x20000 | 0x100 | 0xB;
    COptimizationTrainingDialog dialog(&edit, Context());
    dialog.show();
    const auto& w = dialog.GetControls();
    EXPECT_EQ(w.fitness->count(), 2) << "no profit choice for a value prediction";
    // The stored 0x100 has no matching choice in this shorter list, so the first entry is shown
    // instead.
    EXPECT_EQ(w.fitness->currentIndex(), 0) << "a stored profit bit shows as prediction error";
    EXPECT_EQ(w.ratio->currentIndex(), 1);
    // Turning on the topology clears elements and momentum, and sets the ratio back to its first
    // entry and locks it.
    w.topology->click();
    EXPECT_EQ(w.ratio->currentIndex(), 0);
    EXPECT_FALSE(w.elements->isChecked());
    EXPECT_FALSE(w.momentum->isChecked());
    EXPECT_FALSE(w.ratio->isEnabled());
    dialog.accept();
    // The mask covers 0x100 and 0x200. The field came in with 0x100, so OK has to remove it and
    // not just leave it alone.
    EXPECT_EQ(edit.m_trainingGenetic.m_flags & 0x300u, 0u) << "neither profit nor correlation";
    // Not among the flags the field started with, so OK wrote it.
    EXPECT_TRUE(edit.m_trainingGenetic.m_flags & 0x4000000u);
}

// Covers the defaults editor, then the same dialog on a field with its extra checks, and last a
// restore that is cancelled.
TEST_F(SettingsDialogs, SignalOptimisationDefaultsAndFieldChecks)
{
    COptimizationSignalDialog defaults(nullptr, Context());
    defaults.show();
    EXPECT_EQ(defaults.GetWidgets().fitness->currentIndex(), 0);
    // Without a field there are no values to choose from, so this part is hidden.
    EXPECT_TRUE(defaults.GetWidgets().values->isHidden());
    defaults.GetWidgets().fitness->setCurrentIndex(5);
    defaults.accept();
    ASSERT_TRUE(GeneticRow(0, CUDBFieldGeneticData::kTypeSignal));
    EXPECT_EQ(GeneticRow(0, CUDBFieldGeneticData::kTypeSignal)->m_flags, 0x6u);

    CFieldEdit edit;
    CFieldOutputEdit* output = edit.AddOutput();
    output->m_genetic.m_flags = 0x5 | COptimizationSignalDialog::kOptimiseValues;
    edit.m_postProcessingOn = true;
    PlaceOnData(edit, 0x20001);
    edit.m_optimizationStart = DateTime(2005, 1, 3);
    edit.m_optimizationEnd = DateTime(2010, 6, 30);
    COptimizationSignalDialog dialog(&edit, Context());
    dialog.show();
    const auto& w = dialog.GetWidgets();
    EXPECT_EQ(w.fitness->currentIndex(), 1) << "training and testing without cross-validation";
    EXPECT_EQ(w.inputValues->text(), "Input Values");
    // With the input values off nothing is left to optimise, so OK is refused and the same dialog
    // can be corrected and accepted below.
    w.inputValues->setChecked(false);
    dialog.accept();
    EXPECT_EQ(m_boxes.Titles().back(), "Select Values To Optimize");
    EXPECT_TRUE(dialog.isVisible());
    w.inputValues->setChecked(true);
    dialog.accept();
    // Choosing training drops the 0x4 from the field's 0x5, as in the postprocessing dialog, while
    // the bit for optimising values is kept.
    EXPECT_EQ(output->m_genetic.m_flags, 0x1u | COptimizationSignalDialog::kOptimiseValues);

    // Restore moves the stored default range to end at the field's last date.
    database::DefaultOptimizationRange stored;
    stored.end = database::DefaultOptimizationRanges::Anchor();
    // 100 days, a length unlike the field's own range, so the restored dates can be recognised.
    stored.start = stored.end - 100.0;
    database::DefaultOptimizationRanges::Store(m_db, database::kDefaultRangeSignal, 0x20001, stored);
    COptimizationSignalDialog restore(&edit, Context());
    restore.show();
    // No to the question does not stop the range from being restored, as the dates below show.
    m_boxes.QueueAnswer(Answer::No);
    restore.OnRestoreDefaults();
    // 100 days before 30 June 2010 is 22 March 2010: the stored length is kept and its end moved.
    EXPECT_DOUBLE_EQ(restore.m_selectedStart.Value(), DateTime(2010, 6, 30).Value() - 100.0);
    EXPECT_DOUBLE_EQ(restore.m_selectedEnd.Value(), DateTime(2010, 6, 30).Value());
    m_boxes.QueueAnswer(Answer::Yes);
    restore.reject();
    EXPECT_DOUBLE_EQ(edit.m_optimizationStart.Value(), DateTime(2005, 1, 3).Value()) << "Cancel keeps the field";
}

// Every number of the program-wide defaults dialogs, found by walking them with every limit in
// use: what its column or range cannot hold keeps the dialog open, names the field and stores nothing.
TEST_F(SettingsDialogs, EveryNumberEntryOfTheDefaultsDialogsRefusesWhatCannotBeStored)
{
    // Taken from the portfolio when called, so the walk can compare its contents around each
    // refused value.
    const auto snapshot = [this] { return entrywalk::Snapshot(m_db); };
    std::vector<std::unique_ptr<QDialog>> opened;
    opened.push_back(std::make_unique<CGeneticSettingsDialog>(CUDBFieldGeneticData::kTypeSignal, nullptr, Context(),
                                                              nullptr, false));
    opened.push_back(std::make_unique<CPredictionSettingsDialog>(nullptr, Context()));
    opened.push_back(std::make_unique<COptimizationDefaultRangeDialog>(database::kDefaultRangeSignal, Context()));
    for (const auto& dialog : opened) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        // Entries behind a cleared box are disabled and would be missed. The state is tested as
        // the loop goes, so a box enabled by an earlier click is ticked when its turn comes.
        for (QCheckBox* box : dialog->findChildren<QCheckBox*>())
            if (box->isEnabled() && !box->isChecked())
                box->click();
        const std::vector<std::string> walked = entrywalk::ExpectRefusals(
            dialog.get(), m_boxes,
            [&dialog] {
                // Tries OK and reports whether the dialog closed, which tells the walk if the
                // value was accepted or refused.
                dialog->accept();
                return !dialog->isVisible();
            },
            snapshot);
        // Guards against a walk that finds no entries and so passes without testing anything.
        EXPECT_FALSE(walked.empty());
    }

    // The seed of a run, as "Adjust Seed" opens it over these dialogs.
    CSeedDialog seed(&m_boxes);
    seed.m_seed = 42;
    seed.show();
    QApplication::setActiveWindow(&seed);
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &seed, m_boxes,
        [&seed] {
            seed.accept();
            return !seed.isVisible();
        },
        snapshot);
    // Compared with the exact list, so a second number entry added to this dialog would have to be
    // listed here.
    EXPECT_EQ(walked, std::vector<std::string>{"Current Seed"});
    EXPECT_EQ(seed.m_seed, 42) << "a refused seed is not taken";
}

// OK without a change in a defaults dialog stores the defaults of its own search: the brief
// training search keeps 15 minutes and 10 generations, entry/exit signals 5 minutes and 500.
TEST_F(SettingsDialogs, OkWithoutAChangeKeepsTheDefaultsOfTheSearch)
{
    // Names the row to read and the three limits expected in it.
    struct Case {
        long fieldId;
        short type;
        std::int32_t minutes, generations, improvement;
    };
    COptimizationTrainingDialog brief(nullptr, Context());
    brief.m_briefSearch = true;
    brief.show();
    brief.accept();
    COptimizationSignalDialog signal(nullptr, Context());
    signal.show();
    signal.accept();
    // The two searches differ in row and type as well as in numbers, so a dialog that stored the
    // other search's limits would fail here.
    for (const Case& c : {Case{-1, CUDBFieldGeneticData::kTypeTraining, 15, 10, 5},
                          Case{0, CUDBFieldGeneticData::kTypeSignal, 5, 500, 100}}) {
        const auto row = GeneticRow(c.fieldId, c.type);
        ASSERT_TRUE(row) << "type " << c.type;
        EXPECT_EQ(row->m_maximumTime, c.minutes) << "type " << c.type;
        EXPECT_EQ(row->m_maximumGenerations, c.generations) << "type " << c.type;
        EXPECT_EQ(row->m_improvementGenerations, c.improvement) << "type " << c.type;
    }
}

// Cancel of the signal optimisation after OK in its "Genetic Algorithm Settings..." asks, and takes
// the new population back together with the change marks: the field sheet then has nothing to save.
TEST_F(SettingsDialogs, SignalOptimisationCancelTakesBackWhatTheGeneticDialogChanged)
{
    CFieldEdit edit;
    CFieldOutputEdit* output = edit.AddOutput();
    // Fills in the whole set first, since the next line replaces just the flags.
    output->m_genetic.SetDefaultsFor(CUDBFieldGeneticData::kTypeSignal, false, false);
    output->m_genetic.m_flags = 0x5 | COptimizationSignalDialog::kOptimiseValues;
    edit.m_postProcessingOn = true;
    PlaceOnData(edit, 0x20001);
    edit.m_optimizationStart = DateTime(2005, 1, 3);
    edit.m_optimizationEnd = DateTime(2010, 6, 30);
    // Reset after the setup, so that any mark found later comes from the dialogs.
    edit.m_changeLevel = kChangeNone;
    // Remembered before either dialog opens; this is what Cancel has to bring back.
    const short population = output->m_genetic.m_populationSize;

    COptimizationSignalDialog dialog(&edit, Context());
    // Takes the place of running the nested dialog modally, which would wait for a user. The cast
    // to a reference throws if the button opens some other dialog, so a wrong one cannot go
    // unnoticed.
    dialog.m_runDialog = [](QDialog& nested) {
        auto& genetic = dynamic_cast<CGeneticSettingsDialog&>(nested);
        genetic.show();
        genetic.GetControls().population->SetText("40");
        if (genetic.GetControls().population->onLeave)
            genetic.GetControls().population->onLeave();
        genetic.accept();
        return static_cast<int>(QDialog::Accepted);
    };
    dialog.show();
    dialog.GetWidgets().genetic->click();
    // The nested OK writes straight into the field, before the outer dialog is confirmed. The
    // outer Cancel therefore has to restore the old values and cannot simply skip storing.
    ASSERT_EQ(output->m_genetic.m_populationSize, 40) << "the nested OK wrote the population";

    m_boxes.QueueAnswer(Answer::Yes);
    dialog.reject();
    ASSERT_FALSE(m_boxes.Titles().empty());
    EXPECT_EQ(m_boxes.Titles().back(), "Discard changes?") << "the change is asked about";
    EXPECT_EQ(output->m_genetic.m_populationSize, population);
    // Restoring the population is not enough: a leftover mark would make the field look changed.
    EXPECT_EQ(edit.m_changeLevel, kChangeNone);
}

} // namespace
