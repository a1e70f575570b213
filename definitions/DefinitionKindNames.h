#pragma once

#include <string>

namespace definitions {

// The words every definition dialog builds its captions and messages from, by definition kind
// (the "[Type]" of definitions and groups).
struct DefinitionKindName {
    const char* lower;   // "function"
    const char* capital; // "Function"
    const char* shortLabel;
    const char* article; // "a " or "an "
};

inline const DefinitionKindName& KindName(int kind)
{
    static const DefinitionKindName kNames[] = {
        {"function", "Function", "Function", "a "},
        {"entry/exit system", "Entry/Exit System", "System", "an "},
        {"rule set", "Rule Set", "Rule Set", "a "},
        {"rule", "Rule", "Rule", "a "},
        {"alert definition", "Alert Definition", "Alert", "an "},
        {"quantiset", "Quantiset", "Solution", "a "},
    };
    return kNames[kind >= 0 && kind < 6 ? kind : 0];
}

} // namespace definitions
