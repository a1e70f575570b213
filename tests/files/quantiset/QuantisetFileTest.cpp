/*
 * Drives quantiset export and import end to end, using databases and work directories that the
 * fixture creates. Helpers build a quantiset from its database records plus its internal text,
 * weights and library files; Export turns that into one text, and Import feeds such a text back
 * in. The tests then compare texts, files and database dumps, often moving the same export into a
 * second database to see whether it survives the trip. Failure tests take a dump or write known
 * file contents first, so that a refused or broken operation can be shown to leave things as they
 * were.
 */
#include "FilesFixture.h"
#include "foundation/time/Period.h"

#include "database/functiondb/MDBSolutionInfoTable.h"
#include "files/quantiset/SolutionFileFormat.h"
#include "files/quantiset/SolutionFileImport.h"
#include "files/quantiset/SolutionFileWriter.h"
#include "foundation/text/FileRewrite.h"
#include "platform/SqliteConnection.h"
#include "platform/WriteGate.h"

#include <algorithm>
#include <cstdlib>

namespace {

using namespace filestest;

// Goes to AddStep in the same place as the id of a user function: "Double It" performs this
// number, while "Quad" performs the id of "Double It".
constexpr std::int32_t kMultiply = 49;
// The literal is split after the escape because a hex escape takes in as many hex digits as
// follow, and the E would otherwise join it. The lone line feed inside is deliberate test data: if
// the library were treated as text, it would gain a carriage return and the byte comparisons would
// fail.
constexpr const char* kNetBytes = "\x7f"
                                  "ELF not really a network\n";

// Internal text of the sample quantiset, with line feeds alone. Its parts depend on what the
// helpers create: "Quad Close" needs the user function Quad, which brings Double It along, and
// "Net" needs weights file 1 and "Net for Old.so" in the work directory. The three inputs of "Quad
// Close" serve the older targets: once input 2 is dropped, input 3 with the value 4 has to become
// input 2. Changing a line here changes the golden files as well.
const std::string kTrendText = "STYLE: Swing\n"
                               " VQ_MARKETTYPE: 1\n"
                               " VQ_INVESTMENT: 1000\n"
                               " VQ_POSSIZE: 2500\n"
                               " VQ_LOTSIZE: 1\n"
                               " VQ_FLAGS: 32\n"
                               " VQ_FITNESSFLAGS: 240\n"
                               "\n"
                               "FIELD: Close\n"
                               " ORIGIN: 1\n"
                               " TYPE: 30\n"
                               " FORMAT: Price\n"
                               "\n"
                               " END OF FIELD\n"
                               "\n"
                               "FIELD: Fixed Part\n"
                               " ORIGIN: 162\n"
                               " TYPE: 30\n"
                               " FUNCTION: Add\n"
                               "\n"
                               " END OF FIELD\n"
                               "\n"
                               "FIELD: Quad Close\n"
                               " ORIGIN: 1048626\n"
                               " TYPE: 30\n"
                               " FUNCTION: Quad\n"
                               " FORMAT: Price\n"
                               "\n"
                               " INPUT: 1\n"
                               " I_FIELD: Close\n"
                               "\n"
                               " INPUT: 2\n"
                               " I_VALUE: 3\n"
                               " I_PROCESSING: 16777216\n"
                               "\n"
                               " INPUT: 3\n"
                               " I_VALUE: 4\n"
                               "\n"
                               " END OF FIELD\n"
                               "\n"
                               "FIELD: Net\n"
                               " ORIGIN: 37\n"
                               " TYPE: 30\n"
                               "\n"
                               " T_WEIGHTFILE: 1\n"
                               " T_TOPOLOGY: 12803\n"
                               " T_KLVDLL: Net for Old.so\n"
                               " T_TARGETRATIO: 10\n"
                               "\n"
                               " END OF FIELD\n"
                               "\n"
                               "END OF SOLUTION\n";

// Each test starts from m_db with its work directory m_work; further databases come from
// NewDatabase, and their files lie in a directory of the same name under m_root.
class QuantisetFile : public FunctionDatabaseFixture {
protected:
    // "Double It" (x * 2) and "Quad" (performs Double It), both user functions.
    void AddFunctions(CMDBDatabase& db, double factor = 2.0)
    {
        // Double It has to exist before Quad, whose only step stores its id. A factor other than 2
        // therefore changes the behavior of both functions, although the definition of Quad itself
        // looks the same. The import tests use 3.0 to get such a clash.
        const auto group = AddGroup(db, "My Formulas", kFunctionDefFunction);
        const auto doubleIt = AddDefinition(db, group, kFunctionDefFunction, "Double It", "DoubleIt");
        AddInput(db, doubleIt, 1, "Value", kFunctionInputNumeric, 0.0);
        // The first pair passes on input 1 of the function; the second has input number 0 and
        // carries the constant factor instead.
        AddStep(db, doubleIt, 1, kMultiply, {{1, 0.0}, {0, factor}});
        const auto quad = AddDefinition(db, group, kFunctionDefFunction, "Quad", "Quad");
        AddInput(db, quad, 1, "Value", kFunctionInputNumeric, 0.0);
        AddStep(db, quad, 1, doubleIt, {{1, 0.0}});
    }

    // Builds the database side first, because the internal and weights files are named by the id
    // that AddDefinition returns. The text is stored exactly as given, so the caller decides about
    // line ends and may pass a text that cannot be exported.
    std::int32_t AddQuantiset(CMDBDatabase& db, const std::string& name, const std::string& text, const fs::path& work,
                              const std::string& ticker = "ACME")
    {
        const auto group = AddGroup(db, "Solutions", kFunctionDefSolution, "Made by hand");
        const auto id = AddDefinition(db, group, kFunctionDefSolution, name, "Imported from x.vqs");
        // The notes contain a line equal to the marker that closes the notes in a quantiset file.
        // A reader that stopped at the first such line would lose "last", and the text exported
        // again would differ.
        SetDefinitionText(db, id, "Follows the trend", "First note\r\nS_NOTES_END\r\nlast");
        AddInput(db, id, 1, "Main Series", kFunctionInputSeries);
        // An empty ticker leaves the quantiset without a solution info record, so exports of both
        // kinds, with and without a source series, are covered.
        if (!ticker.empty()) {
            CMDBSolutionInfoSet info(&db);
            info.Open();
            // AddNew begins the record, the members are filled in after it, and Update stores
            // them; assignments made before AddNew would not belong to the new record.
            info.AddNew();
            info.m_functionDefId = id;
            info.m_sourceTicker = ticker;
            info.m_sourcePeriodicity = foundation::kPeriodDaily;
            info.Update();
        }
        // The path functions get the directory as a string that already ends in a slash, here and
        // in the tests below.
        const std::string dir = work.string() + "/";
        WriteFile(files::solution::InternalFilePath(dir, id), text);
        WriteFile(files::solution::WeightFilePath(dir, id, "1"), "PQW 1\nweights line\n");
        // Unlike the two files above, the library and its weights are found by name rather than by
        // id, so a second quantiset made in the same work directory writes over them with the same
        // contents.
        WriteFile(work / "Net for Old.so", kNetBytes);
        WriteFile(work / "Net for Old.pqw", "net weights\n");
        return id;
    }

    // Writes to memory and returns the text. With expectOk false the refusal itself is the
    // expected result, and the caller examines the error. The checks are EXPECT rather than ASSERT
    // because an ASSERT can only be used in a function that returns void.
    std::string Export(CMDBDatabase& db, std::int32_t id, int version, std::string& error, bool expectOk = true)
    {
        std::ostringstream out;
        bool cancelled = false;
        files::SolutionFileWriter writer(db);
        EXPECT_EQ(writer.WriteSolutionFile(id, out, version, cancelled, error), expectOk) << error;
        EXPECT_FALSE(cancelled);
        return out.str();
    }

    // Compares with a stored file. When ORVANTA_UPDATE_GOLDEN is set, even to an empty value, the
    // stored file is first overwritten with the text, so that run cannot find a difference; the
    // changed golden files then have to be read by a person.
    void CheckGolden(const std::string& text, const std::string& name)
    {
        const fs::path golden = GoldenDir() / name;
        if (std::getenv("ORVANTA_UPDATE_GOLDEN"))
            WriteFile(golden, text);
        EXPECT_EQ(text, ReadFile(golden)) << name;
    }

    // Runs an import that asks no question about names. On a clash, rename true picks a new name
    // and false replaces the old quantiset. The answer is the new id, or -1 on failure, with the
    // reason in message. The input file is the same for all calls and is overwritten each time.
    long Import(CMDBDatabase& db, const std::string& text, std::string& message, bool rename = true)
    {
        const fs::path file = m_root / "in.vqs";
        WriteFile(file, text);
        files::SolutionFileImport import(db);
        return import.ImportSolutionFile(file.string(), message, 0, true, rename, {});
    }
};

TEST_F(QuantisetFile, RoundTripKeepsTextWeightsFunctionsAndLibraries)
{
    // Stands in for the user and agrees to place the library. It is handed over by address and
    // records what it was shown, which is checked at the end.
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work);
    std::string error;
    const std::string exported = Export(m_db, id, files::solution::kCurrentVersion, error);
    CheckGolden(exported, "trend-v5.vqs");
    // A text file of the Windows kind around the Kelvatra library's bytes, which stay unchanged.
    const FileParts parts = SplitEmbeddedBytes(exported);
    // The bytes are split off before the line ends are checked, since the line feed within the
    // library would otherwise count as a text line without a carriage return.
    EXPECT_TRUE(TextLinesEndWithCrLf(parts));
    EXPECT_EQ(parts.bytes, std::vector<std::string>{kNetBytes});
    // The automation's export writes the same file.
    bool cancelled = false;
    const fs::path file = m_root / "trend.vqs";
    ASSERT_TRUE(files::SolutionFileWriter(m_db).ExportSolutionToFile(id, file.string(), cancelled, error)) << error;
    EXPECT_EQ(ReadFile(file), exported);

    // An empty second database proves that the file carries all it needs: the functions, weights
    // and library can only come from the import.
    CMDBDatabase& other = NewDatabase("second");
    std::string message;
    const long imported = Import(other, exported, message);
    ASSERT_GT(imported, 0) << message;
    EXPECT_TRUE(message.empty()) << message;
    const fs::path work = m_root / "second";
    const std::string dir = work.string() + "/";
    // The text files the import makes are text files of the Windows kind too.
    EXPECT_EQ(ReadFile(files::solution::WeightFilePath(dir, static_cast<std::int32_t>(imported), "1")),
              "PQW 1\r\nweights line\r\n");
    // The library went in as "Net for Old.so" and comes out named after the quantiset, and its
    // weights file follows with the same stem. The bytes are equal, while the weights, being text,
    // gain CR LF.
    EXPECT_EQ(ReadFile(work / "Net for Trend.so"), kNetBytes);
    EXPECT_EQ(ReadFile(work / "Net for Trend.pqw"), "net weights\r\n");
    const std::string internal = ReadFile(files::solution::InternalFilePath(dir, static_cast<std::int32_t>(imported)));
    EXPECT_TRUE(TextLinesEndWithCrLf(SplitEmbeddedBytes(internal)));
    // Compares the fields only. The marker S_HEADER_END has 12 characters and its line end 2, so
    // 14 is added to reach the first line after the header, and the same 14 is taken off the
    // length.
    EXPECT_EQ(internal.substr(0, internal.find("END OF SOLUTION")),
              exported.substr(exported.find("S_HEADER_END\r\n") + 14,
                              exported.find("END OF SOLUTION") - exported.find("S_HEADER_END\r\n") - 14));
    // The field names Quad alone, so finding Double It shows that functions used by other
    // functions are exported too.
    EXPECT_NE(FindDefinition(other, "Quad"), 0);
    EXPECT_NE(FindDefinition(other, "Double It"), 0);
    // The Kelvatra library was shown to the user before it was placed.
    ASSERT_EQ(agree.m_shown.size(), 1u);
    EXPECT_EQ(agree.m_shown[0].name, "Net for Trend.so");
    // The same quantiset written again from the second work directory gives the same file.
    EXPECT_EQ(Export(other, static_cast<std::int32_t>(imported), files::solution::kCurrentVersion, error), exported);
}

// Texts made with line feeds alone (by an earlier version or an editor) read like their CR LF
// form: the quantiset's own text and the quantiset file.
TEST_F(QuantisetFile, LineFeedTextsReadLikeTheirCrLfForm)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    // Puts a carriage return before every line feed without looking at what precedes it, so the
    // input must not contain CR LF already, or the carriage returns would double.
    const auto withCrLf = [](const std::string& text) {
        std::string out;
        for (const char c : text) {
            if (c == '\n')
                out += '\r';
            out += c;
        }
        return out;
    };
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", withCrLf(kTrendText), m_work);
    std::string error;
    const std::string exported = Export(m_db, id, files::solution::kCurrentVersion, error);
    // Reads the golden file directly instead of through CheckGolden, so an updating run does not
    // replace it with the output of this variant.
    EXPECT_EQ(exported, ReadFile(GoldenDir() / "trend-v5.vqs"));
    // Same id, same records, only the internal file changes its line ends; the export has to come
    // out identical.
    WriteFile(files::solution::InternalFilePath(m_work.string() + "/", id), kTrendText);
    EXPECT_EQ(Export(m_db, id, files::solution::kCurrentVersion, error), exported);

    CMDBDatabase& other = NewDatabase("second");
    std::string message;
    // The conversion works on the split parts so that the library's bytes are not touched. The
    // check after it may search the whole text because these bytes hold no carriage return either;
    // it proves that the import really gets line feeds alone.
    const std::string lineFeeds = WithLineFeeds(SplitEmbeddedBytes(exported));
    ASSERT_EQ(lineFeeds.find('\r'), std::string::npos);
    const long imported = Import(other, lineFeeds, message);
    ASSERT_GT(imported, 0) << message;
    EXPECT_EQ(ReadFile(m_root / "second/Net for Trend.so"), kNetBytes);
    EXPECT_EQ(Export(other, static_cast<std::int32_t>(imported), files::solution::kCurrentVersion, error), exported);
}

TEST_F(QuantisetFile, OlderTargetsDropAndRenumberLines)
{
    // No library confirmation is installed, since this test exports and imports nothing.
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work);
    std::string error;
    // 3.0 keeps the fixed field; the style's sizing becomes an investment line before the flags.
    CheckGolden(Export(m_db, id, files::solution::kVersion30, error), "trend-v4.vqs");
    // 2.1 drops the fixed field and the disabled input;
    // the inputs left are numbered from 1.
    CheckGolden(Export(m_db, id, files::solution::kVersion21, error), "trend-v3.vqs");
}

TEST_F(QuantisetFile, RefusalsAreListedInTheFixedOrder)
{
    // The style's two lines come before the field's, with the fitness flags ahead of the market
    // type. The expected message starts with the field's drawdown, so its order does not follow
    // the text. The values matter: the sample text, with flags 240 and market type 1, is accepted
    // for the same 2.1 target.
    const std::string text = "STYLE: Wide\n"
                             " VQ_FITNESSFLAGS: 7\n"
                             " VQ_MARKETTYPE: 5\n"
                             "\n"
                             "FIELD: Best\n"
                             " ORIGIN: 288\n"
                             " TYPE: 40\n"
                             " O_MAXDRAWDOWN: 5\n"
                             "\n"
                             " END OF FIELD\n"
                             "\n"
                             "END OF SOLUTION\n";
    const auto id = AddQuantiset(m_db, "Wide", text, m_work);
    std::string error;
    Export(m_db, id, files::solution::kVersion21, error, false);
    EXPECT_EQ(error, "This solution contains fields or other information not\nsupported in the selected version "
                     "of Orvanta.\n"
                     "\n- Optimal signal maximum drawdown only available in 3.0 or later."
                     "\n- Trading style non-table fitness settings only available in 3.0 or later."
                     "\n- Trading style is for Futures or FOREX trading, which is only available in 3.1 or later.");
    // A missing function is named.
    const auto broken =
        AddQuantiset(m_db, "Broken", "FIELD: A\n FUNCTION: Nowhere\n END OF FIELD\nEND OF SOLUTION\n", m_work);
    // Exported for the current version, so that no refusal about an older target can hide the one
    // about the function.
    Export(m_db, broken, files::solution::kCurrentVersion, error, false);
    EXPECT_EQ(error, "This solution references a function \"Nowhere\" which cannot be found.");
}

TEST_F(QuantisetFile, ClashingNamesAreRenamedOrReplacedQuietly)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work);
    std::string error;
    const std::string file = Export(m_db, id, files::solution::kCurrentVersion, error);
    std::string message;
    // The export goes back into the database it came from, so its name is certain to clash while
    // its functions are already there unchanged.
    const long renamed = Import(m_db, file, message, true);
    ASSERT_GT(renamed, 0) << message;
    EXPECT_EQ(FindDefinition(m_db, "Trend #2"), renamed);
    // "Trend #3" while "Trend #3" and "Trend" exist: the base is taken, "Trend #2" too, so "#4"
    // is not the answer: the first free one after the base is.
    std::string third = file;
    // The length 13 covers "S_NAME: Trend", 8 characters of key and 5 of name. The name "Trend #3"
    // is still free at this point, so the first import keeps it as it is.
    third.replace(third.find("S_NAME: Trend"), 13, "S_NAME: Trend #3");
    const long before = Import(m_db, third, message, true);
    ASSERT_GT(before, 0) << message;
    EXPECT_EQ(FindDefinition(m_db, "Trend #3"), before);
    EXPECT_GT(Import(m_db, third, message, true), 0) << message;
    // On the second import the number is taken off before counting: from the base "Trend", the
    // numbers 2 and 3 are in use, which gives "Trend #4" and not "Trend #3 #2".
    EXPECT_NE(FindDefinition(m_db, "Trend #4"), 0);

    // Replacing: the old quantiset and its files go only once the new one is complete.
    const std::string oldInternal = files::solution::InternalFilePath(m_work.string() + "/", id);
    // The replacement gets an id of its own: the internal file of the old id is gone afterwards
    // and that of the new one exists. Code that kept the old id must therefore use the returned
    // one.
    const long replaced = Import(m_db, file, message, false);
    ASSERT_GT(replaced, 0) << message;
    EXPECT_EQ(FindDefinition(m_db, "Trend"), replaced);
    EXPECT_FALSE(fs::exists(oldInternal));
    EXPECT_TRUE(fs::exists(files::solution::InternalFilePath(m_work.string() + "/", replaced)));

    // A user function named like the quantiset is never replaced: the quantiset is renamed.
    std::string clash = file;
    clash.replace(clash.find("S_NAME: Trend"), 13, "S_NAME: Quad");
    // Even with rename false the name of a function leads to renaming, because replacing Quad
    // would take it away from the quantisets that perform it.
    const long aside = Import(m_db, clash, message, false);
    ASSERT_GT(aside, 0) << message;
    EXPECT_EQ(FindDefinition(m_db, "Quad #2"), aside);
    EXPECT_NE(FindDefinition(m_db, "Quad"), 0);
}

// Answers the duplicate-name question from a script.
class ScriptedDuplicate : public files::SolutionDuplicateQuestion {
public:
    Choice Ask(const std::string& existingName, std::string& proposedName, bool replaceOffered) override
    {
        // Recorded before proposedName is overwritten, so the entry shows what the import proposed
        // and not the scripted answer. The last part is "replace" or "-".
        m_asked.push_back(existingName + "|" + proposedName + "|" + (replaceOffered ? "replace" : "-"));
        if (!m_names.empty()) {
            proposedName = m_names.front();
            m_names.erase(m_names.begin());
        }
        return m_choice;
    }
    Choice m_choice = kSkip;
    std::vector<std::string> m_names;
    std::vector<std::string> m_asked;
};

TEST_F(QuantisetFile, TheDuplicateDialogSkipsOrRenames)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work);
    std::string error;
    const fs::path file = m_root / "trend.vqs";
    WriteFile(file, Export(m_db, id, files::solution::kCurrentVersion, error));

    // Taken after the export, so the comparison below covers the skipped import alone.
    const std::string before = DumpDatabase(m_db);
    ScriptedDuplicate skip;
    files::SolutionFileImport skipping(m_db);
    skipping.SetDuplicateQuestion(&skip);
    std::string message;
    // The fourth argument is false here, where the Import helper passes true, and this is what
    // brings up the question. Skipping answers 0, which is neither an id nor the -1 of a failure,
    // and must leave the database as it was.
    EXPECT_EQ(skipping.ImportSolutionFile(file.string(), message, 0, false, true, {}), 0);
    EXPECT_EQ(skip.m_asked, (std::vector<std::string>{"Trend|Trend #2|replace"}));
    EXPECT_EQ(DumpDatabase(m_db), before);

    // A name the user types that is taken too brings the question again with it.
    ScriptedDuplicate rename;
    rename.m_choice = files::SolutionDuplicateQuestion::kRename;
    // The first question, about "Trend", is answered with "Quad", which is taken; the second with
    // "Trend Copy", which is free. Hence exactly two questions.
    rename.m_names = {"Quad", "Trend Copy"};
    files::SolutionFileImport renaming(m_db);
    renaming.SetDuplicateQuestion(&rename);
    const long copy = renaming.ImportSolutionFile(file.string(), message, 0, false, true, {});
    ASSERT_GT(copy, 0) << message;
    EXPECT_EQ(FindDefinition(m_db, "Trend Copy"), copy);
    ASSERT_EQ(rename.m_asked.size(), 2u);
    // Replacing is not offered this time, because "Quad" belongs to a user function and not to a
    // quantiset.
    EXPECT_EQ(rename.m_asked[1], "Quad|Quad #2|-");
}

// Another program holds the function database's write lock: the import's scope cannot open, so
// nothing is written, and the answer says why.
TEST_F(QuantisetFile, AnImportWhoseScopeCannotOpenWritesNothingAndSaysWhy)
{
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work);
    std::string error;
    const std::string text = Export(m_db, id, files::solution::kCurrentVersion, error);
    const std::string before = DumpDatabase(m_db);
    std::string message;
    // Declared outside the block so that the result is checked after the lock is released and the
    // patience is back to normal.
    long imported = 0;
    {
        // Refused after a short patience, not the default's seconds.
        const platform::ScopedWritePatience refusing(std::chrono::milliseconds(200));
        platform::SqliteConnection hold(m_db.GetName(), platform::SqliteConnection::Options{});
        // BEGIN IMMEDIATE takes SQLite's write lock at once, without a change having to be made; a
        // plain BEGIN would wait for the first write and leave the import free to go ahead.
        hold.Exec("BEGIN IMMEDIATE");
        imported = Import(m_db, text, message);
        hold.Exec("ROLLBACK");
    }
    EXPECT_EQ(imported, -1);
    EXPECT_EQ(message, "The quantiset could not be imported because the function database is in use by another "
                       "program.");
    EXPECT_EQ(DumpDatabase(m_db), before);
}

TEST_F(QuantisetFile, NamesFromTheFileStayInsideTheWorkDirectory)
{
    // The user agrees to all libraries here, so the refusals below must come from the names
    // themselves.
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    // A complete quantiset without fields. It would import by itself, as the last step of this
    // test shows, so each failure is due to the section added after it.
    const std::string head = "Orvanta Solution File v.5\nS_NAME: Evil\nS_GROUP: G\nS_DESC: \nS_NOTES: \n\n"
                             "S_NOTES_END\nS_HEADER_END\nEND OF SOLUTION\n";
    // A section to append and the exact message its refusal must give.
    struct Case {
        std::string section;
        std::string message;
    };
    const std::string dllFailure = "Creation of external prediction DLL failed. The file may be incomplete or have "
                                   "been modified in a text editor.";
    // The library sections state the length 4 and hold the four bytes "abcd", so their content is
    // no reason to refuse them. The backslash form counts as a path as well, though it is an
    // ordinary character in a Linux file name. The third name has no directory part and is refused
    // all the same. The last case is not a section at all.
    const Case cases[] = {
        {"S_KLVDLL: ../evil.so\n4\nabcd\nS_KLVDLL_END\n", dllFailure},
        {"S_KLVDLL: ..\\evil.so\n4\nabcd\nS_KLVDLL_END\n", dllFailure},
        {"S_KLVDLL: BWVQMain.mdb\n4\nabcd\nS_KLVDLL_END\n", dllFailure},
        {"S_KLVWEIGHTS: ../evil.pqw\nline\nS_KLVWEIGHTS_END\n",
         "Creation of external prediction DLL weights file failed."},
        {"garbage\n", "Blank line expected in solution file.\n\n(Found: garbage)"},
    };
    const std::string before = DumpDatabase(m_db);
    // All cases share one database, so whatever a failed import left behind would also show up in
    // the dump compared after the loop.
    for (const auto& c : cases) {
        std::string message;
        EXPECT_EQ(Import(m_db, head + c.section, message), -1) << c.section;
        EXPECT_EQ(message, c.message) << c.section;
        EXPECT_EQ(FindDefinition(m_db, "Evil"), 0);
        EXPECT_FALSE(fs::exists(m_root / "evil.so"));
        EXPECT_FALSE(fs::exists(m_root / "evil.pqw"));
    }
    EXPECT_EQ(DumpDatabase(m_db), before);
    // The weights number is parsed and written again: "1/../x" names weight file 1.
    std::string message;
    // Comes after the dump comparison because this import succeeds and changes the database.
    const long id = Import(m_db, head + "S_WEIGHTS: 1/../x\nw\nS_WEIGHTS_END\n", message);
    ASSERT_GT(id, 0) << message;
    EXPECT_TRUE(fs::exists(files::solution::WeightFilePath(m_work.string() + "/", static_cast<std::int32_t>(id), "1")));
}

// A weights file of the work directory is replaced only by an import that succeeds as a whole, and
// a link in its place is replaced, not written through.
TEST_F(QuantisetFile, AnExistingWeightsFileIsReplacedOnlyByAWholeImport)
{
    const std::string head = "Orvanta Solution File v.5\nS_NAME: Net\nS_GROUP: G\nS_DESC: \nS_NOTES: \n\n"
                             "S_NOTES_END\nS_HEADER_END\nEND OF SOLUTION\n";
    const fs::path weights = m_work / "Net.pqw";
    WriteFile(weights, "old weights\n");
    // Left without its end marker, so that each attempt below can finish it differently: not at
    // all, with a bad line after it, and properly.
    const std::string section = "S_KLVWEIGHTS: Net.pqw\nnew weights\n";
    std::string message;
    EXPECT_EQ(Import(m_db, head + section, message), -1) << "the section is cut short";
    EXPECT_EQ(ReadFile(weights), "old weights\n");
    // The weights section is complete here and only the line after it is bad. A reader that put
    // the file in place at the end of its section would already have lost the old weights.
    EXPECT_EQ(Import(m_db, head + section + "S_KLVWEIGHTS_END\ngarbage\n", message), -1) << "a later section fails";
    EXPECT_EQ(ReadFile(weights), "old weights\n");
    EXPECT_EQ(FindDefinition(m_db, "Net"), 0);

    const fs::path outside = m_root / "outside.pqw";
    WriteFile(outside, "not ours\n");
    // The old file has to go first, since a link cannot be created where a file exists.
    fs::remove(weights);
    fs::create_symlink(outside, weights);
    ASSERT_GT(Import(m_db, head + section + "S_KLVWEIGHTS_END\n", message), 0) << message;
    EXPECT_FALSE(fs::is_symlink(weights));
    EXPECT_EQ(ReadFile(weights), "new weights\r\n");
    EXPECT_EQ(ReadFile(outside), "not ours\n");
    // Neither the two failed imports nor the successful one may leave a temporary file behind.
    for (const auto& entry : fs::directory_iterator(m_work))
        EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(QuantisetFile, ADifferingEmbeddedFunctionIsImportedUnderANewName)
{
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work, "");
    std::string error;
    const std::string file = Export(m_db, id, files::solution::kCurrentVersion, error);

    // The second work directory has its own "Double It" that triples, and the same "Quad".
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);
    CMDBDatabase& other = NewDatabase("second");
    // Only Double It is built differently. Quad has the same step in both databases, yet the
    // imported one must double and the user's own one must triple, so both need new names.
    AddFunctions(other, 3.0);
    std::string message;
    const long imported = Import(other, file, message);
    ASSERT_GT(imported, 0) << message;
    // Each line gives the display name and, in brackets, the short name; the number is joined with
    // " #" in the first and with "_" in the second.
    EXPECT_EQ(message, "One or more functions included in the solution had the same name\n"
                       "but different behavior from existing functions in your portfolio.\n\n"
                       "The newly imported functions have been renamed as follows:"
                       "\n\t\"Double It\" (DoubleIt)\n\t\t--> \"Double It #2\" (DoubleIt_2)"
                       "\n\t\"Quad\" (Quad)\n\t\t--> \"Quad #3\" (Quad_3)");
    EXPECT_NE(FindDefinition(other, "Double It #2"), 0);
    const std::string internal = ReadFile(
        files::solution::InternalFilePath((m_root / "second").string() + "/", static_cast<std::int32_t>(imported)));
    // Quad differs only through Double It, found on the second renaming pass: its number is 3.
    EXPECT_NE(internal.find(" FUNCTION: Quad #3\r\n"), std::string::npos);
    EXPECT_TRUE(TextLinesEndWithCrLf(SplitEmbeddedBytes(internal)));
    // Looks at the stored step itself: renaming alone would not do if the imported Quad still
    // performed the user's tripling function.
    CMDBFunctionStepsSet step(&other);
    step.SetFilterId("[Function Def ID]", FindDefinition(other, "Quad #3"));
    step.Open(kDaoReadOnly);
    // Stops the test if the function has no step, since the member read next would then hold no
    // record's value.
    ASSERT_FALSE(step.IsEOF());
    EXPECT_EQ(step.m_performFunctionDefId, FindDefinition(other, "Double It #2"));
    step.Close();
    // The user's own functions are untouched.
    EXPECT_EQ(FindDefinition(other, "DoubleIt", true), FindDefinition(other, "Double It"));
}

// On a full disk the rewrite of the internal file fails: the import answers failure and leaves
// the work directory and the database as they were.
TEST_F(QuantisetFile, AFailedRewriteOfRenamedFunctionsFailsTheImport)
{
    // The device accepts being opened but fails each write as if the disk were full. Where it does
    // not exist, the failure cannot be produced.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no full device here";
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work, "");
    std::string error;
    const std::string file = Export(m_db, id, files::solution::kCurrentVersion, error);
    ScriptedLibraryConfirmation agree(true);
    files::InstallLibraryConfirmation(&agree);

    // A twin work directory tells the number that the quantiset is given.
    CMDBDatabase& twin = NewDatabase("twin");
    AddFunctions(twin, 3.0);
    std::string message;
    const long expectedId = Import(twin, file, message);
    ASSERT_GT(expectedId, 0) << message;

    CMDBDatabase& full = NewDatabase("full");
    // The factor 3.0 is essential: without a clash no function is renamed, the internal file is
    // not rewritten, and the import would succeed.
    AddFunctions(full, 3.0);
    const fs::path work = m_root / "full";
    const std::string internal =
        files::solution::InternalFilePath(work.string() + "/", static_cast<std::int32_t>(expectedId));
    // The rewrite goes through a file with the same stem and the extension .tmp. A link planted
    // there beforehand sends these writes to the full device, while the other files are written
    // normally.
    const fs::path temporary = fs::path(internal).replace_extension(".tmp");
    fs::create_symlink("/dev/full", temporary);
    const std::string before = DumpDatabase(full);
    std::vector<fs::path> filesBefore;
    for (const auto& entry : fs::directory_iterator(work))
        if (entry.path() != temporary)
            filesBefore.push_back(entry.path());

    EXPECT_EQ(Import(full, file, message), -1);
    EXPECT_EQ(message, "Function replacement file could not be written; the disk may be full.");
    // Asks about the link itself; a plain exists would follow it to the device.
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
    EXPECT_FALSE(fs::exists(internal)); // the import's own files are rolled back with it
    std::vector<fs::path> filesAfter;
    for (const auto& entry : fs::directory_iterator(work))
        filesAfter.push_back(entry.path());
    // A directory is listed in no fixed order, so both lists are sorted before they are compared.
    // The planted link was left out of the first list because the import is expected to remove it.
    std::sort(filesBefore.begin(), filesBefore.end());
    std::sort(filesAfter.begin(), filesAfter.end());
    EXPECT_EQ(filesAfter, filesBefore);
    EXPECT_EQ(DumpDatabase(full), before);
    EXPECT_EQ(FindDefinition(full, "Double It #2"), 0);
}

// An export over a quantiset file the user already has replaces it only with a whole file.
TEST_F(QuantisetFile, AFailedExportKeepsTheFileThatWasThere)
{
    AddFunctions(m_db);
    const auto id = AddQuantiset(m_db, "Trend", kTrendText, m_work, "");
    std::string error;
    const std::string whole = Export(m_db, id, files::solution::kCurrentVersion, error);
    // One writer serves all cases and the final export, so a failure must not spoil its later use.
    files::SolutionFileWriter writer(m_db);
    const fs::path target = m_root / "Trend.vqs";
    // Taken from the function for such paths instead of being spelled out, so the link is planted
    // where the export will write.
    const std::string temporary = foundation::TemporaryPathBeside(target.string());
    const std::string kept = "my older Trend\r\n";

    // The id and the disk decide how the export fails; the error text tells which of the two
    // failures happened.
    struct Case {
        const char* what;
        std::int32_t id;
        bool fullDisk;
        const char* error;
    };
    // In the first case nothing can be read, in the second the quantiset is fine and only writing
    // fails. The id was the last one added, so id + 1 names no quantiset.
    const Case cases[] = {
        {"a missing quantiset", id + 1, false, "Solution not found."},
        {"a full disk", id, true, "Selected file could not be written; the disk may be full."},
    };
    bool cancelled = false;
    for (const auto& c : cases) {
        // Passes over this case alone; a GTEST_SKIP would leave the test and with it the
        // successful export below.
        if (c.fullDisk && !fs::exists("/dev/full"))
            continue;
        // Written anew for each case, so that one failure cannot affect the check of the next.
        WriteFile(target, kept);
        if (c.fullDisk)
            fs::create_symlink("/dev/full", temporary);
        EXPECT_FALSE(writer.ExportSolutionToFile(c.id, target.string(), cancelled, error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
        EXPECT_EQ(ReadFile(target), kept) << c.what;
        EXPECT_FALSE(fs::exists(fs::symlink_status(temporary))) << c.what;
    }

    // The same target now takes the whole file, which also shows that the failures above left
    // nothing in the way.
    ASSERT_TRUE(writer.ExportSolutionToFile(id, target.string(), cancelled, error)) << error;
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(ReadFile(target), whole);
    EXPECT_FALSE(fs::exists(fs::symlink_status(temporary)));
}

} // namespace
