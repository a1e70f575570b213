// The built-in definitions of the generated seed function database: one per primitive, filed in
// groups, each loading like any definition of a function database and computing what its
// primitive computes. The library of indicators built on them is LibraryDefinitionsTest.cpp.

#include "FormulaHarness.h"
#include "SeedFile.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefInputsTable.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "database/functiondb/MDBFunctionGroupsTable.h"
#include "database/functiondb/MDBFunctionStepsTable.h"
#include "engine/formula/CountInputRanges.h"
#include "engine/formula/FunctionDatabaseSource.h"
#include "foundation/time/DateTime.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <set>

using namespace formula_test;

namespace {

namespace fs = std::filesystem;

struct InputRow {
    std::string name;
    short type = 0;
    double defaultValue = 0;
};

struct DefinitionRow {
    std::int32_t group = 0;
    short type = 0;
    std::string name;
    std::string formula;
    std::string description;
    short inputCount = 0;
    std::int32_t flags = 0;
    std::map<short, InputRow> inputs; // by [Order]
};

struct GroupRow {
    std::string name;
    std::string description;
    short type = 0;
    short lock = 0;
};

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

class SeedDefinitions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        const fs::path path = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
        ASSERT_TRUE(fs::exists(path)) << "the build makes the seed";
        // A copy: opening the installation's file would leave its lock file in the Seed folder,
        // whose every file a new work directory receives.
        std::random_device rd;
        folder = fs::temp_directory_path() / ("orvanta-seeddefs-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
        fs::copy_file(path, folder / "BWVQSeed.mdb");
        seed = std::make_unique<SeedFile>(folder / "BWVQSeed.mdb");

        CMDBFunctionGroupsSet groupSet(seed.get());
        groupSet.Open(kDaoReadOnly);
        for (; !groupSet.IsEOF(); groupSet.MoveNext())
            groups[groupSet.m_functionGroupId] = {groupSet.m_name, groupSet.m_description, groupSet.m_type,
                                                  groupSet.m_lock};
        groupSet.Close();

        CMDBFunctionDefsSet defSet(seed.get());
        defSet.Open(kDaoReadOnly);
        for (; !defSet.IsEOF(); defSet.MoveNext())
            definitions[defSet.m_functionDefId] = {
                defSet.m_functionGroupId, defSet.m_type,           defSet.m_nameInSelection, defSet.m_nameInFormula,
                defSet.m_description,     defSet.m_numberOfInputs, defSet.m_flags,           {}};
        defSet.Close();

        CMDBFunctionDefInputsSet inputSet(seed.get());
        inputSet.Open(kDaoReadOnly);
        for (; !inputSet.IsEOF(); inputSet.MoveNext())
            definitions[inputSet.m_functionDefId].inputs[inputSet.m_order] = {inputSet.m_defaultName, inputSet.m_type,
                                                                              inputSet.m_defaultValue};
        inputSet.Close();

        CMDBFunctionStepsSet stepSet(seed.get());
        stepSet.Open(kDaoReadOnly);
        for (; !stepSet.IsEOF(); stepSet.MoveNext())
            if (stepSet.m_functionDefId < kPrimitiveFunctionCount)
                ++primitiveStepCount;
        stepSet.Close();
    }
    static void TearDownTestSuite()
    {
        if (seed)
            seed->Close();
        seed.reset();
        std::error_code error;
        fs::remove_all(folder, error);
    }

    static std::int32_t IdOf(const std::string& formula)
    {
        for (const auto& [id, def] : definitions)
            if (def.formula == formula)
                return id;
        return 0;
    }

    static inline fs::path folder;
    static inline std::unique_ptr<SeedFile> seed;
    static inline std::map<std::int32_t, DefinitionRow> definitions;
    static inline std::map<std::int32_t, GroupRow> groups;
    static inline int primitiveStepCount = 0;
};

} // namespace

TEST_F(SeedDefinitions, EveryPrimitiveIsABuiltInFunction)
{
    // Primitive 0 computes what 83 does; a definition id must be positive, so 83 stands for both.
    std::set<std::int32_t> ids;
    for (const auto& [id, def] : definitions)
        if (id < kPrimitiveFunctionCount)
            ids.insert(id);
    std::set<std::int32_t> primitives;
    for (int id = 1; id < kPrimitiveFunctionCount; ++id)
        primitives.insert(id);
    EXPECT_EQ(ids, primitives);
    // A definition with a primitive's id is computed by that primitive: steps would be ignored.
    EXPECT_EQ(primitiveStepCount, 0);

    for (const auto& [id, def] : definitions) {
        if (id >= kPrimitiveFunctionCount)
            continue; // the library built on them (LibraryDefinitionsTest.cpp)
        SCOPED_TRACE(def.name);
        EXPECT_EQ(def.type, engine::kDefinitionFunction);
        EXPECT_EQ(def.flags & (kFunctionDefLocked | kFunctionDefFromSeed), kFunctionDefLocked | kFunctionDefFromSeed);
        EXPECT_FALSE(def.description.empty());
        // The declared inputs are numbered 1 to [Number Of Inputs], each with a name.
        ASSERT_EQ(def.inputs.size(), static_cast<std::size_t>(def.inputCount));
        short order = 0;
        for (const auto& [o, input] : def.inputs) {
            EXPECT_EQ(o, ++order);
            EXPECT_FALSE(input.name.empty());
        }
    }
}

TEST_F(SeedDefinitions, NamesAreUniqueAndEveryDefinitionStandsInAGroup)
{
    std::set<std::string> names, formulas;
    std::map<std::int32_t, int> perGroup;
    std::map<std::int32_t, std::set<short>> kindsPerGroup;
    for (const auto& [id, def] : definitions) {
        kindsPerGroup[def.group].insert(def.type);
        // Rule sets and rules are named after their system and place; they travel with it.
        if (def.type == engine::kDefinitionRuleSet || def.type == engine::kDefinitionRule)
            continue;
        EXPECT_TRUE(names.insert(lower(def.name)).second) << def.name;
        EXPECT_TRUE(formulas.insert(lower(def.formula)).second) << def.formula;
        // Formula texts call a definition by this name followed by its arguments in parentheses.
        ASSERT_FALSE(def.formula.empty()) << def.name;
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(def.formula.front()))) << def.formula;
        for (char c : def.formula)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << def.formula;
        EXPECT_TRUE(groups.count(def.group)) << def.name;
        ++perGroup[def.group];
    }
    std::set<std::string> groupNames;
    for (const auto& [id, group] : groups) {
        SCOPED_TRACE(group.name);
        EXPECT_TRUE(groupNames.insert(lower(group.name)).second);
        // A group holds definitions of its own kind (a system's rule sets and rules stand in its group).
        std::set<short> kinds = kindsPerGroup[id];
        kinds.erase(engine::kDefinitionRuleSet);
        kinds.erase(engine::kDefinitionRule);
        EXPECT_EQ(kinds, std::set<short>{group.type});
        EXPECT_GT(group.lock, 0);
        EXPECT_FALSE(group.description.empty());
        EXPECT_GT(perGroup[id], 0) << "no empty groups";
    }
}

TEST_F(SeedDefinitions, WindowsComeFromIntegerConstantsOfArrayFunctions)
{
    // The extent of a step is fixed when the formula is prepared, from the constant at the
    // primitive's parameter position; a series there would leave the formula without history.
    for (int id = 1; id < kPrimitiveFunctionCount; ++id) {
        const auto rule = engine::GetPrimitiveExtentRule(id);
        if (rule.position == 0)
            continue;
        const DefinitionRow& def = definitions[id];
        SCOPED_TRACE(def.name);
        ASSERT_TRUE(def.inputs.count(static_cast<short>(rule.position)));
        const InputRow& parameter = def.inputs.at(static_cast<short>(rule.position));
        EXPECT_EQ(parameter.type, engine::kInputInteger) << parameter.name;
        EXPECT_GE(parameter.defaultValue, 1.0) << parameter.name;
    }

    // The optimiser treats those parameters as whole numbers.
    CFunctionDefinition highest;
    ASSERT_TRUE(highest.Load(seed.get(), IdOf("Highest")));
    ASSERT_TRUE(highest.LoadInputGeneKinds(seed.get()));
    EXPECT_EQ(highest.GetInputGeneKind(0), 1);
    EXPECT_EQ(highest.GetInputGeneKind(1), 2);

    // The formula editor takes the buffer flag for an array function (one that reads its first
    // input over several bars) and recomputes the expressions below it that use a bar counter: a
    // flagged counter would never be recomputed. The previous-output primitives read only the
    // formula's own results; the editor passes over 55 and 80 by id, so 98 and 99 stay unflagged.
    for (int id = 1; id < kPrimitiveFunctionCount; ++id) {
        const auto rule = engine::GetPrimitiveExtentRule(id);
        const bool array = (rule.position != 0 && !engine::ReadsOwnPreviousOutput(id)) || id == 55 || id == 80;
        EXPECT_EQ((definitions[id].flags & kFunctionDefHasBuffer) != 0, array) << definitions[id].name;
    }
}

// A constant that sizes a window, a count of bars back or a look-ahead is bounded by what the
// primitive computes with and by the formula's 16-bit extents, through every definition that
// hands it on; a seed default lies inside its range.
TEST_F(SeedDefinitions, WindowInputsAreBoundedThroughTheFormulasThatPerformThem)
{
    engine::FunctionDatabaseSource source(seed.get());
    struct Case {
        const char* formula;
        int order;
        int minimum; // -1: no range
    };
    for (const Case& c : std::vector<Case>{{"Highest", 2, 1},
                                           {"Highest", 1, -1},
                                           {"Highest", 0, -1}, // an order that names no input
                                           {"Highest", 3, -1},
                                           {"Sum", 2, 1},
                                           {"BarsAgo", 2, 0},
                                           {"BarsAhead", 2, 0},
                                           {"HighestVar", 2, -1},
                                           {"HighestVar", 3, 1},
                                           {"Add", 1, -1},
                                           {"SMA", 2, 1},
                                           {"SMA", 1, -1}}) {
        SCOPED_TRACE(std::string(c.formula) + " input " + std::to_string(c.order));
        ASSERT_NE(IdOf(c.formula), 0);
        const std::optional<engine::CountRange> range = engine::InputCountRange(source, IdOf(c.formula), c.order);
        ASSERT_EQ(range.has_value(), c.minimum >= 0);
        if (range) {
            EXPECT_EQ(range->minimum, c.minimum);
            EXPECT_EQ(range->maximum, engine::kMaxExtentParameter);
        }
    }
    int bounded = 0;
    for (const auto& [id, def] : definitions) {
        const auto ranges = engine::CountInputRanges(source, id);
        for (const auto& [order, input] : def.inputs) {
            if (order < 1 || order > static_cast<int>(ranges.size()) || !ranges[order - 1] ||
                input.type == engine::kInputSeries)
                continue;
            ++bounded;
            EXPECT_GE(input.defaultValue, ranges[order - 1]->minimum) << def.name << ": " << input.name;
            EXPECT_LE(input.defaultValue, ranges[order - 1]->maximum) << def.name << ": " << input.name;
        }
    }
    EXPECT_GT(bounded, 20) << "the library's periods are bounded too";
}

namespace {

struct SeedCase {
    const char* formula;
    // The definition's input values per bar, oldest first, followed by the bar's date when the
    // definition reads dates. The first bar's values also prepare the formula, so they hold the
    // constant windows and leads.
    std::vector<std::vector<double>> bars;
    double expected;
};

} // namespace

TEST_F(SeedDefinitions, EachDefinitionComputesItsPrimitive)
{
    const double bar = foundation::DateTime(2024, 2, 29, 13, 45, 30).Value();
    const double leapDay = foundation::DateTime(2024, 2, 29).Value();
    const std::vector<std::vector<double>> dates = {{bar - 1}, {bar}};
    const std::vector<std::vector<double>> window = {{1, 3}, {5, 3}, {3, 3}};
    const std::vector<std::vector<double>> variable = {{9, 1, 4}, {1, 1, 4}, {5, 1, 4}, {3, 2, 4}};

    // The expected values follow from each name's meaning, so a name filed under the wrong
    // primitive or inputs in the wrong order show.
    const std::vector<SeedCase> cases = {
        {"Add", {{2, 3}}, 5},
        {"Subtract", {{5, 3}}, 2},
        {"Multiply", {{2, -3}}, -6},
        {"Divide", {{1, 4}}, 0.25},
        {"Divide", {{1, 0}}, M},
        {"Mod", {{-7, 3}}, -1},
        {"Negate", {{2}}, -2},
        {"Abs", {{-2.5}}, 2.5},
        {"Sign", {{-3}}, -1},
        {"Max", {{2, 3}}, 3},
        {"Min", {{2, 3}}, 2},
        {"Power", {{2, 10}}, 1024},
        {"Sqrt", {{9}}, 3},
        {"Sqrt", {{-1}}, M},
        {"Hypot", {{3, 4}}, 5},
        {"Factorial", {{5}}, 120},
        {"Identity", {{7}}, 7},
        {"Round", {{-2.5}}, -3},
        {"Floor", {{-1.5}}, -2},
        {"Ceiling", {{-1.5}}, -1},
        {"Int", {{-2.7}}, -2},
        {"Frac", {{-2.75}}, -0.75},
        {"Sin", {{std::numbers::pi / 2}}, 1},
        {"Cos", {{0}}, 1},
        {"Tan", {{std::numbers::pi / 4}}, 1},
        {"ASin", {{1}}, std::numbers::pi / 2},
        {"ACos", {{0}}, std::numbers::pi / 2},
        {"ATan", {{1}}, std::numbers::pi / 4},
        {"ATan2", {{1, 0}}, std::numbers::pi / 2}, // Y first: the point (0, 1)
        {"Sinh", {{1}}, 1.1752011936438014},
        {"Cosh", {{1}}, 1.5430806348152437},
        {"Tanh", {{1}}, 0.7615941559557649},
        {"Exp", {{1}}, std::numbers::e},
        {"Ln", {{std::numbers::e}}, 1},
        {"Log10", {{1000}}, 3},
        {"Random", kNoInputs, 16838.0 / 32767.0}, // the generator's first number from seed 1
        {"And", {{0, M}}, 0},
        {"And", {{1, -2}}, 1},
        {"Or", {{1, M}}, 1},
        {"Or", {{0, 0}}, 0},
        {"Xor", {{1, 5}}, 0},
        {"Xor", {{1, 0}}, 1},
        {"Not", {{0}}, 1},
        {"IfThenElse", {{1, 2, 3}}, 2},
        {"IfThenElse", {{0, 2, 3}}, 3},
        {"IsPresent", {{M}}, 0},
        {"IsMissing", {{M}}, 1},
        {"Equal", {{2, 3}}, 0},
        {"Equal", {{3, 3}}, 1},
        {"NotEqual", {{2, 3}}, 1},
        {"Greater", {{3, 2}}, 1},
        {"Greater", {{3, 3}}, 0},
        {"GreaterOrEqual", {{3, 3}}, 1},
        {"GreaterOrEqual", {{2, 3}}, 0},
        {"Less", {{2, 3}}, 1},
        {"Less", {{3, 3}}, 0},
        {"LessOrEqual", {{3, 3}}, 1},
        {"LessOrEqual", {{3, 2}}, 0},
        {"Highest", window, 5},
        {"Lowest", window, 1},
        {"Sum", window, 9},
        {"Median", window, 3},
        {"BarsSinceHighest", window, 1},
        {"BarsSinceLowest", window, 2},
        {"BarsSinceTrue", {{1, 3}, {0, 3}, {0, 3}}, 2},
        {"AnyTrue", {{0, 3}, {1, 3}, {0, 3}}, 1},
        {"AnyTrue", {{0, 3}, {0, 3}, {0, 3}}, 0},
        // This bar's window is 2: the values 5 and 3.
        {"HighestVar", variable, 5},
        {"LowestVar", variable, 3},
        {"SumVar", variable, 8},
        {"MedianVar", variable, 4},
        {"BarsSinceHighestVar", variable, 1},
        {"BarsSinceLowestVar", variable, 0},
        {"HighestVar", {{1, 5, 4}}, M},
        {"BarsSinceTrueVar", {{1, 3, 3}, {0, 3, 3}, {0, 3, 3}}, 2},
        {"AnyTrueVar", {{1, 2, 3}, {0, 2, 3}, {0, 2, 3}}, 0},
        {"AnyTrueVar", {{1, 3, 3}, {0, 3, 3}, {0, 3, 3}}, 1},
        {"BarsAgo", {{10, 2}, {20, 2}, {30, 2}}, 10},
        {"BarsAgoVar", {{10, 2, 3}, {20, 2, 3}, {30, 2, 3}}, 10},
        {"BarsAgoVar", {{10, 0, 3}, {20, 0, 3}, {30, 0, 3}}, 30},
        // The lead is 2: each bar's result belongs to the bar two bars back.
        {"BarsAhead", {{10, 2}, {20, 2}, {30, 2}}, 30},
        {"BarsAheadVar", {{10, 1, 2}, {20, 1, 2}, {30, 1, 2}}, 20},
        {"BarsBackCounter", kNoInputs, 0},
        {"BufferPosition", kNoInputs, 1},
        {"PrevOutput", {{1}, {1}}, 0},
        {"PrevOutput", {{0}}, M},
        {"PrevOutputVar", {{1, 3}, {1, 3}}, 0},
        {"PrevOutputVar", {{4, 3}}, M},
        {"PrevSystemOutput", {{1}, {1}}, 0},
        {"PrevSystemOutputVar", {{1, 3}, {1, 3}}, 0},
        {"PrevSystemOutputVar", {{0, 3}}, M},
        {"BarDate", dates, bar},
        {"BarDateOnly", dates, leapDay},
        {"BarYear", dates, 2024},
        {"BarMonth", dates, 2},
        {"BarDayOfMonth", dates, 29},
        {"BarDayOfWeek", dates, 5},
        {"BarDayOfYear", dates, 60},
        {"BarHour", dates, 13},
        {"BarMinute", dates, 45},
        {"BarSecond", dates, 30},
        {"BarTimeUtc", dates, M}, // no exchange attached
        {"MakeDate", {{2024, 2, 29}}, leapDay},
        {"MakeDate", {{2023, 2, 29}}, M},
        {"Year", {{leapDay + 0.75}}, 2024},
        {"Month", {{leapDay + 0.75}}, 2},
        {"DayOfMonth", {{leapDay + 0.75}}, 29},
        {"DayOfWeek", {{leapDay + 0.75}}, 5},
        {"DayOfYear", {{leapDay + 0.75}}, 60},
        {"One", kNoInputs, 1},
        {"Zero", kNoInputs, 0},
        {"MinusOne", kNoInputs, -1},
        {"Pi", kNoInputs, 3.14159265358979},
        {"Missing", kNoInputs, M},
        {"ExitShort", kNoInputs, 0.3},
        {"ExitLong", kNoInputs, -0.3},
        {"EnterLongLevel", kNoInputs, 0.5},
        {"EnterShortLevel", kNoInputs, -0.5},
        {"ExitShortLevel", kNoInputs, 0.2},
        {"ExitLongLevel", kNoInputs, -0.2},
    };

    std::set<std::int32_t> covered;
    for (const SeedCase& c : cases) {
        SCOPED_TRACE(c.formula);
        const std::int32_t id = IdOf(c.formula);
        ASSERT_NE(id, 0) << "no definition with this formula name";
        covered.insert(id);
        const DefinitionRow& def = definitions[id];
        const bool dated = (def.flags & engine::kDefinitionHasDate) != 0;
        ASSERT_EQ(c.bars.front().size(), static_cast<std::size_t>(def.inputCount + (dated ? 1 : 0)))
            << "the case gives the definition's inputs";

        // The built-in definition from the seed...
        CFunctionDefinition builtIn;
        ASSERT_TRUE(builtIn.Load(seed.get(), id));
        // ...and the primitive called directly by a one-step formula on the same inputs.
        engine::MemoryDefinitionSource source;
        std::vector<Arg> args;
        for (int i = 1; i <= def.inputCount; ++i)
            args.push_back(In(i));
        source.AddDefinition(
            Def(20000, def.inputCount, engine::kDefinitionFunction, dated ? engine::kDefinitionHasDate : 0),
            {S(static_cast<Primitive>(id), args)});
        CFunctionDefinition direct;
        ASSERT_TRUE(direct.Load(source, 20000));

        CNumericVector setup(static_cast<int>(c.bars.front().size()));
        for (std::size_t i = 0; i < c.bars.front().size(); ++i)
            setup[static_cast<int>(i)] = c.bars.front()[i];
        ASSERT_TRUE(builtIn.ComputeLags(setup));
        ASSERT_TRUE(direct.ComputeLags(setup));
        EXPECT_EQ(builtIn.GetLag(), direct.GetLag());
        EXPECT_EQ(builtIn.GetLead(), direct.GetLead());
        builtIn.SetRandomSeed(1);
        direct.SetRandomSeed(1);
        const std::vector<double> fromSeed = RunBars(builtIn, c.bars);
        const std::vector<double> fromPrimitive = RunBars(direct, c.bars);
        for (std::size_t i = 0; i < fromSeed.size(); ++i)
            EXPECT_TRUE(SameValue(fromPrimitive[i], fromSeed[i])) << "bar " << i;
        EXPECT_TRUE(SameValue(c.expected, fromSeed.back()));
    }
    EXPECT_EQ(covered.size(), static_cast<std::size_t>(kPrimitiveFunctionCount - 1)) << "every primitive is computed";
}
