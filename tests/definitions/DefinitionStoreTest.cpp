// Storing definitions: every seeded definition survives a load-and-save unchanged, a failed save
// leaves the database as it was, and a new definition takes the id of its own row.

#include "DefinitionTestFixture.h"

#include "definitions/AlertEdit.h"
#include "definitions/EntryExitSystemEdit.h"
#include "definitions/FunctionDefEdit.h"

#include "platform/SqliteConnection.h"

#include <map>

using namespace definitions_test;

namespace {

// Loads definitions through the edit classes, stores them again and compares the database before
// and after. Rows turns a query into text, and the other helpers build on it. The round trip
// compares with Canonical, which hides part ids because a save replaces them. The failed save
// compares with Everything, which keeps ids, since there not even an id may change. The base
// fixture gives every test a freshly built seed database.
class DefinitionStoreTest : public DefinitionTest {
protected:
    // The column names are read first because their count tells how many values to fetch from a
    // row.
    std::vector<std::vector<std::string>> Rows(const std::string& sql,
                                               const std::vector<foundation::DbValue>& params = {})
    {
        CDaoRecordset set(&m_db);
        set.m_filterParams = params;
        set.Open(kDaoReadOnly, sql);
        std::vector<std::string> names;
        set.GetFieldNames(names);
        std::vector<std::vector<std::string>> rows;
        for (; !set.IsEOF(); set.MoveNext()) {
            std::vector<std::string> row;
            for (std::size_t i = 0; i < names.size(); ++i) {
                foundation::DbValue value;
                set.GetFieldValueByIndex(static_cast<int>(i), value);
                // The marker keeps a null apart from an empty text, so a save that swaps one for
                // the other shows up as a difference.
                row.push_back(value.HasValue() ? value.AsText() : "<null>");
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The stored form of a definition with its parts, with the ids of parts (which a save writes
    // anew) replaced by their place under the definition.
    std::string Canonical(int id, const std::string& place, std::map<std::string, std::string>& partNames)
    {
        std::string text;
        for (const auto& row : Rows("SELECT [Function Group ID], [Type], [Order], [Name In Selection], [Name In "
                                    "Formula], [Description], [Notes], [Number Of Inputs], [Flags], [Default Format "
                                    "ID], [Default Preprocessing] FROM [Function Defs] WHERE [Function Def ID] = " +
                                    std::to_string(id)))
            for (const auto& value : row)
                text += value + "|";
        text += "\n inputs:";
        // Starting at column 1 leaves the first column of the row out of the compared text.
        for (const auto& row : Rows("SELECT * FROM [Function Def Inputs] WHERE [Function Def ID] = " +
                                    std::to_string(id) + " ORDER BY [Order]"))
            for (std::size_t i = 1; i < row.size(); ++i)
                text += row[i] + "|";
        for (const auto& row : Rows("SELECT [Function Def ID], [Order] FROM [Function Defs] WHERE [Primary Function "
                                    "Def ID] = " +
                                    std::to_string(id) + " ORDER BY [Order]")) {
            // A place is the chain of order numbers from the top: a part of order 2 gives "/2",
            // and a part of order 1 inside it gives "/2/1".
            const std::string childPlace = place + "/" + row[1];
            // The place is recorded before descending, and the steps below are printed after the
            // parts, so a step that calls one of these parts finds its place in the map.
            partNames[row[0]] = childPlace;
            text += "\n part " + childPlace + ": " + Canonical(std::stoi(row[0]), childPlace, partNames);
        }
        text += "\n steps:";
        // The step id in step[0] only looks up the arguments and stays out of the text, so the
        // same step under a new row id still compares equal.
        for (const auto& step : Rows("SELECT [Function Step ID], [Order], [Perform Function Def ID], [Flags] FROM "
                                     "[Function Steps] WHERE [Function Def ID] = " +
                                     std::to_string(id) + " ORDER BY [Order]")) {
            // A call to a known part prints its place, and any other call prints the stored id. A
            // first step calling the seed's Identity therefore reads "1 calls 28".
            const auto part = partNames.find(step[2]);
            text += "\n  " + step[1] + " calls " + (part == partNames.end() ? step[2] : part->second) + " flags " +
                    step[3] + " (";
            for (const auto& arg : Rows("SELECT [Order], [Input Column], [Numeric Value] FROM [Function Step Inputs] "
                                        "WHERE [Function Step ID] = " +
                                        step[0] + " ORDER BY [Order]"))
                text += arg[0] + ":" + arg[1] + "=" + arg[2] + " ";
            text += ")";
        }
        text += "\n dll:";
        for (const auto& row : Rows("SELECT * FROM [Function DLLs] WHERE [Function Def ID] = " + std::to_string(id)))
            for (std::size_t i = 1; i < row.size(); ++i)
                text += row[i] + "|";
        return text;
    }
    // Every comparison starts with an empty place and an empty map, so part ids from an earlier
    // call cannot leak into this one.
    std::string Canonical(int id)
    {
        std::map<std::string, std::string> parts;
        return Canonical(id, "", parts);
    }

    // Systems and alerts have edit classes of their own; every other kind is opened as a plain
    // function definition.
    std::unique_ptr<CFunctionDefEdit> Load(int id, int kind)
    {
        if (kind == kFunctionDefSystem)
            return std::make_unique<CEntryExitSystemEdit>(id, 0, &m_db);
        if (kind == kFunctionDefAlert)
            return std::make_unique<CAlertEdit>(id, 0, &m_db);
        return std::make_unique<CFunctionDefEdit>(id, 0, true, nullptr, nullptr, &m_db);
    }

    // Dumps the five definition tables in rowid order with ids included, so two equal dumps hold
    // the same values in the same sequence.
    std::string Everything()
    {
        std::string text;
        for (const char* table :
             {"Function Defs", "Function Def Inputs", "Function Steps", "Function Step Inputs", "Function DLLs"})
            for (const auto& row : Rows(std::string("SELECT * FROM [") + table + "] ORDER BY rowid")) {
                for (const auto& value : row)
                    text += value + "|";
                text += "\n";
            }
        return text;
    }
};

TEST_F(DefinitionStoreTest, EverySeededDefinitionSavesBackUnchanged)
{
    // Only definitions without a parent are walked. Parts are covered through the recursion in
    // Canonical and are not stored by themselves.
    const auto definitions =
        Rows("SELECT [Function Def ID], [Type] FROM [Function Defs] WHERE [Primary Function Def ID] = 0 ORDER BY "
             "[Function Def ID]");
    // With no rows the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(definitions.empty());
    std::map<int, int> kinds;
    for (const auto& row : definitions) {
        const int id = std::stoi(row[0]);
        const int kind = std::stoi(row[1]);
        ++kinds[kind];
        // The reference text has to be read before Store, because the save overwrites the rows it
        // describes.
        const std::string before = Canonical(id);
        auto edit = Load(id, kind);
        ASSERT_TRUE(edit->Store()) << "definition " << id;
        // Saving an existing definition must keep its own id, as steps of other definitions call
        // it by that number.
        EXPECT_EQ(edit->GetID(), id);
        EXPECT_EQ(Canonical(id), before) << "definition " << id;
        // Loading the saved definition again writes it the same once more.
        auto again = Load(id, kind);
        // The second save starts from rows written by the first, so it catches a form that loads
        // differently after having been saved once.
        ASSERT_TRUE(again->Store());
        EXPECT_EQ(Canonical(id), before) << "definition " << id;
    }
    // The seed holds functions of its own and of the library (a sanity check on the walk).
    EXPECT_GT(kinds[kFunctionDefFunction], 0);
}

TEST_F(DefinitionStoreTest, NewDefinitionTakesTheIdOfItsOwnRow)
{
    // An older definition of the same selection name with a higher id must not be taken.
    AddDefinition(60000, kFunctionDefFunction, 0, 0, 0, "Twin");
    auto edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
    // The selection name collides with row 60000 on purpose, so finding the new row by that name
    // could give the wrong id. The formula name differs.
    edit->SetNameInSelection("Twin");
    edit->SetNameInFormula("Twin2");
    ASSERT_TRUE(edit->SetCurrentFunction(kIdentity));
    edit->SelectNextNode();
    // Identity with the number 4 in its slot is a complete formula of one call, which is why
    // exactly one step row is expected below.
    ASSERT_TRUE(edit->SetCurrentNumber(4));
    ASSERT_TRUE(edit->Store());
    ASSERT_NE(edit->GetID(), 0);
    EXPECT_NE(edit->GetID(), 60000);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Steps] WHERE [Function Def ID] = " + std::to_string(edit->GetID())),
              1);
    // A step counted here would mean that the new formula was written under the older definition.
    EXPECT_EQ(Value("SELECT COUNT(*) FROM [Function Steps] WHERE [Function Def ID] = 60000"), 0);
}

TEST_F(DefinitionStoreTest, FailedSaveLeavesTheDatabaseAsItWas)
{
    // A system whose rule rows cannot be written: the system row written before them goes too.
    m_db.Connection()->Exec("CREATE TRIGGER refuse_rules BEFORE INSERT ON [Function Defs] WHEN NEW.[Type] = 3 BEGIN SELECT "
                 "RAISE(ABORT, 'refused'); END");
    const std::string before = Everything();
    CEntryExitSystemEdit system(0, 0, &m_db);
    system.SetNameInSelection("Refused System");
    system.SetNameInFormula("RefusedSystem");
    // The rule gets a complete formula so that the save has a rule row to insert, which is what
    // the trigger refuses.
    auto& rule = system.GetRuleSet(0).AddRule();
    ASSERT_TRUE(rule.SetCurrentFunction(kIdentity));
    rule.SelectNextNode();
    ASSERT_TRUE(rule.SetCurrentNumber(1));
    // In SQLite, ABORT undoes only the failing statement and keeps earlier changes of the
    // transaction. The system row therefore disappears only if Store rolls back the whole save.
    EXPECT_FALSE(system.Store());
    // The object keeps id 0 as well, so it does not point at a row that was rolled back.
    EXPECT_EQ(system.GetID(), 0);
    EXPECT_EQ(Everything(), before);
    foundation::App().ClearMessages();
}

TEST_F(DefinitionStoreTest, SystemOnlyMarkIsKept)
{
    // The mark is put straight into the row, so the edit object can know it only from loading.
    AddDefinition(60001, kFunctionDefFunction, kFunctionDefSystemOnly, 0, 0, "Only For Systems");
    AddStep(60001, 1, kIdentity, {{0, 3}});
    CFunctionDefEdit edit(60001, 0, true, nullptr, nullptr, &m_db);
    edit.SetDescription("changed");
    ASSERT_TRUE(edit.Store());
    // Masking checks this one bit and leaves the save free to change other flags.
    EXPECT_EQ(Value("SELECT [Flags] FROM [Function Defs] WHERE [Function Def ID] = 60001") & kFunctionDefSystemOnly,
              kFunctionDefSystemOnly);
}

} // namespace
