/*
 * Decides whether a name is acceptable and words the refusal when it is not. CheckName alone
 * decides; NameRefusal runs it again and picks the message by its answer, so the check and the
 * message cannot disagree.
 */
#include "database/portfolio/NameRules.h"

#include <string>

namespace database {

namespace {

// UTF-8 characters: every byte but the continuation bytes starts one.
std::size_t CountCharacters(std::string_view text)
{
    std::size_t count = 0;
    // For "é", the bytes C3 A9, C3 counts and A9 (A9 & C0 is 80) does not, which gives 1.
    for (const unsigned char c : text)
        count += (c & 0xC0) != 0x80;
    return count;
}

bool AllowsCommas(NameKind kind)
{
    return kind != NameKind::kTicker;
}

const char* KindWord(NameKind kind)
{
    switch (kind) {
    case NameKind::kSeries:
        return "data";
    case NameKind::kTicker:
        return "ticker";
    case NameKind::kGroup:
        return "group";
    case NameKind::kField:
        break;
    }
    return "field";
}

} // namespace

NameCheck CheckName(NameKind kind, std::string_view name)
{
    if (name.empty())
        return NameCheck::kEmpty;
    if (kind == NameKind::kField) {
        // A field name is measured in bytes, the other kinds in characters.
        if (name.size() > static_cast<std::size_t>(foundation::kMaxFieldNameLength))
            return NameCheck::kTooLong;
        return foundation::IsValidFieldName(name) ? NameCheck::kAccepted : NameCheck::kForbiddenCharacter;
    }
    // Characters are tested before length, so an overlong name that also holds a '|' is refused
    // for the '|'.
    if (!foundation::IsValidObjectName(name, AllowsCommas(kind)))
        return NameCheck::kForbiddenCharacter;
    return CountCharacters(name) > kMaxObjectNameLength ? NameCheck::kTooLong : NameCheck::kAccepted;
}

foundation::NameError NameRefusal(NameKind kind, std::string_view name)
{
    const NameCheck check = CheckName(kind, name);
    if (check == NameCheck::kAccepted)
        return {};
    if (kind == NameKind::kField)
        return foundation::FieldNameError(name);
    if (check != NameCheck::kTooLong)
        return foundation::ObjectNameError(name, KindWord(kind), AllowsCommas(kind));
    // The kind's word is needed twice: capitalized in this copy for the caption and the start of
    // the text, and as it stands for the closing request.
    std::string Kind(KindWord(kind));
    foundation::CapitalizeWords(Kind);
    return {Kind + " Name Error", Kind + " names can be no longer than " + std::to_string(kMaxObjectNameLength) +
                                      " characters.\n\nPlease shorten the " + KindWord(kind) + " name."};
}

} // namespace database
