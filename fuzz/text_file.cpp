// The analysis and validation of a text data file: the first byte chooses what the user changes
// on the wizard before validating (bit 0: fixed-length fields, bit 1: the first row's meaning
// flipped, bit 2: one line skipped), the rest is the file. Any file gives a result or a reason;
// a file that passes leaves its working copy.

#include "fuzz/FuzzEntries.h"
#include "fuzz/TextValidatorSetup.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

int fuzz::TextFile(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto folder = FreshFolder("text-file");
    WriteBytes(folder / "quotes.csv", std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    {
        MemorySchemaSettings settings;
        CTextFileValidator validator;
        OpenDataFile(validator, settings, folder, "quotes.csv");
        if (data[0] & 1)
            validator.SetFieldDelimiter("");
        if (data[0] & 2)
            validator.SetFirstRowHasNames(!validator.GetFirstRowHasNames());
        if (data[0] & 4)
            validator.SetLinesToSkip(1);
        Require(validator.GetColumnCount() >= 0 && validator.GetColumnCount() <= CTextFileValidator::kMaxColumns);
        if (validator.ValidateAndPrepareFile(false))
            Require(std::filesystem::exists(folder / "IMP0001.TXT"));
        else
            Require(!validator.GetLastError().empty());
    }
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::TextFile)
