// The committee page: a committee of three signals is made through the wizard page and saved;
// votes add up for a member chosen twice; an optimal signal needs consent; removing the last value
// member turns signal optimisation on; the member dialog sets votes and hold processing.

#include "SignalPageFixture.h"

#include "EntryWalk.h"

#include "dialogs/common/selection/SelectionTreeCtrl.h"
#include "dialogs/fields/signal/FieldCommitteePage.h"
#include "dialogs/fields/signal/ModifyCommitteeDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace {

using dialogs::CFieldCommitteePage;
using dialogs::CModifyCommitteeDialog;
using signaltest::Answer;
using signaltest::FieldPageId;
using signaltest::HostSheet;

// Drives the committee page through its own widgets and then reads the field edit that the sheet
// holds, which is where members and votes live until a save. Open has to run first, because Add
// and Edit work on the sheet it creates. Add turns selected tree items into inputs of that edit,
// and an input's m_samples is the member's vote count. The member dialog is reached through the
// Modify button, with a runModify callback acting as its user. The refusal tests hand EntryWalk
// one function that submits and one that reads the state which must not change.
class FieldCommitteePage : public signaltest::SignalPageTest {
protected:
    // Field id 0 together with m_series asks for a new field on that series. The sheet is kept in
    // a member because the returned page is used long after this method ends.
    CFieldCommitteePage& Open()
    {
        m_sheet = std::make_unique<HostSheet>(true, Fields(), 0, m_series, 0);
        return m_sheet->Add<CFieldCommitteePage>(FieldPageId::Committee);
    }
    // Selects the tree's items of these names and presses "Add Selected Field" with the votes.
    void Add(CFieldCommitteePage& page, const std::vector<std::string>& names, const std::string& votes = "1")
    {
        // Without this, names picked by an earlier call would be added once more and gain votes
        // the test did not ask for.
        page.Tree()->clearSelection();
        for (const std::string& name : names) {
            QTreeWidgetItem* item = page.Tree()->FindItem(name);
            // A fatal assertion leaves only this helper, not the test that called it: the button
            // is then not pressed and the caller's own checks fail as well.
            ASSERT_NE(item, nullptr) << name;
            item->setSelected(true);
            // The explicit Select command adds to the selection. Left out, Qt would derive a
            // command from the selection mode and could drop the names picked before.
            page.Tree()->setCurrentItem(item, 0, QItemSelectionModel::Select);
        }
        page.VotesEdit()->setText(QString::fromStdString(votes));
        page.AddButton()->click();
    }
    CFieldEdit& Edit() { return *m_sheet->GetFieldEdit(); }

    std::unique_ptr<HostSheet> m_sheet;
};

TEST_F(FieldCommitteePage, ACommitteeOfThreeSignalsIsMadeAndSaved)
{
    const long second = AddSignal("Sig2");
    const long third = AddSignal("Sig3");
    CFieldCommitteePage& page = Open();
    EXPECT_EQ(page.Title().toStdString(), "Create a Committee for AAA: Select Fields");
    // An empty committee still fills one row with this text, so the row count equals the number of
    // inputs only once there is a member.
    EXPECT_EQ(page.Members()->item(0)->text().toStdString(), "No inputs specified.");
    // Next is withheld while the committee has no members; it is offered further down, after the
    // adds.
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack);

    Add(page, {"Sig", "Sig2"});
    Add(page, {"Sig3"}, "2");
    // Sig3 came in with 2 votes and is chosen again with 3, so its one input ends at 2 + 3 = 5 and
    // the committee stays at three inputs.
    Add(page, {"Sig3"}, "3");
    ASSERT_EQ(Edit().GetInputs().size(), 3u);
    EXPECT_EQ(Edit().GetInputs()[2]->m_sourceFieldId, third);
    EXPECT_EQ(Edit().GetInputs()[2]->m_samples, 5) << "a member chosen again gains votes";
    EXPECT_EQ(page.Members()->count(), 3);
    EXPECT_TRUE(page.OptimizeBox()->isChecked()) << "a committee of signals optimises its signal";
    EXPECT_EQ(m_sheet->WizardButtons(), dialogs::PropertySheet::WizardBack | dialogs::PropertySheet::WizardNext);

    // The edit is read after the page has agreed to be left; by then the checked optimise box
    // shows up as m_postProcessingOn.
    ASSERT_TRUE(page.OnKillActive());
    EXPECT_TRUE(Edit().m_postProcessingOn);
    EXPECT_EQ(page.OnWizardNext().kind, dialogs::PropertyPage::WizardMove::Kind::Default);
    EXPECT_EQ(m_sheet->m_rebuilds, 1);

    // The test saves the edit directly instead of finishing the wizard, so it sets the save
    // request itself.
    Edit().m_saveRequested = true;
    ASSERT_TRUE(Edit().Save(0, 3, nullptr)) << Edit().m_errorText;
    const long field = Edit().GetPrimaryOutputFieldID(false);
    // A second edit is loaded from the saved field, so the checks below cannot be met by values
    // that merely stayed in the first one.
    CFieldEdit stored;
    ASSERT_TRUE(stored.Load(nullptr, field, 0, 0, 0));
    EXPECT_TRUE(stored.IsCommittee());
    ASSERT_EQ(stored.GetInputs().size(), 3u);
    EXPECT_EQ(stored.GetInputs()[0]->m_sourceFieldId, m_signal);
    EXPECT_EQ(stored.GetInputs()[1]->m_sourceFieldId, second);
    EXPECT_EQ(stored.GetInputs()[2]->m_samples, 5);
}

TEST_F(FieldCommitteePage, OptimalSignalsNeedConsentAndValueMembersStopOptimisation)
{
    AddField("Optimal", kOriginOptimalSignal | kOriginPrimaryOutput | kOriginHasInputs, m_series, 0, kFieldTypeSignal);
    AddSignal("Level", kFieldTypeValue);
    CFieldCommitteePage& page = Open();
    // Queued before the add, because the question comes up while the button's click is still
    // running.
    m_boxes.QueueAnswer(Answer::No);
    Add(page, {"Optimal", "Sig"});
    EXPECT_EQ(m_boxes.Titles(), std::vector<std::string>{"Use Optimal Signal in Committee?"});
    ASSERT_EQ(Edit().GetInputs().size(), 1u) << "the declined optimal signal is skipped, the other is added";
    EXPECT_TRUE(page.OptimizeBox()->isChecked());

    Add(page, {"Level"});
    EXPECT_FALSE(page.OptimizeBox()->isChecked()) << "a value member ends signal optimisation";
    // The box is locked as well as cleared, so optimisation cannot be switched on while a value
    // member is present.
    EXPECT_FALSE(page.OptimizeBox()->isEnabled());

    page.Members()->clearSelection();
    // Sig was added first and Level second, so row 1 is the value member. Clearing the selection
    // beforehand keeps Sig out of the removal.
    page.Members()->item(1)->setSelected(true);
    page.RemoveButton()->click();
    EXPECT_EQ(Edit().GetInputs().size(), 1u);
    EXPECT_TRUE(page.OptimizeBox()->isChecked()) << "removing the last value member turns it back on";
}

TEST_F(FieldCommitteePage, TheMemberDialogSetsVotesAndHoldProcessing)
{
    AddSignal("Sig2");
    CFieldCommitteePage& page = Open();
    Add(page, {"Sig", "Sig2"});
    page.Members()->selectAll();
    // The page passes its prepared dialog to this callback and takes the returned result as the
    // user's choice. Calling accept, rather than returning a fixed code, lets the dialog's own
    // handling of the values run.
    page.runModify = [](CModifyCommitteeDialog& dialog) {
        EXPECT_EQ(dialog.GetValues().caption, "Multiple Committee Members");
        EXPECT_TRUE(dialog.HoldCombo()->isVisibleTo(&dialog)) << "both members hold alike";
        dialog.VotesEdit()->setText("0");
        dialog.HoldCombo()->setCurrentIndex(CModifyCommitteeDialog::kHoldSignal);
        dialog.accept();
        return dialog.result();
    };
    page.ModifyButton()->click();
    for (const auto& input : Edit().GetInputs()) {
        EXPECT_EQ(input->m_samples, 1) << "no votes become one";
        EXPECT_EQ(input->m_processingFlags, 0x30u);
        EXPECT_EQ(input->m_processingSize, 100) << "holding the signal stores 100";
    }

    // Members whose hold settings differ: only the votes can be changed.
    Edit().GetInputs()[1]->m_processingFlags = 0x10;
    // Member 0 still has flags 0x30 and size 100 from the first round while member 1 now has 0x10
    // and 0, so the two no longer agree.
    Edit().GetInputs()[1]->m_processingSize = 0;
    page.Members()->selectAll();
    page.runModify = [](CModifyCommitteeDialog& dialog) {
        EXPECT_FALSE(dialog.HoldCombo()->isVisibleTo(&dialog));
        // The hold entry is filled although its combo is hidden. Accepting caps 150 to 99 in the
        // dialog's values, yet the members keep 100 and 0, because differing hold settings are not
        // written back.
        dialog.HoldEdit()->setText("150");
        dialog.VotesEdit()->setText("4");
        dialog.accept();
        EXPECT_EQ(dialog.GetValues().hold, "99") << "the hold value is capped";
        return dialog.result();
    };
    page.ModifyButton()->click();
    EXPECT_EQ(Edit().GetInputs()[0]->m_samples, 4);
    EXPECT_EQ(Edit().GetInputs()[0]->m_processingSize, 100) << "hold settings untouched";
    EXPECT_EQ(Edit().GetInputs()[1]->m_processingSize, 0);
}

// The votes of the members to add, walked as the page shows them: what their column cannot hold is
// refused by name at "Add Selected Field" and no member is added.
TEST_F(FieldCommitteePage, TheVotesToAddRefuseWhatTheirColumnCannotHold)
{
    CFieldCommitteePage& page = Open();
    m_sheet->show();
    // Qt gives keyboard focus only within the active window, so the sheet is shown and activated
    // before its entries are walked.
    QApplication::setActiveWindow(m_sheet.get());
    QTreeWidgetItem* signal = page.Tree()->FindItem("Sig");
    ASSERT_NE(signal, nullptr);
    // With no item selected the button would have nothing to add, and every value would look
    // refused for the wrong reason.
    page.Tree()->setCurrentItem(signal, 0, QItemSelectionModel::Select);
    // Members stay in the edit until a save, so the database snapshot alone would miss one that
    // was added; the input count is put in front of it.
    const auto members = [this] { return std::to_string(Edit().GetInputs().size()) + entrywalk::Snapshot(m_db); };
    const std::vector<std::string> walked = entrywalk::ExpectRefusals(
        &page, m_boxes,
        [&page, this] {
            // Acceptance is judged by a growing input count. That works while Sig is not yet a
            // member, since adding a member again raises its votes and not the count.
            const std::size_t before = Edit().GetInputs().size();
            page.AddButton()->click();
            return Edit().GetInputs().size() != before;
        },
        members);
    EXPECT_EQ(walked, std::vector<std::string>{"Number of Votes"});
}

// The member dialog's numbers, walked as the Modify button opens it: what a vote count or a hold
// percent cannot hold is refused with its name, the dialog stays and the members keep theirs.
TEST_F(FieldCommitteePage, TheMemberDialogRefusesWhatItsNumbersCannotHold)
{
    AddSignal("Sig2");
    CFieldCommitteePage& page = Open();
    Add(page, {"Sig", "Sig2"}, "2");
    page.Members()->selectAll();
    const std::string before = entrywalk::Snapshot(m_db);
    std::vector<std::string> walked;
    page.runModify = [&](CModifyCommitteeDialog& dialog) {
        // Decay by percent brings the second number into play, which the walk then reports as
        // "Decay Value by %".
        dialog.HoldCombo()->setCurrentIndex(CModifyCommitteeDialog::kDecayPercent);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        walked = entrywalk::ExpectRefusals(
            &dialog, m_boxes,
            [&dialog] {
                // A successful accept hides the dialog, so one that is still visible has refused
                // the value.
                dialog.accept();
                return !dialog.isVisible();
            },
            [this] { return entrywalk::Snapshot(m_db); });
        // The refusals leave the dialog open, so it is closed here with a rejected result and the
        // page has nothing to apply.
        dialog.reject();
        return dialog.result();
    };
    page.ModifyButton()->click();
    EXPECT_EQ(walked, (std::vector<std::string>{"Number of Votes", "Decay Value by %"}));
    // The votes are checked on the inputs themselves, because the database snapshot does not cover
    // members that have not been saved.
    for (const auto& input : Edit().GetInputs())
        EXPECT_EQ(input->m_samples, 2);
    EXPECT_EQ(entrywalk::Snapshot(m_db), before);
}

} // namespace
