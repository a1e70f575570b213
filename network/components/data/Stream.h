#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace network {

// A byte stream over a C file with the formatted reading and writing that weight files and data
// files use. Numbers are written and parsed independently of the user's locale (the program runs
// with the user's locale set, which would turn a decimal point into a comma), and every read is
// width-limited: a token longer than any number can be is malformed, never a buffer overrun.
//
// Writing follows the C formats the files are defined by: WriteInt is "%d", WriteReal "%21.15e".
// Formatted reads skip white space first (any of " \t\n\v\f\r", so files with Windows line ends
// read the same) and answer End when the stream ends before a token, Malformed when the token is
// not a number (an integer must end at white space); the throwing forms turn both into a
// DataError.
class Stream {
public:
    enum class Status { Ok, End, Malformed };

    Stream() = default;
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Opens a file for reading or for writing (created readable by its owner only, or truncated);
    // false when it cannot.
    bool Open(const std::string& path, bool reading);
    // Creates a file that must not exist yet (a link in its place is refused), mode 0600, for
    // writing; false when it cannot.
    bool CreateNew(const std::string& path);
    // An anonymous file open for reading and writing, removed when closed.
    bool OpenTemporary();
    // Standard input or output; never closed by this object.
    void AttachStandard(bool reading);
    // True when the close succeeded (nothing lost on the way to the file) or nothing was open.
    bool Close();
    bool IsOpen() const { return m_file != nullptr; }
    // A read or write on the stream has failed.
    bool HasError() const;

    void Write(std::string_view text);
    void WriteInt(int value, std::string_view suffix = {});
    void WriteReal(double value, std::string_view suffix = {});
    std::size_t WriteRaw(const float* values, std::size_t count);

    Status TryReadInt(int& value);
    Status TryReadFloat(float& value);
    // Decimal digits only (no sign, no white space skipped after), stopping at the first other
    // character, as a version number followed by ';' needs.
    Status TryReadUnsigned(std::uint32_t& value);
    int ReadInt();
    float ReadFloat();
    // The next white-space-delimited word; false at the end of the stream. A word longer than
    // maxLength is consumed whole but kept cut to maxLength + 1 characters, so it never equals a
    // name of maxLength characters or fewer.
    bool ReadWord(std::string& word, std::size_t maxLength);
    // Skips characters up to and including the next c; false when the stream ends first.
    bool SkipPast(char c);
    std::size_t ReadRaw(float* values, std::size_t count);

    void Rewind();
    // A read has hit the end of the stream (cleared by Rewind and Seek).
    bool AtEnd() const;
    bool Seek(long offset, int origin);
    long Tell() const;
    // The file's length in bytes (the position is kept); -1 when the stream cannot tell.
    long Size();
    std::FILE* Handle() const { return m_file; }

private:
    int Get();
    void Unget(int c);
    // Skips white space; false at the end of the stream.
    bool SkipSpace();

    std::FILE* m_file = nullptr;
    bool m_owned = false;
};

} // namespace network
