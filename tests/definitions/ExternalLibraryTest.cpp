// The external-library settings of a definition: defaults, the rules that keep names and folders
// in step, and the status read from the files.

#include "DefinitionTestFixture.h"

#include "definitions/FunctionDefEdit.h"

#include <fstream>
#include <set>
#include <thread>

using namespace definitions_test;

namespace {

// Answers from a list of exported names; any file that starts with "ELF" counts as loadable.
class FakeInspector : public definitions::LibraryInspector {
public:
    // A missing file leaves the three blanks in place and a shorter one overwrites only some of
    // them, so neither counts as loadable.
    bool IsLoadable(const std::string& path) override
    {
        std::ifstream in(path);
        std::string head(3, ' ');
        in.read(head.data(), 3);
        return head == "ELF";
    }
    // The path is ignored: whatever library is asked about, the answer comes from the one set the
    // test filled in.
    bool Exports(const std::string& path, const std::string& symbol) override
    {
        (void)path;
        return m_exports.count(symbol) != 0;
    }
    std::set<std::string> m_exports;
};

// Starts each test with an unsaved definition named "My Avg" that is switched to an external
// library, with the fake inspector answering in place of real library loading.
class ExternalLibraryTest : public DefinitionTest {
protected:
    void SetUp() override
    {
        // The base has to run first because the edit object below is given the database it opens.
        DefinitionTest::SetUp();
        definitions::SetLibraryInspector(&m_inspector);
        m_folder = foundation::App().GetUserFunctionDllDirectory();
        m_edit = std::make_unique<CFunctionDefEdit>(0, 0, true, nullptr, nullptr, &m_db);
        m_edit->SetNameInFormula("My Avg");
        m_edit->SetExternalDLL(true);
    }
    void TearDown() override
    {
        // The edit object was given a pointer to the database, so it goes before the base closes
        // that database.
        m_edit.reset();
        // The inspector is a member of this fixture, so the installed pointer is cleared before
        // the member is destroyed.
        definitions::SetLibraryInspector(nullptr);
        DefinitionTest::TearDown();
    }
    static void Write(const std::string& path, const std::string& text)
    {
        // An output stream creates a file but no folders, and the project folder does not exist at
        // first.
        fs::create_directories(fs::path(path).parent_path());
        // The temporary stream closes at the end of the statement, so the text is on file before
        // the next status check. Writing again replaces the old content.
        std::ofstream(path) << text;
    }

    FakeInspector m_inspector;
    std::string m_folder;
    std::unique_ptr<CFunctionDefEdit> m_edit;
};

TEST_F(ExternalLibraryTest, DefaultsNameTheLibraryAfterTheFormulaNameAsAnIdentifier)
{
    EXPECT_EQ(m_edit->GetFunctionPrefix(), "My_Avg");
    EXPECT_EQ(m_edit->GetDLLName(), "My_Avg");
    EXPECT_EQ(m_edit->GetDLLPath(), m_folder);
    // The project folder is the library folder plus the prefix, so it inherits the underscore that
    // replaced the space.
    EXPECT_EQ(m_edit->GetProjectPath(), m_folder + "My_Avg/");
    EXPECT_EQ(m_edit->GetDLLFlags(), 128);
    // Switching off and on again keeps what was set.
    m_edit->SetFunctionPrefix("Other");
    m_edit->SetExternalDLL(false);
    m_edit->SetExternalDLL(true);
    EXPECT_EQ(m_edit->GetFunctionPrefix(), "Other");
}

TEST_F(ExternalLibraryTest, PrefixMustBeAnIdentifier)
{
    // A refused prefix leaves the previous one in place, so the same expectation holds for every
    // entry, from the empty text to the non-ASCII letter.
    for (const std::string bad : {"", "1abc", "a b", "a;rm", "../x", "na\xc3\xafve"}) {
        m_edit->SetFunctionPrefix(bad);
        EXPECT_EQ(m_edit->GetFunctionPrefix(), "My_Avg") << bad;
    }
    // The leading digit gets an underscore in front, the space becomes an underscore and the
    // hyphen is dropped.
    EXPECT_EQ(CFunctionDefEdit::MakeSafeIdentifier("2nd Moving-Average"), "_2nd_MovingAverage");
}

TEST_F(ExternalLibraryTest, PrefixRenamesLibraryAndItsDefaultProjectFolder)
{
    // The library name and project folder still have their default values, so both follow the new
    // prefix.
    m_edit->SetFunctionPrefix("Smooth");
    EXPECT_EQ(m_edit->GetDLLName(), "Smooth");
    EXPECT_EQ(m_edit->GetProjectPath(), m_folder + "Smooth/");
    // A library of its own name stays when the prefix changes again.
    m_edit->SetDLLName("Lib");
    m_edit->SetFunctionPrefix("Rough");
    EXPECT_EQ(m_edit->GetDLLName(), "Lib");
    // A name with path parts is refused and the earlier name stays.
    m_edit->SetDLLName("../escape");
    EXPECT_EQ(m_edit->GetDLLName(), "Lib");
}

TEST_F(ExternalLibraryTest, FlagsMoveTheLibraryPathBetweenBuilds)
{
    m_edit->SetDLLFlags(128 | kExternalDllDevelop);
    EXPECT_EQ(m_edit->GetDLLPath(), m_folder + "My_Avg/Release/");
    m_edit->SetDLLFlags(128 | kExternalDllDevelop | kExternalDllDebug);
    EXPECT_EQ(m_edit->GetDLLPath(), m_folder + "My_Avg/Debug/");
    // The path is stored with a closing slash, so "Debug" reads back as "Debug/".
    m_edit->SetDLLPath("Debug");
    m_edit->SetDLLFlags(128 | kExternalDllDevelop);
    EXPECT_EQ(m_edit->GetDLLPath(), "Debug/") << "a path that is only the build folder stays";
    // The environment chosen last is the next definition's default.
    CFunctionDefEdit next(0, 0, true, nullptr, nullptr, &m_db);
    next.SetNameInFormula("Next");
    next.SetExternalDLL(true);
    // The develop bit just set on the other definition does not carry over to this one.
    EXPECT_EQ(next.GetDLLFlags(), 128);
    // Moving the project folder takes a library path inside it along.
    m_edit->SetDLLPath(m_edit->GetProjectPath() + "Release");
    // Only the project part of the path is replaced; the rest, "Release/", is kept.
    m_edit->SetProjectPath("/elsewhere/proj");
    EXPECT_EQ(m_edit->GetDLLPath(), "/elsewhere/proj/Release/");
}

TEST_F(ExternalLibraryTest, StatusReadsTheFiles)
{
    const std::string library = m_edit->GetDLLFileName();
    const std::string project = m_edit->GetProjectFileName();
    const std::string code = m_edit->GetCodeFileName();
    // The status is a set of bits, so three absent files are reported together. Each file written
    // below clears its own bit.
    EXPECT_EQ(m_edit->GetDLLStatus(false), kDllStatusMissing | kDllStatusNoProject | kDllStatusNoCode);
    Write(project, "project");
    Write(code, "code");
    EXPECT_EQ(m_edit->GetDLLStatus(false), kDllStatusMissing);
    Write(library, "not a library");
    EXPECT_EQ(m_edit->GetDLLStatus(false), kDllStatusNotLoadable);
    Write(library, "ELF");
    // The file now passes as loadable, but the export set is still empty, so the required function
    // is not found.
    EXPECT_EQ(m_edit->GetDLLStatus(true), kDllStatusNoPerform);
    // The required symbol is the prefix followed by "_Perform".
    m_inspector.m_exports = {"My_Avg_Perform"};
    EXPECT_EQ(m_edit->GetDLLStatus(false), 0);
    // The code edited after the library was built.
    fs::last_write_time(code, fs::last_write_time(library) + std::chrono::seconds(5));
    EXPECT_EQ(m_edit->GetDLLStatus(false), kDllStatusCodeNewer);

    CFunctionDefEdit plain(0, 0, true, nullptr, nullptr, &m_db);
    EXPECT_EQ(plain.GetDLLStatus(false), kDllStatusNotExternal);
    m_edit->SetDLLName("");
    EXPECT_EQ(m_edit->GetDLLName(), "My_Avg") << "an empty library name is refused";
}

TEST_F(ExternalLibraryTest, RenamingFollowsOnlyWhileTheLibraryIsUnusable)
{
    m_edit->SetNameInFormula("Fast Avg");
    EXPECT_EQ(m_edit->GetFunctionPrefix(), "Fast_Avg");
    // The file name is asked for after the rename, so the library is written under Fast_Avg, the
    // name the definition now uses.
    Write(m_edit->GetDLLFileName(), "ELF");
    m_inspector.m_exports = {"Fast_Avg_Perform"};
    m_edit->SetNameInFormula("Slow Avg");
    // A library that loads and exports its function holds the prefix in place, while the formula
    // name still changes.
    EXPECT_EQ(m_edit->GetFunctionPrefix(), "Fast_Avg");
    EXPECT_EQ(m_edit->GetNameInFormula(), "Slow Avg");
}

TEST_F(ExternalLibraryTest, SettingsAreSavedAndLoaded)
{
    m_edit->SetNameInSelection("Library Avg");
    // These flags differ from the initial 128, so a load that fell back to the default would be
    // noticed.
    m_edit->SetDLLFlags(0x60 | kExternalDllDateInformation);
    ASSERT_TRUE(m_edit->Store());
    CFunctionDefEdit loaded(m_edit->GetID(), 0, true, nullptr, nullptr, &m_db);
    EXPECT_TRUE(loaded.IsExternalDLL());
    EXPECT_EQ(loaded.GetDLLFlags(), 0x60 | kExternalDllDateInformation);
    EXPECT_EQ(loaded.GetFunctionPrefix(), "My_Avg");
    EXPECT_EQ(loaded.GetProjectPath(), m_folder + "My_Avg/");
    EXPECT_TRUE(loaded.UsesDateInformation());
}

} // namespace
