#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace files {

// A definition of an imported quantiset whose function differs from the user's function of the
// same name, and the names under which it was imported instead.
struct CFunctionImportReplaceEntry {
    std::string name;           // name in selection as the file has it
    std::string formulaName;    // name in formula as the file has it
    std::string newName;        // the name it was imported under
    std::string newFormulaName; // the formula name it was imported under
};
// The renaming list that the quantiset import hands to the function import and reads afterwards.
using CFunctionImportReplaceList = std::vector<CFunctionImportReplaceEntry>;

// One external-function library embedded in a function file, as the user is shown it before
// anything is installed.
struct EmbeddedLibrary {
    std::string name;       // the library name of the file (as a bare file name)
    std::int64_t size = 0;  // its byte count
    std::string sha256;     // lower-case hex digest of its bytes
};

// Reads an embedded file (its count line and bytes) from the stream into the library's size and
// digest. False for a missing or bad count or fewer bytes than announced.
bool DigestEmbeddedFile(std::istream& in, EmbeddedLibrary& library);

// Asks the user whether the libraries that a file embeds may be installed into the user's
// function-library folder. The program installs a question box; without one (headless imports,
// the solution service) nothing is asked and a file that embeds libraries is refused.
class LibraryConfirmation {
public:
    virtual ~LibraryConfirmation() = default;
    // True when the user agrees to install every listed library.
    virtual bool ConfirmLibraries(const std::string& fileName, const std::vector<EmbeddedLibrary>& libraries) = 0;
};

// Installs the question (not owned; nullptr removes it). Returns the previous one.
LibraryConfirmation* InstallLibraryConfirmation(LibraryConfirmation* confirmation);
LibraryConfirmation* GetLibraryConfirmation();

} // namespace files
