// The last page of applying a quantiset: an unresolvable quantiset says so in its tree and summary
// and offers Back only; missing external data are named in the summary; the adjustment warning
// comes once per wizard; the saved-weights option clears the re-optimisation.

#include "SignalPageFixture.h"

#include "dialogs/fields/signal/NewFieldSolutionEndPage.h"
#include "fieldmodel/edit/SolutionEdit.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTreeWidget>

namespace {

using dialogs::CNewFieldSolutionEndPage;
using signaltest::FieldPageId;
using signaltest::HostSheet;

class SolutionEndPage : public signaltest::SignalPageTest {
protected:
    CNewFieldSolutionEndPage& Open(bool unboundEntry)
    {
        m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
        CFieldEdit& edit = *m_sheet->GetFieldEdit();
        edit.m_solutionEdit = std::make_unique<CSolutionEdit>();
        if (unboundEntry) {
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
    EXPECT_EQ(page.Summary(), "Error applying this solution. See the advanced options.");
    ASSERT_EQ(page.Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(page.Tree()->topLevelItem(0)->text(0).toStdString(), "This solution cannot be applied.");
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack);
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Additional Adjustment Required"});
    EXPECT_FALSE(page.ModifyInputsButton()->isVisibleTo(&page)) << "its sheet does not exist yet";

    page.OnSetActive();
    EXPECT_EQ(m_boxes.Titles().size(), 1u) << "the warning is not repeated";
}

TEST_F(SolutionEndPage, MissingExternalDataAreNamedAndOptionsReachTheQuantiset)
{
    auto& page = Open(true);
    EXPECT_EQ(page.Summary(), "External data not found. See the advanced options.");
    CSolutionEdit& solution = *m_sheet->GetFieldEdit()->GetSolutionEdit();
    solution.m_reoptimize = true;
    page.OnSetActive();
    EXPECT_TRUE(page.ReoptimizeBox()->isChecked());
    page.WeightsBox()->setEnabled(true);
    page.WeightsBox()->click();
    EXPECT_TRUE(solution.m_useWeightFiles);
    EXPECT_FALSE(solution.m_reoptimize) << "saved weights are used as they are";
    EXPECT_FALSE(page.ReoptimizeBox()->isChecked());
    page.RedundantBox()->click();
    EXPECT_TRUE(solution.m_noMatching);
    EXPECT_TRUE(page.OnWizardFinish());
    EXPECT_TRUE(m_sheet->GetFieldEdit()->m_saveRequested);
}

} // namespace
