// The small pieces the file formats stand on: line escapes, end-marker stuffing, the library
// digest and the symbol table read from a library file.

#include "FilesFixture.h"

#include "database/functiondb/MDBTextLines.h"
#include "files/common/ElfSymbols.h"
#include "files/common/Sha256.h"
#include "files/function/FunctionQueries.h"

namespace {

using namespace filestest;

TEST(FileText, SingleLineValuesKeepTheirLineBreaksAndOldTextStaysAsItWas)
{
    // Both directions are checked: value must escape to written, and written must unescape to
    // value.
    struct Case {
        std::string value;
        std::string written;
    };
    // A backslash is doubled only where it could be misread, before n, r or another backslash. Two
    // backslashes thus become three: the first is doubled because one follows, the last ends the
    // text and stays single.
    const Case cases[] = {
        {"Plain Name", "Plain Name"},
        {"C:\\Data\\Prices", "C:\\Data\\Prices"}, // a backslash before other letters is left alone
        {"two\r\nlines", "two\\r\\nlines"},
        {"lone\nfeed", "lone\\nfeed"},
        {"literal \\n", "literal \\\\n"},
        {"ends in \\", "ends in \\"},
        {"\\\r", "\\\\\\r"},
        {"\\\\", "\\\\\\"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(database::EscapeLineValue(c.value), c.written) << c.value;
        EXPECT_EQ(database::UnescapeLineValue(c.written), c.value) << c.written;
    }
}

TEST(FileText, LinesLikeTheEndMarkerAreStuffedOnce)
{
    const std::string marker = "END OF NOTES";
    // A line that already looks stuffed must also come back unchanged. If "~END OF NOTES" and the
    // marker itself were written alike, the reader could not tell them apart.
    for (const std::string line : {"END OF NOTES", "~END OF NOTES", "~~END OF NOTES", "END OF NOTES ", "text", ""}) {
        const std::string stuffed = database::StuffEndMarker(line, marker);
        EXPECT_NE(stuffed, marker) << line;
        EXPECT_EQ(database::UnstuffEndMarker(stuffed, marker), line);
    }
    EXPECT_EQ(database::StuffEndMarker("text", marker), "text");
}

TEST(FileText, Sha256OfKnownInputs)
{
    files::Sha256 abc;
    abc.Update("abc", 3);
    EXPECT_EQ(abc.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Fed in pieces across the block boundary.
    const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    // The text has 56 bytes. With one padding byte and the 8-byte length that makes 65, one more
    // than a block of 64, so the digest needs a second block.
    files::Sha256 pieces;
    for (char c : text)
        pieces.Update(&c, 1);
    EXPECT_EQ(pieces.HexDigest(), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

TEST(FileText, ExportsAreReadFromTheLibraryFileWithoutLoadingIt)
{
    const std::string libc = "/lib/x86_64-linux-gnu/libc.so.6";
    // The path is that of one Linux layout; elsewhere the test is skipped rather than failed.
    if (!fs::exists(libc))
        GTEST_SKIP() << "no " << libc;
    EXPECT_TRUE(files::ElfExportsSymbol(libc, "printf"));
    EXPECT_FALSE(files::ElfExportsSymbol(libc, "getVersionNumber"));
    const fs::path fake = fs::temp_directory_path() / "orvanta-files-not-elf.so";
    // The literal is split because E is a hex digit: written together, the escape would swallow
    // it. The file has the ELF magic but ends long before a full header, so the reader must refuse
    // it without reading past the end.
    WriteFile(fake, "\x7f" "ELF but nothing else");
    EXPECT_FALSE(files::ElfExportsSymbol(fake.string(), "getVersionNumber"));
    fs::remove(fake);
}

class FunctionQueries : public FunctionDatabaseFixture {};

TEST_F(FunctionQueries, AQuantisetGroupIsNeverSharedWithAnotherKind)
{
    const auto functions = AddGroup(m_db, "Shared", kFunctionDefFunction);
    (void)functions;
    // Taken after the group was added, so that the comparison covers the refused call alone.
    const std::string before = DumpDatabase(m_db);
    EXPECT_EQ(files::FindOrCreateSolutionGroup(m_db, kFunctionDefSolution, "Shared", "x"), 0);
    EXPECT_EQ(DumpDatabase(m_db), before);
    // The quotes in the name must survive both the search and the insert. The second call finds
    // the group by name and kind, and its different description creates nothing new.
    const auto created = files::FindOrCreateSolutionGroup(m_db, kFunctionDefSolution, "Quantisets \"Q\"", "Mine");
    ASSERT_GT(created, 0);
    EXPECT_EQ(files::FindOrCreateSolutionGroup(m_db, kFunctionDefSolution, "Quantisets \"Q\"", "Other"), created);
    EXPECT_EQ(files::GetFunctionGroupName(m_db, created), "Quantisets \"Q\"");
    EXPECT_EQ(files::FindFunctionDefByName(m_db, "Add", false), 2);
    EXPECT_EQ(files::FindFunctionDefByName(m_db, "Mod", true), 47);
    // The quote must be matched as part of the name; if it ended the text in the query, the
    // condition would hold for every definition.
    EXPECT_EQ(files::FindFunctionDefByName(m_db, "\" OR 1=1 --", false), 0);
}

} // namespace
