#pragma once

// A function database made from the repository's seed for the function and quantiset harnesses:
// built once per process, copied fresh into the harness's work folder for every input, with its
// rows readable as text to compare before and after.

#include "tests/TestPaths.h"
#include "fuzz/FuzzSupport.h"

#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoTableDef.h"
#include "platform/SqliteConnection.h"
#include "platform/SqliteStatement.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fuzz {

// Opens a fresh function database in work (which becomes the work directory).
inline void OpenSeedDatabase(const std::filesystem::path& work, CMDBDatabase& database)
{
    namespace fs = std::filesystem;
    static const fs::path seed = [] {
        const fs::path folder = FreshFolder("function-seed");
        std::string error;
        Require(database::MDBSeedBuilder::Build(std::string(testsupport::FuzzSourceDir()) + "/database/functiondb/seed",
                                                (folder / "seed.mdb").string(), error));
        return folder / "seed.mdb";
    }();
    std::error_code ec;
    fs::copy_file(seed, work / "BWVQMain.mdb", fs::copy_options::overwrite_existing, ec);
    Require(!ec);
    foundation::App().SetWorkDirectory(work.string());
    database.OpenExisting();
    Require(database.GetStatus() == kKDBOpen);
    // What a file brings is a user definition.
    CDaoTableDef table(&database);
    table.Open("Function Defs");
    table.SetFieldAutoIncrementSeed("[Function Def ID]", kFirstUserFunctionDefId);
    table.Close();
}

// Every row of every table, one line per row in rowid order.
inline std::string DatabaseRows(CDaoDatabase& database)
{
    auto* connection = database.Connection();
    std::vector<std::string> tables;
    {
        auto names = connection->Prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
        while (names->Step())
            tables.emplace_back(names->ColumnText(0));
    }
    std::string rows;
    for (const auto& table : tables) {
        rows += "[" + table + "]\n";
        auto select = connection->Prepare("SELECT * FROM \"" + table + "\"");
        while (select->Step()) {
            for (int i = 0; i < select->ColumnCount(); ++i) {
                rows += select->ColumnText(i);
                rows += '|';
            }
            rows += '\n';
        }
    }
    return rows;
}

// Whether the function database holds a definition of that id.
inline bool DefinitionExists(CDaoDatabase& database, std::int64_t id)
{
    auto select =
        database.Connection()->Prepare("SELECT count(*) FROM \"Function Defs\" WHERE \"Function Def ID\" = ?");
    select->BindInt64(1, id);
    return select->Step() && select->ColumnInt64(0) == 1;
}

} // namespace fuzz
