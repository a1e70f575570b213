// The schema.ini section reader: the first byte holds the program's own settings beside the
// section (bits 0-2: the time width, bit 3: three seconds digits, bit 4: one line to skip); the
// rest is schema.ini, a line "%%" and the data file it describes. The section is read back into
// the validator, the sample parsed with it and the file validated: whatever the section says,
// nothing reads outside a line.

#include "fuzz/FuzzEntries.h"
#include "fuzz/TextValidatorSetup.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::string_view kDefaultData = "Date      Time  Close\n"
                                          "01/02/2003 0930 10.5\n"
                                          "01/02/2003 0935 10.6\n";

} // namespace

int fuzz::SchemaSection(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const TwoFiles files = SplitTwoFiles(data + 1, size - 1);
    const auto folder = FreshFolder("schema-section");
    WriteBytes(folder / "quotes.txt", files.second.empty() ? kDefaultData : files.second);
    WriteBytes(folder / "schema.ini", files.first);
    {
        MemorySchemaSettings settings;
        CTextFileValidator validator;
        OpenDataFile(validator, settings, folder, "quotes.txt");
        const std::string section = validator.GetSectionName();
        settings.SetSetting(section + "_UseSchema", "True");
        if (const int timeWidth = data[0] & 7)
            settings.SetSetting(section + "_TimeWidth", std::to_string(timeWidth));
        if (data[0] & 8)
            settings.SetSetting(section + "_SecondsDigits", "3");
        if (data[0] & 16)
            settings.SetSetting(section + "_SkipLines", "1");
        if (validator.ReadSchemaSection(false)) {
            validator.ReadSampleLines(true);
            for (int c = 1; c <= validator.GetColumnCount(); ++c)
                Require(validator.GetColumnWidth(c) >= 0);
            validator.ValidateAndPrepareFile(false);
        }
    }
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::SchemaSection)
