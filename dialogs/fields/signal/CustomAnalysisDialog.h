#pragma once

#include <QDialog>

#include <cstdint>

class QCheckBox;
class QComboBox;
class QListWidget;

namespace dialogs {

// "Create Custom Signal Analysis": composes one signal-analysis statistic code from a type, a
// scope of trades, a value and whether the open position counts.
class CCustomAnalysisDialog : public QDialog {
public:
    explicit CCustomAnalysisDialog(QWidget* parent = nullptr);

    // While the dialog is open: the code of the controls; after OK: the code stored then.
    int GetAnalysisCode() const;
    int GetTypeCode() const;
    int GetScopeCode() const;
    int GetValueCode() const;
    int RefreshChoices();

    QListWidget* TypeList() const { return m_type; }
    QComboBox* ScopeCombo() const { return m_scope; }
    QComboBox* ValueCombo() const { return m_value; }
    QCheckBox* CurrentBox() const { return m_current; }

    void accept() override;

private:
    QListWidget* m_type;
    QComboBox* m_scope;
    QComboBox* m_value;
    QCheckBox* m_current;
    int m_code = 0;
    int m_previousCode = 0;
    bool m_previousEnabled = false;
    bool m_closed = false;
    bool m_refreshing = false;
};

} // namespace dialogs
