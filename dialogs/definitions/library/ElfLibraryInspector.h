#pragma once

#include "definitions/FunctionDefEdit.h"

// Reads a user's library from its file (ELF header and dynamic symbols): the status check never
// loads it.
class CElfLibraryInspector : public definitions::LibraryInspector {
public:
    bool IsLoadable(const std::string& path) override;
    bool Exports(const std::string& path, const std::string& symbol) override;
    // The one the program installs.
    static void Install();
};
