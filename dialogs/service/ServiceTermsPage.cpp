#include "dialogs/service/ServiceTermsPage.h"

#include "dialogs/sheet/PropertySheet.h"
#include "foundation/AppServices.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <fstream>

namespace dialogs {

namespace {

// Lines shorter than this are headings.
constexpr size_t kHeadingLength = 80;

} // namespace

CServiceTermsPage::CServiceTermsPage(CServiceManager& engine, DialogServices& dialogs)
    : CServicePage("Register for the Solution Service: Terms and Conditions", engine, dialogs)
{
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(
        "The following terms and conditions are associated with registering for the Solution Service.", this);
    auto* groupLayout = new QVBoxLayout(group);
    m_terms = new QTextEdit(group);
    m_terms->setReadOnly(true);
    m_terms->setAcceptRichText(false);
    groupLayout->addWidget(m_terms);
    m_accept = new QCheckBox("I accept these terms and conditions.", group);
    groupLayout->addWidget(m_accept);
    layout->addWidget(group);
    connect(m_accept, &QCheckBox::toggled, this, [this] { UpdateButtons(); });
}

bool CServiceTermsPage::OnSetActive()
{
    if (!m_filled) {
        m_filled = true;
        std::ifstream in(foundation::App().GetInstallDirectory() + "ServiceAgreement.txt");
        if (!in) {
            m_terms->setPlainText("The Solution Service terms and conditions document could not be found.\n\n Please "
                                  "reinstall Orvanta or contact Brelwick for a workaround.");
            m_accept->setEnabled(false);
        } else {
            QTextCursor cursor(m_terms->document());
            std::string line;
            while (std::getline(in, line)) {
                const QString text = QString::fromStdString(line).trimmed();
                QTextCharFormat format;
                const bool heading = !text.isEmpty() && static_cast<size_t>(text.size()) < kHeadingLength;
                format.setFontWeight(heading ? QFont::Bold : QFont::Normal);
                format.setFontUnderline(heading);
                cursor.insertText(text, format);
                cursor.insertText("\n", QTextCharFormat());
            }
            m_terms->moveCursor(QTextCursor::Start);
        }
    }
    UpdateButtons();
    return true;
}

void CServiceTermsPage::UpdateButtons()
{
    if (Sheet())
        Sheet()->SetWizardButtons(m_accept->isChecked() ? PropertySheet::WizardBack | PropertySheet::WizardNext
                                                        : PropertySheet::WizardBack);
}

} // namespace dialogs
