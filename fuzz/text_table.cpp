// The text loader: the first byte chooses the load (bit 0: a temporary table, bit 1: the date
// digest of the first column as well); the rest is schema.ini, a line "%%" and the working copy
// it describes. A load fills the table with the rows it counts or leaves no table behind, and
// the database stays sound either way.

#include "fuzz/FuzzEntries.h"
#include "fuzz/FuzzSupport.h"

#include "foundation/dao/DaoDatabase.h"
#include "import/text/TextTableLoader.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// The rows of the table, or -1 when there is no such table.
long CountRows(CDaoDatabase& database, const std::string& schema)
{
    auto* connection = database.Connection();
    auto exists = connection->Prepare("SELECT count(*) FROM " + schema + ".sqlite_master WHERE name = 'Import'");
    if (!exists->Step() || exists->ColumnInt64(0) == 0)
        return -1;
    auto count = connection->Prepare("SELECT count(*) FROM " + schema + ".\"Import\"");
    return count->Step() ? static_cast<long>(count->ColumnInt64(0)) : -1;
}

} // namespace

int fuzz::TextTable(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const bool temporary = (data[0] & 1) != 0;
    const TwoFiles files = SplitTwoFiles(data + 1, size - 1);
    const auto folder = FreshFolder("text-table");
    WriteBytes(folder / "schema.ini", files.first);
    WriteBytes(folder / "IMP0001.TXT", files.second);
    const std::string copy = (folder / "IMP0001.TXT").string();
    {
        CDaoDatabase database;
        database.Create((folder / "portfolio.db").string());
        const std::string schema = temporary ? "temp" : "main";
        try {
            const TextTableResult result = LoadTextTable(database, "Import", folder.string(), copy, temporary);
            Require(CountRows(database, schema) == result.rows);
            Require(result.rejectedCells >= 0);
        } catch (const std::exception&) {
            Require(CountRows(database, schema) == -1);
        }
        if (data[0] & 2) {
            try {
                const TextDateDigest digest = DigestTextDates(folder.string(), copy, 0);
                Require(digest.nullDates <= digest.rows && digest.smallestDates.size() <= 5);
            } catch (const std::exception&) {
            }
        }
        auto check = database.Connection()->Prepare("PRAGMA integrity_check");
        Require(check->Step() && check->ColumnText(0) == "ok");
        check.reset();
        database.Close();
    }
    RemoveFolder(folder);
    return 0;
}

ORVANTA_FUZZ_ENTRY(fuzz::TextTable)
