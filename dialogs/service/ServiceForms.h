#pragma once

#include <QString>

#include <string>

class QComboBox;
class QLineEdit;

namespace dialogs::service {

// The prefixes the account offers, first selected.
void FillPrefixes(QComboBox* list);
void SelectPrefix(QComboBox* list, const std::string& prefix);
// An edit's text trimmed of white space at both ends.
std::string Trimmed(const QLineEdit* edit);

} // namespace dialogs::service
