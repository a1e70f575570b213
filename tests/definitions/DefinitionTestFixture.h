#pragma once

// A function database built from the seed in a temporary work directory, with helpers that add
// user definitions, and a formula display that records what was written into it.

#include "TestPaths.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "definitions/FormulaDisplay.h"
#include "foundation/AppServices.h"
#include "foundation/dao/DaoRecordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace definitions_test {

namespace fs = std::filesystem;

// Built-in definitions of the seed that the tests call.
inline constexpr int kAdd = 2;       // inputs "Value 1", "Value 2" (type 0)
inline constexpr int kIdentity = 28; // input "Value" (type 0)

class DefinitionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::random_device rd;
        m_root = fs::temp_directory_path() / ("orvanta-defs-" + std::to_string(rd()) + std::to_string(rd()));
        m_work = m_root / "work";
        fs::create_directories(m_work);
        foundation::App().SetWorkDirectory(m_work.string());
        foundation::App().ClearMessages();
        std::string error;
        ASSERT_TRUE(database::MDBSeedBuilder::Build(std::string(testsupport::TestSourceDir()) + "/database/functiondb/seed",
                                                    (m_work / "BWVQMain.mdb").string(), error))
            << error;
        m_db.OpenExisting();
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
    }
    void TearDown() override
    {
        m_db.Close();
        fs::remove_all(m_root);
    }

    void AddDefinition(int id, short kind, int flags = 0, int parent = 0, int order = 0, const std::string& name = {})
    {
        const std::string n = name.empty() ? "D" + std::to_string(id) : name;
        m_db.Execute("INSERT INTO [Function Defs] ([Function Def ID], [Type], [Flags], [Primary Function Def ID], "
                     "[Order], [Name In Selection], [Name In Formula]) VALUES (?, ?, ?, ?, ?, ?, ?)",
                     {id, static_cast<int>(kind), flags, parent, order, n, n});
    }
    void AddInput(int id, int order, short type, const std::string& name, double defaultValue = 1)
    {
        m_db.Execute("INSERT INTO [Function Def Inputs] ([Function Def ID], [Order], [Type], [Default Name], "
                     "[Default Value]) VALUES (?, ?, ?, ?, ?)",
                     {id, order, static_cast<int>(type), name, defaultValue});
    }
    // One step of definition id calling perform; args are (input column, value) pairs. Answers
    // the step id.
    int AddStep(int id, int order, int perform, const std::vector<std::pair<int, double>>& args)
    {
        m_db.Execute("INSERT INTO [Function Steps] ([Function Def ID], [Order], [Perform Function Def ID], [Flags]) "
                     "VALUES (?, ?, ?, 0)",
                     {id, order, perform});
        const int stepId = Value("SELECT MAX([Function Step ID]) FROM [Function Steps]");
        for (std::size_t i = 0; i < args.size(); ++i)
            m_db.Execute("INSERT INTO [Function Step Inputs] ([Function Step ID], [Order], [Input Column], "
                         "[Numeric Value]) VALUES (?, ?, ?, ?)",
                         {stepId, static_cast<int>(i) + 1, args[i].first, args[i].second});
        return stepId;
    }
    // The first column of the first row of a query of the tests' own text (0 without a row).
    int Value(const std::string& sql)
    {
        CDaoRecordset set(&m_db);
        set.Open(kDaoReadOnly, sql);
        if (set.IsEOF())
            return 0;
        foundation::DbValue value;
        set.GetFieldValueByIndex(0, value);
        return value.HasValue() ? static_cast<int>(value.AsInt()) : 0;
    }

    fs::path m_root;
    fs::path m_work;
    CMDBDatabase m_db;
};

// Records the text with one effects value per character; one line per "\n".
class RecordingDisplay : public definitions::FormulaDisplay {
public:
    int GetTextLength() const override { return static_cast<int>(m_text.size()); }
    void AppendText(const std::string& text, unsigned effects) override
    {
        m_text += text;
        m_effects.insert(m_effects.end(), text.size(), effects);
    }
    void SetSelection(int start, int end) override
    {
        m_selStart = start;
        m_selEnd = end;
    }
    int GetFirstVisibleLine() const override { return m_firstLine; }
    int GetLineFromPosition(int position) const override
    {
        return static_cast<int>(
            std::count(m_text.begin(), m_text.begin() + std::min<int>(position, GetTextLength()), '\n'));
    }
    void ScrollLines(int lines) override { m_scrolled += lines; }

    // The effects of the text piece that starts at the first occurrence of piece.
    unsigned EffectsOf(const std::string& piece) const
    {
        const auto at = m_text.find(piece);
        return at == std::string::npos ? ~0u : m_effects[at];
    }

    std::string m_text;
    std::vector<unsigned> m_effects;
    int m_selStart = -1;
    int m_selEnd = -1;
    int m_firstLine = 0;
    int m_scrolled = 0;
};

} // namespace definitions_test
