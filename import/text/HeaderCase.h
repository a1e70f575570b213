#pragma once

#include <string>
#include <string_view>

// The letter case of column headers and field names, by character: a header is UTF-8, and a
// letter such as "ö" takes two bytes that a byte-wise change would neither map nor keep inside
// its word. Bytes that are not UTF-8 (a header of another code page) are kept as they are and
// count as letters.
namespace import {

// Every letter in capitals ("högst" gives "HÖGST").
std::string UpperCase(std::string_view text);
// The first letter of each word in capitals and the rest in small letters ("ERÖFFNUNG KURS"
// gives "Eröffnung Kurs"); anything that is not a letter ends a word.
std::string CapitalizeWords(std::string_view text);

} // namespace import
