#pragma once

#include <cstdint>
#include <streambuf>
#include <string>

namespace foundation {

// A text file of the Windows kind on top of a byte stream: every line feed written through this
// buffer reaches the target as CR LF, so line writers keep writing "\n" (as into a text-mode
// file) and stay usable for streams that need no conversion. Raw bytes embedded in such a text (a
// line with their decimal count, then exactly that many bytes) are passed unchanged when they are
// announced with ExpectCountedBytes.
class CrLfStreamBuffer : public std::streambuf {
public:
    explicit CrLfStreamBuffer(std::streambuf* target);

    // The next line that holds a decimal count and nothing else is written as text; the bytes it
    // counts then pass unchanged, after which text resumes. Lines before the count line are
    // text as usual.
    void ExpectCountedBytes();
    // Back to plain text: a count line that never came, or bytes that were not all written, no
    // longer make the following text raw.
    void StopExpectingCountedBytes();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    // The line seen so far while a count line is expected.
    void NoteLineText(const char* text, std::streamsize count);
    void NoteLineEnd();

    std::streambuf* m_target;
    bool m_expectingCount = false;
    std::string m_line;
    std::int64_t m_rawLeft = 0;
};

} // namespace foundation
