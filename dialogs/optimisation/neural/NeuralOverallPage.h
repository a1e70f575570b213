#pragma once

#include "dialogs/optimisation/OptimisationContext.h"
#include "dialogs/sheet/PropertyPage.h"

#include <functional>

class CFieldEdit;
class QPushButton;
class QRadioButton;

namespace dialogs {

class NumberEntry;

// The "Overall" page of the network dialog: bumping every learning component's step size, the
// random seed, and how weights are updated (samples per exemplar of a dynamic network, batch or
// online for a static one).
class CNeuralOverallPage : public PropertyPage {
public:
    CNeuralOverallPage(CFieldEdit& edit, bool dynamic, const OptimisationContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    void RefreshControls(bool locked);
    void Bump(bool up);
    void OnAdjustSeed();

    struct Controls {
        NumberEntry* bump = nullptr;
        QPushButton* plus = nullptr;
        QPushButton* minus = nullptr;
        QPushButton* seed = nullptr;
        NumberEntry* samples = nullptr; // dynamic networks
        QRadioButton* batch = nullptr;  // static networks
        QRadioButton* online = nullptr; // static networks
    };
    const Controls& GetControls() const { return m_controls; }

    std::function<void()> onActivated;
    // How the seed dialog is run (modal by default; tests answer it).
    std::function<int(QDialog&)> m_runDialog;

private:
    void StoreUpdateWord(int value);

    CFieldEdit& m_edit;
    bool m_dynamic;
    OptimisationContext m_context;
    bool m_initialised = false;
    Controls m_controls;
};

} // namespace dialogs
