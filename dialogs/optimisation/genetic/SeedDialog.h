#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace foundation {
class HelpService;
}

namespace dialogs {

class DialogServices;
class NumberEntry;

// "Adjust Random Number Seed": one seed of an optimisation or a network, or a new random seed on
// every run (the largest 32-bit integer). The opener sets the seed and the read-only flag before
// the dialog is shown and reads the seed after OK.
class CSeedDialog : public QDialog {
public:
    // dialogs: where a refused seed is named (borrowed; none: the focus alone shows it); help:
    // what the Help button opens (none: it stands disabled).
    explicit CSeedDialog(DialogServices* dialogs, QWidget* parent = nullptr, foundation::HelpService* help = nullptr);

    std::int32_t m_seed = 0;
    bool m_readOnly = false;

    // Where "Jog" draws from (the clock's seed drawer by default; tests give a fixed one).
    std::function<std::int32_t()> m_drawSeed;

    struct Controls {
        NumberEntry* seed = nullptr;
        QCheckBox* random = nullptr;
        QPushButton* jog = nullptr;
    };
    const Controls& GetControls() const { return m_controls; }

    void OnRandomClicked();
    void OnJog();
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialize();

    DialogServices* m_dialogs;
    Controls m_controls;
    bool m_initialized = false;
};

} // namespace dialogs
