#include "dialogs/correlation/CorrPage.h"

#include "dialogs/correlation/CorrAnalysisSheet.h"

namespace dialogs {

void CCorrPage::Attach(CCorrAnalysisSheet* sheet, CFieldEdit* fieldEdit)
{
    m_sheet = sheet;
    m_fieldEdit = fieldEdit;
    if (sheet && sheet->GetMode() == PropertySheet::Mode::Wizard)
        SetTitle(QString::fromStdString(FormatTitle()));
}

} // namespace dialogs
