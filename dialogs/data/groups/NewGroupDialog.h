#pragma once

#include <QDialog>

#include <string>

class QLineEdit;

namespace dialogs {

class DialogServices;

// "Create Subgroup": asks for the name of a new subgroup; OK only with a valid name.
class CNewGroupDialog : public QDialog {
    Q_OBJECT
public:
    CNewGroupDialog(DialogServices& boxes, QWidget* parent);

    std::string GetName() const { return m_name; }
    QLineEdit* NameEdit() const { return m_edit; }
    void accept() override;

private:
    DialogServices& m_boxes;
    QLineEdit* m_edit = nullptr;
    std::string m_name;
};

} // namespace dialogs
