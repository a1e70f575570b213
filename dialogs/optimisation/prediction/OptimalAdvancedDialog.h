#pragma once

#include "dialogs/optimisation/OptimisationContext.h"

#include <QDialog>

class CFieldEdit;
class QCheckBox;
class QComboBox;
class QLabel;

namespace foundation {
class HelpService;
}

namespace dialogs {

class NumberEntry;

// "Optimal Signal Advanced Settings": which kind of optimal signal the current output of a field
// edit generates and how much random noise is added to it. OK writes into the field edit; Cancel
// writes nothing.
class COptimalAdvancedDialog : public QDialog {
public:
    // help: what the Help button opens (none: it stands disabled).
    COptimalAdvancedDialog(CFieldEdit& edit, DialogServices& dialogs, QWidget* parent = nullptr,
                           foundation::HelpService* help = nullptr);

    // The combo item that shows a stored type, and the type an item stores.
    static int ItemOfType(short type);
    static short TypeOfItem(int item);

    struct Controls {
        QComboBox* type = nullptr;
        QCheckBox* noiseCheck = nullptr;
        NumberEntry* noise = nullptr;
        QLabel* percent = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    void UpdateNoiseControls();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();

    CFieldEdit& m_edit;
    DialogServices& m_dialogs;
    bool m_initialized = false;
    Controls m_controls;
};

} // namespace dialogs
