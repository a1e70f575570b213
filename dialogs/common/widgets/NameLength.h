#pragma once

#include <QLineEdit>

namespace dialogs {

// The length of the text columns names are stored in ("[Name]", "[Ticker]", "[Default Name]" and
// their kin are Text(255)): a typed name never holds more than its column.
inline constexpr int kNameColumnLength = 255;

inline void LimitToNameColumn(QLineEdit* edit)
{
    edit->setMaxLength(kNameColumnLength);
}

} // namespace dialogs
