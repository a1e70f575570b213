#pragma once

#include <ostream>
#include <streambuf>

namespace foundation {

// A text file of the Windows kind on top of a byte stream: every line feed written through this
// buffer reaches the target as CR LF, so line writers keep writing "\n" (as into a text-mode
// file) and stay usable for streams that need no conversion.
class CrLfStreamBuffer : public std::streambuf {
public:
    explicit CrLfStreamBuffer(std::streambuf* target);

    // Writes bytes embedded in a text (a library's code) unconverted when out converts line ends
    // through this buffer, as they are otherwise; false when not all of them were taken.
    static bool WriteRaw(std::ostream& out, const char* bytes, std::streamsize count);

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

private:
    std::streambuf* m_target;
};

} // namespace foundation
