// The last page of applying a quantiset: an unresolvable quantiset says so in its tree and summary
// and offers Back only; missing external data are named in the summary; the adjustment warning
// comes once per wizard; the saved-weights option clears the re-optimisation.

#include "SignalPageFixture.h"

#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/fields/SolutionInputSheet.h"
#include "dialogs/fields/signal/NewFieldSolutionDataPage.h"
#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"
#include "dialogs/fields/signal/QuantisetSummaryBox.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

using dialogs::CNewFieldSolutionEndPage;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Checks the last page of applying a quantiset. Open builds a wizard sheet over the fixture's
// series with a solution that is not marked as resolved, adds one unbound entry on request, and
// then adds the page, which fills its summary and tree at once. Tests that change the solution or
// the output directly call OnSetActive to make the page read them again; clicks on its boxes go
// the other way, into the solution. The input assignment sheet runs through handlers queued in
// m_runs.
class SolutionEndPage : public signaltest::SignalPageTest {
protected:
    CNewFieldSolutionEndPage& Open(bool unboundEntry)
    {
        m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
        CFieldEdit& edit = *m_sheet->GetFieldEdit();
        edit.m_solutionEdit = std::make_unique<CSolutionEdit>();
        if (unboundEntry) {
            // The entry gets a name and no data id, so it counts as unbound and leads to the
            // "External data not found" summary.
            auto entry = std::make_unique<CSolutionDataEdit>();
            entry->m_name = "MSFT";
            edit.m_solutionEdit->m_data.push_back(std::move(entry));
        }
        return m_sheet->Add<CNewFieldSolutionEndPage>(FieldPageId::NewSolutionEnd);
    }

    std::unique_ptr<HostSheet> m_sheet;
};

TEST_F(SolutionEndPage, AQuantisetThatCannotBeAppliedSaysSoOnce)
{
    auto& page = Open(false);
    EXPECT_EQ(page.Title().toStdString(), "Apply a Quantiset for AAA: Create Fields");
    // With no entry and no resolved solution the general error is shown; an unbound entry gives
    // the message about external data instead.
    EXPECT_EQ(page.Summary(), "Error applying this solution. See the advanced options.");
    ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(page.Tree()->topLevelItem(0)->text(0).toStdString(), "This solution cannot be applied.");
    // Equality with the single flag means that neither Next nor Finish is offered.
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack);
    // The box has already come up while the page was opened, before any further activation.
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Additional Adjustment Required"});
    page.ShowAdvanced(true);
    EXPECT_TRUE(page.ModifyInputsButton()->isVisibleTo(&page)) << "the data page of its sheet is registered";

    page.OnSetActive();
    EXPECT_EQ(m_boxes.Titles().size(), 1u) << "the warning is not repeated";
}

// The quantiset's name and description come from its file: shown as they stand, never as markup.
TEST_F(SolutionEndPage, TheQuantisetIsDescribedInPlainText)
{
    auto& page = Open(false);
    CFieldOutputEdit* output = m_sheet->GetFieldEdit()->GetCurrentOutput();
    // Asserted before use, since the test would otherwise write through a null pointer.
    ASSERT_NE(output, nullptr);
    output->m_description = "<b>Trend</b> <i>follower</i>";
    page.OnSetActive();
    auto* box = page.findChild<dialogs::QuantisetSummaryBox*>();
    ASSERT_NE(box, nullptr);
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text().toStdString(), "<b>Trend</b> <i>follower</i>");
    // text() returns the tags in any format, so the comparison above cannot tell whether they are
    // rendered. The plain format is what keeps the label from reading them as markup.
    for (const QLabel* label : labels)
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

TEST_F(SolutionEndPage, MissingExternalDataAreNamedAndOptionsReachTheQuantiset)
{
    auto& page = Open(true);
    EXPECT_EQ(page.Summary(), "External data not found. See the advanced options.");
    CSolutionEdit& solution = *m_sheet->GetFieldEdit()->GetSolutionEdit();
    // Set behind the page's back, so the check box follows only after the next OnSetActive.
    solution.m_reoptimize = true;
    page.OnSetActive();
    EXPECT_TRUE(page.ReoptimizeBox()->isChecked());
    // A click on a disabled box has no effect in Qt, so the box is enabled by hand first.
    page.WeightsBox()->setEnabled(true);
    page.WeightsBox()->click();
    EXPECT_TRUE(solution.m_useWeightFiles);
    EXPECT_FALSE(solution.m_reoptimize) << "saved weights are used as they are";
    EXPECT_FALSE(page.ReoptimizeBox()->isChecked());
    page.RedundantBox()->click();
    EXPECT_TRUE(solution.m_noMatching);
    // Called on the page itself, past the sheet's buttons. It only leaves the request to save; no
    // field is written in this test.
    EXPECT_TRUE(page.OnWizardFinish());
    EXPECT_TRUE(m_sheet->GetFieldEdit()->m_saveRequested);
}

// "Modify Input Assignments..." binds the external data in a sheet over a copy of the wizard's
// edit: Cancel leaves the wizard's edit alone, OK brings the binding back and recomputes the page.
TEST_F(SolutionEndPage, TheInputAssignmentSheetBindsDataOnlyWhenItEndsWithOk)
{
    testsupport::PortfolioBuilder(m_db).AddToGroup(m_series, 1);
    auto& page = Open(true);
    page.ShowAdvanced(true);
    CSolutionEdit& solution = *m_sheet->GetFieldEdit()->GetSolutionEdit();
    solution.m_resolved = true;
    std::vector<std::string> titles;
    // Plays the user for one modal run. The result passed in decides between OK and Cancel and is
    // returned as the outcome of the run.
    const auto bindFirstEntry = [&](QDialog& dialog, int result) {
        titles.push_back(dialog.windowTitle().toStdString());
        auto* sheet = dynamic_cast<dialogs::CSolutionInputSheet*>(&dialog);
        EXPECT_NE(sheet, nullptr);
        // The handler returns an int, so the fatal ASSERT macros, which return nothing, cannot be
        // used; it reports the failure and gives up with Rejected.
        if (!sheet)
            return int(QDialog::Rejected);
        auto* data = dynamic_cast<dialogs::CNewFieldSolutionDataPage*>(sheet->ActivePage());
        EXPECT_NE(data, nullptr) << "the external data come first";
        if (!data)
            return int(QDialog::Rejected);
        data->Tree()->expandAll();
        for (QTreeWidgetItemIterator it(data->Tree()); *it; ++it) {
            const dialogs::SelectionNode* node = data->Tree()->NodeOf(*it);
            if (node && node->data.seriesId == m_series && node->data.id == 0)
                data->Tree()->setCurrentItem(*it);
        }
        data->SelectButton()->click();
        // The binding is in the sheet's own edit in both runs, so what differs afterwards comes
        // from OK or Cancel alone.
        EXPECT_EQ(sheet->GetFieldEdit()->GetSolutionEdit()->m_data[0]->m_dataId, m_series);
        if (result == QDialog::Accepted)
            EXPECT_TRUE(sheet->PressOk());
        else
            sheet->PressCancel();
        return result;
    };
    // Must be queued before the click, because the sheet is run while the button's handler is
    // still working.
    m_runs.push_back([&](QDialog& dialog) { return bindFirstEntry(dialog, QDialog::Rejected); });
    page.ModifyInputsButton()->click();
    EXPECT_EQ(solution.m_data[0]->m_dataId, 0) << "a cancelled sheet changes nothing";
    EXPECT_EQ(page.Summary(), "External data not found. See the advanced options.");

    m_runs.push_back([&](QDialog& dialog) { return bindFirstEntry(dialog, QDialog::Accepted); });
    page.ModifyInputsButton()->click();
    // Fetched again, because OK may have put another solution into the wizard's edit; the
    // reference taken earlier is not used from here on.
    CSolutionEdit& after = *m_sheet->GetFieldEdit()->GetSolutionEdit();
    ASSERT_EQ(after.m_data.size(), 1u);
    EXPECT_EQ(after.m_data[0]->m_dataId, m_series);
    EXPECT_NE(page.Summary(), "External data not found. See the advanced options.") << "recomputed";
    // The handler ran twice, so the same title is expected two times.
    EXPECT_EQ(titles, std::vector<std::string>(2, "Modify Quantiset Input Assignments"));
}

} // namespace
