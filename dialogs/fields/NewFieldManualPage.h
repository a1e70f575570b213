#pragma once

#include "dialogs/fields/FieldPage.h"

class QComboBox;
class QLineEdit;

namespace dialogs {

// The only page of the manual-entry kind: the edit becomes a raw-data field of its series, and the
// user names it and picks its display format.
class CNewFieldManualPage : public CFieldPage {
    Q_OBJECT
public:
    explicit CNewFieldManualPage(const FieldContext& context, QWidget* parent = nullptr);

    QComboBox* NameBox() const { return m_name; }
    QComboBox* FormatList() const { return m_formats; }

    bool OnSetActive() override;
    bool OnWizardFinish() override;
    void SetWizardTitle() override;

private:
    QComboBox* m_name; // a plain text box: no default names are offered
    QComboBox* m_formats;
};

} // namespace dialogs
