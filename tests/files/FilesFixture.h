#pragma once

// A work directory with a function database made from the repository's seed, and helpers that
// put definitions into it and read the database back as text.

#include "TestPaths.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepInputsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "engine/formula/PrimitiveFunctionTable.h"
#include "files/function/FunctionImportTypes.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoTableDef.h"
#include "platform/SqliteConnection.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace filestest {

// The primitive the tests' definition steps call, as the function database stores it.
inline constexpr std::int32_t kMultiply = static_cast<std::int32_t>(engine::Primitive::Multiply);

namespace fs = std::filesystem;

inline fs::path SourceDir()
{
    return testsupport::TestSourceDir();
}

inline fs::path GoldenDir()
{
    return SourceDir() / "tests/files/golden";
}

inline std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A function or quantiset file taken apart into its text and the raw bytes of its embedded files:
// an embedded file follows a line "FUNCTIONDLL_CODEBEGIN" or "S_KLVDLL: " + name as a count line
// and that many bytes. texts has one part more than bytes; the file is texts[0] + bytes[0] +
// texts[1] + ...
struct FileParts {
    std::vector<std::string> texts;
    std::vector<std::string> bytes;
};

inline FileParts SplitEmbeddedBytes(const std::string& file)
{
    FileParts parts;
    std::size_t textStart = 0;
    std::size_t pos = 0;
    auto nextLine = [&](std::string& line) {
        const auto end = file.find('\n', pos);
        if (end == std::string::npos)
            return false;
        line = file.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        pos = end + 1;
        return true;
    };
    std::string line;
    while (nextLine(line)) {
        if (line != "FUNCTIONDLL_CODEBEGIN" && line.rfind("S_KLVDLL: ", 0) != 0)
            continue;
        std::string count;
        if (!nextLine(count))
            break;
        const auto size = static_cast<std::size_t>(std::stoll(count));
        parts.texts.push_back(file.substr(textStart, pos - textStart));
        parts.bytes.push_back(file.substr(pos, size));
        pos += size;
        textStart = pos;
    }
    parts.texts.push_back(file.substr(textStart));
    return parts;
}

// Whether every line end of the text parts is CR LF and no other carriage return stands there.
inline bool TextLinesEndWithCrLf(const FileParts& parts)
{
    for (const auto& text : parts.texts)
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
                return false;
            if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
                return false;
        }
    return true;
}

// The same file with LF line ends, as a Unix editor or an earlier version leaves it; the embedded
// bytes stay as they are.
inline std::string WithLineFeeds(const FileParts& parts)
{
    std::string file;
    for (std::size_t i = 0; i < parts.texts.size(); ++i) {
        for (std::size_t j = 0; j < parts.texts[i].size(); ++j)
            if (!(parts.texts[i][j] == '\r' && j + 1 < parts.texts[i].size() && parts.texts[i][j + 1] == '\n'))
                file += parts.texts[i][j];
        if (i < parts.bytes.size())
            file += parts.bytes[i];
    }
    return file;
}

// Every row of every table (and the id counters), one line per row in rowid order.
inline std::string DumpDatabase(CDaoDatabase& db)
{
    std::string dump;
    sqlite3* handle = db.Connection()->Handle();
    std::vector<std::string> tables;
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(handle, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &stmt, nullptr);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    for (const auto& table : tables) {
        dump += "[" + table + "]\n";
        const std::string sql = "SELECT * FROM \"" + table + "\"";
        sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = sqlite3_column_text(stmt, i);
                dump += (text ? reinterpret_cast<const char*>(text) : "<null>");
                dump += "|";
            }
            dump += "\n";
        }
        sqlite3_finalize(stmt);
    }
    return dump;
}

// Agrees to (or refuses) every library and remembers what it was shown.
class ScriptedLibraryConfirmation : public files::LibraryConfirmation {
public:
    explicit ScriptedLibraryConfirmation(bool agree) : m_agree(agree) {}
    bool ConfirmLibraries(const std::string& fileName, const std::vector<files::EmbeddedLibrary>& libraries) override
    {
        m_fileName = fileName;
        m_shown = libraries;
        ++m_asked;
        return m_agree;
    }
    bool m_agree;
    int m_asked = 0;
    std::string m_fileName;
    std::vector<files::EmbeddedLibrary> m_shown;
};

// One work directory with the seed's built-in definitions.
class FunctionDatabaseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-files-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root);
        m_work = OpenWork("work", m_db);
    }
    void TearDown() override
    {
        files::InstallLibraryConfirmation(nullptr);
        m_db.Close();
        for (auto& other : m_others)
            other->Close();
        fs::remove_all(m_root);
    }

    // A fresh work directory of that name; it becomes the current one.
    fs::path OpenWork(const std::string& name, CMDBDatabase& db)
    {
        const fs::path work = m_root / name;
        fs::create_directories(work);
        foundation::App().SetWorkDirectory(work.string());
        foundation::App().ClearMessages();
        std::string error;
        EXPECT_TRUE(database::MDBSeedBuilder::Build((SourceDir() / "database/functiondb/seed").string(),
                                                    (work / "BWVQMain.mdb").string(), error))
            << error;
        db.OpenExisting();
        EXPECT_EQ(db.GetStatus(), kKDBOpen) << db.GetFailureReason();
        // Definitions that the tests add are user definitions.
        CDaoTableDef table(&db);
        table.Open("Function Defs");
        table.SetFieldAutoIncrementSeed("[Function Def ID]", kFirstUserFunctionDefId);
        table.Close();
        return work;
    }

    CMDBDatabase& NewDatabase(const std::string& name)
    {
        m_others.push_back(std::make_unique<CMDBDatabase>());
        OpenWork(name, *m_others.back());
        return *m_others.back();
    }

    std::int32_t AddGroup(CMDBDatabase& db, const std::string& name, short type, const std::string& description = {})
    {
        CMDBFunctionGroupsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_name = name;
        set.m_type = type;
        set.m_description = description;
        set.AssignNextOrder();
        set.Update();
        return static_cast<std::int32_t>(set.SelectMinMax("[Function Group ID]", true).AsInt());
    }

    std::int32_t AddDefinition(CMDBDatabase& db, std::int32_t group, short type, const std::string& name,
                               const std::string& formula, std::int32_t primary = 0, short order = 0,
                               std::int32_t flags = 0)
    {
        CMDBFunctionDefsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_functionGroupId = group;
        set.m_type = type;
        set.m_nameInSelection = name;
        set.m_nameInFormula = formula;
        set.m_primaryFunctionDefId = primary;
        set.m_order = order;
        set.m_flags = flags;
        set.Update();
        return static_cast<std::int32_t>(set.SelectMinMax("[Function Def ID]", true).AsInt());
    }

    void SetDefinitionText(CMDBDatabase& db, std::int32_t id, const std::string& description, const std::string& notes)
    {
        CMDBFunctionDefsSet set(&db);
        set.SetFilterId("[Function Def ID]", id);
        set.Open();
        set.Edit();
        set.m_description = description;
        set.m_notes = notes;
        set.Update();
    }

    void AddInput(CMDBDatabase& db, std::int32_t def, short order, const std::string& name, short type,
                  double value = 1.0, double optMin = 0.0, double optMax = 0.0)
    {
        CMDBFunctionDefInputsSet set(&db);
        set.Open();
        set.AddNew();
        set.m_functionDefId = def;
        set.m_order = order;
        set.m_defaultName = name;
        set.m_type = type;
        set.m_defaultValue = value;
        set.m_defaultOptMin = optMin;
        set.m_defaultOptMax = optMax;
        set.Update();
    }

    // A step performing perform; arguments: a column (non-zero) or a constant (column 0, value).
    void AddStep(CMDBDatabase& db, std::int32_t def, short order, std::int32_t perform,
                 const std::vector<std::pair<short, double>>& arguments, std::int32_t flags = 0)
    {
        CMDBFunctionStepsSet step(&db);
        step.Open();
        step.AddNew();
        step.m_functionDefId = def;
        step.m_order = order;
        step.m_performFunctionDefId = perform;
        step.m_flags = flags;
        step.Update();
        const auto stepId = static_cast<std::int32_t>(step.SelectMinMax("[Function Step ID]", true).AsInt());
        CMDBFunctionStepInputsSet argument(&db);
        argument.Open();
        short argumentOrder = 1;
        for (const auto& [column, value] : arguments) {
            argument.AddNew();
            argument.m_functionStepId = stepId;
            argument.m_order = argumentOrder++;
            argument.m_inputColumn = column;
            argument.m_numericValue = value;
            argument.Update();
        }
    }

    std::int32_t FindDefinition(CMDBDatabase& db, const std::string& name, bool byFormula = false)
    {
        CMDBFunctionDefsSet set(&db);
        set.SetFilterEquals(byFormula ? "[Name In Formula]" : "[Name In Selection]", foundation::DbValue(name));
        set.Open(kDaoReadOnly);
        return set.IsEOF() ? 0 : set.m_functionDefId;
    }

    fs::path m_root;
    fs::path m_work;
    CMDBDatabase m_db;
    std::vector<std::unique_ptr<CMDBDatabase>> m_others;
};

} // namespace filestest
