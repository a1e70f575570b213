/*
 * Compares the path helpers' results with literal strings, and runs the folder-creating ones
 * against a real temporary tree that lives as long as the test's TempFolder object. Paths go in
 * with either kind of slash, while the splitting helpers are expected to answer with forward
 * slashes. For those helpers a trailing slash marks the text as a folder, which decides what
 * counts as its name and its parent. The last test covers lookups in the string list.
 */
#include "foundation/text/PathHelpers.h"
#include "foundation/text/KStringPtrList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <sys/stat.h>

using namespace foundation;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards, so that tests may run in parallel.
class TempFolder {
public:
    TempFolder()
    {
        // Two random draws in the name keep test processes that run at once apart;
        // create_directories would accept a folder that is already there without an error.
        std::random_device rd;
        m_path = fs::temp_directory_path() / ("orvanta-paths-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overload reports a failed removal without throwing; an exception leaving
        // the destructor would end the whole test run.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    std::string Folder() const { return m_path.generic_string() + "/"; }

private:
    fs::path m_path;
};

} // namespace

TEST(PathHelpers, PartsOfAPath)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* stem;
        const char* extension;
    };
    // The stem ends at the last dot of the name, so prices.tar.gz gives prices.tar and gz, while
    // the dot in v1.2 belongs to a folder and does not count. A path ending in a slash comes back
    // whole as both name and stem.
    const Case cases[] = {
        {"/data/a/prices.csv", "/data/a/", "prices.csv", "prices", "csv"},
        {"C:\\Data\\prices.tar.gz", "C:/Data/", "prices.tar.gz", "prices.tar", "gz"},
        {"prices", "", "prices", "prices", ""},
        {"/data/a/", "/data/a/", "/data/a/", "/data/a/", ""},
        {"/data/v1.2/readme", "/data/v1.2/", "readme", "readme", ""},
        {"notes.", "", "notes.", "notes", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(GetDirectoryPart(c.path), c.directory);
        EXPECT_EQ(GetFileNamePart(c.path, true), c.name);
        EXPECT_EQ(GetFileNamePart(c.path, false), c.stem);
        EXPECT_EQ(GetFileExtension(c.path), c.extension);
    }
    EXPECT_EQ(GetParentDirectory("/a/b/"), "/a/");
    EXPECT_EQ(GetParentDirectory("C:\\a\\b\\"), "C:/a/");
    // For a file the answer is the folder above its own: c.txt lies in /a/b/, so the result is
    // /a/.
    EXPECT_EQ(GetParentDirectory("/a/b/c.txt"), "/a/");
    EXPECT_EQ(GetParentDirectory("/a/"), "/");
    EXPECT_EQ(GetParentDirectory("/"), "");
}

TEST(PathHelpers, EnsureDirectoryCreatesFromTheTopDown)
{
    TempFolder temp;
    const std::string deep = temp.Folder() + "one/two\\three/";
    // With false nothing is created, so the nearest existing ancestor is still the temp folder
    // itself, three levels up.
    EXPECT_FALSE(EnsureDirectory(deep, false));
    EXPECT_EQ(FindExistingAncestorDirectory(deep), temp.Folder());
    EXPECT_TRUE(EnsureDirectory(deep, true));
    EXPECT_TRUE(fs::is_directory(temp.Folder() + "one/two/three"));
    EXPECT_TRUE(EnsureDirectory(temp.Folder() + "one/two/three", false)); // without the trailing slash
    EXPECT_EQ(FindExistingAncestorDirectory(temp.Folder() + "one/two/three/"), temp.Folder() + "one/two/three/");
    EXPECT_FALSE(EnsureDirectory("", true));

    // A file in the way is not a folder and cannot become one.
    std::ofstream(temp.Folder() + "file") << "x";
    EXPECT_FALSE(EnsureDirectory(temp.Folder() + "file/", false));
    EXPECT_FALSE(EnsureDirectory(temp.Folder() + "file/sub/", true));

    // When no part of a relative path exists, the text comes back unchanged.
    EXPECT_EQ(FindExistingAncestorDirectory("no-such-root/x/"), "no-such-root/x/");
}

// Work folders are private whatever the process's umask; a folder that exists keeps its mode.
TEST(PathHelpers, EnsureDirectoryMakesFoldersForTheOwnerOnly)
{
    TempFolder temp;
    fs::create_directory(temp.Folder() + "shared");
    fs::permissions(temp.Folder() + "shared", fs::perms(0755));
    // The mask 07777 strips the file type bits from st_mode. A failed stat gives 0, which cannot
    // pass for 0700.
    auto mode = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
    };
    // Mask 0 would expose a mode left to the umask, and 0277 takes the owner's write bit, without
    // which an ordinary user could not create work inside the new top folder.
    for (mode_t mask : {mode_t(022), mode_t(0), mode_t(0277)}) {
        const mode_t previous = ::umask(mask);
        const std::string top = temp.Folder() + "shared/m" + std::to_string(mask);
        const bool made = EnsureDirectory(top + "/work/", true);
        ::umask(previous);
        // The umask belongs to the whole process and ASSERT_TRUE returns from the test on failure,
        // so the old mask has to be back before this line.
        ASSERT_TRUE(made) << mask;
        EXPECT_EQ(mode(top), 0700u) << mask;
        EXPECT_EQ(mode(top + "/work"), 0700u) << mask;
    }
    EXPECT_EQ(mode(temp.Folder() + "shared"), 0755u);
}

TEST(PathHelpers, AbbreviatePath)
{
    EXPECT_EQ(AbbreviatePath("/home/user/docs/data/file.csv", 20), "/home/../file.csv");
    // The form with data kept has 22 characters: it fits 23 here but not 20 above, where the
    // 17-character form is used.
    EXPECT_EQ(AbbreviatePath("/home/user/docs/data/file.csv", 23), "/home/../data/file.csv");
    EXPECT_EQ(AbbreviatePath("/home/user/file.csv", 40), "/home/user/file.csv");
    // The limit gives way when the shortest form is still too long: this result has 14 characters
    // against a limit of 12.
    EXPECT_EQ(AbbreviatePath("C:\\a\\bbbbbbbb\\file.csv", 12), "C:/../file.csv");
    EXPECT_EQ(AbbreviatePath("averyveryverylongname.csv", 5), "averyveryverylongname.csv");
}

TEST(PathHelpers, PortablePaths)
{
    const std::string install = "/opt/orvanta/";
    const std::string user = "/home/u/Documents/Orvanta/";
    struct Case {
        const char* native;
        const char* portable;
    };
    const Case cases[] = {
        {"/opt/orvanta/Sound/alert.wav", "..\\Orvanta\\Sound\\alert.wav"},
        {"/opt/orvanta/", "..\\Orvanta\\"},
        {"/home/u/Documents/Orvanta/Notes/n.txt", "..\\My Documents\\..\\Notes\\n.txt"},
        {"/elsewhere/x.txt", "/elsewhere/x.txt"},
        {"/opt/orvantaX/x.txt", "/opt/orvantaX/x.txt"}, // a folder matches whole names only
        {"/OPT/orvanta/x.txt", "/OPT/orvanta/x.txt"},   // and with its exact case
    };
    // Each row runs in both directions, so a path that matches neither folder must also survive
    // the way back unchanged.
    for (const auto& c : cases) {
        EXPECT_EQ(MakeInstallRelativePath(c.native, true, install, user), c.portable) << c.native;
        EXPECT_EQ(MakeInstallRelativePath(c.portable, false, install, user), c.native) << c.portable;
    }
    // Forward slashes in the portable form are accepted too, and the install folder may come
    // without its trailing slash.
    EXPECT_EQ(MakeInstallRelativePath("../Orvanta/a/b", false, "/opt/orvanta", user), "/opt/orvanta/a/b");
    // An unknown user data folder never matches (and never matches everything).
    EXPECT_EQ(MakeInstallRelativePath("/x/y", true, install, ""), "/x/y");

    bool done = true;
    std::string path = "/opt/orvanta/a";
    ReplacePathPrefix(done, path, install, kInstallToken, true);
    EXPECT_EQ(path, "/opt/orvanta/a"); // a step after a replacement does nothing
}

TEST(KStringPtrList, FindAndAdd)
{
    CKStringPtrList list;
    EXPECT_TRUE(list.AddTailCopy("b"));
    EXPECT_TRUE(list.AddHeadCopy("a"));
    EXPECT_TRUE(list.AddTailCopy("B"));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.front(), "a");
    // The list now holds a, b, B. Distance 2 shows that the search did not stop at the lower-case
    // b in position 1.
    auto it = list.FindExact("B");
    ASSERT_NE(it, list.end());
    EXPECT_EQ(std::distance(list.begin(), it), 2);
    EXPECT_EQ(list.FindExact("c"), list.end());
}
