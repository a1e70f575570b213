#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLabel;

namespace dialogs {
class DialogServices;
class NumberEntry;
}
class QLineEdit;
class QRadioButton;
class QToolButton;

// "Specify Value Range": the value range of one sub-chart, either fitted to the values (with or
// without zero) or held constant between two typed numbers. The caller sets the members, runs
// the dialog and reads them back after OK.
class CSeriesChartYAxisDialog : public QDialog {
    Q_OBJECT
public:
    // Boxes (a refused number on OK) go through the dialog services; without them OK only keeps
    // the dialog open on the refused entry.
    explicit CSeriesChartYAxisDialog(QWidget* parent = nullptr, dialogs::DialogServices* dialogs = nullptr);

    int includeZero = 0;
    int autoAdjust = 1;
    int constantRange = 0;
    double lowValue = 0;
    double highValue = 0;

    // Fills the controls from the members (as opening the dialog does).
    void Initialise();
    // Leaving an edit, and the arrows (+1 up, -1 down) of "From:" (low) and "To:" (high).
    void LeaveEdit(bool low);
    void Step(bool low, int delta);
    void ChooseAutoAdjust(bool on);

    QLineEdit* FromEdit() const;
    QLineEdit* ToEdit() const;
    QCheckBox* ZeroCheck() const { return m_zero; }
    QRadioButton* AutoRadio() const { return m_auto; }
    QRadioButton* ConstantRadio() const { return m_constant; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ApplyEnableState();
    void Fill();
    void ReadControls();

    QRadioButton* m_auto;
    QCheckBox* m_zero;
    QRadioButton* m_constant;
    QLabel* m_fromLabel;
    dialogs::NumberEntry* m_from;
    QToolButton* m_fromUp;
    QToolButton* m_fromDown;
    QLabel* m_toLabel;
    dialogs::NumberEntry* m_to;
    QToolButton* m_toUp;
    QToolButton* m_toDown;
    dialogs::DialogServices* m_dialogs;
    bool m_initialised = false;
};
