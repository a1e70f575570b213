#pragma once

#include <QLocale>
#include <QString>

// A number written with "." as its decimal point ("0.5") as the user's locale writes it ("0,5"
// under a decimal comma): what a user types, and what a page shows of its own numbers.
inline QString InLocale(QString text)
{
    return text.replace(QLatin1Char('.'), QLocale().decimalPoint());
}

// Holds the user's locale to "." decimals and "," thousands while it lives: for tests of what a
// format or a page computes, whose texts are written the C way; the locale's own forms are the
// locale tables' to show.
class PointDecimals {
public:
    PointDecimals() { QLocale::setDefault(QLocale::c()); }
    ~PointDecimals() { QLocale::setDefault(m_previous); }
    PointDecimals(const PointDecimals&) = delete;
    PointDecimals& operator=(const PointDecimals&) = delete;

private:
    QLocale m_previous;
};
