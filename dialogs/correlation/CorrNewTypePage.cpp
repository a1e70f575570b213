/*
 * Asks at the start of the wizard which way the correlation is to be looked for and keeps the
 * answer as the kDirectionOtherFields bit of the working flags. The bit sets the radio buttons on
 * the first showing, and Next writes the choice back along with a usable pair of lags for the
 * options page.
 */
#include "dialogs/correlation/CorrNewTypePage.h"
#include "dialogs/common/widgets/ThemedButtons.h"

#include "dialogs/correlation/CorrAnalysisSheet.h"
#include "fieldmodel/edit/FieldEdit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cstdlib>

namespace dialogs {

namespace {
// Upper lag given to settings that have none.
constexpr short kNewAnalysisLead = 4;
} // namespace

CCorrNewTypePage::CCorrNewTypePage() : CCorrPage("Correlation Analysis Wizard")
{
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("This wizard will help you to analyze for correlations between this field and previous or "
                             "future data in other fields you select.",
                             this);
    intro->setWordWrap(true);
    layout->addWidget(intro);
    auto* use = new QLabel("You can use this information to search for effective inputs to predictions. You can also "
                           "use this information to develop financial indicators and entry/exit systems.",
                           this);
    use->setWordWrap(true);
    layout->addWidget(use);
    auto* box = new QGroupBox("What type of analysis would you like to perform?", this);
    auto* inner = new QVBoxLayout(box);
    m_othersAsInputs = new QRadioButton("Determine if other fields may be good inputs for predicting this field.", box);
    m_thisAsInput = new QRadioButton("Determine if this field may be a good input for predicting other fields.", box);
    // Radio buttons in one parent exclude each other, so OnSetActive need only check the second
    // one to clear this.
    m_othersAsInputs->setChecked(true);
    inner->addWidget(m_othersAsInputs);
    inner->addWidget(m_thisAsInput);
    layout->addWidget(box);
    auto* video = dialogs::MakeVideoHelpButton(this);
    connect(video, &QPushButton::clicked, this, [this] { CorrSheet().Context().ShowHelp("Correlation"); });
    layout->addWidget(video, 0, Qt::AlignLeft);
    layout->addStretch(1);
}

std::string CCorrNewTypePage::FormatTitle() const
{
    return "Correlation Analysis: " + FieldEdit().GetOutputName(true);
}

bool CCorrNewTypePage::OnSetActive()
{
    const CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    // Done on the first showing only, so coming back doesn't disturb the choice on screen.
    if (!Visited())
        m_thisAsInput->setChecked((s.flags & CCorrAnalysisSheet::kDirectionOtherFields) != 0);
    CorrSheet().SetWizardButtons(PropertySheet::WizardNext);
    MarkVisited();
    return true;
}

PropertyPage::WizardMove CCorrNewTypePage::OnWizardNext()
{
    CCorrAnalysisSheet::Settings& s = CorrSheet().Working();
    // The minimum has to be settled first, because it tests the lead that the next line replaces.
    // A lead of 0 with a minimum of 3 becomes 0 to 4; a lead of -6 with a minimum of -2 becomes 2
    // to 6. Running Next again leaves these values as they are.
    s.minimumLead = s.lead == 0 ? 0 : static_cast<short>(std::abs(s.minimumLead));
    s.lead = s.lead == 0 ? kNewAnalysisLead : static_cast<short>(std::abs(s.lead));
    if (m_thisAsInput->isChecked())
        s.flags |= CCorrAnalysisSheet::kDirectionOtherFields;
    else
        s.flags &= ~CCorrAnalysisSheet::kDirectionOtherFields;
    return WizardMove::Default();
}

} // namespace dialogs
