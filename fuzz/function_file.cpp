// Function-file import into a fresh function database made from the seed: any file is stored
// whole or not at all. A failed import leaves every row as it was; a successful one reports
// only definitions that are in the database afterwards.

#include "fuzz/FunctionDatabase.h"
#include "fuzz/FuzzEntries.h"

#include "files/function/FunctionFileImport.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

int fuzz::FunctionFile(const std::uint8_t* data, std::size_t size)
{
    const auto work = FreshFolder("function-file");
    {
        CMDBDatabase database;
        OpenSeedDatabase(work, database);
        const std::string before = DatabaseRows(database);
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        files::FunctionFileImport import(database);
        std::string error;
        if (import.ImportFunctionFile(in, nullptr, 0, error, false, nullptr, false, nullptr, "fuzz.vqf")) {
            for (const auto id : import.GetCreatedIds())
                Require(DefinitionExists(database, id));
            if (import.GetLastImportedDefId() != 0)
                Require(DefinitionExists(database, import.GetLastImportedDefId()));
        } else {
            Require(DatabaseRows(database) == before);
        }
        database.Close();
    }
    RemoveFolder(work);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::FunctionFile)
