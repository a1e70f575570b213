#pragma once

#include <QLocale>
#include <QString>

// A number written with "." as its decimal point ("0.5") as the user's locale writes it ("0,5"
// under a decimal comma): what a user types, and what a page shows of its own numbers.
inline QString InLocale(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}
