#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace import {

// A client's text file as it was when the client's call queued its import: a plain copy of its
// bytes among the work directory's working copies (no parse), which the file's whole pass on the
// import worker reads in place of the file. What the client does to the file after the call
// answered (removes, rewrites or truncates it) changes nothing of the import. The copy goes with
// this object; a run that was killed leaves it to the next start's clean-up of working copies.
class TakenFile {
public:
    using WriteTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::nanoseconds>;
    enum class Failure { None, SourceUnreadable, CopyNotWritten };

    // Copies the file into the folder. Null, with the reason, when the file cannot be read or the
    // copy cannot be made there.
    static std::unique_ptr<TakenFile> Take(const std::string& source, const std::string& folder, Failure& failure);
    ~TakenFile();
    TakenFile(const TakenFile&) = delete;
    TakenFile& operator=(const TakenFile&) = delete;

    // The copy that is read.
    const std::string& Path() const { return m_path; }
    // The file's last write as it was when it was taken.
    WriteTime GetWriteTime() const { return m_writeTime; }

private:
    TakenFile(std::string path, WriteTime time) : m_path(std::move(path)), m_writeTime(time) {}

    std::string m_path;
    WriteTime m_writeTime;
};

} // namespace import
