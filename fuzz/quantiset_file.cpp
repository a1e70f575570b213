// Quantiset-file import into a fresh function database made from the seed, with every embedded
// library accepted: a failed or cancelled import leaves the rows and the work directory's files
// as they were; a successful one names a quantiset that is in the database.

#include "fuzz/FunctionDatabase.h"
#include "fuzz/FuzzEntries.h"

#include "files/function/FunctionImportTypes.h"
#include "files/quantiset/SolutionFileImport.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace {

class AcceptLibraries : public files::LibraryConfirmation {
public:
    bool ConfirmLibraries(const std::string&, const std::vector<files::EmbeddedLibrary>&) override { return true; }
};

// The names and sizes of the files below the folder, but for the database's own files.
std::string FolderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> lines;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->path().filename().string().rfind("BWVQMain.mdb", 0) == 0)
            continue;
        std::error_code sizeError;
        const auto bytes = it->is_regular_file(sizeError) ? it->file_size(sizeError) : 0;
        lines.push_back(it->path().lexically_relative(folder).string() + " " + std::to_string(bytes));
    }
    std::sort(lines.begin(), lines.end());
    std::string listing;
    for (const auto& line : lines)
        listing += line + "\n";
    return listing;
}

} // namespace

int fuzz::QuantisetFile(const std::uint8_t* data, std::size_t size)
{
    const auto folder = FreshFolder("quantiset-file");
    const auto work = folder / "work";
    std::filesystem::create_directories(work);
    WriteBytes(folder / "in.vqs", std::string_view(reinterpret_cast<const char*>(data), size));
    AcceptLibraries accept;
    auto* previous = files::InstallLibraryConfirmation(&accept);
    {
        CMDBDatabase database;
        OpenSeedDatabase(work, database);
        const std::string rows = DatabaseRows(database);
        const std::string listing = FolderListing(work);
        files::SolutionFileImport import(database);
        std::string message;
        const long id = import.ImportSolutionFile((folder / "in.vqs").string(), message, 0, true, true, {});
        if (id > 0) {
            Require(DefinitionExists(database, id));
        } else {
            Require(DatabaseRows(database) == rows);
            Require(FolderListing(work) == listing);
        }
        database.Close();
    }
    files::InstallLibraryConfirmation(previous);
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::QuantisetFile)
