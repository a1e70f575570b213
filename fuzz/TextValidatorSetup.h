#pragma once

// The text harnesses' validator, set up as the import wizard sets it up.

#include "fuzz/FuzzSupport.h"

#include "import/text/TextFileValidator.h"

#include <filesystem>
#include <string>

namespace fuzz {

// Opens the folder's data file with the validator: the harness's settings store, no pause
// between schema.ini retries, a test attach that always succeeds, the defaults assigned and the
// working copy "IMP0001.TXT" beside the file.
inline void OpenDataFile(CTextFileValidator& validator, MemorySchemaSettings& settings,
                         const std::filesystem::path& folder, const char* fileName)
{
    validator.SetSchemaFolder(folder.string());
    validator.SetSettingsStore(&settings);
    validator.SetRetrySleeper([](int) {});
    validator.SetTestAttacher([](bool, std::string&) { return true; });
    Require(validator.OpenSourceFile((folder / fileName).string()));
    validator.AssignDefaultSettings();
    Require(validator.SetWorkingCopyPath((folder / "IMP0001.TXT").string()));
}

} // namespace fuzz
