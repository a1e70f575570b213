#pragma once

#include <functional>
#include <iosfwd>
#include <string>

namespace foundation {

// How a rewrite through a temporary file ended.
enum class FileRewriteResult {
    kDone,
    kNotOpened,   // the file or its temporary could not be opened
    kNotRead,     // reading the file broke off
    kNotWritten,  // the temporary could not be written whole (full disk, write error)
    kNotReplaced, // the complete temporary could not take the file's place
};

// Rewrites a file through a temporary one beside it: the file is replaced only once its whole
// successor is written and closed, so a full disk or a write error leaves it as it was. The
// temporary never outlives a failure. rewrite reads the file from `in` and writes its successor
// to `out`; it may throw, which counts as a failed write. `reason` receives the system's own
// words where there are any.
FileRewriteResult RewriteFileThroughTemporary(const std::string& path, const std::string& temporaryPath,
                                              const std::function<void(std::istream& in, std::ostream& out)>& rewrite,
                                              std::string& reason);

// The same for a file written anew, such as an export over a file the user chose: the file, when
// there is one, keeps its bytes until the whole successor is written and closed. write returns
// false to decline (kNotWritten, reason left empty) and may throw like rewrite above. A target
// that is a symbolic link is replaced by the file itself; what it linked to is left alone.
FileRewriteResult WriteFileThroughTemporary(const std::string& path, const std::string& temporaryPath,
                                            const std::function<bool(std::ostream& out)>& write, std::string& reason);

// The temporary an export is written through: beside the file, its whole name with ".tmp" added.
std::string TemporaryPathBeside(const std::string& path);

} // namespace foundation
