/*
 * Changes the case of UTF-8 text one code point at a time. eachCharacter cuts the text and hands
 * each piece to a lambda of UpperCase or CapitalizeWords, which appends either the mapped code
 * point or the original bytes, so undecodable input passes through in its place. The ICU mappings
 * used here turn one code point into one, so "ß" stays "ß" in capitals.
 */
#include "import/text/HeaderCase.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace import {

namespace {

// Appends the code point as UTF-8.
void append(std::string& out, UChar32 c)
{
    char bytes[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool error = false;
    U8_APPEND(bytes, length, U8_MAX_LENGTH, c, error);
    if (!error)
        out.append(bytes, static_cast<size_t>(length));
}

// Calls visit(code point, bytes) for each character; a byte that begins no UTF-8 character is
// handed over alone with the code point -1.
template <typename Visit> void eachCharacter(std::string_view text, Visit&& visit)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t at = 0; at < length;) {
        const int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(bytes, at, length, c);
        // U8_NEXT may step over several bytes of a broken sequence; going back to start + 1 hands
        // E2 of E2 82 41 over alone, then 82, then "A".
        if (c < 0)
            at = start + 1;
        visit(c, text.substr(static_cast<size_t>(start), static_cast<size_t>(at - start)));
    }
}

} // namespace

std::string UpperCase(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    eachCharacter(text, [&](UChar32 c, std::string_view bytes) {
        if (c < 0)
            out.append(bytes);
        else
            append(out, u_toupper(c));
    });
    return out;
}

std::string CapitalizeWords(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    bool wordStart = true;
    eachCharacter(text, [&](UChar32 c, std::string_view bytes) {
        if (c < 0) {
            out.append(bytes);
            wordStart = false;
        } else if (u_isalpha(c)) {
            append(out, wordStart ? u_totitle(c) : u_tolower(c));
            wordStart = false;
        } else {
            // A digit also starts a new word: "3RD" becomes "3Rd".
            out.append(bytes);
            wordStart = true;
        }
    });
    return out;
}

} // namespace import
