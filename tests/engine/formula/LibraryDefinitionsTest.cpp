// The indicator library of the generated seed function database: each built-in indicator,
// computed by the formula engine from its seed rows, gives bar for bar the values of its textbook
// formula (library/reference.py, an independent script whose results are committed as
// library/library_reference.csv), first defined bar included.

#include "FormulaHarness.h"
#include "SeedFile.h"

#include "BuildDir.h"
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDefsTable.h"
#include "foundation/text/StringHelpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>

using namespace formula_test;

namespace {

namespace fs = std::filesystem;

// The columns the tests need, copied out of the recordset so that they outlive it. SetUpTestSuite
// fills a row by position, so a change in the order of these members must be made there too.
struct LibraryRow {
    std::int32_t id = 0;
    short type = 0;
    short inputCount = 0;
    std::string name;
    std::string description;
    std::string notes;
};

// The bars and the expected columns of the reference file.
struct Reference {
    std::vector<std::string> names;              // every column, bars first
    // Reading does not check the width of a row. The test compares it with the number of names
    // before it indexes a row by column.
    std::vector<std::vector<std::string>> cells; // by bar, then column
};

// Cuts at every comma and knows no quoting, so a field cannot itself hold a comma. Empty fields
// are kept, because an empty cell means that the indicator has no value on that bar: "1,,2" gives
// "1", "" and "2".
std::vector<std::string> SplitCsvLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    for (char c : line) {
        if (c == ',') {
            fields.push_back(field);
            // A carriage return is dropped. After CRLF line ends it would otherwise stay in the
            // last column, where an undefined cell would no longer be empty.
            field.clear();
        } else if (c != '\r') {
            field += c;
        }
    }
    // No comma follows the last field, so it is added here, even when empty: "1," gives two
    // fields.
    fields.push_back(field);
    return fields;
}

// A file that cannot be opened, or that has no heading line, gives an empty Reference rather than
// an error. The test's first assertions turn that into a failure.
Reference ReadReference()
{
    Reference reference;
    std::ifstream in(fs::path(testsupport::TestSourceDir()) / "tests/engine/formula/library/library_reference.csv");
    std::string line;
    if (!std::getline(in, line))
        return reference;
    reference.names = SplitCsvLine(line);
    while (std::getline(in, line))
        if (!line.empty())
            reference.cells.push_back(SplitCsvLine(line));
    return reference;
}

// The order matters: an index into this list is also used as the index of the cell in each
// reference row, and the first column after these is the first one holding expected values.
const std::vector<std::string> kBarColumns = {"Open", "High", "Low", "Close", "Volume"};

// Within a relative 1e-9: the script sums and divides in its own order.
::testing::AssertionResult Close(double expected, double actual)
{
    if (foundation::IsMissing(actual) || !std::isfinite(actual))
        return ::testing::AssertionFailure() << "expected " << expected << ", got no value";
    // The lower bound of 1 makes the tolerance absolute for small values: an expected 0.001 or 0
    // may differ by 1e-9, an expected 20000 by 2e-5. Without it an expected 0 would demand exact
    // equality.
    if (std::fabs(expected - actual) <= 1e-9 * std::max(1.0, std::fabs(expected)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::setprecision(17) << "expected " << expected << ", got " << actual;
}

class LibraryDefinitions : public ::testing::Test {
protected:
    // Runs once for the suite; the tests then share the open seed and the map. A failed assertion
    // leaves only this function, with the map still empty, which the tests check for themselves.
    static void SetUpTestSuite()
    {
        const fs::path path = testsupport::BuildDataDir() / "Seed/BWVQSeed.mdb";
        ASSERT_TRUE(fs::exists(path)) << "the build makes the seed";
        // A copy: opening the installation's file would leave its lock file in the Seed folder,
        // whose every file a new work directory receives.
        std::random_device rd;
        // The random name keeps test processes that run at the same time out of each other's
        // folders.
        folder = fs::temp_directory_path() / ("orvanta-library-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(folder);
        fs::copy_file(path, folder / "BWVQSeed.mdb");
        seed = std::make_unique<SeedFile>(folder / "BWVQSeed.mdb");
        CMDBFunctionDefsSet defs(seed.get());
        defs.Open(kDaoReadOnly);
        // Ids below kPrimitiveFunctionCount are left out. The map is keyed by formula name, so of
        // two rows with the same name the later one would stay.
        for (; !defs.IsEOF(); defs.MoveNext())
            if (defs.m_functionDefId >= kPrimitiveFunctionCount)
                library[defs.m_nameInFormula] = {defs.m_functionDefId,   defs.m_type,        defs.m_numberOfInputs,
                                                 defs.m_nameInSelection, defs.m_description, defs.m_notes};
        defs.Close();
    }
    static void TearDownTestSuite()
    {
        // The database is closed and released before its folder is removed, since some platforms
        // refuse to delete an open file. The pointer is null when the set-up stopped early.
        if (seed)
            seed->Close();
        seed.reset();
        // With an error code remove_all reports a failure here instead of throwing, so a leftover
        // folder does not fail the suite.
        std::error_code error;
        fs::remove_all(folder, error);
        library.clear();
    }

    static inline fs::path folder;
    static inline std::unique_ptr<SeedFile> seed;
    static inline std::map<std::string, LibraryRow> library; // by formula name
};

} // namespace

// Each column after the bars is one run of one indicator. Its heading names the formula and the
// arguments, its cells the expected values, so a new case needs only a new column. The closing
// loop checks the other direction: a library function without a column fails.
TEST_F(LibraryDefinitions, EachIndicatorGivesItsTextbookValuesBarForBar)
{
    const Reference reference = ReadReference();
    ASSERT_GT(reference.names.size(), kBarColumns.size()) << "library_reference.csv";
    ASSERT_FALSE(reference.cells.empty());
    const std::size_t bars = reference.cells.size();

    std::set<std::string> checked;
    for (std::size_t column = kBarColumns.size(); column < reference.names.size(); ++column) {
        const std::string& heading = reference.names[column];
        SCOPED_TRACE(heading);
        // "<formula name> <argument> ...": an argument is a bar column or a constant.
        std::istringstream words(heading);
        std::string formula;
        words >> formula;
        // Runs parallel to constants, one entry per argument: the arguments "Close 14" give {3,
        // -1} here and {M, 14} there.
        std::vector<int> seriesOf; // per input: the bar column, or -1 for a constant
        std::vector<double> constants;
        for (std::string word; words >> word;) {
            const auto bar = std::find(kBarColumns.begin(), kBarColumns.end(), word);
            seriesOf.push_back(bar == kBarColumns.end() ? -1 : static_cast<int>(bar - kBarColumns.begin()));
            constants.push_back(bar == kBarColumns.end() ? foundation::StringToDouble(word) : M);
        }
        ASSERT_TRUE(library.count(formula)) << "no library definition " << formula;
        const LibraryRow& row = library.at(formula);
        ASSERT_EQ(row.inputCount, static_cast<short>(seriesOf.size())) << "the heading gives every input";
        checked.insert(formula);

        // A fresh definition for each column, so that no history passes from one case to the next.
        CFunctionDefinition definition;
        ASSERT_TRUE(definition.Load(seed.get(), row.id));
        // The set-up values: each constant, missing for a series, and the date slot.
        CNumericVector setup(row.inputCount + 1);
        for (int i = 0; i < row.inputCount; ++i)
            setup[i] = constants[static_cast<std::size_t>(i)];
        ASSERT_TRUE(definition.ComputeLags(setup));
        definition.ClearState();

        int expectedFirst = -1;
        int actualFirst = -1;
        std::vector<double> inputs(static_cast<std::size_t>(row.inputCount) + 1);
        for (std::size_t t = 0; t < bars; ++t) {
            const auto& cells = reference.cells[t];
            // Guards the indexing below. A row of the wrong width ends the whole test, not just
            // this column.
            ASSERT_EQ(cells.size(), reference.names.size()) << "bar " << t;
            for (int i = 0; i < row.inputCount; ++i) {
                const int series = seriesOf[static_cast<std::size_t>(i)];
                inputs[static_cast<std::size_t>(i)] =
                    series < 0 ? constants[static_cast<std::size_t>(i)]
                               : foundation::StringToDouble(cells[static_cast<std::size_t>(series)]);
            }
            inputs.back() = 45000.0 + static_cast<double>(t); // the bar's date
            // The bars must go in one by one and in order, because the definition carries its
            // history from call to call.
            const double actual = definition.Evaluate(inputs.data(), static_cast<int>(inputs.size()));
            const std::string& cell = cells[column];
            // An empty cell demands a missing value, so a result that comes too early fails just
            // as a wrong one does.
            if (cell.empty()) {
                EXPECT_TRUE(foundation::IsMissing(actual)) << "bar " << t << " is not defined yet, got " << actual;
            } else {
                if (expectedFirst < 0)
                    expectedFirst = static_cast<int>(t);
                EXPECT_TRUE(Close(foundation::StringToDouble(cell), actual)) << "bar " << t;
            }
            if (actualFirst < 0 && !foundation::IsMissing(actual))
                actualFirst = static_cast<int>(t);
        }
        // A column of empty cells would pass every check in the loop if the indicator gave no
        // value at all, and both first bars would then be -1 and equal. This line rejects that
        // case.
        EXPECT_GE(expectedFirst, 0);
        EXPECT_EQ(actualFirst, expectedFirst) << "first defined bar";
    }

    // Every function of the library has its reference column.
    for (const auto& [formula, row] : library)
        if (row.type == engine::kDefinitionFunction) {
            EXPECT_TRUE(checked.count(formula)) << formula << " has no reference values";
        }
}

TEST_F(LibraryDefinitions, EveryDefinitionSaysWhatItComputesAndFromWhichBar)
{
    ASSERT_FALSE(library.empty());
    for (const auto& [formula, row] : library) {
        if (row.type == engine::kDefinitionRuleSet || row.type == engine::kDefinitionRule)
            continue;
        SCOPED_TRACE(row.name);
        EXPECT_LT(row.id, kFirstUserFunctionDefId) << "a built-in id";
        EXPECT_FALSE(row.description.empty());
        EXPECT_FALSE(row.notes.empty());
        std::string notes = row.notes;
        // Lower case lets "Defined from" at the start of a sentence match too. The cast to
        // unsigned char is needed because tolower is undefined for negative values, which bytes
        // outside ASCII can have.
        for (char& c : notes)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (row.type == engine::kDefinitionFunction) {
            EXPECT_NE(notes.find("defined from"), std::string::npos) << "the notes name the first defined bar";
        }
        // Functions and entry/exit systems must each name their first bar in their own wording;
        // for the other kinds checked here, non-empty texts are enough.
        if (row.type == engine::kDefinitionEntryExitSystem) {
            EXPECT_NE(notes.find("first signal can come on bar"), std::string::npos);
        }
    }
}
