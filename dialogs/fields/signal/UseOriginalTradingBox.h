#pragma once

class CFieldEdit;
class QCheckBox;
class QWidget;

namespace dialogs {

// The "Use original data trading settings" box of the pages that choose a field's trading style.

// The box, hidden until ShowUseOriginalTradingBox finds changed settings.
QCheckBox* MakeUseOriginalTradingBox(QWidget* parent);
// Shown, with the edit's text and choice, only once the field's trading settings changed.
void ShowUseOriginalTradingBox(QCheckBox* box, const CFieldEdit& edit);
// The box was clicked: the edit's choice follows it. True when that changed the field's market
// type, so that the page fills its style list again.
bool ApplyUseOriginalTradingBox(const QCheckBox* box, CFieldEdit& edit);

} // namespace dialogs
