/*
 * Creates a check box, shows it only for an edit whose trading settings changed, and writes the
 * user's choice back to that edit.
 */
#include "dialogs/fields/signal/UseOriginalTradingBox.h"

#include "fieldmodel/edit/FieldEdit.h"

#include <QCheckBox>

namespace dialogs {

QCheckBox* MakeUseOriginalTradingBox(QWidget* parent)
{
    auto* box = new QCheckBox("Use original data trading settings for calculation.", parent);
    box->hide();
    return box;
}

void ShowUseOriginalTradingBox(QCheckBox* box, const CFieldEdit& edit)
{
    if (!edit.HasChangedTradingSettings()) {
        box->hide();
        return;
    }
    box->setText(QString::fromStdString(edit.GetUseOriginalTradingSettingsText()));
    box->setChecked(edit.m_hasOwnTradingSettings);
    box->show();
}

bool ApplyUseOriginalTradingBox(const QCheckBox* box, CFieldEdit& edit)
{
    // Read before the flag is touched, because the return value compares the market type before
    // and after the change.
    const short market = edit.GetMarketType(false);
    // An unchanged choice must not mark the settings as changed.
    if (box->isChecked() != edit.m_hasOwnTradingSettings) {
        edit.m_hasOwnTradingSettings = box->isChecked();
        edit.MarkTradingSettingsChanged();
    }
    return market != edit.GetMarketType(false);
}

} // namespace dialogs
