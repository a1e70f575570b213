#include "foundation/text/FileRewrite.h"

#include <filesystem>
#include <fstream>

namespace foundation {

namespace fs = std::filesystem;

namespace {

constexpr const char* kTemporarySuffix = ".tmp";

} // namespace

FileRewriteResult WriteFileThroughTemporary(const std::string& path, const std::string& temporaryPath,
                                            const std::function<bool(std::ostream& out)>& write, std::string& reason)
{
    reason.clear();
    FileRewriteResult result = FileRewriteResult::kDone;
    {
        std::ofstream written(temporaryPath, std::ios::binary | std::ios::trunc);
        if (!written)
            return FileRewriteResult::kNotOpened;
        try {
            if (!write(written))
                result = FileRewriteResult::kNotWritten;
        } catch (const std::exception& e) {
            reason = e.what();
            result = FileRewriteResult::kNotWritten;
        }
        // The buffer's last bytes reach the disk only here: a full disk shows on the flush or the close.
        written.flush();
        written.close();
        if (result == FileRewriteResult::kDone && written.fail())
            result = FileRewriteResult::kNotWritten;
    }
    std::error_code ec;
    if (result == FileRewriteResult::kDone) {
        fs::rename(temporaryPath, path, ec);
        if (!ec)
            return result;
        reason = ec.message();
        result = FileRewriteResult::kNotReplaced;
    }
    // Removes the temporary itself, never what it may link to.
    fs::remove(temporaryPath, ec);
    return result;
}

FileRewriteResult RewriteFileThroughTemporary(const std::string& path, const std::string& temporaryPath,
                                              const std::function<void(std::istream& in, std::ostream& out)>& rewrite,
                                              std::string& reason)
{
    reason.clear();
    std::ifstream original(path, std::ios::binary);
    if (!original)
        return FileRewriteResult::kNotOpened;
    bool readBroke = false;
    const FileRewriteResult result = WriteFileThroughTemporary(
        path, temporaryPath,
        [&](std::ostream& out) {
            rewrite(original, out);
            readBroke = original.bad();
            return !readBroke;
        },
        reason);
    return readBroke ? FileRewriteResult::kNotRead : result;
}

std::string TemporaryPathBeside(const std::string& path)
{
    return path + kTemporarySuffix;
}

} // namespace foundation
