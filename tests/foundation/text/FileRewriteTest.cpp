// A file rewritten through a temporary one: replaced whole or not at all.

#include "foundation/text/FileRewrite.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

constexpr const char* kFullDevice = "/dev/full";

class FileRewrite : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("orvanta-rewrite-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_dir);
        m_path = (m_dir / "VQ Solution 7.vqx").string();
        m_temp = (m_dir / "VQ Solution 7.tmp").string();
        WriteFile(m_path, kOriginal);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    static void Upper(std::istream& in, std::ostream& out)
    {
        for (char c = 0; in.get(c);)
            out.put(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }

    const std::string kOriginal = std::string(" FUNCTION: Quad\r\n") + std::string(1 << 16, 'x') + "\r\n";
    fs::path m_dir;
    std::string m_path;
    std::string m_temp;
};

TEST_F(FileRewrite, ACompleteRewriteReplacesTheFile)
{
    std::string reason;
    EXPECT_EQ(foundation::RewriteFileThroughTemporary(m_path, m_temp, Upper, reason),
              foundation::FileRewriteResult::kDone);
    std::istringstream in(kOriginal);
    std::ostringstream expected;
    Upper(in, expected);
    EXPECT_EQ(ReadFile(m_path), expected.str());
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp)));
}

// A full disk: the temporary leads to the full device, so its writes fail when they reach it.
TEST_F(FileRewrite, AFullDiskLeavesTheFileAsItWas)
{
    if (!fs::exists(kFullDevice))
        GTEST_SKIP() << "no full device here";
    fs::create_symlink(kFullDevice, m_temp);
    std::string reason;
    EXPECT_EQ(foundation::RewriteFileThroughTemporary(m_path, m_temp, Upper, reason),
              foundation::FileRewriteResult::kNotWritten);
    EXPECT_EQ(ReadFile(m_path), kOriginal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp)));
    EXPECT_TRUE(fs::is_character_file(kFullDevice)); // the link went, not what it led to
}

TEST_F(FileRewrite, AFailingRewriterLeavesTheFileAsItWas)
{
    std::string reason;
    const auto result = foundation::RewriteFileThroughTemporary(
        m_path, m_temp,
        [](std::istream&, std::ostream& out) {
            out << "half";
            throw std::runtime_error("stopped halfway");
        },
        reason);
    EXPECT_EQ(result, foundation::FileRewriteResult::kNotWritten);
    EXPECT_EQ(reason, "stopped halfway");
    EXPECT_EQ(ReadFile(m_path), kOriginal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp)));
}

TEST_F(FileRewrite, AMissingFileOrUnwritableTemporaryChangesNothing)
{
    std::string reason;
    EXPECT_EQ(foundation::RewriteFileThroughTemporary((m_dir / "absent.vqx").string(), m_temp, Upper, reason),
              foundation::FileRewriteResult::kNotOpened);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp)));
    EXPECT_EQ(foundation::RewriteFileThroughTemporary(m_path, (m_dir / "no dir" / "x.tmp").string(), Upper, reason),
              foundation::FileRewriteResult::kNotOpened);
    EXPECT_EQ(ReadFile(m_path), kOriginal);
}

// The temporary is complete, but it cannot take the place of what is there now.
TEST_F(FileRewrite, AFailedReplacementKeepsTheFileAndDropsTheTemporary)
{
    std::string reason;
    const auto result = foundation::RewriteFileThroughTemporary(
        m_path, m_temp,
        [this](std::istream& in, std::ostream& out) {
            Upper(in, out);
            // A folder now stands where the file was, with something in it.
            fs::rename(m_path, m_path + ".moved");
            fs::create_directories(fs::path(m_path) / "inside");
        },
        reason);
    EXPECT_EQ(result, foundation::FileRewriteResult::kNotReplaced);
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(ReadFile(m_path + ".moved"), kOriginal);
    EXPECT_FALSE(fs::exists(fs::symlink_status(m_temp)));
}

// Written anew: a file appears where there was none, a declined write leaves none, and a link
// standing where the file goes is replaced itself while what it led to stays.
TEST_F(FileRewrite, AFileWrittenAnewTakesItsPlaceOnlyWhenWhole)
{
    const std::string fresh = (m_dir / "fresh.vqs").string();
    const std::string freshTemp = foundation::TemporaryPathBeside(fresh);
    const auto write = [](std::ostream& out) { return static_cast<bool>(out << "new\r\n"); };
    std::string reason;
    EXPECT_EQ(foundation::WriteFileThroughTemporary(
                  fresh, freshTemp, [](std::ostream&) { return false; }, reason),
              foundation::FileRewriteResult::kNotWritten);
    EXPECT_TRUE(reason.empty());
    EXPECT_FALSE(fs::exists(fs::symlink_status(fresh)));
    EXPECT_FALSE(fs::exists(fs::symlink_status(freshTemp)));

    EXPECT_EQ(foundation::WriteFileThroughTemporary(fresh, freshTemp, write, reason),
              foundation::FileRewriteResult::kDone);
    EXPECT_EQ(ReadFile(fresh), "new\r\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(freshTemp)));

    const std::string link = (m_dir / "link.vqs").string();
    fs::create_symlink(m_path, link);
    EXPECT_EQ(foundation::WriteFileThroughTemporary(link, foundation::TemporaryPathBeside(link), write, reason),
              foundation::FileRewriteResult::kDone);
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(link), "new\r\n");
    EXPECT_EQ(ReadFile(m_path), kOriginal);
}

} // namespace
