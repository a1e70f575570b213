#include "dialogs/service/ServiceForms.h"

#include <QComboBox>
#include <QLineEdit>

namespace dialogs::service {

void FillPrefixes(QComboBox* list)
{
    list->clear();
    list->addItems({"Mr.", "Mrs.", "Ms.", "Dr."});
    list->setCurrentIndex(0);
}

void SelectPrefix(QComboBox* list, const std::string& prefix)
{
    const int index = list->findText(QString::fromStdString(prefix));
    if (index >= 0)
        list->setCurrentIndex(index);
}

std::string Trimmed(const QLineEdit* edit)
{
    return edit->text().trimmed().toStdString();
}

} // namespace dialogs::service
