#include "foundation/text/CrLfStreamBuffer.h"

#include <algorithm>
#include <cstring>

namespace foundation {

namespace {

// Longer digit runs are not byte counts (and would overflow).
constexpr std::size_t kMaxCountDigits = 18;

} // namespace

CrLfStreamBuffer::CrLfStreamBuffer(std::streambuf* target) : m_target(target) {}

void CrLfStreamBuffer::ExpectCountedBytes()
{
    m_expectingCount = true;
    m_line.clear();
    m_rawLeft = 0;
}

void CrLfStreamBuffer::StopExpectingCountedBytes()
{
    m_expectingCount = false;
    m_line.clear();
    m_rawLeft = 0;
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
        if (m_rawLeft > 0) {
            const auto run = static_cast<std::streamsize>(std::min<std::int64_t>(m_rawLeft, count - done));
            const auto put = m_target->sputn(text + done, run);
            m_rawLeft -= put;
            done += put;
            if (put != run)
                return done;
            continue;
        }
        const auto* end =
            static_cast<const char*>(std::memchr(text + done, '\n', static_cast<std::size_t>(count - done)));
        const std::streamsize run = end ? end - (text + done) : count - done;
        const auto put = m_target->sputn(text + done, run);
        if (m_expectingCount)
            NoteLineText(text + done, put);
        done += put;
        if (put != run)
            return done;
        if (end) {
            if (m_target->sputn("\r\n", 2) != 2)
                return done;
            ++done;
            if (m_expectingCount)
                NoteLineEnd();
        }
    }
    return done;
}

int CrLfStreamBuffer::sync()
{
    return m_target->pubsync();
}

void CrLfStreamBuffer::NoteLineText(const char* text, std::streamsize count)
{
    // Only a short line can be a count; a longer one needs no more of its text.
    const auto room = static_cast<std::streamsize>(kMaxCountDigits + 1 - std::min(m_line.size(), kMaxCountDigits + 1));
    m_line.append(text, static_cast<std::size_t>(std::min(count, room)));
}

void CrLfStreamBuffer::NoteLineEnd()
{
    const bool isCount = !m_line.empty() && m_line.size() <= kMaxCountDigits &&
                         std::all_of(m_line.begin(), m_line.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (isCount) {
        m_expectingCount = false;
        m_rawLeft = std::stoll(m_line);
    }
    m_line.clear();
}

} // namespace foundation
