#pragma once

#include <clocale>
#include <locale>
#include <string>

// Switches the process to a comma-decimal locale for the life of the object: the C library's
// locale when one is installed (or else any other non-C locale the machine has), and always a C++
// global locale whose numbers use "," as decimal point and "." for thousands.
class CommaLocale {
public:
    CommaLocale()
    {
        m_oldC = std::setlocale(LC_ALL, nullptr);
        m_oldCpp = std::locale::global(std::locale(std::locale::classic(), new Punct));
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                 "ru_RU.UTF-8", "C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (std::setlocale(LC_ALL, name)) {
                m_name = name;
                break;
            }
        }
    }
    ~CommaLocale()
    {
        std::setlocale(LC_ALL, m_oldC.c_str());
        std::locale::global(m_oldCpp);
    }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // The C library locale that is in force; empty when none other than "C" could be set.
    const std::string& Name() const { return m_name; }

private:
    struct Punct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    std::string m_oldC;
    std::locale m_oldCpp;
    std::string m_name;
};
