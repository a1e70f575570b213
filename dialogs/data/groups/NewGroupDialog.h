#pragma once

#include "database/portfolio/UDBDatabaseEnums.h"

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;

namespace dialogs {

class DialogServices;

// "Create Subgroup": asks for the name of a new subgroup; OK only with a name the group name rule
// accepts (without a rule, a valid object name), else its message and the dialog stays open.
class CNewGroupDialog : public QDialog {
    Q_OBJECT
public:
    CNewGroupDialog(DialogServices& boxes, QWidget* parent);

    // The rule for the parent the subgroup is made in (CUDBDatabase::CheckNewGroupName).
    using NameRule = std::function<database::GroupNameCheck(const std::string& name)>;
    void SetNameRule(NameRule rule) { m_rule = std::move(rule); }

    std::string GetName() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }
    void accept() override;

private:
    DialogServices& m_boxes;
    QLineEdit* m_edit = nullptr;
    std::string m_name;
    NameRule m_rule;
};

} // namespace dialogs
