/*
 * Tests how function libraries travel inside text files: a row and its binary are written as a
 * block, and reading the block back puts the binary in the user's library folder. The code is
 * carried as a byte count followed by raw bytes, so the reader must consume exactly that many to
 * find the text after them. Tests therefore check the stream's position as well as the files on
 * disk. Further cases cover malformed blocks, names that contain paths, and replacing an existing
 * library, which goes through an installed question handler.
 */
#include "database/functiondb/MDBDatabase.h"
#include "database/functiondb/MDBFunctionDLLsTable.h"
#include "database/functiondb/MDBSeedBuilder.h"
#include "database/functiondb/MDBTextLines.h"
#include "database/functiondb/MDBUserQuestions.h"
#include "foundation/AppServices.h"
#include "support/FileText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Gives a fixed answer to the yes/no question and counts how often it is put.
class AnswerOverwrite : public database::MDBUserQuestions {
public:
    explicit AnswerOverwrite(bool yes) : m_yes(yes) {}
    Answer AskYesNoCancel(const std::string&, const std::string&) override { return Answer::Cancel; }
    bool AskYesNo(const std::string&, const std::string&) override
    {
        ++m_asked;
        return m_yes;
    }
    int m_asked = 0;

private:
    bool m_yes;
};

class MDBLibraries : public ::testing::Test {
protected:
    // The order matters: the library folder is asked for after the work directory is set, and the
    // seed is built and copied into the work folder before the database is opened.
    void SetUp() override
    {
        std::random_device rd;
        // The random numbers keep runs side by side out of each other's folders.
        m_root = fs::temp_directory_path() / ("orvanta-mdbdll-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_root / "work");
        fs::create_directories(m_root / "built");
        foundation::App().SetWorkDirectory((m_root / "work").string());
        foundation::App().ClearMessages();
        m_library = foundation::App().GetUserFunctionDllDirectory();
        std::string error;
        ASSERT_TRUE(database::MDBSeedBuilder::Build((m_root / "none").string(), (m_root / "seed.mdb").string(), error));
        fs::copy_file(m_root / "seed.mdb", m_root / "work/BWVQMain.mdb");
        m_db.OpenExisting();
        ASSERT_EQ(m_db.GetStatus(), kKDBOpen) << m_db.GetFailureReason();
        // A library with every byte value, a line feed last but one.
        for (int i = 0; i < 256; ++i)
            m_bytes += static_cast<char>(i);
        // The bytes already include zero and both line-end characters, so a copy that works by
        // text lines or stops at a zero would be caught.
        m_bytes += "\nEND";
        testsupport::WriteFile(m_root / "built/MyLib.so", m_bytes);
    }
    void TearDown() override
    {
        // Closed before its file is removed with the folder.
        m_db.Close();
        fs::remove_all(m_root);
    }

    // The row is filled in memory and not saved; WriteText works from the fields alone. The path
    // points to the folder with the built library and needs its trailing slash.
    std::unique_ptr<CMDBFunctionDLLsSet> Row(const std::string& name, std::int32_t flags = 0x1000)
    {
        auto row = std::make_unique<CMDBFunctionDLLsSet>(&m_db);
        auto& set = *row;
        set.m_flags = flags;
        set.m_functionPrefix = "Pre";
        set.m_dllName = name;
        set.m_dllPath = (m_root / "built").string() + "/";
        return row;
    }

    // A library block as a file carries it, after its "   FUNCTIONDLL" line.
    static std::string Block(const std::string& name, const std::string& code)
    {
        // The count is in bytes and the code is followed directly by the end line, with no line
        // break between them. The closing NEXT lets a test see where the reader stopped.
        return "   DLLFLAGS: 4096\n   DLLNAME: " + name + "\nFUNCTIONDLL_CODEBEGIN\n" + std::to_string(code.size()) +
               "\n" + code + "FUNCTIONDLL_CODEEND\n\nNEXT\n";
    }

    fs::path m_root;
    std::string m_library;
    std::string m_bytes;
    CMDBDatabase m_db;
};

TEST_F(MDBLibraries, WrittenOncePerFileAndReadBack)
{
    CKStringPtrList written;
    std::ostringstream out;
    // Flags 0x1001 are written as 4096 and 0x7 as 0, so the low bits do not reach the file. The
    // shared list of written libraries is what stops the second call from repeating the code.
    ASSERT_TRUE(Row("MyLib", 0x1000 | 0x1)->WriteText(out, written));
    ASSERT_TRUE(Row("MyLib", 0x7)->WriteText(out, written));
    const std::string golden = "   FUNCTIONDLL\n   DLLFLAGS: 4096\n   DLLPREFIX: Pre\n   DLLNAME: MyLib\n"
                               "FUNCTIONDLL_CODEBEGIN\n" +
                               std::to_string(m_bytes.size()) + "\n" + m_bytes +
                               "FUNCTIONDLL_CODEEND\n\n"
                               "   FUNCTIONDLL\n   DLLFLAGS: 0\n   DLLPREFIX: Pre\n   DLLNAME: MyLib\n\n";
    EXPECT_EQ(out.str(), golden) << "the second block of the same library has no code";
    EXPECT_EQ(written.size(), 1u);

    std::istringstream in(golden);
    std::string line;
    // The caller consumes the FUNCTIONDLL line; ReadText starts with the line after it.
    database::ReadTextLine(in, line);
    CMDBFunctionDLLsSet first(&m_db);
    ASSERT_TRUE(first.ReadText(in, true));
    EXPECT_EQ(first.m_flags, 4096);
    EXPECT_EQ(first.m_functionPrefix, "Pre");
    // The paths are set from this installation's library folder, not from the folder the library
    // was built in, which the block does not carry.
    EXPECT_EQ(first.m_dllPath, m_library);
    EXPECT_EQ(first.m_projectPath, m_library + "MyLib//");
    EXPECT_EQ(first.GetDllPathName(), m_library + "MyLib.so");
    EXPECT_EQ(testsupport::ReadAll(first.GetDllPathName()), m_bytes);
    // The installed library must not be readable by other users.
    EXPECT_EQ(fs::status(first.GetDllPathName()).permissions() & fs::perms::others_read, fs::perms::none);

    // The first read has to end exactly at the next block for this line to be its FUNCTIONDLL
    // line.
    database::ReadTextLine(in, line);
    CMDBFunctionDLLsSet second(&m_db);
    EXPECT_TRUE(second.ReadText(in, true));
    EXPECT_EQ(second.m_dllName, "MyLib");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_library), {}), 1) << "nothing but the library";

    // A block with neither name nor code is still valid, and the project path is then the folder
    // with an empty name in it.
    CMDBFunctionDLLsSet unnamed(&m_db);
    std::istringstream empty("   DLLFLAGS: 1\n\n");
    EXPECT_TRUE(unnamed.ReadText(empty, true));
    EXPECT_EQ(unnamed.m_projectPath, m_library + "//");
}

TEST_F(MDBLibraries, MalformedBlocksFailAndLeaveNothing)
{
    struct Case {
        const char* name;
        std::string block;
        std::string next; // what the stream holds after the failure
    } cases[] = {
        {"unexpected line", "   DLLNAME: A\n   ODD\nSKIPPED\nNEXT\n", "NEXT"},
        {"code before the name", "FUNCTIONDLL_CODEBEGIN\n3\nabcFUNCTIONDLL_CODEEND\n", ""},
        {"too few bytes", "   DLLNAME: A\nFUNCTIONDLL_CODEBEGIN\n500\nabc", ""},
        {"a count of 0", "   DLLNAME: A\nFUNCTIONDLL_CODEBEGIN\n0\nFUNCTIONDLL_CODEEND\n\n", ""},
        {"no end line", "   DLLNAME: A\nFUNCTIONDLL_CODEBEGIN\n3\nabcEND\n\nNEXT\n", "NEXT"},
    };
    // Both modes must refuse the same blocks, so a file can't pass when read over and fail when
    // stored.
    for (bool store : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (store ? " (store)" : " (read over)"));
            std::istringstream in(c.block);
            CMDBFunctionDLLsSet set(&m_db);
            EXPECT_FALSE(set.ReadText(in, store));
            std::string next;
            database::ReadTextLine(in, next);
            // Only the cases with text after the block say where the reader should be. After an
            // unexpected line it skips on past the empty line that ends the block.
            if (c.next == "NEXT") {
                EXPECT_EQ(next, c.next);
            }
            // The folder need not exist, since a block may fail before anything is stored.
            if (fs::exists(m_library)) {
                for (const auto& entry : fs::directory_iterator(m_library))
                    ADD_FAILURE() << "left behind: " << entry.path();
            }
        }
    }
}

TEST_F(MDBLibraries, ALibraryOnlyEverLandsInTheLibraryFolderUnderABareName)
{
    // Both kinds of slash count as separators, and what follows the last one is kept. Outer spaces
    // are trimmed, a leading dot becomes an underscore, and so do a tab and a bar inside the name.
    struct Case {
        std::string given, bare;
    } cases[] = {
        {"../../evil", "evil"}, {"/etc/passwd", "passwd"}, {"C:\\Windows\\x", "x"},          {"..", "__"},
        {"folder/", ""},        {".hidden", "_hidden"},    {" spaced name ", "spaced name"}, {"a\tb|c", "a_b_c"},
        {"plain", "plain"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMDBFunctionDLLsSet::MakeBareLibraryName(c.given), c.bare) << c.given;

    // The name is reduced before the path is formed, so the row and the file agree on "escaped".
    std::istringstream in(Block("../../escaped", "XYZ"));
    CMDBFunctionDLLsSet set(&m_db);
    EXPECT_TRUE(set.ReadText(in, true));
    EXPECT_EQ(set.m_dllName, "escaped");
    EXPECT_EQ(testsupport::ReadAll(m_library + "escaped.so"), "XYZ");
    EXPECT_FALSE(fs::exists(m_root / "escaped.so"));

    // The bare name is empty here, and code without a name has nowhere to go, so the read fails.
    std::istringstream unusable(Block("folder/", "XYZ"));
    EXPECT_FALSE(set.ReadText(unusable, true));
}

TEST_F(MDBLibraries, AnExistingLibraryIsReplacedOnlyWithTheUsersYes)
{
    fs::create_directories(m_library);
    const std::string target = m_library + "MyLib.so";
    struct Case {
        const char* name;
        // A null pointer stands for running with no question handler; the old library is then
        // kept, as with a no.
        AnswerOverwrite* questions;
        std::string expected;
    };
    AnswerOverwrite no(false), yes(true);
    const Case cases[] = {{"headless", nullptr, "old"}, {"no", &no, "old"}, {"yes", &yes, "new"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The old content is put back on each turn, because the last case replaces it.
        testsupport::WriteFile(target, "old");
        foundation::App().ClearMessages();
        database::InstallMDBUserQuestions(c.questions);
        std::istringstream in(Block("MyLib", "new"));
        CMDBFunctionDLLsSet set(&m_db);
        EXPECT_TRUE(set.ReadText(in, true));
        // The handler is a local object installed by pointer, so it is taken out before it goes
        // out of scope.
        database::InstallMDBUserQuestions(nullptr);
        EXPECT_EQ(testsupport::ReadAll(target), c.expected);
        // A library that was kept leaves one message, while a replacement is silent. ReadText
        // succeeds in both cases.
        EXPECT_EQ(foundation::App().Messages().size(), c.expected == "old" ? 1u : 0u);
        std::string next;
        database::ReadTextLine(in, next);
        EXPECT_EQ(next, "NEXT") << "the code is read over either way";
        EXPECT_EQ(std::distance(fs::directory_iterator(m_library), {}), 1);
    }
    // One clash leads to one question.
    EXPECT_EQ(no.m_asked, 1);

    // Reading over never asks and never writes.
    std::istringstream in(Block("Other", "abc"));
    CMDBFunctionDLLsSet set(&m_db);
    EXPECT_TRUE(set.ReadText(in, false));
    // Neither the library nor a temporary file may appear when the block is only read over.
    EXPECT_FALSE(fs::exists(m_library + "Other.so"));
    EXPECT_FALSE(fs::exists(m_library + "Other.tmp"));
}

TEST_F(MDBLibraries, EmbeddedFiles)
{
    std::ostringstream out;
    // The failed write must leave the stream empty. The same stream is used next, and a stray byte
    // would spoil the count at its start.
    EXPECT_FALSE(CMDBDatabase::WriteEmbeddedFile((m_root / "missing").string(), out));
    ASSERT_TRUE(CMDBDatabase::WriteEmbeddedFile((m_root / "built/MyLib.so").string(), out));
    out << "AFTER\n";
    std::istringstream in(out.str());
    const fs::path target = m_root / "new/folder/copy.bin";
    ASSERT_TRUE(CMDBDatabase::ReadEmbeddedFile(in, target.string()));
    EXPECT_EQ(testsupport::ReadAll(target), m_bytes) << "the target's folder is made";
    std::string after;
    database::ReadTextLine(in, after);
    EXPECT_EQ(after, "AFTER");

    // The target exists by now, so without the overwrite argument the read is refused.
    std::istringstream again(out.str());
    EXPECT_FALSE(CMDBDatabase::ReadEmbeddedFile(again, target.string())) << "no overwrite unless asked";
    // The smallest form of an embedded file: the count 3, a line end, and three bytes. The shorter
    // content must replace the old one whole, with no tail left over.
    std::istringstream replace("3\nxyz");
    EXPECT_TRUE(CMDBDatabase::ReadEmbeddedFile(replace, target.string(), true));
    EXPECT_EQ(testsupport::ReadAll(target), "xyz");
    // The count is one above the largest size allowed.
    std::istringstream huge(std::to_string(CMDBDatabase::kMaxEmbeddedFileSize + 1) + "\nx");
    EXPECT_FALSE(CMDBDatabase::SkipEmbeddedFile(huge));
    // After one refused read and one replacement, the folder must hold just the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(target.parent_path()), {}), 1) << "no partial files";
}

} // namespace
