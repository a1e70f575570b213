/*
 * Drives the new-field wizard from its type page to the stored field and checks both the page
 * sequence and the results. The sheet runs through the modal hook of the context, so a test
 * supplies the user's steps as a function that presses buttons while the sheet believes it is
 * being executed. Some tests skip the run and step a freshly built sheet directly. Settings
 * written by one sheet stay in the recording host and steer the next one. The longest test
 * continues into the engine and compares the calculated column with means worked out by hand.
 */
#include "FieldDialogFixture.h"

#include "database/portfolio/series/UDBSeriesSet.h"
#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/definitions/selection/FunctionDefSelectHandler.h"
#include "dialogs/fields/FieldDialogTypes.h"
#include "dialogs/fields/FieldFunctionInputsPage.h"
#include "dialogs/fields/FieldFunctionPage.h"
#include "dialogs/fields/NewFieldIntroductionPage.h"
#include "dialogs/fields/NewFieldManualPage.h"
#include "dialogs/fields/NewFieldNamePage.h"
#include "dialogs/fields/NewFieldSheet.h"
#include "dialogs/fields/NewFieldTypePage.h"
#include "engine/processing/FieldProcessing.h"
#include "processing/data/DataUpdateEntry.h"

#include "foundation/dao/DaoRecordset.h"
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <map>
#include <set>

namespace fieldstest {
namespace {

using dialogs::CNewFieldSheet;

// Renders the widget into a picture under the build directory, at a fixed size so that pictures of
// different pages can be compared. An existing directory is no error, and an existing picture is
// replaced.
void SavePicture(QWidget& widget, const std::string& name)
{
    const std::filesystem::path artifacts = testsupport::BuildDir() / "test-artifacts";
    std::filesystem::create_directories(artifacts);
    widget.resize(760, 520);
    EXPECT_TRUE(widget.grab().save(QString::fromStdString((artifacts / name).string())));
}

class NewFieldWizardTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
    }

    // Null when another page is active, so callers must check before using the result.
    template <class Page> Page* Active(CNewFieldSheet& sheet) { return qobject_cast<Page*>(sheet.ActivePage()); }

    long Count(const std::string& table, const std::string& where)
    {
        CDaoRecordset set(&m_db);
        set.m_filter = where;
        set.Open(kScan, "SELECT count(*) FROM [" + table + "]");
        return static_cast<long>(set.GetFieldVariantByIndex(0).AsDouble());
    }

    // Picks a field in the inputs page's tree as a click would.
    static void PickField(dialogs::CFieldFunctionInputsPage& page, long fieldId)
    {
        page.Tree().SetSelectedFieldId(fieldId);
        page.Tree().Reload(true);
    }
};

TEST_F(NewFieldWizardTest, CalculationMadeThroughEveryPageHoldsTheMovingAverage)
{
    // Has to come before the first Context() call, which copies the pool and function database
    // pointers as they are at that moment.
    const long average = UseSeedFunctions();
    long created = 0;
    std::string defaultName;
    // The first run ticks the box that hides the introduction, and the second proves that the
    // setting took effect. The pictures, the created id and the default name come from the first
    // run.
    for (int run = 0; run < 2; ++run) {
        // The proposing start opens on the type page with the calculation preselected, while
        // kWizardCalculation starts past that page.
        CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardProposeCalculation);
        // The sheet's Run() ends up in this function, which plays the user and returns the dialog
        // result.
        m_runModal = [&](QDialog& dialog) {
            // A nested dialog is cancelled, so it cannot run the wizard's steps a second time.
            if (&dialog != &sheet)
                return int(QDialog::Rejected);
            auto* type = Active<dialogs::CNewFieldTypePage>(sheet);
            // ASSERT macros return void and cannot be used in a function returning int, hence the
            // check followed by an explicit return here and below.
            EXPECT_NE(type, nullptr);
            if (!type)
                return int(QDialog::Rejected);
            EXPECT_TRUE(type->Option(dialogs::kWizardCalculation)->isChecked());
            EXPECT_EQ(sheet.PageCount(), 1) << "only the type page until a kind is chosen";
            if (run == 0)
                SavePicture(sheet, "field-wizard-1-type.png");
            EXPECT_TRUE(sheet.PressNext());
            if (run == 0) {
                auto* intro = Active<dialogs::CNewFieldIntroductionPage>(sheet);
                EXPECT_NE(intro, nullptr);
                if (!intro)
                    return int(QDialog::Rejected);
                SavePicture(sheet, "field-wizard-2-introduction.png");
                // Ticking alone stores nothing that the test relies on; the setting is written
                // when the page is left.
                intro->HideBox()->setChecked(true);
                EXPECT_TRUE(sheet.PressNext());
            }
            auto* function = Active<dialogs::CFieldFunctionPage>(sheet);
            EXPECT_NE(function, nullptr) << "the second wizard skips the introduction";
            if (!function)
                return int(QDialog::Rejected);
            function->Chooser().SelectDefinition(static_cast<std::int32_t>(average));
            EXPECT_TRUE(function->Chooser().HasDatabase());
            EXPECT_EQ(function->Chooser().SelectedDefinitionId(), average);
            if (run == 0)
                SavePicture(sheet, "field-wizard-3-function.png");
            EXPECT_TRUE(sheet.PressNext());
            auto* inputs = Active<dialogs::CFieldFunctionInputsPage>(sheet);
            EXPECT_NE(inputs, nullptr);
            if (!inputs)
                return int(QDialog::Rejected);
            // Fails just when Next is enabled while the inputs are still invalid; a disabled
            // button passes whatever the inputs are.
            EXPECT_FALSE(sheet.NextButton()->isEnabled() && !sheet.GetFieldEdit()->AreInputsValid());
            PickField(*inputs, m_close);
            // Moves from "Data", which takes a field, to "Periods", which takes a number, so the
            // page changes to its constant mode.
            inputs->NextInputButton()->click();
            EXPECT_EQ(inputs->Mode(), dialogs::CFieldFunctionInputsPage::kModeConstant);
            // Replaces the definition's default of 14 periods; the sums at the end of the test
            // therefore span ten bars.
            inputs->ConstantEdit()->setText("10");
            if (run == 0)
                SavePicture(sheet, "field-wizard-4-inputs.png");
            EXPECT_TRUE(sheet.PressNext());
            auto* name = Active<dialogs::CNewFieldNamePage>(sheet);
            EXPECT_NE(name, nullptr);
            if (!name)
                return int(QDialog::Rejected);
            // One row for each input of the definition, "Data" and "Periods".
            EXPECT_EQ(name->InputList()->count(), 2);
            if (run == 0)
                defaultName = name->NameBox()->currentText().toStdString();
            if (run == 0)
                SavePicture(sheet, "field-wizard-5-name.png");
            EXPECT_TRUE(sheet.PressFinish());
            return sheet.result();
        };
        ASSERT_EQ(sheet.Run(), QDialog::Accepted) << ::testing::PrintToString(m_boxes.Titles());
        if (run == 0) {
            created = sheet.GetCreatedFieldID();
            // The exact spelling matters, because the wizard skips the introduction for "True" but
            // not for "true".
            EXPECT_EQ(m_host.settings["Hide Intro Calculation"], "True");
        }
    }
    ASSERT_NE(created, 0);
    EXPECT_FALSE(defaultName.empty());
    EXPECT_EQ(m_db.FindFieldId(defaultName, m_series, 0), created) << defaultName;
    // Covers both runs: neither a warning nor a question came up on the way.
    EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(m_boxes.Titles());

    std::int32_t wait = 0;
    // The first run hands the new column to the data manager; here the test does its part.
    if (engine::ProcessField(m_db, static_cast<std::int32_t>(created), 7, wait) == engine::kProcessColumnUpdate) {
        std::string name;
        std::string oldName;
        // The names read here serve twice: the new name for the column to add, and both names with
        // the update kind for clearing the entry.
        const short pending = CDataUpdateEntry::ReadPendingUpdate(&m_db, created, name, oldName);
        CUDBSeriesTable table(&m_db, m_series, 0);
        ASSERT_TRUE(table.OpenOrCreate(true, 0));
        ASSERT_TRUE(CDataUpdateEntry::AddColumn(table, name));
        table.Close();
        // The entry is cleared after the column exists; processing can then get past the column
        // update and calculate.
        ASSERT_TRUE(CDataUpdateEntry::ClearPendingUpdate(&m_db, created, pending, name, oldName));
    }
    // With the column in place this call has to finish the calculation, not ask for another
    // update.
    EXPECT_EQ(engine::ProcessField(m_db, static_cast<std::int32_t>(created), 7, wait), engine::kProcessDone);
    // A message logged by the engine fails the test even if the values come out right.
    for (const auto& message : foundation::App().Messages())
        ADD_FAILURE() << message.text;
    CUDBSeriesSet values(&m_db, m_series, 0);
    values.SelectColumn(defaultName);
    values.Open();
    int bar = 0;
    int compared = 0;
    for (; !values.IsEOF(); values.MoveNext(), ++bar) {
        // A ten-bar window is first complete at bar 9, so bars 0 to 8 are not compared.
        if (bar < 9)
            continue;
        // Worked out independently of the engine. At bar 9 the window covers bars 0 to 9, whose
        // closes add up to about 532.045, giving a mean of about 53.2045.
        double sum = 0.0;
        for (int i = bar - 9; i <= bar; ++i)
            sum += Close(i);
        EXPECT_NEAR(values.GetValueAt(1, true), sum / 10.0, 1e-9) << "bar " << bar;
        ++compared;
    }
    // Without this count an empty series would pass the loop unnoticed; of 60 bars, 51 must have
    // been compared.
    EXPECT_EQ(compared, kBars - 9);
}

} // namespace
} // namespace fieldstest

namespace fieldstest {
namespace {

// Works without the seed functions, since these tests look at pages and settings and calculate
// nothing.
class NewFieldWizardPagesTest : public FieldDialogTest {
protected:
    void SetUp() override
    {
        FieldDialogTest::SetUp();
        dialogs::RegisterCoreFieldPages(m_pages);
    }
    int RunWizard(CNewFieldSheet& sheet, const std::function<int()>& steps)
    {
        // The steps run for this sheet alone. The captured references are needed just while Run()
        // is executing, so passing a temporary function is fine.
        m_runModal = [&](QDialog& dialog) { return &dialog == &sheet ? steps() : int(QDialog::Rejected); };
        return sheet.Run();
    }
};

TEST_F(NewFieldWizardPagesTest, RefusesASeriesThatHoldsTheMostFieldsAndOpensOneBelow)
{
    // Five price fields exist; the series may hold one more field than the others it holds.
    for (int i = 5; i < dialogs::kMaxOtherFieldsOnData - 1; ++i)
        AddRawField("F" + std::to_string(i), m_series);
    {
        // With a limit of L fields the loop has left L - 1, so there is room for exactly one more
        // and the wizard must open.
        CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardCalculation);
        bool shown = false;
        RunWizard(sheet, [&] {
            shown = true;
            // Ends the wizard without creating a field, so the count on the series stays at L - 1.
            sheet.PressCancel();
            return sheet.result();
        });
        EXPECT_TRUE(shown);
        EXPECT_TRUE(m_boxes.Boxes().empty()) << ::testing::PrintToString(m_boxes.Titles());
    }
    AddRawField("Last", m_series);
    CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardCalculation);
    bool shown = false;
    // The steps would return Accepted, so a Rejected result shows that Run() refused by itself,
    // before the sheet was executed.
    EXPECT_EQ(RunWizard(sheet,
                        [&] {
                            shown = true;
                            return int(QDialog::Accepted);
                        }),
              QDialog::Rejected);
    EXPECT_FALSE(shown);
    ASSERT_EQ(m_boxes.Titles(), std::vector<std::string>{"Maximum Number Of Fields"});
    EXPECT_NE(m_boxes.Boxes()[0].text.find(" already contains the maximum number of fields."), std::string::npos);
}

TEST_F(NewFieldWizardPagesTest, PresetOpensOnTheIntroductionUnlessItIsSwitchedOffExactly)
{
    struct Case {
        const char* setting; // nullptr: absent
        bool intro;
    };
    // The setting is compared with its case: "true" still shows the introduction, and "True" alone
    // hides it.
    for (const Case& c : {Case{nullptr, true}, Case{"true", true}, Case{"True", false}}) {
        // The host is shared by the cases, so the previous value must not carry over.
        m_host.settings.clear();
        if (c.setting)
            m_host.settings["Hide Intro Calculation"] = c.setting;
        // Built after the setting is in place, because the start page is chosen during
        // construction; the sheet is inspected without being run.
        CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardCalculation);
        const bool onIntro = qobject_cast<dialogs::CNewFieldIntroductionPage*>(sheet.ActivePage()) != nullptr;
        EXPECT_EQ(onIntro, c.intro) << (c.setting ? c.setting : "absent");
        if (!c.intro) {
            EXPECT_NE(qobject_cast<dialogs::CFieldFunctionPage*>(sheet.ActivePage()), nullptr);
        }
    }
}

TEST_F(NewFieldWizardPagesTest, IntroductionWrittenWhenLeftWithBack)
{
    CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardProposeCalculation);
    // The proposed calculation is already checked on the type page, so Next leads straight to its
    // introduction.
    ASSERT_TRUE(sheet.PressNext());
    auto* intro = qobject_cast<dialogs::CNewFieldIntroductionPage*>(sheet.ActivePage());
    ASSERT_NE(intro, nullptr);
    intro->HideBox()->setChecked(true);
    // Leaving backwards has to save the tick just as Next does, or the user's choice would be
    // lost.
    ASSERT_TRUE(sheet.PressBack());
    EXPECT_EQ(m_host.settings["Hide Intro Calculation"], "True");
    EXPECT_EQ(sheet.PageCount(), 1) << "returning to the type page starts a new sequence";
    // Manual entry has no introduction: its one page follows the type page.
    auto* type = qobject_cast<dialogs::CNewFieldTypePage*>(sheet.ActivePage());
    ASSERT_NE(type, nullptr);
    // Picks another kind on the same sheet, which shows that pages of the abandoned calculation do
    // not linger.
    type->Option(dialogs::kWizardManual)->setChecked(true);
    ASSERT_TRUE(sheet.PressNext());
    EXPECT_EQ(sheet.PageCount(), 2);
    EXPECT_NE(qobject_cast<dialogs::CNewFieldManualPage*>(sheet.ActivePage()), nullptr);
}

TEST_F(NewFieldWizardPagesTest, ManualEntryCreatesARawFieldWithTheTrimmedName)
{
    // The manual preset opens directly on the page for the name, without the type page.
    CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardManual);
    auto* manual = qobject_cast<dialogs::CNewFieldManualPage*>(sheet.ActivePage());
    ASSERT_NE(manual, nullptr);
    const int result = RunWizard(sheet, [&] {
        // Three blanks trim to nothing. Finish is refused with a message and the wizard stays
        // open, so the steps can go on with a proper name.
        manual->NameBox()->setCurrentText("   ");
        EXPECT_FALSE(sheet.PressFinish()) << "blanks only is no name";
        manual->NameBox()->setCurrentText("  Earnings ");
        EXPECT_TRUE(sheet.PressFinish());
        return sheet.result();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Field Name Error"});
    const long created = sheet.GetCreatedFieldID();
    ASSERT_NE(created, 0);
    // Found under "Earnings", although "  Earnings " was typed.
    EXPECT_EQ(m_db.FindFieldId("Earnings", m_series, 0), created);
    // Read from the table itself, so the check covers what was stored and not what the edit holds
    // in memory.
    const long origin = std::stol(Value("SELECT [Origin Flags] FROM [Fields] WHERE [Field ID] = ?",
                                        {foundation::DbValue(static_cast<std::int32_t>(created))}));
    EXPECT_TRUE(origin & kOriginRawData);
    EXPECT_FALSE(origin & kOriginFunction);
}

TEST_F(NewFieldWizardPagesTest, CancelAsksOnlyOnTheKindsPages)
{
    m_host.settings["Hide Intro Manual"] = "True";
    CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardManual);
    RunWizard(sheet, [&] {
        // A refused cancel returns false and leaves the sheet usable, which the next step depends
        // on.
        EXPECT_FALSE(sheet.PressCancel()) << "No keeps the wizard";
        EXPECT_TRUE(sheet.PressBack());
        EXPECT_TRUE(sheet.PressCancel()) << "the type page asks nothing";
        return sheet.result();
    });
    // One title for two cancels: the manual page asked, the type page did not.
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Cancel New Field Creation"});
    EXPECT_EQ(m_db.FindFieldId("Field", m_series, 0), 0);
}

TEST_F(NewFieldWizardPagesTest, KindsWithoutTheirPagesAreNotOffered)
{
    // Proposes a prediction, although the core pages registered in SetUp do not include that kind;
    // the choice falls back to the calculation.
    CNewFieldSheet sheet(Context(), nullptr, m_series, 0, dialogs::kWizardProposePrediction);
    auto* type = qobject_cast<dialogs::CNewFieldTypePage*>(sheet.ActivePage());
    ASSERT_NE(type, nullptr);
    EXPECT_FALSE(type->Option(dialogs::kWizardCommittee)->isVisibleTo(type));
    EXPECT_TRUE(type->Option(dialogs::kWizardCalculation)->isVisibleTo(type));
    EXPECT_TRUE(type->Option(dialogs::kWizardManual)->isEnabled());
    EXPECT_TRUE(type->Option(dialogs::kWizardCalculation)->isChecked()) << "the proposed kind is not there yet";

    // The offered kinds close up in their column: no empty row where a hidden kind stood.
    auto* grid = qobject_cast<QGridLayout*>(type->Option(dialogs::kWizardCalculation)->parentWidget()->layout());
    // The grid is taken from the parent of an option, so this fails if the options are laid out in
    // some other way.
    ASSERT_NE(grid, nullptr);
    // Rows are collected by column, because the options may stand in several columns and each has
    // to be free of gaps on its own.
    std::map<int, std::set<int>> rowsByColumn;
    for (int kind = 0; kind < dialogs::kWizardKindCount; ++kind) {
        QRadioButton* option = type->Option(kind);
        int row = -1, column = -1, rowSpan = 0, columnSpan = 0;
        // indexOf() gives -1 for a widget that is not in the layout. Hiding alone would keep the
        // cell, so a hidden option must have been taken out.
        const int index = grid->indexOf(option);
        if (!option->isVisibleTo(type)) {
            EXPECT_EQ(index, -1) << "a hidden kind keeps no cell: " << kind;
            continue;
        }
        grid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        rowsByColumn[column].insert(row);
    }
    // Rows count from 0, so a column without gaps ends at its size minus one: rows 0, 1, 2 give 2
    // = 3 - 1, while rows 0 and 2 would give 2 against 1.
    for (const auto& [column, rows] : rowsByColumn)
        EXPECT_EQ(*rows.rbegin(), static_cast<int>(rows.size()) - 1) << "rows of column " << column;
}

} // namespace
} // namespace fieldstest
