#pragma once

#include "dialogs/fields/FieldPage.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace dialogs {

class CEditFieldSheet;

// The "Overview" page of the modify-field sheet: the name and display format of the field, a
// paragraph on what it is, and quick actions (display it, open its analyses, retrain or resume a
// prediction, export its training data, open or move its definition).
class CEditFieldNamePage : public CFieldPage {
    Q_OBJECT
public:
    explicit CEditFieldNamePage(const FieldContext& context, QWidget* parent = nullptr);

    bool OnSetActive() override;
    bool OnKillActive() override;

    QComboBox* NameBox() const { return m_name; }
    QComboBox* FormatList() const { return m_formats; }
    QLabel* Description() const { return m_description; }
    QPushButton* DefinitionButton() const { return m_definition; }
    QPushButton* Button(const char* objectName) const;

    // The quick actions, callable by the tests as the buttons call them.
    void DisplayInView(bool spreadsheet);
    void DisplayInPortfolioView();
    void ModifyOrMoveDefinition();

private:
    CEditFieldSheet* EditSheet() const;
    bool SaveBefore(const std::string& action);
    std::string BuildDescription(bool& nameLocked) const;
    QPushButton* AddButton(const QString& text, const char* objectName);

    QComboBox* m_name;
    QLabel* m_description;
    QPushButton* m_definition;
    QComboBox* m_formats;
    QPushButton* m_newFormat;
    QPushButton* m_chart;
    QPushButton* m_spreadsheet;
    QPushButton* m_portfolio;
    QPushButton* m_correlation;
    QPushButton* m_training;
    QPushButton* m_signal;
    QPushButton* m_retrain;
    QPushButton* m_resume;
    QPushButton* m_export;
    QCheckBox* m_originalTrading;
    QCheckBox* m_lock;
};

} // namespace dialogs
