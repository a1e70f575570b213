// The multi-field dialog: one fitness setting and one trading style reach ten committees in one
// task; a field deleted while the dialog was open is skipped, counted and reported, and the task
// ends failed; a selection without qualifying fields is refused; the distribution text follows
// the template's set order.

#include "SignalPageFixture.h"

#include "database/common/MarketType.h"
#include "database/portfolio/values/UDBTradingStyleData.h"
#include "dialogs/fields/signal/MultiFieldDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

namespace {

using dialogs::CMultiFieldDialog;

// Checks how the multi-field dialog applies one choice of options to several stored fields. The
// tests store committees through AddCommittees, build the dialog over their ids and call
// OnInitDialog before they touch a control. accept() does the saving, so LastOutcome, the task
// records of m_locks and the message boxes are compared after it. Stored then reads fields back
// from the database, which shows what was really written rather than what the dialog holds.
class MultiFieldDialog : public signaltest::SignalPageTest {
protected:
    // Committees of the series' signal, saved as the wizard saves them; their ids.
    CIDList AddCommittees(int count)
    {
        CIDList ids;
        for (int i = 0; i < count; ++i) {
            CFieldEdit edit;
            // Field id 0 together with a series id starts a new field on that series; Stored
            // passes a field id and no series to load an existing one.
            EXPECT_TRUE(edit.Load(nullptr, 0, m_series, 0, 0));
            edit.ConvertToCommittee();
            edit.AddInput(m_signal, "Sig", 0x10, 0, 1, 0);
            // Names count from 0, so ids[1] belongs to "Committee 1", the name the skipped field
            // is reported under.
            edit.GetCurrentOutput()->m_name = "Committee " + std::to_string(i);
            // No wizard runs here, so the mark that finishing one would leave is set by hand
            // before Save.
            edit.m_saveRequested = true;
            EXPECT_TRUE(edit.Save(0, 3, nullptr)) << edit.m_errorText;
            ids.push_back(edit.GetPrimaryOutputFieldID(false));
        }
        return ids;
    }
    CFieldEdit Stored(long id)
    {
        CFieldEdit edit;
        EXPECT_TRUE(edit.Load(nullptr, id, 0, 0, 0));
        return edit;
    }
    void ChooseStockStyle(CMultiFieldDialog& dialog)
    {
        dialog.StyleBox()->click();
        const int stock = dialog.StyleCombo()->findText("Default Stock/ETF Trading Style");
        // findText gives -1 for a missing entry; the assertion leaves the helper before -1 could
        // clear the combo's selection.
        ASSERT_GE(stock, 0);
        dialog.StyleCombo()->setCurrentIndex(stock);
    }
};

TEST_F(MultiFieldDialog, OneSettingReachesTenFieldsInOneTask)
{
    CIDList ids = AddCommittees(10);
    ids.push_back(m_signal); // raw data: not modifiable here
    CMultiFieldDialog dialog(ids, Fields());
    // Eleven ids go in and ten qualify; the signal is already left out before OnInitDialog.
    ASSERT_EQ(dialog.Qualifying().size(), 10u);
    ASSERT_TRUE(dialog.OnInitDialog());
    const long stock = m_db.GetDefaultTradingStyleId(kMarketStockEtf, false, false);

    dialog.FitnessBox()->click();
    dialog.FitnessCombo()->setCurrentIndex(3); // the testing set
    ChooseStockStyle(dialog);
    dialog.ActionCombo()->setCurrentIndex(CMultiFieldDialog::kNoAction);
    // Read directly before accept(), so the next number handed out is the dialog's own task.
    const auto tasksBefore = m_locks->m_lastTask;
    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.LastOutcome().saved, 10);
    EXPECT_TRUE(dialog.LastOutcome().skipped.empty());
    // The dialog's task is the first one made; the saves' own steps run below it.
    const auto task = tasksBefore + 1;
    // Presence is asserted first, because indexing the map with an absent task would insert false
    // and the check below would pass for nothing.
    ASSERT_EQ(m_locks->completed.count(task), 1u);
    EXPECT_FALSE(m_locks->completed[task]);
    // The loop stops at ten because ids[10] is the signal, which the dialog does not change.
    for (std::size_t i = 0; i < 10; ++i) {
        CFieldEdit edit = Stored(ids[i]);
        // The mask keeps the low twelve bits, so 0x804 is compared without the higher flags.
        EXPECT_EQ(edit.GetCurrentOutput()->m_genetic.m_flags & 0xFFF, 0x804u) << i;
        EXPECT_EQ(edit.GetTradingStyle()->m_tradingStyleId, stock) << i;
    }
    EXPECT_TRUE(m_boxes.Boxes().empty());
}

TEST_F(MultiFieldDialog, AFieldThatNoLongerLoadsIsSkippedAndReported)
{
    const CIDList ids = AddCommittees(3);
    const auto tasksBefore = m_locks->m_lastTask;
    CMultiFieldDialog dialog(ids, Fields());
    ASSERT_TRUE(dialog.OnInitDialog());
    // Deleted after OnInitDialog, so the dialog has already accepted the field and finds it gone
    // only while saving.
    m_db.DeleteField(ids[1], true);
    dialog.FitnessBox()->click();
    dialog.FitnessCombo()->setCurrentIndex(1);
    dialog.accept();

    EXPECT_EQ(dialog.LastOutcome().saved, 2);
    EXPECT_EQ(dialog.LastOutcome().skipped, std::vector<std::string>{"Committee 1"});
    ASSERT_EQ(m_locks->completed.count(tasksBefore + 1), 1u);
    // true marks a task that ended with a failure, even though two of the three fields were saved.
    EXPECT_TRUE(m_locks->completed[tasksBefore + 1]) << "the task does not end as if all went well";
    ASSERT_EQ(m_boxes.Titles(), std::vector<std::string>{"Fields Not Modified"});
    EXPECT_NE(m_boxes.Boxes()[0].text.find("1 of the 3 selected fields"), std::string::npos);
    // ids[2] comes after the skipped field, so its new setting shows that the run goes on past a
    // failure.
    EXPECT_EQ(Stored(ids[2]).GetCurrentOutput()->m_genetic.m_flags & 0xF, 1u);
    // The count is 0 both when the row is gone and when it is still marked with 3. NULL needs its
    // own test, since in SQL a comparison of NULL with 3 is never true.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Fields] WHERE [Field ID] = " + std::to_string(ids[1]) +
                    " AND ([Pending Update Type] IS NULL OR [Pending Update Type] <> 3)"),
              "0")
        << "the deleted field is not written back";
}

TEST_F(MultiFieldDialog, RefusesSelectionsWithoutQualifyingFieldsAndNothingCheckedSavesNothing)
{
    CMultiFieldDialog none({m_signal}, Fields());
    EXPECT_FALSE(none.OnInitDialog());
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"No Selected Fields Can Be Modified"});

    const CIDList ids = AddCommittees(2);
    CMultiFieldDialog dialog(ids, Fields());
    ASSERT_TRUE(dialog.OnInitDialog());
    const auto tasksBefore = m_locks->m_lastTask;
    dialog.accept();
    EXPECT_EQ(m_locks->m_lastTask, tasksBefore) << "no option checked: no task, no save";
}

TEST_F(MultiFieldDialog, TheDistributionFollowsTheTemplatesSetOrder)
{
    const CIDList ids = AddCommittees(1);
    CMultiFieldDialog dialog(ids, Fields());
    ASSERT_TRUE(dialog.OnInitDialog());
    dialog.Template()->m_crossValidationPercent = 20;
    dialog.Template()->m_testingPercent = 20;
    // Clears the low four bits before setting 1, so the other optimization flags keep their
    // values.
    dialog.Template()->m_optimizationFlags = (dialog.Template()->m_optimizationFlags & ~0xF) | 1;
    dialog.UpdateDistributionText();
    // Training gets what the other two sets leave: 100 - 20 - 20 = 60.
    EXPECT_EQ(dialog.DistributionText()->text().toStdString(), "Testing (20%)  |  Validation (20%)  |  Training (60%)");
}

} // namespace
