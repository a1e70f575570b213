/*
 * Streams a file through the caller's rewrite into a temporary file, then renames that file over
 * the original. The original is only read until the rename, so a rewrite that fails earlier does
 * not replace it.
 */
#include "files/common/FileRewrite.h"

#include <filesystem>
#include <fstream>

namespace files {

namespace fs = std::filesystem;

FileRewriteResult RewriteFileThroughTemporary(const std::string& path, const std::string& temporaryPath,
                                              const std::function<void(std::istream& in, std::ostream& out)>& rewrite,
                                              std::string& reason)
{
    reason.clear();
    FileRewriteResult result = FileRewriteResult::kDone;
    {
        // Both streams live in this inner scope so that they are closed before the rename or
        // removal; Windows normally refuses either on an open file.
        std::ifstream original(path, std::ios::binary);
        if (!original)
            return FileRewriteResult::kNotOpened;
        std::ofstream rewritten(temporaryPath, std::ios::binary | std::ios::trunc);
        if (!rewritten)
            return FileRewriteResult::kNotOpened;
        try {
            rewrite(original, rewritten);
        } catch (const std::exception& e) {
            reason = e.what();
            result = FileRewriteResult::kNotWritten;
        }
        // The buffer's last bytes reach the disk only here: a full disk shows on the flush or the close.
        rewritten.flush();
        rewritten.close();
        // A failure already recorded from an exception is kept, and a read error takes precedence
        // over a write error. Only bad() counts for the input, because reading to its end normally
        // sets the fail and eof bits.
        if (result == FileRewriteResult::kDone && original.bad())
            result = FileRewriteResult::kNotRead;
        else if (result == FileRewriteResult::kDone && rewritten.fail())
            result = FileRewriteResult::kNotWritten;
    }
    std::error_code ec;
    if (result == FileRewriteResult::kDone) {
        fs::rename(temporaryPath, path, ec);
        if (!ec)
            return result;
        // The message is taken now because the removal below overwrites ec.
        reason = ec.message();
        result = FileRewriteResult::kNotReplaced;
    }
    // Removes the temporary itself, never what it may link to.
    fs::remove(temporaryPath, ec);
    return result;
}

} // namespace files
