#include "foundation/text/CrLfStreamBuffer.h"

#include <cstring>

namespace foundation {

CrLfStreamBuffer::CrLfStreamBuffer(std::streambuf* target) : m_target(target) {}

bool CrLfStreamBuffer::WriteRaw(std::ostream& out, const char* bytes, std::streamsize count)
{
    if (auto* lines = dynamic_cast<CrLfStreamBuffer*>(out.rdbuf())) {
        if (lines->m_target->sputn(bytes, count) == count)
            return true;
        out.setstate(std::ios::badbit);
        return false;
    }
    return static_cast<bool>(out.write(bytes, count));
}

CrLfStreamBuffer::int_type CrLfStreamBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
}

std::streamsize CrLfStreamBuffer::xsputn(const char* text, std::streamsize count)
{
    std::streamsize done = 0;
    while (done < count) {
        const auto* end =
            static_cast<const char*>(std::memchr(text + done, '\n', static_cast<std::size_t>(count - done)));
        const std::streamsize run = end ? end - (text + done) : count - done;
        const auto put = m_target->sputn(text + done, run);
        done += put;
        if (put != run)
            return done;
        if (end) {
            if (m_target->sputn("\r\n", 2) != 2)
                return done;
            ++done;
        }
    }
    return done;
}

int CrLfStreamBuffer::sync()
{
    return m_target->pubsync();
}

} // namespace foundation
